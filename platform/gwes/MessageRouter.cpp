/*
 * Keeps one ThreadQueue per thread in m_queues, keyed by thread id and made the first time a
 * thread needs one. Posts are stamped with the tick count and a point under the scheduler's lock,
 * and any refusals are written to the debug output only after that lock is released. A send to
 * another thread's window is queued as a SentMessage. The sender then waits on it, answering sends
 * that arrive for its own queue meanwhile, so two threads sending to each other still finish.
 * fetch looks at pending sends, posted messages, quit, paint and timers in that order, and window
 * procedures always run with the lock released.
 */
#include "platform/gwes/MessageRouter.h"

#include "platform/gwes/WindowManager.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/HandleWait.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"

#include <algorithm>

namespace kivo {

namespace {

// The suite uses these numbers as fixed messages, so they are never handed out by name.
constexpr UINT reserved_first = 0xCF00;
// register_message skips this range: when its counter reaches 0xCF00, it jumps to 0xCF10.
constexpr UINT reserved_last = 0xCF0F;
// The last number register_message hands out; past it, it returns 0.
constexpr UINT registered_last = 0xFFFF;
// Thread messages only, as a GetMessage filter.
HWND const thread_messages_only = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// SimThread::current() is dereferenced unchecked, so every caller must be running on a simulated
// thread.
SimThread& self()
{
    Device::current();
    return *SimThread::current();
}

// For the length of one wait, only the mask's kinds of message wake the thread from its queue;
// the queue's mask is put back whichever way the wait ends.
class WakeMask {
public:
    // Saves whatever mask the queue had, including none, so the destructor restores exactly that
    // state.
    WakeMask(ThreadQueue& queue, DWORD mask)
        : m_queue(queue)
        , m_previous(queue.wake_mask())
    {
        m_queue.set_wake_mask(mask);
    }
    ~WakeMask() { m_queue.set_wake_mask(m_previous); }
    WakeMask(const WakeMask&) = delete;
    WakeMask& operator=(const WakeMask&) = delete;

private:
    ThreadQueue& m_queue;
    std::optional<DWORD> m_previous;
};

// The kind of an input message, as MsgWaitForMultipleObjects's mask names it.
DWORD input_kind(UINT message)
{
    if (message == WM_MOUSEMOVE)
        return QS_MOUSEMOVE;
    // The range covers every left-button message, so WM_LBUTTONUP also counts as QS_MOUSEBUTTON.
    if (message >= WM_LBUTTONDOWN && message <= WM_LBUTTONDBLCLK)
        return QS_MOUSEBUTTON;
    if (message == WM_KEYDOWN || message == WM_KEYUP)
        return QS_KEY;
    // Any other message, WM_CHAR for example, is treated as an ordinary posted message.
    return QS_POSTMESSAGE;
}

} // namespace

MessageRouter::MessageRouter(Device& device, WindowManager& windows)
    : m_device(device)
    , m_windows(windows)
{
}

// Only looks the queue up: a thread that never got a queue yields null here and gets no queue
// made.
ThreadQueue* MessageRouter::queue_locked(DWORD thread_id)
{
    auto it = m_queues.find(thread_id);
    return it == m_queues.end() ? nullptr : it->second.get();
}

// operator[] inserts an empty pointer for a new id, which is then filled, so repeated calls return
// the same queue.
ThreadQueue& MessageRouter::own_queue_locked(SimThread& thread)
{
    auto& queue = m_queues[thread.id()];
    if (!queue)
        queue = std::make_shared<ThreadQueue>(thread.id(), thread.process().id());
    return *queue;
}

// A window whose thread has no queue is not recorded anywhere.
void MessageRouter::note_paint_locked(const Window& window)
{
    if (auto* queue = queue_locked(window.thread_id))
        queue->note_paint(window.hwnd);
}

// The queue is taken out of the map before it is closed, so later lookups by this thread id find
// nothing. Its timers are returned so the caller can cancel them on the scheduler after releasing
// the lock.
std::vector<Timer> MessageRouter::close_queue_locked(DWORD thread_id)
{
    auto it = m_queues.find(thread_id);
    if (it == m_queues.end())
        return {};
    auto queue = std::move(it->second);
    m_queues.erase(it);
    queue->close();
    return queue->remove_all_timers();
}

// Gathers the timers of every queue into one list for cancel_scheduled, then empties the map.
std::vector<Timer> MessageRouter::close_all_locked()
{
    std::vector<Timer> timers;
    for (auto& [id, queue] : m_queues) {
        queue->close();
        auto removed = queue->remove_all_timers();
        timers.insert(timers.end(), removed.begin(), removed.end());
    }
    m_queues.clear();
    return timers;
}

bool MessageRouter::post(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, DWORD& error)
{
    if (message == WM_COPYDATA) {
        // The data would be gone before the receiver reads it: only a send can carry it.
        m_device.write_debug(u"PostMessage: WM_COPYDATA refused; it can only be sent\r\n");
        error = ERROR_MESSAGE_SYNC_ONLY;
        return false;
    }
    // A null window makes a thread message for the calling thread itself.
    if (!hwnd)
        return post_thread(self().id(), message, wparam, lparam, error);
    std::vector<Refusal> refused;
    {
        auto guard = m_device.scheduler().lock();
        DWORD time = m_device.clock().tick_count();
        POINT point = m_windows.cursor_pos_locked();
        // Windows without a queue are skipped silently; only a full queue counts as a refusal.
        if (hwnd == HWND_BROADCAST) {
            for (HWND target : m_windows.top_level_windows_locked()) {
                auto* window = m_windows.window_locked(target);
                auto* queue = window ? queue_locked(window->thread_id) : nullptr;
                if (queue && queue->post({ target, message, wparam, lparam, time, point }) == ThreadQueue::Posted::Full)
                    refused.push_back({ target, queue->thread_id() });
            }
        } else {
            auto* window = m_windows.window_locked(hwnd);
            auto* queue = window ? queue_locked(window->thread_id) : nullptr;
            if (!queue) {
                error = ERROR_INVALID_WINDOW_HANDLE;
                return false;
            }
            if (queue->post({ hwnd, message, wparam, lparam, time, point }) == ThreadQueue::Posted::Full)
                refused.push_back({ hwnd, queue->thread_id() });
        }
    }
    // A broadcast reaches every queue that has room, and fails if any had none.
    for (auto& refusal : refused)
        report_full(u"PostMessage", message, refusal);
    // With several full queues, each gets its own debug line, but the call reports a single error.
    if (!refused.empty()) {
        error = ERROR_NOT_ENOUGH_QUOTA;
        return false;
    }
    return true;
}

bool MessageRouter::post_thread(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam, DWORD& error)
{
    if (message == WM_COPYDATA) {
        m_device.write_debug(u"PostThreadMessage: WM_COPYDATA refused; it can only be sent\r\n");
        error = ERROR_MESSAGE_SYNC_ONLY;
        return false;
    }
    {
        auto guard = m_device.scheduler().lock();
        auto* queue = queue_locked(thread_id);
        if (!queue) {
            // A thread that has not touched the window system yet gets its queue now.
            SimThread* target = nullptr;
            auto* me = SimThread::current();
            if (me && me->id() == thread_id)
                target = me;
            // A thread found here that has not finished overrides the match on the current thread;
            // if several match, the last one wins.
            for (auto& process : m_device.processes()) {
                for (auto& thread : process->threads()) {
                    if (thread->id() == thread_id && thread->state() != SimThread::State::Finished)
                        target = thread.get();
                }
            }
            if (!target) {
                error = ERROR_INVALID_THREAD_ID;
                return false;
            }
            queue = &own_queue_locked(*target);
        }
        // A thread message has no window, so fetch delivers it only to filters that accept null
        // windows.
        if (queue->post({ nullptr, message, wparam, lparam, m_device.clock().tick_count(), m_windows.cursor_pos_locked() })
            != ThreadQueue::Posted::Full)
            return true;
    }
    report_full(u"PostThreadMessage", message, { nullptr, thread_id });
    error = ERROR_NOT_ENOUGH_QUOTA;
    return false;
}

bool MessageRouter::post_input(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, POINT screen)
{
    DWORD thread_id = 0;
    {
        auto guard = m_device.scheduler().lock();
        auto* window = m_windows.window_locked(hwnd);
        auto* queue = window ? queue_locked(window->thread_id) : nullptr;
        if (!queue)
            return false;
        // The input kind lets the queue's wake mask decide whether this message wakes a waiting
        // thread.
        if (queue->post({ hwnd, message, wparam, lparam, m_device.clock().tick_count(), screen }, input_kind(message))
            != ThreadQueue::Posted::Full)
            return true;
        thread_id = queue->thread_id();
    }
    // Unlike post, input gives no error code; the caller sees only false.
    report_full(u"Input", message, { hwnd, thread_id });
    return false;
}

void MessageRouter::report_full(std::u16string_view call, UINT message, const Refusal& refusal)
{
    std::u16string name(call);
    // A refusal happens only when the queue is full, so the limit is reported as the number of
    // messages waiting.
    auto limit = static_cast<unsigned>(ThreadQueue::posted_limit);
    auto thread = static_cast<unsigned>(refusal.thread_id);
    if (!refusal.hwnd) {
        m_device.write_debug(format_wide(u"%s: message 0x%04X for thread %u refused; it has %u messages waiting\r\n", name.c_str(),
            message, thread, limit));
        return;
    }
    m_device.write_debug(format_wide(u"%s: message 0x%04X for window 0x%08X refused; thread %u has %u messages waiting\r\n",
        name.c_str(), message, static_cast<unsigned>(reinterpret_cast<uintptr_t>(refusal.hwnd)), thread, limit));
}

MessageRouter::SendOutcome MessageRouter::send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
    std::optional<DWORD> timeout_ms, LRESULT& result, DWORD& error)
{
    auto& me = self();
    auto& scheduler = m_device.scheduler();
    auto guard = scheduler.lock();
    auto* window = m_windows.window_locked(hwnd);
    if (!window) {
        error = ERROR_INVALID_WINDOW_HANDLE;
        return SendOutcome::Failed;
    }
    // The lparam is taken from the SentMessage from here on, so a WM_COPYDATA send carries its
    // copied data rather than the caller's pointer.
    auto sent = std::make_shared<SentMessage>(hwnd, message, wparam, lparam);
    if (message == WM_COPYDATA && lparam)
        sent->copy_data(*reinterpret_cast<const COPYDATASTRUCT*>(lparam));
    // On the window's own thread the procedure is called directly, without the lock, and no
    // timeout applies.
    if (window->thread_id == me.id()) {
        guard.unlock();
        result = call_window_proc(hwnd, message, wparam, sent->lparam());
        return SendOutcome::Answered;
    }
    DWORD target_thread = window->thread_id;
    auto* target = queue_locked(target_thread);
    // The window exists, but its thread has no queue, for example because it has been closed.
    if (!target) {
        error = ERROR_INVALID_WINDOW_HANDLE;
        return SendOutcome::Failed;
    }
    target->push_send(sent);
    auto& own = own_queue_locked(me);
    // Keep the queue alive across the waits even if the thread's windows go meanwhile.
    auto own_alive = m_queues[me.id()];
    std::optional<uint64_t> deadline;
    // The deadline is absolute: with a timeout of 500 at now_ms 1000, the wait ends at 1500.
    // Without a timeout it never ends by time.
    if (timeout_ms)
        deadline = m_device.clock().now_ms() + *timeout_ms;
    for (;;) {
        Waitable* objects[] = { sent.get(), &own };
        WaitOutcome outcome;
        {
            // Only incoming sends wake this wait, and the mask is restored as soon as the wait
            // returns.
            WakeMask sends_only(own, QS_SENDMESSAGE);
            outcome = scheduler.wait(guard, me, objects, deadline);
        }
        if (outcome.kind == WaitOutcome::Kind::Object && outcome.index == 0) {
            result = sent->result();
            return SendOutcome::Answered;
        }
        // Index 1 is the thread's own queue: something was sent to this sender, and it is answered
        // before waiting again.
        if (outcome.kind == WaitOutcome::Kind::Object) {
            answer_sends(guard, own);
            continue;
        }
        // Not answered in time: the receiver never sees it if it has not started on it.
        if (auto* queue = queue_locked(target_thread))
            queue->remove_send(sent.get());
        // Any other kind of ending, other than a timeout, fails with ERROR_INVALID_FUNCTION.
        error = outcome.kind == WaitOutcome::Kind::Timeout ? ERROR_TIMEOUT : ERROR_INVALID_FUNCTION;
        return outcome.kind == WaitOutcome::Kind::Timeout ? SendOutcome::TimedOut : SendOutcome::Failed;
    }
}

bool MessageRouter::notify(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, DWORD& error)
{
    auto& me = self();
    auto guard = m_device.scheduler().lock();
    auto* window = m_windows.window_locked(hwnd);
    if (!window) {
        error = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    if (window->thread_id == me.id()) {
        guard.unlock();
        call_window_proc(hwnd, message, wparam, lparam);
        return true;
    }
    auto* queue = queue_locked(window->thread_id);
    if (!queue) {
        error = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    // The check counts queued sent messages, not posts. The debug line is written after the lock
    // is dropped.
    if (!queue->has_room_for_send()) {
        DWORD thread_id = queue->thread_id();
        guard.unlock();
        report_full(u"SendNotifyMessage", message, { hwnd, thread_id });
        error = ERROR_NOT_ENOUGH_QUOTA;
        return false;
    }
    // Nobody waits on this SentMessage, so its answer is completed and then dropped.
    queue->push_send(std::make_shared<SentMessage>(hwnd, message, wparam, lparam));
    return true;
}

// Pops and answers each pending send in turn. Every window procedure runs with the lock released,
// and the loop re-checks the queue after each answer, so sends that arrive meanwhile are answered
// too.
void MessageRouter::answer_sends(std::unique_lock<std::mutex>& guard, ThreadQueue& queue)
{
    // Whichever way the call ends (a killed thread unwinds through it), the sender gets an answer.
    class Answer {
    public:
        Answer(std::unique_lock<std::mutex>& guard, ThreadQueue& queue, std::shared_ptr<SentMessage> sent)
            : m_guard(guard)
            , m_queue(queue)
            , m_sent(std::move(sent))
        {
            // send_depth stays above zero while a procedure answers a send, which is what in_send
            // reports.
            ++m_queue.send_depth;
            m_guard.unlock();
        }
        // Takes the lock back before completing, because the caller continues under the lock.
        ~Answer()
        {
            m_guard.lock();
            --m_queue.send_depth;
            m_sent->complete(m_result);
        }
        void set(LRESULT result) { m_result = result; }

    private:
        std::unique_lock<std::mutex>& m_guard;
        ThreadQueue& m_queue;
        std::shared_ptr<SentMessage> m_sent;
        LRESULT m_result = 0;
    };
    while (auto sent = queue.pop_send()) {
        // The fields are copied out before `sent` is moved into the Answer.
        HWND hwnd = sent->hwnd();
        UINT message = sent->message();
        WPARAM wparam = sent->wparam();
        LPARAM lparam = sent->lparam();
        Answer answer(guard, queue, std::move(sent));
        answer.set(call_window_proc(hwnd, message, wparam, lparam));
    }
}

// The special filter value accepts only messages with no window, and a null filter accepts any
// window. A range of 0 to 0 accepts every number; otherwise both ends are inclusive, so WM_TIMER
// to WM_TIMER matches only timers.
bool MessageRouter::matches(const MSG& message, HWND filter, UINT filter_min, UINT filter_max)
{
    if (filter == thread_messages_only) {
        if (message.hwnd)
            return false;
    } else if (filter && message.hwnd != filter) {
        return false;
    }
    if (filter_min == 0 && filter_max == 0)
        return true;
    return message.message >= filter_min && message.message <= filter_max;
}

// An ancestor in the chain that does not qualify is skipped, not a stopping point. For child C,
// parent P not waiting, and grandparent G waiting, the result is G. The walk ends at a parent that
// no longer exists.
HWND MessageRouter::outermost_waiting_to_paint_locked(const Window& window, DWORD thread_id, const std::function<bool(HWND)>& filter)
{
    HWND outermost = window.hwnd;
    for (const Window* current = &window; current->is_child();) {
        current = m_windows.window_locked(current->parent);
        if (!current)
            break;
        if (current->thread_id == thread_id && !current->update.empty() && filter(current->hwnd))
            outermost = current->hwnd;
    }
    return outermost;
}

MessageRouter::Fetch MessageRouter::fetch(MSG& out, HWND filter, UINT filter_min, UINT filter_max, bool wait, bool remove)
{
    auto& me = self();
    auto& scheduler = m_device.scheduler();
    auto guard = scheduler.lock();
    auto& queue = own_queue_locked(me);
    // Keeps the queue alive across the wait at the bottom of the loop, even if it is erased from
    // the map.
    auto alive = m_queues[me.id()];
    auto window_filter = [&](HWND hwnd) {
        if (filter == thread_messages_only)
            return hwnd == nullptr;
        return !filter || hwnd == filter;
    };
    for (;;) {
        answer_sends(guard, queue);
        if (queue.closed())
            return Fetch::Failed;
        // Marks that the thread has looked at its queue; the queue decides what that changes.
        queue.mark_looked();
        // Messages for windows that are gone are dropped on the way out.
        auto posted = queue.take_posted(
            [&](const MSG& message) {
                if (message.hwnd && !m_windows.window_locked(message.hwnd))
                    return false;
                return matches(message, filter, filter_min, filter_max);
            },
            !remove);
        if (posted) {
            out = *posted;
            queue.last_message = out;
            return Fetch::Message;
        }
        // A quit is delivered only to filters that accept thread messages.
        if (!filter || filter == thread_messages_only) {
            if (auto code = queue.quit(remove)) {
                out = { nullptr, WM_QUIT, static_cast<WPARAM>(*code), 0, m_device.clock().tick_count(), {} };
                return Fetch::Quit;
            }
        }
        // Paint and timer messages are made up on demand, so a fake message is tested against the
        // number range first.
        if (matches({ nullptr, WM_PAINT, 0, 0, 0, {} }, nullptr, filter_min, filter_max)) {
            auto& paint = queue.paint_windows();
            for (auto it = paint.begin(); it != paint.end();) {
                auto* window = m_windows.window_locked(*it);
                // Entries for windows that are gone, already valid, or hidden are pruned here. A
                // window that is still waiting stays in the list; dispatch clears its update
                // region.
                if (!window || window->update.empty() || !m_windows.is_visible_locked(*window)) {
                    it = paint.erase(it);
                    continue;
                }
                if (!window_filter(*it)) {
                    ++it;
                    continue;
                }
                out = { outermost_waiting_to_paint_locked(*window, me.id(), window_filter), WM_PAINT, 0, 0,
                    m_device.clock().tick_count(), {} };
                queue.last_message = out;
                return Fetch::Message;
            }
        }
        // Paint is preferred over timers whenever both are waiting.
        if (matches({ nullptr, WM_TIMER, 0, 0, 0, {} }, nullptr, filter_min, filter_max)) {
            if (auto* timer = queue.first_pending_timer(window_filter)) {
                out = { timer->hwnd, WM_TIMER, timer->id, reinterpret_cast<LPARAM>(timer->proc), m_device.clock().tick_count(), {} };
                // A peek leaves the timer pending, so the next fetch returns it again.
                if (remove)
                    timer->pending = false;
                queue.last_message = out;
                return Fetch::Message;
            }
        }
        if (!wait)
            return Fetch::Empty;
        Waitable* objects[] = { &queue };
        // The wait has no time limit; any ending other than the queue becoming signalled fails the
        // fetch.
        auto outcome = scheduler.wait(guard, me, objects, std::nullopt);
        if (outcome.kind != WaitOutcome::Kind::Object)
            return Fetch::Failed;
    }
}

DWORD MessageRouter::wait_with_messages(HandleWait& objects, bool wait_all, DWORD milliseconds, DWORD wake_mask, CallSite where)
{
    auto& me = self();
    auto guard = m_device.scheduler().lock();
    auto& queue = own_queue_locked(me);
    auto alive = m_queues[me.id()];
    // The caller's wake mask applies only while objects.wait runs, and the previous mask is
    // restored afterwards.
    WakeMask mask(queue, wake_mask);
    return objects.wait(guard, wait_all, milliseconds, &queue, where);
}

LRESULT MessageRouter::dispatch(const MSG& message)
{
    // A timer with a callback calls it directly with the current tick count, bypassing the window
    // procedure.
    if (message.message == WM_TIMER && message.lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(message.lParam);
        proc(message.hwnd, WM_TIMER, message.wParam, m_device.clock().tick_count());
        return 0;
    }
    // Thread messages have no window procedure to go to, so they yield 0.
    if (!message.hwnd)
        return 0;
    if (message.message != WM_PAINT)
        return call_window_proc(message.hwnd, message.message, message.wParam, message.lParam);

    // The invalidation count before the call shows whether the procedure invalidated the window
    // again.
    uint64_t before = 0;
    m_windows.with_window(message.hwnd, [&](Window& window) { before = window.invalidations; });
    LRESULT result = call_window_proc(message.hwnd, WM_PAINT, message.wParam, message.lParam);
    // A window procedure that leaves its update region alone would get WM_PAINT for ever; what
    // was invalid before it ran counts as painted, unless it invalidated again meanwhile.
    auto guard = m_device.scheduler().lock();
    if (auto* window = m_windows.window_locked(message.hwnd); window && window->invalidations == before) {
        window->update.clear();
        window->erase_pending = false;
    }
    return result;
}

LRESULT MessageRouter::call_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    WNDPROC proc = nullptr;
    // The procedure is read under the window manager's access and called outside it; a missing
    // window or procedure yields 0.
    m_windows.with_window(hwnd, [&](Window& window) { proc = window.proc; });
    if (!proc)
        return 0;
    return proc(hwnd, message, wparam, lparam);
}

void MessageRouter::post_quit(int exit_code)
{
    auto& me = self();
    auto guard = m_device.scheduler().lock();
    // Creates the caller's queue if needed, so a quit can be posted before any other use of the
    // window system.
    own_queue_locked(me).post_quit(exit_code);
}

bool MessageRouter::in_send()
{
    auto& me = self();
    auto guard = m_device.scheduler().lock();
    auto* queue = queue_locked(me.id());
    // False for a thread without a queue.
    return queue && queue->send_depth > 0;
}

MSG MessageRouter::last_message()
{
    auto& me = self();
    auto guard = m_device.scheduler().lock();
    auto* queue = queue_locked(me.id());
    // A thread without a queue gets a zeroed MSG.
    return queue ? queue->last_message : MSG {};
}

UINT MessageRouter::register_message(std::u16string_view name)
{
    // Names are case-folded, so "Foo" and "FOO" get the same number.
    std::u16string key;
    for (char16_t c : name)
        key.push_back(fold_case(c));
    auto guard = m_device.scheduler().lock();
    if (auto it = m_registered.find(key); it != m_registered.end())
        return it->second;
    if (m_next_registered >= reserved_first && m_next_registered <= reserved_last)
        m_next_registered = reserved_last + 1;
    // Once the counter passes 0xFFFF, every new name gets 0, while names already registered keep
    // their numbers.
    if (m_next_registered > registered_last)
        return 0;
    UINT number = m_next_registered++;
    m_registered.emplace(std::move(key), number);
    return number;
}

UINT_PTR MessageRouter::set_timer(HWND hwnd, UINT_PTR id, UINT period, TIMERPROC proc, DWORD& error)
{
    auto& me = self();
    // Zero would make a timer that never lets the clock move.
    period = std::max<UINT>(period, 1);
    Scheduler::TimerId old_scheduled = 0;
    DWORD thread_id = me.id();
    uint64_t generation = 0;
    uint64_t due = 0;
    {
        auto guard = m_device.scheduler().lock();
        ThreadQueue* queue = nullptr;
        if (hwnd) {
            // Any thread may set a window's timer; it ticks on the window's own thread.
            auto* window = m_windows.window_locked(hwnd);
            queue = window ? queue_locked(window->thread_id) : nullptr;
            if (!queue) {
                error = ERROR_INVALID_WINDOW_HANDLE;
                return 0;
            }
            thread_id = window->thread_id;
        } else {
            queue = &own_queue_locked(me);
            // A thread timer keeps its id only if that id already exists on the caller's queue;
            // otherwise it gets the next number, starting from 0x1000, whatever id was asked for.
            if (!id || !queue->find_timer(nullptr, id))
                id = m_next_thread_timer++;
        }
        // Each set gets a new generation, so ticks and arms from the timer's previous setting see
        // a mismatch and do nothing.
        generation = m_next_generation++;
        due = m_device.clock().now_ms() + period;
        if (auto* timer = queue->find_timer(hwnd, id)) {
            old_scheduled = timer->scheduled;
            *timer = { hwnd, id, period, proc, generation, 0, false };
        } else {
            queue->add_timer({ hwnd, id, period, proc, generation, 0, false });
        }
    }
    if (old_scheduled)
        m_device.scheduler().cancel(old_scheduled);
    arm(thread_id, hwnd, id, generation, due);
    return id;
}

void MessageRouter::arm(DWORD thread_id, HWND hwnd, UINT_PTR id, uint64_t generation, uint64_t due)
{
    // Scheduled before taking the lock. If the timer was killed or set again meanwhile, the check
    // below finds another generation or no timer.
    auto scheduled = m_device.scheduler().schedule_at(due, [this, thread_id, hwnd, id, generation, due] {
        tick(thread_id, hwnd, id, generation, due);
    });
    auto guard = m_device.scheduler().lock();
    auto* queue = queue_locked(thread_id);
    auto* timer = queue ? queue->find_timer(hwnd, id) : nullptr;
    if (timer && timer->generation == generation) {
        timer->scheduled = scheduled;
        return;
    }
    // Killed or re-armed while this one was being scheduled.
    guard.unlock();
    m_device.scheduler().cancel(scheduled);
}

// Runs on the scheduler at the due time. A stale generation or a removed timer ends the chain
// without re-arming.
void MessageRouter::tick(DWORD thread_id, HWND hwnd, UINT_PTR id, uint64_t generation, uint64_t due)
{
    uint64_t next = 0;
    {
        auto guard = m_device.scheduler().lock();
        auto* queue = queue_locked(thread_id);
        auto* timer = queue ? queue->find_timer(hwnd, id) : nullptr;
        if (!timer || timer->generation != generation)
            return;
        timer->pending = true;
        timer->scheduled = 0;
        // The next due time is counted from the previous due time, not from now, so ticks do not
        // drift: a due of 1000 with period 250 gives 1250.
        next = due + timer->period;
        queue->note_timer_due();
    }
    arm(thread_id, hwnd, id, generation, next);
}

bool MessageRouter::kill_timer(HWND hwnd, UINT_PTR id)
{
    auto& me = self();
    std::optional<Timer> removed;
    {
        auto guard = m_device.scheduler().lock();
        ThreadQueue* queue = nullptr;
        // A window's timer is removed from its window's thread's queue, whichever thread kills it.
        if (hwnd) {
            auto* window = m_windows.window_locked(hwnd);
            queue = window ? queue_locked(window->thread_id) : nullptr;
        } else {
            queue = queue_locked(me.id());
        }
        if (queue)
            removed = queue->remove_timer(hwnd, id);
    }
    if (!removed)
        return false;
    // The scheduled entry is cancelled only after the lock is released.
    cancel_scheduled({ *removed });
    return true;
}

void MessageRouter::cancel_scheduled(const std::vector<Timer>& timers)
{
    for (auto& timer : timers) {
        // A scheduled id of 0 means nothing is scheduled on the scheduler.
        if (timer.scheduled)
            m_device.scheduler().cancel(timer.scheduled);
    }
}

} // namespace kivo
