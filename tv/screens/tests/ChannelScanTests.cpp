// The no-program prompt, the search-area choice and the channel scan as the program runs them,
// over the engine and the broadcast around the device: the default multiplexes (channels 24, 26,
// 28, 30 and 34; ten TV services, one of them unnamed, and three radio services) and multiplexes
// the tests add.

#include "tv/core/tests/TelvixTest.h"

#include "dvbt/cTransportStream.h"
#include "platform/chipfilters/TccDvbtTuneFilter.h"
#include "platform/dshow/Filter.h"
#include "platform/gwes/TouchInput.h"
#include "tv/screens/CMenuDlg.h"
#include "tv/screens/CScanDlg.h"
#include "tv/screens/CSearchAreaDlg.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace telvix_test {
namespace {

using kivo::TccDvbtTuneFilter;

// The places of the screens' buttons: the prompt's OK and Cancel, the area's two searches and its
// close button, the scan's exit button (which is where the area's close button is).
constexpr POINT PROMPT_OK { 289, 179 };
constexpr POINT PROMPT_CANCEL { 189, 179 };
constexpr POINT FULL_SEARCH { 189, 179 };
constexpr POINT FAST_SEARCH { 289, 179 };
constexpr POINT AREA_CLOSE { 446, 238 };
constexpr POINT SCAN_EXIT { 446, 238 };

// Where the scan's labels write their texts (4 pixels into each label).
constexpr POINT CHANNEL_TEXT { 130, 53 };
constexpr POINT FREQUENCY_TEXT { 312, 53 };
constexpr POINT PERCENT_TEXT { 312, 91 };

// A channel the scan tuned, and when.
struct Tuning {
    DWORD channel;
    DWORD tick;
};

class ChannelScan : public TelvixTest {
public:
    ChannelScan()
    {
        g_screens.answered.clear();
        g_screens.real = { TvScreen::NoProgram, TvScreen::SearchArea, TvScreen::Scan };
        DtvParm parm = DtvParm::defaults();
        parm.language = 1;
        write_parm(parm);
    }

    void tap(POINT at)
    {
        auto& touch = device->component<kivo::TouchInput>();
        touch.press(at.x, at.y);
        device->run_until_idle();
        pass(50);
        touch.release(at.x, at.y);
        device->run_until_idle();
    }

    // Records the scan's tunings (the tuner's channel calls without a service, flag 0) from now on.
    void watch_tunings()
    {
        CTelvixDlg* main = dialog();
        ASSERT_NE(main, nullptr);
        auto* tuner = dynamic_cast<TccDvbtTuneFilter*>(kivo::Filter::from(main->m_Player.m_pTuner));
        ASSERT_NE(tuner, nullptr);
        tuner->watch([this](const TccDvbtTuneFilter::Call& call) {
            if (call.operation == TccDvbtTuneFilter::Operation::SetChannel && call.second == 0)
                tunings.push_back({ call.first, device->clock().tick_count() });
        });
    }
    std::vector<DWORD> tuned_channels() const
    {
        std::vector<DWORD> channels;
        for (auto& tuning : tunings)
            channels.push_back(tuning.channel);
        return channels;
    }

    // Starts without a channel list and answers the prompt and the area choice by their buttons.
    void start_scan(POINT search)
    {
        start(2000);
        ASSERT_EQ(g_screens.screens(), std::vector<TvScreen> { TvScreen::NoProgram });
        watch_tunings();
        tap(PROMPT_OK);
        tap(search);
    }
    void run_until_answered(size_t answers, uint64_t ms = 120000)
    {
        device->run_until([&] { return built_results().size() >= answers; }, ms);
        ASSERT_GE(built_results().size(), answers);
    }

    // The texts written at a point, in the order drawn.
    std::vector<std::u16string> texts_at(POINT at) const
    {
        std::vector<std::u16string> texts;
        for (auto& entry : device->component<kivo::Gdi>().draw_log().entries()) {
            if (!entry.text.empty() && entry.rect.left == at.x && entry.rect.top == at.y)
                texts.push_back(entry.text);
        }
        return texts;
    }
    // The whole file, or "(missing)".
    std::string whole_file(const WCHAR* path)
    {
        HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return "(missing)";
        std::string bytes;
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
            bytes.append(chunk, got);
        CloseHandle(file);
        return bytes;
    }
    static std::string utf16le(std::u16string_view text)
    {
        std::string bytes;
        for (char16_t c : text) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
        return bytes;
    }
    bool drawn(const std::u16string& text) const
    {
        return device->component<kivo::Gdi>().draw_log().last_text(text).has_value();
    }

    std::vector<Tuning> tunings;
};

TEST_F(ChannelScan, AFirstStartPromptsThenTheAreasCloseButtonSearchesFastAndTheFirstTvServicePlays)
{
    start_scan(AREA_CLOSE);
    run_until_answered(3);
    pass(1500);

    const std::vector<std::pair<TvScreen, INT_PTR>> answers = { { TvScreen::NoProgram, IDOK }, { TvScreen::SearchArea, IDOK },
        { TvScreen::Scan, IDOK } };
    EXPECT_EQ(built_results(), answers);
    // Taiwan's fast search: channels 24 to 36, each once, in order.
    std::vector<DWORD> fast;
    for (DWORD channel = 24; channel <= 36; ++channel)
        fast.push_back(channel);
    EXPECT_EQ(tuned_channels(), fast);

    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    struct Found {
        WORD id;
        DWORD number;
        WORD index;
        std::u16string name;
    };
    std::vector<Found> found;
    cService* current = nullptr;
    cService* tv = nullptr;
    cService* radio = nullptr;
    {
        cInformation::Lock lock(main->m_Info);
        for (cService* service : main->m_Info.m_AvailableServices)
            found.push_back({ service->m_wServiceId, service->m_dwChannelNumber, service->m_wIndex, service->m_szName });
        current = main->m_Info.m_pCurService;
        tv = main->m_Info.m_pRememberedTvService;
        radio = main->m_Info.m_pRememberedRadioService;
    }
    // Sorted by service id and numbered, 1 to 13 in all and from 1 within each transport stream;
    // the service without a name is named after its id.
    const std::vector<std::pair<WORD, WORD>> order = { { 2401, 1 }, { 2402, 2 }, { 2403, 3 }, { 2404, 4 }, { 2601, 1 },
        { 2602, 2 }, { 2603, 3 }, { 2801, 1 }, { 2802, 2 }, { 2803, 3 }, { 3001, 1 }, { 3002, 2 }, { 3401, 1 } };
    ASSERT_EQ(found.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(found[i].id, order[i].first);
        EXPECT_EQ(found[i].number, i + 1);
        EXPECT_EQ(found[i].index, order[i].second) << found[i].id;
    }
    // The service without a name is saved under its id (the engine takes the broadcast's empty
    // name back once that multiplex plays again).
    EXPECT_NE(whole_file(cInformation::mpszInformationFileName).find(utf16le(std::u16string(u"Program 2404") + u'\0')), std::string::npos);
    ASSERT_NE(tv, nullptr);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(tv->m_wServiceId, 2401);
    EXPECT_EQ(radio->m_wServiceId, 2603);
    EXPECT_EQ(current, tv) << "the first TV service plays";
    EXPECT_EQ(main->m_nTvCount, 10);
    EXPECT_EQ(main->m_nRadioCount, 3);
    EXPECT_EQ(main->m_bHasServices, 1);
    EXPECT_EQ(std::u16string(main->m_szCaption), u"2401 海洋台");
    int state = -1;
    in_program([&] { state = g_DtvState().Get(); });
    EXPECT_EQ(state, 4);

    // The list is written hidden, and DTV.PAR has the list positions of the first TV and radio
    // services.
    DWORD attributes = GetFileAttributes(cInformation::mpszInformationFileName);
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    DtvParm parm = read_parm();
    EXPECT_EQ(parm.firstTvPosition, 0);
    EXPECT_EQ(parm.firstRadioPosition, 6);

    // The progress: 7 % (one of 14) before the first tick, 100 % at the last channel.
    auto channels = texts_at(CHANNEL_TEXT);
    auto percents = texts_at(PERCENT_TEXT);
    ASSERT_FALSE(channels.empty());
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(channels.front(), u" 23");
    EXPECT_EQ(percents.front(), u"7%");
    EXPECT_EQ(percents.back(), u"100%");
    EXPECT_EQ(channels.back(), u" 36");
    auto frequencies = texts_at(FREQUENCY_TEXT);
    ASSERT_FALSE(frequencies.empty());
    EXPECT_EQ(frequencies.front(), u"533.0");
    EXPECT_EQ(frequencies.back(), u"605.0");

    // The English question is wider than its box: it stays inside the prompt's panel.
    auto question = device->component<kivo::Gdi>().draw_log().last_text(u"Do you want to start auto search?");
    ASSERT_TRUE(question);
    EXPECT_GE(question->rect.left, 130);
    EXPECT_LE(question->rect.right, 350);
    close();
}

TEST_F(ChannelScan, AChannelThatDoesNotTuneCostsOneShortTickAndOneThatNeverCompletesElevenSeconds)
{
    // The second service of channel 26 never gets its programme map, so that channel never
    // completes; its other two services are still taken.
    kit.withhold(26, 512);
    start_scan(FAST_SEARCH);
    run_until_answered(3);
    ASSERT_GE(tunings.size(), 5u);

    // From each tuning to the next: the tick the channel was given, and the tuning's own time
    // (the player's stop), the same for every channel.
    struct Case {
        DWORD channel;
        DWORD ticks;
    } cases[] = {
        { 24, 1000 },      // complete at the first test
        { 25, 10 },        // nothing on the air there
        { 26, 11 * 1000 }, // never complete: eleven tests
        { 27, 10 },
    };
    std::optional<DWORD> tuning_time;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].channel);
        ASSERT_EQ(tunings[i].channel, cases[i].channel);
        DWORD spent = tunings[i + 1].tick - tunings[i].tick;
        ASSERT_GE(spent, cases[i].ticks);
        if (!tuning_time)
            tuning_time = spent - cases[i].ticks;
        EXPECT_EQ(spent - cases[i].ticks, *tuning_time);
    }
    EXPECT_LT(*tuning_time, 100u);

    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    std::vector<WORD> on_26;
    {
        cInformation::Lock lock(main->m_Info);
        for (cService* service : main->m_Info.m_AvailableServices) {
            if (service->m_pTransportStream->m_dwChannel == 26)
                on_26.push_back(service->m_wServiceId);
        }
    }
    EXPECT_EQ(on_26, (std::vector<WORD> { 2601, 2603 }));
    close();
}

TEST_F(ChannelScan, TheRangeIsChannels24To36OnlyForTaiwansFastSearchElseTheTunersPlan)
{
    struct Case {
        int area;
        INT_PTR kind;
        DWORD first;
        DWORD last;
    } cases[] = {
        { 0, CSearchAreaDlg::SCAN_FULL, 14, 69 }, // Taiwan's 6 MHz plan
        { 1, CSearchAreaDlg::SCAN_FAST, 6, 69 },  // Australia: a fast search is no shorter
        { 4, CSearchAreaDlg::SCAN_FULL, 21, 69 }, // the United Kingdom's 8 MHz plan
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        DeleteFile(cInformation::mpszInformationFileName);
        DtvParm parm = DtvParm::defaults();
        parm.area = c.area;
        write_parm(parm);
        g_screens = {};
        g_screens.real = { TvScreen::Scan };
        g_screens.answers[TvScreen::NoProgram] = { { IDOK } };
        g_screens.answers[TvScreen::SearchArea] = { { c.kind } };
        g_screens.answered.clear();
        start();
        CTelvixDlg* main = dialog();
        ASSERT_NE(main, nullptr);
        auto* tuner = dynamic_cast<TccDvbtTuneFilter*>(kivo::Filter::from(main->m_Player.m_pTuner));
        ASSERT_NE(tuner, nullptr);
        run_until_answered(1);
        pass(1500);
        std::vector<DWORD> channels;
        for (auto& call : tuner->calls()) {
            if (call.operation == TccDvbtTuneFilter::Operation::SetChannel && call.second == 0)
                channels.push_back(call.first);
        }
        ASSERT_FALSE(channels.empty());
        EXPECT_EQ(channels.front(), c.first);
        EXPECT_EQ(channels.back(), c.last);
        EXPECT_EQ(channels.size(), c.last - c.first + 1);
        close();
    }
}

// A multiplex of five TV services whose names are longer than the scan's name fields.
std::string five_long_names(std::vector<std::string>& names)
{
    std::string services;
    for (int i = 1; i <= 5; ++i) {
        std::string name = std::to_string(i) + " Long Named Television Service Of The Coast";
        names.push_back(name);
        int pmt = 256 * i;
        services += std::string(i > 1 ? "," : "") + R"({"service_id": )" + std::to_string(3600 + i) + R"(, "type": "tv", "pmt_pid": )" + std::to_string(pmt) + R"(, "name": ")" + name + R"(", "provider": "Kivo", "streams": [{"type": "video", "pid": )" + std::to_string(pmt + 1) + R"(, "component_tag": 1, "file": "ocean-tv.m2v"}, {"type": "audio", "pid": )" + std::to_string(pmt + 2) + R"(, "component_tag": 2, "language": "eng", "file": "ocean-tv.mp2"}], "rota": []})";
    }
    return R"({"bits_per_second": 12000000, "transport_stream_id": 36, "original_network_id": 8350, "network_id": 12289,
        "network_name": "Kivo Taiwan", "frequency_khz": 605000, "bandwidth_khz": 6000, "country": "TWN",
        "local_time_offset_minutes": 480, "services": [)"
        + services + "]}";
}

TEST_F(ChannelScan, FiveServicesOnAChannelShowThreeNamesCutToTheirFieldsAndAllFiveCount)
{
    std::vector<std::string> names;
    std::string description = five_long_names(names);
    kit.put(36, "five-long-names.json", std::vector<uint8_t>(description.begin(), description.end()));
    start_scan(FAST_SEARCH);
    run_until_answered(3);

    std::vector<std::u16string> shown;
    for (int row = 0; row < CScanDlg::NAMES_SHOWN; ++row) {
        for (auto& text : texts_at({ 15, 161 + 30 * row }))
            shown.push_back(text);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        std::u16string cut(names[i].begin(), names[i].begin() + (CScanDlg::NAME_CHARS - 1));
        std::u16string whole(names[i].begin(), names[i].end());
        bool cut_shown = std::find(shown.begin(), shown.end(), cut) != shown.end();
        EXPECT_EQ(cut_shown, i < 3) << "the first three, cut to the field";
        EXPECT_FALSE(drawn(whole));
    }
    // The ten TV services of the default multiplexes and all five of channel 36.
    EXPECT_TRUE(drawn(u"TV Channel    15"));
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_nTvCount, 15);
    close();
}

// A multiplex of one TV and one radio service on a channel of the 6 MHz plan.
std::string tv_and_radio(DWORD channel)
{
    return R"({"bits_per_second": 6000000, "transport_stream_id": )" + std::to_string(channel) + R"(, "original_network_id": 8350,
        "network_id": 12289, "network_name": "Kivo Taiwan", "frequency_khz": )"
        + std::to_string(533000 + (channel - 24) * 6000) + R"(,
        "bandwidth_khz": 6000, "country": "TWN", "local_time_offset_minutes": 480, "services": [
        {"service_id": )"
        + std::to_string(channel * 100 + 1) + R"(, "type": "tv", "pmt_pid": 256, "name": "Quay Television", "provider": "Kivo", "streams": [
            {"type": "video", "pid": 257, "component_tag": 1, "file": "ocean-tv.m2v"},
            {"type": "audio", "pid": 258, "component_tag": 2, "language": "eng", "file": "ocean-tv.mp2"}], "rota": []},
        {"service_id": )"
        + std::to_string(channel * 100 + 2) + R"(, "type": "radio", "pmt_pid": 512, "name": "Quay Radio", "provider": "Kivo", "streams": [
            {"type": "audio", "pid": 513, "component_tag": 1, "language": "eng", "file": "ocean-tv.mp2"}], "rota": []}]})";
}

std::u16string ascii16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A multiplex whose service descriptions never come (its SDT is kept off the air) is given up after
// eleven ticks with its services taken undescribed, nameless and of no announced kind: each is
// counted by what it carries, a picture making it TV and sound alone radio, so that the screen's
// totals, the channel's name panels, the main dialog's counters and the saved list agree, on the
// last channel of the fast search (collected just before the scan finishes) as on one before it.
class UndescribedScan : public ChannelScan
    , public testing::WithParamInterface<DWORD> { };

TEST_P(UndescribedScan, ServicesCountByTheirStreams)
{
    const DWORD channel = GetParam();
    const std::string description = tv_and_radio(channel);
    kit.put(channel, "tv-and-radio.json", std::vector<uint8_t>(description.begin(), description.end()));
    kit.withhold(channel, 0x11);
    start_scan(FAST_SEARCH);
    run_until_answered(3);

    const WORD tv_id = WORD(channel * 100 + 1);
    const WORD radio_id = WORD(channel * 100 + 2);
    // The channel's names in the first rows of the TV and radio panels.
    auto shown = [&](POINT row, WORD id) {
        auto texts = texts_at(row);
        return std::find(texts.begin(), texts.end(), ascii16("Program " + std::to_string(id))) != texts.end();
    };
    EXPECT_TRUE(shown({ 15, 161 }, tv_id));
    EXPECT_TRUE(shown({ 205, 161 }, radio_id));
    auto tv_totals = texts_at({ 16, 131 });
    auto radio_totals = texts_at({ 206, 131 });
    ASSERT_FALSE(tv_totals.empty());
    ASSERT_FALSE(radio_totals.empty());
    EXPECT_EQ(tv_totals.back(), u"TV Channel    11");
    EXPECT_EQ(radio_totals.back(), u"Music Channel   4");

    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_nTvCount, 11);
    EXPECT_EQ(main->m_nRadioCount, 4);
    std::map<WORD, BYTE> kinds;
    {
        cInformation::Lock lock(main->m_Info);
        for (cService* service : main->m_Info.m_AvailableServices)
            if (service->m_pTransportStream->m_dwChannel == channel)
                kinds[service->m_wServiceId] = service->m_byType;
    }
    const std::map<WORD, BYTE> saved = { { tv_id, BYTE(CTelvixDlg::SERVICE_TV) }, { radio_id, BYTE(CTelvixDlg::SERVICE_RADIO) } };
    EXPECT_EQ(kinds, saved);
    close();
}

INSTANTIATE_TEST_SUITE_P(LastAndInnerChannel, UndescribedScan, testing::Values(DWORD(36), DWORD(33)));

TEST_F(ChannelScan, TheExitButtonFinishesTheScanWithWhatItFoundAndAnswersCancel)
{
    start_scan(FAST_SEARCH);
    // Channels 24 and 26 are done once 27 is tuned.
    device->run_until([&] { return tunings.size() >= 4; }, 60000);
    ASSERT_EQ(tunings.size(), 4u);
    tap(SCAN_EXIT);
    run_until_answered(3);
    pass(1500);
    EXPECT_EQ(built_results().back(), std::make_pair(TvScreen::Scan, INT_PTR(IDCANCEL)));

    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    std::vector<WORD> ids;
    cService* current = nullptr;
    {
        cInformation::Lock lock(main->m_Info);
        for (cService* service : main->m_Info.m_AvailableServices)
            ids.push_back(service->m_wServiceId);
        current = main->m_Info.m_pCurService;
    }
    EXPECT_EQ(ids, (std::vector<WORD> { 2401, 2402, 2403, 2404, 2601, 2602, 2603 }));
    EXPECT_EQ(main->m_nTvCount, 6);
    EXPECT_EQ(main->m_nRadioCount, 1);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->m_wServiceId, 2401);
    EXPECT_NE(whole_file(cInformation::mpszInformationFileName).find(utf16le(u"Family Drama")), std::string::npos);
    DtvParm parm = read_parm();
    EXPECT_EQ(parm.firstTvPosition, 0);
    EXPECT_EQ(parm.firstRadioPosition, 6);
    close();
}

TEST_F(ChannelScan, NothingFoundAtTheFirstStartWritesNothingAndPromptsAgainAndDecliningLeavesTheNoProgramPanel)
{
    kit.set_radio_on(false);
    start_scan(FAST_SEARCH);
    run_until_answered(3);
    pass(1000);
    EXPECT_EQ(g_screens.screens(), (std::vector<TvScreen> { TvScreen::NoProgram, TvScreen::SearchArea, TvScreen::Scan, TvScreen::NoProgram }));
    EXPECT_EQ(tuned_channels().size(), 13u);
    EXPECT_EQ(whole_file(cInformation::mpszInformationFileName), "(missing)");
    DtvParm parm = read_parm();
    EXPECT_EQ(parm.firstTvPosition, -1);
    EXPECT_EQ(parm.firstRadioPosition, -1);
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_pPlayService, nullptr);
    EXPECT_EQ(std::u16string(main->m_szCaption), u"0000 No Program");

    tap(PROMPT_CANCEL);
    run_until_answered(4);
    pass(100);
    EXPECT_EQ(built_results().back(), std::make_pair(TvScreen::NoProgram, INT_PTR(IDCANCEL)));
    EXPECT_EQ(main->m_bHasServices, 0);
    EXPECT_TRUE(drawn(u"No program!")) << "the main dialog's no-program panel";
    close();
}

// Scans the default multiplexes from the first start, then opens the menu's scan up to its area
// choice; answers the saved channel list as it is then (the main dialog saves it before the area
// choice opens).
class MenuScan : public ChannelScan {
public:
    std::string open_menu_scan()
    {
        start_scan(FAST_SEARCH);
        run_until_answered(3);
        pass(1500);
        main = dialog();
        tunings.clear();
        g_screens.answers[TvScreen::Menu] = { { IDOK, CMenuDlg::MENU_SCAN } };
        PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_MENU, 0);
        for (int step = 0; step < 10; ++step)
            pass(100);
        EXPECT_EQ(g_screens.screens().back(), TvScreen::SearchArea);
        return whole_file(cInformation::mpszInformationFileName);
    }
    WORD current_id()
    {
        cInformation::Lock lock(main->m_Info);
        return main->m_Info.m_pCurService ? main->m_Info.m_pCurService->m_wServiceId : 0;
    }

    CTelvixDlg* main = nullptr;
};

TEST_F(MenuScan, NothingFoundLeavesTheSavedListWhichPlaysAgain)
{
    std::string saved = open_menu_scan();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(saved, "(missing)");
    main->m_DtvParm.area = 4; // no broadcast on the 8 MHz plan's channels
    tap(FULL_SEARCH);
    run_until_answered(5);
    pass(1500);
    EXPECT_EQ(built_results().back(), std::make_pair(TvScreen::Scan, INT_PTR(IDOK)));
    EXPECT_EQ(tuned_channels().size(), 49u);
    EXPECT_TRUE(whole_file(cInformation::mpszInformationFileName) == saved) << "nothing written";
    EXPECT_EQ(current_id(), 2401) << "read back from the saved list";
    EXPECT_EQ(main->m_nTvCount, 10);
    EXPECT_EQ(std::u16string(main->m_szCaption), u"2401 海洋台");
    close();
}

TEST_F(MenuScan, ACloseCodeDuringTheScanEndsTheProgramAndLeavesTheSavedListByteForByte)
{
    for (WPARAM code : { APP_USB_CONNECTED, APP_CLOSE }) {
        SCOPED_TRACE(code);
        DeleteFile(cInformation::mpszInformationFileName);
        g_screens = {};
        g_screens.real = { TvScreen::NoProgram, TvScreen::SearchArea, TvScreen::Scan };
        g_screens.answered.clear();
        std::string saved = open_menu_scan();
        ASSERT_NE(saved, "(missing)");
        size_t closes = debug_count("[DTV] state 1 -> 8 (0 CloseDtv)");
        tap(FAST_SEARCH);
        // Channels 24 and 26 are in the list when the close comes.
        device->run_until([&] { return tunings.size() >= 4; }, 60000);
        ASSERT_EQ(tunings.size(), 4u);
        PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, code, 0);
        device->run_until([&] { return !running(); }, 5000);
        ASSERT_FALSE(running());
        EXPECT_EQ(built_results().back(), std::make_pair(TvScreen::Scan, INT_PTR(MSG_EXIT)));
        EXPECT_EQ(debug_count("[DTV] state 1 -> 8 (0 CloseDtv)"), closes + 1);
        EXPECT_TRUE(whole_file(cInformation::mpszInformationFileName) == saved) << "the saved list, byte for byte";
    }
}

TEST_F(ChannelScan, EveryScreenOfTheFlowEndsWithMsgExitOnTheCloseCodes)
{
    // The taps that lead to each screen from the prompt.
    struct Case {
        TvScreen screen;
        std::vector<POINT> taps;
    } cases[] = {
        { TvScreen::NoProgram, {} },
        { TvScreen::SearchArea, { PROMPT_OK } },
        { TvScreen::Scan, { PROMPT_OK, FAST_SEARCH } },
    };
    for (const Case& c : cases) {
        for (WPARAM code : { APP_USB_CONNECTED, APP_CLOSE }) {
            SCOPED_TRACE(static_cast<int>(c.screen));
            SCOPED_TRACE(code);
            g_screens.answered.clear();
            start(2000);
            for (POINT at : c.taps)
                tap(at);
            pass(500);
            ASSERT_EQ(g_screens.screens().back(), c.screen);
            size_t closes = debug_count("[DTV] state 1 -> 8 (0 CloseDtv)");
            PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, code, 0);
            device->run_until([&] { return !running(); }, 5000);
            ASSERT_FALSE(running());
            EXPECT_EQ(built_results().back(), std::make_pair(c.screen, INT_PTR(MSG_EXIT)));
            EXPECT_EQ(debug_count("[DTV] state 1 -> 8 (0 CloseDtv)"), closes + 1);
            g_screens.opened.clear();
            // The close wrote the empty list of the unfinished start; the next case starts without.
            DeleteFile(cInformation::mpszInformationFileName);
        }
    }
}

TEST(ScanFrequency, MegahertzKeepOneDecimalCutFromTheHundredsOfKilohertz)
{
    struct Case {
        DWORD kilohertz;
        const char16_t* text;
    } cases[] = {
        { 533000, u"533.0" },
        { 177166, u"177.1" }, // cut, not rounded
        { 474999, u"474.9" },
        { 529500, u"529.5" },
        { 0, u"0.0" },
    };
    for (auto c : cases) {
        WCHAR text[32];
        CScanDlg::FormatFrequency(c.kilohertz, text, std::size(text));
        EXPECT_EQ(std::u16string(text), c.text) << c.kilohertz;
    }
}

} // namespace
} // namespace telvix_test
