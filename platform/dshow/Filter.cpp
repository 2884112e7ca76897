/*
 * Provides the base of the layer's filters: pins, streaming threads, the device clock and the
 * IBaseFilter state. A pin adds and drops references on its filter rather than on itself, so
 * holding a pin keeps its filter alive. Pin::connect tries types on both pins and, once both
 * complete, each filter holds its peer's filter until that side disconnects. Output pins call
 * their connected input pin directly, on the caller's thread. Filter keeps its state under m_lock
 * and its sync clock under m_clock_lock, and holds its graph and event sink without references.
 */
#include "platform/dshow/Filter.h"

#include "platform/dshow/ListEnumerator.h"
#include "platform/include/com/ComApi.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace kivo {

namespace {

// Copies at most capacity - 1 characters and always ends with a zero, so a longer name is cut off;
// capacity must be at least 1.
void copy_name(std::u16string_view name, WCHAR* out, size_t capacity)
{
    size_t length = std::min(name.size(), capacity - 1);
    std::copy_n(name.data(), length, out);
    out[length] = 0;
}

} // namespace

// Pins.

Pin::Pin(Filter& owner, PIN_DIRECTION direction, std::u16string name)
    : m_filter(owner)
    , m_direction(direction)
    , m_name(std::move(name))
{
}

HRESULT Pin::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // Answering IID_LayerPin with the pin itself is how Pin::from tells the layer's own pins from
    // foreign ones.
    if (iid == IID_IUnknown || iid == IID_IPin || iid == IID_LayerPin) {
        *object = static_cast<IPin*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Pin::AddRef() { return m_filter.AddRef(); }
ULONG Pin::Release() { return m_filter.Release(); }

HRESULT Pin::ConnectedTo(IPin** pin)
{
    if (!pin)
        return E_POINTER;
    *pin = m_peer;
    // The out pointer is nulled before this error, so the caller never sees a stale pin.
    if (!m_peer)
        return VFW_E_NOT_CONNECTED;
    m_peer->AddRef();
    return S_OK;
}

HRESULT Pin::QueryPinInfo(PIN_INFO* info)
{
    if (!info)
        return E_POINTER;
    // The caller gets a reference on the filter and must release it.
    info->pFilter = &m_filter;
    m_filter.AddRef();
    info->dir = m_direction;
    copy_name(m_name, info->achName, MAX_PIN_NAME);
    return S_OK;
}

HRESULT Pin::QueryDirection(PIN_DIRECTION* direction)
{
    if (!direction)
        return E_POINTER;
    *direction = m_direction;
    return S_OK;
}

Pin* Pin::from(IPin* pin)
{
    if (!pin)
        return nullptr;
    void* layer_pin = nullptr;
    if (FAILED(pin->QueryInterface(IID_LayerPin, &layer_pin)))
        return nullptr;
    // QueryInterface added a reference, which is dropped here at once; the pointer returned lives
    // only as long as the caller's own reference, and a foreign pin gives null.
    pin->Release(); // the caller holds the pin
    return static_cast<Pin*>(static_cast<IPin*>(layer_pin));
}

HRESULT Pin::connect(Pin& out, Pin& in, const MediaType* type)
{
    if (out.direction() != PINDIR_OUTPUT || in.direction() != PINDIR_INPUT)
        return VFW_E_INVALID_DIRECTION;
    if (out.connected() || in.connected())
        return VFW_E_ALREADY_CONNECTED;
    // A given type is tried alone; otherwise the output's proposals come first, then the input's,
    // and the first type both pins accept wins.
    std::vector<MediaType> candidates;
    if (type) {
        candidates.push_back(*type);
    } else {
        candidates = out.proposed_types();
        auto from_input = in.proposed_types();
        candidates.insert(candidates.end(), from_input.begin(), from_input.end());
    }
    for (const MediaType& candidate : candidates) {
        if (out.check_type(candidate) != S_OK || in.check_type(candidate) != S_OK)
            continue;
        // Peers and types are set before complete_connect, so the pins' hooks see the connection
        // they are completing.
        out.m_peer = &in;
        in.m_peer = &out;
        out.m_type = candidate;
        in.m_type = candidate;
        HRESULT result = out.complete_connect();
        if (SUCCEEDED(result)) {
            result = in.complete_connect();
            if (FAILED(result))
                out.break_connect();
        }
        if (SUCCEEDED(result)) {
            // Each side holds the other's filter while connected, as the platform's pins do.
            out.m_filter.AddRef();
            in.m_filter.AddRef();
            return S_OK;
        }
        // Both pins are reset before the next candidate is tried.
        out.m_peer = in.m_peer = nullptr;
        out.m_type = in.m_type = MediaType();
    }
    return VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT Pin::disconnect()
{
    if (!m_peer)
        return S_FALSE;
    break_connect();
    // Only this side is undone: the peer pin keeps its pointer, and its reference on this filter,
    // until its own disconnect.
    Filter& peer_filter = std::exchange(m_peer, nullptr)->filter();
    m_type = MediaType();
    peer_filter.Release();
    return S_OK;
}

HRESULT OutputPin::deliver(const SamplePtr& sample)
{
    InputPin* input = connected_input();
    // Runs the input's receive on the calling thread; the stream events below are dropped without
    // a word when nothing is connected.
    return input ? input->receive(sample) : VFW_E_NOT_CONNECTED;
}

void OutputPin::deliver_end_of_stream()
{
    if (InputPin* input = connected_input())
        input->end_of_stream();
}

void OutputPin::deliver_begin_flush()
{
    if (InputPin* input = connected_input())
        input->begin_flush();
}

void OutputPin::deliver_end_flush()
{
    if (InputPin* input = connected_input())
        input->end_flush();
}

void OutputPin::deliver_new_segment(REFERENCE_TIME start)
{
    if (InputPin* input = connected_input())
        input->new_segment(start);
}

// Streaming threads.

StreamingThread::~StreamingThread()
{
    // Waiting here keeps the object alive while the thread still runs m_body through `this`.
    join();
}

bool StreamingThread::start(std::function<void()> body)
{
    m_body = std::move(body);
    // Must be called on a simulated thread; the new thread belongs to the caller's process and
    // device, and false means it could not be made.
    SimThread& self = *SimThread::current();
    m_thread = self.device().create_thread(self.process(), [this] {
        m_body();
        return DWORD { 0 };
    });
    return m_thread != nullptr;
}

void StreamingThread::join()
{
    if (!m_thread)
        return;
    SimThread& self = *SimThread::current();
    // A thread joining itself would wait forever, so the program aborts instead.
    if (m_thread.get() == &self) {
        std::fputs(("kivo: " + self.describe() + ": a streaming thread waits for its own end\n").c_str(), stderr);
        std::abort();
    }
    auto& scheduler = self.device().scheduler();
    {
        auto guard = scheduler.lock();
        // Not an object wait: a kill of the caller would end it with the thread still in the filter.
        auto outcome = scheduler.wait_regardless(guard, self, *m_thread);
        if (outcome.kind != WaitOutcome::Kind::Object) {
            // Only the controller's wait ends so, when no thread can ever run again.
            std::fputs(("kivo: the controller waits for a streaming thread that cannot end (" + m_thread->describe() + ")\n").c_str(), stderr);
            std::abort();
        }
    }
    // Once the thread has ended it is let go, so a later join returns at once.
    m_thread.reset();
}

// Clock.

DeviceReferenceClock::DeviceReferenceClock(Device& device)
    : m_device(device)
{
}

HRESULT DeviceReferenceClock::GetTime(REFERENCE_TIME* time)
{
    if (!time)
        return E_POINTER;
    *time = static_cast<REFERENCE_TIME>(m_device.clock().now_ms()) * 10'000;
    return S_OK;
}

// Filters.

Filter::Filter(const CLSID& class_id, std::u16string default_name)
    : m_device(Device::current())
    , m_class_id(class_id)
    , m_default_name(std::move(default_name))
{
}

Filter::~Filter()
{
    // Drops the reference that SetSyncSource took.
    if (m_clock)
        m_clock->Release();
}

void* Filter::find_interface(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IBaseFilter || iid == IID_LayerFilter)
        return static_cast<IBaseFilter*>(this);
    if (iid == IID_IMediaFilter)
        return static_cast<IMediaFilter*>(this);
    return nullptr;
}

Filter* Filter::from(IUnknown* object)
{
    if (!object)
        return nullptr;
    void* layer_filter = nullptr;
    if (FAILED(object->QueryInterface(IID_LayerFilter, &layer_filter)))
        return nullptr;
    object->Release(); // the caller holds the filter
    return static_cast<Filter*>(static_cast<IBaseFilter*>(layer_filter));
}

FILTER_STATE Filter::change_state(FILTER_STATE to, std::optional<REFERENCE_TIME> start)
{
    // The start time and the state change together under the lock; the previous state is returned
    // so that callers run their hooks only on a real change.
    std::lock_guard guard(m_lock);
    if (start)
        m_start_time.store(*start, std::memory_order_release);
    return m_state.exchange(to, std::memory_order_acq_rel);
}

HRESULT Filter::Stop()
{
    if (state() == State_Stopped)
        return S_OK;
    // If another caller stopped the filter since the check above, the exchange returns
    // State_Stopped and on_stop does not run twice.
    if (change_state(State_Stopped) != State_Stopped)
        on_stop();
    return S_OK;
}

HRESULT Filter::Pause()
{
    if (state() == State_Paused)
        return S_OK;
    FILTER_STATE from = change_state(State_Paused);
    if (from != State_Paused)
        on_pause(from);
    return S_OK;
}

HRESULT Filter::Run(REFERENCE_TIME start)
{
    // From stopped, the filter passes through paused first, so on_pause runs before on_run; on_run
    // runs on every call, even when already running.
    if (state() == State_Stopped)
        Pause();
    change_state(State_Running, start);
    on_run(start);
    return S_OK;
}

HRESULT Filter::GetState(DWORD, FILTER_STATE* state_out)
{
    if (!state_out)
        return E_POINTER;
    *state_out = state();
    return S_OK;
}

HRESULT Filter::SetSyncSource(IReferenceClock* clock)
{
    // The new clock is referenced before the swap and the old one released after the lock is left;
    // on_clock_changed runs on every call, even with the same clock.
    if (clock)
        clock->AddRef();
    IReferenceClock* old = nullptr;
    {
        std::lock_guard guard(m_clock_lock);
        old = std::exchange(m_clock, clock);
    }
    if (old)
        old->Release();
    on_clock_changed();
    return S_OK;
}

HRESULT Filter::GetSyncSource(IReferenceClock** clock)
{
    if (!clock)
        return E_POINTER;
    std::lock_guard guard(m_clock_lock);
    *clock = m_clock;
    if (m_clock)
        m_clock->AddRef();
    return S_OK;
}

std::optional<REFERENCE_TIME> Filter::clock_now() const
{
    // The clock is taken under the lock, but GetTime runs outside it; no clock or a failed GetTime
    // gives no time.
    ComRef<IReferenceClock> clock;
    {
        std::lock_guard guard(m_clock_lock);
        clock = ComRef<IReferenceClock>(m_clock);
    }
    REFERENCE_TIME now = 0;
    if (!clock || FAILED(clock->GetTime(&now)))
        return std::nullopt;
    return now;
}

HRESULT Filter::EnumPins(IEnumPins** out)
{
    if (!out)
        return E_POINTER;
    std::vector<IPin*> list;
    for (auto& pin : m_pins)
        list.push_back(pin.get());
    *out = new ListEnumerator<IEnumPins, IPin>(std::move(list));
    return S_OK;
}

HRESULT Filter::FindPin(LPCWSTR id, IPin** out)
{
    if (!id || !out)
        return E_POINTER;
    *out = pin(id);
    if (!*out)
        return VFW_E_NOT_FOUND;
    (*out)->AddRef();
    return S_OK;
}

HRESULT Filter::QueryFilterInfo(FILTER_INFO* info)
{
    if (!info)
        return E_POINTER;
    copy_name(m_name, info->achName, MAX_FILTER_NAME);
    // The graph is held without a reference; the caller receives one of its own.
    info->pGraph = m_graph.load();
    if (info->pGraph)
        info->pGraph->AddRef();
    return S_OK;
}

HRESULT Filter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name)
{
    IMediaEventSink* sink = nullptr;
    // Leaving a graph (a null graph) clears the sink, the graph and the name; a null name also
    // leaves the name empty.
    if (graph && SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))))
        sink->Release(); // kept without a reference, as the graph is
    m_sink = sink;
    m_graph = graph;
    m_name = graph && name ? std::u16string(name) : std::u16string();
    return S_OK;
}

std::vector<Pin*> Filter::pins() const
{
    std::vector<Pin*> list;
    for (auto& pin : m_pins)
        list.push_back(pin.get());
    return list;
}

Pin* Filter::pin(std::u16string_view name) const
{
    for (auto& pin : m_pins) {
        if (pin->name() == name)
            return pin.get();
    }
    return nullptr;
}

void Filter::add_pin(std::unique_ptr<Pin> pin)
{
    m_pins.push_back(std::move(pin));
}

void Filter::notify(long code, LONG_PTR first, LONG_PTR second)
{
    // Without a graph that offers IMediaEventSink the event is dropped.
    if (IMediaEventSink* sink = m_sink.load())
        sink->Notify(code, first, second);
}

} // namespace kivo
