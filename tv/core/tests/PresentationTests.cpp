// What the main dialog shows and how it answers the stylus: captions, battery pictures, the painted
// panels, the double tap on the controls, the diagnostics gesture at the left edge, and background
// mode behind the navigation program with its drag and its return.

#include "tv/core/tests/TelvixTest.h"

#include "dvbt/cTransportStream.h"
#include "platform/drivers/BatteryDriver.h"
#include "tv/screens/CSearchAreaDlg.h"

namespace telvix_test {
namespace {

// What on_ui runs: a posted WM_TIMER that carries a procedure is dispatched to it on the thread that
// owns the window.
std::function<void()> g_ui_body;
void CALLBACK run_ui_body(HWND, UINT, UINT_PTR, DWORD)
{
    g_ui_body();
}

class Presentation : public TelvixTest {
public:
    // Runs a body on the dialog's own thread, as its message handlers run, to its end (the engine's
    // calls in it take their time on the device's clock).
    void on_ui(std::function<void()> body)
    {
        bool done = false;
        g_ui_body = [&] {
            body();
            done = true;
        };
        PostMessage(window(), WM_TIMER, 0, reinterpret_cast<LPARAM>(&run_ui_body));
        device->run_until([&] { return done; }, 5000);
        ASSERT_TRUE(done);
        g_ui_body = nullptr;
    }
    void tap(int x, int y)
    {
        PostMessage(window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessage(window(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        device->run_until_idle();
    }
    void move(int x, int y)
    {
        PostMessage(window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        device->run_until_idle();
    }
    bool controls_shown(CTelvixDlg& main) { return IsWindowVisible(main.m_Buttons[CTelvixDlg::btn_exit].m_hWnd); }
    int state()
    {
        int result = -1;
        in_program([&] { result = g_DtvState().Get(); });
        return result;
    }
    RECT place()
    {
        RECT rect {};
        GetWindowRect(window(), &rect);
        return rect;
    }
    bool bitmap_drawn(UINT bitmap, LONG left, LONG top)
    {
        for (auto& entry : device->component<kivo::Gdi>().draw_log().entries()) {
            if (entry.bitmap_id == bitmap && entry.rect.left == left && entry.rect.top == top)
                return true;
        }
        return false;
    }
    // A real scan on the first start, handing back the first service of the stored mode.
    void start_with_services(int only_type = 0)
    {
        g_screens.answers[TvScreen::NoProgram] = { { IDOK } };
        g_screens.answers[TvScreen::SearchArea] = { { CSearchAreaDlg::SCAN_FULL } };
        g_screens.scan = [only_type](CTelvixDlg& dialog, const ScreenRequest&) {
            return scan_default_multiplexes(dialog, only_type);
        };
        start_and_scan();
    }
    // How old the player's last video and audio samples are now.
    std::pair<DWORD, DWORD> sample_ages(CTelvixDlg& main)
    {
        DWORD video = 0, audio = 0;
        in_program([&] {
            main.m_Player.GetLastReceiveTickCount(&video);
            main.m_Player.GetLastAudioReceiveTickCount(&audio);
        });
        DWORD now = GetTickCount();
        return { now - video, now - audio };
    }
    void install_navigation()
    {
        CreateDirectory(u"\\SDMMC\\KivoNavi", nullptr);
        write_file(navigation_image, "MZ");
    }
};

TEST(PresentationCaption, ChannelAndIndexTakeTwoDigitsAtLeastThenTheName)
{
    const std::pair<DWORD, const char16_t*> cases[] = { { 7, u"0703 ABC" }, { 125, u"12503 ABC" } };
    for (auto& [channel, caption] : cases) {
        cTransportStream stream(channel, 1);
        cService service(&stream, 0x101);
        service.m_wIndex = 3;
        wcscpy(service.m_szName, u"ABC");
        WCHAR text[16] {};
        CTelvixDlg::FormatServiceCaption(service, text, std::size(text));
        EXPECT_EQ(std::u16string(text), caption);
    }
    // A long name is cut to the buffer and still ends.
    cTransportStream stream(7, 1);
    cService service(&stream, 0x101);
    wcscpy(service.m_szName, u"A very long service name");
    WCHAR text[8];
    std::fill(std::begin(text), std::end(text), u'#');
    CTelvixDlg::FormatServiceCaption(service, text, std::size(text));
    EXPECT_EQ(std::u16string(text), u"0700 A ");
}

TEST_F(Presentation, DoubleTapsToggleTheControlsAndAThirdQuickTapIsNotASecondPair)
{
    start(1000);
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(controls_shown(*main));

    tap(240, 100);
    pass(200);
    tap(240, 100);
    EXPECT_FALSE(controls_shown(*main)) << "a double tap hides shown controls";
    pass(200);
    tap(240, 100);
    EXPECT_FALSE(controls_shown(*main)) << "the third quick tap starts a new pair";
    pass(200);
    tap(240, 100);
    EXPECT_TRUE(controls_shown(*main)) << "the next pair shows them";

    pass(500);
    tap(240, 100);
    EXPECT_TRUE(controls_shown(*main)) << "taps 500 ms apart are no pair";
    // Each tap restarts the controls' six seconds.
    pass(5000);
    tap(240, 100);
    pass(5000);
    EXPECT_TRUE(controls_shown(*main));
    pass(1100);
    EXPECT_FALSE(controls_shown(*main));
    close();
}

TEST_F(Presentation, LosingTheActivationHidesTheControlsAndRegainingItShowsThem)
{
    start(1000);
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    // A click activation leaves them as they are; a minimised one hides them.
    const std::tuple<WPARAM, bool> cases[] = { { WA_INACTIVE, false }, { WA_ACTIVE, true }, { WA_CLICKACTIVE, true },
        { MAKEWPARAM(WA_ACTIVE, 1), false }, { WA_CLICKACTIVE, false } };
    for (auto& [activation, shown] : cases) {
        SCOPED_TRACE(activation);
        SendMessage(window(), WM_ACTIVATE, activation, 0);
        device->run_until_idle();
        EXPECT_EQ(controls_shown(*main), shown);
    }
    close();
}

TEST_F(Presentation, TheBatteryPictureFollowsTheLevelWhenTheControlsShow)
{
    start(1000);
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    const std::pair<DWORD, UINT> cases[] = { { 6, IDB_BATTERY_CROSSED }, { 7, IDB_BATTERY_MAINS }, { 2, IDB_BATTERY_EMPTY },
        { 5, IDB_BATTERY_FULL } };
    for (auto& [level, picture] : cases) {
        SCOPED_TRACE(level);
        device->component<kivo::BatteryDriver>().set_state(level);
        pass(7000); // the controls hide
        device->component<kivo::Gdi>().draw_log().clear();
        tap(240, 100);
        pass(100);
        tap(240, 100);
        ASSERT_TRUE(controls_shown(*main));
        EXPECT_TRUE(bitmap_drawn(picture, 420, 15));
        EXPECT_EQ(main->m_bOnBattery, level == 7 ? 0 : 1);
    }
    close();
}

TEST_F(Presentation, EightQuickMovesAtTheLeftEdgeToggleTheDiagnostics)
{
    start(1000);
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(main->m_bDiagnosticsShown, 0) << "after " << i << " moves";
        move(i % 2, 150);
        pass(300);
    }
    EXPECT_EQ(main->m_bDiagnosticsShown, 1);
    for (int i = 0; i < 8; ++i) {
        move(1, 150);
        pass(300);
    }
    EXPECT_EQ(main->m_bDiagnosticsShown, 0) << "the next eight switch it off";

    // Slow moves, or quick ones away from the edge, never count.
    for (int i = 0; i < 12; ++i) {
        move(0, 150);
        pass(1000);
    }
    for (int i = 0; i < 12; ++i) {
        move(2, 150);
        pass(100);
    }
    EXPECT_EQ(main->m_bDiagnosticsShown, 0);
    close();
}

TEST_F(Presentation, TheWeakAndNoProgramPanelsAreDrawnOverTheirBackground)
{
    DtvParm parm = DtvParm::defaults();
    parm.language = 1;
    parm.mode = CTelvixDlg::SERVICE_RADIO;
    write_parm(parm);
    start(3000); // no list: the no-program prompt declines and the panel stays
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    auto& log = device->component<kivo::Gdi>().draw_log();
    log.clear();
    InvalidateRect(window(), nullptr, TRUE);
    device->run_until_idle();
    EXPECT_TRUE(bitmap_drawn(IDB_RADIO_BACKGROUND, 0, 0));
    EXPECT_TRUE(log.last_text(u"No program").has_value()) << "the radio background's text";
    EXPECT_TRUE(bitmap_drawn(IDB_PANEL, 132, 71));
    EXPECT_TRUE(bitmap_drawn(IDB_PANEL_TITLE, 134, 73));
    EXPECT_TRUE(log.last_text(u"Warning").has_value());
    EXPECT_TRUE(log.last_text(u"No program!").has_value());
    close();
}

// A channel step in radio mode names the new station on the radio background at once, as the
// caption does, and not only when the controls hide and the whole screen is painted again.
TEST_F(Presentation, ARadioStepNamesTheNewStationOnTheBackgroundAtOnce)
{
    DtvParm parm = DtvParm::defaults();
    parm.mode = CTelvixDlg::SERVICE_RADIO;
    write_parm(parm);
    start_with_services();
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    auto named_on_background = [&] {
        std::u16string name;
        const RECT& box = CTelvixPresentation::RADIO_NAME_BOX;
        for (auto& entry : device->component<kivo::Gdi>().draw_log().entries()) {
            if (entry.call == "DrawText" && entry.painted && entry.rect.left == box.left && entry.rect.top == box.top)
                name = entry.text;
        }
        return name;
    };
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const std::u16string before = named_on_background();
        ASSERT_FALSE(before.empty());
        PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_CHANNEL_UP, 0);
        pass(1000);
        ASSERT_TRUE(controls_shown(*main));
        const std::u16string after = named_on_background();
        EXPECT_NE(after, before);
        // The station's number, which the name on the background begins with as the caption does.
        EXPECT_EQ(after.substr(0, 4), std::u16string(main->m_szCaption).substr(0, 4));
    }
    close();
}

TEST_F(Presentation, WeakSignalShowsItsPanelInTvModeOnlyWhileTheFlagIsSet)
{
    DtvParm parm = DtvParm::defaults();
    parm.language = 1;
    write_parm(parm);
    start_with_services();
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    auto& log = device->component<kivo::Gdi>().draw_log();
    for (BYTE weak : { 1, 0 }) {
        SCOPED_TRACE(weak);
        main->m_bWeak = weak;
        log.clear();
        InvalidateRect(window(), nullptr, TRUE);
        device->run_until_idle();
        EXPECT_EQ(log.last_text(u"Signal Weakness").has_value(), weak == 1);
        EXPECT_EQ(bitmap_drawn(IDB_PANEL, 132, 71), weak == 1);
        EXPECT_FALSE(bitmap_drawn(IDB_RADIO_BACKGROUND, 0, 0));
    }
    close();
}

TEST_F(Presentation, BackgroundModeShrinksToTheCornerAndTellsTheHomeScreenAtOnce)
{
    install_navigation();
    start_home();
    start_with_services();
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(state(), 4);

    size_t told_before_return = 0;
    on_ui([&] {
        main->m_Presentation.SetPipMode(1, true);
        told_before_return = home_messages(WM_KIVO_NOTIFY, APP_SHOW_NAVI).size();
    });
    EXPECT_EQ(told_before_return, 1u) << "the home screen is told synchronously";
    RECT rect = place();
    EXPECT_EQ(rect.left, 479);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right - rect.left, 1);
    EXPECT_EQ(rect.bottom - rect.top, 1);
    EXPECT_TRUE(GetWindowLong(window(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(main->m_nBackgroundState, 2);
    EXPECT_EQ(state(), 1) << "paused";

    // Dragged, the pixel follows the stylus but never leaves the screen.
    PostMessage(window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    device->run_until_idle();
    // Screen points and where the pixel lands.
    const std::tuple<int, int, LONG, LONG> drags[] = { { 179, 100, 179, 100 }, { -50, 500, 0, 271 }, { 800, -50, 479, 0 } };
    for (auto& [x, y, left, top] : drags) {
        RECT before = place();
        move(x - before.left, y - before.top); // the stylus in the window's own coordinates
        pass(50);                              // the renderer's placement takes its frame
        RECT after = place();
        EXPECT_EQ(after.left, left) << x << "," << y;
        EXPECT_EQ(after.top, top) << x << "," << y;
        EXPECT_EQ(after.right - after.left, 1);
    }
    PostMessage(window(), WM_LBUTTONUP, 0, 0);
    device->run_until_idle();
    close();
}

TEST_F(Presentation, InBackgroundTheWeakNoticeIsWrittenOrErasedAndNothingElseIsPainted)
{
    DtvParm parm = DtvParm::defaults();
    parm.language = 1;
    write_parm(parm);
    install_navigation();
    start_home();
    start_with_services();
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    on_ui([&] { main->m_Presentation.SetPipMode(1, true); });
    in_program([] { g_DtvState().Set(4, 0, u"test"); }); // a service plays on behind the map
    auto& log = device->component<kivo::Gdi>().draw_log();
    for (int shown : { 1, 0 }) {
        SCOPED_TRACE(shown);
        main->m_bWeakShown = shown;
        log.clear();
        InvalidateRect(window(), nullptr, FALSE);
        device->run_until_idle();
        auto notice = log.last_text(u"Signal Weakness");
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->colour, shown ? RGB(255, 255, 255) : CTelvixDlg::KEY_COLOUR);
        EXPECT_FALSE(bitmap_drawn(IDB_PANEL, 132, 71)) << "no panel behind the map";
        bool pixel_keyed = false;
        for (auto& entry : log.entries()) {
            pixel_keyed |= entry.text.empty() && entry.rect.left == 479 && entry.rect.top == 0 && entry.rect.right == 480
                && entry.rect.bottom == 1;
        }
        EXPECT_EQ(pixel_keyed, shown == 0) << "the window's one pixel filled while no notice shows";
    }
    close();
}

TEST_F(Presentation, TheHomeScreensCodeFifteenBringsTheWindowBackAndResumesOnlyAServiceOfTheMode)
{
    install_navigation();
    start_home();
    start_with_services();
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    struct Case {
        int mode;
        int resumed_state;
        bool plays;
    };
    // The current service stays a TV service: only in TV mode does it play on.
    const Case cases[] = { { CTelvixDlg::SERVICE_TV, 4, true }, { CTelvixDlg::SERVICE_RADIO, 1, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The recall button hands the screen over to the navigation.
        PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_RECALL, 0);
        pass(1500);
        ASSERT_EQ(main->m_nBackgroundState, 2);
        ASSERT_EQ(place().right - place().left, 1);
        auto [video_age, audio_age] = sample_ages(*main);
        ASSERT_GT(video_age, 1000u) << "paused behind the map";
        ASSERT_GT(audio_age, 1000u) << "paused behind the map";

        main->m_DtvParm.mode = c.mode;
        notify(APP_SWITCH_TV);
        pass(500); // the service's streams are mapped to the tuner again
        EXPECT_EQ(main->m_nBackgroundState, 1);
        EXPECT_EQ(state(), c.resumed_state);
        RECT rect = place();
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, 480);
        EXPECT_EQ(rect.bottom, 272);
        EXPECT_TRUE(GetWindowLong(window(), GWL_EXSTYLE) & WS_EX_TOPMOST);
        pass(1500);
        std::tie(video_age, audio_age) = sample_ages(*main);
        EXPECT_EQ(video_age < 1000, c.plays) << video_age;
        EXPECT_EQ(audio_age < 1000, c.plays) << audio_age;
    }
    main->m_DtvParm.mode = CTelvixDlg::SERVICE_TV;
    close();
}

TEST_F(Presentation, WithoutTheNavigationProgramBackgroundModeChangesNothing)
{
    start_home();
    start(1000);
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    int before = state();
    RECT place_before = place();
    on_ui([&] { main->m_Presentation.SetPipMode(1, true); });
    EXPECT_EQ(main->m_nBackgroundState, 0);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(home_messages(WM_KIVO_NOTIFY, APP_SHOW_NAVI).empty());
    RECT rect = place();
    EXPECT_EQ(rect.left, place_before.left);
    EXPECT_EQ(rect.right, place_before.right);
    EXPECT_EQ(rect.bottom, place_before.bottom);
    close();
}

} // namespace
} // namespace telvix_test
