/*
 * Runs the button, check box, radio button and group box windows. `proc` fetches the window's
 * State, which is made on the first message it handles. Presses, moves and releases drive the
 * `tracking` and `pushed` flags while the button holds the capture. A release inside the client
 * area goes to `click`, which updates the check mark and sends BN_CLICKED. `paint` chooses a
 * drawing from the style's button type, and `finish_control_message` turns WM_PAINT into a `paint`
 * call; every other unhandled message goes to the default procedure.
 */
#include "platform/gwes/ButtonControl.h"

#include "platform/gwes/ControlPainter.h"
#include "platform/gwes/ControlState.h"
#include "platform/gwes/Controls.h"

#include <string>
#include <utility>

namespace kivo {

namespace {

// Hit test in client coordinates. The coordinates are read as signed values, so a captured move to
// the left of or above the control gives a negative point that falls outside.
bool inside(HWND hwnd, LPARAM lparam)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    return PtInRect(&client, { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) });
}

DWORD type_of(HWND hwnd)
{
    // Only the type bits count. Flags outside BS_TYPEMASK do not change which branch `click`,
    // `paint` or `proc` takes.
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}

// The side, in pixels, of the square box drawn for check boxes and radio buttons.
constexpr int check_size = 13;

} // namespace

// The check mark changes only for the two automatic types. An automatic check box goes from
// checked to unchecked, and from any other value (an indeterminate one set by BM_SETCHECK, say) to
// checked. An automatic radio button only becomes checked. Every type, the group box included when
// reached through BM_CLICK, still sends BN_CLICKED.
void ButtonControl::click(HWND hwnd, State& state)
{
    DWORD type = type_of(hwnd);
    if (type == BS_AUTOCHECKBOX)
        state.check = state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    else if (type == BS_AUTORADIOBUTTON)
        state.check = BST_CHECKED;
    notify_parent(hwnd, BN_CLICKED);
}

void ButtonControl::paint(HWND hwnd, const State& state)
{
    // Without the drawing layer, or when BeginPaint gives no context, nothing is drawn.
    ControlPainter painter(hwnd);
    if (!painter)
        return;
    const RECT& client = painter.client();
    DWORD type = type_of(hwnd);
    bool enabled = IsWindowEnabled(hwnd);
    if (type == BS_OWNERDRAW) {
        // The parent draws it, in the context being painted.
        UINT item_state = (state.pushed ? ODS_SELECTED : 0) | (enabled ? 0 : ODS_DISABLED) | (GetFocus() == hwnd ? ODS_FOCUS : 0);
        // No item index and no item data. The rectangle is the whole client area and the context
        // is the one being painted.
        DRAWITEMSTRUCT item { ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE, item_state, hwnd, painter.dc(), client, 0 };
        // An owner-drawn button with no parent draws nothing.
        if (HWND parent = GetParent(hwnd))
            SendMessage(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        return;
    }
    auto text = window_text(hwnd);
    COLORREF colour = enabled ? look::text : look::disabled_text;
    // The context is the control's own for this paint, so the font needs no putting back.
    painter.select_font(state.font);
    switch (type) {
    case BS_GROUPBOX: {
        // The frame starts 8 pixels down, so the caption's 16-pixel strip at the top sits across
        // the frame's upper edge.
        painter.frame({ client.left, client.top + 8, client.right, client.bottom }, look::frame);
        painter.text({ client.left + 8, client.top, client.right - 8, client.top + 16 }, text, DT_LEFT | DT_TOP | DT_SINGLELINE, colour);
        return;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        // A box at the left, filled while checked, and the text beside it.
        int top = client.top + (client.bottom - client.top - check_size) / 2;
        RECT box { client.left, top, client.left + check_size, top + check_size };
        // While the box is pressed, it shows the face colour instead of the window colour.
        painter.fill(box, state.pushed ? look::face : look::window);
        painter.frame(box, look::frame);
        if (state.check == BST_CHECKED)
            painter.fill({ box.left + 3, box.top + 3, box.right - 3, box.bottom - 3 }, look::frame);
        painter.text({ box.right + 4, client.top, client.right, client.bottom }, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, colour);
        return;
    }
    default:
        break;
    }
    // A push button: its face, a frame (thicker for the default one), and its picture or text in
    // the middle.
    painter.fill(client, state.pushed ? look::pressed_face : look::face);
    painter.frame(client, look::frame, type == BS_DEFPUSHBUTTON ? 2 : 1);
    // `bitmap_size` is empty with no image, a handle that is not a bitmap, or no drawing layer;
    // only then is the text drawn. A picture replaces the text entirely.
    if (auto size = ControlPainter::bitmap_size(state.image)) {
        // Centred in the client area. For an 80-pixel-wide client and a 32-pixel bitmap, x = (80 -
        // 32) / 2 = 24.
        painter.bitmap(state.image, client.left + (client.right - client.left - size->cx) / 2, client.top + (client.bottom - client.top - size->cy) / 2);
        return;
    }
    RECT label = client;
    // The label moves one pixel right and down while the button is pressed, so it looks pushed in.
    if (state.pushed)
        OffsetRect(&label, 1, 1);
    painter.text(label, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, colour);
}

LRESULT ButtonControl::proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Empty when the window manager does not know the window; such a window gets only the default
    // procedure.
    auto state = control_state<State>(hwnd);
    if (!state)
        return DefWindowProc(hwnd, message, wparam, lparam);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A group box takes no capture and never clicks from a press.
        if (type_of(hwnd) == BS_GROUPBOX)
            return 0;
        state->tracking = true;
        state->pushed = true;
        // With the capture, moves and the release still arrive after the pointer leaves the
        // control.
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE:
        // The flag flips only when the pointer crosses the edge, so a repaint happens once for
        // each crossing, not once for each move.
        if (state->tracking && state->pushed != inside(hwnd, lparam)) {
            state->pushed = !state->pushed;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP: {
        // A release with no press behind it does nothing, for example after the capture was lost.
        if (!state->tracking)
            return 0;
        bool released_inside = inside(hwnd, lparam);
        // `tracking` is cleared before ReleaseCapture, so any WM_CAPTURECHANGED that the release
        // produces finds no press to cancel.
        state->tracking = false;
        state->pushed = false;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, FALSE);
        if (released_inside)
            click(hwnd, *state);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing the capture to another window ends the press without a click.
        if (state->tracking && reinterpret_cast<HWND>(lparam) != hwnd) {
            state->tracking = false;
            state->pushed = false;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case BM_CLICK:
        // A program's click runs the same path as a tap, with no pointer or capture involved.
        click(hwnd, *state);
        return 0;
    case BM_GETCHECK:
        return static_cast<LRESULT>(state->check);
    case BM_SETCHECK:
        // The value is stored as given. `paint` shows a mark only for BST_CHECKED.
        state->check = wparam;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case BM_GETSTATE:
        // The check value with the BST_PUSHED and BST_FOCUS bits added.
        return static_cast<LRESULT>(state->check) | (state->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
        // Changes only how the button looks. `tracking` and the capture are left as they are.
        state->pushed = wparam != 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case BM_SETSTYLE: {
        DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
        // Only the low 16 bits, the button's own style, are replaced; the window style bits in the
        // high word stay.
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFu) | (wparam & 0xFFFF)));
        if (LOWORD(lparam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case BM_SETIMAGE: {
        // The previous handle goes back to the caller. The control deletes neither handle.
        HANDLE previous = std::exchange(state->image, reinterpret_cast<HANDLE>(lparam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(previous);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(state->image);
    case WM_SETFONT:
        // The font is not owned. With a null font, `select_font` selects nothing, and the text
        // uses the context's font.
        state->font = reinterpret_cast<HFONT>(wparam);
        if (LOWORD(lparam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_ENABLE:
    case WM_SETTEXT: {
        // The default procedure stores the text or the enabled state first; then the whole control
        // is redrawn with its background erased.
        LRESULT result = DefWindowProc(hwnd, message, wparam, lparam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    default:
        return finish_control_message(hwnd, message, wparam, lparam, paint, *state);
    }
}

} // namespace kivo
