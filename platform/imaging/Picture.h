#pragma once

#include "platform/include/kernel/Types.h"

#include <cstdint>
#include <vector>

namespace kivo {

// A decoded picture in the canonical format: 32-bit pixels holding alpha, red, green and blue from
// the top byte down (in memory blue first), rows top-down and unpadded.
struct Picture {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint32_t> pixels;

    uint32_t* row(UINT y) { return pixels.data() + size_t(y) * width; }
    const uint32_t* row(UINT y) const { return pixels.data() + size_t(y) * width; }
};

inline constexpr uint32_t opaque_black = 0xFF000000;

} // namespace kivo
