#pragma once

#include "platform/include/kernel/Types.h"
#include "platform/kernel/CallSite.h"
#include "platform/kernel/KernelObject.h"

#include <memory>
#include <mutex>
#include <vector>

namespace kivo {

// A wait for the objects behind a thread's handles, as WaitForMultipleObjects makes it and the
// window system's MsgWaitForMultipleObjects with the thread's message queue beside them. The
// handles are resolved for the calling thread (the pseudo handles of its process and itself
// included) and their objects held for the whole wait, since another thread may close a handle
// meanwhile.
class HandleWait {
public:
    // Resolves the handles; a null array with a count, or a handle that is not a waitable object
    // of the caller's process, refuses the wait with the platform's error.
    HandleWait(DWORD count, const HANDLE* handles);

    bool refused() const { return m_error != 0; }
    DWORD error() const { return m_error; }

    // With the scheduler's lock held: waits, for one of the objects or with `wait_all` for all of
    // them at once, and answers in the platform's codes: WAIT_OBJECT_0 (or WAIT_ABANDONED) plus
    // the index, WAIT_TIMEOUT, or WAIT_FAILED with the thread's last error set. `also`, when given,
    // ends the wait by itself whatever `wait_all` says, answering WAIT_OBJECT_0 plus the count.
    // A thread being ended unwinds from here (ThreadTermination), as from every wait.
    DWORD wait(std::unique_lock<std::mutex>&, bool wait_all, DWORD milliseconds, Waitable* also = nullptr,
        CallSite where = CallSite::here());

private:
    std::vector<std::shared_ptr<Waitable>> m_held;
    std::vector<Waitable*> m_objects;
    DWORD m_error = 0;
};

} // namespace kivo
