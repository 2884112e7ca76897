/*
 * Gives each window a C++ object and routes the window's messages to that object's virtual
 * handlers. Attach or SubclassWindow binds an object to a window by recording it in the device's
 * HandleMaps. SubclassWindow also swaps the window procedure for mfc_window_proc. CreateEx does
 * the same binding during creation through a one-shot creation hook, so the new window's later
 * messages reach the object. mfc_window_proc finds the object, records the message in a
 * thread-local slot for Default and ReflectLastMsg, calls WindowProc to unpack it into On* calls,
 * and on WM_NCDESTROY unbinds the object and hands it to PostNcDestroy.
 */
#include "platform/include/mfc/CWnd.h"

#include "platform/gwes/CreationHook.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/mfc/CDC.h"
#include "platform/include/mfc/CFont.h"
#include "platform/mfc/HandleMaps.h"

#include <algorithm>
#include <memory>
#include <utility>

using namespace kivo;

namespace {

// The message being handled by the calling thread, for Default().
struct CurrentMessage {
    CWnd* window = nullptr;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
};
// Each thread has its own slot, so messages handled on different threads never mix; outside any
// handler it holds zeros, and Default then passes message 0.
thread_local CurrentMessage t_current;

// Saves the slot on entry and restores it on exit, so after a handler sends a nested message,
// Default still sees the outer message, e.g. WM_PAINT again rather than a WM_SIZE sent from inside
// it.
class MessageScope {
public:
    MessageScope(CWnd* window, UINT message, WPARAM wparam, LPARAM lparam)
        : m_saved(t_current)
    {
        t_current = { window, message, wparam, lparam };
    }
    ~MessageScope() { t_current = m_saved; }

private:
    CurrentMessage m_saved;
};

// Creation hook callback: the context is the object CreateEx passed, and subclassing here binds it
// to the new handle while CreateWindowEx is still running.
void attach_on_creation(HWND hwnd, void* context)
{
    auto* window = static_cast<CWnd*>(context);
    window->SubclassWindow(hwnd);
}

} // namespace

// A window's object made on demand for a window that has none.
class CWndTemporary final : public CWnd {
public:
    // The flag makes ~CWnd leave the window alone, as this object only borrows the handle.
    CWndTemporary() { m_temporary = true; }
};

// Constant objects standing for the special z-order places, for passing as SetWindowPos's
// insert_after.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::~CWnd()
{
    // Only the object the permanent map names for the handle destroys the window. DestroyWindow
    // normally ends in WM_NCDESTROY, which mfc_window_proc answers by detaching, so the second
    // check detaches only when that did not happen, e.g. a window attached without subclassing.
    if (m_hWnd && !m_temporary && FromHandlePermanent(m_hWnd) == this) {
        ::DestroyWindow(m_hWnd);
        if (m_hWnd)
            Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    // Searches every thread of the process (any_thread true), unlike FromHandle, and never makes
    // an object; null means none is attached.
    return hwnd ? HandleMaps::current().window(hwnd, true) : nullptr;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto& maps = HandleMaps::current();
    // The permanent object counts here only if the calling thread attached it.
    if (auto* window = maps.window(hwnd, false))
        return window;
    // Also for a window that is gone, so that a call through the object fails as the call would.
    auto& temporary = maps.temporaries().windows[hwnd];
    // One temporary per handle per thread: a second call for the same handle returns the same
    // object.
    if (!temporary) {
        temporary = std::make_unique<CWndTemporary>();
        temporary->m_hWnd = hwnd;
    }
    return temporary.get();
}

void CWnd::release_temporaries()
{
    auto& windows = HandleMaps::current().temporaries().windows;
    // Temporaries of live windows are kept, so their objects stay the same across calls.
    std::erase_if(windows, [](auto& entry) { return !::IsWindow(entry.first); });
}

BOOL CWnd::Attach(HWND hwnd)
{
    // Refuses a null handle and an already bound object; a handle mapped to another object is
    // re-mapped to this one.
    if (!hwnd || m_hWnd)
        return FALSE;
    m_hWnd = hwnd;
    auto& maps = HandleMaps::current();
    maps.attach_window(hwnd, this);
    // The calling thread's temporary for the handle is destroyed so later FromHandle calls return
    // this object; pointers to that temporary obtained earlier no longer name a live object.
    maps.temporaries().windows.erase(hwnd);
    return TRUE;
}

HWND CWnd::Detach()
{
    // m_hWnd is cleared first; the map entry goes only if it still names this object.
    HWND hwnd = std::exchange(m_hWnd, nullptr);
    if (hwnd)
        HandleMaps::current().detach_window(hwnd, this);
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!Attach(hwnd))
        return FALSE;
    // A window already running mfc_window_proc gets no super procedure pointing at itself, since
    // DefWindowProc would then loop back into this same dispatch; it uses ::DefWindowProc instead.
    auto previous = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(mfc_window_proc)));
    if (previous != mfc_window_proc)
        m_pfnSuper = previous;
    return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
    // Puts back the procedure found at subclassing, if any, before unbinding.
    if (m_pfnSuper)
        ::SetWindowLongPtr(m_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(std::exchange(m_pfnSuper, nullptr)));
    return Detach();
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND item = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return item ? SubclassWindow(item) : FALSE;
}

BOOL CWnd::CreateEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width, int height,
    HWND parent, HMENU menu_or_id, LPVOID parameter)
{
    // Fields follow CREATESTRUCT's member order, hence cy, cx, y, x reversed; with no class name
    // the window gets the KivoWnd class.
    CREATESTRUCT create { parameter, ::GetModuleHandle(nullptr), menu_or_id, parent, height, width, y, x,
        static_cast<LONG>(style), title, class_name ? class_name : u"KivoWnd", ex_style };
    // PreCreateWindow may edit create, and every later step reads from it. On refusal, as after a
    // failed creation, no WM_NCDESTROY will come, so PostNcDestroy is called here to give the
    // object the same end.
    if (!PreCreateWindow(create)) {
        PostNcDestroy();
        return FALSE;
    }
    hook_next_creation(attach_on_creation, this);
    HWND hwnd = ::CreateWindowEx(create.dwExStyle, create.lpszClass, create.lpszName, static_cast<DWORD>(create.style), create.x,
        create.y, create.cx, create.cy, create.hwndParent, create.hMenu, create.hInstance, create.lpCreateParams);
    // Cleared whether or not the hook fired, so a failed creation cannot leave it armed for the
    // next window.
    hook_next_creation(nullptr, nullptr);
    if (!hwnd) {
        PostNcDestroy();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id, LPVOID parameter)
{
    // Converts the rectangle to origin and size: {10, 20, 110, 70} gives x 10, y 20, width 100,
    // height 50; the id travels in the menu slot.
    return CreateEx(ex_style, class_name, title, style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
        parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), parameter);
}

BOOL CWnd::Create(LPCWSTR class_name, LPCWSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id, LPVOID parameter)
{
    return CreateEx(0, class_name, title, style | WS_CHILD, rect, parent, id, parameter);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wparam, lparam);
    return ::DefWindowProc(m_hWnd, message, wparam, lparam);
}

LRESULT CWnd::Default()
{
    auto& current = t_current;
    // Meaningful only inside a message handled through mfc_window_proc; it replays that message
    // through this object's DefWindowProc.
    return DefWindowProc(current.message, current.wparam, current.lparam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // Each case unpacks wparam and lparam into its handler's arguments; void handlers answer 0,
    // while cases that break and unlisted messages go to DefWindowProc.
    switch (message) {
    case WM_CREATE:
        return OnCreate(reinterpret_cast<LPCREATESTRUCT>(lparam));
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_NCDESTROY:
        OnNcDestroy();
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND: {
        // The sender releases the context afterwards; a temporary object made for it goes too.
        HDC hdc = reinterpret_cast<HDC>(wparam);
        // Checked before FromHandle creates anything, so only a context object made for this
        // message is released, never one the program owns.
        bool known = CDC::has_object(hdc);
        BOOL erased = OnEraseBkgnd(CDC::FromHandle(hdc));
        if (!known)
            CDC::release_temporary(hdc);
        return erased;
    }
    case WM_TIMER:
        OnTimer(wparam);
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wparam), CPoint(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wparam), CPoint(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)));
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(static_cast<UINT>(wparam), CPoint(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wparam), CPoint(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)));
        return 0;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wparam), FromHandle(reinterpret_cast<HWND>(lparam)), HIWORD(wparam));
        return 0;
    case WM_SHOWWINDOW:
        OnShowWindow(static_cast<BOOL>(wparam), static_cast<UINT>(lparam));
        return 0;
    case WM_SIZE:
        // Width and height are the low and high words: lparam 0x011001E0 gives 480 by 272.
        OnSize(static_cast<UINT>(wparam), LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_COPYDATA:
        return OnCopyData(FromHandle(reinterpret_cast<HWND>(wparam)), reinterpret_cast<COPYDATASTRUCT*>(lparam));
    case WM_HSCROLL:
        OnHScroll(LOWORD(wparam), HIWORD(wparam), FromHandle(reinterpret_cast<HWND>(lparam)));
        return 0;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wparam), HIWORD(wparam), FromHandle(reinterpret_cast<HWND>(lparam)));
        return 0;
    case WM_SETFOCUS:
        OnSetFocus(FromHandle(reinterpret_cast<HWND>(wparam)));
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus(FromHandle(reinterpret_cast<HWND>(wparam)));
        return 0;
    case WM_ENABLE:
        OnEnable(static_cast<BOOL>(wparam));
        return 0;
    case WM_DRAWITEM:
        OnDrawItem(static_cast<int>(wparam), reinterpret_cast<LPDRAWITEMSTRUCT>(lparam));
        return TRUE;
    case WM_COMMAND:
        // An unhandled command still reaches DefWindowProc.
        if (OnCommand(wparam, lparam))
            return 0;
        break;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (OnNotify(wparam, lparam, &result))
            return result;
        break;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        // The sender releases its context afterwards; a temporary object made for it goes too.
        HDC hdc = reinterpret_cast<HDC>(wparam);
        bool known = CDC::has_object(hdc);
        // The last argument is the offset from WM_CTLCOLORMSGBOX, which matches the CTLCOLOR_
        // constants: WM_CTLCOLORSTATIC gives 6, CTLCOLOR_STATIC.
        HBRUSH brush = OnCtlColor(CDC::FromHandle(hdc), FromHandle(reinterpret_cast<HWND>(lparam)), message - WM_CTLCOLORMSGBOX);
        if (!known)
            CDC::release_temporary(hdc);
        return reinterpret_cast<LRESULT>(brush);
    }
    default:
        break;
    }
    return DefWindowProc(message, wparam, lparam);
}

LRESULT mfc_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    CWnd* window = CWnd::FromHandlePermanent(hwnd);
    // A window using this procedure with no object bound, such as one detached earlier, gets the
    // system default.
    if (!window)
        return ::DefWindowProc(hwnd, message, wparam, lparam);
    LRESULT result = 0;
    {
        // The scope closes before the WM_NCDESTROY cleanup, so the slot is restored before
        // PostNcDestroy may delete the object.
        MessageScope scope(window, message, wparam, lparam);
        result = window->WindowProc(message, wparam, lparam);
    }
    if (message == WM_NCDESTROY) {
        // The window is gone: the object lets go of it and may delete itself.
        window->m_pfnSuper = nullptr;
        window->Detach();
        window->PostNcDestroy();
    }
    return result;
}

BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result)
{
    CWnd* control = child ? FromHandlePermanent(child) : nullptr;
    // Forwards the message being handled now to the child's object; a null handle or a child with
    // no object gives FALSE, and the caller falls back to its own handling.
    return control && control->OnChildNotify(t_current.message, t_current.wparam, t_current.lparam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wparam, LPARAM, LRESULT* result)
{
    // The range test relies on the seven WM_CTLCOLOR values being consecutive.
    if (message < WM_CTLCOLORMSGBOX || message > WM_CTLCOLORSTATIC)
        return FALSE;
    HBRUSH brush = CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wparam)), message - WM_CTLCOLORMSGBOX);
    // A null brush means the control sets no colour, so the parent's own answer stands.
    if (!brush)
        return FALSE;
    if (result)
        *result = reinterpret_cast<LRESULT>(brush);
    return TRUE;
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT item)
{
    // The owner-drawn control's object may draw itself; otherwise the default answer is used.
    if (item && ReflectLastMsg(item->hwndItem))
        return;
    Default();
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lparam, LRESULT* result)
{
    auto* header = reinterpret_cast<LPNMHDR>(lparam);
    return header && ReflectLastMsg(header->hwndFrom, result);
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* control, UINT)
{
    LRESULT result = 0;
    // A colour message about this window itself, such as a dialog's WM_CTLCOLORDLG, is not
    // reflected back to it.
    if (control && control->m_hWnd != m_hWnd && ReflectLastMsg(control->m_hWnd, &result))
        return reinterpret_cast<HBRUSH>(result);
    return reinterpret_cast<HBRUSH>(Default());
}

CDC* CWnd::GetDC()
{
    // The object may be a temporary; pass it to ReleaseDC, which drops that temporary along with
    // the handle.
    return CDC::FromHandle(::GetDC(m_hWnd));
}

CDC* CWnd::GetWindowDC()
{
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* dc)
{
    if (!dc)
        return 0;
    HDC hdc = dc->m_hDC;
    // The object goes before the handle, so no temporary is left naming a released context.
    CDC::release_temporary(hdc);
    return ::ReleaseDC(m_hWnd, hdc);
}

void CWnd::GetWindowText(CString& text) const
{
    int length = ::GetWindowTextLength(m_hWnd);
    // One extra character for the terminator: a 5-character title gets a 6-character buffer.
    LPWSTR buffer = text.GetBufferSetLength(length + 1);
    ::GetWindowText(m_hWnd, buffer, length + 1);
    text.ReleaseBuffer();
}

BOOL CWnd::SetWindowPos(const CWnd* insert_after, int x, int y, int width, int height, UINT flags)
{
    return ::SetWindowPos(m_hWnd, insert_after ? insert_after->m_hWnd : HWND_TOP, x, y, width, height, flags);
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    // Shifts by the client origin on screen: with the client area at (30, 40), {0, 0, 10, 10}
    // becomes {30, 40, 40, 50}; ScreenToClient subtracts the same origin.
    POINT origin { 0, 0 };
    ::ClientToScreen(m_hWnd, &origin);
    ::OffsetRect(rect, origin.x, origin.y);
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    POINT origin { 0, 0 };
    ::ClientToScreen(m_hWnd, &origin);
    ::OffsetRect(rect, -origin.x, -origin.y);
}

void CWnd::CenterWindow(CWnd* alternate)
{
    RECT area { 0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN) };
    HWND over = alternate ? alternate->m_hWnd : ::GetParent(m_hWnd);
    bool child = GetStyle() & WS_CHILD;
    // A child is centred in its parent's client coordinates, which SetWindowPos expects for a
    // child; a top-level window is centred over the other window's screen rectangle.
    if (child)
        ::GetClientRect(over, &area);
    else if (over)
        ::GetWindowRect(over, &area);
    RECT own {};
    ::GetWindowRect(m_hWnd, &own);
    int width = own.right - own.left;
    int height = own.bottom - own.top;
    // A 200 by 100 window on a 480 by 272 screen goes to (140, 86); halves round toward zero.
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    DWORD style = GetStyle();
    // Bits in both remove and add end up set, as add is applied last; FALSE means nothing changed
    // and nothing was written.
    DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    return TRUE;
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const
{
    auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    return font ? CFont::FromHandle(font) : nullptr;
}

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const
{
    if (!info)
        return FALSE;
    info->cbSize = sizeof(SCROLLINFO);
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, info);
}

int CWnd::GetScrollLimit(int bar) const
{
    SCROLLINFO info {};
    if (!GetScrollInfo(bar, &info, SIF_RANGE | SIF_PAGE))
        return 0;
    // The highest position that still shows a whole page: range 0 to 100 with page 10 gives 91,
    // page 0 gives 100; never below nMin, and a failed query gives 0.
    return std::max(info.nMin, info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0));
}
