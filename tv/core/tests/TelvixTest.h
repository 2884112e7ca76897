#pragma once

// A device on the virtual clock with the vendor's filters and the default multiplexes on the air, a
// fake home screen "hubscreen" that logs what it is told, and Telvix with scripted TV screens: each
// opening is recorded and answered from the test's script (a screen without a scripted answer
// declines) or run as built when the test asks for it, and the overlays are windows "dtv.sd" and
// "dtv.tuner" logging their messages.

#include "platform/kernel/tests/TestDevice.h"
#include "platform/kernel/tests/WindowProgram.h"
#include "world/broadcast/testkit/RadioTestKit.h"

#include "dvbt/tests/DefaultMultiplexScan.h"
#include "platform/audio/SoundDevice.h"
#include "platform/chipfilters/VendorFilters.h"
#include "platform/com/ComClassTable.h"
#include "platform/drivers/BacklightDriver.h"
#include "platform/drivers/Board.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/dshow/MediaClasses.h"
#include "platform/gdi/DrawLog.h"
#include "platform/gdi/Gdi.h"
#include "platform/gwes/MessageBoxes.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"
#include "platform/include/program_services.h"
#include "platform/kernel/Process.h"
#include "platform/mfc/HandleMaps.h"
#include "shell/notify/KivoNotify.h"
#include "tv/core/CDtvParmFile.h"
#include "tv/core/CTelvixApp.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/ScreenRunner.h"
#include "tv/core/TelvixMessages.h"
#include "tv/core/TelvixResources.h"
#include "world/broadcast/DefaultMultiplexes.h"
#include "world/broadcast/Radio.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace telvix_test {

inline constexpr const char16_t* fake_home_image = u"\\NAND\\App\\FakeHome.exe";
inline constexpr const char16_t* fake_desktop_image = u"\\windows\\FakeDesktop.exe";
// Where the navigation program lies on the card; a test that wants it there writes the file.
inline constexpr const char16_t* navigation_image = u"\\SDMMC\\KivoNavi\\Corvane-RXM.exe";

// What the fake home screen was told, with the tick of each message.
struct HomeMessage {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    DWORD tick;
};
inline std::vector<HomeMessage> g_home;

inline LRESULT CALLBACK fake_home_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_KIVO_NOTIFY || message == MSG_TV_READY) {
        g_home.push_back({ message, wparam, lparam, GetTickCount() });
        return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

// One message an overlay received.
struct OverlayMessage {
    std::u16string title;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    DWORD tick;
};

// The screens' script: answers by screen, taken in order; what was opened and what the overlays got.
struct ScreenScript {
    std::map<TvScreen, std::deque<ScreenAnswer>> answers;
    // Runs in place of a scan screen's answer when set (a real scan through the engine).
    std::function<ScreenAnswer(CTelvixDlg&, const ScreenRequest&)> scan;
    // Runs while a screen is open, before it answers (what reaches the program meanwhile).
    std::function<void(CTelvixDlg&, const ScreenRequest&)> during;
    bool make_overlays = true;
    // Screens run as the program builds them (the TV screens' own tests), recorded all the same,
    // with what each answered; and the overlays as the program makes them.
    std::set<TvScreen> real;
    std::vector<std::pair<TvScreen, ScreenAnswer>> answered;
    bool built_overlays = false;
    bool scanned = false; // once `scan` has run
    std::vector<ScreenRequest> opened;
    std::vector<OverlayMessage> overlay_messages;

    std::vector<TvScreen> screens() const
    {
        std::vector<TvScreen> result;
        for (auto& request : opened)
            result.push_back(request.screen);
        return result;
    }
    std::vector<OverlayMessage> messages_of(const std::u16string& title, UINT message) const
    {
        std::vector<OverlayMessage> result;
        for (auto& m : overlay_messages) {
            if (m.title == title && m.message == message)
                result.push_back(m);
        }
        return result;
    }
};
inline ScreenScript g_screens;

// The results of the screens run as built, in order.
inline std::vector<std::pair<TvScreen, INT_PTR>> built_results()
{
    std::vector<std::pair<TvScreen, INT_PTR>> results;
    for (auto& [screen, answer] : g_screens.answered)
        results.emplace_back(screen, answer.result);
    return results;
}

class ScriptedOverlay : public CWnd {
public:
    explicit ScriptedOverlay(std::u16string title)
        : m_title(std::move(title))
    {
    }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override
    {
        if (message >= WM_USER)
            g_screens.overlay_messages.push_back({ m_title, message, wparam, lparam, GetTickCount() });
        return CWnd::WindowProc(message, wparam, lparam);
    }

private:
    std::u16string m_title;
};

class ScriptedScreens : public CScreenRunner {
public:
    ScreenAnswer Run(CTelvixDlg& dialog, const ScreenRequest& request) override
    {
        g_screens.opened.push_back(request);
        if (g_screens.real.count(request.screen)) {
            ScreenAnswer answer = CScreenRunner::Run(dialog, request);
            g_screens.answered.emplace_back(request.screen, answer);
            return answer;
        }
        if (g_screens.during)
            g_screens.during(dialog, request);
        if (request.screen == TvScreen::Scan && g_screens.scan) {
            ScreenAnswer answer = g_screens.scan(dialog, request);
            g_screens.scanned = true;
            return answer;
        }
        auto& queue = g_screens.answers[request.screen];
        if (queue.empty())
            return {};
        ScreenAnswer answer = queue.front();
        queue.pop_front();
        return answer;
    }
    std::unique_ptr<CWnd> MakeOverlay(CTelvixDlg& dialog, TvOverlay overlay) override
    {
        if (g_screens.built_overlays)
            return CScreenRunner::MakeOverlay(dialog, overlay);
        if (!g_screens.make_overlays)
            return nullptr;
        auto window = std::make_unique<ScriptedOverlay>(overlay == TvOverlay::CardWarning ? CARD_WARNING_TITLE : TUNER_WARNING_TITLE);
        window->CreateEx(0, nullptr, overlay == TvOverlay::CardWarning ? CARD_WARNING_TITLE : TUNER_WARNING_TITLE, WS_POPUP,
            0, 0, 480, 272, dialog.m_hWnd, nullptr);
        return window;
    }
};

// A scan screen that scans for real: the default multiplexes channel by channel through the engine,
// as the scan screen does, then the list written and its first service of the mode handed back.
// `only_type` (1 or 2, 0 for all) keeps the services of one type alone.
inline ScreenAnswer scan_default_multiplexes(CTelvixDlg& dialog, int only_type = 0)
{
    cInformation& info = dialog.m_Info;
    dialog.m_Player.ConnectFilterForScan();
    scan_default_multiplexes(info, [&](const cService& service) { return only_type == 0 || service.m_byType == only_type; });
    dialog.m_Player.Stop();
    dialog.m_Player.DisconnectFilterForScan();
    info.Write();
    return { IDOK, 0, dialog.GetNthServiceOfType(0, dialog.m_DtvParm.mode) };
}

class TelvixTest : public ::testing::Test {
public:
    TelvixTest()
    {
        g_home.clear();
        g_screens = {};
        kivo::install_stream_drivers(*device);
        kivo::install_media_classes(*device);
        kivo::install_vendor_filters(*device);
        device->component<kivo::MessageBoxes>().set_responder([](const kivo::MessageBoxRecord&) { return IDOK; });
        device->component<kivo::Gdi>().draw_log().set_recording(true);
        device->programs().add(fake_home_image, [](std::u16string_view) {
            return kivo::test::run_window_program(u"FakeHome", fake_home_window, HOME_WINDOW_TITLE);
        });
        kivo::register_program(*device, telvix_image_path, [](std::u16string_view command_line) {
            InstallScreenRunner(std::make_unique<ScriptedScreens>());
            return TelvixMain(command_line);
        });
    }

    void start_program(const char16_t* image)
    {
        DWORD error = 0;
        ASSERT_TRUE(device->create_process(image, u"", error)) << error;
        device->run_until_idle();
    }
    void start_home() { start_program(fake_home_image); }
    // Starts Telvix and lets its first start-up tick run: the graph then stands when it can.
    void start(uint64_t ms = 600)
    {
        start_program(telvix_image_path.data());
        pass(ms);
    }
    // Starts Telvix without a list and lets the scripted scan run, then the service it chose start.
    void start_and_scan()
    {
        start_program(telvix_image_path.data());
        device->run_until([] { return g_screens.scanned; }, 120000);
        ASSERT_TRUE(g_screens.scanned);
        pass(1500);
    }
    HWND window() const { return FindWindow(nullptr, TELVIX_WINDOW_TITLE); }
    bool running() const { return device->find_process(telvix_image_path) != nullptr; }
    // The main dialog object, known by its window only inside the program's own process.
    CTelvixDlg* dialog()
    {
        HWND hwnd = window();
        auto process = device->find_process(telvix_image_path);
        if (!hwnd || !process)
            return nullptr;
        CTelvixDlg* result = nullptr;
        device->create_thread(*process, [&] {
            result = dynamic_cast<CTelvixDlg*>(device->component<kivo::HandleMaps>().window(hwnd, true));
            return DWORD { 0 };
        });
        device->run_until_idle();
        return result;
    }
    // Runs a body in the program's process (its process-wide values are there).
    void in_program(const std::function<void()>& body)
    {
        auto process = device->find_process(telvix_image_path);
        ASSERT_TRUE(process);
        device->create_thread(*process, [&] {
            body();
            return DWORD { 0 };
        });
        device->run_until_idle();
    }
    void pass(uint64_t ms)
    {
        device->advance(ms);
        device->run_until_idle();
    }
    void notify(WPARAM code, LPARAM value = 0)
    {
        PostMessage(window(), WM_KIVO_NOTIFY, code, value);
        device->run_until_idle();
    }
    // Closes the program by the home screen's close code and lets its exit run to the end.
    void close()
    {
        notify(APP_CLOSE);
        device->run_until([&] { return !running(); }, 5000);
        ASSERT_FALSE(running());
    }

    std::vector<HomeMessage> home_messages(UINT message, WPARAM wparam = ~WPARAM(0)) const
    {
        std::vector<HomeMessage> result;
        for (auto& m : g_home) {
            if (m.message == message && (wparam == ~WPARAM(0) || m.wparam == wparam))
                result.push_back(m);
        }
        return result;
    }
    bool debug_written(const std::string& text) const
    {
        for (auto& line : kivo::test::debug_lines(*device)) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    size_t debug_count(const std::string& text) const
    {
        size_t count = 0;
        for (auto& line : kivo::test::debug_lines(*device))
            count += line == text ? 1 : 0;
        return count;
    }
    size_t debug_containing(const std::string& text) const
    {
        size_t count = 0;
        for (auto& line : kivo::test::debug_lines(*device))
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    void write_parm(DtvParm parm)
    {
        ASSERT_EQ(SaveDtvParmFile(parm), 0);
    }
    DtvParm read_parm()
    {
        DtvParm parm {};
        CDtvParmFile file;
        EXPECT_EQ(file.Read(DTV_PARM_FILE_NAME, &parm, sizeof parm, sizeof parm), 0);
        return parm;
    }

    void write_file(const WCHAR* path, const std::string& bytes)
    {
        HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        ASSERT_EQ(written, bytes.size());
    }
    std::string read_file(const WCHAR* path)
    {
        HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return "(missing)";
        std::string bytes(4096, '\0');
        DWORD got = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
        CloseHandle(file);
        bytes.resize(got);
        return bytes;
    }

    bool key_exists(const char16_t* path) const
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();
    kivo::Radio& radio = device->let_in<kivo::TunerAir, kivo::Radio>(); // a fresh root: the default multiplexes
    kivo::test::RadioTestKit kit { *device };
};

} // namespace telvix_test
