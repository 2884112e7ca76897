#include "platform/imaging/PngCodec.h"

#include "platform/imaging/PictureSampler.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace kivo {

namespace {

// One pass of libpng over the file in memory. libpng reports errors by a long jump back to the
// function that set it up, so each step that may fail is a function of its own that sets the jump
// first and holds nothing that needs destroying; what it fills is made before it runs.
class PngReading {
public:
    explicit PngReading(const std::vector<uint8_t>& data)
        : m_data(data)
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, on_error, on_warning);
        if (m_png)
            m_info = png_create_info_struct(m_png);
    }
    ~PngReading() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
    PngReading(const PngReading&) = delete;
    PngReading& operator=(const PngReading&) = delete;

    bool read_header()
    {
        if (!m_info)
            return false;
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        png_set_read_fn(m_png, this, on_read);
        png_read_info(m_png, m_info);
        return true;
    }

    UINT width() const { return png_get_image_width(m_png, m_info); }
    UINT height() const { return png_get_image_height(m_png, m_info); }
    bool interlaced() const { return png_get_interlace_type(m_png, m_info) != PNG_INTERLACE_NONE; }
    bool has_alpha() const
    {
        return (png_get_color_type(m_png, m_info) & PNG_COLOR_MASK_ALPHA) || png_get_valid(m_png, m_info, PNG_INFO_tRNS);
    }
    bool grey() const { return (png_get_color_type(m_png, m_info) & PNG_COLOR_MASK_COLOR) == 0; }

    // Every row as 8-bit blue, green, red, alpha: one row at a time into the sampler, or, when
    // interlaced, the whole picture into `image` first.
    bool read_rows(PictureSampler& sampler, std::vector<uint32_t>& row, std::vector<uint32_t>& image, std::vector<png_bytep>& rows)
    {
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        png_set_palette_to_rgb(m_png);
        png_set_expand_gray_1_2_4_to_8(m_png);
        png_set_tRNS_to_alpha(m_png);
        png_set_scale_16(m_png);
        png_set_gray_to_rgb(m_png);
        png_set_bgr(m_png);
        png_set_filler(m_png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(m_png);
        png_read_update_info(m_png, m_info);
        if (image.empty()) {
            for (UINT y = 0; y < height(); ++y) {
                png_read_row(m_png, reinterpret_cast<png_bytep>(row.data()), nullptr);
                sampler.add_row(row.data());
            }
            return true;
        }
        png_read_image(m_png, rows.data());
        for (UINT y = 0; y < height(); ++y)
            sampler.add_row(reinterpret_cast<const uint32_t*>(rows[y]));
        return true;
    }

private:
    static void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    static void on_warning(png_structp, png_const_charp) { }
    static void on_read(png_structp png, png_bytep out, size_t bytes)
    {
        auto& self = *static_cast<PngReading*>(png_get_io_ptr(png));
        if (bytes > self.m_data.size() - self.m_position)
            png_error(png, "the file ends");
        std::memcpy(out, self.m_data.data() + self.m_position, bytes);
        self.m_position += bytes;
    }

    const std::vector<uint8_t>& m_data;
    size_t m_position = 0;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

} // namespace

HRESULT PngCodec::open(PictureData data, std::unique_ptr<PictureCodec>& codec)
{
    PngReading reading(*data);
    if (!reading.read_header())
        return picture_damaged;
    if (uint64_t(reading.width()) * reading.height() > largest_source_pixels)
        return E_OUTOFMEMORY;
    std::unique_ptr<PngCodec> png(new PngCodec(std::move(data)));
    png->m_interlaced = reading.interlaced();
    PictureHeader& header = png->m_header;
    header.format = ImageFormatPNG;
    header.width = reading.width();
    header.height = reading.height();
    header.pixel_format = reading.has_alpha() ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    header.flags = (reading.has_alpha() ? ImageFlagsHasAlpha : 0) | (reading.grey() ? ImageFlagsColorSpaceGRAY : ImageFlagsColorSpaceRGB);
    codec = std::move(png);
    return S_OK;
}

HRESULT PngCodec::decode(UINT width, UINT height, Picture& picture)
{
    if (!is_decodable_size(width, height))
        return E_OUTOFMEMORY;
    // An interlaced picture comes whole, so it must fit a bitmap of its own size.
    if (m_interlaced && !is_decodable_size(m_header.width, m_header.height))
        return E_OUTOFMEMORY;
    PngReading reading(*m_data);
    if (!reading.read_header())
        return picture_damaged;
    PictureSampler sampler(m_header.width, m_header.height, width, height);
    std::vector<uint32_t> row(m_header.width);
    std::vector<uint32_t> image;
    std::vector<png_bytep> rows;
    if (m_interlaced) {
        image.resize(size_t(m_header.width) * m_header.height);
        for (UINT y = 0; y < m_header.height; ++y)
            rows.push_back(reinterpret_cast<png_bytep>(image.data() + size_t(y) * m_header.width));
    }
    if (!reading.read_rows(sampler, row, image, rows))
        return picture_damaged;
    picture = sampler.take();
    return S_OK;
}

} // namespace kivo
