#pragma once

#include "platform/kernel/tests/TestDevice.h"
#include "platform/kernel/tests/WindowProgram.h"

#include "platform/drivers/BacklightDriver.h"
#include "platform/drivers/BatteryDriver.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/gdi/DrawLog.h"
#include "platform/gdi/Gdi.h"
#include "platform/gwes/TouchInput.h"
#include "platform/include/platform.h"
#include "shell/notify/KivoNotify.h"
#include "shell/setting/CSettingApp.h"
#include "shell/setting/SettingResources.h"
#include "support/CParmFileRW.h"
#include "support/ParmFileHeader.h"
#include "support/SettingRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kivo::test {

inline constexpr const char16_t* fake_home_image = u"\\NAND\\App\\FakeHome.exe";

// The middle of a page's confirm button, which every page puts at (405, 60), 68 by 40.
inline constexpr POINT ok_button { 405 + 34, 60 + 20 };

// The bytes of a settings file holding the record, as the parameter-file writer makes them.
inline std::string settings_file_of(const SettingRecord& record)
{
    ParmFileHeader header {};
    header.chkSum = CParmFileRW::CheckSum(&record, sizeof(record));
    header.dateBytes = sizeof(record);
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof(header));
    bytes.append(reinterpret_cast<const char*>(&record), sizeof(record));
    return bytes;
}

// The bytes of a device file, empty when it cannot be read; called on a simulated thread.
inline std::string device_file_bytes(const char16_t* path)
{
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

// What the fake home screen received: the notify codes with their argument, the readiness
// messages, and the settings file as it stood when each APP_CLOSED was handled.
struct HomeRecord {
    std::vector<std::pair<WPARAM, LPARAM>> notifies;
    std::vector<UINT> ready;
    std::vector<std::string> settings_at_close;
};
inline HomeRecord g_home;

inline LRESULT CALLBACK fake_home_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_KIVO_NOTIFY) {
        g_home.notifies.emplace_back(wparam, lparam);
        // The home screen reloads the file once it has this report.
        if (wparam == APP_CLOSED)
            g_home.settings_at_close.push_back(device_file_bytes(SETTING_FILE_NAME));
        return 0;
    }
    if (message == MSG_SETTING_READY) {
        g_home.ready.push_back(message);
        return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

class SettingTest : public ::testing::Test {
public:
    SettingTest() { set_up_device(); }

    // A new device for each case of a table, set up as the test's first one.
    void start_over()
    {
        device.reset();
        device = make_test_device();
        set_up_device();
    }
    void set_up_device()
    {
        g_home = {};
        install_stream_drivers(*device);
        register_setting(*device);
        device->programs().add(fake_home_image,
            [](std::u16string_view) { return run_window_program(u"FakeHome", fake_home_window, HOME_WINDOW_TITLE); });
        device->component<Gdi>().draw_log().set_recording(true);
    }

    void start_program(const char16_t* image)
    {
        DWORD error = 0;
        ASSERT_TRUE(device->create_process(image, u"", error)) << error;
        device->run_until_idle();
    }
    void start_home() { start_program(fake_home_image); }
    void start() { start_program(setting_image_path.data()); }
    bool running() { return device->find_process(setting_image_path) != nullptr; }
    HWND page(const char16_t* title = u"setting") { return FindWindow(nullptr, title); }

    // Runs the body on a thread of the settings program's process, where its application object
    // and windows are its own.
    void in_program(std::function<void()> body)
    {
        auto process = device->find_process(setting_image_path);
        ASSERT_NE(process, nullptr);
        device->create_thread(*process, [body] {
            body();
            return DWORD { 0 };
        });
        device->run_until_idle();
    }
    CSettingApp& app()
    {
        CSettingApp* found = nullptr;
        in_program([&] { found = GetSettingApp(); });
        EXPECT_NE(found, nullptr);
        return *found;
    }

    // The test's own file calls run as the device's system does.
    void write_settings(const std::string& bytes)
    {
        HANDLE file = CreateFile(SETTING_FILE_NAME, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    void write_settings(const SettingRecord& record) { write_settings(settings_file_of(record)); }
    std::string settings_bytes() { return device_file_bytes(SETTING_FILE_NAME); }

    void tap(int x, int y)
    {
        device->component<TouchInput>().tap(x, y);
        device->run_until_idle();
    }
    void pass(uint64_t ms)
    {
        device->advance(ms);
        device->run_until_idle();
    }
    void notify(WPARAM code, LPARAM value = 0, const char16_t* title = u"setting")
    {
        PostMessage(FindWindow(nullptr, title), WM_KIVO_NOTIFY, code, value);
        device->run_until_idle();
    }
    // Lets a closing program run its exit to the end (its holders wait for their click threads).
    void let_end() { pass(1000); }

    std::vector<DrawLog::Entry> drawn() const { return device->component<Gdi>().draw_log().entries(); }
    void forget_drawing() { device->component<Gdi>().draw_log().clear(); }
    // The battery picture last drawn at the indicator's place: its index 0 to 5, -1 for the
    // background alone, -2 for nothing drawn there.
    int battery_shown() const
    {
        int shown = -2;
        for (auto& entry : drawn()) {
            if (entry.rect.left != 420 || entry.rect.top != 15)
                continue;
            shown = -1;
            for (int i = 0; i < 6; ++i) {
                if (entry.bitmap_id == battery_pictures[i])
                    shown = i;
            }
        }
        return shown;
    }
    bool drawn_at(UINT bitmap, LONG x, LONG y) const
    {
        for (auto& entry : drawn()) {
            if (entry.bitmap_id == bitmap && entry.rect.left == x && entry.rect.top == y && entry.painted)
                return true;
        }
        return false;
    }
    // The backlight driver's calls of one code, by their values.
    std::vector<DWORD> backlight_calls(DWORD code)
    {
        std::vector<DWORD> values;
        for (auto& call : device->component<BacklightDriver>().calls()) {
            if (call.code == code)
                values.push_back(call.value);
        }
        return values;
    }
    bool wrote_debug(const std::string& line)
    {
        auto lines = debug_lines(*device);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::unique_ptr<Device> device = make_test_device();
};

} // namespace kivo::test
