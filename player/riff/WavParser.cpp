#include "player/riff/WavParser.h"

#include "player/riff/RiffFields.h"

#include <cstring>

namespace {

constexpr DWORD search_bytes = 2048;
// The last file offset where a format chunk is looked for.
constexpr uint64_t last_format_offset = 2023;
// The chunk's header, then format tag, channels, samples a second, average bytes a second, block
// align and bits a sample.
constexpr DWORD format_chunk_bytes = RiffChunk::header_bytes + 16;

} // namespace

HRESULT ParseWav(_tag_MEDIA_INFO& info, HANDLE file, uint64_t file_size)
{
    if (file_size < search_bytes)
        return E_FAIL;
    uint8_t bytes[search_bytes];
    // A file of fewer than 2060 bytes reads short: the search stays within what was read.
    const DWORD read = probe_read_at(file, riff_chunks_start, bytes, sizeof bytes);
    for (DWORD at = 0; at <= last_format_offset - riff_chunks_start && at + format_chunk_bytes <= read; ++at) {
        if (std::memcmp(bytes + at, "fmt ", 4) != 0)
            continue;
        const uint8_t* format = bytes + at + RiffChunk::header_bytes;
        info.audio_tag = int32_t(little_endian_16(format));
        info.channels = int32_t(little_endian_16(format + 2));
        info.sample_rate = record_number(little_endian_32(format + 4));
        info.audio_bit_rate = record_number(uint64_t(little_endian_32(format + 8)) * 8);
        info.video_fourcc = 0;
        info.status = S_OK;
        info.format = MEDIA_WAV;
        return S_OK;
    }
    return E_FAIL;
}
