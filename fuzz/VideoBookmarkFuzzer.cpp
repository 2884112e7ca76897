// Feeds arbitrary bytes to the video player's bookmark decoding, the first 1040 bytes as the record.
// Whatever the card holds, the decoded state stays in its ranges and each text within its field, and
// what the player would write of it reads back the same.
#include "media/video/VideoBookmark.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::array<uint8_t, video_bookmark_bytes> record {};
    std::copy_n(data, std::min(size, record.size()), record.begin());
    VideoBookmark bookmark = decode_video_bookmark(record);
    bool in_range = bookmark.seek_pos >= 0 && bookmark.seek_pos <= 1000 && bookmark.play_mode >= 0 && bookmark.play_mode <= 2
        && bookmark.volume >= 0 && bookmark.volume <= 25 && bookmark.state >= 0 && bookmark.state <= bookmark_state_empty
        && bookmark.folder.size() <= max_bookmark_units && bookmark.file_name.size() <= max_bookmark_units
        && bookmark.folder.find(u'\0') == std::u16string::npos && bookmark.file_name.find(u'\0') == std::u16string::npos;
    if (!in_range)
        std::abort();
    if (decode_video_bookmark(encode_video_bookmark(bookmark)) != bookmark)
        std::abort();
    return 0;
}
