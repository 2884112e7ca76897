// The command buttons over the default multiplexes: channel steps on the channel thread, volume and
// mute on the wave device, the menu's follow-ups, the exit prompt and the hand-over to the
// navigation program.

#include "TelvixTest.h"

#include "CSearchAreaDlg.h"
#include "Volumes.h"

namespace telvix_test {
namespace {

constexpr const char16_t* navigation_image = u"\\SDMMC\\KivoNavi\\Corvane-RXM.exe";

class Commands : public TelvixTest {
public:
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
        g_screens.opened.clear();
        g_screens.scan = nullptr;
    }
    void press(UINT id)
    {
        PostMessage(window(), WM_COMMAND, id, 0);
        // The handlers wait on the virtual clock (the renderer's settling, tuning): let it run.
        for (int step = 0; step < 10; ++step)
            pass(100);
    }
    cService* current()
    {
        cInformation::Lock lock(main->m_Info);
        return main->m_Info.m_pCurService;
    }
    cService* remembered_tv()
    {
        cInformation::Lock lock(main->m_Info);
        return main->m_Info.m_pRememberedTvService;
    }
    int state()
    {
        int result = -1;
        in_program([&] { result = g_DtvState().Get(); });
        return result;
    }
    DWORD renderer_mode()
    {
        VrenderModeFlag flag {};
        in_program([&] { main->m_Player.GetVideoRendererFlag(flag); });
        return flag.mode;
    }
    DWORD wave() { return device->component<kivo::SoundDevice>().volume(); }
    size_t clicks() { return device->component<kivo::SoundDevice>().sounds().size(); }
    std::u16string caption() { return main->m_szCaption; }

    CTelvixDlg* main = nullptr;
};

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

    press(CTelvixDlg::IDC_CHANNEL_UP);
    EXPECT_TRUE(debug_written("-> 2 (0 ChannelUp)")) << "pending while the thread tunes";
    EXPECT_EQ(current(), second);
    EXPECT_EQ(remembered_tv(), first) << "the channel left";
    EXPECT_EQ(caption().substr(5), second->m_szName);

    press(CTelvixDlg::IDC_CHANNEL_DOWN);
    press(CTelvixDlg::IDC_CHANNEL_DOWN);
    EXPECT_EQ(current(), last) << "down from the first wraps to the last TV service";
    EXPECT_EQ(remembered_tv(), first);
    press(CTelvixDlg::IDC_CHANNEL_UP);
    EXPECT_EQ(current(), first) << "up from the last wraps to the first";
    EXPECT_EQ(remembered_tv(), last);

    // Leaving the program remembers the channel playing, which the next start plays.
    press(CTelvixDlg::IDC_CHANNEL_UP);
    close();
    g_screens = {};
    start(2000);
    main = dialog();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(std::u16string(current()->m_szName), second_name);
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
        DtvParm parm = read_parm();
        parm.volume = c.volume;
        parm.mute = c.mute;
        write_parm(parm);
        start(1000);
        main = dialog();
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(main->bDTVFilterInited, 1);
        size_t clicks_before = clicks();
        device->component<kivo::Gdi>().draw_log().clear();

        press(c.button);
        EXPECT_EQ(main->m_DtvParm.volume, c.new_volume);
        EXPECT_EQ(main->m_DtvParm.mute, c.new_mute);
        EXPECT_EQ(wave(), c.wave);
        EXPECT_EQ(main->m_VolumeBar.GetPos(), c.new_volume);
        EXPECT_EQ(main->m_VolumeBar.m_nMute, c.new_mute);
        EXPECT_EQ(clicks() - clicks_before, 1u) << "one tap, one click";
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

TEST_F(Commands, BeforeSetUpOnlyExitActs)
{
    kit.set_tuner(false, false); // the graph never comes up
    DtvParm parm = read_parm();
    parm.volume = 10;
    write_parm(parm);
    device->component<kivo::Volumes>().set_card_write_protected(true);
    start(1000);
    main = dialog();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->bDTVFilterInited, 0);
    int state_before = state();
    DWORD wave_before = wave();
    size_t clicks_before = clicks();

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
    g_screens.answers[TvScreen::Exit] = { { IDCANCEL } };
    press(CTelvixDlg::IDC_EXIT);
    EXPECT_TRUE(running());
    EXPECT_EQ(main->m_bExitPromptOpen, 0) << "declined: the prompt counts as closed again";

    struct Case {
        INT_PTR answer;
        bool exit_code;
    };
    for (const Case& c : { Case { IDOK, false }, Case { MSG_EXIT, true } }) {
        SCOPED_TRACE(c.answer);
        if (!running())
            start(1000);
        g_screens.answers[TvScreen::Exit] = { { c.answer } };
        press(CTelvixDlg::IDC_EXIT);
        device->run_until([&] { return !running(); }, 5000);
        EXPECT_FALSE(running());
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
    volumes.set_card_write_protected(true);
    press(CTelvixDlg::IDC_RECALL);
    EXPECT_TRUE(debug_written("[DTV] OnBtnRecall --- show sd wp"));
    auto warnings = g_screens.messages_of(CARD_WARNING_TITLE, WM_DTV_SHOW_CARD_WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].wparam, 20u);
    EXPECT_EQ(warnings[0].lparam, 302);
    EXPECT_TRUE(home_messages(WM_KIVO_NOTIFY, APP_SHOW_NAVI).empty());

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
    g_screens.answers[TvScreen::ProgramList] = { { IDOK, 0, second } };
    press(CTelvixDlg::IDC_MENU);
    device->run_until([&] { return current() == second; }, 3000); // tuning settles
    EXPECT_EQ(current(), second);
    EXPECT_EQ(state(), 4);

    // The preview without a choice: the graph it took is connected again (and the list read anew);
    // with one, it plays.
    g_screens.answers[TvScreen::Menu] = { { IDOK, 2 } };
    press(CTelvixDlg::IDC_MENU);
    EXPECT_EQ(renderer_mode(), 1u);
    EXPECT_EQ(main->m_nMenuChoice, 0) << "the menu answers again";
    cService* first = main->GetNthServiceOfType(0, CTelvixDlg::SERVICE_TV);
    g_screens.answers[TvScreen::Menu] = { { IDOK, 2 } };
    g_screens.answers[TvScreen::Preview] = { { IDOK, 0, first } };
    press(CTelvixDlg::IDC_MENU);
    device->run_until([&] { return current() == first; }, 3000); // tuning settles
    EXPECT_EQ(current(), first);

    // A scan area closed without a choice goes back to the service playing.
    g_screens.answers[TvScreen::Menu] = { { IDOK, 11 } };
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
    g_screens.scanned = false;
    PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_MENU, 0);
    device->run_until([] { return g_screens.scanned; }, 120000);
    pass(1500);
    EXPECT_EQ(main->m_nTvCount, 0);
    EXPECT_EQ(remembered_tv(), nullptr);
    EXPECT_EQ(caption(), u"0000 No Program");
    EXPECT_EQ(renderer_mode(), 1u) << "playback set up again";

    // The channel list closed by the home screen's close code ends the program.
    g_screens.answers[TvScreen::Menu] = { { IDOK, 1 } };
    g_screens.answers[TvScreen::ProgramList] = { { 34 } };
    press(CTelvixDlg::IDC_MENU);
    device->run_until([&] { return !running(); }, 5000);
    EXPECT_FALSE(running());
    EXPECT_EQ(g_screens.screens().back(), TvScreen::ProgramList);
}

} // namespace
} // namespace telvix_test
