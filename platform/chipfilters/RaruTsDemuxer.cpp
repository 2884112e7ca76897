#include "platform/chipfilters/RaruTsDemuxer.h"

#include "platform/chipfilters/TccDvbtTuneFilter.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/SimCondition.h"
#include "platform/kernel/SimMutex.h"

#include <array>
#include <deque>
#include <mutex>

namespace kivo {

namespace {

// A snapshot of a pin's maps, handed out one at a time.
class PidMapEnumerator final : public ComObject<IEnumPIDMap> {
public:
    explicit PidMapEnumerator(std::vector<PID_MAP> maps, size_t next = 0)
        : m_maps(std::move(maps))
        , m_next(next)
    {
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, PID_MAP* out, ULONG* received) override
    {
        if (!out || (count > 1 && !received))
            return E_POINTER;
        ULONG given = 0;
        while (given < count && m_next < m_maps.size())
            out[given++] = m_maps[m_next++];
        if (received)
            *received = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        const size_t left = m_maps.size() - m_next;
        m_next += std::min<size_t>(count, left);
        return count > left ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        m_next = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumPIDMap** copy) override
    {
        if (!copy)
            return E_POINTER;
        *copy = new PidMapEnumerator(m_maps, m_next);
        return S_OK;
    }

private:
    std::vector<PID_MAP> m_maps;
    size_t m_next;
};

// What each output proposes; any type its downstream filter proposes is taken as well, since what a
// pin carries is decided by its maps, not by its connection.
MediaType output_type(size_t pin)
{
    switch (pin) {
    case 1:
        return MediaType(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO);
    case 2:
        return MediaType(MEDIATYPE_Audio, MEDIASUBTYPE_MPEG2_AUDIO);
    case 0:
    case 5:
        return MediaType(MEDIATYPE_MPEG2_SECTIONS, GUID {});
    default:
        return MediaType(MEDIATYPE_MPEG2_PES, GUID {});
    }
}

} // namespace

class RaruTsDemuxer::DemuxOutput final : public OutputPin
    , public IMPEG2PIDMap {
public:
    DemuxOutput(RaruTsDemuxer& owner, size_t index)
        : OutputPin(owner, std::u16string(output_names[index]))
        , m_demuxer(owner)
        , m_index(index)
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object && iid == IID_IMPEG2PIDMap) {
            *object = static_cast<IMPEG2PIDMap*>(this);
            AddRef();
            return S_OK;
        }
        return OutputPin::QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return OutputPin::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return OutputPin::Release(); }

    HRESULT check_type(const MediaType&) override { return S_OK; }
    std::vector<MediaType> proposed_types() override { return { output_type(m_index) }; }

    HRESULT STDMETHODCALLTYPE MapPID(ULONG count, ULONG* pids, MEDIA_SAMPLE_CONTENT content) override
    {
        return m_demuxer.m_control.call({ Operation::MapPID, 0, 0, name() }, [&] { return m_demuxer.map_pid(m_index, count, pids, content); });
    }
    HRESULT STDMETHODCALLTYPE UnmapPID(ULONG count, ULONG* pids) override
    {
        return m_demuxer.m_control.call({ Operation::UnmapPID, 0, 0, name() }, [&] { return m_demuxer.unmap_pid(m_index, count, pids); });
    }
    HRESULT STDMETHODCALLTYPE EnumPIDMap(IEnumPIDMap** maps) override
    {
        return m_demuxer.m_control.call({ Operation::EnumPIDMap, 0, 0, name() }, [&] { return m_demuxer.enum_pid_map(m_index, maps); });
    }

    // On the thread that changes the filter's state, as it leaves the stopped state: a connected
    // output starts its thread.
    void start()
    {
        {
            std::lock_guard guard(m_queue_lock);
            clear_locked();
            m_ending = false;
            m_flushing = false;
            m_gap = false;
            m_running = connected();
        }
        if (connected() && !m_thread.start([this] { deliver_loop(); })) {
            std::lock_guard guard(m_queue_lock);
            m_running = false;
        }
    }
    // On the thread that changes the filter's state, at the stop (downstream has stopped first, so
    // a call of the output's thread into it has returned or soon does): empties the queue and ends
    // the thread.
    void stop()
    {
        {
            std::lock_guard guard(m_queue_lock);
            m_ending = true;
            m_running = false;
            clear_locked();
            m_wake.notify_all();
            m_idle.notify_all();
        }
        m_thread.join();
    }

    // The upstream thread: never waits. A full queue drops its oldest samples. What one input
    // sample gave this pin comes in one go, so the thread wakes once for it, not once a sample.
    void queue(std::vector<SamplePtr>& samples)
    {
        bool overflowed = false;
        bool wake = false;
        {
            std::lock_guard guard(m_queue_lock);
            if (!m_running || m_ending || m_end_queued)
                return;
            if (m_flushing) {
                m_gap = true;
                return;
            }
            // The thread waits only for an empty queue: samples behind others need no wake-up.
            const bool was_empty = m_queue.empty();
            for (SamplePtr& sample : samples) {
                bool dropped = false;
                while (!m_queue.empty()
                    && (m_queue.size() >= most_queued || m_queued_bytes + sample->data.size() > most_queued_bytes)) {
                    m_queued_bytes -= m_queue.front()->data.size();
                    m_queue.pop_front();
                    ++m_dropped;
                    dropped = true;
                }
                if (dropped) {
                    // What is handed on next follows a gap: the decoder downstream starts afresh.
                    (m_queue.empty() ? sample : m_queue.front())->discontinuity = true;
                    overflowed = !std::exchange(m_overflowing, true) || overflowed;
                }
                if (std::exchange(m_gap, false))
                    sample->discontinuity = true;
                m_queued_bytes += sample->data.size();
                m_queue.push_back(std::move(sample));
            }
            wake = was_empty && !m_queue.empty();
        }
        // Woken after the lock is let go, so that the thread does not wake only to wait for it.
        if (wake)
            m_wake.notify_all();
        if (overflowed)
            m_demuxer.device().write_debug(u"ZEZ RaruTsDemuxer: \"" + name() + u"\" is not taking samples: the oldest queued are dropped\r\n");
    }
    // The end of the stream follows what is queued; nothing is queued after it until a flush.
    void queue_end_of_stream()
    {
        std::lock_guard guard(m_queue_lock);
        if (!m_running || m_ending || m_flushing || m_end_queued)
            return;
        m_end_queued = true;
        m_wake.notify_all();
    }
    // Empties the queue; downstream's flush lets go of a sample the thread is handing on. What
    // comes after the flush follows a gap.
    void begin_flush()
    {
        {
            std::lock_guard guard(m_queue_lock);
            m_flushing = true;
            m_gap = true;
            clear_locked();
        }
        deliver_begin_flush();
    }
    void end_flush()
    {
        {
            std::unique_lock held(m_queue_lock);
            while (m_delivering && !m_ending)
                m_idle.wait(held);
            clear_locked();
            m_flushing = false;
        }
        deliver_end_flush();
    }

    uint64_t dropped() const
    {
        std::lock_guard guard(m_queue_lock);
        return m_dropped;
    }

private:
    void clear_locked()
    {
        m_queue.clear();
        m_queued_bytes = 0;
        m_end_queued = false;
        m_overflowing = false;
    }

    void deliver_loop()
    {
        std::unique_lock held(m_queue_lock);
        while (!m_ending) {
            if (m_flushing || (m_queue.empty() && !m_end_queued)) {
                m_wake.wait(held);
                continue;
            }
            SamplePtr sample;
            if (!m_queue.empty()) {
                sample = std::move(m_queue.front());
                m_queue.pop_front();
                m_queued_bytes -= sample->data.size();
                if (m_queue.empty())
                    m_overflowing = false;
            } else {
                m_end_queued = false;
            }
            m_delivering = true;
            held.unlock();
            // Whether downstream takes it changes nothing here: the next sample is offered as well.
            if (sample)
                deliver(sample);
            else
                deliver_end_of_stream();
            held.lock();
            m_delivering = false;
            m_idle.notify_all();
        }
    }

    RaruTsDemuxer& m_demuxer;
    size_t m_index;

    StreamingThread m_thread;
    mutable SimMutex m_queue_lock;
    // Guarded by m_queue_lock.
    SimCondition m_wake; // the thread: a sample, a flush, the stop
    SimCondition m_idle; // a flush's end: the thread handed on what it had taken
    std::deque<SamplePtr> m_queue;
    size_t m_queued_bytes = 0;
    bool m_running = false; // the thread runs: samples are queued
    bool m_ending = false;  // the thread is told to end
    bool m_flushing = false;
    bool m_end_queued = false;  // the end of the stream comes after the queued samples
    bool m_delivering = false;  // the thread is handing a sample on
    bool m_overflowing = false; // dropped since the queue was last empty (told once)
    bool m_gap = false;         // a flush threw samples away: the next queued is marked
    uint64_t m_dropped = 0;
};

class RaruTsDemuxer::StreamInput final : public InputPin {
public:
    explicit StreamInput(RaruTsDemuxer& owner)
        : InputPin(owner, std::u16string(input_name))
        , m_demuxer(owner)
    {
    }

    HRESULT check_type(const MediaType& type) override { return type.major == MEDIATYPE_Stream ? S_OK : S_FALSE; }
    std::vector<MediaType> proposed_types() override { return { transport_stream_type() }; }
    HRESULT receive(const SamplePtr& sample) override { return m_demuxer.receive(sample); }
    void end_of_stream() override
    {
        for (DemuxOutput* output : m_demuxer.m_outputs)
            output->queue_end_of_stream();
    }
    void begin_flush() override
    {
        for (DemuxOutput* output : m_demuxer.m_outputs)
            output->begin_flush();
    }
    void end_flush() override
    {
        {
            std::lock_guard guard(m_demuxer.m_lock);
            m_demuxer.m_demux.reset();
        }
        for (DemuxOutput* output : m_demuxer.m_outputs)
            output->end_flush();
    }

private:
    RaruTsDemuxer& m_demuxer;
};

RaruTsDemuxer::RaruTsDemuxer()
    : Filter(CLSID_RaruTsDemuxer, u"ZEZ RaruTsDemuxer")
{
    auto input = std::make_unique<StreamInput>(*this);
    m_input = input.get();
    add_pin(std::move(input));
    for (size_t index = 0; index < output_names.size(); ++index) {
        auto output = std::make_unique<DemuxOutput>(*this, index);
        m_outputs[index] = output.get();
        add_pin(std::move(output));
    }
}

RaruTsDemuxer::~RaruTsDemuxer()
{
    // A graph stops its filters before it lets them go; one released while streaming ends its
    // outputs' threads first.
    if (state() != State_Stopped)
        Stop();
}

void* RaruTsDemuxer::find_interface(REFIID iid)
{
    if (iid == IID_IReferenceClock)
        return static_cast<IReferenceClock*>(this);
    return Filter::find_interface(iid);
}

uint64_t RaruTsDemuxer::pcr_count() const
{
    std::lock_guard guard(m_lock);
    return m_demux.pcr_count();
}

uint64_t RaruTsDemuxer::samples_dropped(std::u16string_view pin) const
{
    for (DemuxOutput* output : m_outputs) {
        if (output->name() == pin)
            return output->dropped();
    }
    return 0;
}

// Maps.

HRESULT RaruTsDemuxer::map_pid(size_t pin, ULONG count, const ULONG* pids, MEDIA_SAMPLE_CONTENT content)
{
    if (count == 0)
        return E_INVALIDARG;
    if (!pids)
        return E_POINTER;
    if (content < MEDIA_TRANSPORT_PACKET || content > MEDIA_TRANSPORT_PAYLOAD)
        return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i) {
        if (pids[i] > TransportStreamDemux::max_pid)
            return E_INVALIDARG;
    }
    std::lock_guard guard(m_lock);
    for (ULONG i = 0; i < count; ++i)
        m_demux.map(pin, pids[i], content);
    return S_OK;
}

HRESULT RaruTsDemuxer::unmap_pid(size_t pin, ULONG count, const ULONG* pids)
{
    if (count == 0)
        return E_INVALIDARG;
    if (!pids)
        return E_POINTER;
    std::lock_guard guard(m_lock);
    // All or nothing: a PID that is not mapped fails the call and nothing is unmapped.
    for (ULONG i = 0; i < count; ++i) {
        if (!m_demux.is_mapped(pin, pids[i]))
            return E_INVALIDARG;
    }
    for (ULONG i = 0; i < count; ++i)
        m_demux.unmap(pin, pids[i]);
    return S_OK;
}

HRESULT RaruTsDemuxer::enum_pid_map(size_t pin, IEnumPIDMap** maps)
{
    if (!maps)
        return E_POINTER;
    std::vector<PID_MAP> list;
    {
        std::lock_guard guard(m_lock);
        for (auto [pid, content] : m_demux.mapped(pin))
            list.push_back({ pid, content });
    }
    *maps = new PidMapEnumerator(std::move(list));
    return S_OK;
}

// Streaming.

REFERENCE_TIME RaruTsDemuxer::stream_now() const
{
    if (state() != State_Running)
        return 0;
    auto now = clock_now();
    return now ? *now - start_time() : 0;
}

HRESULT RaruTsDemuxer::receive(const SamplePtr& sample)
{
    if (state() == State_Stopped)
        return VFW_E_WRONG_STATE;
    const REFERENCE_TIME now = stream_now();
    std::vector<TransportStreamDemux::Output> out;
    std::optional<REFERENCE_TIME> pcr;
    {
        std::lock_guard guard(m_lock);
        const uint64_t pcrs_before = m_demux.pcr_count();
        m_demux.push(sample->data, sample->discontinuity, now, out);
        if (m_demux.pcr_count() != pcrs_before)
            pcr = m_demux.last_pcr();
    }
    if (pcr) {
        const uint64_t now_ms = device().clock().now_ms();
        std::lock_guard guard(m_clock_lock);
        if (!m_clock_pcr) {
            // The first PCR: the clock goes on from where the device clock had it.
            m_clock_offset = REFERENCE_TIME(now_ms) * 10'000 + m_clock_offset - *pcr;
        }
        m_clock_pcr = pcr;
        m_clock_pcr_ms = now_ms;
    }
    // Each output's thread hands its samples on: the tuner's thread never waits for downstream,
    // and a pin not connected, refusing or waiting stops nothing else.
    std::array<std::vector<SamplePtr>, output_names.size()> per_pin;
    for (auto& [pin, output] : out)
        per_pin[pin].push_back(std::move(output));
    for (size_t pin = 0; pin < per_pin.size(); ++pin) {
        if (!per_pin[pin].empty())
            m_outputs[pin]->queue(per_pin[pin]);
    }
    return S_OK;
}

void RaruTsDemuxer::on_pause(FILTER_STATE from)
{
    if (from != State_Stopped)
        return;
    {
        std::lock_guard guard(m_lock);
        m_demux.reset();
    }
    // No upstream thread runs yet: the graph pauses a filter before those upstream of it.
    for (DemuxOutput* output : m_outputs)
        output->start();
}

void RaruTsDemuxer::on_stop()
{
    for (DemuxOutput* output : m_outputs)
        output->stop();
    std::lock_guard guard(m_lock);
    m_demux.reset();
}

// The clock.

HRESULT RaruTsDemuxer::GetTime(REFERENCE_TIME* time)
{
    if (auto forced = m_control.forced_result(Operation::GetTime))
        return *forced;
    if (!time)
        return E_POINTER;
    const uint64_t now_ms = device().clock().now_ms();
    std::lock_guard guard(m_clock_lock);
    REFERENCE_TIME value = m_clock_pcr ? *m_clock_pcr + m_clock_offset + REFERENCE_TIME(now_ms - m_clock_pcr_ms) * 10'000
                                       : REFERENCE_TIME(now_ms) * 10'000 + m_clock_offset;
    m_clock_last = std::max(m_clock_last, value);
    *time = m_clock_last;
    return S_OK;
}

} // namespace kivo
