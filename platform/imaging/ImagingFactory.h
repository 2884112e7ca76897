#pragma once

#include "platform/include/imaging/ImagingApi.h"

namespace kivo {

class Device;
class ImagingControls;

// The imaging factory (CLSID_ImagingFactory): decoders and images of pictures, new bitmaps, and
// the one installed encoder, "image/bmp".
class ImagingFactory final : public ComObject<IImagingFactory> {
public:
    explicit ImagingFactory(Device&);

    HRESULT STDMETHODCALLTYPE CreateImageFromFile(const WCHAR* file, IImage** image) override;
    HRESULT STDMETHODCALLTYPE CreateNewBitmap(UINT width, UINT height, PixelFormat format, IBitmapImage** bitmap) override;
    HRESULT STDMETHODCALLTYPE CreateImageDecoder(IStream* stream, DecoderInitFlag flags, IImageDecoder** decoder) override;
    HRESULT STDMETHODCALLTYPE CreateImageEncoderToFile(const CLSID* encoder, const WCHAR* file, IImageEncoder** image_encoder) override;
    HRESULT STDMETHODCALLTYPE GetInstalledEncoders(UINT* count, ImageCodecInfo** encoders) override;

private:
    ImagingControls& m_controls;
};

// Adds the imaging factory to the device's class table. The device's start-up (the simulator's
// boot, a test of pictures) calls it once.
void install_imaging_classes(Device&);

} // namespace kivo
