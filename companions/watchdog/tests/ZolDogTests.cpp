// The watchdog on its own: its command line, its hidden window, the restart of a watched window
// that is gone (its start mode from the registry, its program folder, a slow or failing start) and
// the power notices.

#include "companions/watchdog/tests/ZolDogTest.h"

#include "companions/watchdog/PowerWatch.h"
#include "platform/kernel/ProgramTable.h"

using namespace zoldog::test;

TEST_F(ZolDogTest, ItsCommandLineNamesTheWatchedWindowAndFile)
{
    struct Case {
        const char16_t* command_line;
        const char16_t* title;
        const char16_t* file;
    } cases[] = {
        { u"", u"ZOL_VOXLANE", u"Voxlane.exe" },
        { u"-t\"Other Link\"", u"Other Link", u"Voxlane.exe" },
        { u"-f\"Other.exe\"", u"ZOL_VOXLANE", u"Other.exe" },
        { u"-t\"ZOL_VOXLANE\" -f\"Voxlane.exe\"", u"ZOL_VOXLANE", u"Voxlane.exe" },
        { u"-t\"Title\" -f\"File.exe\"", u"Title", u"File.exe" },
        { u"-f\"File.exe\" -t\"Title\"", u"Title", u"File.exe" },
        { u"-t\"\" -f\"\"", u"ZOL_VOXLANE", u"Voxlane.exe" },
        // Without its closing quote a value is not taken.
        { u"-t\"Title", u"ZOL_VOXLANE", u"Voxlane.exe" },
        { u"-t\"Title\" -f\"File.exe", u"Title", u"Voxlane.exe" },
        { u"-t Title -f File.exe", u"ZOL_VOXLANE", u"Voxlane.exe" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(kivo::to_utf8(c.command_line));
        start_over();
        auto watchdog = start_watchdog(c.command_line);
        ASSERT_FALSE(watchdog->ended());
        auto* app = zoldog_app_of(*watchdog);
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->m_strWatchTitle, c.title);
        EXPECT_EQ(app->m_strWatchFile, c.file);
        EXPECT_NE(watchdog_window(), nullptr);
    }
}

TEST_F(ZolDogTest, TheRestartModeFollowsTheRecordedShowAndCloseWindow)
{
    const std::u16string long_text = u"0" + std::u16string(200, u'1');
    const std::u16string filling_text(REG_TEXT_CHARS - 1, u'0');
    struct Case {
        const char* what;
        std::function<void()> set_up;
        int mode;
    } cases[] = {
        { "no key", [] {}, 2 },
        { "no values", [] { set_text(u"Other", u"1"); }, 2 },
        { "shown, closing", [] { set_text(u"Show", u"1"); set_text(u"CloseWindow", u"1"); }, 1 },
        { "shown", [] { set_text(u"Show", u"1"); set_text(u"CloseWindow", u"0"); }, 2 },
        { "hidden, closing", [] { set_text(u"Show", u"0"); set_text(u"CloseWindow", u"1"); }, 3 },
        { "hidden", [] { set_text(u"Show", u"0"); set_text(u"CloseWindow", u"0"); }, 0 },
        { "any number but 0", [] { set_text(u"Show", u"7"); set_text(u"CloseWindow", u"-1"); }, 1 },
        { "only CloseWindow", [] { set_text(u"CloseWindow", u"1"); }, 1 },
        { "only Show", [] { set_text(u"Show", u"0"); }, 0 },
        { "not numbers", [] { set_text(u"Show", u"off"); set_text(u"CloseWindow", u"yes"); }, 0 },
        // A value of another type is not text: the default stands, whatever its bytes.
        { "Show a number", [] { DWORD zero = 0; set_value(u"Show", REG_DWORD, &zero, sizeof(zero)); set_text(u"CloseWindow", u"1"); }, 1 },
        { "Show as bytes", [] { set_value(u"Show", REG_BINARY, u"0", 4); set_text(u"CloseWindow", u"0"); }, 2 },
        // Too long for the buffer, and just fitting it.
        { "Show too long", [&] { set_text(u"Show", long_text); }, 2 },
        { "Show filling", [&] { set_text(u"Show", filling_text); }, 0 },
        // Six reads in all: the sixth still counts, after it the default stands.
        { "five failed reads", [] { set_text(u"Show", u"0"); kivo::Device::current().component<kivo::Registry>().fail_value_reads(u"Show", 5, ERROR_ACCESS_DENIED); }, 0 },
        { "six failed reads", [] { set_text(u"Show", u"0"); kivo::Device::current().component<kivo::Registry>().fail_value_reads(u"Show", 6, ERROR_ACCESS_DENIED); }, 2 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        c.set_up();
        start_watchdog();
        device->advance(WATCH_INTERVAL_MS);
        ASSERT_EQ(g_link.starts.size(), 1u);
        EXPECT_EQ(g_link.starts[0].image, link_image);
        EXPECT_EQ(g_link.starts[0].command_line, u"-type:" + kivo::to_utf16(std::to_string(c.mode)));
    }
}

TEST_F(ZolDogTest, AWindowGoneAtATickIsStartedAgainFromTheWatchdogsFolder)
{
    auto watchdog = start_watchdog();
    start_link();
    device->advance(3 * WATCH_INTERVAL_MS);
    EXPECT_TRUE(g_link.starts.empty());
    size_t handles = handles_of(*watchdog);

    // Gone just after the third tick: the fourth starts it.
    uint64_t ticked = device->clock().now_ms();
    close_link();
    set_text(u"Show", u"0");
    set_text(u"CloseWindow", u"1");
    device->advance(WATCH_INTERVAL_MS);
    ASSERT_EQ(g_link.starts.size(), 1u);
    EXPECT_EQ(g_link.starts[0].image, link_image);
    EXPECT_EQ(g_link.starts[0].command_line, u"-type:3");
    EXPECT_EQ(g_link.starts[0].at_ms, ticked + WATCH_INTERVAL_MS);
    ASSERT_NE(link_window(), nullptr);
    // The new thread's handle is closed at once; its process's once its window is there.
    EXPECT_LE(handles_of(*watchdog), handles + 1);
    device->advance(WATCH_INTERVAL_MS);
    EXPECT_EQ(handles_of(*watchdog), handles);
    EXPECT_EQ(g_link.starts.size(), 1u);

    // The file given on the command line, from the folder of whatever path the watchdog has.
    struct Case {
        const char16_t* watchdog_image;
        const char16_t* started;
    } cases[] = {
        { u"\\NAND\\App\\BT\\ZolDog.exe", u"\\NAND\\App\\BT\\Other.exe" },
        { u"\\NAND\\ZolDog.exe", u"\\NAND\\Other.exe" },
        { u"\\ZolDog.exe", u"\\Other.exe" },
        { u"ZolDog.exe", u"\\Other.exe" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(kivo::to_utf8(c.watchdog_image));
        start_over(c.watchdog_image);
        device->programs().add(c.started, fake_link);
        start(c.watchdog_image, u"-f\"Other.exe\"");
        device->advance(WATCH_INTERVAL_MS);
        ASSERT_EQ(g_link.starts.size(), 1u);
        EXPECT_EQ(g_link.starts[0].image, c.started);
        EXPECT_EQ(g_link.starts[0].command_line, u"-type:2");
    }
}

TEST_F(ZolDogTest, AProgramSlowToMakeItsWindowIsStartedOnceUntilItEnds)
{
    // Its window comes after two more ticks: it is not started again meanwhile.
    g_link.window_after_ms = 2 * WATCH_INTERVAL_MS + 2000;
    start_watchdog();
    device->advance(6 * WATCH_INTERVAL_MS);
    ASSERT_EQ(g_link.starts.size(), 1u);
    EXPECT_NE(link_window(), nullptr);

    // One that ends without a window is started at the next tick after it ended, every time.
    start_over();
    g_link.window_after_ms = std::nullopt;
    g_link.exit_after_ms = WATCH_INTERVAL_MS + 2000;
    uint64_t begin = device->clock().now_ms();
    start_watchdog();
    device->advance(6 * WATCH_INTERVAL_MS + 100);
    std::vector<uint64_t> times;
    for (auto& s : g_link.starts)
        times.push_back(s.at_ms - begin);
    EXPECT_EQ(times, (std::vector<uint64_t> { 5000, 15000, 25000 }));
}

TEST_F(ZolDogTest, AFailedStartIsTriedAgainAtEachTick)
{
    device->programs().set_start_failure(link_image, ERROR_FILE_NOT_FOUND);
    uint64_t begin = device->clock().now_ms();
    start_watchdog();
    device->advance(3 * WATCH_INTERVAL_MS + 2000);
    EXPECT_TRUE(g_link.starts.empty());
    device->programs().set_start_failure(link_image, 0);
    device->advance(WATCH_INTERVAL_MS);
    ASSERT_EQ(g_link.starts.size(), 1u);
    EXPECT_EQ(g_link.starts[0].at_ms - begin, 4 * WATCH_INTERVAL_MS);
}

TEST_F(ZolDogTest, ItKeepsItselfHiddenAndWmCloseEndsIt)
{
    auto watchdog = start_watchdog();
    start_link();
    HWND window = watchdog_window();
    ASSERT_NE(window, nullptr);
    RECT place {};
    GetWindowRect(window, &place);
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.top, 0);
    EXPECT_EQ(place.right, 0);
    EXPECT_EQ(place.bottom, 0);
    device->advance(WATCH_INTERVAL_MS);
    EXPECT_FALSE(IsWindowVisible(window));
    ShowWindow(window, SW_SHOW);
    device->advance(WATCH_INTERVAL_MS - 100);
    EXPECT_TRUE(IsWindowVisible(window));
    device->advance(100);
    EXPECT_FALSE(IsWindowVisible(window));

    PostMessage(window, WM_CLOSE, 0, 0);
    device->run_until_idle();
    EXPECT_TRUE(watchdog->ended());
    EXPECT_EQ(watchdog_window(), nullptr);
    // Nothing of it is left to start the program again.
    close_link();
    device->advance(3 * WATCH_INTERVAL_MS);
    EXPECT_TRUE(g_link.starts.empty());
}

TEST_F(ZolDogTest, ASuspendAndAResumeAreToldToTheWatchedWindow)
{
    start_watchdog();
    start_link();
    using Notices = std::vector<std::pair<WPARAM, LPARAM>>;
    power().raise_suspend();
    device->run_until_idle();
    power().raise_resume();
    device->run_until_idle();
    EXPECT_EQ(g_link.notices, (Notices { { 0, 0 }, { 1, 0 } }));

    // Other transitions and notifications tell nothing; neither does anything without the window.
    g_link.notices.clear();
    power().raise(PBT_TRANSITION, POWER_STATE_ON, u"on");
    power().raise(PBT_TRANSITION, POWER_STATE_SUSPEND | POWER_STATE_ON, u"suspend");
    power().raise(PBT_POWERSTATUSCHANGE, 0, u"on");
    device->run_until_idle();
    EXPECT_TRUE(g_link.notices.empty());
    close_link();
    power().raise_resume();
    device->run_until_idle();
    start_link();
    power().raise_resume();
    device->run_until_idle();
    EXPECT_EQ(g_link.notices, (Notices { { 1, 0 } }));
}

TEST_F(ZolDogTest, NotificationsQueuedBeforeThePowerThreadRanAreDropped)
{
    start_link();
    // A program that starts the watch and sees a resume arrive before its thread has run.
    device->programs().add(u"\\watcher.exe", [](std::u16string_view) {
        RegisterResumeMessage();
        if (!StartPowerWatch(link_title))
            return 1;
        kivo::Device::current().component<kivo::PowerNotifications>().raise_resume();
        Sleep(INFINITE);
        return 0;
    });
    auto watcher = start(u"\\watcher.exe", u"");
    ASSERT_FALSE(watcher->ended());
    EXPECT_TRUE(g_link.notices.empty());
    power().raise_suspend();
    device->run_until_idle();
    EXPECT_EQ(g_link.notices, (std::vector<std::pair<WPARAM, LPARAM>> { { 0, 0 } }));
}
