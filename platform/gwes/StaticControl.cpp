/*
 * Draws and runs a static control. proc keeps bitmap, icon and font handles in a per-window State
 * and invalidates when they or the text change. paint fills the background, then draws either the
 * bitmap or the window text, word-wrapped. A mouse-up notifies the parent only under SS_NOTIFY.
 * Other messages and painting go through finish_control_message.
 */
#include "platform/gwes/StaticControl.h"

#include "platform/gwes/ControlPainter.h"
#include "platform/gwes/ControlState.h"
#include "platform/gwes/Controls.h"

#include <algorithm>
#include <string>
#include <utility>

namespace kivo {

void StaticControl::paint(HWND hwnd, const State& state)
{
    ControlPainter painter(hwnd);
    if (!painter)
        return;
    const RECT& client = painter.client();
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    // The parent may give the background and set the text colour, as dialogs do.
    HWND parent = GetParent(hwnd);
    // A nonzero brush from WM_CTLCOLORSTATIC means the parent chose the colours. That brush also
    // decides below whether the text keeps the colour the parent set on the context.
    auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessage(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(painter.dc()), reinterpret_cast<LPARAM>(hwnd))) : nullptr;
    if (brush)
        painter.fill(client, brush);
    else
        painter.fill(client, look::background);
    switch (style & SS_TYPEMASK) {
    case SS_BITMAP:
        // Bitmap statics draw no text; the bitmap sits at the client's top-left corner.
        painter.bitmap(state.bitmap, client.left, client.top);
        return;
    case SS_ICON:
        // FIXME: icons are not drawn in statics; no program puts one there.
        return;
    default:
        break;
    }
    // The buffer is sized one past the length for the terminator. resize then trims it to the
    // count GetWindowText returns, or to empty if that count is negative.
    std::u16string text(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, u'\0');
    text.resize(static_cast<size_t>(std::max(GetWindowText(hwnd, text.data(), static_cast<int>(text.size())), 0)));
    // SS_CENTER and SS_RIGHT pick their alignment; every other type draws left-aligned.
    UINT align = (style & SS_TYPEMASK) == SS_CENTER ? DT_CENTER : ((style & SS_TYPEMASK) == SS_RIGHT ? DT_RIGHT : DT_LEFT);
    HGDIOBJ previous_font = painter.select_font(state.font);
    if (brush)
        painter.text(client, text, align | DT_TOP | DT_WORDBREAK);
    else
        painter.text(client, text, align | DT_TOP | DT_WORDBREAK, IsWindowEnabled(hwnd) ? look::text : look::disabled_text);
    // The earlier font is restored so the context leaves as it came.
    painter.select_font(previous_font);
}

LRESULT StaticControl::proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto state = control_state<State>(hwnd);
    if (!state)
        return DefWindowProc(hwnd, message, wparam, lparam);
    switch (message) {
    case WM_LBUTTONUP:
        if (GetWindowLong(hwnd, GWL_STYLE) & SS_NOTIFY)
            notify_parent(hwnd, STN_CLICKED);
        return 0;
    case STM_SETIMAGE: {
        // Any image type other than IMAGE_ICON goes into the bitmap slot.
        HANDLE& slot = wparam == IMAGE_ICON ? state->icon : state->bitmap;
        HANDLE previous = std::exchange(slot, reinterpret_cast<HANDLE>(lparam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_SETFONT:
        state->font = reinterpret_cast<HGDIOBJ>(wparam);
        // The low word of lparam is the redraw flag; without it the new font shows only at the
        // next paint.
        if (LOWORD(lparam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(wparam == IMAGE_ICON ? state->icon : state->bitmap);
    case WM_SETTEXT: {
        // The default procedure stores the text first, so the repaint reads the new text.
        LRESULT result = DefWindowProc(hwnd, message, wparam, lparam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    default:
        return finish_control_message(hwnd, message, wparam, lparam, paint, *state);
    }
}

} // namespace kivo
