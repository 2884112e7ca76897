/*
 * Decodes MPEG audio payloads with an `ElementaryStreamDecoder`, which is made when the input
 * connects. `transform` turns each decoded frame into interleaved 16-bit stereo, applies the
 * channel setting and resamples to 48 kHz where needed. It then gathers the frames that follow on
 * into one held sample, which `hold` hands on once it lasts 160 ms or when a gap comes. A
 * discontinuity or the end of the stream hands on what is held first. A downstream that is not
 * connected is not an error upstream.
 */
#include "platform/chipfilters/ZezMp2AudioDecoder.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"

#include <cstdlib>
#include <string>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace kivo {

ZezMp2AudioDecoder::ZezMp2AudioDecoder()
    : TransformFilter(CLSID_TCCMP2DEC, u"ZEZ MP2Dec Filter")
{
}

ZezMp2AudioDecoder::~ZezMp2AudioDecoder()
{
    swr_free(&m_resampler);
}

void* ZezMp2AudioDecoder::find_interface(REFIID iid)
{
    if (iid == IID_IAudioReceiveTick)
        return static_cast<IAudioReceiveTick*>(this);
    if (iid == IID_IMp2AudioInfo)
        return static_cast<IMp2AudioInfo*>(this);
    return TransformFilter::find_interface(iid);
}

HRESULT ZezMp2AudioDecoder::GetLastReceiveTick(DWORD* tick)
{
    return m_control.call(Operation::GetLastReceiveTick, [&] {
        if (!tick)
            return E_POINTER;
        *tick = m_last_receive_tick.load(std::memory_order_acquire);
        return S_OK;
    });
}

HRESULT ZezMp2AudioDecoder::SetAudioSetting(DWORD setting, DWORD value)
{
    return m_control.call({ Operation::SetAudioSetting, setting, value, {} }, [&] {
        // `value` is unsigned, so `> 2` refuses every value but 0, 1 and 2; for example (2, 1)
        // puts the left channel in both.
        if (setting != channel_setting || value > 2)
            return E_INVALIDARG;
        m_channels = value;
        return S_OK;
    });
}

HRESULT ZezMp2AudioDecoder::check_input_type(const MediaType& type)
{
    return type.major == MEDIATYPE_Audio ? S_OK : S_FALSE;
}

std::vector<MediaType> ZezMp2AudioDecoder::output_types()
{
    return { pcm_type(output_rate, 2) };
}

HRESULT ZezMp2AudioDecoder::on_input_connected(const MediaType&)
{
    return ElementaryStreamDecoder::create(AV_CODEC_ID_MP2, m_decoder);
}

void ZezMp2AudioDecoder::on_input_disconnected()
{
    m_decoder.reset();
}

// The held sound is dropped, not delivered; `transform` hands it on before calling this on a
// discontinuity.
void ZezMp2AudioDecoder::reset()
{
    m_held.reset();
    if (m_decoder)
        m_decoder->flush();
    m_frames.clear();
    // What the resampler holds belongs to the stream before.
    swr_free(&m_resampler);
    m_resampler_rate = 0;
}

bool ZezMp2AudioDecoder::resample(std::vector<uint8_t>& pcm, int rate)
{
    // A rate change or an earlier failure builds a fresh context. After a failure `m_resampler` is
    // null, so each later frame tries again and writes the debug line again.
    if (!m_resampler || rate != m_resampler_rate) {
        swr_free(&m_resampler);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&m_resampler, &stereo, AV_SAMPLE_FMT_S16, int(output_rate), &stereo, AV_SAMPLE_FMT_S16, rate, 0, nullptr) < 0
            || swr_init(m_resampler) < 0) {
            swr_free(&m_resampler);
            device().write_debug(u"ZEZ MP2Dec Filter: cannot resample sound at " + to_utf16(std::to_string(rate)) + u" Hz\r\n");
            return false;
        }
        m_resampler_rate = rate;
    }
    // One stereo sample is two `int16_t`, 4 bytes: 1152 samples take 4608 bytes.
    const int in_samples = int(pcm.size() / 4);
    std::vector<uint8_t> out(size_t(swr_get_out_samples(m_resampler, in_samples)) * 4);
    const uint8_t* in = pcm.data();
    uint8_t* out_data = out.data();
    // The resampler keeps some input back, so `made` can be fewer than asked for, or 0 on the
    // first frames; the empty result is skipped by the caller.
    const int made = swr_convert(m_resampler, &out_data, int(out.size() / 4), &in, in_samples);
    if (made < 0)
        return false;
    out.resize(size_t(made) * 4);
    pcm = std::move(out);
    return true;
}

HRESULT ZezMp2AudioDecoder::transform(const SamplePtr& sample)
{
    // Stored before any check, so a payload that decodes to nothing still counts as received.
    m_last_receive_tick.store(GetTickCount(), std::memory_order_release);
    if (sample->discontinuity) {
        // What was decoded before the break is whole: it plays.
        HRESULT handed = hand_on_held();
        reset();
        if (handed != S_OK)
            return handed == VFW_E_NOT_CONNECTED ? S_OK : handed;
    }
    if (!m_decoder)
        return S_OK;
    // Only running out of memory stops the sample; any other failure still plays whatever frames
    // were put in `m_frames`.
    HRESULT decoded = m_decoder->decode(*sample, m_frames);
    if (decoded == E_OUTOFMEMORY)
        return decoded;
    // Read once, so a change made during a sample applies from the next one.
    const DWORD channels = m_channels.load();
    HRESULT result = S_OK;
    for (DecodedFrame& frame : m_frames) {
        auto out = std::make_shared<MediaSample>();
        out->data.resize(size_t(frame.samples) * 2 * sizeof(int16_t));
        const auto* in = reinterpret_cast<const int16_t*>(frame.data.data());
        auto* pcm = reinterpret_cast<int16_t*>(out->data.data());
        for (int i = 0; i < frame.samples; ++i) {
            int16_t left = in[i * frame.channels];
            int16_t right = frame.channels == 2 ? in[i * 2 + 1] : left;
            if (channels == 1)
                right = left;
            else if (channels == 2)
                left = right;
            pcm[i * 2] = left;
            pcm[i * 2 + 1] = right;
        }
        // A frame that cannot be resampled is dropped on its own; the later frames still play.
        if (frame.sample_rate != int(output_rate) && !resample(out->data, frame.sample_rate))
            continue;
        if (out->data.empty())
            continue;
        out->has_time = true;
        out->start = frame.start;
        // The stop comes from the sample count at 48 kHz: 4608 bytes / 4 = 1152 samples ×
        // 10,000,000 / 48,000 = 240,000 (24 ms).
        out->stop = frame.start + REFERENCE_TIME(out->data.size() / 4) * UNITS / output_rate;
        out->sync_point = true;
        // The first failure stops the loop, and the frames after it are cleared unplayed.
        result = hold(std::move(out));
        if (result != S_OK)
            break;
    }
    m_frames.clear();
    return result == VFW_E_NOT_CONNECTED ? S_OK : result;
}

HRESULT ZezMp2AudioDecoder::hold(SamplePtr sound)
{
    // A frame that does not start where the held sound ends (a gap, a jump in the stream's
    // times) starts a sample of its own.
    if (m_held && std::abs(sound->start - m_held->stop) > follow_on_tolerance) {
        HRESULT handed = hand_on_held();
        if (handed != S_OK)
            return handed;
    }
    if (!m_held) {
        // Appending keeps the held start and moves only the stop; seven 24 ms frames make 168 ms,
        // which reaches `held_sound` and is handed on.
        m_held = std::move(sound);
    } else {
        m_held->data.insert(m_held->data.end(), sound->data.begin(), sound->data.end());
        m_held->stop = sound->stop;
    }
    return m_held->stop - m_held->start >= held_sound ? hand_on_held() : S_OK;
}

HRESULT ZezMp2AudioDecoder::hand_on_held()
{
    if (!m_held)
        return S_OK;
    // `m_held` is emptied before delivering, so a sound that fails to deliver is dropped, not
    // tried again.
    SamplePtr sound = std::move(m_held);
    return deliver(sound);
}

HRESULT ZezMp2AudioDecoder::drain()
{
    // At the end of the stream the held sound is the last of it, however short.
    HRESULT result = hand_on_held();
    return result == VFW_E_NOT_CONNECTED ? S_OK : result;
}

} // namespace kivo
