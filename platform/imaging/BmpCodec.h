#pragma once

#include "platform/imaging/PictureCodec.h"

namespace kivo {

class Bitmap;

// BMP pictures through the layer's own reading of BMP files (every depth from 1 to 32 bits, either
// row order); the whole file is read as it opens, so a damaged one fails there.
class BmpCodec final : public PictureCodec {
public:
    static HRESULT open(PictureData, std::unique_ptr<PictureCodec>&);

    HRESULT decode(UINT width, UINT height, Picture&) override;

private:
    explicit BmpCodec(std::shared_ptr<Bitmap>);

    std::shared_ptr<Bitmap> m_bitmap;
};

} // namespace kivo
