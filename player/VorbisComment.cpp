/*
 * Matches one Vorbis comment against five field names and stores its UTF-8 value in the matching
 * tag slot.
 */
#include "player/VorbisComment.h"

#include "player/TagText.h"

#include <algorithm>
#include <cctype>
#include <string_view>

void ReadVorbisCommentField(_tag_MEDIA_INFO& info, std::span<const uint8_t> comment)
{
    constexpr struct {
        std::string_view name;
        MediaTagSlot slot;
    } fields[] = {
        { "TITLE=", TAG_TITLE },
        { "ARTIST=", TAG_ARTIST },
        { "ALBUM=", TAG_ALBUM },
        { "TRACKNUMBER=", TAG_TRACK },
        { "GENRE=", TAG_GENRE },
    };
    for (const auto& field : fields) {
        if (comment.size() < field.name.size())
            continue;
        // Each comment byte is upper-cased before it is compared, so "title=" matches; toupper
        // leaves '=' unchanged, so the '=' must be present.
        bool same = std::equal(field.name.begin(), field.name.end(), comment.begin(),
            [](char expected, uint8_t byte) { return std::toupper(byte) == expected; });
        if (same) {
            auto value = comment.subspan(field.name.size());
            store_tag_narrow(info, field.slot, CP_UTF8, value.data(), value.size());
            return;
        }
    }
}
