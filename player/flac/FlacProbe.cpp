/*
 * Claims a file whose "fLaC" marker opens it or directly follows an ID3v2 tag, then has FlacParser
 * fill the record.
 */
#include "player/flac/FlacProbe.h"

#include "player/ProbeFile.h"
#include "player/flac/FlacParser.h"

#include <cstring>

int ProbeFlac(_tag_MEDIA_INFO& info, HANDLE file)
{
    uint8_t head[probe_head_size];
    const auto size = probe_file_head(file, head, sizeof head);
    if (!size)
        return 0;

    uint64_t stream_offset = 0;
    if (std::memcmp(head, "ID3", 3) == 0) {
        // The tag size is four 7-bit bytes plus the 10-byte tag header: size bytes 00 00 02 01
        // give 257 + 10 = 267.
        stream_offset = (uint64_t(head[6] & 0x7F) << 21 | uint64_t(head[7] & 0x7F) << 14 | uint64_t(head[8] & 0x7F) << 7 | (head[9] & 0x7F)) + 10;
        if (probe_read_at(file, stream_offset, head, 4) != 4)
            return 0;
    }
    if (std::memcmp(head, "fLaC", 4) != 0)
        return 0;

    info.file_size = recorded_file_size(*size);
    FlacParser(file, stream_offset, *size).Parse(info);
    return 1;
}
