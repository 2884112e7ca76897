/*
 * A non-recursive lock whose only state is its owner, which is read and written under the
 * scheduler's lock. lock, try_lock and unlock take that lock and forward to the _locked forms,
 * which SimCondition calls with the lock already held. A contended lock blocks through the
 * scheduler's wait_regardless on this object, and acquire records the new owner. Use outside a
 * device, relocking by the owner, and a controller wait that no thread can end each abort the
 * process with a message.
 */
#include "platform/kernel/SimMutex.h"

#include "platform/kernel/Device.h"
#include "platform/kernel/SimThread.h"

#include <cstdio>
#include <cstdlib>

namespace kivo {

namespace {

SimThread& calling_thread()
{
    auto* thread = SimThread::current();
    if (!thread) {
        std::fputs("kivo: a platform lock used outside any device\n", stderr);
        std::abort();
    }
    return *thread;
}

} // namespace

bool SimMutex::acquire(SimThread& thread)
{
    m_owner = &thread;
    // Unlike Mutex, this lock never reports an abandoned owner.
    return false;
}

void SimMutex::lock()
{
    auto& self = calling_thread();
    auto guard = self.device().scheduler().lock();
    lock_locked(guard, self);
}

bool SimMutex::try_lock()
{
    auto& self = calling_thread();
    auto guard = self.device().scheduler().lock();
    // This also fails for the thread that already owns the lock, because the lock is not
    // recursive.
    if (m_owner)
        return false;
    m_owner = &self;
    return true;
}

void SimMutex::unlock()
{
    auto guard = calling_thread().device().scheduler().lock();
    unlock_locked();
}

void SimMutex::lock_locked(std::unique_lock<std::mutex>& guard, SimThread& self)
{
    if (!m_owner) {
        m_owner = &self;
        return;
    }
    // Waiting here would wait on the thread itself forever, so the process aborts and names the
    // thread.
    if (m_owner == &self) {
        std::fputs(("kivo: " + self.describe() + ": takes a platform lock it holds already\n").c_str(), stderr);
        std::abort();
    }
    auto outcome = self.device().scheduler().wait_regardless(guard, self, *this);
    if (outcome.kind != WaitOutcome::Kind::Object) {
        // Only the controller's wait ends so, when no thread can run to release the lock.
        std::fputs("kivo: the controller waits for a platform lock that no thread can release\n", stderr);
        std::abort();
    }
}

void SimMutex::unlock_locked()
{
    m_owner = nullptr;
    // The owner is cleared first, so woken waiters see the lock as free in is_signalled_for.
    wake_waiters();
}

} // namespace kivo
