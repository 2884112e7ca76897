#include "platform/imaging/BitmapImage.h"

#include "platform/imaging/ImagingControls.h"
#include "platform/imaging/PictureSampler.h"
#include "platform/imaging/PixelFormats.h"
#include "platform/imaging/SinkTransfer.h"

#include "platform/include/gdi/GdiApi.h"

#include <cmath>
#include <cstring>
#include <new>

namespace kivo {

namespace {

inline constexpr UINT_PTR lock_tag = 0x4B4C4B; // marks the BitmapData of this bitmap's lock

size_t stride_of(UINT width, PixelFormat format)
{
    // Rows of whole 32-bit words, as the platform's bitmaps have.
    return (size_t(width) * bytes_per_pixel(format) + 3) / 4 * 4;
}

// Copies rows of `width` pixels between two places, converting the format.
void copy_rows(const uint8_t* from, ptrdiff_t from_stride, PixelFormat from_format, uint8_t* to, ptrdiff_t to_stride,
    PixelFormat to_format, UINT width, UINT height)
{
    for (UINT y = 0; y < height; ++y)
        convert_pixels(from + from_stride * ptrdiff_t(y), from_format, to + to_stride * ptrdiff_t(y), to_format, width);
}

} // namespace

BitmapImage::BitmapImage(ImagingControls& controls, UINT width, UINT height, PixelFormat format, std::vector<uint8_t> pixels)
    : m_controls(controls)
    , m_width(width)
    , m_height(height)
    , m_format(format)
    , m_pixel_bytes(bytes_per_pixel(format))
    , m_stride(stride_of(width, format))
    , m_pixels(std::move(pixels))
{
}

BitmapImage* BitmapImage::create(ImagingControls& controls, UINT width, UINT height, PixelFormat format)
{
    std::vector<uint8_t> pixels;
    try {
        pixels.assign(stride_of(width, format) * height, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return new BitmapImage(controls, width, height, format, std::move(pixels));
}

BitmapImage* BitmapImage::of_picture(ImagingControls& controls, const Picture& picture)
{
    BitmapImage* bitmap = create(controls, picture.width, picture.height, PixelFormat32bppARGB);
    if (bitmap)
        std::memcpy(bitmap->m_pixels.data(), picture.pixels.data(), picture.pixels.size() * 4);
    return bitmap;
}

HRESULT BitmapImage::image_of(ImagingControls& controls, const Picture& picture, IImage** image)
{
    BitmapImage* made = of_picture(controls, picture);
    if (!made)
        return E_OUTOFMEMORY;
    *image = made;
    return S_OK;
}

std::optional<RECT> BitmapImage::area(const RECT* rect) const
{
    RECT whole { 0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height) };
    if (!rect)
        return whole;
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom || rect->right > whole.right
        || rect->bottom > whole.bottom)
        return std::nullopt;
    return *rect;
}

Picture BitmapImage::picture() const
{
    Picture picture;
    picture.width = m_width;
    picture.height = m_height;
    picture.pixels.resize(size_t(m_width) * m_height);
    copy_rows(m_pixels.data(), ptrdiff_t(m_stride), m_format, reinterpret_cast<uint8_t*>(picture.pixels.data()),
        ptrdiff_t(m_width) * 4, PixelFormat32bppARGB, m_width, m_height);
    return picture;
}

HRESULT BitmapImage::GetSize(SIZE* size)
{
    if (!size)
        return E_POINTER;
    *size = { static_cast<LONG>(m_width), static_cast<LONG>(m_height) };
    return S_OK;
}

HRESULT BitmapImage::GetPixelFormatID(PixelFormat* format)
{
    if (!format)
        return E_POINTER;
    *format = m_format;
    return S_OK;
}

HRESULT BitmapImage::LockBits(const RECT* rect, UINT flags, PixelFormat format, BitmapData* data)
{
    if (!data)
        return E_POINTER;
    auto locked = area(rect);
    if (!locked || !is_supported_format(format) || (flags & (ImageLockModeRead | ImageLockModeWrite)) == 0
        || (flags & ~UINT(ImageLockModeRead | ImageLockModeWrite)) != 0)
        return E_INVALIDARG;
    if (m_locked)
        return E_FAIL;
    UINT width = static_cast<UINT>(locked->right - locked->left);
    UINT height = static_cast<UINT>(locked->bottom - locked->top);
    uint8_t* own = pixel_at(static_cast<UINT>(locked->left), static_cast<UINT>(locked->top));
    data->Width = width;
    data->Height = height;
    data->PixelFormat = format;
    data->Reserved = lock_tag;
    if (format == m_format) {
        data->Stride = static_cast<INT>(m_stride);
        data->Scan0 = own;
    } else {
        size_t stride = stride_of(width, format);
        try {
            m_lock_copy.assign(stride * height, 0);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        if (flags & ImageLockModeRead)
            copy_rows(own, ptrdiff_t(m_stride), m_format, m_lock_copy.data(), ptrdiff_t(stride), format, width, height);
        data->Stride = static_cast<INT>(stride);
        data->Scan0 = m_lock_copy.data();
    }
    m_locked = true;
    m_lock_rect = *locked;
    m_lock_flags = flags;
    m_lock_format = format;
    return S_OK;
}

HRESULT BitmapImage::UnlockBits(const BitmapData* data)
{
    if (!data)
        return E_POINTER;
    if (!m_locked || data->Reserved != lock_tag)
        return E_INVALIDARG;
    if (m_lock_format != m_format && (m_lock_flags & ImageLockModeWrite)) {
        copy_rows(m_lock_copy.data(), ptrdiff_t(stride_of(data->Width, m_lock_format)), m_lock_format,
            pixel_at(static_cast<UINT>(m_lock_rect.left), static_cast<UINT>(m_lock_rect.top)), ptrdiff_t(m_stride), m_format,
            static_cast<UINT>(m_lock_rect.right - m_lock_rect.left), static_cast<UINT>(m_lock_rect.bottom - m_lock_rect.top));
    }
    m_locked = false;
    m_lock_copy = {};
    return S_OK;
}

HRESULT BitmapImage::GetImageInfo(ImageInfo* info)
{
    if (!info)
        return E_POINTER;
    PictureHeader header;
    header.format = ImageFormatMemoryBMP;
    header.width = m_width;
    header.height = m_height;
    header.pixel_format = m_format;
    header.flags = ImageFlagsColorSpaceRGB | (m_format == PixelFormat32bppARGB ? ImageFlagsHasAlpha : 0);
    *info = image_info_of(header);
    return S_OK;
}

HRESULT BitmapImage::Draw(HDC dc, const RECT* destination, const RECT* source)
{
    if (auto failure = m_controls.failure(ImagingCall::Draw))
        return *failure;
    if (!destination)
        return E_INVALIDARG;
    // No program draws part of a picture.
    if (source)
        return E_NOTIMPL;
    // The screen's format, top-down, drawn with the device's own stretching copy (nearest pixel).
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } format { { sizeof(BITMAPINFOHEADER), static_cast<LONG>(m_width), -static_cast<LONG>(m_height), 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0 },
        { 0xF800, 0x07E0, 0x001F } };
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&format), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return E_OUTOFMEMORY;
    copy_rows(m_pixels.data(), ptrdiff_t(m_stride), m_format, static_cast<uint8_t*>(bits), ptrdiff_t(stride_of(m_width, PixelFormat16bppRGB565)),
        PixelFormat16bppRGB565, m_width, m_height);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BOOL drawn = StretchBlt(dc, destination->left, destination->top, destination->right - destination->left,
        destination->bottom - destination->top, memory, 0, 0, static_cast<int>(m_width), static_cast<int>(m_height), SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return drawn ? S_OK : E_FAIL;
}

HRESULT BitmapImage::PushIntoSink(IImageSink* sink)
{
    if (auto failure = m_controls.failure(ImagingCall::PushIntoSink))
        return *failure;
    if (!sink)
        return E_POINTER;
    ImageInfo info {};
    GetImageInfo(&info);
    HRESULT result = push_picture(sink, info, [this](UINT width, UINT height, Picture& out) {
        if (!is_decodable_size(width, height))
            return E_OUTOFMEMORY;
        out = sample_picture(picture(), width, height);
        return S_OK;
    });
    HRESULT ended = sink->EndSink(result);
    return FAILED(result) ? result : ended;
}

HRESULT BitmapImage::GetThumbnail(UINT width, UINT height, IImage** thumbnail)
{
    if (auto failure = m_controls.failure(ImagingCall::ImageThumbnail))
        return *failure;
    if (!thumbnail)
        return E_POINTER;
    *thumbnail = nullptr;
    if (!is_decodable_size(width, height))
        return E_INVALIDARG;
    return image_of(m_controls, sample_picture(picture(), width, height), thumbnail);
}

HRESULT BitmapImage::BeginSink(ImageInfo* info, RECT* subarea)
{
    if (!info)
        return E_POINTER;
    if (m_sinking)
        return E_FAIL;
    // A scalable source delivers the bitmap's size; another must have it already.
    if (!(info->Flags & SinkFlagsScalable) && (info->Width != m_width || info->Height != m_height))
        return E_INVALIDARG;
    info->Width = m_width;
    info->Height = m_height;
    info->PixelFormat = m_format;
    if (subarea)
        *subarea = { 0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height) };
    m_sinking = true;
    return S_OK;
}

HRESULT BitmapImage::EndSink(HRESULT)
{
    if (!m_sinking)
        return E_FAIL;
    m_sinking = false;
    return S_OK;
}

HRESULT BitmapImage::PushPixelData(const RECT* rect, BitmapData* data, BOOL)
{
    if (!rect || !data)
        return E_POINTER;
    if (!m_sinking)
        return E_FAIL;
    auto target = area(rect);
    if (!target || !data->Scan0 || !is_supported_format(data->PixelFormat) || data->Width != UINT(target->right - target->left)
        || data->Height != UINT(target->bottom - target->top))
        return E_INVALIDARG;
    copy_rows(static_cast<const uint8_t*>(data->Scan0), data->Stride, data->PixelFormat,
        pixel_at(static_cast<UINT>(target->left), static_cast<UINT>(target->top)), ptrdiff_t(m_stride), m_format, data->Width,
        data->Height);
    return S_OK;
}

HRESULT BitmapImage::Rotate(FLOAT angle, InterpolationHint, IBitmapImage** rotated)
{
    if (auto failure = m_controls.failure(ImagingCall::Rotate))
        return *failure;
    if (!rotated)
        return E_POINTER;
    *rotated = nullptr;
    // Quarter turns only (every pixel lands on a pixel, whatever the interpolation).
    double turns = double(angle) / 90.0;
    if (!std::isfinite(turns) || turns != std::round(turns))
        return E_NOTIMPL;
    int quarter = static_cast<int>(std::fmod(std::round(turns), 4.0));
    if (quarter < 0)
        quarter += 4;
    bool sideways = quarter % 2 == 1;
    UINT width = sideways ? m_height : m_width;
    UINT height = sideways ? m_width : m_height;
    BitmapImage* made = create(m_controls, width, height, m_format);
    if (!made)
        return E_OUTOFMEMORY;
    // Pixel (column c, row r) of a W × H picture lands, after a quarter turn counter-clockwise, at
    // column r, row W - 1 - c; after a quarter turn clockwise at column H - 1 - r, row c.
    for (UINT r = 0; r < m_height; ++r) {
        for (UINT c = 0; c < m_width; ++c) {
            UINT x = c, y = r;
            switch (quarter) {
            case 1:
                x = r;
                y = m_width - 1 - c;
                break;
            case 2:
                x = m_width - 1 - c;
                y = m_height - 1 - r;
                break;
            case 3:
                x = m_height - 1 - r;
                y = c;
                break;
            }
            std::memcpy(made->pixel_at(x, y), pixel_at(c, r), m_pixel_bytes);
        }
    }
    *rotated = made;
    return S_OK;
}

} // namespace kivo
