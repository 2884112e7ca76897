#pragma once

#include "platform/chipfilters/FilterControl.h"
#include "platform/chipfilters/TransportStreamDemux.h"
#include "platform/dshow/Filter.h"
#include "platform/include/chipfilters/VendorTvApi.h"
#include "platform/kernel/HostMutex.h"

#include <array>
#include <string_view>

namespace kivo {

// The chip vendor's transport-stream demultiplexer, "ZEZ RaruTsDemuxer": the input "MPEG-2 Stream"
// takes the tuner's packets, and each output pin ("psi", "Video", "Audio", "Ttx Out", "Sub Out",
// "EPG") carries the PIDs mapped to it through the pin's IMPEG2PIDMap, in the form of each map
// (see TransportStreamDemux). The demultiplexing is done on the upstream thread (the tuner's),
// which only queues what comes out: each connected output has a queue of its own, handed on
// downstream by a thread of its own from the first Pause to the Stop, so a downstream filter that
// waits (a renderer holding a sample until its time) or refuses holds up no other output and
// never the tuner. A queue holds at most most_queued samples or most_queued_bytes; when a sample
// comes to a full queue the oldest queued ones are dropped (the newest pictures and sound are
// kept, in their order), and the sample after the gap is marked as a discontinuity so that the
// decoder downstream starts afresh. A flush or a stop empties the queues. An output that is not
// connected ("EPG" in every wiring) still keeps its maps; its samples go nowhere. The filter is
// also a reference clock that follows the stream's PCR: between two PCRs it runs with the device
// clock, and it never goes back.
class RaruTsDemuxer final : public Filter
    , public IReferenceClock {
public:
    enum class Operation {
        MapPID,
        UnmapPID,
        EnumPIDMap,
        // IReferenceClock::GetTime: its result may be forced; its calls are not recorded (every
        // renderer asks it all the time).
        GetTime,
    };
    static constexpr std::array<std::u16string_view, 6> output_names { u"psi", u"Video", u"Audio", u"Ttx Out", u"Sub Out", u"EPG" };
    static constexpr std::u16string_view input_name = u"MPEG-2 Stream";
    // An output's queue: seconds of any stream the television maps (about 10 s of pictures, more
    // of sound, a second or more of teletext packets), so a downstream filter that only waits for
    // a sample's time loses nothing, while one that stops taking samples holds no more than this.
    static constexpr size_t most_queued = 256;
    static constexpr size_t most_queued_bytes = 8 * 1024 * 1024;

    RaruTsDemuxer();
    ~RaruTsDemuxer() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { return query_interface(iid, object); }
    ULONG STDMETHODCALLTYPE AddRef() override { return add_reference(); }
    ULONG STDMETHODCALLTYPE Release() override { return release_reference(); }
    void* find_interface(REFIID) override;

    // IReferenceClock
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) override;

    InputPin& input() const { return *m_input; }

    // Test control: calls of the pins' map operations (their target the pin's name), forced results.
    FilterControl<Operation>& control() { return m_control; }
    // How many PCRs the stream has brought.
    uint64_t pcr_count() const;
    // How many samples an output dropped, for the filter's whole life, because its queue was full.
    uint64_t samples_dropped(std::u16string_view pin) const;

private:
    class StreamInput;
    class DemuxOutput;
    friend class DemuxOutput;

    HRESULT receive(const SamplePtr&);
    void on_pause(FILTER_STATE from) override;
    void on_stop() override;
    // The stream time now: the clock's time since the last Run's start (0 when not running).
    REFERENCE_TIME stream_now() const;

    HRESULT map_pid(size_t pin, ULONG count, const ULONG* pids, MEDIA_SAMPLE_CONTENT);
    HRESULT unmap_pid(size_t pin, ULONG count, const ULONG* pids);
    HRESULT enum_pid_map(size_t pin, IEnumPIDMap**);

    InputPin* m_input = nullptr;
    std::array<DemuxOutput*, output_names.size()> m_outputs {};
    FilterControl<Operation> m_control { device() };

    // The demultiplexer's state, guarded by the filter's lock (m_lock).
    TransportStreamDemux m_demux { output_names.size() };

    // The clock: the last PCR (continued across jumps) and the device time it came at.
    mutable HostMutex m_clock_lock { LockRank::DemuxerClock };
    std::optional<REFERENCE_TIME> m_clock_pcr;
    uint64_t m_clock_pcr_ms = 0;
    REFERENCE_TIME m_clock_offset = 0; // makes the PCR's time continue the clock's before it
    REFERENCE_TIME m_clock_last = 0;   // the last time given: the clock never goes back
};

} // namespace kivo
