// Activation, focus and capture, and the notices they send once the lock is released.

#include "platform/gwes/WindowManager.h"

#include "platform/kernel/Device.h"

#include <utility>

namespace kivo {

// Activates the top-level window of hwnd, or clears activation for null. The window is raised even
// if it is already active. WM_ACTIVATE goes to the old window with WA_INACTIVE and to the new one
// with `how`, collected in notices for delivery after the lock. Focus moves to the new window
// unless it already lies inside it.
void WindowManager::activate_locked(HWND hwnd, WORD how, std::vector<Notice>& notices)
{
    hwnd = hwnd ? top_level_of_locked(hwnd) : nullptr;
    auto* window = hwnd ? window_locked(hwnd) : nullptr;
    // An unknown or destroying window changes nothing.
    if (hwnd && (!window || window->destroying))
        return;
    HWND previous = m_active;
    if (window) {
        // The snapshot is taken before the raise, so expose_locked gets the window state from
        // before the change.
        auto before = snapshot_locked();
        place_locked(*window, HWND_TOP);
        expose_locked(before);
    }
    // Activating the active window only raises it and sends no notices.
    if (previous == hwnd)
        return;
    m_active = hwnd;
    // A previous window that no longer exists gets no notice.
    if (previous && window_locked(previous))
        notices.push_back({ previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd) });
    if (hwnd) {
        notices.push_back({ hwnd, WM_ACTIVATE, MAKEWPARAM(how, 0), reinterpret_cast<LPARAM>(previous) });
        // Focus already on a child of the new window stays there; otherwise the window itself
        // takes focus.
        if (top_level_of_locked(m_focus) != hwnd)
            m_focus = hwnd;
    }
}

// Chooses what becomes active when leaving goes away: its owner if the owner can take activation,
// otherwise the first qualifying window in m_top_levels.
void WindowManager::activate_next_locked(HWND leaving, std::vector<Notice>& notices)
{
    auto can_take = [&](HWND hwnd) {
        auto* window = window_locked(hwnd);
        return window && hwnd != leaving && !window->destroying && window->is_visible_flag() && window->is_enabled_flag()
            && !(window->ex_style & WS_EX_NOACTIVATE);
    };
    HWND next = nullptr;
    auto* leaving_window = window_locked(leaving);
    if (leaving_window && leaving_window->owner && can_take(leaving_window->owner))
        next = leaving_window->owner;
    for (HWND hwnd : m_top_levels) {
        if (!next && can_take(hwnd))
            next = hwnd;
    }
    if (next) {
        activate_locked(next, WA_ACTIVE, notices);
        return;
    }
    // With no candidate, leaving is told it is inactive only if it was active, and activation is
    // cleared.
    if (m_active == leaving && leaving)
        notices.push_back({ leaving, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0 });
    m_active = nullptr;
}

// Returns the window that was active before the call, even when the call changed nothing.
HWND WindowManager::activate(HWND hwnd, WORD how)
{
    std::vector<Notice> notices;
    HWND previous = nullptr;
    {
        auto guard = m_device.scheduler().lock();
        previous = m_active;
        activate_locked(hwnd, how, notices);
    }
    deliver(notices);
    return previous;
}

HWND WindowManager::active_window()
{
    auto guard = m_device.scheduler().lock();
    return m_active;
}

HWND WindowManager::set_focus(HWND hwnd)
{
    std::vector<Notice> notices;
    HWND previous = nullptr;
    {
        auto guard = m_device.scheduler().lock();
        // An unknown window is refused with null; a null hwnd clears the focus.
        if (hwnd && !window_locked(hwnd))
            return nullptr;
        previous = m_focus;
        if (previous == hwnd)
            return previous;
        m_focus = hwnd;
        // The old window's WM_KILLFOCUS names the new one, and the new window's WM_SETFOCUS names
        // the old.
        if (previous && window_locked(previous))
            notices.push_back({ previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0 });
        if (hwnd)
            notices.push_back({ hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0 });
    }
    deliver(notices);
    return previous;
}

HWND WindowManager::focus()
{
    auto guard = m_device.scheduler().lock();
    return m_focus;
}

HWND WindowManager::set_capture(HWND hwnd)
{
    std::vector<Notice> notices;
    HWND previous = nullptr;
    {
        auto guard = m_device.scheduler().lock();
        // Only a known window takes the capture; otherwise nothing changes and null is returned.
        if (!window_locked(hwnd))
            return nullptr;
        previous = m_capture;
        m_capture = hwnd;
        // Capturing again with the same window sends no WM_CAPTURECHANGED.
        if (previous && previous != hwnd && window_locked(previous))
            notices.push_back({ previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd) });
    }
    deliver(notices);
    return previous;
}

bool WindowManager::release_capture()
{
    std::vector<Notice> notices;
    {
        auto guard = m_device.scheduler().lock();
        HWND previous = std::exchange(m_capture, nullptr);
        if (previous && window_locked(previous))
            notices.push_back({ previous, WM_CAPTURECHANGED, 0, 0 });
    }
    deliver(notices);
    // Always reports success, even when no window held the capture.
    return true;
}

HWND WindowManager::capture()
{
    auto guard = m_device.scheduler().lock();
    return m_capture;
}

void WindowManager::deliver(std::vector<Notice>& notices)
{
    for (auto& notice : notices) {
        DWORD ignored = 0;
        // The router's result is discarded. Callers run this after releasing the scheduler's lock.
        m_router.notify(notice.hwnd, notice.message, notice.wparam, notice.lparam, ignored);
    }
    // The vector is emptied so its notices cannot be sent a second time.
    notices.clear();
}

} // namespace kivo
