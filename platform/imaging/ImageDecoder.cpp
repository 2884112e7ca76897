/*
 * Runs the decoder's sink protocol over one opened codec. BeginDecode takes a sink, Decode pushes
 * the whole picture into it until one push succeeds, and EndDecode ends the sink and lets it go so
 * another BeginDecode can follow. The frame queries answer one frame along the header's dimension.
 * GetThumbnail decodes only a thumbnail the picture stores, opened as a JPEG. The controls can
 * make calls fail, make Decode answer E_PENDING, and count decodes and thumbnail hits.
 */
#include "platform/imaging/ImageDecoder.h"

#include "platform/imaging/BitmapImage.h"
#include "platform/imaging/ImagingControls.h"
#include "platform/imaging/JpegCodec.h"
#include "platform/imaging/SinkTransfer.h"

namespace kivo {

ImageDecoder::ImageDecoder(ImagingControls& controls, std::unique_ptr<PictureCodec> codec)
    : m_controls(controls)
    , m_codec(std::move(codec))
{
}

HRESULT ImageDecoder::BeginDecode(IImageSink* sink, IPropertySetStorage*)
{
    if (auto failure = m_controls.failure(ImagingCall::BeginDecode))
        return *failure;
    if (!sink)
        return E_POINTER;
    // One sink at a time: a second BeginDecode before EndDecode fails and keeps the first sink.
    if (m_sink)
        return E_FAIL;
    m_sink = ComRef<IImageSink>(sink);
    m_decoded = false;
    return S_OK;
}

HRESULT ImageDecoder::Decode()
{
    if (auto failure = m_controls.failure(ImagingCall::Decode))
        return *failure;
    if (!m_sink)
        return E_FAIL;
    // After a successful push, later calls answer S_OK without decoding again. A failed push
    // leaves m_decoded false, so Decode can be retried.
    if (m_decoded)
        return S_OK;
    // Taken only after the sink and done checks, so a pending answer is used up only where a
    // decode would otherwise happen.
    if (m_controls.take_pending())
        return E_PENDING;
    HRESULT result = push_picture(m_sink.get(), image_info_of(m_codec->header()), [this](UINT width, UINT height, Picture& picture) {
        m_controls.count_full_decode();
        return m_codec->decode(width, height, picture);
    });
    m_decoded = SUCCEEDED(result);
    return result;
}

HRESULT ImageDecoder::EndDecode(HRESULT status)
{
    if (!m_sink)
        return E_FAIL;
    // The sink is released whatever it answers, so BeginDecode works again afterwards.
    HRESULT result = m_sink->EndSink(status);
    m_sink = {};
    return result;
}

HRESULT ImageDecoder::GetFrameDimensionsCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT ImageDecoder::GetFrameDimensionsList(GUID* dimensions, UINT count)
{
    if (!dimensions)
        return E_POINTER;
    // Only the first slot is written, so any count of at least one is enough.
    if (count == 0)
        return E_INVALIDARG;
    dimensions[0] = m_codec->header().frame_dimension;
    return S_OK;
}

HRESULT ImageDecoder::GetFrameCount(const GUID* dimension, UINT* count)
{
    if (!dimension || !count)
        return E_POINTER;
    if (*dimension != m_codec->header().frame_dimension)
        return E_INVALIDARG;
    *count = 1;
    return S_OK;
}

HRESULT ImageDecoder::SelectActiveFrame(const GUID* dimension, UINT index)
{
    if (auto failure = m_controls.failure(ImagingCall::SelectActiveFrame))
        return *failure;
    if (!dimension)
        return E_POINTER;
    if (*dimension != m_codec->header().frame_dimension || index != 0)
        return E_INVALIDARG;
    return S_OK;
}

HRESULT ImageDecoder::GetImageInfo(ImageInfo* info)
{
    if (auto failure = m_controls.failure(ImagingCall::GetImageInfo))
        return *failure;
    if (!info)
        return E_POINTER;
    *info = image_info_of(m_codec->header());
    return S_OK;
}

HRESULT ImageDecoder::GetThumbnail(UINT width, UINT height, IImage** thumbnail)
{
    if (auto failure = m_controls.failure(ImagingCall::DecoderThumbnail))
        return *failure;
    if (!thumbnail)
        return E_POINTER;
    *thumbnail = nullptr;
    if (!is_decodable_size(width, height))
        return E_INVALIDARG;
    // Only a thumbnail stored in the picture: making one from the whole picture is IImage's.
    auto stored = m_codec->stored_thumbnail();
    if (stored.empty())
        return E_FAIL;
    std::unique_ptr<PictureCodec> codec;
    Picture picture;
    // The stored bytes are decoded at the asked size, and only a full success counts as a
    // thumbnail hit.
    HRESULT result = JpegCodec::open(std::make_shared<const std::vector<uint8_t>>(std::move(stored)), codec);
    if (SUCCEEDED(result))
        result = codec->decode(width, height, picture);
    if (SUCCEEDED(result))
        result = BitmapImage::image_of(m_controls, picture, thumbnail);
    if (SUCCEEDED(result))
        m_controls.count_thumbnail_hit();
    return result;
}

} // namespace kivo
