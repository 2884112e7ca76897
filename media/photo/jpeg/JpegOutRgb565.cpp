/*
 * Converts one decoded colour triple to an RGB565 pixel and stores it at `index` of a 16-bit pixel
 * array.
 */
#include "media/photo/jpeg/JpegOutRgb565.h"

// The x and y arguments are not read; `index` alone places the pixel.
void JpegOutRgb565(void* output, int y_or_r, int cb_or_g, int cr_or_b, int index, int, int, int colour_mode)
{
    static_cast<uint16_t*>(output)[index] = jpeg_rgb565_pixel(y_or_r, cb_or_g, cr_or_b, colour_mode);
}
