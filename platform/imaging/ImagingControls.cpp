/*
 * Keeps the chosen failures in a map under a lock, and the pending answers in an atomic counter
 * taken down one at a time.
 */
#include "platform/imaging/ImagingControls.h"

#include <mutex>

namespace kivo {

void ImagingControls::fail(ImagingCall call, HRESULT result)
{
    std::lock_guard guard(m_lock);
    m_failures[call] = result;
}

void ImagingControls::clear_failure(ImagingCall call)
{
    std::lock_guard guard(m_lock);
    m_failures.erase(call);
}

std::optional<HRESULT> ImagingControls::failure(ImagingCall call) const
{
    std::lock_guard guard(m_lock);
    auto it = m_failures.find(call);
    if (it == m_failures.end())
        return std::nullopt;
    return it->second;
}

bool ImagingControls::take_pending()
{
    unsigned left = m_pending.load(std::memory_order_relaxed);
    // A failed exchange reloads left, so the loop ends after taking one or on seeing zero, and two
    // callers never take the same answer.
    while (left > 0 && !m_pending.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) { }
    return left > 0;
}

} // namespace kivo
