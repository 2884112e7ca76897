#include "player/asf/AsfProbe.h"

#include "player/ProbeFile.h"
#include "player/asf/AsfHeaderParser.h"

#include <algorithm>

int ProbeAsf(_tag_MEDIA_INFO& info, HANDLE file)
{
    uint8_t head[probe_head_size];
    const auto size = probe_file_head(file, head, sizeof head);
    if (!size || !std::equal(asf_header_object.begin(), asf_header_object.end(), head))
        return 0;
    info.file_size = recorded_file_size(*size);
    // The header object's size is a 64-bit field of which the low 32 bits count.
    AsfHeaderParser(file, *size).Parse(info, little_endian_32(head + 16));
    return 1;
}
