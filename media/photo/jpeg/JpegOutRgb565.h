#pragma once

#include <algorithm>
#include <cstdint>

// One RGB565 pixel from Y, Cb, Cr (colour mode 0 and 2; grey pictures come with Cb and Cr 128) or
// from R, G, B (colour mode 1).
inline uint16_t jpeg_rgb565_pixel(int y_or_r, int cb_or_g, int cr_or_b, int colour_mode)
{
    int red = y_or_r;
    int green = cb_or_g;
    int blue = cr_or_b;
    if (colour_mode != 1) {
        // 1.402, 0.34414, 0.71414 and 1.772 in units of 2^-20.
        int cb = cb_or_g - 128;
        int cr = cr_or_b - 128;
        red = std::clamp(y_or_r + ((cr * 1470103) >> 20), 0, 255);
        green = std::clamp(y_or_r - ((cb * 360857) >> 20) - ((cr * 748830) >> 20), 0, 255);
        blue = std::clamp(y_or_r + ((cb * 1858076) >> 20), 0, 255);
    }
    return uint16_t(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

// The output routine the photo viewer decodes with: one RGB565 pixel at `index` of the output
// (an array of 16-bit pixels).
void JpegOutRgb565(void* output, int y_or_r, int cb_or_g, int cr_or_b, int index, int x, int y, int colour_mode);
