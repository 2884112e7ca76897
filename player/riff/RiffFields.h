#pragma once

// What the AVI and WAV parsers share: RIFF chunk headers and the record's 32-bit fields.

#include "player/ProbeFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>

// A chunk's four-character code in reading order (first character in the most significant byte),
// as the record keeps a video FourCC and as the traces print codes.
inline uint32_t riff_code(const uint8_t* bytes) { return big_endian_32(bytes); }

constexpr uint32_t riff_code(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 | uint8_t(text[3]);
}

// A form's chunks start after "RIFF", the file's size and the form type ("AVI " or "WAVE").
inline constexpr uint64_t riff_chunks_start = 12;

// A chunk's header: its code and the size of its data, which a pad byte follows when it is odd.
struct RiffChunk {
    static constexpr uint32_t header_bytes = 8;
    uint32_t code;
    uint32_t size;

    static RiffChunk at(const uint8_t* bytes) { return { riff_code(bytes), little_endian_32(bytes + 4) }; }
    uint64_t padded_size() const { return uint64_t(size) + (size & 1); }
};
