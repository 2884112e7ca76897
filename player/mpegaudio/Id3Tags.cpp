#include "player/mpegaudio/Id3Tags.h"

#include "platform/include/platform.h"
#include "player/TagText.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// A text frame's content: its encoding byte, then the text.
void store_text_frame(_tag_MEDIA_INFO& info, MediaTagSlot slot, const uint8_t* content, size_t size)
{
    uint8_t encoding = content[0];
    const uint8_t* text = content + 1;
    size_t count = size - 1;
    switch (encoding) {
    case 0:
        store_tag_narrow(info, slot, CP_ACP, text, count);
        break;
    case 1: {
        bool big_endian = count >= 2 && text[0] == 0xFE && text[1] == 0xFF;
        bool marked = big_endian || (count >= 2 && text[0] == 0xFF && text[1] == 0xFE);
        if (marked) {
            text += 2;
            count -= 2;
        }
        store_tag_utf16(info, slot, text, count, big_endian);
        break;
    }
    case 2:
        store_tag_utf16(info, slot, text, count, true);
        break;
    default:
        store_tag_narrow(info, slot, CP_UTF8, text, count);
        break;
    }
}

// A genre text holding "(n)": n from 0 to 254 is the genre index, 255 means no genre; anything
// else between the parentheses leaves the index as it was.
void read_genre_number(_tag_MEDIA_INFO& info)
{
    std::u16string_view text(info.tags[TAG_GENRE]);
    size_t open = text.find(u'(');
    if (open == text.npos)
        return;
    size_t close = text.find(u')', open + 1);
    if (close == text.npos)
        return;
    std::u16string_view digits = text.substr(open + 1, close - open - 1);
    if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return;
    int number = 0;
    for (char16_t digit : digits)
        number = number * 10 + (digit - u'0');
    if (number < 255)
        info.genre_index = number;
    else if (number == 255)
        info.tag_present[TAG_GENRE] = 0;
}

uint32_t big_endian(const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

uint32_t syncsafe(const uint8_t* bytes)
{
    return uint32_t(bytes[0] & 0x7F) << 21 | uint32_t(bytes[1] & 0x7F) << 14 | uint32_t(bytes[2] & 0x7F) << 7 | (bytes[3] & 0x7F);
}

// Unsynchronisation puts a zero after every FF that could look like a frame sync; this takes each
// zero that follows an FF out again.
std::vector<uint8_t> resynchronised(std::span<const uint8_t> bytes)
{
    std::vector<uint8_t> plain;
    plain.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (!(bytes[i] == 0 && i > 0 && bytes[i - 1] == 0xFF))
            plain.push_back(bytes[i]);
    }
    return plain;
}

// What stands in a frame before its content, by the format flags of versions 2.3 and 2.4: none
// when the content is compressed or encrypted, which nothing here can read.
std::optional<size_t> frame_prefix(uint8_t major, uint8_t format_flags)
{
    if (major != 3 && major != 4)
        return 0;
    if (major == 3) {
        // Compression (0x80, with a 4-byte size before the data), encryption (0x40), grouping (0x20).
        if (format_flags & 0xC0)
            return std::nullopt;
        return format_flags & 0x20 ? 1 : 0;
    }
    // Grouping (0x40), compression (0x08), encryption (0x04), the data length (0x01).
    if (format_flags & 0x0C)
        return std::nullopt;
    return (format_flags & 0x40 ? 1 : 0) + (format_flags & 0x01 ? 4 : 0);
}

struct TextFrame {
    const char* id; // four characters; version 2.2 uses the first three of `old_id`
    const char* old_id;
    MediaTagSlot slot;
};
constexpr TextFrame text_frames[] = {
    { "TIT2", "TT2", TAG_TITLE },
    { "TPE1", "TP1", TAG_ARTIST },
    { "TALB", "TAL", TAG_ALBUM },
    { "TRCK", "TRK", TAG_TRACK },
    { "TCON", "TCO", TAG_GENRE },
};

} // namespace

void ReadId3v2Tag(_tag_MEDIA_INFO& info, std::span<const uint8_t> whole_tag)
{
    if (whole_tag.size() < 10 || std::memcmp(whole_tag.data(), "ID3", 3) != 0)
        return;
    const uint8_t major = whole_tag[3];
    const uint8_t flags = whole_tag[5];
    // Version 2.2 has three-letter ids and 24-bit sizes, and its bit 0x40 means a compressed tag,
    // which nothing here can read.
    const bool three_letter_ids = major == 2;
    if (three_letter_ids && (flags & 0x40))
        return;
    const size_t header_size = three_letter_ids ? 6 : 10;
    const size_t id_size = three_letter_ids ? 3 : 4;
    // Before version 2.4 unsynchronisation covers the whole tag after its header, and the sizes
    // inside count the bytes without it; from 2.4 on each frame is unsynchronised by itself, the
    // tag's flag standing for every frame's.
    const bool unsynchronised = flags & 0x80;
    std::vector<uint8_t> plain_tag;
    if (unsynchronised && major < 4)
        plain_tag = resynchronised(whole_tag.subspan(10));
    const std::span<const uint8_t> tag = unsynchronised && major < 4 ? std::span<const uint8_t>(plain_tag) : whole_tag.subspan(10);

    size_t at = 0;
    if (!three_letter_ids && (flags & 0x40)) {
        // The extended header: version 2.4 counts its own size field, 2.3 does not.
        if (tag.size() - at < 4)
            return;
        uint64_t extended = major == 4 ? syncsafe(&tag[at]) : uint64_t(big_endian(&tag[at], 4)) + 4;
        if (extended > tag.size() - at)
            return;
        at += size_t(extended);
    }

    while (tag.size() - at >= header_size) {
        const uint8_t* header = &tag[at];
        if (std::all_of(header, header + id_size, [](uint8_t byte) { return byte == 0; }))
            break; // padding
        uint32_t size = three_letter_ids ? big_endian(header + 3, 3) : major == 4 ? syncsafe(header + 4)
                                                                                  : big_endian(header + 4, 4);
        at += header_size;
        if (size > tag.size() - at)
            break; // reaches beyond the tag
        const std::span<const uint8_t> stored = tag.subspan(at, size);
        at += size;
        const TextFrame* frame = std::find_if(std::begin(text_frames), std::end(text_frames), [&](const TextFrame& text) {
            return std::memcmp(header, three_letter_ids ? text.old_id : text.id, id_size) == 0;
        });
        if (frame == std::end(text_frames))
            continue;
        const uint8_t format_flags = three_letter_ids ? 0 : header[9];
        std::vector<uint8_t> plain_frame;
        std::span<const uint8_t> content = stored;
        if (major == 4 && (unsynchronised || (format_flags & 0x02))) {
            plain_frame = resynchronised(stored);
            content = plain_frame;
        }
        const std::optional<size_t> prefix = frame_prefix(major, format_flags);
        if (!prefix || content.size() <= *prefix)
            continue;
        content = content.subspan(*prefix);
        store_text_frame(info, frame->slot, content.data(), content.size());
        if (frame->slot == TAG_GENRE)
            read_genre_number(info);
    }
}

void ReadId3v1Tag(_tag_MEDIA_INFO& info, std::span<const uint8_t> last_bytes)
{
    if (last_bytes.size() != 128 || std::memcmp(last_bytes.data(), "TAG", 3) != 0)
        return;
    constexpr struct {
        size_t offset;
        MediaTagSlot slot;
    } fields[] = { { 3, TAG_TITLE }, { 33, TAG_ARTIST }, { 63, TAG_ALBUM } };
    for (const auto& field : fields) {
        if (!info.tag_present[field.slot])
            store_tag_narrow(info, field.slot, CP_ACP, &last_bytes[field.offset], 30);
    }
    uint8_t genre = last_bytes[127];
    if (!info.tag_present[TAG_GENRE] && genre != 255) {
        info.genre_index = genre;
        info.tag_present[TAG_GENRE] = 1;
    }
}
