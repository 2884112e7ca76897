// The programme list over the real program and engine: three multiplexes of the broadcast test kit
// carry eleven TV services and two radio services, with guides in local time across midnight. The
// list is opened from a scripted menu; taps come through the touch screen; what it shows is read
// from the draw log and the screen. The now/next choice and the time line are checked alone too.

#include "tv/core/tests/TelvixTest.h"

#include "dvbt/cTransportStream.h"
#include "dvbt/tests/DefaultMultiplexScan.h"
#include "platform/gdi/tests/ScreenshotPixels.h"
#include "platform/gwes/TouchInput.h"
#include "platform/kernel/Clock.h"
#include "tv/screens/CEpgDlg.h"
#include "tv/screens/CProgramListDlg.h"
#include "tv/screens/CSearchAreaDlg.h"
#include "tv/screens/NowNext.h"
#include "tv/screens/ProgramListResources.h"

#include <nlohmann/json.hpp>

namespace telvix_test {
namespace {

using json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Now and next, and the time line, alone.

SYSTEMTIME at(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0)
{
    SYSTEMTIME time {};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    return time;
}

SYSTEMTIME lasting(WORD hours, WORD minutes, WORD seconds = 0)
{
    SYSTEMTIME duration {};
    duration.wHour = hours;
    duration.wMinute = minutes;
    duration.wSecond = seconds;
    return duration;
}

// A service's events as the engine keeps them: records owned beside their handles.
class Events {
public:
    Events& add(const SYSTEMTIME& start, const SYSTEMTIME& duration, const char16_t* name)
    {
        auto* record = new cEvent::EVENT;
        record->m_stStart = start;
        record->m_stDuration = duration;
        record->m_pszName = new WCHAR[std::char_traits<char16_t>::length(name) + 1];
        std::char_traits<char16_t>::copy(record->m_pszName, name, std::char_traits<char16_t>::length(name) + 1);
        m_records.emplace_back(record);
        m_list.emplace_back(record);
        return *this;
    }
    const std::list<cEvent>& list() const { return m_list; }

private:
    std::vector<std::unique_ptr<cEvent::EVENT>> m_records;
    std::list<cEvent> m_list;
};

std::u16string names(const NowAndNext& chosen)
{
    if (!chosen.now || !chosen.next)
        return chosen.now || chosen.next ? u"(one of the two)" : u"-";
    return chosen.now->name + u" / " + chosen.next->name;
}

TEST(NowNext, TheEventStartedLastBeforeTheNextStartIsNow)
{
    Events day;
    day.add(at(2026, 3, 10, 10, 0), lasting(0, 30), u"Morning")
        .add(at(2026, 3, 10, 12, 0), lasting(1, 0), u"Noon")
        .add(at(2026, 3, 10, 23, 30), lasting(1, 45), u"Late");
    struct Case {
        const char* what;
        SYSTEMTIME now;
        std::u16string chosen;
    } cases[] = {
        { "a start equal to now is now", at(2026, 3, 10, 12, 0), u"Noon / Late" },
        { "a second before the next start", at(2026, 3, 10, 11, 59, 59), u"Morning / Noon" },
        { "an event that has ended stays now", at(2026, 3, 10, 11, 0), u"Morning / Noon" },
        { "before the first start", at(2026, 3, 10, 9, 59, 59), u"-" },
        { "at the last start nothing follows", at(2026, 3, 10, 23, 30), u"-" },
        { "after the last start", at(2026, 3, 11, 0, 10), u"-" },
        { "the day compares before the hour", at(2026, 3, 9, 23, 0), u"-" },
        { "the year too", at(2027, 1, 1, 11, 0), u"-" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        NowAndNext chosen = ChooseNowAndNext(day.list(), c.now);
        EXPECT_EQ(names(chosen), c.chosen);
    }
    // The day of the week and the milliseconds do not count.
    SYSTEMTIME noon = at(2026, 3, 10, 12, 0);
    noon.wDayOfWeek = 6;
    noon.wMilliseconds = 999;
    EXPECT_EQ(names(ChooseNowAndNext(day.list(), noon)), u"Noon / Late");

    Events one;
    one.add(at(2026, 3, 10, 10, 0), lasting(5, 0), u"Only");
    EXPECT_EQ(names(ChooseNowAndNext(one.list(), at(2026, 3, 10, 11, 0))), u"-");
    EXPECT_EQ(names(ChooseNowAndNext(Events().list(), at(2026, 3, 10, 11, 0))), u"-");

    // What is chosen is a copy: the records may go once it is made.
    NowAndNext kept;
    {
        Events gone;
        gone.add(at(2026, 3, 10, 10, 0), lasting(1, 0), u"First").add(at(2026, 3, 10, 11, 0), lasting(1, 0), u"Second");
        kept = ChooseNowAndNext(gone.list(), at(2026, 3, 10, 10, 30));
    }
    EXPECT_EQ(names(kept), u"First / Second");
    EXPECT_EQ(kept.next->start.wHour, 11);
    EXPECT_EQ(kept.now->duration.wHour, 1);
}

TEST(NowNext, TheTimeLineCarriesMinutesIntoHoursAndWrapsAtMidnight)
{
    struct Case {
        SYSTEMTIME start;
        SYSTEMTIME duration;
        std::u16string line;
    } cases[] = {
        { at(2026, 3, 10, 23, 30), lasting(1, 45), u"23:30 - 01:15" },
        { at(2026, 3, 10, 10, 0), lasting(0, 30), u"10:00 - 10:30" },
        { at(2026, 3, 10, 22, 50), lasting(2, 20), u"22:50 - 01:10" },
        { at(2026, 3, 10, 23, 59), lasting(0, 1), u"23:59 - 00:00" },
        { at(2026, 3, 10, 9, 5), lasting(0, 0), u"09:05 - 09:05" },
        // Seconds do not count, in the start or the duration.
        { at(2026, 3, 10, 10, 0, 59), lasting(0, 29, 59), u"10:00 - 10:29" },
        // A day or more comes round to the same clock.
        { at(2026, 3, 10, 6, 0), lasting(24, 0), u"06:00 - 06:00" },
    };
    for (auto& c : cases)
        EXPECT_EQ(FormatGuideTimes(c.start, c.duration), c.line);
}

// ---------------------------------------------------------------------------------------------
// The list in the program.

// The multiplexes: channel 24 five TV services, channel 26 five TV services and a radio service,
// channel 28 one TV service with a late show across midnight and a radio service. In the list's
// order the TV services are 101–105 (positions 0–4), 201–205 (5–9) and 301 (10).
struct ServicePlan {
    int id;
    bool tv;
    std::string name;
    std::string slug;
};

json dvb_text(const std::string& text, bool chinese)
{
    if (!chinese)
        return text;
    return json { { "selector", 20 }, { "text", text } };
}

bool is_chinese(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

json programme(const std::string& start, int minutes, const std::string& name)
{
    bool chinese = is_chinese(name);
    json texts = json::array({ { { "language", chinese ? "chi" : "eng" }, { "name", dvb_text(name, chinese) },
        { "text", dvb_text(chinese ? "節目" : "Programme", chinese) }, { "extended", "" } } });
    return { { "start", start }, { "minutes", minutes }, { "rating", 0 }, { "texts", texts } };
}

// Eight programmes of three hours from midnight, local time.
json day_of_threes(int service)
{
    static const char* const titles[] = { "Early News", "晨間新聞", "Cartoons", "午間劇場", "Travel Diary", "Quiz Hour", "晚間新聞", "Night Film" };
    json rota = json::array();
    for (int i = 0; i < 8; ++i) {
        char start[8];
        std::snprintf(start, sizeof start, "%02d:00", i * 3);
        rota.push_back(programme(start, 180, titles[(i + service) % 8]));
    }
    return rota;
}

json service_json(const ServicePlan& plan, int pmt, json rota)
{
    json streams = json::array();
    if (plan.tv)
        streams.push_back({ { "type", "video" }, { "pid", pmt + 1 }, { "component_tag", 1 }, { "file", plan.slug + ".m2v" } });
    streams.push_back({ { "type", "audio" }, { "pid", pmt + 2 }, { "component_tag", 2 }, { "language", "chi" }, { "file", plan.slug + ".mp2" } });
    return { { "service_id", plan.id }, { "type", plan.tv ? "tv" : "radio" }, { "pmt_pid", pmt },
        { "name", dvb_text(plan.name, is_chinese(plan.name)) }, { "provider", "Kivo" }, { "streams", streams }, { "rota", rota } };
}

std::vector<uint8_t> multiplex(uint32_t channel, int rate, const std::vector<std::pair<ServicePlan, json>>& services)
{
    json d = { { "bits_per_second", rate }, { "transport_stream_id", channel }, { "original_network_id", 8350 }, { "network_id", 12289 },
        { "network_name", "Kivo Test" }, { "frequency_khz", kivo::test::RadioTestKit::frequency_of(channel) }, { "bandwidth_khz", 6000 },
        { "country", "TWN" }, { "local_time_offset_minutes", 480 }, { "services", json::array() } };
    int pmt = 0x100;
    for (auto& [plan, rota] : services) {
        d["services"].push_back(service_json(plan, pmt, rota));
        pmt += 0x10;
    }
    std::string text = d.dump(2);
    return { text.begin(), text.end() };
}

// The late show's service: "Daytime" 01:15 to 23:30, then "Late Show" 23:30 to 01:15.
json late_show_day()
{
    return json::array({ programme("01:15", 1335, "Daytime"), programme("23:30", 105, "Late Show") });
}

constexpr uint32_t LATE_SHOW_CHANNEL = 28;
constexpr uint16_t EIT_PID = 0x12;

// 2026-03-10 23:40 in Taiwan: the late show runs, the three-hour services show 21:00 - 00:00.
constexpr SYSTEMTIME START_UTC = { 2026, 3, 2, 10, 15, 40, 0, 0 };

// The list's recorded answers, in order (the program's own runner answers, as built).
inline std::vector<ScreenAnswer> g_list_answers;

class RecordingScreens : public ScriptedScreens {
public:
    ScreenAnswer Run(CTelvixDlg& dialog, const ScreenRequest& request) override
    {
        ScreenAnswer answer = ScriptedScreens::Run(dialog, request);
        if (request.screen == TvScreen::ProgramList)
            g_list_answers.push_back(answer);
        return answer;
    }
};

// Row captions: "CCNN name" (tuner channel, number in the stream, name).
const std::u16string CAPTIONS[] = {
    u"2401 海洋台",
    u"2402 Mountain News",
    u"2403 城市體育台",
    u"2404 兒童花園",
    u"2405 Family Drama",
    u"2601 Music Wave",
    u"2602 財經日報台",
    u"2603 Harbour One",
    u"2604 城市新聞",
    u"2605 Travel Now",
    u"2801 Night Owl TV",
};

class ProgramList : public TelvixTest {
public:
    ProgramList()
    {
        g_list_answers.clear();
        kivo::register_program(*device, telvix_image_path, [](std::u16string_view command_line) {
            InstallScreenRunner(std::make_unique<RecordingScreens>());
            return TelvixMain(command_line);
        });
        for (uint32_t channel : kivo::default_multiplex_channels)
            EXPECT_FALSE(radio.set_multiplex(kivo::test::RadioTestKit::frequency_of(channel), ""));
        auto s = [](int id, const char* name, const char* slug, bool tv = true) { return ServicePlan { id, tv, name, slug }; };
        // The pictures carry the names of the default services; the others show none.
        kit.put(24, "list-24.json",
            multiplex(24, 8'000'000,
                { { s(101, "海洋台", "ocean-tv"), day_of_threes(1) }, { s(102, "Mountain News", "mountain-news"), day_of_threes(2) },
                    { s(103, "城市體育台", "city-sports"), day_of_threes(3) }, { s(104, "兒童花園", "kids-garden"), day_of_threes(4) },
                    { s(105, "Family Drama", "family-drama"), day_of_threes(5) } }));
        kit.put(26, "list-26.json",
            multiplex(26, 8'000'000,
                { { s(201, "Music Wave", "music-wave"), day_of_threes(6) }, { s(202, "財經日報台", "finance-daily"), day_of_threes(7) },
                    { s(203, "Harbour One", "unnamed-service"), day_of_threes(8) }, { s(204, "城市新聞", "unnamed-service"), day_of_threes(9) },
                    { s(205, "Travel Now", "unnamed-service"), day_of_threes(10) }, { s(206, "Radio Café", "radio-cafe", false), day_of_threes(11) } }));
        kit.put(LATE_SHOW_CHANNEL, "list-28.json",
            multiplex(LATE_SHOW_CHANNEL, 4'000'000,
                { { s(301, "Night Owl TV", "unnamed-service"), late_show_day() }, { s(302, "港都廣播", "radio-harbour", false), day_of_threes(12) } }));
        uint64_t start = 0;
        kivo::system_time_to_filetime(START_UTC, start);
        device->clock().set_system_time(start);
    }

    void set_language(int language)
    {
        DtvParm parm = DtvParm::defaults();
        parm.language = language;
        write_parm(parm);
    }

    // A first start that scans the three multiplexes and plays the TV service at `position`.
    void start_playing(int position)
    {
        g_screens.answers[TvScreen::NoProgram] = { { IDOK } };
        g_screens.answers[TvScreen::SearchArea] = { { CSearchAreaDlg::SCAN_FULL } };
        g_screens.scan = [position](CTelvixDlg& dialog, const ScreenRequest&) {
            cInformation& info = dialog.m_Info;
            dialog.m_Player.ConnectFilterForScan();
            scan_default_multiplexes(info, [](const cService&) { return true; });
            dialog.m_Player.Stop();
            dialog.m_Player.DisconnectFilterForScan();
            info.Write();
            return ScreenAnswer { IDOK, 0, dialog.GetNthServiceOfType(position, CTelvixDlg::SERVICE_TV) };
        };
        start_and_scan();
        main = dialog();
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(main->m_nTvCount, 11);
        g_screens.scan = nullptr;
        g_screens.real = { TvScreen::ProgramList };
    }
    // The menu's channel list, as built.
    void open_list()
    {
        g_screens.answers[TvScreen::Menu] = { { IDOK, 1 } };
        log().clear();
        PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_MENU, 0);
        pass(500);
        ASSERT_TRUE(list_open());
    }
    bool list_open() { return g_list_answers.size() < opened_lists(); }
    size_t opened_lists()
    {
        size_t count = 0;
        for (auto screen : g_screens.screens())
            count += screen == TvScreen::ProgramList ? 1 : 0;
        return count;
    }

    void tap(int x, int y)
    {
        device->component<kivo::TouchInput>().tap(x, y);
        device->run_until_idle();
    }
    // A single tap, and time enough that the next is not taken for the second of a double tap.
    void tap_and_wait(int x, int y)
    {
        tap(x, y);
        pass(600);
    }
    void tap_row(int row) { tap_and_wait(100, CProgramListDlg::ROW_RECTS[row].top + 18); }
    void double_tap(int x, int y)
    {
        tap(x, y);
        tap(x, y);
        pass(600);
    }
    void page_down() { tap_and_wait(446, 102); }
    void page_up() { tap_and_wait(446, 34); }
    void exit_button() { tap_and_wait(446, 238); }

    kivo::DrawLog& log() { return device->component<kivo::Gdi>().draw_log(); }
    // The row captions drawn since the log was cleared, by row, with the colour of the last one.
    struct Row {
        std::u16string caption;
        COLORREF colour = 0;
    };
    std::map<int, Row> rows_drawn()
    {
        std::map<int, Row> rows;
        for (auto& entry : log().entries()) {
            if (entry.call != "DrawText" || entry.rect.left != 15)
                continue;
            for (int row = 0; row < CProgramListDlg::ROWS_PER_PAGE; ++row) {
                if (entry.rect.top == CProgramListDlg::ROW_RECTS[row].top + 8)
                    rows[row] = { entry.text, entry.colour };
            }
        }
        return rows;
    }
    // The row whose selected picture was drawn last, or -1.
    int selected_row()
    {
        auto last = log().last_bitmap(IDB_LIST_ROW_SELECTED);
        if (!last)
            return -1;
        for (int row = 0; row < CProgramListDlg::ROWS_PER_PAGE; ++row) {
            if (last->rect.top == CProgramListDlg::ROW_RECTS[row].top)
                return row;
        }
        return -1;
    }
    // The texts drawn since the log was cleared at the now and next places: time line and name of
    // each, "" where nothing was written.
    struct Shown {
        std::u16string now_times, now_name, next_times, next_name;
    };
    Shown now_and_next()
    {
        Shown shown;
        for (auto& entry : log().entries()) {
            if (entry.call == "BitBlt" && entry.bitmap_id == IDB_LIST_TIME_BOX && entry.rect.top == 165)
                shown = {}; // cleared
            if (entry.call != "DrawText" || entry.rect.left != 281)
                continue;
            std::u16string* place = entry.rect.top == 165 ? &shown.now_times
                : entry.rect.top == 191                   ? &shown.now_name
                : entry.rect.top == 216                   ? &shown.next_times
                : entry.rect.top == 242                   ? &shown.next_name
                                                          : nullptr;
            if (place)
                *place = entry.text;
        }
        return shown;
    }
    cService* current()
    {
        cInformation::Lock lock(main->m_Info);
        return main->m_Info.m_pCurService;
    }
    std::u16string current_name()
    {
        cInformation::Lock lock(main->m_Info);
        return main->m_Info.m_pCurService ? main->m_Info.m_pCurService->m_szName : u"";
    }
    VrenderModeFlag renderer()
    {
        VrenderModeFlag flag {};
        in_program([&] { main->m_Player.GetVideoRendererFlag(flag); });
        return flag;
    }
    cService* service_named(const std::u16string& name)
    {
        cInformation::Lock lock(main->m_Info);
        for (cService* service : main->m_Info.m_AvailableServices) {
            if (name == service->m_szName)
                return service;
        }
        return nullptr;
    }
    size_t event_count(const std::u16string& name)
    {
        cService* service = service_named(name);
        cInformation::Lock lock(main->m_Info);
        return service ? service->m_Events.size() : 0;
    }
    void broadcast(UINT message, WPARAM wparam, LPARAM lparam)
    {
        PostMessage(HWND_BROADCAST, message, wparam, lparam);
        device->run_until_idle();
    }
    // The home screen's close, as it sends it to every window: the open list passes it on.
    void close_all()
    {
        broadcast(WM_KIVO_NOTIFY, APP_CLOSE, 0);
        device->run_until([&] { return !running(); }, 5000);
        ASSERT_FALSE(running());
    }

    CTelvixDlg* main = nullptr;
};

TEST_F(ProgramList, ElevenServicesMakeThreePagesOpenedAtThePlayingServicesRow)
{
    set_language(1);
    start_playing(7);
    ASSERT_EQ(current_name(), u"Harbour One");
    open_list();

    // Position 7: the second page, its third row.
    auto rows = rows_drawn();
    ASSERT_EQ(rows.size(), 5u);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(rows[row].caption, CAPTIONS[5 + row]) << row;
    EXPECT_EQ(selected_row(), 2);
    EXPECT_EQ(rows[2].colour, RGB(0, 0, 0)) << "the selected caption is black";
    EXPECT_EQ(rows[1].colour, RGB(255, 255, 255));

    // Down to the third page: one row, selected and tuned at once.
    log().clear();
    page_down();
    rows = rows_drawn();
    ASSERT_EQ(rows.size(), 1u) << "the other four rows are plain and empty";
    EXPECT_EQ(rows[0].caption, CAPTIONS[10]);
    EXPECT_EQ(selected_row(), 0);
    EXPECT_EQ(current_name(), u"Night Owl TV");

    // Its empty rows take no taps, and there is no page after it.
    log().clear();
    for (int row = 1; row < 5; ++row)
        tap_row(row);
    page_down();
    EXPECT_EQ(selected_row(), -1) << "nothing selected anew";
    EXPECT_EQ(current_name(), u"Night Owl TV");

    // Up again: the playing service is not on that page, so its first row is chosen and tuned.
    page_up();
    EXPECT_EQ(selected_row(), 0);
    EXPECT_EQ(current_name(), u"Music Wave");
    page_up();
    page_up();
    EXPECT_EQ(current_name(), u"海洋台") << "the first page; no page before it";
    close_all();
}

TEST_F(ProgramList, ATapTunesTheRowInTheSmallWindowAndLeavingPlaysItFullScreen)
{
    set_language(1);
    start_playing(0);
    open_list();
    VrenderModeFlag small = renderer();
    EXPECT_EQ(small.mode, 1u);
    EXPECT_EQ(small.left, 221u);
    EXPECT_EQ(small.top, 54u);
    EXPECT_EQ(small.width, 161u);
    EXPECT_EQ(small.height, 92u);

    tap_row(3);
    EXPECT_EQ(current_name(), u"兒童花園") << "tuned at once, the list still open";
    EXPECT_TRUE(list_open());
    EXPECT_EQ(selected_row(), 3);
    EXPECT_EQ(renderer().left, 221u) << "the picture stays in the small window";
    // The row selected before is plain again, like the rows never selected.
    auto shot = kivo::test::decode_png(kivo::screenshot_png(*device));
    EXPECT_EQ(shot.pixel_565(200, 90), shot.pixel_565(200, 126));
    EXPECT_NE(shot.pixel_565(200, 198), shot.pixel_565(200, 126));

    exit_button();
    ASSERT_EQ(g_list_answers.size(), 1u);
    EXPECT_EQ(g_list_answers[0].result, IDOK);
    EXPECT_EQ(g_list_answers[0].playService, service_named(u"兒童花園"));
    VrenderModeFlag full = renderer();
    EXPECT_EQ(full.mode, 1u);
    EXPECT_EQ(full.width, 480u);
    EXPECT_EQ(full.height, 272u);
    EXPECT_EQ(std::u16string(main->m_szCaption), u"2404 兒童花園");

    // The signal monitor looks again 7000 ms later: pictures stopping now show as weak only then.
    cService* playing = current();
    uint16_t video_pid = 0;
    {
        cInformation::Lock lock(main->m_Info);
        video_pid = playing->VideoPID();
    }
    kit.withhold(24, video_pid);
    pass(6000);
    EXPECT_EQ(main->m_bWeakShown, 0);
    pass(1500);
    EXPECT_EQ(main->m_bWeakShown, 1);
    kit.withhold(24, video_pid, false);
    close();
}

TEST_F(ProgramList, NowAndNextComeInLocalTimeWhenTheGuideArrivesAndAgainEachMinute)
{
    set_language(1);
    kit.withhold(LATE_SHOW_CHANNEL, EIT_PID);
    start_playing(7);
    open_list();
    // The playing service's guide has come meanwhile: 23:40, the evening's third programme.
    Shown opened = now_and_next();
    EXPECT_EQ(opened.now_times, u"21:00 - 00:00");
    EXPECT_EQ(opened.next_times, u"00:00 - 03:00");

    // The late show's multiplex has withheld its guide (during the scan too) until two seconds
    // after the tune.
    log().clear();
    page_down(); // the last page: its one row tuned
    ASSERT_EQ(current_name(), u"Night Owl TV");
    Shown waiting = now_and_next();
    EXPECT_EQ(waiting.now_times + waiting.next_times, u"") << "nothing of the service selected before";
    EXPECT_TRUE(log().last_bitmap(IDB_LIST_TIME_BOX).has_value()) << "the boxes were cleared";
    pass(1400);
    kit.withhold(LATE_SHOW_CHANNEL, EIT_PID, false);
    pass(2500);
    ASSERT_GE(event_count(u"Night Owl TV"), 2u) << "the guide is there";
    EXPECT_EQ(now_and_next().now_times, u"") << "and waits for the retry";
    pass(1500); // 5 s after the tune
    Shown late = now_and_next();
    EXPECT_EQ(late.now_times, u"23:30 - 01:15");
    EXPECT_EQ(late.now_name, u"Late Show");
    EXPECT_EQ(late.next_times, u"01:15 - 23:30");
    EXPECT_EQ(late.next_name, u"Daytime");

    // A minute after the tune the boxes are written again: by then the late show has ended.
    uint64_t later = 0;
    SYSTEMTIME utc = { 2026, 3, 2, 10, 17, 14, 50, 0 }; // 01:14:50 in Taiwan, the 11th
    kivo::system_time_to_filetime(utc, later);
    device->clock().set_system_time(later);
    log().clear();
    pass(53500); // 59.5 s after the tap
    EXPECT_EQ(now_and_next().now_name, u"") << "not before the minute";
    pass(1500);
    Shown refreshed = now_and_next();
    EXPECT_EQ(refreshed.now_times, u"01:15 - 23:30");
    EXPECT_EQ(refreshed.now_name, u"Daytime");
    EXPECT_EQ(refreshed.next_times, u"23:30 - 01:15");
    close_all();
}

TEST_F(ProgramList, ADoubleTapOnARowOpensItsGuideAndOnThePictureLeaves)
{
    set_language(1);
    start_playing(7);
    open_list();

    // A guide that declines: the list stays and paints itself whole again.
    log().clear();
    double_tap(100, CProgramListDlg::ROW_RECTS[4].top + 18);
    ASSERT_EQ(g_screens.screens().back(), TvScreen::Epg);
    const ScreenRequest& guide = g_screens.opened.back();
    EXPECT_EQ(guide.position, 10) << "1-based among the TV services";
    EXPECT_EQ(guide.mode, CTelvixDlg::SERVICE_TV);
    EXPECT_NE(guide.parent, nullptr);
    EXPECT_EQ(current_name(), u"Travel Now") << "the row is selected and tuned first";
    EXPECT_TRUE(list_open());
    EXPECT_EQ(rows_drawn().size(), 5u);

    // Two taps apart are no double tap; a double tap on the picture leaves with the selected row.
    tap_and_wait(300, 100);
    tap_and_wait(300, 100);
    EXPECT_TRUE(list_open());
    double_tap(300, 100);
    ASSERT_EQ(g_list_answers.size(), 1u);
    EXPECT_EQ(g_list_answers[0].result, IDOK);
    EXPECT_EQ(g_list_answers[0].playService, service_named(u"Travel Now"));
    EXPECT_TRUE(running());
    close();
}

TEST_F(ProgramList, ClosesClimbThroughTheListAndTheGuidesCloseClimbsToo)
{
    struct Case {
        const char* what;
        std::function<void(ProgramList&)> act;
        std::optional<INT_PTR> guide;
        INT_PTR result;
        bool program_ends;
    };
    const Case cases[] = {
        { "notify 32", [](ProgramList& t) { t.broadcast(WM_KIVO_NOTIFY, APP_USB_CONNECTED, 0); }, {}, MSG_EXIT, true },
        { "notify 34", [](ProgramList& t) { t.broadcast(WM_KIVO_NOTIFY, APP_CLOSE, 0); }, {}, MSG_EXIT, true },
        { "notify 34 with lParam 1", [](ProgramList& t) { t.broadcast(WM_KIVO_NOTIFY, APP_CLOSE, 1); }, {}, CProgramListDlg::PROGRAM_LIST_CLOSED, true },
        { "MSG_EXIT from outside", [](ProgramList& t) { t.broadcast(MSG_EXIT, DTV_REQUEST_WPARAM, 0); }, {}, MSG_EXIT, true },
        { "the guide answering 34", [](ProgramList& t) { t.double_tap(100, 99); }, 34, MSG_EXIT, true },
        { "the guide closing the program", [](ProgramList& t) { t.double_tap(100, 99); }, MSG_EXIT, MSG_EXIT, true },
        { "the exit button", [](ProgramList& t) { t.exit_button(); }, {}, IDOK, false },
    };
    set_language(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        if (i == 0) {
            start_playing(0);
        } else {
            // The list of the first start is on the device now.
            g_screens = {};
            g_screens.real = { TvScreen::ProgramList };
            start(2000);
            main = dialog();
            ASSERT_NE(main, nullptr);
        }
        g_list_answers.clear();
        if (c.guide)
            g_screens.answers[TvScreen::Epg] = { { *c.guide } };
        open_list();
        c.act(*this);
        device->run_until([&] { return !g_list_answers.empty(); }, 5000);
        ASSERT_EQ(g_list_answers.size(), 1u);
        EXPECT_EQ(g_list_answers[0].result, c.result);
        device->run_until([&] { return !running(); }, 5000);
        EXPECT_EQ(running(), !c.program_ends);
        if (running())
            close();
    }
}

TEST_F(ProgramList, OtherRequestsLeaveTheListOpen)
{
    set_language(1);
    start_playing(0);
    open_list();
    broadcast(MSG_EXIT, 0, 0);
    broadcast(WM_KIVO_NOTIFY, 6, 0);
    pass(500);
    EXPECT_TRUE(list_open()) << "MSG_EXIT counts with wParam 3 only; other codes are not the list's";
    exit_button();
    ASSERT_EQ(g_list_answers.size(), 1u);
    close();
}

// The screens' windows as they are destroyed, by name: each watched window's procedure notes its
// WM_DESTROY and passes every message on.
struct WatchedWindow {
    std::string name;
    WNDPROC previous = nullptr;
};
inline std::map<HWND, WatchedWindow> g_watched;
inline std::vector<std::string> g_destroyed;

LRESULT CALLBACK note_destruction(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    const WatchedWindow& watched = g_watched.at(window);
    if (message == WM_DESTROY)
        g_destroyed.push_back(watched.name);
    return CallWindowProc(watched.previous, window, message, wparam, lparam);
}

void watch(HWND window, const std::string& name)
{
    ASSERT_TRUE(IsWindow(window)) << name;
    g_watched[window] = { name, nullptr };
    g_watched[window].previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(note_destruction)));
    ASSERT_NE(g_watched[window].previous, nullptr) << name;
}

TEST_F(ProgramList, TheHomeScreensCloseOverTheDetailEndsDetailGuideListAndTheProgramInTurn)
{
    struct Case {
        const char* what;
        HWND to; // the home screen's broadcast, or its close of this one program
    };
    const Case cases[] = {
        { "to every window", HWND_BROADCAST },
        { "to the main window alone", nullptr },
    };
    set_language(1);
    start_home();
    const RECT& guideRow = CEpgDlg::ROWS[0];
    auto top = [] { return WindowFromPoint({ 200, 140 }); };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        if (i == 0) {
            start_playing(0);
        } else {
            g_screens = {};
            start(2000);
            main = dialog();
            ASSERT_NE(main, nullptr);
        }
        // The list, its guide and the guide's detail all as the program builds them.
        g_screens.real = { TvScreen::ProgramList, TvScreen::Epg };
        g_list_answers.clear();
        g_watched.clear();
        g_destroyed.clear();
        open_list();
        HWND list = top();
        double_tap(100, CProgramListDlg::ROW_RECTS[0].top + 18);
        HWND guide = top();
        ASSERT_NE(guide, list) << "the guide opened";
        double_tap((guideRow.left + guideRow.right) / 2, (guideRow.top + guideRow.bottom) / 2);
        HWND detail = top();
        ASSERT_NE(detail, guide) << "the detail opened";
        watch(detail, "detail");
        watch(guide, "guide");
        watch(list, "list");
        watch(window(), "main");

        const size_t closes = debug_containing("-> 8 (0 CloseDtv)");
        const size_t exits = debug_count("[DTV] main dialog ended with 28351");
        const size_t reports = home_messages(WM_KIVO_NOTIFY, APP_CLOSED).size();
        PostMessage(c.to ? c.to : window(), WM_KIVO_NOTIFY, APP_CLOSE, 0);
        device->run_until([&] { return !running(); }, 5000);
        EXPECT_FALSE(running());
        EXPECT_EQ(g_destroyed, (std::vector<std::string> { "detail", "guide", "list", "main" }));
        ASSERT_EQ(g_list_answers.size(), 1u);
        EXPECT_EQ(g_list_answers[0].result, MSG_EXIT);
        EXPECT_EQ(debug_containing("-> 8 (0 CloseDtv)"), closes + 1);
        EXPECT_EQ(debug_count("[DTV] main dialog ended with 28351"), exits + 1);
        auto reported = home_messages(WM_KIVO_NOTIFY, APP_CLOSED);
        ASSERT_EQ(reported.size(), reports + 1) << "the close reported to the home screen";
        EXPECT_EQ(reported.back().lparam, APPID_TV);
    }
}

TEST_F(ProgramList, ItsWordsFollowTheLanguage)
{
    struct Case {
        int language;
        std::u16string title, head, now, next;
    } cases[] = {
        { 0, u"電視頻道列表", u"頻道名稱", u"現在", u"後續" },
        { 1, u"TV Program List", u"Program Name", u"Now", u"Next" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.language);
        set_language(c.language);
        if (c.language == 0) {
            start_playing(2);
        } else {
            g_screens = {};
            g_screens.real = { TvScreen::ProgramList };
            start(2000);
            main = dialog();
            ASSERT_NE(main, nullptr);
        }
        g_list_answers.clear();
        open_list();
        for (auto* text : { &c.title, &c.head, &c.now, &c.next })
            EXPECT_TRUE(log().last_text(*text).has_value()) << std::string(text->begin(), text->end());
        Shown shown = now_and_next();
        EXPECT_EQ(shown.now_times, u"21:00 - 00:00");
        EXPECT_EQ(shown.next_times, u"00:00 - 03:00");
        auto shot = kivo::test::decode_png(kivo::screenshot_png(*device));
        // The selected row is lit, the others are not; the buttons stand at the right.
        EXPECT_NE(shot.pixel_565(200, 171), shot.pixel_565(200, 135));
        EXPECT_NE(shot.pixel_565(446, 34), shot.pixel_565(446, 160));
        close_all();
    }
}

} // namespace
} // namespace telvix_test
