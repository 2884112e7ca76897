// The programme guide and the event detail in the running program, on the engine: channel 24
// carries a television service of the test's own without a broadcast guide, and the test hands the
// engine its events as the parser would. The guide opens through the screen runner from inside the
// program, over the main dialog, as the channel list opens it.

#include "tv/core/tests/TelvixTest.h"

#include "platform/gdi/tests/ScreenshotPixels.h"
#include "platform/gwes/TouchInput.h"
#include "platform/include/chipfilters/PsiRecords.h"
#include "platform/include/kernel/WideText.h"
#include "tv/screens/CEpgDlg.h"
#include "tv/screens/CSearchAreaDlg.h"
#include "tv/screens/EpgResources.h"

#include <deque>
#include <optional>

namespace telvix_test {
namespace {

// One television service, "Ocean One" (service 101, so it sorts first among the services of the
// air), with no events of its own on the air.
const char* const GUIDE_MULTIPLEX = R"({
  "bits_per_second": 8000000, "transport_stream_id": 24, "original_network_id": 8350, "network_id": 12289,
  "network_name": "Kivo Taiwan", "frequency_khz": 533000, "bandwidth_khz": 6000, "country": "TWN",
  "local_time_offset_minutes": 480,
  "services": [ { "service_id": 101, "type": "tv", "pmt_pid": 256, "name": "Ocean One", "provider": "Kivo",
    "streams": [ { "type": "video", "pid": 257, "component_tag": 1, "file": "ocean-tv.m2v" },
                 { "type": "audio", "pid": 258, "component_tag": 2, "language": "eng", "file": "ocean-tv.mp2" } ],
    "rota": [] } ]
})";
constexpr uint16_t GUIDE_SERVICE = 101;
constexpr uint16_t GUIDE_STREAM = 24;

SYSTEMTIME utc(WORD year, WORD month, WORD day, WORD hour, WORD minute = 0)
{
    SYSTEMTIME time {};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    return time;
}

// An event as the parser hands it over; the texts in UTF-8.
struct GuideEvent {
    uint16_t id;
    SYSTEMTIME start;
    WORD hours;
    WORD minutes;
    std::string name;
    std::string text;
    std::string extended;
};

const std::string CARTOON_TEXT = "Two friends build a raft from old crates and sail down the river to the sea. "
                                 "On the way they meet a heron who cannot fly, a beaver with a plan and a storm "
                                 "that nobody expected. 兩個好朋友用舊木箱做了一艘木筏，順著河流一路漂向大海。";

class ProgrammeGuide : public TelvixTest {
public:
    ProgrammeGuide()
    {
        // The device's clock starts at 18:00 UTC on Wednesday 4 March 2026, 02:00 on Thursday at
        // +8 hours: the guide opens on a day that is not yet the local one in UTC.
        uint64_t opened = 0;
        kivo::system_time_to_filetime(utc(2026, 3, 4, 18), opened);
        device->clock().set_system_time(opened);
        std::string description = GUIDE_MULTIPLEX;
        kit.put(24, "guide-24.json", std::vector<uint8_t>(description.begin(), description.end()));
        g_screens.answers[TvScreen::NoProgram] = { { IDOK } };
        g_screens.answers[TvScreen::SearchArea] = { { CSearchAreaDlg::SCAN_FULL } };
        g_screens.scan = [](CTelvixDlg& dialog, const ScreenRequest&) { return scan_default_multiplexes(dialog); };
        g_screens.real = { TvScreen::Epg };
    }

    // Starts the program in the language, scans, and hands the engine the test's week of events.
    void start_with_events(int language)
    {
        DtvParm parm = DtvParm::defaults();
        parm.language = language;
        write_parm(parm);
        start_and_scan();
        ASSERT_TRUE(running());
        deliver({
            // 23:00 local on Wednesday: the day before the guide's first day.
            { 1, utc(2026, 3, 4, 15), 1, 0, "Yesterday Late", "", "" },
            // Thursday from 04:00 local: seven events.
            { 2, utc(2026, 3, 4, 20), 1, 0, "Early News", "", "" },
            { 3, utc(2026, 3, 4, 21), 1, 0, "Morning Show", "", "" },
            { 4, utc(2026, 3, 4, 22), 0, 45, "Cartoons", "A river adventure. ", CARTOON_TEXT },
            { 5, utc(2026, 3, 4, 23), 1, 15, "美食廚房", "", "" },
            { 6, utc(2026, 3, 5, 0, 15), 0, 45, "Travel", "", "" },
            { 7, utc(2026, 3, 5, 1), 1, 0, "Documentary", "", "" },
            { 8, utc(2026, 3, 5, 2), 2, 0, "Midday Drama", "", "" },
            // 23:30 local on Friday, into Saturday, which has nothing.
            { 9, utc(2026, 3, 6, 15, 30), 1, 0, "Midnight Movie", "", "" },
        });
    }

    // Hands the events to the engine as the parser's callback does, on the channel playing now.
    void deliver(const std::vector<GuideEvent>& events)
    {
        std::deque<std::string> texts;
        std::deque<PsiShortEvent> briefs;
        std::deque<PsiExtendedEvent> parts;
        std::vector<PsiEitEvent> entries(events.size());
        // DVB text in two-byte units, high byte first (table 0x14), as the default multiplexes send
        // their Chinese texts.
        auto dvb = [&](std::u16string_view text) -> const std::string& {
            std::string bytes = "\x14";
            for (char16_t unit : text) {
                bytes += char(unit >> 8);
                bytes += char(unit & 0xFF);
            }
            return texts.emplace_back(std::move(bytes));
        };
        auto bytes = [](const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); };
        for (size_t i = 0; i < events.size(); ++i) {
            const GuideEvent& e = events[i];
            const std::string& name = dvb(kivo::to_utf16(e.name));
            const std::string& text = dvb(kivo::to_utf16(e.text));
            auto& brief = briefs.emplace_back(PsiShortEvent { nullptr, { 'e', 'n', 'g' }, uint8_t(name.size()), bytes(name),
                uint8_t(text.size()), bytes(text) });
            // The extended text in descriptors of 100 characters at most, each a text of its own.
            std::u16string extended = kivo::to_utf16(e.extended);
            PsiExtendedEvent* first = nullptr;
            PsiExtendedEvent* previous = nullptr;
            for (size_t at = 0; at < extended.size(); at += 100) {
                const std::string& piece = dvb(std::u16string_view(extended).substr(at, 100));
                auto& part = parts.emplace_back(PsiExtendedEvent { nullptr, 0, 0, { 'e', 'n', 'g' }, uint8_t(piece.size()), bytes(piece) });
                (previous ? previous->next : first) = &part;
                previous = &part;
            }
            SYSTEMTIME duration {};
            duration.wHour = e.hours;
            duration.wMinute = e.minutes;
            entries[i] = { i + 1 < events.size() ? &entries[i + 1] : nullptr, e.id, e.start, duration, 0, 1, &brief, first, nullptr };
        }
        PsiEit record { GUIDE_SERVICE, GUIDE_STREAM, 8350, 0x50, 0, entries.data(), 0, 0, 0 };
        CTelvixDlg* main = dialog();
        ASSERT_NE(main, nullptr);
        in_program([&] { cInformation::ZEZInformationReceive(PSI_RECORD_EIT, &record, &main->m_Info); });
    }

    // Opens the guide on the service at `position` over the main dialog, from a screen the main
    // dialog opened (the menu, scripted), as the channel list opens it. With `climb` the menu
    // passes a close on to the main dialog.
    void open_guide(int position, bool climb = false)
    {
        guide_result.reset();
        g_screens.during = [this, position, climb](CTelvixDlg& main, const ScreenRequest& request) {
            if (request.screen != TvScreen::Menu)
                return;
            ScreenRequest guide;
            guide.screen = TvScreen::Epg;
            guide.parent = &main;
            guide.position = position;
            guide.mode = CTelvixDlg::SERVICE_TV;
            guide_result = ScreenRunner().Run(main, guide).result;
            if (climb)
                g_screens.answers[TvScreen::Menu].push_back({ *guide_result });
        };
        draw_log().clear();
        PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_MENU, 0);
        device->run_until_idle();
        ASSERT_FALSE(guide_result) << "the guide did not stay open";
    }

    kivo::DrawLog& draw_log() { return device->component<kivo::Gdi>().draw_log(); }
    kivo::TouchInput& touch() { return device->component<kivo::TouchInput>(); }

    // Lets a screen that ended go: its key click's thread ends on the device's clock.
    void settle() { pass(500); }
    // A tap long enough after the last press to be no double tap.
    void tap(int x, int y)
    {
        pass(500);
        touch().tap(x, y);
        settle();
    }
    void double_tap(int x, int y)
    {
        pass(500);
        touch().tap(x, y);
        device->run_until_idle();
        touch().tap(x, y);
        settle();
    }
    static POINT centre(const RECT& area) { return { (area.left + area.right) / 2, (area.top + area.bottom) / 2 }; }
    void tap_tab(int day) { tap(centre(CEpgDlg::TABS[day]).x, centre(CEpgDlg::TABS[day]).y); }
    void tap_row(int row) { tap(centre(CEpgDlg::ROWS[row]).x, centre(CEpgDlg::ROWS[row]).y); }
    void page_up() { tap(446, 34); }
    void page_down() { tap(446, 102); }
    void exit_button() { tap(446, 238); }

    // The painted texts whose box starts at (x, y), in the order drawn since the log was cleared.
    std::vector<std::u16string> texts_at(int x, int y) const
    {
        std::vector<std::u16string> found;
        for (auto& entry : device->component<kivo::Gdi>().draw_log().entries()) {
            if (entry.painted && !entry.text.empty() && entry.rect.left == x && entry.rect.top == y)
                found.push_back(entry.text);
        }
        return found;
    }
    std::u16string last_text_at(int x, int y) const
    {
        auto found = texts_at(x, y);
        return found.empty() ? u"(nothing)" : found.back();
    }
    std::u16string row_text(int row) const { return last_text_at(CEpgDlg::ROWS[row].left + 4, CEpgDlg::ROWS[row].top + 4); }
    bool drew_text(std::u16string_view text) { return draw_log().last_text(text).has_value(); }
    // The row drawn selected last, by the top of the selected row's picture.
    int selected_row()
    {
        auto entry = draw_log().last_bitmap(IDB_EPG_ROW_SELECTED);
        if (!entry)
            return -1;
        for (int row = 0; row < EPG_ROWS_PER_PAGE; ++row) {
            if (entry->rect.top == CEpgDlg::ROWS[row].top)
                return row;
        }
        return -2;
    }
    // The lines of the description shown on the detail's page.
    std::vector<std::u16string> detail_lines() const
    {
        std::vector<std::u16string> lines;
        for (int i = 0; i < EPG_LINES_PER_PAGE; ++i) {
            auto found = texts_at(12, 78 + 24 * (i + 1));
            if (found.empty())
                break;
            lines.push_back(found.back());
        }
        return lines;
    }
    // The window on top of the screen, the detail while it is open, else the guide.
    HWND top_window() const { return WindowFromPoint({ 200, 140 }); }

    std::optional<INT_PTR> guide_result;
};

TEST_F(ProgrammeGuide, DayNamesEmptyDaysAndTheDetailHeadingFollowTheLanguage)
{
    struct Case {
        int language;
        std::vector<std::u16string> tabs;
        int todayX;
        std::u16string noEvents;
        std::u16string heading;
        std::string suffix;
    } cases[] = {
        // Opened on Wednesday in UTC, which is already Thursday here.
        { 0, { u"本日", u"五", u"六", u"日", u"一", u"二", u"三" }, 30, u"尚未收到資訊", u"描述:", "chinese" },
        { 1, { u"Today", u"Fri", u"Sat", u"Sun", u"Mon", u"Tue", u"Wed" }, 26, u"No EPG yet", u"Description:", "english" },
    };
    start_with_events(0);
    for (auto& c : cases) {
        SCOPED_TRACE(c.language);
        in_program([&] { g_nDtvLanguage() = c.language; });
        open_guide(1);
        std::vector<std::u16string> tabs { last_text_at(c.todayX, 16) };
        for (int day = 1; day < EPG_DAYS; ++day)
            tabs.push_back(last_text_at(CEpgDlg::TABS[day].left + 4, 16));
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_TRUE(drew_text(u"2401 Ocean One")) << "the caption of the service playing";
        // The selected tab's face lies behind the whole of its name, "Today" too, which is wider
        // than the picture: the last column of black text has the face above it.
        auto shot = kivo::test::decode_png(kivo::screenshot_png(*device));
        const RECT& today = CEpgDlg::TABS[0];
        int textRight = -1;
        for (int x = today.left; x < CEpgDlg::TABS[1].left; ++x) {
            for (int y = today.top + 4; y < today.bottom; ++y) {
                if (shot.pixel_565(x, y) == 0)
                    textRight = x;
            }
        }
        ASSERT_GT(textRight, static_cast<int>(today.left));
        const int faceRow = today.top + 3;
        EXPECT_EQ(shot.pixel_565(textRight, faceRow), shot.pixel_565((today.left + today.right) / 2, faceRow)) << textRight;

        double_tap(centre(CEpgDlg::ROWS[2]).x, centre(CEpgDlg::ROWS[2]).y);
        EXPECT_EQ(last_text_at(12, 82), c.heading);
        EXPECT_TRUE(drew_text(u"2401 Ocean One Cartoons"));
        EXPECT_TRUE(drew_text(u"2026/03/05 06:00 - 06:45"));
        exit_button();

        tap_tab(2);
        EXPECT_EQ(row_text(0), c.noEvents);
        kivo::test::review_screenshot(*device, "telvix-guide-empty-" + c.suffix);
        exit_button();
        EXPECT_EQ(guide_result, IDOK);
    }
    close();
}

TEST_F(ProgrammeGuide, EventsFallOnTheDayOfTheirLocalStartAndPageFiveAtATime)
{
    start_with_events(1);
    open_guide(1);
    // 20:00 UTC on Wednesday is 04:00 on Thursday; 23:00 on Wednesday is on no tab.
    EXPECT_EQ(row_text(0), u"04:00 - 05:00  Early News");
    EXPECT_EQ(row_text(1), u"05:00 - 06:00  Morning Show");
    EXPECT_EQ(row_text(2), u"06:00 - 06:45  Cartoons");
    EXPECT_EQ(row_text(3), u"07:00 - 08:15  美食廚房");
    EXPECT_EQ(row_text(4), u"08:15 - 09:00  Travel");
    EXPECT_EQ(selected_row(), 0);
    EXPECT_FALSE(drew_text(u"23:00 - 00:00  Yesterday Late"));

    // Seven events: the second page holds two, and only those rows take taps.
    draw_log().clear();
    page_down();
    EXPECT_EQ(row_text(0), u"09:00 - 10:00  Documentary");
    EXPECT_EQ(row_text(1), u"10:00 - 12:00  Midday Drama");
    EXPECT_TRUE(texts_at(CEpgDlg::ROWS[2].left + 4, CEpgDlg::ROWS[2].top + 4).empty());
    EXPECT_EQ(selected_row(), 0);
    HWND guide = top_window();
    for (int row : { 2, 3, 4 }) {
        SCOPED_TRACE(row);
        draw_log().clear();
        tap_row(row);
        double_tap(centre(CEpgDlg::ROWS[row]).x, centre(CEpgDlg::ROWS[row]).y);
        EXPECT_EQ(selected_row(), -1) << "nothing selected again";
        EXPECT_EQ(top_window(), guide) << "no detail opened";
    }
    draw_log().clear();
    tap_row(1);
    EXPECT_EQ(selected_row(), 1);
    EXPECT_EQ(row_text(0), u"09:00 - 10:00  Documentary") << "the row left is drawn plain again";

    // Up selects the last row of the page before, down the first of the page after.
    draw_log().clear();
    page_up();
    EXPECT_EQ(selected_row(), 4);
    EXPECT_EQ(row_text(0), u"04:00 - 05:00  Early News");
    draw_log().clear();
    page_up();
    EXPECT_EQ(selected_row(), -1) << "no page before the first";
    page_down();
    EXPECT_EQ(selected_row(), 0);
    draw_log().clear();
    page_down();
    EXPECT_EQ(selected_row(), -1) << "no page after the last";

    // An event into the next day is listed on its start day only.
    tap_tab(1);
    EXPECT_EQ(row_text(0), u"23:30 - 00:30  Midnight Movie");
    draw_log().clear();
    tap_tab(2);
    EXPECT_EQ(row_text(0), u"No EPG yet");
    EXPECT_FALSE(drew_text(u"23:30 - 00:30  Midnight Movie"));
    double_tap(centre(CEpgDlg::ROWS[0]).x, centre(CEpgDlg::ROWS[0]).y);
    EXPECT_EQ(top_window(), guide) << "an empty day opens no detail";
    exit_button();
    EXPECT_EQ(guide_result, IDOK);
    close();
}

TEST_F(ProgrammeGuide, TheDetailBreaksItsDescriptionByTheFontAndPagesFiveLines)
{
    start_with_events(1);
    // Digits all advance alike in the font, so the breaks fall at known places: the first line
    // holds as many as fit in 340 pixels, every later one a digit more, as the digit that broke
    // the line before is not counted in it.
    int digit = 0;
    in_program([&] {
        HDC dc = GetDC(nullptr);
        HFONT font = CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
        HGDIOBJ previous = SelectObject(dc, font);
        SIZE ten {}, one {};
        GetTextExtentPoint32(dc, u"0123456789", 10, &ten);
        GetTextExtentPoint32(dc, u"7", 1, &one);
        SelectObject(dc, previous);
        DeleteObject(font);
        ReleaseDC(nullptr, dc);
        digit = ten.cx == 10 * one.cx ? one.cx : 0;
    });
    ASSERT_GT(digit, 0);
    const size_t first = size_t(340 / digit);
    const size_t fiveLines = first + 4 * (first + 1);
    auto digits = [](size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += char('0' + i % 10);
        return text;
    };
    // The short text and the extended one run on as one description.
    deliver({
        { 2, utc(2026, 3, 4, 20), 1, 0, "Early News", digits(10), digits(fiveLines).substr(10) },
        { 3, utc(2026, 3, 4, 21), 1, 0, "Morning Show", digits(10), digits(fiveLines + 1).substr(10) },
    });
    struct Case {
        int row;
        size_t length;
        std::vector<size_t> firstPage;
        std::vector<size_t> secondPage;
        std::u16string title;
        std::u16string date;
    } cases[] = {
        { 0, fiveLines, { first, first + 1, first + 1, first + 1, first + 1 }, {}, u"2401 Ocean One Early News",
            u"2026/03/05 04:00 - 05:00" },
        { 1, fiveLines + 1, { first, first + 1, first + 1, first + 1, first + 1 }, { 1 }, u"2401 Ocean One Morning Show",
            u"2026/03/05 05:00 - 06:00" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::u16string description = kivo::to_utf16(digits(c.length));
        open_guide(1);
        HWND guide = top_window();
        draw_log().clear();
        double_tap(centre(CEpgDlg::ROWS[c.row]).x, centre(CEpgDlg::ROWS[c.row]).y);
        ASSERT_NE(top_window(), guide) << "the detail opened";
        EXPECT_TRUE(drew_text(c.title));
        EXPECT_TRUE(drew_text(c.date));
        std::u16string shown;
        std::vector<size_t> lengths;
        for (auto& line : detail_lines()) {
            lengths.push_back(line.size());
            shown += line;
        }
        EXPECT_EQ(lengths, c.firstPage);

        draw_log().clear();
        page_down();
        lengths.clear();
        for (auto& line : detail_lines()) {
            lengths.push_back(line.size());
            shown += line;
        }
        EXPECT_EQ(lengths, c.secondPage);
        EXPECT_EQ(shown, description) << "the lines cover the description in order";
        if (!c.secondPage.empty()) {
            draw_log().clear();
            page_up();
            EXPECT_EQ(detail_lines().size(), 5u);
        }

        // Leaving the detail redraws the guide's page in full.
        draw_log().clear();
        exit_button();
        EXPECT_EQ(top_window(), guide);
        EXPECT_FALSE(guide_result);
        EXPECT_EQ(row_text(4), u"08:15 - 09:00  Travel");
        exit_button();
        EXPECT_EQ(guide_result, IDOK);
    }
    close();
}

TEST_F(ProgrammeGuide, CloseRequestsEndTheGuideAndTheDetailAsTheyShould)
{
    struct Case {
        const char* what;
        bool overDetail;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        std::optional<INT_PTR> guideResult; // none: both stay open
    } cases[] = {
        { "code 32", false, WM_KIVO_NOTIFY, APP_USB_CONNECTED, 0, MSG_EXIT },
        { "code 34", false, WM_KIVO_NOTIFY, APP_CLOSE, 0, MSG_EXIT },
        { "code 34 for this program", false, WM_KIVO_NOTIFY, APP_CLOSE, 1, APP_CLOSE },
        { "another program's close", false, MSG_EXIT, DTV_REQUEST_WPARAM, 0, MSG_EXIT },
        { "MSG_EXIT not from another program", false, MSG_EXIT, 0, 0, std::nullopt },
        // The guide ends as its detail did.
        { "code 32 to the detail", true, WM_KIVO_NOTIFY, APP_USB_CONNECTED, 0, MSG_EXIT },
        { "code 34 to the detail", true, WM_KIVO_NOTIFY, APP_CLOSE, 1, MSG_EXIT },
        // Only the active guide answers another program's close; the detail does not.
        { "another program's close over the detail", true, MSG_EXIT, DTV_REQUEST_WPARAM, 0, std::nullopt },
    };
    start_with_events(1);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        open_guide(1);
        HWND guide = top_window();
        if (c.overDetail) {
            double_tap(centre(CEpgDlg::ROWS[0]).x, centre(CEpgDlg::ROWS[0]).y);
            ASSERT_NE(top_window(), guide);
        }
        HWND target = top_window();
        // Another program asks every window; the home screen's codes reach each screen too.
        PostMessage(c.message == MSG_EXIT ? HWND_BROADCAST : target, c.message, c.wparam, c.lparam);
        settle();
        EXPECT_EQ(guide_result, c.guideResult);
        if (!c.guideResult) {
            EXPECT_EQ(top_window(), target);
            if (c.overDetail)
                exit_button();
            exit_button();
            EXPECT_EQ(guide_result, IDOK);
        }
    }

    // The home screen's close with the detail open: detail, guide and the screen under them end,
    // and the program with them.
    open_guide(1, true);
    double_tap(centre(CEpgDlg::ROWS[0]).x, centre(CEpgDlg::ROWS[0]).y);
    PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_CLOSE, 0);
    device->run_until([&] { return !running(); }, 5000);
    EXPECT_EQ(guide_result, MSG_EXIT);
    EXPECT_FALSE(running());
}

TEST_F(ProgrammeGuide, ShowsWhatTheLibraryHeldWhenTheDayWasBuilt)
{
    start_with_events(1);
    open_guide(1);
    // The parser replaces an event while the guide shows it: the guide keeps its copy until the
    // day is built again.
    deliver({ { 2, utc(2026, 3, 4, 20), 0, 30, "Replaced News", "", "" } });
    page_down();
    draw_log().clear();
    page_up();
    EXPECT_EQ(row_text(0), u"04:00 - 05:00  Early News");
    tap_tab(1);
    tap_tab(0);
    EXPECT_EQ(row_text(0), u"04:00 - 04:30  Replaced News");
    exit_button();

    // A position the list no longer holds shows an empty day.
    open_guide(99);
    EXPECT_EQ(row_text(0), u"No EPG yet");
    EXPECT_TRUE(drew_text(u"2401 Ocean One"));
    exit_button();
    EXPECT_EQ(guide_result, IDOK);
    close();
}

} // namespace
} // namespace telvix_test
