/*
 * Turns the source's packet samples into decoded samples. transform wraps each sample in an FFmpeg
 * packet and hands it to the MediaDecoder made at connection, which appends frames to m_frames;
 * deliver_frames then sends them on and empties the list. Pictures go one sample each, while sound
 * frames are joined into m_sound_run until it lasts m_sound_run_span and deliver_sound_run hands
 * it on. drain empties the decoder and the unfinished run at the end of the stream, and reset
 * drops both and picks the run span anew.
 */
#include "platform/dshow/DecoderFilter.h"

#include "platform/dshow/FfmpegPointers.h"

#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kivo {

DecoderFilter::DecoderFilter(MediaStream::Kind kind)
    : TransformFilter(kind == MediaStream::Kind::Video ? CLSID_VideoDecoder : CLSID_AudioDecoder,
        kind == MediaStream::Kind::Video ? u"Video Decoder" : u"Audio Decoder")
    , m_major(kind == MediaStream::Kind::Video ? MEDIATYPE_Video : MEDIATYPE_Audio)
{
}

// The type is tested by making a decoder for it and throwing it away: a packet stream of the wrong
// kind gets S_FALSE, a decoder that cannot be made passes its failure on, and one with no output
// type gets VFW_E_UNSUPPORTED_STREAM.
HRESULT DecoderFilter::check_input_type(const MediaType& type)
{
    if (type.major != m_major || type.subtype != MEDIASUBTYPE_MediaPacket)
        return S_FALSE;
    std::unique_ptr<MediaDecoder> decoder;
    HRESULT made = MediaDecoder::create(type, decoder);
    if (FAILED(made))
        return made;
    return decoder->output_type() ? S_OK : VFW_E_UNSUPPORTED_STREAM;
}

std::vector<MediaType> DecoderFilter::output_types()
{
    // Until the input is connected there is no decoder, so no output type is offered.
    if (!m_decoder)
        return {};
    auto type = m_decoder->output_type();
    return type ? std::vector<MediaType> { *type } : std::vector<MediaType> {};
}

HRESULT DecoderFilter::on_input_connected(const MediaType& type)
{
    return MediaDecoder::create(type, m_decoder);
}

void DecoderFilter::on_input_disconnected()
{
    m_decoder.reset();
}

HRESULT DecoderFilter::transform(const SamplePtr& sample)
{
    PacketPtr packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), static_cast<int>(sample->data.size())) < 0)
        return E_OUTOFMEMORY;
    std::copy(sample->data.begin(), sample->data.end(), packet->data);
    // The decoder counts in 100-ns units: a sample's times go in and come out as they are.
    packet->pts = sample->has_time ? sample->start : AV_NOPTS_VALUE;
    packet->dts = AV_NOPTS_VALUE;
    packet->duration = sample->has_time ? sample->stop - sample->start : 0;
    packet->flags = sample->sync_point ? AV_PKT_FLAG_KEY : 0;
    packet->pos = m_packet_number++;
    // Only running out of memory stops the stream; after any other failure the frames already in
    // m_frames are still delivered.
    HRESULT decoded = m_decoder->decode(packet.get(), m_frames, sample->preroll);
    // A packet that does not decode is left out; the decoder told the debug output.
    if (decoded == E_OUTOFMEMORY)
        return decoded;
    return deliver_frames();
}

HRESULT DecoderFilter::drain()
{
    // A null packet asks the decoder for the frames it still holds; then the pictures or sound go
    // on, and last of all the run not yet handed on.
    m_decoder->decode(nullptr, m_frames);
    HRESULT result = deliver_frames();
    if (result != S_OK)
        return result;
    return deliver_sound_run();
}

void DecoderFilter::reset()
{
    if (m_decoder)
        m_decoder->flush();
    m_frames.clear();
    // The unfinished run is dropped, not delivered, and the span is chosen again, because the
    // upstream filter's other connections may have changed since the last start.
    m_sound_run = {};
    m_sound_run_span = current_sound_run_span();
}

LONGLONG DecoderFilter::current_sound_run_span() const
{
    Pin* upstream = input().peer();
    // Without an upstream peer there are no pictures to keep up with, so the long span applies.
    if (!upstream)
        return sound_run_span;
    // Any other connected output of the same upstream filter that carries video counts as pictures
    // beside this sound.
    for (Pin* pin : upstream->filter().pins()) {
        if (pin != upstream && pin->direction() == PINDIR_OUTPUT && pin->connected() && pin->type().major == MEDIATYPE_Video)
            return sound_run_span_beside_pictures;
    }
    return sound_run_span;
}

HRESULT DecoderFilter::deliver_frames()
{
    // Null when the output's format is not FORMAT_VideoFrame; then pictures are neither
    // size-checked nor told apart by key frame.
    const auto* picture = output().type().format_as<VideoFrameFormat>(FORMAT_VideoFrame);
    HRESULT result = S_OK;
    if (m_major == MEDIATYPE_Audio) {
        for (DecodedFrame& frame : m_frames) {
            // For example, with the run ending at 1,000,000, a frame starting at 1,005,000 joins,
            // while one starting at 1,020,000 is 20,000 past the end, beyond follow_on_tolerance,
            // so it ends the run and starts a new one.
            bool joins = m_sound_run.samples > 0 && frame.sample_rate == m_sound_run.sample_rate && frame.channels == m_sound_run.channels
                && frame.before_landing == m_sound_run.before_landing && frame.start >= m_sound_run_end - follow_on_tolerance
                && frame.start <= m_sound_run_end + follow_on_tolerance;
            if (!joins) {
                result = deliver_sound_run();
                if (result != S_OK)
                    break;
                // A run goes into a buffer of an earlier run that has played, with room for the
                // whole run and the frame that completes it, so that joining copies each frame
                // once and a run of two seconds does not take fresh pages of memory every time.
                std::vector<uint8_t> run = m_sound_buffers->take(0);
                size_t frame_bytes = size_t(frame.channels) * sizeof(int16_t);
                // For example, 44,100 Hz over the 20,000,000-unit span gives 88,200 frames; with a
                // 1,152-sample frame in stereo that reserves (88,200 + 1,152) × 4 bytes.
                size_t run_frames = size_t(frame.sample_rate) * size_t(m_sound_run_span) / 10'000'000;
                run.reserve((run_frames + size_t(frame.samples)) * frame_bytes);
                run.assign(frame.data.begin(), frame.data.end());
                // The frame gives the run its format, times and preroll mark; its data is then
                // swapped for the reused buffer, and the buffers pool goes with it so the sample
                // can give the buffer back.
                m_sound_run = std::move(frame);
                m_sound_run.data = std::move(run);
                m_sound_run.buffers = m_sound_buffers;
                m_sound_run_end = m_sound_run.start + m_sound_run.duration;
            } else {
                m_sound_run.data.insert(m_sound_run.data.end(), frame.data.begin(), frame.data.end());
                m_sound_run.samples += frame.samples;
                // The end comes from each frame's own time rather than a sum of durations, so
                // rounding in the frames' times does not build up over a run.
                m_sound_run_end = frame.start + frame.duration;
                m_sound_run.duration = m_sound_run_end - m_sound_run.start;
            }
            if (m_sound_run.duration >= m_sound_run_span) {
                result = deliver_sound_run();
                if (result != S_OK)
                    break;
            }
        }
        // The list is emptied even after a failed delivery, so frames behind the failure are
        // dropped.
        m_frames.clear();
        return result;
    }
    for (DecodedFrame& frame : m_frames) {
        // A picture of another size than the connection's would be read wrongly downstream.
        if (picture && (frame.width != picture->width || frame.height != picture->height))
            continue;
        auto sample = sample_of(frame);
        sample->has_time = true;
        sample->start = frame.start;
        sample->stop = frame.start + frame.duration;
        sample->sync_point = picture ? frame.key_frame : true;
        sample->preroll = frame.before_landing;
        result = deliver(sample);
        if (result != S_OK)
            break;
    }
    m_frames.clear();
    return result;
}

HRESULT DecoderFilter::deliver_sound_run()
{
    if (m_sound_run.samples <= 0)
        return S_OK;
    // The run is emptied before it is delivered, so a failed delivery is never sent again.
    DecodedFrame run = std::exchange(m_sound_run, {});
    auto sample = sample_of(run);
    sample->has_time = true;
    sample->start = run.start;
    sample->stop = run.start + run.duration;
    sample->sync_point = true;
    sample->preroll = run.before_landing;
    return deliver(sample);
}

} // namespace kivo
