/*
 * A filter with one input and one output. The input pin passes type checks, samples and stream
 * events to its owning filter, which runs transform() on the upstream thread and passes flushes,
 * segments and end of stream to the output pin. Two atomic flags shape the stream. m_flushing
 * makes samples answer S_FALSE between begin and end of a flush. m_failed refuses samples after a
 * failure until end_flush, or a pause from stop, clears it.
 */
#include "platform/dshow/TransformFilter.h"

#include <memory>
#include <utility>

namespace kivo {

class TransformFilter::TransformInput final : public InputPin {
public:
    TransformInput(TransformFilter& owner, std::u16string name)
        : InputPin(owner, std::move(name))
        , m_owner(owner)
    {
    }

    HRESULT check_type(const MediaType& type) override { return m_owner.check_input_type(type); }
    HRESULT complete_connect() override { return m_owner.on_input_connected(type()); }
    void break_connect() override { m_owner.on_input_disconnected(); }

    HRESULT receive(const SamplePtr& sample) override { return m_owner.receive(sample); }
    void end_of_stream() override
    {
        // During a flush or after a failure nothing is drained, and end of stream is not passed
        // on.
        if (m_owner.m_flushing || m_owner.m_failed)
            return;
        m_owner.drain();
        m_owner.output().deliver_end_of_stream();
    }
    void begin_flush() override
    {
        // The flag is set before the flush goes downstream, so receive() answers S_FALSE to any
        // sample still arriving from upstream.
        m_owner.m_flushing = true;
        m_owner.output().deliver_begin_flush();
    }
    void end_flush() override
    {
        // The upstream thread has stopped by now, so the transform's state is free to reset.
        m_owner.reset();
        m_owner.m_failed = false;
        m_owner.m_flushing = false;
        m_owner.output().deliver_end_flush();
    }
    void new_segment(REFERENCE_TIME start) override { m_owner.output().deliver_new_segment(start); }

private:
    TransformFilter& m_owner;
};

class TransformFilter::TransformOutput final : public OutputPin {
public:
    TransformOutput(TransformFilter& owner, std::u16string name)
        : OutputPin(owner, std::move(name))
        , m_owner(owner)
    {
    }

    // The output can only be connected once the input knows what comes in.
    HRESULT check_type(const MediaType& type) override
    {
        // With no input type yet, output_types() has nothing to answer for, so the connection is
        // refused as not connected.
        if (!m_owner.input().connected())
            return VFW_E_NOT_CONNECTED;
        for (const MediaType& offered : m_owner.output_types()) {
            if (offered == type)
                return S_OK;
        }
        return S_FALSE;
    }
    std::vector<MediaType> proposed_types() override
    {
        return m_owner.input().connected() ? m_owner.output_types() : std::vector<MediaType> {};
    }

private:
    TransformFilter& m_owner;
};

TransformFilter::TransformFilter(const CLSID& class_id, std::u16string default_name, std::u16string input_name, std::u16string output_name)
    : Filter(class_id, std::move(default_name))
{
    auto input = std::make_unique<TransformInput>(*this, std::move(input_name));
    auto output = std::make_unique<TransformOutput>(*this, std::move(output_name));
    // add_pin takes ownership of the pins, so the raw pointers behind input() and output() are
    // taken first.
    m_input = input.get();
    m_output = output.get();
    add_pin(std::move(input));
    add_pin(std::move(output));
}

void TransformFilter::on_pause(FILTER_STATE from)
{
    if (from == State_Stopped) {
        // No upstream thread runs yet: the graph pauses a filter before those upstream of it.
        reset();
        m_failed = false;
        m_flushing = false;
    }
}

HRESULT TransformFilter::receive(const SamplePtr& sample)
{
    if (state() == State_Stopped)
        return VFW_E_WRONG_STATE;
    if (m_flushing)
        return S_FALSE;
    if (m_failed)
        return E_FAIL;
    HRESULT result = transform(sample);
    // Wrong-state and not-connected answers, and any failure that comes during a flush, are passed
    // back without marking the filter failed.
    if (FAILED(result) && result != VFW_E_WRONG_STATE && result != VFW_E_NOT_CONNECTED && !m_flushing)
        fail(result);
    return result;
}

void TransformFilter::fail(HRESULT result)
{
    // exchange lets only the first failure raise EC_ERRORABORT, even when two threads fail at
    // once.
    if (m_failed.exchange(true))
        return;
    notify(EC_ERRORABORT, result, 0);
}

} // namespace kivo
