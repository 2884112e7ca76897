#pragma once

#include "platform/imaging/PictureCodec.h"

namespace kivo {

// PNG pictures through libpng: every colour type and depth (16-bit samples rounded to 8 bits),
// transparency as alpha, interlaced or not; rows are decoded one at a time unless interlaced.
class PngCodec final : public PictureCodec {
public:
    static HRESULT open(PictureData, std::unique_ptr<PictureCodec>&);

    HRESULT decode(UINT width, UINT height, Picture&) override;

private:
    explicit PngCodec(PictureData data)
        : m_data(std::move(data))
    {
    }

    PictureData m_data;
    bool m_interlaced = false;
};

} // namespace kivo
