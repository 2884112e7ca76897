// The signal monitor and the main dialog's messages: the weak-signal notice following the stream
// of the mode, the graph's events, the requests of other programs, the notify codes and the hidden
// diagnostics gesture.

#include "tv/core/tests/TelvixTest.h"

#include "platform/drivers/BatteryDriver.h"
#include "tv/screens/CSearchAreaDlg.h"

namespace telvix_test {
namespace {

// The channel list of the first scan, kept so later runs start from it without scanning again.
std::string g_channel_list;

class Signal : public TelvixTest {
public:
    // Starts the program in the mode and lets it play past its first signal check.
    void play(int mode)
    {
        DtvParm parm = DtvParm::defaults();
        parm.mode = mode;
        write_parm(parm);
        // The first call scans the default multiplexes, answering the no-program prompt with OK
        // and choosing a full scan, then keeps the channel file's bytes; every later call writes
        // those bytes back and starts with a 2000 ms wait instead. A scan that left an empty file
        // would make the next call scan again, since emptiness is the only test.
        if (g_channel_list.empty()) {
            g_screens.answers[TvScreen::NoProgram] = { { IDOK } };
            g_screens.answers[TvScreen::SearchArea] = { { CSearchAreaDlg::SCAN_FULL } };
            g_screens.scan = [](CTelvixDlg& dialog, const ScreenRequest&) { return scan_default_multiplexes(dialog); };
            start_and_scan();
            g_channel_list = read_whole(cInformation::mpszInformationFileName);
        } else {
            write_file(cInformation::mpszInformationFileName, g_channel_list);
            start(2000);
        }
        main = dialog();
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(state(), 4);
        // Four seconds carries play past the first signal check, so a notice already up here would
        // make the weak expectations of each case meaningless.
        pass(4000);
        ASSERT_EQ(main->m_bWeakShown, 0) << "playing";
    }
    std::string read_whole(const WCHAR* path)
    {
        HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        // The buffer is sized from the file's length, and the check after ReadFile confirms the
        // whole file came back in one read.
        std::string bytes(GetFileSize(file, nullptr), '\0');
        DWORD got = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
        CloseHandle(file);
        EXPECT_EQ(got, bytes.size());
        return bytes;
    }
    int state()
    {
        // Starting at -1 means a state that was never read matches none of the values the tests
        // expect, which are 0, 1, 2, 4 and 8.
        int result = -1;
        in_program([&] { result = g_DtvState().Get(); });
        return result;
    }
    void set_state(int value)
    {
        // The tests set 2 here and then feed graph events, reading whether the dialog moves on to
        // 4.
        in_program([&] { g_DtvState().Set(value, 0, u"test"); });
    }
    struct Playing {
        uint32_t channel = 0;
        uint16_t video_pid = 0;
        uint16_t audio_pid = 0;
        int type = 0;
    };
    Playing playing()
    {
        Playing result;
        // The current service is read under m_Info's lock; with no current service every field
        // stays zero, which the callers' nonzero pid checks then catch.
        cInformation::Lock lock(main->m_Info);
        cService* service = main->m_Info.m_pCurService;
        if (service) {
            result.channel = service->m_pTransportStream->m_dwChannel;
            result.video_pid = service->VideoPID();
            result.audio_pid = service->AudioPID();
            result.type = service->m_byType;
        }
        return result;
    }
    // How old the player's last video and audio samples are now.
    std::pair<DWORD, DWORD> sample_ages()
    {
        DWORD video = 0, audio = 0;
        in_program([&] {
            main->m_Player.GetLastReceiveTickCount(&video);
            main->m_Player.GetLastAudioReceiveTickCount(&audio);
        });
        DWORD now = GetTickCount();
        // DWORD subtraction wraps modulo 2^32, so an age spanning the tick count's wrap still
        // comes out right: now 0x100 and last 0xFFFFFF00 give 0x200, 512 ms.
        return { now - video, now - audio };
    }
    // An event raised in the program's graph, as a filter raises it.
    void graph_event(LONG code, LONG_PTR parameter)
    {
        in_program([&] {
            IMediaEventSink* sink = nullptr;
            // The graph's IMediaEventSink lets the test raise an event as a filter would; Release
            // balances the reference QueryInterface added, and the run to idle afterwards lets the
            // dialog handle the event.
            ASSERT_EQ(main->m_Player.m_pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)), S_OK);
            sink->Notify(code, parameter, 0);
            sink->Release();
        });
        device->run_until_idle();
    }
    void post(UINT message, WPARAM wparam, LPARAM lparam = 0)
    {
        PostMessage(window(), message, wparam, lparam);
        device->run_until_idle();
    }

    // Null until play sets it, so playing, sample_ages and graph_event need play to have run
    // first.
    CTelvixDlg* main = nullptr;
};

TEST_F(Signal, TheWeakNoticeFollowsTheStreamOfTheModeAndClearsWhenItReturns)
{
    struct Case {
        const char* name;
        int mode;
        bool withhold_video;
        bool weak;
    };
    const Case cases[] = {
        { "television without pictures", CTelvixDlg::SERVICE_TV, true, true },
        { "television without sound", CTelvixDlg::SERVICE_TV, false, false },
        { "radio without sound", CTelvixDlg::SERVICE_RADIO, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play(c.mode);
        Playing service = playing();
        ASSERT_EQ(service.type, c.mode);
        // Withholding video in TV mode counts as weak, while withholding sound in TV mode does
        // not; in radio mode only the audio stream is withheld, and that counts as weak.
        uint16_t pid = c.withhold_video ? service.video_pid : service.audio_pid;
        ASSERT_NE(pid, 0);

        kit.withhold(service.channel, pid);
        pass(1000 + 3000); // the samples age past a second, then one check at the normal period
        EXPECT_EQ(main->m_bWeakShown, c.weak ? 1 : 0);
        EXPECT_EQ(main->m_bWeak, c.weak ? 1 : 0);

        kit.withhold(service.channel, pid, false);
        pass(2000 + 500); // the next check while weak
        EXPECT_EQ(main->m_bWeakShown, 0) << "the stream is back";
        // Each case closes the program because the next play starts it afresh in its own mode.
        close();
    }
}

TEST(SignalCheck, TheSampleAgeIsMeasuredRightAcrossTheTickCountsWrap)
{
    struct Case {
        DWORD now;
        DWORD last;
        bool late;
    };
    // The first two cases put the limit at more than 1000 ms: 5000 - 3999 = 1001 is late and 5000
    // - 4000 = 1000 is not. Near the top of the range, 0xFFFFFF00 - 0xFFFFFE00 = 256 ms is on time
    // and 0xFFFFFF00 - 0xFFFFFA00 = 1280 ms is late.
    const Case cases[] = {
        { 5000, 3999, true },
        { 5000, 4000, false },
        { 0x00000200, 0xFFFFFD00, true },  // 1280 ms, the count wrapped between
        { 0x00000100, 0xFFFFFF00, false }, // 512 ms, the count wrapped between
        { 0xFFFFFF00, 0xFFFFFE00, false }, // near 2^32, not yet wrapped
        { 0xFFFFFF00, 0xFFFFFA00, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.now << " " << c.last);
        EXPECT_EQ(CTelvixSignal::IsSampleLate(c.now, c.last), c.late);
    }
}

TEST_F(Signal, APendingChannelChangeShowsNoNoticeUntilTheGraphReportsTheNewChannel)
{
    play(CTelvixDlg::SERVICE_TV);
    Playing service = playing();
    kit.withhold(service.channel, service.video_pid);

    // Both event 11 and event 13 end the change and bring state 4 with the controls shown; event
    // 14 leaves the state at 2.
    for (LONG ready : { 11, 13 }) {
        SCOPED_TRACE(ready);
        set_state(2);
        pass(7000);
        EXPECT_EQ(main->m_bWeakShown, 0) << "no pictures yet is not a weak signal";
        graph_event(14, 0);
        EXPECT_EQ(state(), 2) << "another event does not end the change";
        graph_event(ready, 0);
        EXPECT_EQ(state(), 4);
        EXPECT_EQ(main->m_bControlsShown, 1);
        pass(1000 + 100); // the monitor restarts with a second
        EXPECT_EQ(main->m_bWeakShown, 1);
        // A WM_DTV_SIGNAL_STATE with wparam 1 turns the shown flag off, as the assert then
        // requires before the next round.
        post(WM_DTV_SIGNAL_STATE, 1); // cleared for the next round
        ASSERT_EQ(main->m_bWeakShown, 0);
    }
    kit.withhold(service.channel, service.video_pid, false);
    close();
}

TEST_F(Signal, APictureLargerThanTheScreenUnmapsTheVideoAndKeepsTheSound)
{
    struct Case {
        int width;
        int height;
        bool video_goes_on;
    };
    const Case cases[] = { { 720, 576, true }, { 1280, 720, false } };
    play(CTelvixDlg::SERVICE_TV);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // The size is packed with the width in the low 16 bits and the height in the high bits;
        // since << binds tighter than |, 1280x720 becomes 0x02D00500.
        graph_event(0x81F4, static_cast<LONG_PTR>(c.width | c.height << 16));
        pass(1500);
        auto [video_age, audio_age] = sample_ages();
        EXPECT_EQ(video_age < 1000, c.video_goes_on) << video_age;
        EXPECT_LT(audio_age, 1000u);
        pass(3000);
        EXPECT_EQ(main->m_bWeakShown, 0) << "the sound goes on: no weak notice";
    }
    close();
}

TEST_F(Signal, OtherProgramsPauseResumeAndCloseOnlyWithTheirMark)
{
    start_home();
    play(CTelvixDlg::SERVICE_TV);
    struct Step {
        UINT message;
        WPARAM wparam;
        int state;
    };
    // Only wparam DTV_REQUEST_WPARAM makes pause and resume act, taking state 4 to 1 and back;
    // wparam 2 changes nothing, and neither does MSG_EXIT - 3 with the mark. MSG_EXIT with wparam
    // 2 leaves the program running.
    const Step steps[] = {
        { MSG_PAUSE, 2, 4 },
        { MSG_PAUSE, DTV_REQUEST_WPARAM, 1 },
        { MSG_RESUME, 2, 1 },
        { MSG_RESUME, DTV_REQUEST_WPARAM, 4 },
        { MSG_EXIT - 3, DTV_REQUEST_WPARAM, 4 },
        { MSG_EXIT, 2, 4 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.message << " " << s.wparam);
        post(s.message, s.wparam);
        EXPECT_EQ(state(), s.state);
        ASSERT_TRUE(running());
    }
    post(MSG_PAUSE, DTV_REQUEST_WPARAM);
    pass(1500);
    EXPECT_GT(sample_ages().first, 1000u) << "the graph is paused";

    // With the mark the exit request ends the program, and the home screen receives exactly one
    // APP_CLOSED.
    post(MSG_EXIT, DTV_REQUEST_WPARAM);
    device->run_until([&] { return !running(); }, 5000);
    EXPECT_FALSE(running());
    EXPECT_EQ(home_messages(WM_KIVO_NOTIFY, APP_CLOSED).size(), 1u);
}

TEST_F(Signal, BeforeTheFirstStateTheDialogActsOnNothing)
{
    // At state 0 the close codes and the exit request posted below leave the program running;
    // after 600 ms the start-up timer has moved the state on.
    start_program(telvix_image_path.data()); // the start-up timer has not run yet
    ASSERT_EQ(state(), 0);
    post(WM_KIVO_NOTIFY, APP_CLOSE);
    post(WM_KIVO_NOTIFY, APP_USB_CONNECTED);
    post(MSG_EXIT, DTV_REQUEST_WPARAM);
    EXPECT_TRUE(running());
    pass(600);
    EXPECT_NE(state(), 0);
    close();
}

TEST_F(Signal, BatteryCodesShowTheNewLevelAndTheUSBCodeCloses)
{
    auto& battery = device->component<kivo::BatteryDriver>();
    battery.set_state(5);
    start_home();
    play(CTelvixDlg::SERVICE_TV);
    // The battery picture shows with the controls, which the end of a channel change shows.
    set_state(2);
    graph_event(13, 0);
    ASSERT_EQ(main->m_bControlsShown, 1);
    auto& draw_log = device->component<kivo::Gdi>().draw_log();
    struct Step {
        const char* name;
        WPARAM code;
        LPARAM argument;
        DWORD driver_state;
        UINT picture;
        int on_battery;
    };
    // In the last step the argument is 0, yet the mains picture appears, so the picture follows
    // the driver's state rather than the argument of the code.
    const Step steps[] = {
        { "mains connected", DRV_BATT_AC_CHANGE, 1, 7, IDB_BATTERY_MAINS, 0 },
        { "mains removed", DRV_BATT_AC_CHANGE, 0, 3, IDB_BATTERY_LOW, 1 },
        { "level of a fault", DRV_BATT_LEVEL, 0, 6, IDB_BATTERY_CROSSED, 1 },
        { "level on the mains", DRV_BATT_LEVEL, 0, 7, IDB_BATTERY_MAINS, 0 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        battery.set_state(s.driver_state);
        draw_log.clear();
        notify(s.code, s.argument);
        pass(100);
        EXPECT_TRUE(draw_log.last_bitmap(s.picture).has_value());
        EXPECT_EQ(main->m_bOnBattery, s.on_battery);
    }

    notify(APP_USB_CONNECTED);
    device->run_until([&] { return !running(); }, 5000);
    EXPECT_FALSE(running());
    EXPECT_EQ(home_messages(WM_KIVO_NOTIFY, APP_CLOSED).size(), 1u);
}

TEST_F(Signal, EachCloseEndsTheDialogWithItsOwnResultThroughCloseDtv)
{
    struct Case {
        const char* name;
        UINT message;
        WPARAM wparam;
        int result;
    };
    // The USB code and the exit request both end the dialog with MSG_EXIT, while the close code
    // ends it with APP_CLOSE itself.
    const Case cases[] = {
        { "the home screen's USB code", WM_KIVO_NOTIFY, APP_USB_CONNECTED, MSG_EXIT },
        { "the home screen's close code", WM_KIVO_NOTIFY, APP_CLOSE, static_cast<int>(APP_CLOSE) },
        { "another program's request", MSG_EXIT, DTV_REQUEST_WPARAM, MSG_EXIT },
    };
    start_home();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the home screen's messages makes the count of exactly one APP_CLOSED hold for
        // each case.
        g_home.clear();
        play(CTelvixDlg::SERVICE_TV);
        // The debug log accumulates across cases, so both lines are counted before the close and
        // compared with those counts afterwards.
        const size_t closes_before = debug_count("[DTV] state 4 -> 8 (0 CloseDtv)");
        const std::string ended = "[DTV] main dialog ended with " + std::to_string(c.result);
        const size_t ended_before = debug_count(ended);
        post(c.message, c.wparam);
        device->run_until([&] { return !running(); }, 5000);
        EXPECT_FALSE(running());
        EXPECT_EQ(debug_count(ended), ended_before + 1);
        EXPECT_EQ(debug_count("[DTV] state 4 -> 8 (0 CloseDtv)"), closes_before + 1);
        // Each close path leaves no DirectShow key under SOFTWARE\Microsoft in the registry.
        EXPECT_FALSE(key_exists(u"SOFTWARE\\Microsoft\\DirectShow"));
        EXPECT_EQ(home_messages(WM_KIVO_NOTIFY, APP_CLOSED).size(), 1u);
    }
}

TEST_F(Signal, EightQuickMovesAlongTheLeftEdgeToggleTheDiagnosticsBox)
{
    play(CTelvixDlg::SERVICE_TV);
    // Eight moves are posted without MK_LBUTTON at height 100, each spaced apart by the given
    // delay.
    auto moves = [&](int x, DWORD apart) {
        for (int i = 0; i < 8; ++i) {
            post(WM_MOUSEMOVE, 0, MAKELPARAM(x, 100));
            pass(apart);
        }
    };
    moves(0, 1000);
    EXPECT_EQ(main->m_bDiagnosticsShown, 0) << "too slow";
    // Eight moves 500 ms apart at x 5 do not count, while the same moves at x 1 switch the box on.
    moves(5, 500);
    EXPECT_EQ(main->m_bDiagnosticsShown, 0) << "away from the edge";
    moves(1, 500);
    EXPECT_EQ(main->m_bDiagnosticsShown, 1);

    auto& draw_log = device->component<kivo::Gdi>().draw_log();
    draw_log.clear();
    pass(3000); // one check writes the values
    bool written = false;
    for (auto& entry : draw_log.entries())
        written = written || entry.text.starts_with(u"[V(1), ");
    EXPECT_TRUE(written);

    // Eight further quick moves at the edge, here at x 0, switch the box off again.
    moves(0, 500);
    EXPECT_EQ(main->m_bDiagnosticsShown, 0);
    close();
}

} // namespace
} // namespace telvix_test
