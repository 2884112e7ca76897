/*
 * Implements the condition on top of the scheduler's waits. A waiter adds itself to the sleepers
 * under the scheduler's lock, frees its SimMutex with unlock_locked, and blocks in scheduler.wait
 * on this object until its own entry is marked notified or the deadline passes. notify marks
 * entries in the order threads began to wait and wakes their threads. On every way out, the waiter
 * drops its entry and takes the mutex again with lock_locked.
 */
#include "platform/kernel/SimCondition.h"

#include "platform/include/kernel/ThreadTermination.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/SimThread.h"

#include <algorithm>

namespace kivo {

bool SimCondition::is_signalled_for(const SimThread& thread) const
{
    // A thread is signalled only once a notify has marked its own entry, so a thread that begins
    // waiting after a notify is not woken by it.
    return std::any_of(m_sleepers.begin(), m_sleepers.end(), [&](const Sleeper& sleeper) { return sleeper.thread == &thread && sleeper.notified; });
}

void SimCondition::forget(SimThread& thread)
{
    std::erase_if(m_sleepers, [&](const Sleeper& sleeper) { return sleeper.thread == &thread; });
}

SimCondition::Wake SimCondition::wait(std::unique_lock<SimMutex>& held, std::optional<uint64_t> deadline)
{
    auto& self = *SimThread::current();
    auto& scheduler = self.device().scheduler();
    SimMutex& mutex = *held.mutex();
    auto guard = scheduler.lock();
    scheduler.before_condition_wait(guard, self);
    // The entry is added before the mutex is freed, and both happen under the scheduler's lock, so
    // a notify made as soon as the mutex is free already finds this thread.
    m_sleepers.push_back({ &self, false });
    mutex.unlock_locked();
    Waitable* objects[] = { this };
    WaitOutcome outcome;
    try {
        outcome = scheduler.wait(guard, self, objects, deadline);
    } catch (const ThreadTermination&) {
        // The caller's guard unlocks the mutex as the thread unwinds: it must hold it again.
        forget(self);
        mutex.lock_locked(guard, self);
        throw;
    }
    // Dropping the entry on every path keeps m_sleepers to threads that are waiting now.
    forget(self);
    mutex.lock_locked(guard, self);
    switch (outcome.kind) {
    case WaitOutcome::Kind::Object:
        return Wake::Notified;
    case WaitOutcome::Kind::Timeout:
        return Wake::Timeout;
    case WaitOutcome::Kind::Failed:
        break;
    }
    return Wake::Failed;
}

void SimCondition::notify_one()
{
    notify(false);
}

void SimCondition::notify_all()
{
    notify(true);
}

void SimCondition::notify(bool all)
{
    auto& scheduler = SimThread::current()->device().scheduler();
    auto guard = scheduler.lock();
    // Marked entries are skipped, so two notify_one calls made before anyone runs wake the two
    // oldest sleepers, not the same one twice.
    for (auto& sleeper : m_sleepers) {
        if (!sleeper.notified) {
            sleeper.notified = true;
            scheduler.wake(*sleeper.thread);
            if (!all)
                return;
        }
    }
}

} // namespace kivo
