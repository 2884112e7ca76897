/*
 * Decodes an MPEG-2 video stream into pictures and hands each one on, attaching a media type only
 * when its size or pixel aspect differs from the last type sent. Each sample is first scanned for
 * sequence headers. The headers update m_shape and, once per arming, raise the resolution event.
 * The decoder made at input connection then appends frames to m_frames, which are timed and
 * delivered in order. reset, which is called here on a discontinuity, flushes the decoder and
 * forgets the pending frames, the header scan and the type sent.
 */
#include "platform/chipfilters/ZezMpeg2VideoDecoder.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace kivo {

namespace {

// Only width and height are set, so the rest of the format keeps its defaults.
MediaType picture_type()
{
    VideoFrameFormat format;
    format.width = ZezMpeg2VideoDecoder::output_width;
    format.height = ZezMpeg2VideoDecoder::output_height;
    return video_frame_type(format);
}

} // namespace

ZezMpeg2VideoDecoder::ZezMpeg2VideoDecoder()
    : TransformFilter(CLSID_MPG2DEC, u"ZEZ MPG2Dec Filter")
{
}

void* ZezMpeg2VideoDecoder::find_interface(REFIID iid)
{
    if (iid == IID_IVideoResolution)
        return static_cast<IVideoResolution*>(this);
    return TransformFilter::find_interface(iid);
}

HRESULT ZezMpeg2VideoDecoder::ArmResolutionEvent()
{
    // m_armed is atomic because transform clears it on the upstream thread.
    return m_control.call(Operation::ArmResolutionEvent, [&] {
        m_armed = true;
        return S_OK;
    });
}

HRESULT ZezMpeg2VideoDecoder::check_input_type(const MediaType& type)
{
    return type.major == MEDIATYPE_Video ? S_OK : S_FALSE;
}

std::vector<MediaType> ZezMpeg2VideoDecoder::output_types()
{
    return { picture_type() };
}

HRESULT ZezMpeg2VideoDecoder::on_input_connected(const MediaType&)
{
    return ElementaryStreamDecoder::create(AV_CODEC_ID_MPEG2VIDEO, m_decoder);
}

void ZezMpeg2VideoDecoder::on_input_disconnected()
{
    m_decoder.reset();
}

void ZezMpeg2VideoDecoder::reset()
{
    if (m_decoder)
        m_decoder->flush();
    m_frames.clear();
    m_headers.reset();
    // The pictures after a gap, or after a stop (perhaps to a new connection), say their type again.
    m_format_sent = VideoFrameFormat();
}

HRESULT ZezMpeg2VideoDecoder::transform(const SamplePtr& sample)
{
    if (sample->discontinuity)
        reset();
    // Scanning comes before the decoder check, so the event can fire with no decoder. The exchange
    // turns one arming into one event; for example, 720 × 576 gives param1 37749456.
    m_headers.scan(sample->data, [this](const SequenceItem& item) {
        m_shape.take(item);
        if (item.kind == SequenceItem::Kind::Header && m_armed.exchange(false))
            notify(EC_VIDEO_RESOLUTION, LONG_PTR(item.width | item.height << 16), 0);
    });
    if (!m_decoder)
        return S_OK;
    // Failures other than E_OUTOFMEMORY are passed over, and any frames already appended are still
    // delivered.
    HRESULT decoded = m_decoder->decode(*sample, m_frames);
    if (decoded == E_OUTOFMEMORY)
        return decoded;
    HRESULT result = S_OK;
    for (DecodedFrame& frame : m_frames) {
        VideoFrameFormat format;
        format.width = frame.width;
        format.height = frame.height;
        // The header read ahead of the decoder; a picture still of the size before it (the
        // decoder's delay at a change) keeps the aspect it had.
        if (m_shape.width() == uint32_t(frame.width) && m_shape.height() == uint32_t(frame.height)) {
            const PixelAspect aspect = m_shape.pixel_aspect();
            format.sample_aspect_num = aspect.numerator;
            format.sample_aspect_den = aspect.denominator;
        } else if (m_format_sent.width == frame.width && m_format_sent.height == frame.height) {
            // A picture of the size last sent but not the header's size reuses the whole type
            // sent. A picture matching neither keeps the default aspect fields.
            format = m_format_sent;
        }
        SamplePtr out = sample_of(frame);
        if (format.width != m_format_sent.width || format.height != m_format_sent.height || format.sample_aspect_num != m_format_sent.sample_aspect_num
            || format.sample_aspect_den != m_format_sent.sample_aspect_den) {
            out->media_type = std::make_shared<const MediaType>(video_frame_type(format));
            m_format_sent = format;
        }
        out->has_time = true;
        out->start = frame.start;
        out->stop = frame.start + frame.duration;
        out->sync_point = frame.key_frame;
        // The first result other than S_OK ends the loop, and the frames left over are dropped by
        // the clear below.
        result = deliver(out);
        if (result != S_OK)
            break;
    }
    m_frames.clear();
    // A decoder whose output is not connected still looks for its resolution.
    return result == VFW_E_NOT_CONNECTED ? S_OK : result;
}

} // namespace kivo
