/*
 * Provides what each waitable object does when a thread takes it or when it is freed.
 * is_signalled_for tells the scheduler whether a thread may take the object, acquire takes it and
 * returns whether it was abandoned, and each path that can free it calls wake_waiters. A mutex
 * owner keeps a list of the mutexes it owns, which acquire, release and the destructor keep up to
 * date.
 */
#include "platform/kernel/SyncObjects.h"

#include "platform/kernel/Scheduler.h"
#include "platform/kernel/SimThread.h"

namespace kivo {

bool Event::acquire(SimThread&)
{
    // An auto-reset event clears itself as one thread takes it, so each set lets one thread
    // through.
    if (!m_manual_reset)
        m_set = false;
    return false;
}

void Event::set()
{
    m_set = true;
    wake_waiters();
}

Mutex::~Mutex()
{
    // Never destroyed with the scheduler's lock held: the last reference goes with a handle's
    // close or a wait's end, both outside it.
    auto guard = m_scheduler.lock();
    if (m_owner)
        m_owner->remove_owned_mutex(this);
}

bool Mutex::is_signalled_for(const SimThread& thread) const
{
    // The owner counts as signalled, which is what lets a thread take the same mutex recursively.
    return m_owner == nullptr || m_owner == &thread;
}

bool Mutex::acquire(SimThread& thread)
{
    if (m_owner == &thread) {
        ++m_recursion;
        return false;
    }
    m_owner = &thread;
    m_recursion = 1;
    thread.add_owned_mutex(this);
    // The abandoned flag is reported once, to the first thread that takes the mutex after the
    // abandonment.
    bool abandoned = m_abandoned;
    m_abandoned = false;
    return abandoned;
}

bool Mutex::release(SimThread& thread)
{
    if (m_owner != &thread)
        return false;
    // A mutex taken twice by the same thread needs two releases: the recursion count goes 2, 1, 0,
    // and only at 0 is the mutex freed and its waiters woken.
    if (--m_recursion == 0) {
        m_owner = nullptr;
        thread.remove_owned_mutex(this);
        wake_waiters();
    }
    return true;
}

void Mutex::abandon(SimThread& thread)
{
    if (m_owner != &thread)
        return;
    m_owner = nullptr;
    m_recursion = 0;
    m_abandoned = true;
    wake_waiters();
}

bool Semaphore::acquire(SimThread&)
{
    --m_count;
    return false;
}

bool Semaphore::release(LONG count, LONG* previous)
{
    // With count 2 and maximum 3, release(2) fails and leaves both the count and *previous
    // untouched.
    if (count <= 0 || m_count + count > m_maximum)
        return false;
    if (previous)
        *previous = m_count;
    m_count += count;
    wake_waiters();
    return true;
}

} // namespace kivo
