#include "platform/drivers/StreamDriver.h"

#include "platform/drivers/DriverOpen.h"
#include "platform/include/kernel/Errors.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/StreamDriverTable.h"

#include <algorithm>

namespace kivo {

StreamDriver::StreamDriver(Device& device, std::u16string name)
    : m_device(device)
    , m_name(std::move(name))
    , m_calls(device.trace_limit())
{
    device.component<StreamDriverTable>().add(m_name, [this](DWORD& error) -> std::shared_ptr<KernelObject> {
        std::lock_guard guard(m_lock);
        if (m_open_failure) {
            error = m_open_failure;
            return nullptr;
        }
        ++m_open_count;
        return std::make_shared<DriverOpen>(*this);
    });
}

void StreamDriver::set_open_failure(DWORD error)
{
    std::lock_guard guard(m_lock);
    m_open_failure = error;
}

size_t StreamDriver::open_count() const
{
    std::lock_guard guard(m_lock);
    return m_open_count;
}

void StreamDriver::set_call_failure(DWORD code, DWORD error)
{
    std::lock_guard guard(m_lock);
    if (error)
        m_call_failures[code] = error;
    else
        m_call_failures.erase(code);
}

std::vector<DriverCall> StreamDriver::calls() const
{
    std::lock_guard guard(m_lock);
    return m_calls.all();
}

std::vector<std::pair<uint64_t, DriverCall>> StreamDriver::calls_since(uint64_t sequence) const
{
    std::lock_guard guard(m_lock);
    std::vector<std::pair<uint64_t, DriverCall>> kept;
    for (uint64_t n = std::max(sequence, m_calls.first_sequence()); n < m_calls.end_sequence(); ++n)
        kept.emplace_back(n, m_calls.at(n));
    return kept;
}

DWORD StreamDriver::control(DWORD code, std::span<const uint8_t> in, std::span<uint8_t> out, DWORD& returned)
{
    std::lock_guard guard(m_lock);
    returned = 0;
    DriverCall call { code, 0, std::vector<uint8_t>(in.begin(), in.end()) };
    read_value(in, call.value);
    m_calls.append(std::move(call));
    if (auto failure = m_call_failures.find(code); failure != m_call_failures.end())
        return failure->second;
    return answer(code, in, out, returned);
}

DWORD StreamDriver::put_value(DWORD value, std::span<uint8_t> out, DWORD& returned)
{
    if (out.size() < sizeof value)
        return ERROR_INSUFFICIENT_BUFFER;
    for (size_t i = 0; i < sizeof value; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    returned = sizeof value;
    return ERROR_SUCCESS;
}

bool StreamDriver::read_value(std::span<const uint8_t> in, DWORD& value)
{
    if (in.size() < sizeof value)
        return false;
    value = 0;
    for (size_t i = 0; i < sizeof value; ++i)
        value |= static_cast<DWORD>(in[i]) << (8 * i);
    return true;
}

} // namespace kivo
