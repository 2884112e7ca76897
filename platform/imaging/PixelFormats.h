#pragma once

#include "platform/include/imaging/ImagingApi.h"

#include <cstdint>

namespace kivo {

// The formats the layer's bitmaps and sinks hold pixels in: RGB565, 24-bit RGB, 32-bit RGB and the
// canonical 32-bit ARGB.
bool is_supported_format(PixelFormat);
inline UINT bytes_per_pixel(PixelFormat format) { return GetPixelFormatSize(format) / 8; }

// Converts `count` pixels between two supported formats; formats without alpha read as opaque.
void convert_pixels(const uint8_t* from, PixelFormat from_format, uint8_t* to, PixelFormat to_format, UINT count);

} // namespace kivo
