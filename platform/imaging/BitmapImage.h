#pragma once

#include "platform/imaging/Picture.h"
#include "platform/include/imaging/ImagingApi.h"

#include <optional>
#include <vector>

namespace kivo {

class ImagingControls;

// A picture in memory (CreateNewBitmap, a decoded thumbnail, a rotation): a bitmap whose pixels a
// program locks, a sink a decoder fills (in the bitmap's size: the decoder scales), an image that
// draws itself and feeds other sinks, and the bitmap operations.
class BitmapImage final : public ComObject<IBitmapImage, IImage, IImageSink, IBasicBitmapOps> {
public:
    // A new bitmap of zeroed pixels, or null when the host has no memory for it; the size and
    // format are the caller's to check (is_decodable_size, is_supported_format).
    static BitmapImage* create(ImagingControls&, UINT width, UINT height, PixelFormat);
    // A bitmap of the picture in the canonical format, or null.
    static BitmapImage* of_picture(ImagingControls&, const Picture&);
    // The same handed out as an image (a thumbnail), or E_OUTOFMEMORY.
    static HRESULT image_of(ImagingControls&, const Picture&, IImage** image);

    // IBitmapImage
    HRESULT STDMETHODCALLTYPE GetSize(SIZE* size) override;
    HRESULT STDMETHODCALLTYPE GetPixelFormatID(PixelFormat* format) override;
    HRESULT STDMETHODCALLTYPE LockBits(const RECT* rect, UINT flags, PixelFormat format, BitmapData* data) override;
    HRESULT STDMETHODCALLTYPE UnlockBits(const BitmapData* data) override;

    // IImage
    HRESULT STDMETHODCALLTYPE GetImageInfo(ImageInfo* info) override;
    HRESULT STDMETHODCALLTYPE Draw(HDC dc, const RECT* destination, const RECT* source) override;
    HRESULT STDMETHODCALLTYPE PushIntoSink(IImageSink* sink) override;
    HRESULT STDMETHODCALLTYPE GetThumbnail(UINT width, UINT height, IImage** thumbnail) override;

    // IImageSink
    HRESULT STDMETHODCALLTYPE BeginSink(ImageInfo* info, RECT* subarea) override;
    HRESULT STDMETHODCALLTYPE EndSink(HRESULT status) override;
    HRESULT STDMETHODCALLTYPE PushPixelData(const RECT* rect, BitmapData* data, BOOL last_pass) override;

    // IBasicBitmapOps
    HRESULT STDMETHODCALLTYPE Rotate(FLOAT angle, InterpolationHint hint, IBitmapImage** rotated) override;

private:
    BitmapImage(ImagingControls&, UINT width, UINT height, PixelFormat, std::vector<uint8_t> pixels);

    uint8_t* pixel_at(UINT x, UINT y) { return m_pixels.data() + size_t(y) * m_stride + size_t(x) * m_pixel_bytes; }
    // A rectangle inside the bitmap: the whole one for none, nothing for one outside.
    std::optional<RECT> area(const RECT*) const;
    Picture picture() const;

    ImagingControls& m_controls;
    UINT m_width;
    UINT m_height;
    PixelFormat m_format;
    UINT m_pixel_bytes;
    size_t m_stride;
    std::vector<uint8_t> m_pixels; // top-down

    // The lock a program holds: pixels in another format are handed out in a copy.
    bool m_locked = false;
    RECT m_lock_rect {};
    UINT m_lock_flags = 0;
    PixelFormat m_lock_format = 0;
    std::vector<uint8_t> m_lock_copy;

    bool m_sinking = false; // between BeginSink and EndSink
};

} // namespace kivo
