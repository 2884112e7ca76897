// Playback start with the default multiplexes: the first start scans (through a scan screen that
// scans for real) and plays the scan's service; the next start plays the service remembered for the
// mode from the channel list, and the broadcast time sets the clock once a run.

#include "tv/core/tests/TelvixTest.h"

#include "platform/kernel/Clock.h"
#include "tv/screens/CSearchAreaDlg.h"

#include <atomic>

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
    // The multiplex on the channel as the air carried it for `seconds` from `utc`: a recording,
    // which the radio plays in a loop with the tables as they were then.
    std::vector<uint8_t> record_multiplex(uint32_t channel, const SYSTEMTIME& utc, int seconds)
    {
        std::vector<uint8_t> bytes;
        auto station = radio.station(kivo::test::RadioTestKit::frequency_of(channel));
        EXPECT_TRUE(station.has_value());
        if (!station)
            return bytes;
        std::string error;
        auto source = radio.open_multiplex(station->multiplex, error);
        EXPECT_TRUE(source) << error;
        if (!source)
            return bytes;
        uint64_t start = 0;
        EXPECT_TRUE(kivo::system_time_to_filetime(utc, start));
        const size_t per_tenth = source->bits_per_second() / (kivo::ts_packet_size * 8) / 10;
        for (int tenth = 0; tenth < seconds * 10; ++tenth) {
            SYSTEMTIME now {};
            kivo::filetime_to_system_time(start + static_cast<uint64_t>(tenth) * 1'000'000, now);
            source->read(per_tenth, now, bytes);
        }
        return bytes;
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

// How often the program was called back for a time-and-date table after the test began to count;
// each call goes on to the program's own callback.
std::atomic<int> g_time_callbacks { 0 };
int counting_time_callback(DWORD code, void* parameter, void* context)
{
    ++g_time_callbacks;
    return CTelvixPlayback::PlayerAppCallback(code, parameter, context);
}

uint64_t filetime_of(const SYSTEMTIME& time)
{
    uint64_t filetime = 0;
    EXPECT_TRUE(kivo::system_time_to_filetime(time, filetime));
    return filetime;
}
uint64_t system_filetime()
{
    SYSTEMTIME now {};
    GetSystemTime(&now);
    return filetime_of(now);
}
constexpr uint64_t FILETIME_PER_SECOND = 10'000'000;

TEST_F(ChannelList, TheBroadcastTimeSetsTheClockOnceARun)
{
    script_first_scan(0);
    start_and_scan();
    uint32_t channel = 0;
    {
        CTelvixDlg* main = dialog();
        ASSERT_NE(main, nullptr);
        cInformation::Lock lock(main->m_Info);
        ASSERT_NE(main->m_Info.m_pCurService, nullptr);
        channel = main->m_Info.m_pCurService->m_pTransportStream->m_dwChannel;
    }
    close();

    // The multiplex of the service played is replaced by a recording of it made on another date:
    // its time tables keep that date whatever the device's clock says (a multiplex the builder
    // makes on the air takes its time from the device's own clock, so it could not tell).
    const SYSTEMTIME aired { 2031, 3, 5, 14, 9, 30, 0, 0 };
    const uint64_t aired_at = filetime_of(aired);
    kit.put(channel, "recorded.ts", record_multiplex(channel, aired, 6));
    ASSERT_GT(aired_at - system_filetime(), 3650 * 24 * 3600 * FILETIME_PER_SECOND) << "the device's clock is years away";

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        g_screens = {};
        start_program(telvix_image_path.data());
        CTelvixDlg* main = dialog();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(device->run_until([&] { return main->m_bTimeReceived.load() == 1; }, 15000));
        pass(100); // the message posted on the first table is handled
        uint64_t now = system_filetime();
        EXPECT_GE(now, aired_at) << "the clock is set from the broadcast";
        EXPECT_LT(now, aired_at + 15 * FILETIME_PER_SECOND) << "the clock is set from the broadcast";

        // Set by hand to another date: the tables that follow in this run leave it alone.
        const SYSTEMTIME by_hand { 2020, 1, 3, 1, 8, 0, 0, 0 };
        ASSERT_TRUE(SetSystemTime(&by_hand));
        g_time_callbacks = 0;
        in_program([&] { main->m_Player.m_pAppCallback = counting_time_callback; });
        pass(12000);
        EXPECT_GE(g_time_callbacks.load(), 2) << "later tables did arrive";
        now = system_filetime();
        EXPECT_GE(now, filetime_of(by_hand) + 12 * FILETIME_PER_SECOND);
        EXPECT_LT(now, filetime_of(by_hand) + 13 * FILETIME_PER_SECOND) << "the clock was not set a second time";
        close();
        // The next run sets it again from its first table.
    }
}

} // namespace
} // namespace telvix_test
