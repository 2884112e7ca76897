/*
 * Test fixture and fake programs for the home screen tests. Each test gets a fresh simulated
 * device with stream drivers, the home screen, the explorer and a recording fake program
 * installed, and with GDI draw recording on. start() launches a program and runs the device until
 * idle before it looks up the program's window. Fake programs run recorder_window, which files
 * what each window receives into the inline global maps under the window's title, so tests read
 * results by title after running the device. The fixture constructor clears those maps because
 * they outlive each test.
 */
#pragma once

#include "platform/kernel/tests/TestDevice.h"
#include "platform/kernel/tests/WindowProgram.h"

#include "platform/audio/SoundDevice.h"
#include "platform/drivers/BacklightDriver.h"
#include "platform/drivers/Board.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/gdi/DrawLog.h"
#include "platform/gdi/Gdi.h"
#include "platform/gwes/TouchInput.h"
#include "platform/include/platform.h"
#include "programs/shell/Explorer.h"
#include "shell/hubscreen/CHubscreenApp.h"
#include "shell/hubscreen/CHubscreenDlg.h"
#include "shell/notify/KivoNotify.h"
#include "support/CParmFileRW.h"
#include "support/SettingRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kivo::test {

// Image path under which recorder_main is installed. Starting it with a command line gives a fake
// window titled by that line, which start() relies on.
inline constexpr const char16_t* fake_image = u"\\NAND\\App\\FakeProgram.exe";

// What each fake program's window received, by its title.
inline std::map<std::u16string, std::vector<std::pair<WPARAM, LPARAM>>> g_received;
// The WM_COPYDATA blocks each received: wParam, dwData and the bytes.
struct CopyReceived {
    WPARAM wparam;
    ULONG_PTR kind;
    std::string bytes;
    bool operator==(const CopyReceived&) const = default;
};
inline std::map<std::u16string, std::vector<CopyReceived>> g_copies;

// Fake programs close on APP_CLOSE and report it with their id, as the media programs do, while
// this is set.
inline bool g_answer_close = false;
// The fixed private messages each received.
inline std::map<std::u16string, std::vector<UINT>> g_messages;

// Dispatches on the message. Notify codes, the two fixed private messages and WM_COPYDATA are
// recorded under the window's title, read into a 64-character buffer, so longer titles are cut.
// The close answer ends the fake only for the four titles listed, posting APP_CLOSED with that
// title's id to the window titled "hubscreen".
inline LRESULT CALLBACK recorder_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    WCHAR title[64] = {};
    if (message == WM_KIVO_NOTIFY || message == MSG_BATT_CRITICAL || message == MSG_SHUTDOWN)
        GetWindowText(window, title, 64);
    if (message == WM_KIVO_NOTIFY) {
        g_received[title].emplace_back(wparam, lparam);
        if (g_answer_close && wparam == APP_CLOSE) {
            const std::pair<std::u16string, LPARAM> ids[] = { { u"audio", 3 }, { u"video", 2 }, { u"photo", 4 }, { u"setting", 6 } };
            for (auto& [name, id] : ids) {
                if (name == title) {
                    PostMessage(FindWindow(nullptr, u"hubscreen"), WM_KIVO_NOTIFY, APP_CLOSED, id);
                    DestroyWindow(window);
                }
            }
        }
        return 0;
    }
    if (message == MSG_BATT_CRITICAL || message == MSG_SHUTDOWN) {
        g_messages[title].push_back(message);
        return 0;
    }
    if (message == WM_COPYDATA) {
        WCHAR title[64] = {};
        GetWindowText(window, title, 64);
        auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        g_copies[title].push_back({ wparam, copy->dwData, std::string(static_cast<const char*>(copy->lpData), copy->cbData) });
        return TRUE;
    }
    // WM_DESTROY posts WM_QUIT for the window's thread, so a fake ends after DestroyWindow or a
    // close.
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wparam, lparam);
}

// A program whose hidden window, titled by its command line, notes the notify codes it receives.
inline int recorder_main(std::u16string_view title)
{
    return kivo::test::run_window_program(u"FakeRecorder", recorder_window, title);
}

class HubscreenTest : public ::testing::Test {
protected:
    // The device member is built by its default initializer before this body runs, so
    // set_up_device has a device to fill. Clearing the globals keeps one test's records out of the
    // next.
    HubscreenTest()
    {
        g_received.clear();
        g_copies.clear();
        g_messages.clear();
        g_answer_close = false;
        set_up_device();
    }

    // A new device for each case of a table, set up as the test's first one.
    void start_over()
    {
        // Resetting first destroys the old device and its programs before the next is made, so a
        // table case starts from the same state as the test's first.
        device.reset();
        device = make_test_device();
        set_up_device();
    }
    void set_up_device()
    {
        install_stream_drivers(*device);
        register_hubscreen(*device);
        register_explorer(*device);
        // Installs the recorder at fake_image, so start(fake_image, title) can open a fake with
        // any title.
        device->programs().add(fake_image, recorder_main);
        device->component<Gdi>().draw_log().set_recording(true);
    }

    void write_settings(SettingRecord record)
    {
        CParmFileRW file;
        ASSERT_EQ(file.Write(SETTING_FILE_NAME, &record, sizeof(record)), 0);
    }
    // Returns the raw file, or an empty string when it does not exist, so tests can compare the
    // file before and after a start byte for byte.
    std::string settings_bytes()
    {
        HANDLE file = CreateFile(SETTING_FILE_NAME, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return {};
        std::string bytes(GetFileSize(file, nullptr), '\0');
        DWORD read = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        CloseHandle(file);
        return bytes;
    }

    // With no image, starts the home screen and returns its home window. With an image, returns
    // the window titled by the command line, which is how fake programs name themselves. Returns
    // null if no such window exists once the device is idle.
    HWND start(const char16_t* image = nullptr, const char16_t* command_line = u"")
    {
        DWORD error = 0;
        std::u16string path = image ? image : std::u16string(hubscreen_image_path);
        EXPECT_TRUE(device->create_process(path, command_line, error)) << error;
        device->run_until_idle();
        return FindWindow(nullptr, image ? command_line : HOME_WINDOW_TITLE);
    }

    // A fake program at an image, whose window has the title.
    void add_fake(const char16_t* image, std::u16string title)
    {
        // The title is captured by value, so each fake ignores its own command line and always
        // opens the same titled window.
        device->programs().add(image, [title](std::u16string_view) { return recorder_main(title); });
    }
    void tap(int x, int y)
    {
        device->component<TouchInput>().tap(x, y);
        device->run_until_idle();
    }
    bool window(const char16_t* title) { return FindWindow(nullptr, title) != nullptr; }

    std::vector<DrawLog::Entry> drawn() { return device->component<Gdi>().draw_log().entries(); }
    std::vector<DrawLog::Entry> drawn_bitmaps(UINT id)
    {
        std::vector<DrawLog::Entry> result;
        for (auto& entry : drawn()) {
            if (entry.bitmap_id == id)
                result.push_back(entry);
        }
        return result;
    }
    // Counts only painted entries whose top-left corner matches exactly.
    bool bitmap_at(UINT id, LONG x, LONG y)
    {
        auto entries = drawn_bitmaps(id);
        return std::any_of(entries.begin(), entries.end(), [&](auto& e) { return e.rect.left == x && e.rect.top == y && e.painted; });
    }
    // Matches whole debug lines only, so a line that merely contains the text does not count.
    bool wrote_debug(const std::string& line)
    {
        auto lines = debug_lines(*device);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::unique_ptr<Device> device = make_test_device();
    BacklightDriver& backlight() { return device->component<BacklightDriver>(); }
};

} // namespace kivo::test
