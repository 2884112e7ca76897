// The window system's window, class, painting and rectangle calls.

#include "platform/gwes/WindowManager.h"
#include "platform/include/gwes/GwesApi.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideCrt.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace kivo;

namespace {

// WM_ERASEBKGND goes with a context of the window, which the drawing layer makes.
void erase_background(HWND hwnd)
{
    // The erase flag is cleared before the message goes out, so anything that looks at the update
    // region while the erase is being handled finds no erase still pending.
    WindowManager::current().clear_erase(hwnd);
    // When the drawing layer supplies a send_erase hook it sends the message itself. Otherwise the
    // message goes out with zero in both parameters.
    if (auto painter = WindowManager::current().painter(); painter.send_erase)
        painter.send_erase(hwnd);
    else
        SendMessage(hwnd, WM_ERASEBKGND, 0, 0);
}

// Sets the thread's last error and hands back the given failure value, so a caller can report and
// return in one statement.
template<typename T>
T fail(DWORD error, T value)
{
    SetLastError(error);
    return value;
}

// Covers the most common failure in this file: a handle that names no window. BOOL callers return
// it directly. Int callers get 0 from it.
BOOL refused()
{
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

// Copies at most max_count - 1 characters and always writes a terminator. For example, a
// 10-character name with max_count 4 writes 3 characters and a zero, and returns 3. A null buffer
// or a count of zero or less writes nothing and returns 0.
int copy_text(const std::u16string& text, LPWSTR buffer, int max_count)
{
    if (!buffer || max_count <= 0)
        return 0;
    int count = std::min<int>(static_cast<int>(text.size()), max_count - 1);
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = 0;
    return count;
}

} // namespace

// The manager reports through error why registration failed. That value becomes the last error
// only when no atom comes back.
ATOM RegisterClass(const WNDCLASS* description)
{
    if (!description)
        return fail<ATOM>(ERROR_INVALID_PARAMETER, 0);
    DWORD error = 0;
    ATOM atom = WindowManager::current().register_class(*description, false, error);
    if (!atom)
        SetLastError(error);
    return atom;
}

// The instance argument is ignored. Only classes of the calling process can be removed, so naming
// a class the process does not own fails with class-does-not-exist.
BOOL UnregisterClass(LPCWSTR class_name, HINSTANCE)
{
    if (!class_name || !WindowManager::current().unregister_class(class_name))
        return fail<BOOL>(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
    return TRUE;
}

// The lookup prefers the calling process's class and falls back to a system class of that name.
// Fields the manager does not keep come back zero because the structure is cleared first.
// lpszClassName points at the caller's own string, not the stored name.
BOOL GetClassInfo(HINSTANCE, LPCWSTR class_name, LPWNDCLASS out)
{
    auto info = class_name ? WindowManager::current().class_info(class_name) : std::nullopt;
    if (!info || !out)
        return fail<BOOL>(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
    *out = {};
    out->style = info->style;
    out->lpfnWndProc = info->proc;
    out->hInstance = info->instance;
    out->hCursor = info->cursor;
    out->hbrBackground = info->background;
    out->lpszClassName = class_name;
    return TRUE;
}

HWND CreateWindowEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width, int height,
    HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    // The fields follow CREATESTRUCT's own order, which runs opposite to the argument order.
    // WM_CREATE later receives a copy of this same structure.
    CREATESTRUCT create { parameter, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), title, class_name, ex_style };
    DWORD error = 0;
    HWND hwnd = WindowManager::current().create_window(create, error);
    if (!hwnd)
        SetLastError(error);
    return hwnd;
}

HWND CreateWindow(LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
    HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    // Same as CreateWindowEx with no extended style.
    return CreateWindowEx(0, class_name, title, style, x, y, width, height, parent, menu, instance, parameter);
}

BOOL DestroyWindow(HWND hwnd)
{
    DWORD error = 0;
    // The manager's error is an invalid handle, or access denied when a different thread created
    // the window.
    if (!WindowManager::current().destroy_window(hwnd, error))
        return fail<BOOL>(error, FALSE);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    // A null handle is answered without taking the scheduler lock.
    return hwnd && WindowManager::current().is_window(hwnd);
}

BOOL IsWindowVisible(HWND hwnd)
{
    // True only if this window and every parent up to its top-level window have the visible flag
    // and none is being destroyed.
    return WindowManager::current().is_visible(hwnd);
}

BOOL IsWindowEnabled(HWND hwnd)
{
    bool enabled = false;
    // Reads only the window's own flag. A child of a disabled parent still reports enabled here,
    // and an invalid handle reports FALSE.
    WindowManager::current().with_window(hwnd, [&](Window& window) { enabled = window.is_enabled_flag(); });
    return enabled;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool was_disabled = false;
    // The result is whether the window was disabled before the call, not whether the call worked.
    // FALSE therefore also comes back for an invalid handle, with the last error set in that case.
    if (!WindowManager::current().enable_window(hwnd, enable, was_disabled))
        return refused();
    return was_disabled;
}

BOOL ShowWindow(HWND hwnd, int command)
{
    bool was_visible = false;
    // Like EnableWindow, the result is the previous visibility rather than success.
    if (!WindowManager::current().show_window(hwnd, command, was_visible))
        return refused();
    return was_visible;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags)
{
    if (!WindowManager::current().set_window_pos(hwnd, insert_after, x, y, width, height, flags))
        return refused();
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // Keeps the z-order and activation unchanged. A FALSE repaint becomes SWP_NOREDRAW.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd)
{
    // The zero coordinates and size are not used because SWP_NOMOVE and SWP_NOSIZE are set. Only
    // the z-order changes.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    RECT result {};
    // The rectangle is in screen coordinates. For a child, the offsets of every ancestor are added
    // in.
    if (!rect || !WindowManager::current().screen_rect(hwnd, result))
        return refused();
    *rect = result;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!rect)
        return refused();
    // The client area is taken to be the whole window, placed at the origin, with no frame or
    // caption subtracted.
    return WindowManager::current().with_window(hwnd, [&](Window& window) { *rect = { 0, 0, window.width(), window.height() }; }) ? TRUE : refused();
}

// Because the client area is the whole window, the client origin is the window's screen top-left.
// For a window at screen (30,40), the point (5,5) becomes (35,45).
BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    RECT rect {};
    if (!point || !WindowManager::current().screen_rect(hwnd, rect))
        return refused();
    point->x += rect.left;
    point->y += rect.top;
    return TRUE;
}

// The inverse of ClientToScreen: for the same window, (35,45) becomes (5,5).
BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    RECT rect {};
    if (!point || !WindowManager::current().screen_rect(hwnd, rect))
        return refused();
    point->x -= rect.left;
    point->y -= rect.top;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    RECT from_rect {};
    RECT to_rect {};
    // A null or invalid handle leaves its rectangle zero, which means screen coordinates.
    if (from)
        WindowManager::current().screen_rect(from, from_rect);
    if (to)
        WindowManager::current().screen_rect(to, to_rect);
    // Example: from at screen (10,10) and to at (4,6) give dx 6 and dy 4, and each point moves by
    // that amount.
    int dx = from_rect.left - to_rect.left;
    int dy = from_rect.top - to_rect.top;
    // With a null array no point is moved, but the offset is still computed and returned.
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // dx goes in the low word and dy in the high word. Each is cut to 16 bits, so negative offsets
    // come back as their low 16 bits.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL SetWindowText(HWND hwnd, LPCWSTR text)
{
    // A null text is sent as an empty string. Success is whatever nonzero value the WM_SETTEXT
    // handler returns.
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPWSTR buffer, int max_count)
{
    // A negative max_count is sent as 0, so it does not turn into a huge unsigned count.
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(std::max(max_count, 0)), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetClassName(HWND hwnd, LPWSTR buffer, int max_count)
{
    int count = 0;
    // Reads the name straight from the window's class with no message sent. An invalid handle
    // returns 0 through refused.
    if (!WindowManager::current().with_window(hwnd, [&](Window& window) { count = copy_text(window.window_class->name, buffer, max_count); }))
        return refused();
    return count;
}

HWND FindWindow(LPCWSTR class_name, LPCWSTR title)
{
    // A null pointer means "any". A non-null empty string is passed on as a real value to match
    // against.
    std::u16string class_text = class_name ? class_name : u"";
    std::u16string title_text = title ? title : u"";
    return WindowManager::current().find_window(class_name ? &class_text : nullptr, title ? &title_text : nullptr);
}

HWND GetParent(HWND hwnd)
{
    HWND result = nullptr;
    // A child reports its parent. A top-level window reports its owner, which is null when it has
    // none.
    if (!WindowManager::current().with_window(hwnd, [&](Window& window) { result = window.is_child() ? window.parent : window.owner; }))
        return fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    return result;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    return WindowManager::current().relation(hwnd, relation);
}

HWND GetDlgItem(HWND hwnd, int id)
{
    // Searches only the direct children of hwnd, so a control nested deeper is not found.
    return WindowManager::current().dialog_item(hwnd, id);
}

int GetDlgCtrlID(HWND hwnd)
{
    int id = 0;
    // The id of a child is the hMenu value given at creation. An invalid handle gives 0.
    WindowManager::current().with_window(hwnd, [&](Window& window) { id = static_cast<int>(window.id); });
    return id;
}

HWND WindowFromPoint(POINT point)
{
    return WindowManager::current().window_from_point(point);
}

HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    // The point is in the parent's client coordinates. The result is null when the point lies
    // outside, otherwise the first child whose rectangle holds it, with no visibility test, or the
    // parent itself.
    return WindowManager::current().child_from_point(parent, point);
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    for (;;) {
        HWND up = nullptr;
        bool child = false;
        // An invalid handle leaves child false, so the walk ends with FALSE. It also ends at the
        // first top-level window reached before parent is found.
        WindowManager::current().with_window(hwnd, [&](Window& window) {
            child = window.is_child();
            up = window.parent;
        });
        if (!child)
            return FALSE;
        if (up == parent)
            return TRUE;
        hwnd = up;
    }
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    LONG_PTR value = 0;
    bool known = true;
    // Two flags keep an invalid handle apart from an unknown index, so each failure sets its own
    // last error.
    bool found = WindowManager::current().with_window(hwnd, [&](Window& window) {
        switch (index) {
        case GWL_WNDPROC:
            value = reinterpret_cast<LONG_PTR>(window.proc);
            break;
        case GWL_HINSTANCE:
            value = reinterpret_cast<LONG_PTR>(window.instance);
            break;
        case GWL_HWNDPARENT:
            value = reinterpret_cast<LONG_PTR>(window.is_child() ? window.parent : window.owner);
            break;
        case GWL_STYLE:
            // Going through LONG sign-extends the 32-bit style. A style with its top bit set
            // therefore reads back negative.
            value = static_cast<LONG>(window.style);
            break;
        case GWL_EXSTYLE:
            value = static_cast<LONG>(window.ex_style);
            break;
        case GWL_USERDATA:
            value = window.user_data;
            break;
        case GWL_ID:
            value = window.id;
            break;
        default:
            known = false;
        }
    });
    if (!found)
        return fail<LONG_PTR>(ERROR_INVALID_WINDOW_HANDLE, 0);
    if (!known)
        return fail<LONG_PTR>(ERROR_INVALID_PARAMETER, 0);
    return value;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    LONG_PTR previous = 0;
    bool known = true;
    bool found = WindowManager::current().with_window(hwnd, [&](Window& window) {
        switch (index) {
        case GWL_WNDPROC:
            // The new procedure takes effect for the next message. The old one is returned so the
            // caller can chain to it.
            previous = reinterpret_cast<LONG_PTR>(std::exchange(window.proc, reinterpret_cast<WNDPROC>(value)));
            break;
        case GWL_STYLE:
            // Visibility and the enabled state change through their own calls.
            previous = static_cast<LONG>(window.style);
            // Example: a visible window given a value without WS_VISIBLE stays visible, and a
            // WS_DISABLED bit in value is ignored.
            window.style = (static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED)) | (window.style & (WS_VISIBLE | WS_DISABLED));
            break;
        case GWL_EXSTYLE:
            previous = static_cast<LONG>(window.ex_style);
            // Unlike the style, every extended style bit is replaced.
            window.ex_style = static_cast<DWORD>(value);
            break;
        case GWL_USERDATA:
            previous = std::exchange(window.user_data, value);
            break;
        case GWL_ID:
            previous = std::exchange(window.id, value);
            break;
        default:
            known = false;
        }
    });
    if (!found)
        return fail<LONG_PTR>(ERROR_INVALID_WINDOW_HANDLE, 0);
    if (!known)
        return fail<LONG_PTR>(ERROR_INVALID_PARAMETER, 0);
    return previous;
}

LONG GetWindowLong(HWND hwnd, int index)
{
    // Truncates to 32 bits. A stored pointer or large value loses its upper half here.
    return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    if (index == GWL_WNDPROC) {
        // A procedure does not fit in 32 bits on this host: SetWindowLongPtr carries it.
        OutputDebugString(u"SetWindowLong: GWL_WNDPROC needs SetWindowLongPtr\r\n");
        return fail<LONG>(ERROR_INVALID_PARAMETER, 0);
    }
    // The 32-bit value widens to LONG_PTR, and the previous value is cut back to 32 bits.
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD process_id)
{
    DWORD thread = 0;
    DWORD process = 0;
    // For an invalid handle both ids stay 0, and 0 is still written to process_id.
    WindowManager::current().with_window(hwnd, [&](Window& window) {
        thread = window.thread_id;
        process = window.process_id;
    });
    if (process_id)
        *process_id = process;
    return thread;
}

HWND SetForegroundWindow(HWND hwnd)
{
    // Returns the window itself rather than the previous one. An invalid handle returns null
    // without setting the last error.
    if (!IsWindow(hwnd))
        return nullptr;
    WindowManager::current().activate(hwnd, WA_ACTIVE);
    return hwnd;
}

HWND GetForegroundWindow()
{
    return WindowManager::current().active_window();
}

HWND SetActiveWindow(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    // Returns whatever the manager's activate gives back for this window.
    return WindowManager::current().activate(hwnd, WA_ACTIVE);
}

HWND GetActiveWindow()
{
    // The active window as the calling thread sees it: only its own.
    HWND active = WindowManager::current().active_window();
    // The window's creating thread decides ownership. A window of another thread reads as no
    // active window.
    DWORD thread = active ? GetWindowThreadProcessId(active, nullptr) : 0;
    return thread == GetCurrentThreadId() ? active : nullptr;
}

HWND SetFocus(HWND hwnd)
{
    // A null handle is allowed through to the manager. Only a non-null handle that names no window
    // is refused.
    if (hwnd && !IsWindow(hwnd))
        return fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    return WindowManager::current().set_focus(hwnd);
}

HWND GetFocus()
{
    return WindowManager::current().focus();
}

HWND SetCapture(HWND hwnd)
{
    // No handle check happens here. Validation, if any, is the manager's.
    return WindowManager::current().set_capture(hwnd);
}

BOOL ReleaseCapture()
{
    return WindowManager::current().release_capture();
}

HWND GetCapture()
{
    return WindowManager::current().capture();
}

HICON SetIcon(HWND hwnd, WPARAM kind, HICON icon)
{
    return reinterpret_cast<HICON>(SendMessage(hwnd, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon)));
}

HWND GetDesktopWindow()
{
    // The desktop is not a window of ours; programs only use it as "no owner".
    return nullptr;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    // A null handle invalidates every top-level window in full, with children. The rect argument
    // is ignored in that case.
    if (!hwnd) {
        for (HWND top : WindowManager::current().top_level_windows())
            WindowManager::current().invalidate(top, nullptr, erase, true);
        return TRUE;
    }
    // The final true carries the invalidation to child windows as well.
    return WindowManager::current().invalidate(hwnd, rect, erase, true) ? TRUE : refused();
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    return WindowManager::current().validate(hwnd, rect) ? TRUE : refused();
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return refused();
    // Paints at once instead of waiting for the queue, and includes children.
    WindowManager::current().update_window(hwnd, true);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase)
{
    // Peeking leaves the update region in place, so a later WM_PAINT still sees it.
    auto update = WindowManager::current().peek_update_region(hwnd);
    if (!update)
        return refused();
    // The bounds are written even when the region holds no rectangles.
    if (rect)
        *rect = update->bounds;
    if (update->rects.empty())
        return FALSE;
    // The background is erased only when the caller asks and an erase is pending. erase_background
    // then clears the pending flag.
    if (erase && update->erase)
        erase_background(hwnd);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    if (region) {
        // FIXME: region objects belong to the drawing layer, which the window system cannot see; the
        // whole client area is meant.
        OutputDebugString(u"RedrawWindow: a region is taken as the whole window\r\n");
        rect = nullptr;
    }
    if (!IsWindow(hwnd))
        return refused();
    // RDW_ALLCHILDREN wins over RDW_NOCHILDREN. With neither flag, children are included.
    bool children = (flags & RDW_ALLCHILDREN) || !(flags & RDW_NOCHILDREN);
    if (flags & RDW_INVALIDATE)
        WindowManager::current().invalidate(hwnd, rect, flags & RDW_ERASE, children);
    if (flags & RDW_VALIDATE)
        WindowManager::current().validate(hwnd, rect);
    // Runs after the invalidation, so RDW_ERASE together with RDW_NOERASE leaves no erase pending.
    if (flags & RDW_NOERASE)
        WindowManager::current().clear_erase(hwnd);
    // The background is erased before the update below, so painting draws over an erased area.
    if (flags & (RDW_ERASENOW | RDW_UPDATENOW)) {
        auto update = WindowManager::current().peek_update_region(hwnd);
        if (update && update->erase && !update->rects.empty())
            erase_background(hwnd);
    }
    if (flags & RDW_UPDATENOW)
        WindowManager::current().update_window(hwnd, children);
    return TRUE;
}

// The redraw flag is ignored. A null info, an unknown bar or an invalid handle all return 0.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL)
{
    if (!info || (bar != SB_HORZ && bar != SB_VERT))
        return 0;
    int position = 0;
    WindowManager::current().with_window(hwnd, [&](Window& window) {
        // SB_HORZ and SB_VERT serve directly as indexes into the window's two bars.
        auto& current = window.scroll[bar];
        if (info->fMask & SIF_RANGE) {
            current.nMin = info->nMin;
            current.nMax = info->nMax;
        }
        if (info->fMask & SIF_PAGE)
            current.nPage = info->nPage;
        if (info->fMask & SIF_POS)
            current.nPos = info->nPos;
        // The position stays where a page still fits.
        int last = current.nMax - std::max<int>(static_cast<int>(current.nPage) - 1, 0);
        current.nPos = std::clamp(current.nPos, current.nMin, std::max(current.nMin, last));
        position = current.nPos;
    });
    return position;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info)
{
    if (!info || (bar != SB_HORZ && bar != SB_VERT))
        return FALSE;
    // Returns with_window's result, so an invalid handle gives FALSE and leaves info untouched.
    return WindowManager::current().with_window(hwnd, [&](Window& window) {
        auto& current = window.scroll[bar];
        UINT mask = info->fMask;
        if (mask & SIF_RANGE) {
            info->nMin = current.nMin;
            info->nMax = current.nMax;
        }
        if (mask & SIF_PAGE)
            info->nPage = current.nPage;
        if (mask & SIF_POS)
            info->nPos = current.nPos;
        if (mask & SIF_TRACKPOS)
            info->nTrackPos = current.nPos;
    });
}

int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw)
{
    // The old position is read before the change, so the clamped new value is not what comes back.
    int previous = GetScrollPos(hwnd, bar);
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0 };
    SetScrollInfo(hwnd, bar, &info, redraw);
    return previous;
}

int GetScrollPos(HWND hwnd, int bar)
{
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0 };
    // A failed read leaves nPos at its zero start value, so a bad handle or bar gives 0.
    GetScrollInfo(hwnd, bar, &info);
    return info.nPos;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw)
{
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0 };
    // Returns TRUE even when the handle or bar is invalid.
    SetScrollInfo(hwnd, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minimum, LPINT maximum)
{
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0 };
    if (!GetScrollInfo(hwnd, bar, &info))
        return FALSE;
    if (minimum)
        *minimum = info.nMin;
    if (maximum)
        *maximum = info.nMax;
    return TRUE;
}

int GetSystemMetrics(int index)
{
    // The sizes are fixed values. Only the screen dimensions come from the manager's constants,
    // and an unknown index gives 0.
    switch (index) {
    case SM_CXSCREEN:
        return WindowManager::screen_width;
    case SM_CYSCREEN:
        return WindowManager::screen_height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 13;
    case SM_CYCAPTION:
        return 26;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 8;
    default:
        return 0;
    }
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = { left, top, right, bottom };
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect)
{
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT to, const RECT* from)
{
    if (!to || !from)
        return FALSE;
    *to = *from;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect)
{
    // A null pointer counts as empty.
    return !rect || Region::is_empty(*rect);
}

BOOL PtInRect(const RECT* rect, POINT point)
{
    // Right and bottom are exclusive: a point with x equal to right is outside.
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    *rect = { rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy };
    return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    *rect = { rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy };
    return TRUE;
}

BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    *out = Region::intersection(*a, *b);
    return !Region::is_empty(*out);
}

BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    // An empty input is left out instead of stretching the union. The union of an empty rectangle
    // and {1,1,3,3} is {1,1,3,3}, not a box that starts at the origin.
    if (Region::is_empty(*a)) {
        *out = *b;
    } else if (Region::is_empty(*b)) {
        *out = *a;
    } else {
        *out = { std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom) };
    }
    return !Region::is_empty(*out);
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
