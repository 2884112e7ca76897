/*
 * Converts an audio bookmark to and from a fixed block of bookmark_bytes bytes, and a play list to
 * and from consecutive slots of list_slot_bytes bytes each. It uses the bookmark_fields helpers
 * for 32-bit values and text. Decoding checks each field against its range and falls back to
 * AudioBookmark's defaults. The list count, byte size and current path are taken only when they
 * agree with each other.
 */
#include "media/audio/AudioBookmark.h"

#include "media/BookmarkFields.h"

#include <algorithm>

namespace {

// The path follows seven 32-bit fields (bytes 0 to 27) and the surround byte at 28.
constexpr size_t path_offset = 30;

} // namespace

std::array<uint8_t, bookmark_bytes> encode_bookmark(const AudioBookmark& bookmark)
{
    using namespace kivo::bookmark_fields;
    std::array<uint8_t, bookmark_bytes> bytes {};
    put32(&bytes[0], bookmark.seek_pos);
    put32(&bytes[4], bookmark.play_mode);
    put32(&bytes[8], bookmark.eq_preset);
    put32(&bytes[12], bookmark.list_count);
    put32(&bytes[16], bookmark.volume);
    put32(&bytes[20], bookmark.exit_state);
    put32(&bytes[24], bookmark.list_bytes);
    bytes[28] = bookmark.surround;
    // With an empty list, the path area stays zero.
    if (bookmark.list_count != 0)
        put_text(&bytes[path_offset], bookmark.current_path, max_path_units);
    return bytes;
}

AudioBookmark decode_bookmark(std::span<const uint8_t, bookmark_bytes> bytes)
{
    using namespace kivo::bookmark_fields;
    AudioBookmark defaults;
    AudioBookmark bookmark;
    // An out-of-range value takes the default. For example, a stored seek of 1200 gives
    // defaults.seek_pos.
    bookmark.seek_pos = in_range(get32(&bytes[0]), 0, 999, defaults.seek_pos);
    bookmark.play_mode = in_range(get32(&bytes[4]), 0, 3, defaults.play_mode);
    bookmark.eq_preset = in_range(get32(&bytes[8]), 0, 4, defaults.eq_preset);
    bookmark.volume = in_range(get32(&bytes[16]), 0, 25, defaults.volume);
    bookmark.exit_state = in_range(get32(&bytes[20]), 0, 2, defaults.exit_state);
    // Only 0 and 1 are kept for surround.
    bookmark.surround = bytes[28] <= 1 ? bytes[28] : defaults.surround;
    int32_t count = get32(&bytes[12]);
    int32_t list_bytes = get32(&bytes[24]);
    // The count must be in 1..max_list_entries, and list_bytes must equal count × list_slot_bytes.
    // The product is taken in 64 bits so it cannot overflow. Otherwise the three list fields keep
    // their defaults.
    if (count > 0 && count <= max_list_entries && static_cast<int64_t>(list_bytes) == int64_t { count } * int64_t { list_slot_bytes }) {
        bookmark.list_count = count;
        bookmark.list_bytes = list_bytes;
        bookmark.current_path = get_text(&bytes[path_offset], max_path_units);
    }
    return bookmark;
}

std::vector<uint8_t> encode_list(const std::vector<std::u16string>& paths)
{
    using namespace kivo::bookmark_fields;
    // The buffer starts zero-filled, so each slot's unused units and terminator are zero.
    std::vector<uint8_t> bytes(paths.size() * list_slot_bytes, 0);
    for (size_t i = 0; i < paths.size(); ++i)
        put_text(&bytes[i * list_slot_bytes], paths[i], max_path_units);
    return bytes;
}

std::vector<std::u16string> decode_list(std::span<const uint8_t> slots, int count)
{
    using namespace kivo::bookmark_fields;
    std::vector<std::u16string> paths;
    // The loop stops at count or at the last whole slot, whichever comes first, and a negative
    // count reads nothing. For example, 2.5 slots of bytes with a count of 5 yield 2 paths.
    for (size_t i = 0; i < static_cast<size_t>(std::max(count, 0)) && (i + 1) * list_slot_bytes <= slots.size(); ++i)
        paths.push_back(get_text(&slots[i * list_slot_bytes], std::min(list_slot_bytes / 2, max_path_units)));
    return paths;
}
