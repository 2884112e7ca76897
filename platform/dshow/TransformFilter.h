#pragma once

#include "platform/dshow/Filter.h"

#include <atomic>
#include <string>
#include <vector>

namespace kivo {

// A filter with one input and one output that turns each sample into zero or more samples on the
// upstream thread (a decoder). A failure of its own raises EC_ERRORABORT with the result, once,
// and refuses the stream until a flush or a stop.
class TransformFilter : public Filter {
public:
    TransformFilter(const CLSID& class_id, std::u16string default_name, std::u16string input_name = u"XForm In",
        std::u16string output_name = u"XForm Out");

    InputPin& input() const { return *m_input; }
    OutputPin& output() const { return *m_output; }

protected:
    virtual HRESULT check_input_type(const MediaType&) = 0;
    // What the output offers for the connected input's type, best first.
    virtual std::vector<MediaType> output_types() = 0;
    virtual HRESULT on_input_connected(const MediaType&) { return S_OK; }
    virtual void on_input_disconnected() { }

    // On the upstream thread: turns one sample into what it gives, handed on by deliver(). Its own
    // failure is answered as is; a refusal downstream comes back from deliver().
    virtual HRESULT transform(const SamplePtr&) = 0;
    // At the end of the stream, before it is passed on: hand on what is held.
    virtual HRESULT drain() { return S_OK; }
    // Forget what is held: after a seek's flush, and when streaming starts from a stop.
    virtual void reset() { }

    HRESULT deliver(const SamplePtr& sample) { return m_output->deliver(sample); }

private:
    class TransformInput;
    class TransformOutput;

    void on_pause(FILTER_STATE from) final;
    HRESULT receive(const SamplePtr&);
    void fail(HRESULT);

    InputPin* m_input = nullptr;
    OutputPin* m_output = nullptr;
    std::atomic<bool> m_flushing = false;
    std::atomic<bool> m_failed = false;
};

} // namespace kivo
