#include "platform/dshow/RendererFilter.h"

#include "platform/include/kernel/KernelApi.h"

#include <mutex>
#include <utility>

namespace kivo {

// The renderer's input hands everything to the renderer itself.
class RendererFilter::RendererInput final : public InputPin {
public:
    RendererInput(RendererFilter& owner, std::u16string name)
        : InputPin(owner, std::move(name))
        , m_owner(owner)
    {
    }

    HRESULT check_type(const MediaType& type) override { return m_owner.check_input_type(type); }
    HRESULT complete_connect() override { return m_owner.on_input_connected(type()); }
    void break_connect() override { m_owner.on_input_disconnected(); }

    HRESULT receive(const SamplePtr& sample) override { return m_owner.receive(sample); }
    void end_of_stream() override { m_owner.end_of_stream(); }
    void begin_flush() override { m_owner.begin_flush(); }
    void end_flush() override { m_owner.end_flush(); }

private:
    RendererFilter& m_owner;
};

RendererFilter::RendererFilter(const CLSID& class_id, std::u16string default_name, std::u16string pin_name)
    : Filter(class_id, std::move(default_name))
{
    auto input = std::make_unique<RendererInput>(*this, std::move(pin_name));
    m_input = input.get();
    add_pin(std::move(input));
}

RendererFilter::~RendererFilter()
{
    // A graph stops its filters before it lets them go; a renderer released while streaming
    // (outside a graph) still ends its thread first.
    if (m_thread.started()) {
        std::unique_lock held(m_lock);
        m_ending = true;
        m_wake.notify_all();
        m_space.notify_all();
        held.unlock();
        m_thread.join();
    }
}

void RendererFilter::on_pause(FILTER_STATE from)
{
    if (from == State_Stopped) {
        {
            std::lock_guard guard(m_lock);
            m_ending = false;
            m_end_received = false;
            m_still_wanted = true;
            m_queue.clear();
        }
        m_thread.start([this] { render_loop(); });
    } else {
        std::lock_guard guard(m_lock);
        m_wake.notify_all();
    }
    on_renderer_paused();
}

void RendererFilter::on_run(REFERENCE_TIME)
{
    {
        std::lock_guard guard(m_lock);
        m_wake.notify_all();
    }
    on_renderer_running();
}

void RendererFilter::on_stop()
{
    {
        std::lock_guard guard(m_lock);
        m_ending = true;
        m_queue.clear();
        m_wake.notify_all();
        m_space.notify_all();
    }
    m_thread.join();
    {
        std::lock_guard guard(m_lock);
        m_flushing = false;
        m_end_received = false;
    }
    on_renderer_stopped();
}

void RendererFilter::on_clock_changed()
{
    std::lock_guard guard(m_lock);
    m_wake.notify_all();
}

bool RendererFilter::queue_full() const
{
    constexpr size_t most_queued = 256;
    if (m_queue.size() >= most_queued)
        return true;
    const Queued& first = m_queue.front();
    const Queued& last = m_queue.back();
    if (!first.sample || !last.sample || !first.sample->has_time || !last.sample->has_time)
        return false;
    return last.sample->start - first.sample->start >= queue_span();
}

HRESULT RendererFilter::receive(const SamplePtr& sample)
{
    DWORD tick = GetTickCount();
    std::unique_lock held(m_lock);
    if (state() == State_Stopped || m_ending)
        return VFW_E_WRONG_STATE;
    if (m_flushing || m_end_received)
        return S_FALSE;
    m_last_receive_tick.store(tick, std::memory_order_release);
    if (sample->preroll)
        return S_OK;
    while (!m_queue.empty() && queue_full() && !m_flushing && !m_ending)
        m_space.wait(held);
    if (m_ending)
        return VFW_E_WRONG_STATE;
    if (m_flushing)
        return S_FALSE;
    // The thread waits for a sample only when none is queued; with one queued it waits for that
    // one's time (or the state), which a sample behind it does not change.
    const bool was_empty = m_queue.empty();
    m_queue.push_back({ sample });
    // Woken after the lock is let go, so that the thread does not wake only to wait for the lock.
    held.unlock();
    if (was_empty)
        m_wake.notify_all();
    return S_OK;
}

void RendererFilter::end_of_stream()
{
    std::lock_guard guard(m_lock);
    if (m_ending || m_flushing || m_end_received)
        return;
    m_end_received = true;
    bool was_empty = m_queue.empty();
    m_queue.push_back({});
    if (was_empty)
        m_wake.notify_all();
}

void RendererFilter::begin_flush()
{
    std::lock_guard guard(m_lock);
    m_flushing = true;
    m_queue.clear();
    m_wake.notify_all();
    m_space.notify_all();
}

void RendererFilter::end_flush()
{
    {
        std::unique_lock held(m_lock);
        // What the thread is presenting was taken before the flush: let it finish.
        while (m_presenting && !m_ending)
            m_space.wait(held);
        m_flushing = false;
        m_end_received = false;
        m_still_wanted = true;
        m_last_stop = 0;
    }
    on_renderer_flushed();
}

void RendererFilter::render_loop()
{
    std::unique_lock held(m_lock);
    // The upstream thread waits for room, and a flush for the end of a presentation. Both hear of
    // what the thread took and presented once it is about to wait, not at every sample: a renderer
    // that presents several samples in a row wakes the upstream thread once for all of them.
    bool freed = false;
    auto wait = [&](std::optional<uint64_t> deadline = std::nullopt) {
        if (std::exchange(freed, false))
            m_space.notify_all();
        m_wake.wait(held, deadline);
    };
    while (!m_ending) {
        if (m_queue.empty() || m_flushing) {
            wait();
            continue;
        }
        Queued& head = m_queue.front();
        if (state() != State_Running) {
            if (head.sample && m_still_wanted && shows_still_when_paused() && state() == State_Paused) {
                head.shown = true;
                m_still_wanted = false;
                SamplePtr still = head.sample;
                m_presenting = true;
                held.unlock();
                present(still);
                held.lock();
                m_presenting = false;
                freed = true;
                continue;
            }
            wait();
            continue;
        }

        // Running: wait for the head's time on the clock.
        std::optional<REFERENCE_TIME> due;
        if (!head.sample)
            due = m_last_stop;
        else if (head.sample->has_time)
            due = head.sample->start - lead_time(*head.sample);
        if (due) {
            held.unlock();
            std::optional<REFERENCE_TIME> now = clock_now();
            held.lock();
            // Unlocked, the queue may have been flushed or cleared and the head with it.
            if (m_ending || m_flushing || m_queue.empty())
                continue;
            REFERENCE_TIME at = start_time() + *due;
            if (now && *now < at) {
                wait(device_ms_of(at));
                continue; // the queue, the state or the clock may have changed
            }
        }

        Queued item = std::move(m_queue.front());
        m_queue.pop_front();
        freed = true;
        if (!item.sample) {
            held.unlock();
            notify(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
            held.lock();
            continue;
        }
        if (item.sample->has_time)
            m_last_stop = std::max(m_last_stop, item.sample->stop);
        if (item.shown)
            continue;
        m_still_wanted = false;
        m_presenting = true;
        held.unlock();
        present(item.sample);
        held.lock();
        m_presenting = false;
        freed = true;
    }
}

} // namespace kivo
