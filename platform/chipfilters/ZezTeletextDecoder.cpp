/*
 * Queues incoming teletext samples and end-of-stream markers for a thread that decodes each
 * sample's packets for the receive callback, then passes the sample on unchanged. Upstream threads
 * enqueue under m_lock and wait on m_space while 256 are queued. The thread waits on m_wake and
 * lets go of m_lock while decoding and delivering. A flush empties the queue, refuses samples
 * until end_flush, and has the thread reset the decoder before its next item. on_stop ends and
 * joins the thread before resetting the decoder.
 */
#include "platform/chipfilters/ZezTeletextDecoder.h"

#include "platform/include/kernel/KernelApi.h"

#include <mutex>

namespace kivo {

namespace {

// Enough for a few seconds of teletext: the demultiplexer's thread waits beyond that.
constexpr size_t most_queued = 256;

// The demultiplexer's pin decides the type of the teletext it hands on; decoded pictures and
// sound are all this filter refuses.
HRESULT check_stream_type(const MediaType& type)
{
    return type.subtype == MEDIASUBTYPE_I420 || type.subtype == MEDIASUBTYPE_PCM ? S_FALSE : S_OK;
}

} // namespace

class ZezTeletextDecoder::Input final : public InputPin {
public:
    explicit Input(ZezTeletextDecoder& owner)
        : InputPin(owner, u"In")
        , m_owner(owner)
    {
    }

    HRESULT check_type(const MediaType& type) override { return check_stream_type(type); }
    HRESULT receive(const SamplePtr& sample) override { return m_owner.receive(sample); }
    void end_of_stream() override { m_owner.end_of_stream(); }
    void begin_flush() override { m_owner.begin_flush(); }
    void end_flush() override { m_owner.end_flush(); }

private:
    ZezTeletextDecoder& m_owner;
};

// "Out" carries what came in, so it offers the input's type once that is connected.
class ZezTeletextDecoder::Output final : public OutputPin {
public:
    explicit Output(ZezTeletextDecoder& owner)
        : OutputPin(owner, u"Out")
        , m_owner(owner)
    {
    }

    HRESULT check_type(const MediaType& type) override
    {
        // Until the input is connected, the output refuses every type and proposes none.
        if (!m_owner.input().connected())
            return VFW_E_NOT_CONNECTED;
        return type == m_owner.input().type() ? S_OK : S_FALSE;
    }
    std::vector<MediaType> proposed_types() override
    {
        if (!m_owner.input().connected())
            return {};
        return { m_owner.input().type() };
    }

private:
    ZezTeletextDecoder& m_owner;
};

// Packet records from the decoder go to deliver, and its complaints go to the debug output, one
// per line.
ZezTeletextDecoder::ZezTeletextDecoder()
    : Filter(CLSID_TeletextDecoder, u"Zez RaruTeletext")
    , m_control(device())
    , m_decoder([this](const TeletextPesDecoder::Packet& packet) { deliver(packet); },
          [](const std::u16string& reason) { OutputDebugString((reason + u"\r\n").c_str()); })
{
    auto input = std::make_unique<Input>(*this);
    auto output = std::make_unique<Output>(*this);
    m_input = input.get();
    m_output = output.get();
    add_pin(std::move(input));
    add_pin(std::move(output));
}

ZezTeletextDecoder::~ZezTeletextDecoder()
{
    // A graph stops its filters before it lets them go; one released while running ends its
    // thread first.
    if (state() != State_Stopped)
        Stop();
}

void* ZezTeletextDecoder::find_interface(REFIID iid)
{
    if (iid == IID_IReceiveCallback)
        return static_cast<IReceiveCallback*>(this);
    return Filter::find_interface(iid);
}

HRESULT ZezTeletextDecoder::SetReceiveCallback(ReceiveCallback callback, void* context)
{
    // The callback and context pointers are logged as integers.
    return m_control.call({ Operation::SetReceiveCallback, reinterpret_cast<uintptr_t>(callback), reinterpret_cast<uintptr_t>(context), {} }, [&] {
        std::lock_guard guard(m_lock);
        m_callback = callback;
        m_context = context;
        return S_OK;
    });
}

HRESULT ZezTeletextDecoder::GetReceiveCallback(ReceiveCallback* callback, void** context)
{
    return m_control.call({ Operation::GetReceiveCallback, reinterpret_cast<uintptr_t>(callback), reinterpret_cast<uintptr_t>(context), {} }, [&] {
        if (!callback || !context)
            return E_POINTER;
        std::lock_guard guard(m_lock);
        *callback = m_callback;
        *context = m_context;
        return S_OK;
    });
}

HRESULT ZezTeletextDecoder::inject(const SamplePtr& sample) { return receive(sample); }

// The stream.

void ZezTeletextDecoder::on_pause(FILTER_STATE from)
{
    if (from != State_Stopped)
        return;
    {
        std::lock_guard guard(m_lock);
        m_ending = false;
        // A run starts with no flush pending, no reset wanted and nothing left queued from before.
        m_flushing = false;
        m_reset_wanted = false;
        m_queue.clear();
    }
    m_thread.start([this] { decode_loop(); });
}

void ZezTeletextDecoder::on_stop()
{
    {
        std::lock_guard guard(m_lock);
        m_ending = true;
        m_queue.clear();
        m_wake.notify_all();
        m_space.notify_all();
    }
    m_thread.join();
    // The reset comes after the join, when no thread decodes, so the next run starts with no
    // half-assembled PES.
    m_decoder.reset();
}

HRESULT ZezTeletextDecoder::receive(const SamplePtr& sample)
{
    std::unique_lock held(m_lock);
    if (state() == State_Stopped || m_ending)
        return VFW_E_WRONG_STATE;
    // A flush or a stop frees a waiting upstream thread. Under a flush the sample is dropped with
    // S_FALSE.
    while (m_queue.size() >= most_queued && !m_flushing && !m_ending)
        m_space.wait(held);
    if (m_ending)
        return VFW_E_WRONG_STATE;
    if (m_flushing)
        return S_FALSE;
    m_queue.push_back({ sample });
    m_wake.notify_all();
    return S_OK;
}

void ZezTeletextDecoder::end_of_stream()
{
    std::lock_guard guard(m_lock);
    if (m_ending || m_flushing)
        return;
    // An empty entry marks the end, queued behind the samples so it goes on after them. It does
    // not wait for room, so the queue may pass 256.
    m_queue.push_back({});
    m_wake.notify_all();
}

void ZezTeletextDecoder::begin_flush()
{
    {
        std::lock_guard guard(m_lock);
        m_flushing = true;
        // The decoder is the thread's alone, so the thread performs the reset itself.
        m_reset_wanted = true;
        m_queue.clear();
        m_space.notify_all();
    }
    // Downstream first lets go of a sample the thread may be handing on.
    m_output->deliver_begin_flush();
}

void ZezTeletextDecoder::end_flush()
{
    {
        std::unique_lock held(m_lock);
        // Waits until the thread finishes the item it took before the flush, so nothing it
        // delivers arrives after the flush ends.
        while (m_decoding && !m_ending)
            m_space.wait(held);
        m_flushing = false;
    }
    m_output->deliver_end_flush();
}

void ZezTeletextDecoder::decode_loop()
{
    std::unique_lock held(m_lock);
    while (!m_ending) {
        if (m_queue.empty() || m_flushing) {
            m_wake.wait(held);
            continue;
        }
        Queued item = std::move(m_queue.front());
        m_queue.pop_front();
        m_space.notify_all();
        // A reset asked for by a flush is taken under the lock and done outside it, before this
        // item.
        const bool reset = std::exchange(m_reset_wanted, false);
        m_decoding = true;
        held.unlock();
        if (reset)
            m_decoder.reset();
        if (item.sample) {
            // Packets are decoded before the sample goes on, so the callback sees them first.
            m_decoder.push(item.sample->data, item.sample->discontinuity);
            // Downstream is a sink; whether it takes the sample changes nothing here.
            m_output->deliver(item.sample);
        } else {
            m_output->deliver_end_of_stream();
        }
        held.lock();
        // Clearing this and notifying m_space frees an end_flush waiting on this item.
        m_decoding = false;
        m_space.notify_all();
    }
}

void ZezTeletextDecoder::deliver(const TeletextPesDecoder::Packet& packet)
{
    ReceiveCallback callback = nullptr;
    void* context = nullptr;
    {
        // The pair is copied under the lock and called outside it, so a callback that calls
        // SetReceiveCallback does not wait on m_lock held here.
        std::lock_guard guard(m_lock);
        callback = m_callback;
        context = m_context;
    }
    if (!callback)
        return;
    // Each record type passes its own packet number as the code and a pointer to the record.
    std::visit([&](const auto& record) { callback(record.packet, const_cast<void*>(static_cast<const void*>(&record)), context); }, packet);
}

} // namespace kivo
