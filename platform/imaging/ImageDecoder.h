#pragma once

#include "platform/imaging/PictureCodec.h"

#include "platform/com/ComRef.h"

#include <memory>

namespace kivo {

class ImagingControls;

// A decoder over a picture read from a stream (CreateImageDecoder). A picture has one frame
// (an animation's first), along the page dimension or, for GIF, the time dimension. Decode fills
// the sink given to BeginDecode at the size the sink asks for; EndDecode closes the sink.
class ImageDecoder final : public ComObject<IImageDecoder> {
public:
    ImageDecoder(ImagingControls&, std::unique_ptr<PictureCodec>);

    HRESULT STDMETHODCALLTYPE BeginDecode(IImageSink* sink, IPropertySetStorage* properties) override;
    HRESULT STDMETHODCALLTYPE Decode() override;
    HRESULT STDMETHODCALLTYPE EndDecode(HRESULT status) override;
    HRESULT STDMETHODCALLTYPE GetFrameDimensionsCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetFrameDimensionsList(GUID* dimensions, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetFrameCount(const GUID* dimension, UINT* count) override;
    HRESULT STDMETHODCALLTYPE SelectActiveFrame(const GUID* dimension, UINT index) override;
    HRESULT STDMETHODCALLTYPE GetImageInfo(ImageInfo* info) override;
    HRESULT STDMETHODCALLTYPE GetThumbnail(UINT width, UINT height, IImage** thumbnail) override;

private:
    ImagingControls& m_controls;
    std::unique_ptr<PictureCodec> m_codec;
    ComRef<IImageSink> m_sink; // between BeginDecode and EndDecode
    bool m_decoded = false;
};

} // namespace kivo
