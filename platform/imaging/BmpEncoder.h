#pragma once

#include "platform/include/imaging/ImagingApi.h"

#include <string>
#include <vector>

namespace kivo {

class ImagingControls;

// The encoder of "image/bmp": a 24-bit BMP file, bottom-up, of the picture pushed into its sink
// (the encoder itself). The file is written when the picture's transfer ends well (EndSink), to a
// file beside it first and then put in its place, so it is complete before the sink is released
// and a failure keeps the old file.
class BmpEncoder final : public ComObject<IImageEncoder, IImageSink> {
public:
    static constexpr CLSID encoder_class = kivo::guid("{557CF400-1A04-11D3-9A73-0000F81EF32E}");

    // An encoder to the file, or the failure: the file beside it, which is made at once, must be
    // writable.
    static HRESULT create(ImagingControls&, const WCHAR* file, IImageEncoder** encoder);
    ~BmpEncoder() override;

    // IImageEncoder
    HRESULT STDMETHODCALLTYPE TerminateEncoder() override;
    HRESULT STDMETHODCALLTYPE GetEncodeSink(IImageSink** sink) override;

    // IImageSink
    HRESULT STDMETHODCALLTYPE BeginSink(ImageInfo* info, RECT* subarea) override;
    HRESULT STDMETHODCALLTYPE EndSink(HRESULT status) override;
    HRESULT STDMETHODCALLTYPE PushPixelData(const RECT* rect, BitmapData* data, BOOL last_pass) override;

private:
    BmpEncoder(ImagingControls&, std::u16string file);

    // Writes the picture as the file; the platform's error on failure.
    DWORD write_file() const;

    ImagingControls& m_controls;
    std::u16string m_file;
    std::u16string m_temporary;
    bool m_sinking = false;
    UINT m_width = 0;
    UINT m_height = 0;
    std::vector<uint32_t> m_pixels; // canonical, top-down
};

} // namespace kivo
