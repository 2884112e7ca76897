/*
 * Sets up and runs a wait on several waitable objects for the calling simulated thread. The
 * constructor resolves every handle through the handle table (pseudo handles included) and keeps a
 * shared reference to each object. wait then hands the raw pointers to the scheduler, with an
 * optional deadline taken from the device clock, and turns the scheduler's outcome into the
 * platform's return codes.
 */
#include "platform/kernel/HandleWait.h"

#include "platform/include/kernel/Errors.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Scheduler.h"
#include "platform/kernel/SimThread.h"

namespace kivo {

HandleWait::HandleWait(DWORD count, const HANDLE* handles)
{
    // A count of 0 with a null array is accepted and leaves an empty wait.
    if (count && !handles) {
        m_error = ERROR_INVALID_PARAMETER;
        return;
    }
    auto& thread = SimThread::calling();
    for (DWORD i = 0; i < count; ++i) {
        auto object = thread.device().handles().resolve_for_as<Waitable>(handles[i], thread);
        // One bad handle refuses the whole wait, and the lists are cleared so the refused wait
        // holds no objects.
        if (!object) {
            m_error = ERROR_INVALID_HANDLE;
            m_objects.clear();
            m_held.clear();
            return;
        }
        // m_objects[i] matches handles[i], so the index the scheduler reports maps straight back
        // to the caller's array.
        m_objects.push_back(object.get());
        m_held.push_back(std::move(object));
    }
}

DWORD HandleWait::wait(std::unique_lock<std::mutex>& lock, bool wait_all, DWORD milliseconds, Waitable* also, CallSite where)
{
    auto& thread = SimThread::calling();
    auto& scheduler = thread.device().scheduler();
    std::optional<uint64_t> deadline;
    if (milliseconds != INFINITE)
        deadline = thread.device().clock().now_ms() + milliseconds;
    WaitOutcome outcome = also ? scheduler.wait_either(lock, thread, m_objects, *also, deadline, wait_all, where)
                               : scheduler.wait(lock, thread, m_objects, deadline, wait_all, where);
    switch (outcome.kind) {
    case WaitOutcome::Kind::Object:
        // For example, the third object signalled gives WAIT_OBJECT_0 + 2, or WAIT_ABANDONED + 2
        // if its owner ended while holding it.
        return static_cast<DWORD>((outcome.abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0) + outcome.index);
    case WaitOutcome::Kind::Timeout:
        return WAIT_TIMEOUT;
    case WaitOutcome::Kind::Failed:
        break;
    }
    thread.set_last_error(ERROR_INVALID_FUNCTION);
    return WAIT_FAILED;
}

} // namespace kivo
