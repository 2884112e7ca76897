// Creating and destroying windows.

#include "platform/gwes/WindowManager.h"

#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"

#include <algorithm>
#include <utility>

namespace kivo {

namespace {

// A creation hook and its context, waiting for the next window that this thread creates.
struct PendingHook {
    CreationHook hook = nullptr;
    void* context = nullptr;
};
// Being thread_local, a hook set on one thread fires only for a window that the same thread
// creates.
thread_local PendingHook t_creation_hook;

} // namespace

// The window is built and linked under the scheduler lock. The lock is released before the hook
// and WM_CREATE run, because both run application code that may call back into the manager.
HWND WindowManager::create_window(const CREATESTRUCT& create, DWORD& error)
{
    auto& me = calling_thread();
    HWND hwnd = nullptr;
    bool child = create.style & WS_CHILD;
    {
        auto guard = m_device.scheduler().lock();
        // A class of the calling process is preferred over a system class with the same name.
        auto window_class = find_class_locked(create.lpszClass ? create.lpszClass : u"", me.process().id());
        if (!window_class) {
            error = ERROR_CANNOT_FIND_WND_CLASS;
            return nullptr;
        }
        Window* parent = nullptr;
        if (create.hwndParent) {
            parent = window_locked(create.hwndParent);
            if (!parent) {
                error = ERROR_INVALID_WINDOW_HANDLE;
                return nullptr;
            }
        }
        if (child && !parent) {
            error = ERROR_TLW_WITH_WSCHILD;
            return nullptr;
        }
        auto window = std::make_shared<Window>();
        // Handles come from a counter that only grows here, by four for each window.
        hwnd = reinterpret_cast<HWND>(m_next_handle);
        m_next_handle += 4;
        window->hwnd = hwnd;
        window->window_class = window_class;
        window->title = create.lpszName ? create.lpszName : u"";
        // Shown below, once WM_CREATE has been handled.
        window->style = static_cast<DWORD>(create.style) & ~WS_VISIBLE;
        window->ex_style = create.dwExStyle;
        // CW_USEDEFAULT puts the window at the origin and makes it the full screen size.
        int x = create.x == CW_USEDEFAULT ? 0 : create.x;
        int y = create.y == CW_USEDEFAULT ? 0 : create.y;
        int cx = create.cx == CW_USEDEFAULT ? screen_width : create.cx;
        int cy = create.cy == CW_USEDEFAULT ? screen_height : create.cy;
        // A negative width or height becomes an empty rectangle instead of an inverted one.
        window->rect = { x, y, x + std::max(cx, 0), y + std::max(cy, 0) };
        window->proc = window_class->proc;
        window->instance = create.hInstance;
        window->thread_id = me.id();
        window->process_id = me.process().id();
        for (auto& bar : window->scroll)
            bar.cbSize = sizeof(SCROLLINFO);
        if (child) {
            window->parent = create.hwndParent;
            window->id = reinterpret_cast<LONG_PTR>(create.hMenu);
            // New windows go to the front of the sibling list, which the hit tests search first.
            parent->children.insert(parent->children.begin(), hwnd);
        } else {
            // The owner is the top-level window above the given parent, so a child passed as
            // parent makes its top-level window the owner.
            window->owner = parent ? top_level_of_locked(create.hwndParent) : nullptr;
            m_top_levels.insert(m_top_levels.begin(), hwnd);
        }
        m_windows.emplace(hwnd, std::move(window));
        if (!child)
            normalize_top_levels_locked();
        // Gives the creating thread a message queue if it lacks one, so messages for the new
        // window have somewhere to go.
        m_router.own_queue_locked(me);
    }
    // std::exchange empties the pending hook, so it fires once and before WM_CREATE.
    if (auto pending = std::exchange(t_creation_hook, {}); pending.hook)
        pending.hook(hwnd, pending.context);
    // WM_CREATE receives a copy, so a handler that writes through the pointer cannot touch the
    // caller's const structure.
    CREATESTRUCT copy = create;
    // A handler that returns -1 vetoes creation: the window is destroyed again and the call
    // reports invalid parameter.
    if (m_router.call_window_proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&copy)) == -1) {
        DWORD ignored = 0;
        destroy_window(hwnd, ignored);
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    if (create.style & WS_VISIBLE) {
        bool was_visible = false;
        // A child is shown without activation, and a top-level window with it.
        show_window(hwnd, child ? SW_SHOWNA : SW_SHOW, was_visible);
    }
    return hwnd;
}

void hook_next_creation(CreationHook hook, void* context)
{
    t_creation_hook = { hook, context };
}

// Collects in preorder, each window before its descendants. Walking the list backwards therefore
// reaches children before their parents.
void WindowManager::collect_subtree_locked(HWND hwnd, std::vector<HWND>& out)
{
    auto* window = window_locked(hwnd);
    if (!window)
        return;
    out.push_back(hwnd);
    for (HWND child : window->children)
        collect_subtree_locked(child, out);
}

void WindowManager::unlink_locked(Window& window)
{
    if (window.is_child()) {
        if (auto* parent = window_locked(window.parent))
            std::erase(parent->children, window.hwnd);
    } else {
        std::erase(m_top_levels, window.hwnd);
    }
}

// Removes every trace of one window: its posted messages, its place in a list, and its active,
// focus, capture and owner references. Its timers are returned so the caller can cancel them after
// releasing the lock.
std::vector<Timer> WindowManager::forget_locked(HWND hwnd)
{
    auto* window = window_locked(hwnd);
    if (!window)
        return {};
    std::vector<Timer> timers;
    if (auto* queue = m_router.queue_locked(window->thread_id)) {
        timers = queue->remove_timers_of(hwnd);
        queue->drop_posted_for(hwnd);
    }
    unlink_locked(*window);
    if (m_active == hwnd)
        m_active = nullptr;
    if (m_focus == hwnd)
        m_focus = nullptr;
    if (m_capture == hwnd)
        m_capture = nullptr;
    // Windows it owned are unowned now (they are normally gone already).
    for (auto& [other, other_window] : m_windows) {
        if (other_window->owner == hwnd)
            other_window->owner = nullptr;
    }
    m_windows.erase(hwnd);
    return timers;
}

bool WindowManager::destroy_window(HWND hwnd, DWORD& error)
{
    auto& me = calling_thread();
    std::vector<HWND> owned;
    {
        auto guard = m_device.scheduler().lock();
        auto* window = window_locked(hwnd);
        if (!window) {
            error = ERROR_INVALID_WINDOW_HANDLE;
            return false;
        }
        // Only the creating thread may destroy a window. Other threads get access denied.
        if (window->thread_id != me.id()) {
            error = ERROR_ACCESS_DENIED;
            return false;
        }
        // A nested call for a window already being torn down, for example from its WM_DESTROY
        // handler, reports success and does nothing.
        if (window->destroying)
            return true;
        for (HWND top : m_top_levels) {
            if (auto* other = window_locked(top); other && other->owner == hwnd)
                owned.push_back(top);
        }
    }
    // Owned windows go first, each on its own thread's terms.
    for (HWND owned_window : owned) {
        DWORD ignored = 0;
        // An owned window that this thread may not destroy is torn down quietly, with no messages
        // sent.
        if (!destroy_window(owned_window, ignored)) {
            std::vector<Timer> timers;
            std::vector<Notice> notices;
            {
                auto guard = m_device.scheduler().lock();
                quietly_destroy_locked(owned_window, timers, notices);
            }
            cancel_timers(timers);
            deliver(notices);
        }
    }

    std::vector<HWND> subtree;
    std::vector<Notice> notices;
    {
        auto guard = m_device.scheduler().lock();
        auto* window = window_locked(hwnd);
        // The lock was dropped while owned windows were destroyed, so the window is looked up and
        // checked again.
        if (!window || window->destroying)
            return true;
        // The snapshot is taken before the window is hidden, so expose_locked can work out what
        // was uncovered.
        auto before = snapshot_locked();
        collect_subtree_locked(hwnd, subtree);
        for (HWND member : subtree)
            window_locked(member)->destroying = true;
        window->style &= ~WS_VISIBLE;
        expose_locked(before);
        if (m_active == hwnd)
            activate_next_locked(hwnd, notices);
        if (std::find(subtree.begin(), subtree.end(), m_capture) != subtree.end())
            m_capture = nullptr;
        if (std::find(subtree.begin(), subtree.end(), m_focus) != subtree.end())
            m_focus = nullptr;
    }
    deliver(notices);
    // WM_DESTROY goes to parents before children. WM_NCDESTROY then goes to children before
    // parents.
    for (HWND member : subtree)
        m_router.call_window_proc(member, WM_DESTROY, 0, 0);
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
        m_router.call_window_proc(*it, WM_NCDESTROY, 0, 0);
    std::vector<Timer> timers;
    {
        auto guard = m_device.scheduler().lock();
        // Forgetting children first lets each one unlink from a parent that still exists.
        for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
            auto removed = forget_locked(*it);
            timers.insert(timers.end(), removed.begin(), removed.end());
        }
    }
    cancel_timers(timers);
    return true;
}

// Destroys with no WM_DESTROY or WM_NCDESTROY. It is used for owned windows of another thread and
// for windows left behind when a thread ends.
void WindowManager::quietly_destroy_locked(HWND hwnd, std::vector<Timer>& timers, std::vector<Notice>& notices)
{
    auto* window = window_locked(hwnd);
    if (!window)
        return;
    std::vector<HWND> owned;
    for (HWND top : m_top_levels) {
        if (auto* other = window_locked(top); other && other->owner == hwnd)
            owned.push_back(top);
    }
    for (HWND owned_window : owned)
        quietly_destroy_locked(owned_window, timers, notices);
    // The recursion removes entries from the map, so the window is looked up again. If it is
    // already gone, there is nothing left to do.
    window = window_locked(hwnd);
    if (!window)
        return;
    auto before = snapshot_locked();
    std::vector<HWND> subtree;
    collect_subtree_locked(hwnd, subtree);
    for (HWND member : subtree)
        window_locked(member)->destroying = true;
    window->style &= ~WS_VISIBLE;
    expose_locked(before);
    if (m_active == hwnd) {
        // The window is gone without a word: nobody tells it that it is inactive.
        m_active = nullptr;
        activate_next_locked(hwnd, notices);
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        auto removed = forget_locked(*it);
        timers.insert(timers.end(), removed.begin(), removed.end());
    }
}

} // namespace kivo
