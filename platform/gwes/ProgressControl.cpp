/*
 * Runs a progress bar window. proc keeps a per-window State holding a range, a position and a
 * step, and paint draws a one-pixel frame with the bar filled in proportion to the position.
 * Messages that move the position clamp it into the range, invalidate only on a change and repaint
 * at once. Range changes re-clamp the current position. Painting and any message proc does not
 * handle go through finish_control_message with paint and the state.
 */
#include "platform/gwes/ProgressControl.h"

#include "platform/gwes/ControlPainter.h"
#include "platform/gwes/ControlState.h"
#include "platform/gwes/Controls.h"

#include <algorithm>
#include <utility>

namespace kivo {

int ProgressControl::filled_width(const State& state, int width)
{
    // An empty or inverted range draws no bar, so there is never a division by zero or a negative
    // span.
    if (state.high <= state.low)
        return 0;
    // The product is widened to long long so position times width cannot overflow int. For example
    // low 0, high 100, position 30 and width 200 give 30 * 200 / 100 = 60 pixels.
    return static_cast<int>(static_cast<long long>(state.position - state.low) * width / (state.high - state.low));
}

void ProgressControl::paint(HWND hwnd, const State& state)
{
    ControlPainter painter(hwnd);
    if (!painter)
        return;
    const RECT& client = painter.client();
    painter.frame(client, look::frame);
    RECT inner { client.left + 1, client.top + 1, client.right - 1, client.bottom - 1 };
    // A client area two pixels or less across leaves no room inside the frame, so only the frame
    // is drawn.
    if (inner.right <= inner.left || inner.bottom <= inner.top)
        return;
    int filled = filled_width(state, inner.right - inner.left);
    // The bar and the rest of the inner area are filled separately, so every inner pixel is
    // painted each time; invalidation here never asks for an erase.
    painter.fill({ inner.left, inner.top, inner.left + filled, inner.bottom }, look::bar);
    painter.fill({ inner.left + filled, inner.top, inner.right, inner.bottom }, look::window);
}

LRESULT ProgressControl::proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto state = control_state<State>(hwnd);
    if (!state)
        return DefWindowProc(hwnd, message, wparam, lparam);
    auto keep_in_range = [&](int position) {
        int previous = state->position;
        // The upper bound is never below low, so std::clamp always gets a valid range. After an
        // inverted PBM_SETRANGE32 the position collapses to low.
        state->position = std::clamp(position, state->low, std::max(state->low, state->high));
        if (state->position != previous)
            InvalidateRect(hwnd, nullptr, FALSE);
        return static_cast<LRESULT>(previous);
    };
    // A new position is painted before the message returns, as the common control does: a
    // program busy inside one message (copying files) still shows its progress.
    auto set_position = [&](int position) {
        LRESULT previous = keep_in_range(position);
        UpdateWindow(hwnd);
        return previous;
    };
    auto set_range = [&](int low, int high) {
        // The previous range is packed as two 16-bit words, so 32-bit bounds are truncated in the
        // answer.
        LRESULT previous = MAKELRESULT(static_cast<WORD>(state->low), static_cast<WORD>(state->high));
        state->low = low;
        state->high = high;
        keep_in_range(state->position);
        // This is unconditional because the fill width changes with the range even when the
        // position stays the same.
        InvalidateRect(hwnd, nullptr, FALSE);
        return previous;
    };
    switch (message) {
    case PBM_SETRANGE:
        // LOWORD and HIWORD are unsigned, so this form only sets bounds from 0 to 65535.
        return set_range(LOWORD(lparam), HIWORD(lparam));
    case PBM_SETRANGE32:
        return set_range(static_cast<int>(wparam), static_cast<int>(lparam));
    case PBM_GETRANGE:
        if (auto* range = reinterpret_cast<PPBRANGE>(lparam))
            *range = { state->low, state->high };
        // wparam picks which bound is returned: nonzero gives low, zero gives high.
        return wparam ? state->low : state->high;
    case PBM_SETPOS:
        return set_position(static_cast<int>(wparam));
    case PBM_DELTAPOS:
        return set_position(state->position + static_cast<int>(wparam));
    case PBM_GETPOS:
        return state->position;
    case PBM_SETSTEP:
        return std::exchange(state->step, static_cast<int>(wparam));
    case PBM_STEPIT: {
        // Stepping past the end starts again from the low end.
        int next = state->position + state->step;
        // The overshoot wraps from low. With range 0..100, step 10 and position 95, next is 105,
        // which becomes 0 + 5 = 5; set_position then clamps it.
        if (next > state->high)
            next = state->low + (next - state->high);
        return set_position(next);
    }
    default:
        return finish_control_message(hwnd, message, wparam, lparam, paint, *state);
    }
}

} // namespace kivo
