#pragma once

#include "platform/chipfilters/ElementaryStreamDecoder.h"
#include "platform/chipfilters/FilterControl.h"
#include "platform/dshow/TransformFilter.h"
#include "platform/include/chipfilters/VendorTvApi.h"

#include <atomic>

struct SwrContext;

namespace kivo {

// The chip vendor's MPEG audio decoder, "ZEZ MP2Dec Filter" ("XForm In", "XForm Out"): MPEG-1
// layer II from the audio PES payloads into 16-bit stereo PCM at 48 kHz (a mono stream plays in
// both channels; a stream at another rate is not played, and a debug line says so once).
// IAudioReceiveTick answers the tick count when a payload last came in; IMp2AudioInfo setting 2
// chooses the channels: 0 stereo, 1 the left in both, 2 the right in both.
class ZezMp2AudioDecoder final : public TransformFilter
    , public IAudioReceiveTick
    , public IMp2AudioInfo {
public:
    enum class Operation {
        GetLastReceiveTick,
        SetAudioSetting,
    };
    static constexpr DWORD channel_setting = 2;
    static constexpr uint32_t output_rate = 48'000;

    ZezMp2AudioDecoder();
    ~ZezMp2AudioDecoder() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { return query_interface(iid, object); }
    ULONG STDMETHODCALLTYPE AddRef() override { return add_reference(); }
    ULONG STDMETHODCALLTYPE Release() override { return release_reference(); }
    void* find_interface(REFIID) override;

    // IAudioReceiveTick
    HRESULT STDMETHODCALLTYPE GetLastReceiveTick(DWORD* tick) override;
    // IMp2AudioInfo
    HRESULT STDMETHODCALLTYPE SetAudioSetting(DWORD setting, DWORD value) override;

    // Test control: the calls (SetAudioSetting's setting and value as its two numbers), forced results.
    FilterControl<Operation>& control() { return m_control; }

private:
    HRESULT check_input_type(const MediaType&) override;
    std::vector<MediaType> output_types() override;
    HRESULT on_input_connected(const MediaType&) override;
    void on_input_disconnected() override;
    HRESULT transform(const SamplePtr&) override;
    HRESULT drain() override;
    void reset() override;
    // Adds a frame's sound to what is held, handing on first what it does not follow on from,
    // and then the whole once it lasts `held_sound`.
    HRESULT hold(SamplePtr sound);
    HRESULT hand_on_held();
    // Brings stereo PCM at `rate` to the output rate; false when it cannot.
    bool resample(std::vector<uint8_t>& pcm, int rate);

    FilterControl<Operation> m_control { device() };
    std::atomic<DWORD> m_last_receive_tick = 0;
    std::atomic<DWORD> m_channels = 0;
    // Resamples a stream not at 48 kHz; made for m_resampler_rate. The upstream thread alone.
    SwrContext* m_resampler = nullptr;
    int m_resampler_rate = 0;
    std::unique_ptr<ElementaryStreamDecoder> m_decoder;
    std::vector<DecodedFrame> m_frames;
    // Frames of 24 ms each would make a buffer, a renderer wake-up and a wave-out block apiece:
    // sound that follows on is handed on in samples of at least this long (seven frames at
    // 48 kHz), about one for each of the tuner's deliveries.
    static constexpr REFERENCE_TIME held_sound = 160 * 10'000;
    // A frame that starts within this of where the held sound ends follows on from it.
    static constexpr REFERENCE_TIME follow_on_tolerance = 10'000;
    // Decoded sound not yet handed on. The upstream thread alone.
    SamplePtr m_held;
};

} // namespace kivo
