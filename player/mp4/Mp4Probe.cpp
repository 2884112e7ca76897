#include "player/mp4/Mp4Probe.h"

#include "player/ProbeFile.h"
#include "player/mp4/Mp4Parser.h"

#include <algorithm>
#include <cstring>

namespace {

// The brand code of a four-character brand; Other for one not known here.
Mp4Brand brand_code(const uint8_t* brand)
{
    constexpr struct {
        char name[5];
        Mp4Brand code;
    } brands[] = { { "mp41", Mp4Brand::Mp41 }, { "mp42", Mp4Brand::Mp42 }, { "isom", Mp4Brand::Isom }, { "M4A ", Mp4Brand::M4a },
        { "MSNV", Mp4Brand::Msnv } };
    for (const auto& known : brands) {
        if (std::memcmp(brand, known.name, 4) == 0)
            return known.code;
    }
    return Mp4Brand::Other;
}

// The major brand, else the first known compatible brand inside the box and the first block.
Mp4Brand file_brand(const uint8_t* head)
{
    Mp4Brand brand = brand_code(head + 8);
    const size_t end = std::min<size_t>(big_endian_32(head), probe_head_size);
    for (size_t at = 16; brand == Mp4Brand::Other && at + 4 <= end; at += 4)
        brand = brand_code(head + at);
    return brand;
}

} // namespace

int ProbeMp4(_tag_MEDIA_INFO& info, HANDLE file)
{
    uint8_t head[probe_head_size];
    const auto size = probe_file_head(file, head, sizeof head);
    if (!size || std::memcmp(head + 4, "ftyp", 4) != 0)
        return 0;
    info.file_size = recorded_file_size(*size);
    // A file that is not understood is still claimed: the record keeps status 1.
    Mp4Parser(file, *size).Parse(info, file_brand(head));
    return 1;
}
