#pragma once

#include "platform/dshow/MediaDecoder.h"
#include "platform/dshow/SampleBuffers.h"
#include "platform/dshow/TransformFilter.h"

#include <memory>
#include <vector>

namespace kivo {

inline constexpr CLSID CLSID_VideoDecoder = kivo::guid("{6B0E93C1-52D4-4A7E-9E0B-3C1D5F7A2B31}");
inline constexpr CLSID CLSID_AudioDecoder = kivo::guid("{6B0E93C1-52D4-4A7E-9E0B-3C1D5F7A2B32}");

// Decodes the file source's packets of one stream: the video decoder into I420 pictures
// (video_frame_type), the audio decoder into 16-bit PCM of one or two channels (pcm_type). It
// takes a packet stream whose codec FFmpeg decodes. A packet that does not decode is skipped
// (the decoder's debug line says so), so a damaged frame does not end the film; pictures and
// sound made from preroll packets are marked preroll.
//
// Sound goes on in runs of two seconds rather than one codec frame (an MP3's 26 ms) at a time:
// the frames that follow on from each other with the same format and preroll mark are joined into
// one sample, so that the renderer downstream, its thread, the upstream thread and the wave
// output each wake once for two seconds of sound instead of dozens of times. Beside pictures from
// the same source the runs last a quarter of a second, so that the sound handed on never lags far
// behind the pictures whose full queue holds the source back. A gap in the times, a change of
// format or of the mark, the end of the stream and a flush end a run early.
class DecoderFilter final : public TransformFilter {
public:
    explicit DecoderFilter(MediaStream::Kind);

private:
    HRESULT check_input_type(const MediaType&) override;
    std::vector<MediaType> output_types() override;
    HRESULT on_input_connected(const MediaType&) override;
    void on_input_disconnected() override;
    HRESULT transform(const SamplePtr&) override;
    HRESULT drain() override;
    void reset() override;
    HRESULT deliver_frames();
    HRESULT deliver_sound_run();

    // The frames to join must follow on within this, in 100-ns units (codec frames' times are
    // rounded to the unit).
    static constexpr LONGLONG follow_on_tolerance = 10'000;
    // A run is handed on once it lasts this long.
    static constexpr LONGLONG sound_run_span = 20'000'000;
    static constexpr LONGLONG sound_run_span_beside_pictures = 2'500'000;
    LONGLONG current_sound_run_span() const;

    const GUID m_major;
    // Made at the connection; used by the upstream thread while streaming.
    std::unique_ptr<MediaDecoder> m_decoder;
    std::vector<DecodedFrame> m_frames;
    // The sound joined so far, not yet handed on; none while `m_sound_run.samples` is 0.
    DecodedFrame m_sound_run;
    // The runs' buffers, coming back from the samples that carried them.
    std::shared_ptr<SampleBuffers> m_sound_buffers = SampleBuffers::create();
    // Where the last frame joined to the run ends.
    LONGLONG m_sound_run_end = 0;
    // How long the runs of this stream are, set whenever streaming starts afresh.
    LONGLONG m_sound_run_span = sound_run_span;
    // Each packet's number: how a decoded frame is traced to its packet.
    int64_t m_packet_number = 0;
};

} // namespace kivo
