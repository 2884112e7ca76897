#pragma once

// Reading a media file by its handle, for the format probes: every read answers the bytes it
// actually got, since a read at the end of a file succeeds short.

#include "platform/include/platform.h"

#include <algorithm>
#include <cstdint>
#include <optional>

// The file's size, or none when the platform cannot tell it (the high part all ones).
std::optional<uint64_t> probe_file_size(HANDLE file);

// Reads up to `count` bytes at `offset` from the start; answers the bytes read, 0 on failure.
DWORD probe_read_at(HANDLE file, uint64_t offset, void* buffer, DWORD count);

// The first step of every format probe: the file's size when it is known and at least `count`
// bytes, and its first `count` bytes read whole into `head`; none otherwise (the probe passes).
std::optional<uint64_t> probe_file_head(HANDLE file, uint8_t* head, DWORD count);

// The head most probes read with probe_file_head: their signatures lie in it, and a shorter file
// is none of theirs.
inline constexpr DWORD probe_head_size = 256;

// A count, rate or length for the record's 32-bit signed fields, held at their largest value.
inline int32_t record_number(uint64_t value) { return int32_t(std::min<uint64_t>(value, INT32_MAX)); }

// The record keeps only the low 32 bits of a file's size.
inline int64_t recorded_file_size(uint64_t size) { return int64_t(size & 0xFFFFFFFF); }

// A picture's width or height from a bitmap header's signed field: a bitmap stored top down has a
// negative height, and its picture is as many rows high.
inline int32_t picture_side(uint32_t field)
{
    const int64_t side = int32_t(field);
    return record_number(uint64_t(side < 0 ? -side : side));
}

inline uint32_t big_endian_16(const uint8_t* bytes) { return uint32_t(bytes[0]) << 8 | bytes[1]; }
inline uint32_t big_endian_32(const uint8_t* bytes) { return big_endian_16(bytes) << 16 | big_endian_16(bytes + 2); }
inline uint32_t little_endian_16(const uint8_t* bytes) { return uint32_t(bytes[1]) << 8 | bytes[0]; }
inline uint32_t little_endian_32(const uint8_t* bytes) { return little_endian_16(bytes + 2) << 16 | little_endian_16(bytes); }
