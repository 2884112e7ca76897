// The command buttons over the default multiplexes: channel steps on the channel thread, volume and
// mute on the wave device, the menu's follow-ups, the exit prompt and the hand-over to the
// navigation program.

#include "tv/core/tests/TelvixTest.h"

#include "platform/storage/Volumes.h"
#include "tv/screens/CSearchAreaDlg.h"

namespace telvix_test {
namespace {

// Each test's first start reads parameters written before the program runs. The helpers read the
// program's state either under the information lock or on the program's own thread through
// in_program.
class Commands : public TelvixTest {
public:
    // Every test starts from the default parameters with language 1, so a start that finds no list
    // opens the no-program flow, and the captions the tests compare come from this one setting.
    Commands()
    {
        DtvParm parm = DtvParm::defaults();
        parm.language = 1;
        write_parm(parm);
    }

    // Starts with a list scanned from the default multiplexes (all services), playing the first
    // TV service.
    void start_with_list()
    {
        g_screens.answers[TvScreen::NoProgram] = { { IDOK } };
        g_screens.answers[TvScreen::SearchArea] = { { CSearchAreaDlg::SCAN_FULL } };
        g_screens.scan = [](CTelvixDlg& dialog, const ScreenRequest&) { return scan_default_multiplexes(dialog); };
        start_and_scan();
        main = dialog();
        ASSERT_NE(main, nullptr);
        // Cleared after the start, so each test's screens() check lists only the screens its own
        // buttons opened.
        g_screens.opened.clear();
        g_screens.scan = nullptr;
    }
    // Posts the button as the dialog would receive it, then runs 10 × 100 ms = 1000 ms of the
    // virtual clock so the handler's waits can end.
    void press(UINT id)
    {
        PostMessage(window(), WM_COMMAND, id, 0);
        // The handlers wait on the virtual clock (the renderer's settling, tuning): let it run.
        for (int step = 0; step < 10; ++step)
            pass(100);
    }
    // Read under the information lock because the channel thread changes the current service while
    // it tunes.
    cService* current()
    {
        cInformation::Lock lock(main->m_Info);
        return main->m_Info.m_pCurService;
    }
    // Read under the same lock as current(), since a step writes the remembered service together
    // with the current one.
    cService* remembered_tv()
    {
        cInformation::Lock lock(main->m_Info);
        return main->m_Info.m_pRememberedTvService;
    }
    // The state is read on the program's thread; it stays -1 only if the call never runs.
    int state()
    {
        int result = -1;
        in_program([&] { result = g_DtvState().Get(); });
        return result;
    }
    // The mode is 1 after playback is set up and 0 after a test writes a zeroed flag, which is how
    // the menu tests tell whether set-up ran again.
    DWORD renderer_mode()
    {
        VrenderModeFlag flag {};
        in_program([&] { main->m_Player.GetVideoRendererFlag(flag); });
        return flag.mode;
    }
    // The wave device's volume; the cases below show 2600 per volume step, e.g. volume 12 gives 12
    // × 2600 = 31200, and 0 while muted.
    DWORD wave() { return device->component<kivo::SoundDevice>().volume(); }
    // The number of sounds the device has played; each effective tap is expected to add exactly
    // one click.
    size_t clicks() { return device->component<kivo::SoundDevice>().sounds().size(); }
    std::u16string caption() { return main->m_szCaption; }

    // Set after each start by start_with_list or by the test itself, and null before the first
    // start.
    CTelvixDlg* main = nullptr;
};

// The list holds radio services between TV ones, so a step must skip them and wrap only over the
// TV services.
TEST_F(Commands, ChannelStepsWrapWithinTheModesTypeAndRememberTheChannelLeft)
{
    start_with_list();
    int tv_count = main->m_nTvCount;
    ASSERT_GE(tv_count, 2);
    ASSERT_GT(main->m_nRadioCount, 0) << "radio services lie between, to be skipped";
    cService* first = main->GetNthServiceOfType(0, CTelvixDlg::SERVICE_TV);
    cService* second = main->GetNthServiceOfType(1, CTelvixDlg::SERVICE_TV);
    cService* last = main->GetNthServiceOfType(tv_count - 1, CTelvixDlg::SERVICE_TV);
    ASSERT_EQ(current(), first);
    const std::u16string second_name = second->m_szName;

    // The debug line records the move to state 2 while the channel thread tunes; the caption is
    // checked after press() has let the thread finish.
    press(CTelvixDlg::IDC_CHANNEL_UP);
    EXPECT_TRUE(debug_written("-> 2 (0 ChannelUp)")) << "pending while the thread tunes";
    EXPECT_EQ(current(), second);
    EXPECT_EQ(remembered_tv(), first) << "the channel left";
    // substr(5) skips the four-digit number and the space that begin the caption, as in "2403
    // 城市體育台".
    EXPECT_EQ(caption().substr(5), second->m_szName);

    // The first down returns to the first service and remembers the second; the second down wraps
    // to the last and remembers the first again.
    press(CTelvixDlg::IDC_CHANNEL_DOWN);
    press(CTelvixDlg::IDC_CHANNEL_DOWN);
    EXPECT_EQ(current(), last) << "down from the first wraps to the last TV service";
    EXPECT_EQ(remembered_tv(), first);
    // Up from the last service wraps to the first and remembers the last, which was the one left.
    press(CTelvixDlg::IDC_CHANNEL_UP);
    EXPECT_EQ(current(), first) << "up from the last wraps to the first";
    EXPECT_EQ(remembered_tv(), last);

    // Leaving the program remembers the channel playing, which the next start plays.
    press(CTelvixDlg::IDC_CHANNEL_UP);
    // Up moved playback to the second service before the close, so the next start must play that
    // service.
    close();
    g_screens = {};
    start(2000);
    main = dialog();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(std::u16string(current()->m_szName), second_name);
    close();
}

TEST_F(Commands, AStepsCaptionIsWrittenOnlyByTheInterfaceThread)
{
    start_with_list();
    cService* second = main->GetNthServiceOfType(1, CTelvixDlg::SERVICE_TV);
    // The caption the step should finally produce, formatted the same way the program formats it.
    WCHAR expected[CTelvixDlg::CAPTION_CHARS] {};
    CTelvixDlg::FormatServiceCaption(*second, expected, std::size(expected));
    const std::u16string before = caption();
    // The caption must differ before the step, or the checks below could not tell which thread
    // wrote it.
    ASSERT_NE(before, expected);

    // The exit prompt holds the interface thread while the channel thread tunes a step to its end:
    // the caption it paints stays as it was until the interface thread is back at its messages.
    bool stepped = false;
    std::u16string during_step;
    // Declining keeps the program running after the prompt closes, so the caption can be read
    // afterwards.
    g_screens.answers[TvScreen::Exit] = { { IDCANCEL } };
    // This runs while the exit screen is open, holding the interface thread. It steps up and polls
    // for up to 100 × 100 ms while the channel thread tunes.
    g_screens.during = [&](CTelvixDlg& dialog, const ScreenRequest&) {
        dialog.m_Stepper.Step(0);
        for (int wait = 0; wait < 100 && dialog.m_Stepper.IsStepPending(); ++wait)
            Sleep(100);
        stepped = current() == second;
        during_step = dialog.m_szCaption;
    };
    PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_EXIT, 0);
    // Runs the device for up to 20 s until the step is seen to have tuned the second service.
    device->run_until([&] { return stepped; }, 20000);
    ASSERT_TRUE(stepped) << "the step was tuned while the prompt was open";
    EXPECT_EQ(during_step, before);
    // Gives the interface thread one tick to handle the caption message the channel thread posted.
    pass(100);
    EXPECT_EQ(caption(), expected) << "the interface thread took the step's caption";
    // Cleared so that the exit screen opened by close() does not step again.
    g_screens.during = nullptr;
    close();
}

TEST_F(Commands, VolumeAndMuteShareOneToggle)
{
    struct Case {
        int volume;
        int mute;
        UINT button;
        int new_volume;
        int new_mute;
        DWORD wave;
    };
    // Each row is the start volume and mute, the button, then the volume, mute and wave expected;
    // the wave is 2600 × volume, or 0 when muted, and 25 up stays 25.
    const Case cases[] = {
        { 1, 0, CTelvixDlg::IDC_VOLUME_DOWN, 0, 1, 0 },     // reaching 0 mutes
        { 0, 1, CTelvixDlg::IDC_VOLUME_UP, 1, 0, 2600 },    // stepping up unmutes
        { 5, 1, CTelvixDlg::IDC_VOLUME_DOWN, 4, 0, 10400 }, // stepping down from muted unmutes
        { 0, 1, CTelvixDlg::IDC_VOLUME_DOWN, 0, 1, 0 },
        { 25, 0, CTelvixDlg::IDC_VOLUME_UP, 25, 0, 65000 },
        { 12, 0, CTelvixDlg::IDC_MUTE, 12, 1, 0 },
        { 12, 1, CTelvixDlg::IDC_MUTE, 12, 0, 31200 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << "/" << c.mute << " button " << c.button);
        // Written before the start because the dialog takes volume and mute from the parameters
        // when it starts.
        DtvParm parm = read_parm();
        parm.volume = c.volume;
        parm.mute = c.mute;
        write_parm(parm);
        start(1000);
        main = dialog();
        ASSERT_NE(main, nullptr);
        // The buttons act only once playback is set up, as the next test shows, so the case would
        // prove nothing without the filter.
        ASSERT_EQ(main->bDTVFilterInited, 1);
        size_t clicks_before = clicks();
        // Cleared so that only drawing done for this tap is searched for the mute icons.
        device->component<kivo::Gdi>().draw_log().clear();

        press(c.button);
        EXPECT_EQ(main->m_DtvParm.volume, c.new_volume);
        EXPECT_EQ(main->m_DtvParm.mute, c.new_mute);
        EXPECT_EQ(wave(), c.wave);
        EXPECT_EQ(main->m_VolumeBar.GetPos(), c.new_volume);
        EXPECT_EQ(main->m_VolumeBar.m_nMute, c.new_mute);
        EXPECT_EQ(clicks() - clicks_before, 1u) << "one tap, one click";
        // The icons are checked only when the tap changes the mute flag, since an unchanged flag
        // may not be redrawn.
        if (c.mute != c.new_mute) {
            bool muted_drawn = false;
            bool unmuted_drawn = false;
            for (auto& entry : device->component<kivo::Gdi>().draw_log().entries()) {
                muted_drawn |= entry.bitmap_id == IDB_MUTED && entry.painted;
                unmuted_drawn |= entry.bitmap_id == IDB_UNMUTED && entry.painted;
            }
            EXPECT_EQ(muted_drawn, c.new_mute == 1);
            EXPECT_EQ(unmuted_drawn, c.new_mute == 0);
        }
        close();
    }
}

// The controls timer's ticks as the main dialog receives them, by a procedure put in front of the
// dialog's own.
WNDPROC g_dialog_proc = nullptr;
// Tick counts at which the controls timer reached the dialog, filled by the procedure below.
std::vector<DWORD> g_controls_ticks;
// Notes each controls-timer message and passes every message on to the dialog's own procedure
// unchanged.
LRESULT CALLBACK count_controls_ticks(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_TIMER && wparam == CTelvixDlg::OSD_TIMER_ID)
        g_controls_ticks.push_back(GetTickCount());
    return CallWindowProc(g_dialog_proc, hwnd, message, wparam, lparam);
}

TEST_F(Commands, BeforeSetUpOnlyExitActsAndTheOtherButtonsRestartTheControlsTimer)
{
    // With the tuner off, playback is never set up and bDTVFilterInited stays 0.
    kit.set_tuner(false, false); // the graph never comes up
    DtvParm parm = read_parm();
    parm.volume = 10;
    write_parm(parm);
    // A write-protected card would make recall warn once playback is set up; before set-up no
    // warning may appear.
    device->component<kivo::Volumes>().set_card_write_protected(true);
    start(1000);
    main = dialog();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->bDTVFilterInited, 0);
    int state_before = state();
    DWORD wave_before = wave();
    size_t clicks_before = clicks();

    // Every button except exit; none may change volume, mute, state or clicks, or open a screen.
    for (UINT button : { CTelvixDlg::IDC_CHANNEL_UP, CTelvixDlg::IDC_CHANNEL_DOWN, CTelvixDlg::IDC_VOLUME_DOWN,
             CTelvixDlg::IDC_VOLUME_UP, CTelvixDlg::IDC_MUTE, CTelvixDlg::IDC_RECALL, CTelvixDlg::IDC_MENU })
        press(button);
    EXPECT_EQ(main->m_DtvParm.volume, 10);
    EXPECT_EQ(main->m_DtvParm.mute, 0);
    EXPECT_EQ(wave(), wave_before);
    EXPECT_EQ(state(), state_before);
    EXPECT_EQ(clicks(), clicks_before);
    EXPECT_TRUE(g_screens.opened.empty()) << "the menu does nothing";
    EXPECT_TRUE(g_screens.messages_of(CARD_WARNING_TITLE, WM_DTV_SHOW_CARD_WARNING).empty());

    // Each start-up attempt shows the controls and so restarts their timer; once the watchdog has
    // given up, the timer runs out (the controls stay, playback not being set up) and only a
    // button can start it again.
    g_controls_ticks.clear();
    // SetWindowLongPtr hands back the dialog's own procedure, which count_controls_ticks needs to
    // forward to.
    g_dialog_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(window(), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(count_controls_ticks)));
    ASSERT_NE(g_dialog_proc, nullptr);
    // Waits up to 30 s for the first timer message that follows the set-up attempts.
    ASSERT_TRUE(device->run_until([] { return !g_controls_ticks.empty(); }, 30000));
    // A further 7000 ms with just one tick shows the timer does not restart without a button.
    pass(7000);
    ASSERT_EQ(g_controls_ticks.size(), 1u) << "nothing starts it again by itself";
    ASSERT_EQ(main->bDTVFilterInited, 0);
    struct Case {
        UINT button;
        bool restarts;
    };
    const Case cases[] = { { CTelvixDlg::IDC_CHANNEL_UP, true }, { CTelvixDlg::IDC_CHANNEL_DOWN, true },
        { CTelvixDlg::IDC_VOLUME_DOWN, true }, { CTelvixDlg::IDC_VOLUME_UP, true }, { CTelvixDlg::IDC_MUTE, true },
        { CTelvixDlg::IDC_RECALL, true }, { CTelvixDlg::IDC_MENU, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        g_controls_ticks.clear();
        // Tapped, then again at 4000 ms: the controls' time runs from the second tap.
        const DWORD tapped = GetTickCount();
        PostMessage(window(), WM_COMMAND, c.button, 0);
        // The menu button is the one case that must leave the timer stopped.
        pass(4000);
        PostMessage(window(), WM_COMMAND, c.button, 0);
        pass(5000);
        EXPECT_TRUE(g_controls_ticks.empty()) << "not at 6000 ms from the first tap";
        pass(2000);
        if (c.restarts) {
            ASSERT_EQ(g_controls_ticks.size(), 1u);
            EXPECT_EQ(g_controls_ticks[0] - tapped, 10000u) << "6000 ms from the second tap";
        } else {
            EXPECT_TRUE(g_controls_ticks.empty());
        }
    }
    // Before set-up the controls stay on screen after the timer runs out.
    EXPECT_EQ(main->m_bControlsShown, 1) << "before set-up the controls stay";
    EXPECT_EQ(main->m_DtvParm.volume, 10);
    EXPECT_EQ(clicks(), clicks_before);

    // Exit still acts before set-up: the prompt opens and the OK answer ends the program.
    g_screens.answers[TvScreen::Exit] = { { IDOK } };
    press(CTelvixDlg::IDC_EXIT);
    EXPECT_EQ(g_screens.screens(), std::vector<TvScreen> { TvScreen::Exit });
    device->run_until([&] { return !running(); }, 5000);
    EXPECT_FALSE(running());
}

TEST_F(Commands, TheExitPromptsResults)
{
    start(1000);
    main = dialog();
    ASSERT_NE(main, nullptr);
    // Cancelling must leave the program running and reset m_bExitPromptOpen to 0.
    g_screens.answers[TvScreen::Exit] = { { IDCANCEL } };
    press(CTelvixDlg::IDC_EXIT);
    EXPECT_TRUE(running());
    EXPECT_EQ(main->m_bExitPromptOpen, 0) << "declined: the prompt counts as closed again";

    struct Case {
        INT_PTR answer;
        bool exit_code;
    };
    // IDOK ends the dialog with IDOK and MSG_EXIT with MSG_EXIT; the second case starts the
    // program again after the first has ended it.
    for (const Case& c : { Case { IDOK, false }, Case { MSG_EXIT, true } }) {
        SCOPED_TRACE(c.answer);
        if (!running())
            start(1000);
        g_screens.answers[TvScreen::Exit] = { { c.answer } };
        const std::string ended = "[DTV] main dialog ended with " + std::to_string(c.exit_code ? MSG_EXIT : IDOK);
        // Counted before the press, so log lines from earlier runs do not satisfy the check.
        const size_t ended_before = debug_count(ended);
        press(CTelvixDlg::IDC_EXIT);
        device->run_until([&] { return !running(); }, 5000);
        EXPECT_FALSE(running());
        EXPECT_EQ(debug_count(ended), ended_before + 1);
        // The test treats the missing thread-priority key as the sign that closing went through
        // CloseDtv.
        EXPECT_FALSE(key_exists(u"SOFTWARE\\Microsoft\\DirectShow\\ThreadPriority")) << "through CloseDtv";
    }
}

TEST_F(Commands, RecallWarnsForAWriteProtectedCardAndHandsOverOnlyToAnInstalledNavigation)
{
    auto& volumes = device->component<kivo::Volumes>();
    start_home();
    start(1000);
    main = dialog();
    ASSERT_NE(main, nullptr);

    // No navigation on the card: nothing happens.
    press(CTelvixDlg::IDC_RECALL);
    EXPECT_TRUE(home_messages(WM_KIVO_NOTIFY, APP_SHOW_NAVI).empty());
    EXPECT_EQ(main->m_nBackgroundState, 0);

    ASSERT_TRUE(CreateDirectory(u"\\SDMMC\\KivoNavi", nullptr));
    write_file(navigation_image, "image");
    // With the image present but the card write-protected, recall posts the card warning instead
    // of handing over.
    volumes.set_card_write_protected(true);
    press(CTelvixDlg::IDC_RECALL);
    EXPECT_TRUE(debug_written("[DTV] OnBtnRecall --- show sd wp"));
    auto warnings = g_screens.messages_of(CARD_WARNING_TITLE, WM_DTV_SHOW_CARD_WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].wparam, 20u);
    EXPECT_EQ(warnings[0].lparam, 302);
    EXPECT_TRUE(home_messages(WM_KIVO_NOTIFY, APP_SHOW_NAVI).empty());

    // With the card writable, recall hands over. The dialog shrinks to a 1 × 1 window at left 479,
    // the background state becomes 2 and the state becomes 1.
    volumes.set_card_write_protected(false);
    press(CTelvixDlg::IDC_RECALL);
    EXPECT_EQ(home_messages(WM_KIVO_NOTIFY, APP_SHOW_NAVI).size(), 1u);
    EXPECT_EQ(main->m_nBackgroundState, 2);
    EXPECT_EQ(state(), 1);
    RECT place {};
    GetWindowRect(window(), &place);
    EXPECT_EQ(place.left, 479);
    EXPECT_EQ(place.right - place.left, 1);
    EXPECT_EQ(place.bottom - place.top, 1);
    close();
}

TEST_F(Commands, TheMenusScanPreviewAndListEachEndWithPlayback)
{
    start_with_list();
    cService* second = main->GetNthServiceOfType(1, CTelvixDlg::SERVICE_TV);

    // The channel list hands over a service: it plays.
    g_screens.answers[TvScreen::Menu] = { { IDOK, 1 } };
    // The programme list's answer carries the chosen service as its third field, and that service
    // is tuned.
    g_screens.answers[TvScreen::ProgramList] = { { IDOK, 0, second } };
    press(CTelvixDlg::IDC_MENU);
    // Tuning the chosen service takes virtual time; runs up to 3 s until it is current.
    device->run_until([&] { return current() == second; }, 3000); // tuning settles
    EXPECT_EQ(current(), second);
    EXPECT_EQ(state(), 4);

    // The preview without a choice: the graph it took is connected again (and the list read anew);
    // with one, it plays.
    g_screens.answers[TvScreen::Menu] = { { IDOK, 2 } };
    // The preview without an answer of its own chooses nothing, so playback must be set up again
    // (renderer mode 1) and the menu choice reset to 0.
    press(CTelvixDlg::IDC_MENU);
    EXPECT_EQ(renderer_mode(), 1u);
    EXPECT_EQ(main->m_Commands.MenuChoice(), 0) << "the menu answers again";
    cService* first = main->GetNthServiceOfType(0, CTelvixDlg::SERVICE_TV);
    g_screens.answers[TvScreen::Menu] = { { IDOK, 2 } };
    g_screens.answers[TvScreen::Preview] = { { IDOK, 0, first } };
    press(CTelvixDlg::IDC_MENU);
    device->run_until([&] { return current() == first; }, 3000); // tuning settles
    EXPECT_EQ(current(), first);

    // A scan area closed without a choice goes back to the service playing.
    g_screens.answers[TvScreen::Menu] = { { IDOK, 11 } };
    // An area screen closed with IDOK instead of a scan kind runs no scan and returns to the first
    // service in state 4.
    g_screens.answers[TvScreen::SearchArea] = { { IDOK } };
    press(CTelvixDlg::IDC_MENU);
    device->run_until([&] { return current() == first; }, 3000);
    EXPECT_EQ(current(), first);
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(renderer_mode(), 1u);

    // A scan stopped in TV mode with radio services only: no TV service is remembered, and the
    // graph disconnected for the scan is connected again.
    g_screens.answers[TvScreen::Menu] = { { IDOK, 11 } };
    g_screens.answers[TvScreen::SearchArea] = { { CSearchAreaDlg::SCAN_FAST } };
    g_screens.scan = [](CTelvixDlg& dialog, const ScreenRequest& request) {
        EXPECT_EQ(request.searchKind, CSearchAreaDlg::SCAN_FAST);
        dialog.m_Info.Clear(); // a scan starts from an empty list
        scan_default_multiplexes(dialog, CTelvixDlg::SERVICE_RADIO);
        return ScreenAnswer { IDCANCEL };
    };
    // Reset before the menu is posted, so the wait below ends only on this scan.
    g_screens.scanned = false;
    PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_MENU, 0);
    device->run_until([] { return g_screens.scanned; }, 120000);
    // Lets the follow-up after the scan finish before the caption, counts and renderer are
    // checked.
    pass(1500);
    EXPECT_EQ(main->m_nTvCount, 0);
    EXPECT_EQ(remembered_tv(), nullptr);
    EXPECT_EQ(caption(), u"0000 No Program");
    EXPECT_EQ(renderer_mode(), 1u) << "playback set up again";
    close();
}

TEST_F(Commands, EachWayOutOfTheMenusScreensClosesTheProgramWithItsResult)
{
    using Answers = std::map<TvScreen, std::deque<ScreenAnswer>>;
    struct Case {
        const char* name;
        Answers answers;
        std::vector<TvScreen> screens;
        int result; // the main dialog's
    };
    const Case cases[] = {
        { "the menu", { { TvScreen::Menu, { { MSG_EXIT } } } }, { TvScreen::Menu }, MSG_EXIT },
        { "the scan's area", { { TvScreen::Menu, { { IDOK, 11 } } }, { TvScreen::SearchArea, { { MSG_EXIT } } } },
            { TvScreen::Menu, TvScreen::SearchArea }, MSG_EXIT },
        { "the scan",
            { { TvScreen::Menu, { { IDOK, 11 } } }, { TvScreen::SearchArea, { { CSearchAreaDlg::SCAN_FAST } } },
                { TvScreen::Scan, { { MSG_EXIT } } } },
            { TvScreen::Menu, TvScreen::SearchArea, TvScreen::Scan }, MSG_EXIT },
        { "the preview", { { TvScreen::Menu, { { IDOK, 2 } } }, { TvScreen::Preview, { { MSG_EXIT } } } },
            { TvScreen::Menu, TvScreen::Preview }, MSG_EXIT },
        { "the programme list", { { TvScreen::Menu, { { IDOK, 1 } } }, { TvScreen::ProgramList, { { MSG_EXIT } } } },
            { TvScreen::Menu, TvScreen::ProgramList }, MSG_EXIT },
        // The home screen's close code reached the list: the program ends without the exit code.
        { "the programme list closed by the home screen",
            { { TvScreen::Menu, { { IDOK, 1 } } }, { TvScreen::ProgramList, { { 34 } } } },
            { TvScreen::Menu, TvScreen::ProgramList }, IDOK },
    };
    // Only the first case scans; each later one starts from the list the previous run left behind.
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (first) {
            start_with_list();
            first = false;
        } else {
            g_screens = {};
            start(2000); // the list the last run left
            main = dialog();
            ASSERT_NE(main, nullptr);
        }
        // Each exit is checked from the playing state, so the CloseDtv transition must come from
        // it.
        ASSERT_EQ(state(), 4) << "playing";
        const std::string ended = "[DTV] main dialog ended with " + std::to_string(c.result);
        const size_t ended_before = debug_count(ended);
        // The CloseDtv state change is counted before and after, so exactly one close per case is
        // shown.
        const size_t closes_before = debug_containing("-> 8 (0 CloseDtv)");
        // The answers for the screens this case opens; the last screen's answer is what ends the
        // program.
        g_screens.answers = c.answers;
        PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_MENU, 0);
        device->run_until([&] { return !running(); }, 5000);
        EXPECT_FALSE(running());
        EXPECT_EQ(g_screens.screens(), c.screens);
        EXPECT_EQ(debug_count(ended), ended_before + 1);
        EXPECT_EQ(debug_containing("-> 8 (0 CloseDtv)"), closes_before + 1);
        // The DirectShow key is checked as gone once the program has closed down.
        EXPECT_FALSE(key_exists(u"SOFTWARE\\Microsoft\\DirectShow"));
    }
}

TEST_F(Commands, TheMenusOtherAnswersLeaveTheProgramPlayingWithTheCaptionTheyCallFor)
{
    start_with_list();
    cService* first = main->GetNthServiceOfType(0, CTelvixDlg::SERVICE_TV);
    cService* second = main->GetNthServiceOfType(1, CTelvixDlg::SERVICE_TV);
    cService* last = main->GetNthServiceOfType(main->m_nTvCount - 1, CTelvixDlg::SERVICE_TV);
    ASSERT_NE(last, second);
    // The second plays and the first is remembered: the caption of the current service and the
    // caption without a service differ.
    press(CTelvixDlg::IDC_CHANNEL_UP);
    ASSERT_EQ(current(), second);
    ASSERT_EQ(remembered_tv(), first);
    // Formats a service's caption the way the program does, into a 512-character buffer.
    auto caption_of = [](cService* service) {
        WCHAR text[512] {};
        CTelvixDlg::FormatServiceCaption(*service, text, std::size(text));
        return std::u16string(text);
    };

    using Answers = std::map<TvScreen, std::deque<ScreenAnswer>>;
    struct Case {
        const char* name;
        Answers answers;
        std::vector<TvScreen> screens;
        cService* playing;
        cService* captioned;
        DWORD renderer; // the test switches the renderer off before each
    };
    // The playing service, the service whose caption is shown, and the renderer mode expected
    // after each answer; 0 means playback was not set up again.
    const Case cases[] = {
        { "a choice the core does not know", { { TvScreen::Menu, { { IDOK, 7 } } } }, { TvScreen::Menu }, second, second, 0 },
        { "the menu closed without a choice", { { TvScreen::Menu, { { IDCANCEL, 0 } } } }, { TvScreen::Menu }, second, second,
            0 },
        // No service chosen: the video back full screen and the caption without a service, which
        // names the remembered service.
        { "the programme list without a service", { { TvScreen::Menu, { { IDOK, 1 } } }, { TvScreen::ProgramList, { { IDOK } } } },
            { TvScreen::Menu, TvScreen::ProgramList }, second, first, 1 },
        { "the scan finished",
            { { TvScreen::Menu, { { IDOK, 11 } } }, { TvScreen::SearchArea, { { CSearchAreaDlg::SCAN_FULL } } },
                { TvScreen::Scan, { { IDOK, 0, last } } } },
            { TvScreen::Menu, TvScreen::SearchArea, TvScreen::Scan }, last, last, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwritten before each case so the caption compared was written by that case's answer.
        wcscpy(main->m_szCaption, u"(before)");
        // The renderer is switched off so that a mode of 1 afterwards shows that the answer set
        // playback up again.
        in_program([&] {
            VrenderModeFlag off {};
            main->m_Player.SetVideoRendererFlag(&off);
        });
        g_screens.opened.clear();
        g_screens.answers = c.answers;
        press(CTelvixDlg::IDC_MENU);
        device->run_until([&] { return current() == c.playing; }, 3000); // tuning settles
        EXPECT_TRUE(running());
        EXPECT_EQ(g_screens.screens(), c.screens);
        EXPECT_EQ(current(), c.playing);
        EXPECT_EQ(caption(), caption_of(c.captioned));
        EXPECT_EQ(renderer_mode(), c.renderer);
        EXPECT_EQ(state(), 4);
    }
    // opened is cleared per case, so the three entries are the last case's menu, area and scan
    // screens; index 2 is the scan request.
    ASSERT_EQ(g_screens.opened.size(), 3u);
    EXPECT_EQ(g_screens.opened[2].area, main->m_DtvParm.area);
    EXPECT_EQ(g_screens.opened[2].searchKind, static_cast<int>(CSearchAreaDlg::SCAN_FULL));
    close();
}

} // namespace
} // namespace telvix_test
