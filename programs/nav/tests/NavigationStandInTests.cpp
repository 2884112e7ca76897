/*
 * Tests NavigationStandIn and the explorer against a fake home screen that records every notify
 * code reaching its window, including a dial block's text read while the message is handled. The
 * fixture registers the navigation, the explorer and the fake home on a test device. start
 * launches an image and runs the device until idle, so its windows exist before a test looks for
 * them. Every test shares the global record, so it is cleared in the fixture and before each
 * check.
 */
#include "platform/gwes/TouchInput.h"
#include "platform/include/platform.h"
#include "platform/kernel/tests/TestDevice.h"
#include "platform/kernel/tests/WindowProgram.h"
#include "programs/nav/NavigationStandIn.h"
#include "programs/shell/Explorer.h"
#include "shell/notify/KivoNotify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

struct Received {
    UINT message;
    WPARAM code;
    LPARAM value;
    // What a dial block pointed to, read while the message was handled.
    std::u16string dial_text;
    ULONG_PTR dial_kind = 0;
};

std::vector<Received> g_home_received;

LRESULT CALLBACK fake_home_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_KIVO_NOTIFY) {
        Received received { message, wparam, lparam, {}, 0 };
        if (wparam == APP_NAVI_DIAL && lparam) {
            auto* dial = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
            received.dial_kind = dial->dwData;
            // cbData counts the terminator, so one character is dropped: 24 bytes become 24 / 2 -
            // 1 = 11 characters.
            received.dial_text.assign(static_cast<const char16_t*>(dial->lpData), dial->cbData / sizeof(char16_t) - 1);
        }
        g_home_received.push_back(received);
        return 0;
    }
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wparam, lparam);
}

// A home screen that only notes what reaches it.
int fake_home(std::u16string_view)
{
    // The window carries the home title, which is what the navigation looks for before it posts.
    return kivo::test::run_window_program(u"FakeHome", fake_home_window, HOME_WINDOW_TITLE, WS_POPUP, { 0, 0, 480, 272 });
}

class NavigationTest : public ::testing::Test {
protected:
    NavigationTest()
    {
        g_home_received.clear();
        register_navigation(*device);
        register_explorer(*device);
        device->programs().add(u"\\NAND\\FakeHome.exe", fake_home);
    }

    bool start(std::u16string_view image)
    {
        PROCESS_INFORMATION info {};
        std::u16string path(image);
        if (!CreateProcess(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
            return false;
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
        device->run_until_idle();
        return true;
    }

    std::unique_ptr<Device> device = make_test_device();
    NavigationStandIn& navigation = device->component<NavigationStandIn>();
};

TEST_F(NavigationTest, PostsTheNavigationCodesToTheHomeScreen)
{
    ASSERT_TRUE(start(u"\\NAND\\FakeHome.exe"));
    // The home screen is up but no map window exists yet, so the component has no window to post
    // through.
    EXPECT_FALSE(navigation.post_to_home(APP_NAVI_VOICE, 1)) << "nothing runs yet";
    ASSERT_TRUE(start(navigation_image_path));
    HWND map = FindWindow(nullptr, NAVI_WINDOW_TITLE);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(IsWindowVisible(map));

    struct Case {
        WPARAM code;
        LPARAM value;
        bool sent;
    };
    const Case cases[] = {
        { APP_NAVI_VOICE, 0, true },
        { APP_NAVI_ROUTE, 1, true },
        { APP_NAVI_DIAL, 0, true },
        { APP_SHOW_NAVI, 0, true },
        { APP_CLOSED, 1, false }, // not a code of the navigation's own
        { DRV_SD_RMV, 0, false },
    };
    // Each case clears the record first, so a refused code must leave the record empty after the
    // device has run until idle.
    for (auto& c : cases) {
        SCOPED_TRACE(c.code);
        g_home_received.clear();
        EXPECT_EQ(navigation.post_to_home(c.code, c.value), c.sent);
        device->run_until_idle();
        if (!c.sent) {
            EXPECT_TRUE(g_home_received.empty());
            continue;
        }
        ASSERT_EQ(g_home_received.size(), 1u);
        EXPECT_EQ(g_home_received[0].code, c.code);
        if (c.code == APP_NAVI_DIAL) {
            // For the dial code, the value the home screen receives is the block's address rather
            // than the 0 passed in, so only the block's contents are compared.
            EXPECT_NE(g_home_received[0].value, 0);
            EXPECT_EQ(g_home_received[0].dial_kind, NavigationStandIn::dial_data_kind);
            EXPECT_EQ(g_home_received[0].dial_text, NavigationStandIn::dial_number);
        } else {
            EXPECT_EQ(g_home_received[0].value, c.value);
        }
    }
}

TEST_F(NavigationTest, LogsTheCodesItReceivesAndReportsItsClose)
{
    ASSERT_TRUE(start(u"\\NAND\\FakeHome.exe"));
    ASSERT_TRUE(start(navigation_image_path));
    HWND map = FindWindow(nullptr, NAVI_WINDOW_TITLE);
    PostMessage(map, WM_KIVO_NOTIFY, APP_SHOW_NAVI, 0);
    // The broadcast reaches the map window as well, so both codes appear in the order they were
    // posted.
    PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_MEDIA_PAUSE, 0);
    device->run_until_idle();
    using Code = std::pair<WPARAM, LPARAM>;
    EXPECT_EQ(navigation.received(), (std::vector<Code> { { APP_SHOW_NAVI, 0 }, { APP_MEDIA_PAUSE, 0 } }));

    g_home_received.clear();
    // WM_CLOSE falls through to DefWindowProc, which destroys the window. Its WM_DESTROY then
    // posts APP_CLOSED with the navigation's app id.
    PostMessage(map, WM_CLOSE, 0, 0);
    device->run_until_idle();
    EXPECT_EQ(FindWindow(nullptr, NAVI_WINDOW_TITLE), nullptr);
    ASSERT_EQ(g_home_received.size(), 1u);
    EXPECT_EQ(g_home_received[0].code, APP_CLOSED);
    EXPECT_EQ(g_home_received[0].value, APPID_NAVI);
}

TEST_F(NavigationTest, ATapOnTheCloseCornerEndsItWithItsCloseReport)
{
    ASSERT_TRUE(start(u"\\NAND\\FakeHome.exe"));
    ASSERT_TRUE(start(navigation_image_path));
    auto tap = [&](int x, int y) {
        auto& touch = device->component<TouchInput>();
        touch.press(x, y);
        // Press and release are 50 ms apart, and the window acts only on the release.
        device->advance(50);
        touch.release(x, y);
        device->run_until_idle();
    };
    g_home_received.clear();
    // x 400 lies in the title band but left of the corner, which starts at x 448, so nothing
    // closes and nothing is posted.
    tap(400, 12); // the title band beside the corner
    EXPECT_NE(FindWindow(nullptr, NAVI_WINDOW_TITLE), nullptr);
    EXPECT_TRUE(g_home_received.empty());

    // The point (479, 0) is inside the corner: PtInRect includes the top edge and excludes only
    // the right one, so right - 1 is the last column that counts.
    tap(NavigationStandIn::close_corner.right - 1, NavigationStandIn::close_corner.top);
    EXPECT_EQ(FindWindow(nullptr, NAVI_WINDOW_TITLE), nullptr);
    // Destroying the window also ends the message loop, so the whole process is gone and not only
    // its window.
    EXPECT_EQ(device->find_process(navigation_image_path), nullptr);
    ASSERT_EQ(g_home_received.size(), 1u);
    EXPECT_EQ(g_home_received[0].code, APP_CLOSED);
    EXPECT_EQ(g_home_received[0].value, APPID_NAVI);
}

TEST_F(NavigationTest, TheExplorerShowsAnEmptyDesktopAndItsTaskBar)
{
    ASSERT_TRUE(start(explorer_image_path));
    // The title view is copied into a string to get the terminated pointer that FindWindow needs.
    HWND desktop = FindWindow(nullptr, std::u16string(explorer_window_title).c_str());
    ASSERT_NE(desktop, nullptr);
    EXPECT_TRUE(IsWindowVisible(desktop));
    // Full-screen programs find the task bar by its class and empty title to hide it.
    HWND task_bar = FindWindow(u"HHTaskBar", u"");
    ASSERT_NE(task_bar, nullptr);
    EXPECT_TRUE(IsWindowVisible(task_bar));
}

} // namespace
