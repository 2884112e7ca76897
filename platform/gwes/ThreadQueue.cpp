/*
 * Keeps one thread's posted messages, sent messages awaiting answers, quit request, timers and
 * windows needing paint, and decides when a wait on the queue ends. post, post_quit, note_paint
 * and note_timer_due record their QS_ kind in m_arrived and wake waiters. is_signalled_for tests
 * that against the wake mask, and mark_looked clears it. Sent messages wake by being present.
 * close answers waiting senders and drops posted and paint entries.
 */
#include "platform/gwes/ThreadQueue.h"

#include <algorithm>
#include <utility>

namespace kivo {

ThreadQueue::ThreadQueue(DWORD thread_id, DWORD process_id)
    : m_thread_id(thread_id)
    , m_process_id(process_id)
{
}

bool ThreadQueue::is_signalled_for(const SimThread&) const
{
    if (m_wake_mask) {
        // Waiting sent messages satisfy a mask with QS_SENDMESSAGE even if the thread has already
        // looked at them.
        if ((*m_wake_mask & QS_SENDMESSAGE) && !m_sends.empty())
            return true;
        // The mask's other kinds count only if they arrived since the last mark_looked.
        return (m_arrived & *m_wake_mask & ~QS_SENDMESSAGE) != 0;
    }
    // Without a mask, anything present wakes the thread, new or not, including a pending timer.
    return !m_sends.empty() || !m_posted.empty() || m_quit || !m_paint.empty()
        || std::any_of(m_timers.begin(), m_timers.end(), [](const Timer& timer) { return timer.pending; });
}

void ThreadQueue::arrive(DWORD kind)
{
    m_arrived |= kind;
    wake_waiters();
}

ThreadQueue::Posted ThreadQueue::post(const MSG& message, DWORD kind)
{
    // A fast drag must not flood the queue: while the window's newest message is a move it has
    // not read yet, that move takes the new position and keeps its place.
    if (message.message == WM_MOUSEMOVE && message.hwnd) {
        // This finds the newest message of the same window, whatever its kind. Only a move there
        // is replaced, so a click queued between two moves keeps them apart and in order.
        auto newest = std::find_if(m_posted.rbegin(), m_posted.rend(), [&](const MSG& queued) { return queued.hwnd == message.hwnd; });
        if (newest != m_posted.rend() && newest->message == WM_MOUSEMOVE) {
            *newest = message;
            // A move the thread has already looked at is new input again.
            arrive(kind);
            return Posted::Coalesced;
        }
    }
    // The limit applies only to new entries; replacing a waiting move never fails.
    if (m_posted.size() >= posted_limit)
        return Posted::Full;
    m_posted.push_back(message);
    arrive(kind);
    return Posted::Queued;
}

std::optional<MSG> ThreadQueue::take_posted(const std::function<bool(const MSG&)>& filter, bool keep)
{
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (!filter(*it))
            continue;
        MSG message = *it;
        // The loop ends by returning right after the erase, so the invalidated iterator is never
        // used again.
        if (!keep)
            m_posted.erase(it);
        return message;
    }
    return std::nullopt;
}

void ThreadQueue::drop_posted_for(HWND hwnd)
{
    // Only posted messages of the window go; its sent messages and timers are removed elsewhere.
    std::erase_if(m_posted, [hwnd](const MSG& message) { return message.hwnd == hwnd; });
}

void ThreadQueue::push_send(std::shared_ptr<SentMessage> message)
{
    m_sends.push_back(std::move(message));
    // Sent messages wake by being there (they are answered at every look), not by being new.
    wake_waiters();
}

std::shared_ptr<SentMessage> ThreadQueue::pop_send()
{
    if (m_sends.empty())
        return nullptr;
    // Sent messages are answered first in, first out.
    auto message = std::move(m_sends.front());
    m_sends.pop_front();
    return message;
}

void ThreadQueue::remove_send(const SentMessage* message)
{
    std::erase_if(m_sends, [message](auto& queued) { return queued.get() == message; });
}

void ThreadQueue::post_quit(int exit_code)
{
    // A second quit overwrites the exit code. Quit counts as the posted kind for wake masks.
    m_quit = exit_code;
    arrive(QS_POSTMESSAGE);
}

std::optional<int> ThreadQueue::quit(bool clear)
{
    auto result = m_quit;
    // With clear false this only peeks.
    if (clear)
        m_quit.reset();
    return result;
}

Timer* ThreadQueue::find_timer(HWND hwnd, UINT_PTR id)
{
    for (auto& timer : m_timers) {
        if (timer.hwnd == hwnd && timer.id == id)
            return &timer;
    }
    return nullptr;
}

Timer& ThreadQueue::add_timer(Timer timer)
{
    // The reference points into the vector, so a later add or erase can invalidate it.
    m_timers.push_back(timer);
    return m_timers.back();
}

std::optional<Timer> ThreadQueue::remove_timer(HWND hwnd, UINT_PTR id)
{
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->hwnd == hwnd && it->id == id) {
            Timer timer = *it;
            m_timers.erase(it);
            return timer;
        }
    }
    return std::nullopt;
}

std::vector<Timer> ThreadQueue::remove_timers_of(HWND hwnd)
{
    std::vector<Timer> removed;
    // Each removed timer is collected while erasing, so the caller can cancel what was scheduled
    // for it.
    std::erase_if(m_timers, [&](const Timer& timer) {
        if (timer.hwnd != hwnd)
            return false;
        removed.push_back(timer);
        return true;
    });
    return removed;
}

std::vector<Timer> ThreadQueue::remove_all_timers()
{
    return std::exchange(m_timers, {});
}

Timer* ThreadQueue::first_pending_timer(const std::function<bool(HWND)>& filter)
{
    for (auto& timer : m_timers) {
        if (timer.pending && filter(timer.hwnd))
            return &timer;
    }
    return nullptr;
}

void ThreadQueue::note_paint(HWND hwnd)
{
    // A window is listed once however often it is noted, but every note marks QS_PAINT as new
    // again.
    if (std::find(m_paint.begin(), m_paint.end(), hwnd) == m_paint.end())
        m_paint.push_back(hwnd);
    arrive(QS_PAINT);
}

void ThreadQueue::close()
{
    m_closed = true;
    // Each sender is completed with 0 before it is dropped, so its waiter wakes.
    while (auto message = pop_send())
        message->complete(0);
    m_posted.clear();
    m_paint.clear();
}

} // namespace kivo
