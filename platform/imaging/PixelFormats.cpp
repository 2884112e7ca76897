/*
 * Converts pixels through one canonical 32-bit ARGB value. read_pixel unpacks a source pixel into
 * it and write_pixel packs it into the target format, so each pair of supported formats needs no
 * code of its own.
 */
#include "platform/imaging/PixelFormats.h"

#include "platform/gdi/Colour.h"

#include <cstring>

namespace kivo {

namespace {

uint32_t argb(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue)
{
    return uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

uint32_t read_pixel(const uint8_t* at, PixelFormat format)
{
    switch (format) {
    case PixelFormat16bppRGB565: {
        // Built from its two bytes low byte first, whatever the host's byte order.
        auto pixel = static_cast<uint16_t>(at[0] | at[1] << 8);
        return argb(0xFF, red_of(pixel), green_of(pixel), blue_of(pixel));
    }
    case PixelFormat24bppRGB:
    case PixelFormat32bppRGB:
        // Bytes are blue, green, red in memory. The fourth byte of 32-bit RGB is ignored and alpha
        // is made opaque.
        return argb(0xFF, at[2], at[1], at[0]);
    default:
        // 32-bit ARGB: byte 3 holds alpha.
        return argb(at[3], at[2], at[1], at[0]);
    }
}

void write_pixel(uint32_t pixel, uint8_t* at, PixelFormat format)
{
    // Alpha is dropped here; only the default case keeps it.
    uint8_t blue = pixel & 0xFF, green = (pixel >> 8) & 0xFF, red = (pixel >> 16) & 0xFF;
    switch (format) {
    case PixelFormat16bppRGB565: {
        uint16_t value = rgb565_of(red, green, blue);
        at[0] = value & 0xFF;
        at[1] = value >> 8;
        break;
    }
    case PixelFormat24bppRGB:
        at[0] = blue;
        at[1] = green;
        at[2] = red;
        break;
    case PixelFormat32bppRGB:
        at[0] = blue;
        at[1] = green;
        at[2] = red;
        // The unused fourth byte is filled as opaque.
        at[3] = 0xFF;
        break;
    default:
        std::memcpy(at, &pixel, 4);
        break;
    }
}

} // namespace

bool is_supported_format(PixelFormat format)
{
    return format == PixelFormat16bppRGB565 || format == PixelFormat24bppRGB || format == PixelFormat32bppRGB || format == PixelFormat32bppARGB;
}

void convert_pixels(const uint8_t* from, PixelFormat from_format, uint8_t* to, PixelFormat to_format, UINT count)
{
    if (from_format == to_format) {
        // memmove, so the two buffers may overlap.
        std::memmove(to, from, size_t(count) * bytes_per_pixel(from_format));
        return;
    }
    UINT in_step = bytes_per_pixel(from_format), out_step = bytes_per_pixel(to_format);
    // A count of 0 writes nothing.
    for (UINT i = 0; i < count; ++i)
        write_pixel(read_pixel(from + size_t(i) * in_step, from_format), to + size_t(i) * out_step, to_format);
}

} // namespace kivo
