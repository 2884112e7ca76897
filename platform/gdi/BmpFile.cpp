#include "platform/gdi/BmpFile.h"

#include "platform/gdi/Colour.h"
#include "platform/include/kernel/Errors.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace kivo {

namespace {

constexpr size_t file_header_size = 14;
constexpr size_t info_header_size = 40;
// A side longer than this is refused before its rows are looked for.
constexpr int64_t largest_side = 8192;

constexpr DWORD compression_none = 0;
constexpr DWORD compression_bit_fields = 3;

constexpr std::array<uint32_t, 3> masks_555 { 0x7C00, 0x03E0, 0x001F };
constexpr std::array<uint32_t, 3> masks_565 { 0xF800, 0x07E0, 0x001F };
constexpr std::array<uint32_t, 3> masks_888 { 0xFF0000, 0x00FF00, 0x0000FF };

// Little-endian fields; callers have checked that they lie inside the file.
uint16_t u16(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t u32(std::span<const uint8_t> bytes, size_t at)
{
    return uint32_t(u16(bytes, at)) | (uint32_t(u16(bytes, at + 2)) << 16);
}

int32_t s32(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<int32_t>(u32(bytes, at));
}

// One colour of a pixel given by a bit mask: its bits, widened or narrowed to 8 (a narrower
// value's bits repeat into the low ones, so that full stays 255).
class Channel {
public:
    explicit Channel(uint32_t mask)
        : m_mask(mask)
        , m_shift(mask ? std::countr_zero(mask) : 0)
        , m_width(std::popcount(mask))
    {
    }

    // A mask whose bits are not side by side says nothing a picture needs.
    bool contiguous() const
    {
        uint32_t bits = m_mask >> m_shift;
        return (bits & (bits + 1)) == 0;
    }

    uint8_t operator()(uint32_t pixel) const
    {
        if (m_width == 0)
            return 0;
        uint32_t value = (pixel & m_mask) >> m_shift;
        if (m_width >= 8)
            return static_cast<uint8_t>(value >> (m_width - 8));
        uint32_t widened = 0;
        int filled = 0;
        for (; filled < 8; filled += m_width)
            widened = widened << m_width | value;
        return static_cast<uint8_t>(widened >> (filled - 8));
    }

private:
    uint32_t m_mask;
    int m_shift;
    int m_width;
};

std::shared_ptr<Bitmap> refuse(DWORD& error, DWORD reason)
{
    error = reason;
    return nullptr;
}

} // namespace

std::shared_ptr<Bitmap> decode_bmp(std::span<const uint8_t> file, DWORD& error)
{
    if (file.size() < file_header_size + info_header_size || file[0] != 'B' || file[1] != 'M')
        return refuse(error, ERROR_INVALID_DATA);
    // The file's own size field is often wrong in files that work elsewhere; the bytes that are
    // there bound every read instead.
    uint32_t pixels_offset = u32(file, 10);
    uint32_t header_size = u32(file, 14);
    if (header_size == 12) {
        // FIXME: the oldest header (12 bytes, 16-bit sizes); no skin is saved with it.
        return refuse(error, ERROR_NOT_SUPPORTED);
    }
    // The later headers (52, 56, 108, 124 bytes) add masks and colour spaces after the first 40.
    if (header_size != 40 && header_size != 52 && header_size != 56 && header_size != 108 && header_size != 124)
        return refuse(error, ERROR_INVALID_DATA);
    if (header_size > file.size() - file_header_size)
        return refuse(error, ERROR_INVALID_DATA);

    int64_t width = s32(file, 18);
    int32_t height_field = s32(file, 22);
    uint16_t planes = u16(file, 26);
    uint16_t bits = u16(file, 28);
    uint32_t compression = u32(file, 30);
    uint32_t colours_used = u32(file, 46);
    int64_t height = std::abs(int64_t(height_field));
    bool bottom_up = height_field > 0;
    if (planes != 1 || width <= 0 || height == 0)
        return refuse(error, ERROR_INVALID_DATA);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return refuse(error, ERROR_INVALID_DATA);
    if (width > largest_side || height > largest_side || width * height > Bitmap::largest_pixels)
        return refuse(error, ERROR_NOT_ENOUGH_MEMORY);

    size_t after_headers = file_header_size + header_size;
    std::array<uint32_t, 3> masks = bits == 32 ? masks_888 : masks_555;
    if (compression == compression_bit_fields) {
        if (bits != 16 && bits != 32)
            return refuse(error, ERROR_INVALID_DATA);
        // The masks are in the longer headers, or follow the 40-byte one.
        size_t masks_at = file_header_size + info_header_size;
        if (header_size == info_header_size) {
            if (file.size() - after_headers < 12)
                return refuse(error, ERROR_INVALID_DATA);
            after_headers += 12;
        }
        masks = { u32(file, masks_at), u32(file, masks_at + 4), u32(file, masks_at + 8) };
    } else if (compression != compression_none) {
        // FIXME: run-length and embedded compressed pictures; skins and photos come uncompressed.
        return refuse(error, ERROR_NOT_SUPPORTED);
    }
    const std::array<Channel, 3> channels { Channel(masks[0]), Channel(masks[1]), Channel(masks[2]) };
    for (const Channel& channel : channels) {
        if (!channel.contiguous())
            return refuse(error, ERROR_NOT_SUPPORTED);
    }

    // The palette sits between the headers and the pixels.
    std::array<uint16_t, 256> palette {};
    size_t palette_size = 0;
    if (bits <= 8) {
        uint32_t count = colours_used == 0 ? 1u << bits : colours_used;
        if (count > 256)
            return refuse(error, ERROR_INVALID_DATA);
        palette_size = size_t(count) * 4;
        if (file.size() - after_headers < palette_size)
            return refuse(error, ERROR_INVALID_DATA);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* entry = &file[after_headers + i * 4];
            palette[i] = rgb565_of(entry[2], entry[1], entry[0]);
        }
    }
    if (pixels_offset < after_headers + palette_size || pixels_offset > file.size())
        return refuse(error, ERROR_INVALID_DATA);
    // Rows are padded to whole 32-bit words; every row, the last one's padding too, must be there.
    uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    if (stride * uint64_t(height) > file.size() - pixels_offset)
        return refuse(error, ERROR_INVALID_DATA);

    auto bitmap = Bitmap::create_compatible(static_cast<int>(width), static_cast<int>(height));
    Surface surface = bitmap->surface();
    auto by_masks = [&channels](uint32_t pixel) { return rgb565_of(channels[0](pixel), channels[1](pixel), channels[2](pixel)); };
    for (int64_t y = 0; y < height; ++y) {
        int64_t stored = bottom_up ? height - 1 - y : y;
        const uint8_t* in = &file[pixels_offset + size_t(stored * int64_t(stride))];
        uint16_t* out = surface.row_565(static_cast<int>(y));
        switch (bits) {
        case 1:
        case 4:
        case 8: {
            // Pixels fill each byte from its top bits; an index past the palette's end is black,
            // as the palette's unused entries are.
            const unsigned per_byte = 8 / bits, top_shift = 8 - bits, index_mask = (1u << bits) - 1;
            for (int64_t x = 0; x < width; ++x) {
                unsigned shift = top_shift - bits * unsigned(x % per_byte);
                out[x] = palette[(in[x / per_byte] >> shift) & index_mask];
            }
            break;
        }
        case 16:
            for (int64_t x = 0; x < width; ++x) {
                auto pixel = static_cast<uint16_t>(in[x * 2] | (in[x * 2 + 1] << 8));
                out[x] = masks == masks_565 ? pixel : by_masks(pixel);
            }
            break;
        case 24:
            for (int64_t x = 0; x < width; ++x)
                out[x] = rgb565_of(in[x * 3 + 2], in[x * 3 + 1], in[x * 3]);
            break;
        case 32:
            for (int64_t x = 0; x < width; ++x)
                out[x] = by_masks(u32(std::span(in + x * 4, 4), 0));
            break;
        }
    }
    error = ERROR_SUCCESS;
    return bitmap;
}

} // namespace kivo

namespace kivo {

std::vector<uint8_t> encode_bmp(Bitmap& bitmap)
{
    Surface surface = bitmap.surface();
    const uint32_t width = static_cast<uint32_t>(surface.width());
    const uint32_t height = static_cast<uint32_t>(surface.height());
    const uint32_t stride = (width * 2 + 3) / 4 * 4;
    const uint32_t pixels_offset = file_header_size + info_header_size + 12;
    // Sized once and zeroed, which is each row's padding; the headers and rows are then written
    // into it in place.
    std::vector<uint8_t> file(pixels_offset + size_t(stride) * height);
    size_t at = 0;
    auto put16 = [&](uint32_t value) {
        file[at++] = uint8_t(value);
        file[at++] = uint8_t(value >> 8);
    };
    auto put32 = [&](uint32_t value) {
        put16(value & 0xFFFF);
        put16(value >> 16);
    };
    file[at++] = 'B';
    file[at++] = 'M';
    put32(pixels_offset + stride * height);
    put32(0);
    put32(pixels_offset);
    put32(info_header_size);
    put32(width);
    put32(height);
    put16(1);
    put16(16);
    put32(compression_bit_fields);
    put32(stride * height);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (uint32_t mask : masks_565)
        put32(mask);
    for (int y = static_cast<int>(height) - 1; y >= 0; --y) {
        uint8_t* out = file.data() + at;
        at += stride;
        // A 565 row in memory is already the file's row where the host stores words as the file
        // does.
        if (std::endian::native == std::endian::little && surface.is_565()) {
            std::memcpy(out, surface.row_565(y), size_t(width) * 2);
            continue;
        }
        for (uint32_t x = 0; x < width; ++x) {
            uint16_t pixel = surface.get(static_cast<int>(x), y);
            out[x * 2] = uint8_t(pixel);
            out[x * 2 + 1] = uint8_t(pixel >> 8);
        }
    }
    return file;
}

} // namespace kivo
