#pragma once

#include <cstdint>

namespace kivo::test {

// One colour of a YUV picture, a byte for each component.
struct Yuv {
    uint8_t y, u, v;
};

} // namespace kivo::test
