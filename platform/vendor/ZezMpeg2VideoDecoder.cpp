#include "ZezMpeg2VideoDecoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libswscale/swscale.h>
}

namespace kivo {

namespace {

// ISO/IEC 13818-2's sequence header: its start code, then 12 bits of width and 12 of height.
constexpr uint8_t sequence_header_code = 0xB3;
constexpr size_t sequence_header_bytes = 7;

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

ZezMpeg2VideoDecoder::~ZezMpeg2VideoDecoder()
{
    sws_freeContext(m_scaler);
}

void* ZezMpeg2VideoDecoder::find_interface(REFIID iid)
{
    if (iid == IID_IVideoResolution)
        return static_cast<IVideoResolution*>(this);
    return TransformFilter::find_interface(iid);
}

HRESULT ZezMpeg2VideoDecoder::ArmResolutionEvent()
{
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
    m_scan_tail.clear();
}

void ZezMpeg2VideoDecoder::scan_for_sequence_header(const std::vector<uint8_t>& payload)
{
    auto found = [&](const uint8_t* header) {
        const uint32_t width = (uint32_t(header[4]) << 4) | (header[5] >> 4);
        const uint32_t height = (uint32_t(header[5] & 0x0F) << 8) | header[6];
        if (m_armed.exchange(false))
            notify(EC_VIDEO_RESOLUTION, LONG_PTR(width | height << 16), 0);
    };
    auto is_header = [](const uint8_t* at) { return at[0] == 0 && at[1] == 0 && at[2] == 1 && at[3] == sequence_header_code; };
    constexpr size_t kept = sequence_header_bytes - 1;

    // A header that starts in what the last payload left and ends in this one: the two joined at the
    // seam, a few bytes only.
    std::vector<uint8_t> seam = std::move(m_scan_tail);
    const size_t from_tail = seam.size();
    seam.insert(seam.end(), payload.begin(), payload.begin() + ptrdiff_t(std::min(payload.size(), kept)));
    for (size_t at = 0; at < from_tail && at + sequence_header_bytes <= seam.size(); ++at) {
        if (is_header(&seam[at]))
            found(&seam[at]);
    }
    // Headers inside this payload, found by their last start-code byte: the payload is scanned in
    // place, not copied.
    const uint8_t* const bytes = payload.data();
    const size_t size = payload.size();
    for (size_t at = 0; at + sequence_header_bytes <= size;) {
        const void* mark = std::memchr(bytes + at + 3, sequence_header_code, size - kept - at);
        if (!mark)
            break;
        at = size_t(static_cast<const uint8_t*>(mark) - bytes) - 3;
        if (is_header(bytes + at))
            found(bytes + at);
        ++at;
    }
    // What could still be the start of a header cut by the payload's end is kept for the next one:
    // the last bytes of the tail and the payload together.
    if (size >= kept) {
        m_scan_tail.assign(payload.end() - ptrdiff_t(kept), payload.end());
    } else {
        m_scan_tail = std::move(seam);
        if (m_scan_tail.size() > kept)
            m_scan_tail.erase(m_scan_tail.begin(), m_scan_tail.end() - ptrdiff_t(kept));
    }
}

HRESULT ZezMpeg2VideoDecoder::transform(const SamplePtr& sample)
{
    if (sample->discontinuity)
        reset();
    scan_for_sequence_header(sample->data);
    if (!m_decoder)
        return S_OK;
    HRESULT decoded = m_decoder->decode(*sample, m_frames);
    if (decoded == E_OUTOFMEMORY)
        return decoded;
    HRESULT result = S_OK;
    for (DecodedFrame& frame : m_frames) {
        SamplePtr out;
        if (frame.width == output_width && frame.height == output_height) {
            out = sample_of(frame);
        } else {
            out = std::make_shared<MediaSample>();
            // Another size than the connection's: scaled to it, so the renderer reads it right.
            constexpr int flags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT;
            m_scaler = sws_getCachedContext(m_scaler, frame.width, frame.height, AV_PIX_FMT_YUV420P, output_width, output_height,
                AV_PIX_FMT_YUV420P, flags, nullptr, nullptr, nullptr);
            if (!m_scaler)
                continue;
            const int in_chroma = (frame.width + 1) / 2;
            const size_t in_luma = size_t(frame.width) * frame.height;
            const size_t in_chroma_size = size_t(in_chroma) * ((frame.height + 1) / 2);
            const uint8_t* in_planes[3] = { frame.data.data(), frame.data.data() + in_luma, frame.data.data() + in_luma + in_chroma_size };
            const int in_strides[3] = { frame.width, in_chroma, in_chroma };
            out->data.resize(i420_size(output_width, output_height));
            const size_t luma = size_t(output_width) * output_height;
            const size_t chroma = luma / 4;
            uint8_t* planes[3] = { out->data.data(), out->data.data() + luma, out->data.data() + luma + chroma };
            const int strides[3] = { output_width, output_width / 2, output_width / 2 };
            if (sws_scale(m_scaler, in_planes, in_strides, 0, frame.height, planes, strides) != output_height)
                continue;
        }
        out->has_time = true;
        out->start = frame.start;
        out->stop = frame.start + frame.duration;
        out->sync_point = frame.key_frame;
        result = deliver(out);
        if (result != S_OK)
            break;
    }
    m_frames.clear();
    // A decoder whose output is not connected still looks for its resolution.
    return result == VFW_E_NOT_CONNECTED ? S_OK : result;
}

} // namespace kivo
