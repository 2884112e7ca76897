#pragma once

#include "platform/imaging/BitmapImage.h"
#include "platform/imaging/PictureCodec.h"

#include "platform/com/ComRef.h"

#include <memory>

namespace kivo {

class ImagingControls;

// A picture file as an image (CreateImageFromFile): decoded when it is first drawn (and kept for
// the next draws), or each time it feeds a sink or makes a thumbnail, at the size asked for.
class FileImage final : public ComObject<IImage> {
public:
    FileImage(ImagingControls&, std::unique_ptr<PictureCodec>);

    HRESULT STDMETHODCALLTYPE GetImageInfo(ImageInfo* info) override;
    HRESULT STDMETHODCALLTYPE Draw(HDC dc, const RECT* destination, const RECT* source) override;
    HRESULT STDMETHODCALLTYPE PushIntoSink(IImageSink* sink) override;
    HRESULT STDMETHODCALLTYPE GetThumbnail(UINT width, UINT height, IImage** thumbnail) override;

private:
    HRESULT decode(UINT width, UINT height, Picture&);

    ImagingControls& m_controls;
    std::unique_ptr<PictureCodec> m_codec;
    ComRef<IImage> m_drawn; // the picture at its own size, once drawn
};

} // namespace kivo
