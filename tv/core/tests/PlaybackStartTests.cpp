// Playback start: the graph brought up from the start-up timer, the home screen told, the prompt,
// area and scan screens without a channel list, and the watchdog when the tuner never comes up.

#include "tv/core/tests/TelvixTest.h"

#include "platform/chipfilters/TccDvbtTuneFilter.h"
#include "tv/core/DtvGlobals.h"
#include "tv/screens/CSearchAreaDlg.h"

namespace telvix_test {
namespace {

using PlaybackStart = TelvixTest;

constexpr DWORD INIT_TICK_MS = 500;

TEST_F(PlaybackStart, WithoutAListTellsTheHomeScreenTwiceThenPromptsAndShowsTheNoProgramPanel)
{
    DtvParm parm = DtvParm::defaults();
    parm.language = 1;
    write_parm(parm);
    start_home();
    DWORD started = GetTickCount();
    start(2000);

    auto ready = home_messages(MSG_TV_READY);
    ASSERT_EQ(ready.size(), 2u);
    EXPECT_EQ(ready[1].tick - ready[0].tick, 500u) << "the check for a missing list follows half a second later";
    EXPECT_GE(ready[0].tick - started, INIT_TICK_MS);
    EXPECT_EQ(g_screens.screens(), std::vector<TvScreen> { TvScreen::NoProgram });

    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(std::u16string(main->m_szCaption), u"0000 No Program");
    EXPECT_EQ(main->m_bHasServices, 0) << "declined: the no-program panel shows";
    EXPECT_EQ(main->bDTVFilterInited, 1);
    CStateTracker* state = nullptr;
    in_program([&] { state = &g_DtvState(); });
    EXPECT_EQ(state->Get(), 1);
    close();
}

TEST_F(PlaybackStart, TheProgramsOwnRunnerMakesTheOverlaysHiddenAndRunsItsPrompts)
{
    register_telvix(*device); // the program's own runner
    start(2000);
    for (const char16_t* title : { CARD_WARNING_TITLE, TUNER_WARNING_TITLE }) {
        HWND overlay = FindWindow(nullptr, title);
        ASSERT_TRUE(overlay) << "made with the main dialog";
        EXPECT_FALSE(IsWindowVisible(overlay)) << "hidden until its message comes";
    }
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    // The no-program prompt is built: it waits for its answer. Its Cancel declines.
    EXPECT_FALSE(debug_written("[DTV] screen 279 not built yet"));
    PostMessage(GetForegroundWindow(), WM_COMMAND, IDCANCEL, 0);
    device->run_until_idle();
    EXPECT_EQ(main->m_bHasServices, 0) << "the prompt declined: the no-program panel shows";
    // So is the exit prompt: declined, the program goes on.
    PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_EXIT, 0);
    device->run_until_idle();
    EXPECT_EQ(main->m_bExitPromptOpen, 1);
    PostMessage(GetForegroundWindow(), WM_COMMAND, IDCANCEL, 0);
    device->run_until_idle();
    EXPECT_TRUE(running());
    EXPECT_EQ(main->m_bExitPromptOpen, 0);
    close();
}

TEST_F(PlaybackStart, TheNoProgramFlowRunsTheAreaChoiceAndTheScanWithItsKind)
{
    struct Case {
        const char* name;
        INT_PTR area_answer;
        int expected_kind;
    };
    const Case cases[] = {
        { "fast search", CSearchAreaDlg::SCAN_FAST, static_cast<int>(CSearchAreaDlg::SCAN_FAST) },
        { "full search", CSearchAreaDlg::SCAN_FULL, static_cast<int>(CSearchAreaDlg::SCAN_FULL) },
        { "closed by its close button", IDOK, static_cast<int>(CSearchAreaDlg::SCAN_FAST) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DtvParm parm = DtvParm::defaults();
        parm.area = 5;
        write_parm(parm);
        // The last run wrote the empty list the stopped scan left, which prompts no more.
        DeleteFile(cInformation::mpszInformationFileName);
        g_screens = {};
        g_screens.answers[TvScreen::NoProgram] = { { IDOK } };
        g_screens.answers[TvScreen::SearchArea] = { { c.area_answer } };
        g_screens.answers[TvScreen::Scan] = { { IDCANCEL } };
        start(2000);
        // A scan that found nothing prompts again, and the second prompt is declined.
        EXPECT_EQ(g_screens.screens(),
            (std::vector<TvScreen> { TvScreen::NoProgram, TvScreen::SearchArea, TvScreen::Scan, TvScreen::NoProgram }));
        ASSERT_GE(g_screens.opened.size(), 3u);
        EXPECT_EQ(g_screens.opened[2].area, 5);
        EXPECT_EQ(g_screens.opened[2].searchKind, c.expected_kind);
        close();
    }
}

TEST_F(PlaybackStart, AnExitFromAnyScreenOfTheFlowClosesTheProgram)
{
    const TvScreen exits[] = { TvScreen::NoProgram, TvScreen::SearchArea, TvScreen::Scan };
    for (TvScreen exit : exits) {
        SCOPED_TRACE(static_cast<int>(exit));
        g_home.clear();
        start_home();
        DeleteFile(cInformation::mpszInformationFileName);
        g_screens = {};
        g_screens.answers[TvScreen::NoProgram] = { { IDOK } };
        g_screens.answers[TvScreen::SearchArea] = { { CSearchAreaDlg::SCAN_FAST } };
        g_screens.answers[exit] = { { MSG_EXIT } };
        start_program(telvix_image_path.data());
        device->run_until([&] { return !running(); }, 5000);
        EXPECT_FALSE(running());
        EXPECT_EQ(g_screens.screens().back(), exit);
        EXPECT_FALSE(key_exists(u"SOFTWARE\\Microsoft\\DirectShow"));
        EXPECT_EQ(home_messages(WM_KIVO_NOTIFY, APP_CLOSED).size(), 1u);
        PostMessage(FindWindow(nullptr, HOME_WINDOW_TITLE), WM_CLOSE, 0, 0);
        device->run_until_idle();
    }
}

TEST_F(PlaybackStart, TheHomeScreensCloseWhileAScreenIsOpenIsLeftToTheScreen)
{
    for (WPARAM code : { APP_CLOSE, APP_USB_CONNECTED }) {
        SCOPED_TRACE(code);
        DeleteFile(cInformation::mpszInformationFileName); // the last run's empty list prompts no more
        g_screens = {};
        int state_inside = -1;
        // The broadcast reaches the main dialog too while the prompt is open; the prompt answers
        // it with MSG_EXIT, as every TV screen does.
        g_screens.during = [&](CTelvixDlg& dialog, const ScreenRequest&) {
            ::PostMessage(dialog.m_hWnd, WM_KIVO_NOTIFY, code, 0);
            MSG message;
            while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&message);
            state_inside = g_DtvState().Get();
        };
        g_screens.answers[TvScreen::NoProgram] = { { MSG_EXIT } };
        size_t closes_before = debug_count("[DTV] state 1 -> 8 (0 CloseDtv)");
        start_program(telvix_image_path.data());
        device->run_until([&] { return !running(); }, 5000);
        EXPECT_FALSE(running());
        EXPECT_EQ(state_inside, 1) << "not torn down under the open screen";
        EXPECT_EQ(debug_count("[DTV] state 1 -> 8 (0 CloseDtv)"), closes_before + 1);
    }
}

TEST_F(PlaybackStart, ATunerThatNeverComesUpIsRetriedThenWarnedAbout)
{
    kit.set_tuner(false, false);
    const std::string stored_list = "a list kept from an earlier run";
    write_file(cInformation::mpszInformationFileName, stored_list);
    DWORD started = GetTickCount();
    start(30000);
    size_t plain = debug_count("Could not create Filter Graph!!!");
    EXPECT_GE(plain, 8u);
    auto warnings = g_screens.messages_of(TUNER_WARNING_TITLE, WM_DTV_SHOW_TUNER_WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_GT(warnings[0].tick - started, 20000u);
    EXPECT_LE(warnings[0].tick - started, 23000u);
    EXPECT_TRUE(g_screens.messages_of(CARD_WARNING_TITLE, WM_DTV_SHOW_TUNER_WARNING).empty());

    pass(10000);
    EXPECT_EQ(debug_count("Could not create Filter Graph!!!"), plain) << "no attempts after the warning";

    // The warning's button closes the program while nothing was started: the default close, whose
    // end still stops the channel thread and takes the thread priorities back.
    PostMessage(window(), WM_CLOSE, 0, 0);
    device->run_until([&] { return !running(); }, 5000);
    EXPECT_FALSE(running());
    EXPECT_FALSE(key_exists(u"SOFTWARE\\Microsoft\\DirectShow"));
    EXPECT_EQ(read_file(cInformation::mpszInformationFileName), stored_list) << "a list never read is not replaced";
}

// The device times (ms since it started) of the debug lines that read `text`.
std::vector<uint64_t> line_times(kivo::Device& device, const std::string& text)
{
    std::vector<uint64_t> times;
    for (auto& line : device.debug_log().lines()) {
        std::string written = line.text;
        while (!written.empty() && (written.back() == '\n' || written.back() == '\r'))
            written.pop_back();
        if (written == text)
            times.push_back(line.time_ms);
    }
    return times;
}

// When the tuner's supply came on (true) or went off (false) from `since` on: both supply bits of
// port F set or both clear, each change once.
std::vector<std::pair<uint64_t, bool>> supply_changes(kivo::Device& device, uint64_t since)
{
    constexpr uint32_t SUPPLY_BITS = 1u << 0 | 1u << 7;
    std::vector<std::pair<uint64_t, bool>> changes;
    for (auto& write : device.component<kivo::Board>().writes()) {
        if ((write.address & 0xFF) != kivo::Board::gpio_port_f_data || write.time_ms < since)
            continue;
        uint32_t supply = write.value & SUPPLY_BITS;
        if (supply != 0 && supply != SUPPLY_BITS)
            continue; // between the two bits
        bool on = supply == SUPPLY_BITS;
        if (changes.empty() || changes.back().second != on)
            changes.emplace_back(write.time_ms, on);
    }
    return changes;
}

TEST_F(PlaybackStart, AFailedAttemptPowerCyclesTheTunerAndTheNextFollowsASecondAfterTheRecovery)
{
    constexpr const char* CREATE_FAILED = "Could not create Filter Graph!!!";
    constexpr const char* ADD_FAILED = "Could not create/add Filter Graph!!!!!!";
    struct Case {
        const char* name;
        bool adding; // the filters are made but the graph refuses one; else one cannot be made
        const char* trace;
        const char* other_trace;
    };
    const Case cases[] = {
        { "a filter not made", false, CREATE_FAILED, ADD_FAILED },
        { "a filter refused by the graph", true, ADD_FAILED, CREATE_FAILED },
    };
    auto& classes = device->component<kivo::ComClassTable>();
    start_home();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_home.clear();
        DeleteFile(cInformation::mpszInformationFileName);
        g_screens = {};
        const size_t other_before = debug_count(c.other_trace);
        const size_t traces_before = line_times(*device, c.trace).size();
        CTelvixDlg* main = nullptr;
        int failures_left = 2; // two failed attempts, then the graph stands
        if (c.adding) {
            // Each tuner made is watched: while failures are left, the graph gets the tuner already
            // when CreateFilter sets its mode, so that AddFilter finds it a member and fails.
            classes.add(CLSID_TCCDVBTTuneFilter, [&] {
                auto* tuner = new kivo::TccDvbtTuneFilter();
                tuner->watch([&](const kivo::TccDvbtTuneFilter::Call& call) {
                    if (call.operation != kivo::TccDvbtTuneFilter::Operation::SetMode || failures_left == 0)
                        return;
                    --failures_left;
                    ASSERT_EQ(main->m_Player.m_pGraph->AddFilter(main->m_Player.m_pTuner, u"Taken"), S_OK);
                });
                return static_cast<kivo::ComObjectBase*>(tuner);
            });
        } else {
            classes.fail(CLSID_TCCDVBTTuneFilter, E_FAIL);
        }
        const uint64_t started = device->clock().now_ms();
        start_program(telvix_image_path.data());
        main = dialog();
        ASSERT_NE(main, nullptr);

        ASSERT_TRUE(device->run_until([&] { return line_times(*device, c.trace).size() == traces_before + 2; }, 5000));
        if (c.adding)
            classes.add(CLSID_TCCDVBTTuneFilter, [] { return static_cast<kivo::ComObjectBase*>(new kivo::TccDvbtTuneFilter()); });
        else
            classes.clear_failure(CLSID_TCCDVBTTuneFilter);
        pass(3000);
        EXPECT_EQ(home_messages(MSG_TV_READY).size(), 2u) << "the graph stood at the third attempt (no list: twice)";
        EXPECT_EQ(debug_count(c.other_trace), other_before);

        auto failed = line_times(*device, c.trace);
        ASSERT_EQ(failed.size(), traces_before + 2);
        failed.erase(failed.begin(), failed.begin() + static_cast<std::ptrdiff_t>(traces_before)); // this run's
        EXPECT_EQ(failed[0] - started, INIT_TICK_MS) << "the first attempt at the first tick";
        // Each failure turns the tuner off at once and on again 500 ms later; the recovery waits
        // another 500 ms, and the next attempt comes a second after it.
        auto supply = supply_changes(*device, failed[0]);
        ASSERT_GE(supply.size(), 4u);
        const std::vector<std::pair<uint64_t, bool>> cycles { { failed[0], false }, { failed[0] + 500, true },
            { failed[1], false }, { failed[1] + 500, true } };
        EXPECT_EQ(std::vector(supply.begin(), supply.begin() + 4), cycles);
        EXPECT_EQ(failed[1], failed[0] + 500 + 500 + 1000);
        EXPECT_EQ(supply_changes(*device, failed[1] + 501).size(), 0u) << "no cycle after the attempt that stood";
        EXPECT_TRUE(device->component<kivo::Board>().tuner_powered());
        close();
    }
}

} // namespace
} // namespace telvix_test
