/*
 * Builds BMP files in memory for the bitmap tests. Each file has a 14-byte file header, an info
 * header of the requested size, optional colour masks, a palette for depths of 8 bits or less, and
 * then pixel rows padded to four bytes, bottom-up unless top-down is asked for. All fields are
 * written byte by byte, low byte first, so the bytes match the file format whatever the host's
 * byte order.
 */
#pragma once

#include "platform/gdi/Colour.h"
#include "platform/include/gdi/GdiApi.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kivo::test {

// How a test picture is stored in its BMP file.
struct BmpFormat {
    int bits = 24;             // 1, 4 or 8 (with a palette), 16, 24 or 32
    bool bit_fields = false;   // 16 bits: 5-6-5 given by masks, else 5-5-5; 32 bits: 8-8-8 by masks
    bool top_down = false;     // a negative height
    uint32_t header_size = 40; // 40, or 108 with the masks inside the header
};

// A BMP file of a picture whose pixel (x, y) has colour(x, y), written as the format asks; a
// palette holds the colours in the order they are first met.
inline std::vector<uint8_t> bmp_file(const BmpFormat& format, int width, int height,
    const std::function<COLORREF(int x, int y)>& colour)
{
    std::vector<uint8_t> file;
    // Writes the low byte first; `put32` is built from two `put16` calls in the same order.
    auto put16 = [&](uint32_t value) {
        file.push_back(uint8_t(value));
        file.push_back(uint8_t(value >> 8));
    };
    auto put32 = [&](uint32_t value) {
        put16(value & 0xFFFF);
        put16(value >> 16);
    };
    std::vector<COLORREF> palette;
    // Answers the colour's palette index, appending the colour when it is new, so indices follow
    // the order in which colours are first seen.
    auto index_of = [&](COLORREF value) {
        for (size_t i = 0; i < palette.size(); ++i) {
            if (palette[i] == value)
                return uint8_t(i);
        }
        palette.push_back(value);
        return uint8_t(palette.size() - 1);
    };
    // The palette is collected before anything is written, because the pixel offset and the
    // colours-used field depend on its size.
    if (format.bits <= 8) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                index_of(colour(x, y));
        }
    }
    // After a 40-byte header the three masks take 12 extra bytes. A longer header holds them in
    // its own room, where they land because they are written right after the first 40 bytes.
    bool masks_after_header = format.bit_fields && format.header_size == 40;
    uint32_t pixels_offset = 14 + format.header_size + (masks_after_header ? 12 : 0) + uint32_t(palette.size()) * 4;
    // Rows are padded to 32 bits: 5 pixels at 24 bits give (120 + 31) / 32 * 4 = 16 bytes, and at
    // 1 bit give 4.
    uint32_t stride = (uint32_t(width) * format.bits + 31) / 32 * 4;
    uint32_t pixel_bytes = stride * uint32_t(height);

    file.push_back('B');
    file.push_back('M');
    put32(pixels_offset + pixel_bytes);
    put32(0);
    put32(pixels_offset);
    put32(format.header_size);
    put32(uint32_t(width));
    // A negative height marks top-down rows.
    put32(uint32_t(format.top_down ? -height : height));
    put16(1);
    put16(uint32_t(format.bits));
    // Compression 3 means bit fields and 0 means plain RGB.
    put32(format.bit_fields ? 3 : 0);
    put32(pixel_bytes);
    put32(2835);
    put32(2835);
    // Colours used equals the palette size; it is 0 above 8 bits, where no palette is collected.
    put32(uint32_t(palette.size()));
    put32(0);
    if (format.bit_fields) {
        bool wide = format.bits == 32;
        put32(wide ? 0xFF0000 : 0xF800);
        put32(wide ? 0x00FF00 : 0x07E0);
        put32(wide ? 0x0000FF : 0x001F);
    }
    // Zero-fills the rest of a long header up to its declared size, so the palette starts at the
    // offset written above.
    file.resize(14 + format.header_size + (masks_after_header ? 12 : 0), 0);
    // Palette entries are stored as blue, green, red and a zero byte.
    for (COLORREF entry : palette) {
        file.push_back(GetBValue(entry));
        file.push_back(GetGValue(entry));
        file.push_back(GetRValue(entry));
        file.push_back(0);
    }
    for (int row = 0; row < height; ++row) {
        // Bottom-up files store the picture's last row first.
        int y = format.top_down ? row : height - 1 - row;
        size_t start = file.size();
        // The row starts zeroed, so the padding is zero and the index bits below can be ORed in.
        file.resize(start + stride, 0);
        size_t at = start;
        for (int x = 0; x < width; ++x) {
            COLORREF c = colour(x, y);
            switch (format.bits) {
            case 1:
            case 4:
            case 8: {
                // Each byte fills from its top bits.
                int per_byte = 8 / format.bits;
                // At 1 bit, x = 3 shifts by 8 - 4 = 4, which sets bit 4 of the first byte; at 4
                // bits, x = 1 shifts by 0 and fills the low nibble.
                file[start + size_t(x / per_byte)] |= uint8_t(index_of(c) << (8 - format.bits * (1 + x % per_byte)));
                break;
            }
            case 16: {
                // 5-5-5 drops each channel's low three bits, with red in bits 10 to 14, green in 5
                // to 9 and blue in 0 to 4.
                uint16_t pixel = format.bit_fields ? rgb565_of_colorref(c)
                                                   : ((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3);
                file[at++] = uint8_t(pixel);
                file[at++] = uint8_t(pixel >> 8);
                break;
            }
            default:
                // Pixels are stored as blue, green and red bytes, with a zero fourth byte at 32
                // bits.
                file[at++] = GetBValue(c);
                file[at++] = GetGValue(c);
                file[at++] = GetRValue(c);
                if (format.bits == 32)
                    file[at++] = 0;
                break;
            }
        }
    }
    return file;
}

} // namespace kivo::test
