#include "media/video/VideoBookmark.h"

#include "media/BookmarkFields.h"

namespace {

constexpr size_t folder_offset = 16;
constexpr size_t name_offset = 528;
// The seek bar reaches 1000 when released at its right end.
constexpr int32_t max_seek_pos = 1000;

} // namespace

std::array<uint8_t, video_bookmark_bytes> encode_video_bookmark(const VideoBookmark& bookmark)
{
    using namespace kivo::bookmark_fields;
    std::array<uint8_t, video_bookmark_bytes> bytes {};
    put32(&bytes[0], bookmark.seek_pos);
    put32(&bytes[4], bookmark.play_mode);
    put32(&bytes[8], bookmark.volume);
    put32(&bytes[12], bookmark.state);
    put_text(&bytes[folder_offset], bookmark.folder, max_bookmark_units);
    put_text(&bytes[name_offset], bookmark.file_name, max_bookmark_units);
    return bytes;
}

VideoBookmark decode_video_bookmark(std::span<const uint8_t, video_bookmark_bytes> bytes)
{
    using namespace kivo::bookmark_fields;
    VideoBookmark defaults;
    VideoBookmark bookmark;
    bookmark.seek_pos = in_range(get32(&bytes[0]), 0, max_seek_pos, defaults.seek_pos);
    bookmark.play_mode = in_range(get32(&bytes[4]), 0, 2, defaults.play_mode);
    bookmark.volume = in_range(get32(&bytes[8]), 0, 25, defaults.volume);
    bookmark.state = in_range(get32(&bytes[12]), 0, bookmark_state_empty, defaults.state);
    bookmark.folder = get_text(&bytes[folder_offset], max_bookmark_units);
    bookmark.file_name = get_text(&bytes[name_offset], max_bookmark_units);
    return bookmark;
}
