#pragma once

#include "platform/imaging/PictureCodec.h"

namespace kivo {

// GIF pictures through giflib: the first frame on the picture's canvas (what it leaves uncovered,
// and its transparent colour, transparent black), interlaced or not.
class GifCodec final : public PictureCodec {
public:
    static HRESULT open(PictureData, std::unique_ptr<PictureCodec>&);

    HRESULT decode(UINT width, UINT height, Picture&) override;

private:
    explicit GifCodec(PictureData data)
        : m_data(std::move(data))
    {
    }

    PictureData m_data;
};

} // namespace kivo
