#pragma once

#include "platform/imaging/PictureCodec.h"

namespace kivo {

// JPEG pictures through libjpeg-turbo's libjpeg interface: baseline and progressive, grey, colour
// and CMYK. A small target is decoded at the smallest of the library's scales 1/8 to 8/8 that is
// not smaller, so a thumbnail of a camera picture costs a fraction of a full decode. The Exif
// block's thumbnail is found with libexif.
class JpegCodec final : public PictureCodec {
public:
    static HRESULT open(PictureData, std::unique_ptr<PictureCodec>&);

    HRESULT decode(UINT width, UINT height, Picture&) override;
    std::vector<uint8_t> stored_thumbnail() const override;

private:
    explicit JpegCodec(PictureData data)
        : m_data(std::move(data))
    {
    }

    PictureData m_data;
};

} // namespace kivo
