/*
 * Serves a picture file as an image, sending every decode through one place that counts it on the
 * controls before the codec makes the picture. Draw decodes at the header's own size once and
 * keeps the bitmap for later draws. PushIntoSink and GetThumbnail decode afresh on each call, at
 * the size the sink or the caller asks for. Each public call first answers any failure the
 * controls hold for it.
 */
#include "platform/imaging/FileImage.h"

#include "platform/imaging/ImagingControls.h"
#include "platform/imaging/SinkTransfer.h"

namespace kivo {

FileImage::FileImage(ImagingControls& controls, std::unique_ptr<PictureCodec> codec)
    : m_controls(controls)
    , m_codec(std::move(codec))
{
}

HRESULT FileImage::decode(UINT width, UINT height, Picture& picture)
{
    m_controls.count_full_decode();
    return m_codec->decode(width, height, picture);
}

HRESULT FileImage::GetImageInfo(ImageInfo* info)
{
    if (!info)
        return E_POINTER;
    *info = image_info_of(m_codec->header());
    return S_OK;
}

HRESULT FileImage::Draw(HDC dc, const RECT* destination, const RECT* source)
{
    if (auto failure = m_controls.failure(ImagingCall::Draw))
        return *failure;
    // A failed decode leaves m_drawn empty, so the next Draw tries again.
    if (!m_drawn) {
        Picture picture;
        HRESULT result = decode(m_codec->header().width, m_codec->header().height, picture);
        if (FAILED(result))
            return result;
        BitmapImage* bitmap = BitmapImage::of_picture(m_controls, picture);
        if (!bitmap)
            return E_OUTOFMEMORY;
        m_drawn = ComRef<IImage>::adopt(bitmap);
    }
    return m_drawn->Draw(dc, destination, source);
}

HRESULT FileImage::PushIntoSink(IImageSink* sink)
{
    if (auto failure = m_controls.failure(ImagingCall::PushIntoSink))
        return *failure;
    if (!sink)
        return E_POINTER;
    HRESULT result = push_picture(sink, image_info_of(m_codec->header()),
        [this](UINT width, UINT height, Picture& picture) { return decode(width, height, picture); });
    // The sink is ended even when the transfer failed, and is told that failure; the transfer's
    // own failure wins over EndSink's answer.
    HRESULT ended = sink->EndSink(result);
    return FAILED(result) ? result : ended;
}

HRESULT FileImage::GetThumbnail(UINT width, UINT height, IImage** thumbnail)
{
    if (auto failure = m_controls.failure(ImagingCall::ImageThumbnail))
        return *failure;
    if (!thumbnail)
        return E_POINTER;
    *thumbnail = nullptr;
    // Checked before decoding, so a size is_decodable_size refuses is turned away without counting
    // a decode.
    if (!is_decodable_size(width, height))
        return E_INVALIDARG;
    Picture picture;
    HRESULT result = decode(width, height, picture);
    if (FAILED(result))
        return result;
    return BitmapImage::image_of(m_controls, picture, thumbnail);
}

} // namespace kivo
