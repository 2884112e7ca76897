/*
 * Runs a header control: an ordered list of items laid side by side from the left edge, each with
 * a title, a width and a program value, kept in the State that control_state finds for the window.
 * Messages insert, change, delete and read items by index, and each change invalidates the whole
 * window so paint redraws every cell from the left. A press over an item is remembered and the
 * mouse captured, and the release tells the parent with HDN_ITEMCLICK only when it lands on that
 * same item. WM_SETFONT resizes the window to height_for the new font, and all other messages go
 * to finish_control_message with paint.
 */
#include "platform/gwes/HeaderControl.h"

#include "platform/gwes/ControlPainter.h"
#include "platform/gwes/ControlState.h"
#include "platform/gwes/Controls.h"

#include <algorithm>
#include <utility>

namespace kivo {

// With no height from text_height the result is default_height; otherwise it is the text height
// plus padding, so a 13-pixel font gives a 17-pixel header.
int HeaderControl::height_for(HWND hwnd, HFONT font)
{
    auto height = ControlPainter::text_height(hwnd, font);
    return height ? *height + padding : default_height;
}

// Sums widths from x = 0: with widths 50 and 80, x = 60 falls in [50, 130) and gives 1. A point
// left of 0 or past the last item gives -1, and a zero-width item can never be hit.
int HeaderControl::item_at(const State& state, int x)
{
    int left = 0;
    for (size_t index = 0; index < state.items.size(); ++index) {
        int right = left + state.items[index].width;
        if (x >= left && x < right)
            return static_cast<int>(index);
        left = right;
    }
    return -1;
}

void HeaderControl::paint(HWND hwnd, const State& state)
{
    ControlPainter painter(hwnd);
    if (!painter)
        return;
    const RECT& client = painter.client();
    painter.fill(client, look::face);
    // The previous font is kept so it can be put back once all the cells are drawn.
    HGDIOBJ previous = painter.select_font(state.font);
    int x = client.left;
    for (auto& item : state.items) {
        RECT cell { x, client.top, x + item.width, client.bottom };
        painter.frame(cell, look::pressed_face);
        // The title sits 3 pixels in from each side of its cell and ends in an ellipsis when it is
        // wider than the cell.
        painter.text({ cell.left + 3, cell.top, cell.right - 3, cell.bottom }, item.text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, look::text);
        x += item.width;
    }
    painter.select_font(previous);
}

LRESULT HeaderControl::proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto state = control_state<State>(hwnd);
    if (!state)
        return DefWindowProc(hwnd, message, wparam, lparam);
    // Taken before any change, so HDM_INSERTITEM clamps against the count before its insert.
    int count = static_cast<int>(state->items.size());
    // The cast to int makes a wparam of -1 (or any value that wraps to a negative) invalid.
    auto valid = [&](WPARAM index) { return static_cast<int>(index) >= 0 && static_cast<int>(index) < count; };
    // Only fields named in the mask change; a negative width is stored as 0 and a null title as
    // empty text.
    auto apply = [&](Item& target, const HDITEM& item) {
        if (item.mask & HDI_WIDTH)
            target.width = std::max(item.cxy, 0);
        if (item.mask & HDI_TEXT)
            target.text = item.pszText ? item.pszText : u"";
        if (item.mask & HDI_LPARAM)
            target.param = item.lParam;
    };
    switch (message) {
    case HDM_GETITEMCOUNT:
        return count;
    case HDM_INSERTITEM: {
        auto* item = reinterpret_cast<const HDITEM*>(lparam);
        if (!item)
            return -1;
        // An index past either end is clamped: with 3 items, -1 inserts first and 99 appends at 3;
        // the position used is returned.
        int index = std::clamp(static_cast<int>(wparam), 0, count);
        Item added;
        apply(added, *item);
        state->items.insert(state->items.begin() + index, std::move(added));
        InvalidateRect(hwnd, nullptr, TRUE);
        return index;
    }
    case HDM_SETITEM: {
        auto* item = reinterpret_cast<const HDITEM*>(lparam);
        if (!valid(wparam) || !item)
            return FALSE;
        apply(state->items[wparam], *item);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case HDM_DELETEITEM:
        if (!valid(wparam))
            return FALSE;
        state->items.erase(state->items.begin() + static_cast<int>(wparam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case HDM_GETITEM: {
        auto* item = reinterpret_cast<HDITEM*>(lparam);
        if (!valid(wparam) || !item)
            return FALSE;
        auto& source = state->items[wparam];
        if (item->mask & HDI_WIDTH)
            item->cxy = source.width;
        if (item->mask & HDI_LPARAM)
            item->lParam = source.param;
        // The copy stops one short of cchTextMax so the terminator fits: with cchTextMax 4, "Name"
        // comes back as "Nam". A request for text without a buffer is skipped but still returns
        // TRUE.
        if ((item->mask & HDI_TEXT) && item->pszText && item->cchTextMax > 0) {
            int length = std::min(static_cast<int>(source.text.size()), item->cchTextMax - 1);
            std::copy_n(source.text.begin(), length, item->pszText);
            item->pszText[length] = 0;
        }
        return TRUE;
    }
    case HDM_GETITEMRECT: {
        auto* rect = reinterpret_cast<LPRECT>(lparam);
        if (!valid(wparam) || !rect)
            return FALSE;
        RECT client {};
        GetClientRect(hwnd, &client);
        // An item's left edge is the sum of the widths before it; the rectangle runs the client's
        // full height.
        int left = 0;
        for (int index = 0; index < static_cast<int>(wparam); ++index)
            left += state->items[index].width;
        *rect = { left, 0, left + state->items[wparam].width, client.bottom };
        return TRUE;
    }
    case WM_SETFONT: {
        state->font = reinterpret_cast<HFONT>(wparam);
        RECT rect {};
        GetWindowRect(hwnd, &rect);
        // Only the height changes, to the one the new font needs; position, width and z-order
        // stay.
        SetWindowPos(hwnd, nullptr, 0, 0, rect.right - rect.left, height_for(hwnd, state->font), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (LOWORD(lparam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_LBUTTONDOWN:
        // -1 when the press misses every item, in which case the mouse is not captured.
        state->pressed = item_at(*state, GET_X_LPARAM(lparam));
        if (state->pressed >= 0)
            SetCapture(hwnd);
        return 0;
    case WM_LBUTTONUP: {
        // pressed is cleared before anything else, so a second release without a new press sends
        // nothing.
        int pressed = std::exchange(state->pressed, -1);
        if (GetCapture() == hwnd)
            ReleaseCapture();
        // Sliding off the item before release cancels the click.
        if (pressed < 0 || pressed != item_at(*state, GET_X_LPARAM(lparam)))
            return 0;
        // iItem is the pressed item; the button is 0 and no HDITEM is attached.
        NMHEADER notice { { hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), HDN_ITEMCLICK }, pressed, 0, nullptr };
        if (HWND parent = GetParent(hwnd))
            SendMessage(parent, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
        return 0;
    }
    default:
        return finish_control_message(hwnd, message, wparam, lparam, paint, *state);
    }
}

} // namespace kivo
