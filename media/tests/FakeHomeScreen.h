#pragma once

// The home screen as a media program's tests see it: a program with one hidden window under the
// home screen's title that keeps the notify codes and the program's readiness message it receives.

#include "platform/kernel/tests/WindowProgram.h"

#include "platform/include/platform.h"
#include "shell/notify/KivoNotify.h"

#include <string_view>
#include <utility>
#include <vector>

namespace kivo::test {

inline constexpr const char16_t* fake_home_image = u"\\NAND\\App\\FakeHome.exe";

struct HomeRecord {
    std::vector<std::pair<WPARAM, LPARAM>> notifies;
    std::vector<UINT> ready;
};
inline HomeRecord g_home;

template<UINT ReadyMessage>
LRESULT CALLBACK fake_home_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_KIVO_NOTIFY) {
        g_home.notifies.emplace_back(wparam, lparam);
        return 0;
    }
    if (message == ReadyMessage) {
        g_home.ready.push_back(message);
        return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

// The fake program's body; another title makes a neighbour that only listens the same way.
template<UINT ReadyMessage>
int run_fake_home(std::u16string_view title = HOME_WINDOW_TITLE)
{
    return run_window_program(u"FakeHome", fake_home_window<ReadyMessage>, title);
}

} // namespace kivo::test
