/*
 * Keeps, under one lock, a weak reference to the session that last took the connection, so
 * recording a holder never keeps that session alive.
 */
#include "libraries/zolmanager/HandsetSessions.h"

namespace kivo {

void HandsetSessions::hold(std::shared_ptr<HandsetSession> session)
{
    std::lock_guard guard(m_lock);
    m_holder = std::move(session);
}

void HandsetSessions::release(const HandsetSession* session)
{
    std::lock_guard guard(m_lock);
    // Compares by address, so a session that has since been replaced cannot clear the newer holder
    // by releasing itself; an expired holder compares as null.
    if (m_holder.lock().get() == session)
        m_holder.reset();
}

std::shared_ptr<HandsetSession> HandsetSessions::holder() const
{
    std::lock_guard guard(m_lock);
    return m_holder.lock();
}

} // namespace kivo
