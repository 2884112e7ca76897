#include "platform/imaging/BmpCodec.h"

#include "platform/imaging/PictureSampler.h"
#include "platform/imaging/PixelFormats.h"

#include "platform/gdi/BmpFile.h"

namespace kivo {

BmpCodec::BmpCodec(std::shared_ptr<Bitmap> bitmap)
    : m_bitmap(std::move(bitmap))
{
    m_header.format = ImageFormatBMP;
    m_header.width = static_cast<UINT>(m_bitmap->width());
    m_header.height = static_cast<UINT>(m_bitmap->height());
    // The layer reads every depth into the screen's format.
    m_header.pixel_format = PixelFormat16bppRGB565;
    m_header.flags = ImageFlagsColorSpaceRGB;
}

HRESULT BmpCodec::open(PictureData data, std::unique_ptr<PictureCodec>& codec)
{
    DWORD error = ERROR_SUCCESS;
    auto bitmap = decode_bmp(*data, error);
    if (!bitmap)
        return error == ERROR_NOT_ENOUGH_MEMORY ? E_OUTOFMEMORY : HRESULT_FROM_WIN32(error);
    codec.reset(new BmpCodec(std::move(bitmap)));
    return S_OK;
}

HRESULT BmpCodec::decode(UINT width, UINT height, Picture& picture)
{
    if (!is_decodable_size(width, height))
        return E_OUTOFMEMORY;
    Surface surface = m_bitmap->surface();
    PictureSampler sampler(m_header.width, m_header.height, width, height);
    std::vector<uint32_t> row(m_header.width);
    for (UINT y = 0; y < m_header.height; ++y) {
        convert_pixels(surface.row(static_cast<int>(y)), PixelFormat16bppRGB565, reinterpret_cast<uint8_t*>(row.data()),
            PixelFormat32bppARGB, m_header.width);
        sampler.add_row(row.data());
    }
    picture = sampler.take();
    return S_OK;
}

} // namespace kivo
