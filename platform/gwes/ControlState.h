#pragma once

#include "platform/gwes/WindowManager.h"

namespace kivo {

template<typename T>
std::shared_ptr<T> control_state(HWND hwnd)
{
    std::shared_ptr<T> state;
    WindowManager::current().with_window(hwnd, [&](Window& window) {
        if (!window.control)
            window.control = std::make_shared<T>();
        state = std::static_pointer_cast<T>(window.control);
    });
    return state;
}

// How every standard control ends its window procedure: a paint draws the control whole and
// validates it, and what the control does not handle itself goes to the default window procedure.
template<typename State, typename Paint>
LRESULT finish_control_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, Paint paint, State& state)
{
    if (message == WM_PAINT) {
        paint(hwnd, state);
        ValidateRect(hwnd, nullptr);
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

} // namespace kivo
