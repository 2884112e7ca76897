// The window system's message, timer, cursor and message box calls.

#include "platform/gwes/DrawingCalls.h"
#include "platform/gwes/MessageBoxes.h"
#include "platform/gwes/WindowManager.h"
#include "platform/include/gwes/GwesApi.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/HandleWait.h"
#include "platform/kernel/SimThread.h"

#include <algorithm>
#include <utility>

using namespace kivo;

namespace {

// The router is looked up on each call from the current window manager.
MessageRouter& router()
{
    return WindowManager::current().router();
}

constexpr uintptr_t system_cursor_base = 0x7F00;

} // namespace

UINT RegisterWindowMessage(LPCWSTR name)
{
    // A null or empty name is refused before the router is asked. A 0 from the router is reported
    // as a lack of memory.
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT number = router().register_message(name);
    if (!number)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return number;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    DWORD error = 0;
    // The router fills error only when it refuses, and that value becomes the last error.
    if (!router().post(hwnd, message, wparam, lparam, error)) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam)
{
    DWORD error = 0;
    if (!router().post_thread(thread_id, message, wparam, lparam, error)) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT, UINT timeout, PDWORD_PTR result)
{
    // Each top-level window gets its own send with the same timeout, and their results are
    // dropped. A broadcast returns TRUE whatever they did.
    if (hwnd == HWND_BROADCAST) {
        for (HWND top : WindowManager::current().top_level_windows())
            SendMessageTimeout(top, message, wparam, lparam, 0, timeout, nullptr);
        return TRUE;
    }
    LRESULT answer = 0;
    DWORD error = 0;
    auto outcome = router().send(hwnd, message, wparam, lparam, timeout, answer, error);
    // Any outcome other than Answered returns 0 with the router's error and leaves *result
    // untouched.
    if (outcome != MessageRouter::SendOutcome::Answered) {
        SetLastError(error);
        return 0;
    }
    if (result)
        *result = static_cast<DWORD_PTR>(answer);
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Each top-level window is sent to in turn, and the broadcast itself returns 0.
    if (hwnd == HWND_BROADCAST) {
        for (HWND top : WindowManager::current().top_level_windows())
            SendMessage(top, message, wparam, lparam);
        return 0;
    }
    LRESULT answer = 0;
    DWORD error = 0;
    // No timeout is passed, unlike SendMessageTimeout. A failure returns 0, which looks like an
    // answer of 0 except by the last error.
    if (router().send(hwnd, message, wparam, lparam, std::nullopt, answer, error) != MessageRouter::SendOutcome::Answered) {
        SetLastError(error);
        return 0;
    }
    return answer;
}

BOOL SendNotifyMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COPYDATA) {
        OutputDebugString(u"SendNotifyMessage: WM_COPYDATA refused; it needs a waiting send\r\n");
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    DWORD error = 0;
    if (!router().notify(hwnd, message, wparam, lparam, error)) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL GetMessage(LPMSG message, HWND hwnd, UINT filter_min, UINT filter_max)
{
    MSG result {};
    // The last flag removes the message, as PM_REMOVE does for PeekMessage.
    switch (router().fetch(result, hwnd, filter_min, filter_max, true, true)) {
    case MessageRouter::Fetch::Message:
        *message = result;
        // A WM_QUIT posted like any other message ends the loop as PostQuitMessage's does.
        return result.message == WM_QUIT ? FALSE : TRUE;
    case MessageRouter::Fetch::Quit:
        *message = result;
        return FALSE;
    // An empty or failed fetch returns -1 with ERROR_INVALID_FUNCTION, and *message is left
    // unwritten.
    case MessageRouter::Fetch::Empty:
    case MessageRouter::Fetch::Failed:
        break;
    }
    SetLastError(ERROR_INVALID_FUNCTION);
    return -1;
}

BOOL PeekMessage(LPMSG message, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove)
{
    MSG result {};
    // Only the PM_REMOVE bit of remove is passed on, so other flags in it have no effect here.
    auto fetched = router().fetch(result, hwnd, filter_min, filter_max, false, remove & PM_REMOVE);
    // A quit counts as a message here, so PeekMessage returns TRUE for it, while GetMessage
    // returns FALSE.
    if (fetched == MessageRouter::Fetch::Message || fetched == MessageRouter::Fetch::Quit) {
        *message = result;
        return TRUE;
    }
    // A loop of empty peeks is polling: let the clock move.
    auto& thread = *SimThread::current();
    thread.device().scheduler().note_clock_read(thread);
    return FALSE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds, DWORD wake_mask)
{
    // The queue takes the last of the wait's places.
    if (count > MAXIMUM_WAIT_OBJECTS - 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    HandleWait objects(count, handles);
    if (objects.refused()) {
        SetLastError(objects.error());
        return WAIT_FAILED;
    }
    return router().wait_with_messages(objects, wait_all, milliseconds, wake_mask);
}

BOOL TranslateMessage(const MSG* message)
{
    // The device has no keyboard layout to translate with; key messages pass as they are.
    return message && (message->message == WM_KEYDOWN || message->message == WM_KEYUP);
}

LRESULT DispatchMessage(const MSG* message)
{
    // A null message dispatches nothing and returns 0.
    if (!message)
        return 0;
    return router().dispatch(*message);
}

void PostQuitMessage(int exit_code)
{
    router().post_quit(exit_code);
}

BOOL InSendMessage()
{
    return router().in_send();
}

DWORD GetMessagePos()
{
    POINT point = router().last_message().pt;
    // Each coordinate is cut to 16 bits: the point (10, 20) packs to 0x0014000A, and an x of -1
    // becomes 0xFFFF in the low word.
    return MAKELONG(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
}

LONG GetMessageTime()
{
    return static_cast<LONG>(router().last_message().time);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // A null procedure returns 0 without calling anything.
    return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<LPCWSTR>(lparam);
        // A null text sets an empty title.
        return WindowManager::current().set_text(hwnd, text ? std::u16string(text) : std::u16string());
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lparam);
        int max_count = static_cast<int>(wparam);
        int count = 0;
        WindowManager::current().with_window(hwnd, [&](Window& window) {
            if (!buffer || max_count <= 0)
                return;
            // At most max_count - 1 characters are copied, then a terminator. A title "Hello" with
            // max_count 4 gives "Hel" and returns 3. A null buffer or a max_count of 0 or less
            // copies nothing and returns 0.
            count = std::min<int>(static_cast<int>(window.title.size()), max_count - 1);
            std::copy_n(window.title.begin(), count, buffer);
            buffer[count] = 0;
        });
        return count;
    }
    case WM_GETTEXTLENGTH: {
        size_t length = 0;
        WindowManager::current().with_window(hwnd, [&](Window& window) { length = window.title.size(); });
        return static_cast<LRESULT>(length);
    }
    case WM_PAINT: {
        // As BeginPaint and EndPaint would: a background that is due is erased, and what was
        // invalid counts as painted.
        auto painter = WindowManager::current().painter();
        PAINTSTRUCT paint {};
        // When the painter has no drawing calls or begin_paint fails, the window is still
        // validated below.
        if (painter.calls && painter.calls->begin_paint(hwnd, &paint))
            painter.calls->end_paint(hwnd, &paint);
        WindowManager::current().validate(hwnd, nullptr);
        return 0;
    }
    case WM_ERASEBKGND: {
        // The class brush fills the background; without one the window erases nothing.
        HBRUSH brush = nullptr;
        WindowManager::current().with_window(hwnd, [&](Window& window) {
            if (window.window_class)
                brush = window.window_class->background;
        });
        auto painter = WindowManager::current().painter();
        // Returns 1 only when a class brush, a device context in wparam and a fill function are
        // all present; otherwise 0, nothing erased.
        if (!brush || !wparam || !painter.fill_background)
            return 0;
        painter.fill_background(reinterpret_cast<HDC>(wparam), hwnd, brush);
        return 1;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETICON: {
        HICON previous = nullptr;
        WindowManager::current().with_window(hwnd, [&](Window& window) {
            // ICON_SMALL goes to slot 0 and any other wparam to slot 1. The icon it replaces is
            // returned.
            auto& slot = window.icons[wparam == ICON_SMALL ? 0 : 1];
            previous = std::exchange(slot, reinterpret_cast<HICON>(lparam));
        });
        return reinterpret_cast<LRESULT>(previous);
    }
    // Every other message gets 0.
    default:
        return 0;
    }
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    DWORD error = 0;
    UINT_PTR result = router().set_timer(hwnd, id, elapse, proc, error);
    // A 0 result means failure, and only then is the router's error stored.
    if (!result)
        SetLastError(error);
    return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    // Any refusal from the router is reported as ERROR_INVALID_PARAMETER.
    if (!router().kill_timer(hwnd, id)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name)
{
    auto id = reinterpret_cast<uintptr_t>(name);
    // With no instance, any id from system_cursor_base up to 0xFFFF is returned unchanged as the
    // cursor handle. Every other request fails with ERROR_FILE_NOT_FOUND.
    if (!instance && id >= system_cursor_base && id <= 0xFFFF)
        return reinterpret_cast<HCURSOR>(id);
    // FIXME: programs' own cursor resources; none of the suite's programs has one.
    OutputDebugString(u"LoadCursor: only the system's cursors are known\r\n");
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    return WindowManager::current().set_cursor(cursor);
}

HCURSOR GetCursor()
{
    return WindowManager::current().cursor();
}

BOOL SetCursorPos(int x, int y)
{
    WindowManager::current().set_cursor_pos({ x, y });
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point)
{
    // A null point returns FALSE without setting the last error.
    if (!point)
        return FALSE;
    *point = WindowManager::current().cursor_pos();
    return TRUE;
}

UINT GetDoubleClickTime()
{
    // A fixed 500 milliseconds.
    return 500;
}

int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    // A null text shows as empty and a null caption as "Error". The call returns the answer of the
    // box's own loop.
    return Device::current().component<MessageBoxes>().run(owner, text ? text : u"", caption ? caption : u"Error", type);
}

BOOL MessageBeep(UINT type)
{
    // Only the type is recorded in the beep trace, and the call always succeeds.
    Device::current().component<MessageBoxes>().beep(type);
    return TRUE;
}
