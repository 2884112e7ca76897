#include "platform/imaging/JpegCodec.h"

#include "platform/imaging/PictureSampler.h"

#include <jpeglib.h>
#include <libexif/exif-data.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>

namespace kivo {

namespace {

// More scans than any encoder writes: a file with more is damaged or made to stall the decoder.
constexpr int most_scans = 500;
constexpr long most_decoder_memory = 512l * 1024 * 1024;

// One pass of libjpeg over the file in memory. libjpeg reports errors by calling back, and the
// call-back jumps back to the function that set the jump, so each step that may fail is a function
// of its own that sets the jump first and holds nothing that needs destroying; what it fills is
// made before it runs.
class JpegReading {
public:
    explicit JpegReading(const std::vector<uint8_t>& data)
        : m_data(data)
    {
        m_cinfo.err = jpeg_std_error(&m_error.manager);
        m_error.manager.error_exit = on_error;
        m_error.manager.output_message = [](j_common_ptr) {};
        m_progress.progress_monitor = on_progress;
    }
    ~JpegReading()
    {
        if (m_created)
            jpeg_destroy_decompress(&m_cinfo);
    }
    JpegReading(const JpegReading&) = delete;
    JpegReading& operator=(const JpegReading&) = delete;

    bool read_header()
    {
        if (setjmp(m_error.jump))
            return false;
        jpeg_create_decompress(&m_cinfo);
        m_created = true;
        m_cinfo.progress = &m_progress;
        m_cinfo.mem->max_memory_to_use = most_decoder_memory;
        jpeg_mem_src(&m_cinfo, m_data.data(), static_cast<unsigned long>(m_data.size()));
        jpeg_read_header(&m_cinfo, TRUE);
        return true;
    }

    UINT width() const { return m_cinfo.image_width; }
    UINT height() const { return m_cinfo.image_height; }
    bool cmyk() const { return m_cinfo.jpeg_color_space == JCS_CMYK || m_cinfo.jpeg_color_space == JCS_YCCK; }
    bool grey() const { return m_cinfo.jpeg_color_space == JCS_GRAYSCALE; }

    // Starts decoding at eighths/8 of the picture's size.
    bool start(int eighths)
    {
        if (setjmp(m_error.jump))
            return false;
        m_cinfo.scale_num = static_cast<unsigned>(eighths);
        m_cinfo.scale_denom = 8;
        m_cinfo.out_color_space = cmyk() ? JCS_CMYK : JCS_EXT_BGRA;
        jpeg_start_decompress(&m_cinfo);
        return true;
    }

    UINT output_width() const { return m_cinfo.output_width; }
    UINT output_height() const { return m_cinfo.output_height; }

    // Every row as blue, green, red, alpha into the sampler; `row` holds output_width pixels.
    bool read_rows(PictureSampler& sampler, std::vector<uint32_t>& row)
    {
        if (setjmp(m_error.jump))
            return false;
        // Adobe's encoders store CMYK inverted, the others as it is.
        bool inverted = m_cinfo.saw_Adobe_marker;
        while (m_cinfo.output_scanline < m_cinfo.output_height) {
            JSAMPROW out = reinterpret_cast<JSAMPROW>(row.data());
            if (jpeg_read_scanlines(&m_cinfo, &out, 1) != 1)
                return false;
            if (m_cinfo.out_color_space == JCS_CMYK) {
                for (auto& pixel : row)
                    pixel = rgb_of_cmyk(pixel, inverted);
            }
            sampler.add_row(row.data());
        }
        return true;
    }

private:
    struct ErrorManager {
        jpeg_error_mgr manager;
        jmp_buf jump;
    };

    static void on_error(j_common_ptr cinfo)
    {
        std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
    }
    static void on_progress(j_common_ptr cinfo)
    {
        if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > most_scans)
            on_error(cinfo);
    }

    // Cyan, magenta, yellow and black in memory order, each the ink's amount (or its complement).
    static uint32_t rgb_of_cmyk(uint32_t pixel, bool inverted)
    {
        auto ink = [&](int shift) {
            unsigned value = (pixel >> shift) & 0xFF;
            return inverted ? value : 255 - value;
        };
        unsigned black = ink(24);
        auto channel = [&](int shift) { return (ink(shift) * black + 127) / 255; };
        return 0xFF000000 | channel(0) << 16 | channel(8) << 8 | channel(16);
    }

    const std::vector<uint8_t>& m_data;
    jpeg_decompress_struct m_cinfo {};
    ErrorManager m_error {};
    jpeg_progress_mgr m_progress {};
    bool m_created = false;
};

// The smallest scale, in eighths, at which the picture is at least width × height.
int eighths_for(UINT source_width, UINT source_height, UINT width, UINT height)
{
    for (int eighths = 1; eighths < 8; ++eighths) {
        auto scaled = [eighths](UINT side) { return (uint64_t(side) * eighths + 7) / 8; };
        if (scaled(source_width) >= width && scaled(source_height) >= height)
            return eighths;
    }
    return 8;
}

} // namespace

HRESULT JpegCodec::open(PictureData data, std::unique_ptr<PictureCodec>& codec)
{
    JpegReading reading(*data);
    if (!reading.read_header())
        return picture_damaged;
    if (uint64_t(reading.width()) * reading.height() > largest_source_pixels)
        return E_OUTOFMEMORY;
    std::unique_ptr<JpegCodec> jpeg(new JpegCodec(std::move(data)));
    PictureHeader& header = jpeg->m_header;
    header.format = ImageFormatJPEG;
    header.width = reading.width();
    header.height = reading.height();
    header.pixel_format = PixelFormat24bppRGB;
    header.flags = reading.grey() ? ImageFlagsColorSpaceGRAY : ImageFlagsColorSpaceRGB;
    codec = std::move(jpeg);
    return S_OK;
}

HRESULT JpegCodec::decode(UINT width, UINT height, Picture& picture)
{
    if (!is_decodable_size(width, height))
        return E_OUTOFMEMORY;
    JpegReading reading(*m_data);
    if (!reading.read_header() || !reading.start(eighths_for(m_header.width, m_header.height, width, height)))
        return picture_damaged;
    PictureSampler sampler(reading.output_width(), reading.output_height(), width, height);
    std::vector<uint32_t> row(reading.output_width());
    if (!reading.read_rows(sampler, row))
        return picture_damaged;
    picture = sampler.take();
    return S_OK;
}

std::vector<uint8_t> JpegCodec::stored_thumbnail() const
{
    ExifData* exif = exif_data_new();
    if (!exif)
        return {};
    // Only read: the block is never written back, so nothing needs putting right.
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif, m_data->data(), static_cast<unsigned>(std::min<size_t>(m_data->size(), UINT32_MAX)));
    std::vector<uint8_t> thumbnail;
    if (exif->data && exif->size)
        thumbnail.assign(exif->data, exif->data + exif->size);
    exif_data_unref(exif);
    return thumbnail;
}

} // namespace kivo
