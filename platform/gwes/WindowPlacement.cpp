// Showing, placing and enabling windows: the z-order of the top-level windows and of each
// window's children.

#include "platform/gwes/WindowManager.h"

#include "platform/kernel/Device.h"

#include <algorithm>

namespace kivo {

// Works in three steps so that window procedures run without the scheduler's lock. First it reads
// the window's state under the lock. Then it delivers WM_SHOWWINDOW unlocked. Finally it locks
// again and looks the window up afresh, because the procedure may have changed or destroyed it in
// between.
bool WindowManager::show_window(HWND hwnd, int command, bool& was_visible)
{
    // Only SW_HIDE and SW_MINIMIZE hide the window; every other command, including unknown values,
    // shows it.
    bool show = command != SW_HIDE && command != SW_MINIMIZE;
    bool child = false;
    bool wants_activation = false;
    {
        auto guard = m_device.scheduler().lock();
        auto* window = window_locked(hwnd);
        if (!window || window->destroying)
            return false;
        was_visible = window->is_visible_flag();
        child = window->is_child();
        // Whether to activate is decided from the state before WM_SHOWWINDOW; a window that is a
        // child, asks not to be activated, or is disabled is never activated here.
        wants_activation = show && !child && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE
            && !(window->ex_style & WS_EX_NOACTIVATE) && window->is_enabled_flag();
    }
    // WM_SHOWWINDOW goes out only when the visibility actually changes.
    if (show != was_visible) {
        std::vector<Notice> notice { { hwnd, WM_SHOWWINDOW, static_cast<WPARAM>(show), 0 } };
        deliver(notice);
    }
    std::vector<Notice> notices;
    {
        auto guard = m_device.scheduler().lock();
        auto* window = window_locked(hwnd);
        // The window vanished during WM_SHOWWINDOW; the call still reports success because the
        // request was accepted and the message sent.
        if (!window || window->destroying)
            return true;
        // The flag is read again because the procedure may already have shown or hidden the window
        // itself. The snapshot is taken before the flag flips, so expose_locked invalidates only
        // what changed: the window's own area when it is shown, or the windows beneath it when it
        // is hidden.
        if (show != window->is_visible_flag()) {
            auto before = snapshot_locked();
            if (show)
                window->style |= WS_VISIBLE;
            else
                window->style &= ~WS_VISIBLE;
            expose_locked(before);
        }
        // Hiding the active window passes activation on to another window, and a hidden window
        // loses the capture.
        if (!show && m_active == hwnd)
            activate_next_locked(hwnd, notices);
        if (!show && m_capture == hwnd)
            m_capture = nullptr;
        if (wants_activation)
            activate_locked(hwnd, WA_ACTIVE, notices);
    }
    // Notices from activation are delivered only after the lock is released.
    deliver(notices);
    return true;
}

// Windows owned by a top-most window are marked top-most. Top-most windows are then moved ahead of
// the rest, and owned windows are lifted above their owners.
void WindowManager::normalize_top_levels_locked()
{
    // Windows owned by a top-most window are top-most too.
    for (int pass = 0; pass < 4; ++pass) {
        // Each pass carries the top-most flag at least one more link down an owner chain, so four
        // passes are enough for chains up to four links deep.
        for (HWND hwnd : m_top_levels) {
            auto* window = window_locked(hwnd);
            auto* owner = window && window->owner ? window_locked(window->owner) : nullptr;
            if (owner && owner->is_topmost())
                window->ex_style |= WS_EX_TOPMOST;
        }
    }
    // The partition is stable, so each band keeps its order. A handle that no longer resolves to a
    // window falls into the normal band.
    std::stable_partition(m_top_levels.begin(), m_top_levels.end(), [this](HWND hwnd) {
        auto* window = window_locked(hwnd);
        return window && window->is_topmost();
    });
    // Owned windows stay above their owners.
    for (size_t guard = 0; guard < m_top_levels.size() * m_top_levels.size() + 1; ++guard) {
        bool moved = false;
        for (size_t i = 0; i < m_top_levels.size() && !moved; ++i) {
            auto* window = window_locked(m_top_levels[i]);
            if (!window || !window->owner)
                continue;
            // The owner is searched for only above the window. An owner that is already below it
            // needs no move. Example: [O, W] with W owned by O becomes [W, O].
            auto owner_at = std::find(m_top_levels.begin(), m_top_levels.begin() + i, window->owner);
            if (owner_at == m_top_levels.begin() + i)
                continue;
            HWND hwnd = m_top_levels[i];
            m_top_levels.erase(m_top_levels.begin() + i);
            m_top_levels.insert(owner_at, hwnd);
            moved = true;
        }
        if (!moved)
            break;
    }
}

// Places a child among its parent's children, where the first entry is the top. For a child,
// HWND_TOP, HWND_TOPMOST and HWND_NOTOPMOST all mean the front, and an unknown insert_after also
// lands it at the front.
void WindowManager::place_locked(Window& window, HWND insert_after)
{
    if (window.is_child()) {
        auto* parent = window_locked(window.parent);
        if (!parent)
            return;
        auto& siblings = parent->children;
        // The window is removed before any search, so it is never listed twice and never found as
        // its own insert_after.
        std::erase(siblings, window.hwnd);
        if (insert_after == HWND_BOTTOM) {
            siblings.push_back(window.hwnd);
        } else if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST) {
            siblings.insert(siblings.begin(), window.hwnd);
        } else {
            auto it = std::find(siblings.begin(), siblings.end(), insert_after);
            siblings.insert(it == siblings.end() ? siblings.begin() : it + 1, window.hwnd);
        }
        return;
    }
    std::erase(m_top_levels, window.hwnd);
    // Finds the first slot outside the top-most band, such as index 2 in [T1, T2, N1]. A dead
    // handle also ends the band.
    auto band_start = [&] {
        return std::find_if(m_top_levels.begin(), m_top_levels.end(), [this](HWND hwnd) {
            auto* other = window_locked(hwnd);
            return !other || !other->is_topmost();
        });
    };
    if (insert_after == HWND_TOPMOST) {
        window.ex_style |= WS_EX_TOPMOST;
        m_top_levels.insert(m_top_levels.begin(), window.hwnd);
    } else if (insert_after == HWND_NOTOPMOST) {
        window.ex_style &= ~WS_EX_TOPMOST;
        m_top_levels.insert(band_start(), window.hwnd);
    } else if (insert_after == HWND_TOP) {
        // HWND_TOP keeps the window in its own band, at the head of that band.
        m_top_levels.insert(window.is_topmost() ? m_top_levels.begin() : band_start(), window.hwnd);
    } else if (insert_after == HWND_BOTTOM) {
        window.ex_style &= ~WS_EX_TOPMOST;
        m_top_levels.push_back(window.hwnd);
    } else {
        auto it = std::find(m_top_levels.begin(), m_top_levels.end(), insert_after);
        auto* after = window_locked(insert_after);
        // An unknown or dead insert_after is treated like HWND_TOP.
        if (it == m_top_levels.end() || !after) {
            m_top_levels.insert(window.is_topmost() ? m_top_levels.begin() : band_start(), window.hwnd);
        } else {
            // The window joins the band of the one it goes below.
            if (after->is_topmost())
                window.ex_style |= WS_EX_TOPMOST;
            else
                window.ex_style &= ~WS_EX_TOPMOST;
            m_top_levels.insert(it + 1, window.hwnd);
        }
    }
    // Normalizing may override the requested slot, either by lifting owned windows above this one
    // or by making it top-most again because its owner is top-most.
    normalize_top_levels_locked();
}

bool WindowManager::set_window_pos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags)
{
    std::vector<Notice> notices;
    {
        auto guard = m_device.scheduler().lock();
        auto* window = window_locked(hwnd);
        if (!window || window->destroying)
            return false;
        // The snapshot is taken before the rectangle, order or visibility change, so expose_locked
        // can see everything that changes.
        auto before = snapshot_locked();
        RECT old_rect = window->rect;
        RECT rect = window->rect;
        if (!(flags & SWP_NOMOVE)) {
            // When moving, the old width and height are kept; right and bottom are computed before
            // left and top are overwritten. Example: {10,10,110,60} moved to x=20, y=5 gives
            // {20,5,120,55}.
            rect.right = x + window->width();
            rect.bottom = y + window->height();
            rect.left = x;
            rect.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            // A negative width or height becomes zero.
            rect.right = rect.left + std::max(width, 0);
            rect.bottom = rect.top + std::max(height, 0);
        }
        bool moved = rect.left != old_rect.left || rect.top != old_rect.top;
        bool sized = rect.right - rect.left != old_rect.right - old_rect.left || rect.bottom - rect.top != old_rect.bottom - old_rect.top;
        window->rect = rect;
        // Dropping the subtree from the snapshot makes expose_locked treat each member's whole
        // visible region as new, so the window and its descendants repaint completely.
        if (moved || sized) {
            // What a moved window shows is painted afresh at its new place.
            std::vector<HWND> subtree;
            collect_subtree_locked(hwnd, subtree);
            for (HWND member : subtree)
                before.erase(member);
        }
        if (!(flags & SWP_NOZORDER))
            place_locked(*window, insert_after);
        if (flags & SWP_SHOWWINDOW)
            window->style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW)
            window->style &= ~WS_VISIBLE;
        // With SWP_NOREDRAW nothing is invalidated, not even the windows that were uncovered.
        if (!(flags & SWP_NOREDRAW))
            expose_locked(before);
        if ((flags & SWP_HIDEWINDOW) && m_active == hwnd)
            activate_next_locked(hwnd, notices);
        // Visibility is tested after SWP_SHOWWINDOW has been applied, so a window shown by this
        // call can be activated in the same call.
        bool activate = !(flags & SWP_NOACTIVATE) && !(flags & SWP_HIDEWINDOW) && !window->is_child()
            && insert_after != HWND_BOTTOM && window->is_visible_flag() && window->is_enabled_flag()
            && !(window->ex_style & WS_EX_NOACTIVATE);
        if (activate)
            activate_locked(hwnd, WA_ACTIVE, notices);
        // The coordinates are cut to 16 bits each; x = -5 travels as 0xFFFB.
        if (moved)
            notices.push_back({ hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(rect.left), static_cast<WORD>(rect.top)) });
        if (sized)
            notices.push_back({ hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(rect.right - rect.left), static_cast<WORD>(rect.bottom - rect.top)) });
    }
    deliver(notices);
    return true;
}

// Reports through was_disabled the window's state before the call.
bool WindowManager::enable_window(HWND hwnd, bool enable, bool& was_disabled)
{
    std::vector<Notice> notices;
    {
        auto guard = m_device.scheduler().lock();
        auto* window = window_locked(hwnd);
        if (!window)
            return false;
        was_disabled = !window->is_enabled_flag();
        // The window is already in the requested state, so it succeeds without sending WM_ENABLE.
        if (was_disabled == !enable)
            return true;
        if (enable)
            window->style &= ~WS_DISABLED;
        else
            window->style |= WS_DISABLED;
        // A disabled window loses the capture.
        if (!enable && m_capture == hwnd)
            m_capture = nullptr;
        notices.push_back({ hwnd, WM_ENABLE, static_cast<WPARAM>(enable), 0 });
    }
    deliver(notices);
    return true;
}

bool WindowManager::set_text(HWND hwnd, std::u16string text)
{
    // Only the stored title changes; no message is sent and nothing is invalidated.
    return with_window(hwnd, [&](Window& window) { window.title = std::move(text); });
}

} // namespace kivo
