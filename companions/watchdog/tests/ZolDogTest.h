#pragma once

// A device with the watchdog registered and a small stand-in for the program it watches: a
// "Voxlane.exe" that notes how it was started, makes its window "ZOL_VOXLANE" when told (at
// once, later, or never) and notes the watchdog's notices that reach it.

#include "platform/kernel/tests/TestDevice.h"
#include "platform/kernel/tests/WindowProgram.h"

#include "companions/watchdog/CZolDogApp.h"
#include "companions/watchdog/CZolDogDlg.h"
#include "phone/app/CDialdeckApp.h"
#include "platform/drivers/PowerNotifications.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/Process.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zoldog::test {

inline constexpr const char16_t* link_image = u"\\NAND\\App\\BT\\Voxlane.exe";
inline constexpr const char16_t* link_title = u"ZOL_VOXLANE";

// What the stand-in does when started, and what it saw.
struct FakeLink {
    struct Start {
        std::u16string image;
        std::u16string command_line;
        uint64_t at_ms;
    };
    // Its window comes this long after the start; without one it makes none.
    std::optional<DWORD> window_after_ms = 0;
    // Without a window it ends this long after the start.
    DWORD exit_after_ms = 0;
    std::vector<Start> starts;
    std::vector<std::pair<WPARAM, LPARAM>> notices; // WM_ZOLDOGMSG_RESUME as received
};
inline FakeLink g_link;

inline LRESULT CALLBACK fake_link_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == RegisterWindowMessage(u"WM_ZOLDOGMSG_RESUME")) {
        g_link.notices.emplace_back(wparam, lparam);
        return 1;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wparam, lparam);
}

inline int fake_link(std::u16string_view command_line)
{
    auto& device = kivo::Device::current();
    g_link.starts.push_back({ kivo::Process::current().image_path(), std::u16string(command_line), device.clock().now_ms() });
    if (!g_link.window_after_ms) {
        Sleep(g_link.exit_after_ms);
        return 0;
    }
    if (*g_link.window_after_ms)
        Sleep(*g_link.window_after_ms);
    return kivo::test::run_window_program(u"FakeLink", fake_link_window, link_title);
}

class ZolDogTest : public ::testing::Test {
public:
    std::unique_ptr<kivo::Device> device;

    ZolDogTest() { start_over(); }
    ~ZolDogTest() override
    {
        if (device)
            device->run_until_idle();
    }

    // A new device with the watchdog at its image path and the stand-in beside it (and in the
    // root, for a watchdog there).
    void start_over(std::u16string_view watchdog_image = zoldog_image_path)
    {
        g_link = {};
        device.reset();
        device = kivo::test::make_test_device();
        register_zoldog(*device, watchdog_image);
        device->programs().add(link_image, fake_link);
        device->programs().add(u"\\Voxlane.exe", fake_link);
    }

    std::shared_ptr<kivo::Process> start(std::u16string_view image, std::u16string_view command_line)
    {
        DWORD error = 0;
        auto process = device->create_process(image, command_line, error);
        EXPECT_TRUE(process) << error;
        device->run_until_idle();
        return process;
    }
    std::shared_ptr<kivo::Process> start_watchdog(std::u16string_view command_line = u"-t\"ZOL_VOXLANE\" -f\"Voxlane.exe\"")
    {
        return start(zoldog_image_path, command_line);
    }
    // The phone link's stand-in, running with its window.
    std::shared_ptr<kivo::Process> start_link()
    {
        auto process = start(link_image, u"-h");
        g_link.starts.clear();
        return process;
    }

    static HWND watchdog_window() { return FindWindow(nullptr, WATCHDOG_TITLE); }
    static HWND link_window() { return FindWindow(nullptr, link_title); }

    // Closes the stand-in's window, which ends it.
    void close_link()
    {
        PostMessage(link_window(), WM_CLOSE, 0, 0);
        device->run_until_idle();
        ASSERT_EQ(link_window(), nullptr);
    }

    static void set_value(const char16_t* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, VOXLANE_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static void set_text(const char16_t* name, const std::u16string& text)
    {
        set_value(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    }

    kivo::PowerNotifications& power() { return device->component<kivo::PowerNotifications>(); }
    size_t handles_of(kivo::Process& process) { return device->handles().count_of(process); }
};

} // namespace zoldog::test
