// One container probe of the chain over any bytes read as a device file: built once for each probe
// (FUZZ_PROBE names its function, FUZZ_HEADER its header, FUZZ_FORMATS the formats it may record).
// Whatever the bytes, the probe must end, read inside its buffers, and leave a whole record: a
// status the chain knows, texts ended within their slots, and on success its own format and
// counts that are not negative.

#include "fuzz/FuzzDevice.h"
#include "platform/include/storage/FileApi.h"
#include "player/MediaInfo.h"

#include FUZZ_HEADER

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_device();
    write_fuzz_file(u"\\NAND\\fuzz.media", data, size);

    HANDLE file = open_fuzz_file(u"\\NAND\\fuzz.media");
    _tag_MEDIA_INFO info = new_media_info();
    int claimed = FUZZ_PROBE(info, file);
    CloseHandle(file);

    const std::initializer_list<int32_t> formats = { FUZZ_FORMATS };
    if (info.status != S_OK && info.status != 1 && info.status != E_FAIL && info.status != E_OUTOFMEMORY)
        std::abort();
    if (claimed && (size < 256 || info.file_size != int64_t(size)))
        std::abort();
    if (info.status == S_OK) {
        if (std::find(formats.begin(), formats.end(), info.format) == formats.end())
            std::abort();
        if (info.duration < 0 || info.frame_period < 0 || info.width < 0 || info.height < 0)
            std::abort();
    } else if (info.format != MEDIA_NONE) {
        std::abort();
    }
    for (const auto& text : info.tags) {
        if (text[MEDIA_TAG_CHARS - 1] != 0)
            std::abort();
    }
    return 0;
}
