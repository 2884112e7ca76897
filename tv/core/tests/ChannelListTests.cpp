// Playback start with the default multiplexes: the first start scans (through a scan screen that
// scans for real) and plays the scan's service; the next start plays the service remembered for the
// mode from the channel list, and the broadcast time sets the clock once.

#include "TelvixTest.h"

#include "CSearchAreaDlg.h"

namespace telvix_test {
namespace {

class ChannelList : public TelvixTest {
public:
    // The no-program flow's screens answered so that a real scan runs, handing back the TV service
    // of the given index.
    void script_first_scan(int play_tv_index)
    {
        g_screens.answers[TvScreen::NoProgram] = { { IDOK } };
        g_screens.answers[TvScreen::SearchArea] = { { CSearchAreaDlg::SCAN_FULL } };
        g_screens.scan = [play_tv_index](CTelvixDlg& dialog, const ScreenRequest&) {
            ScreenAnswer answer = scan_default_multiplexes(dialog);
            answer.playService = dialog.GetNthServiceOfType(play_tv_index, CTelvixDlg::SERVICE_TV);
            return answer;
        };
    }
    std::u16string current_name()
    {
        CTelvixDlg* main = dialog();
        if (!main)
            return u"(no dialog)";
        cInformation::Lock lock(main->m_Info);
        return main->m_Info.m_pCurService ? main->m_Info.m_pCurService->m_szName : u"(none)";
    }
    int state()
    {
        int result = -1;
        in_program([&] { result = g_DtvState().Get(); });
        return result;
    }
};

TEST_F(ChannelList, TheFirstStartScansAndPlaysTheScansServiceThenTheNextStartPlaysItAgain)
{
    DtvParm parm = DtvParm::defaults();
    parm.language = 1;
    write_parm(parm);
    start_home();
    script_first_scan(2);
    start_and_scan();
    EXPECT_EQ(g_screens.screens(), (std::vector<TvScreen> { TvScreen::NoProgram, TvScreen::SearchArea, TvScreen::Scan }));
    EXPECT_EQ(current_name(), u"城市體育台");
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(std::u16string(main->m_szCaption), u"2403 城市體育台");
    EXPECT_EQ(state(), 4);
    close();

    g_screens = {};
    start(2000);
    EXPECT_TRUE(g_screens.opened.empty()) << "a list: no prompt";
    EXPECT_EQ(current_name(), u"城市體育台") << "the service left last is the remembered one";
    main = dialog();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(std::u16string(main->m_szCaption), u"2403 城市體育台");
    EXPECT_EQ(home_messages(MSG_TV_READY).size(), 3u) << "twice on the first start (no list), once on the second";
    close();
}

TEST_F(ChannelList, RadioModeWithoutARememberedServicePlaysTheFirstRadioService)
{
    script_first_scan(0);
    start_and_scan();
    close();

    DtvParm parm = read_parm();
    parm.mode = 2;
    write_parm(parm);
    g_screens = {};
    start(2000);
    EXPECT_EQ(current_name(), u"港都廣播電台");
    EXPECT_EQ(state(), 4);
    close();
}

TEST_F(ChannelList, AListWithoutServicesOfTheModeTunesNothing)
{
    g_screens.answers[TvScreen::NoProgram] = { { IDOK } };
    g_screens.answers[TvScreen::SearchArea] = { { CSearchAreaDlg::SCAN_FULL } };
    g_screens.scan = [](CTelvixDlg& dialog, const ScreenRequest&) {
        return scan_default_multiplexes(dialog, CTelvixDlg::SERVICE_RADIO);
    };
    DtvParm parm = DtvParm::defaults();
    parm.language = 1;
    write_parm(parm);
    start_and_scan();
    close();

    g_screens = {};
    start(2000);
    EXPECT_TRUE(g_screens.opened.empty()) << "a list: no prompt";
    EXPECT_EQ(current_name(), u"(none)");
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(std::u16string(main->m_szCaption), u"0000 No Program");
    EXPECT_EQ(main->m_nTvCount, 0);
    EXPECT_GT(main->m_nRadioCount, 0);
    EXPECT_EQ(state(), 1);
    close();
}

TEST_F(ChannelList, TheFirstBroadcastTimeSetsTheClockOnce)
{
    script_first_scan(0);
    start_and_scan();
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_bTimeReceived.load(), 1);
    SYSTEMTIME broadcast {};
    {
        cInformation::Lock lock(main->m_Info);
        broadcast = main->m_Info.m_stBroadcastTime;
    }
    ASSERT_NE(broadcast.wYear, 0);
    SYSTEMTIME now {};
    GetSystemTime(&now);
    EXPECT_EQ(now.wYear, broadcast.wYear);
    EXPECT_EQ(now.wMonth, broadcast.wMonth);
    EXPECT_EQ(now.wDay, broadcast.wDay);
    close();
}

} // namespace
} // namespace telvix_test
