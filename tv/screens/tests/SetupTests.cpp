// The four setup screens as the program runs them, opened from the real menu over the default
// multiplexes: brightness applied to the backlight at each step, the time zone stepped round its
// table and applied by the menu (the channel list's and the guide's times move), the language
// switched at once, the area choosing the next scan's country, and the close codes.

#include "tv/core/tests/TelvixTest.h"

#include "platform/audio/SoundDevice.h"
#include "platform/chipfilters/TccDvbtTuneFilter.h"
#include "platform/drivers/BacklightDriver.h"
#include "platform/dshow/Filter.h"
#include "platform/gwes/TouchInput.h"
#include "platform/kernel/Clock.h"
#include "tv/core/TelvixPictures.h"
#include "tv/screens/CBrightnessDlg.h"
#include "tv/screens/CEpgDlg.h"
#include "tv/screens/CLocationDlg.h"
#include "tv/screens/CMenuDlg.h"
#include "tv/screens/CProgramListDlg.h"
#include "tv/screens/CSearchAreaDlg.h"
#include "tv/screens/CTimeZoneDlg.h"
#include "tv/screens/ScanResources.h"
#include "tv/screens/SetupResources.h"

#include <optional>

namespace telvix_test {
namespace {

using kivo::TccDvbtTuneFilter;

// The channel list of the first scan, so later runs start from it without scanning again.
std::optional<std::string> g_channel_list;

// The menu's buttons by place (the setup screens sit on page 2 but for the language).
constexpr POINT MENU_BUTTONS[] = { { 44, 234 }, { 109, 234 }, { 174, 234 }, { 239, 234 }, { 304, 234 }, { 369, 234 }, { 441, 234 } };
constexpr POINT MENU_CHANNEL_LIST = MENU_BUTTONS[0];
constexpr POINT MENU_BRIGHTNESS = MENU_BUTTONS[0];
constexpr POINT MENU_LOCATION = MENU_BUTTONS[1];
constexpr POINT MENU_TIME_ZONE = MENU_BUTTONS[2];
constexpr POINT MENU_LANGUAGE = MENU_BUTTONS[4];
constexpr POINT MENU_SCAN = MENU_BUTTONS[4];
constexpr POINT MENU_PAGE = MENU_BUTTONS[5];
constexpr POINT MENU_CLOSE = MENU_BUTTONS[6];

// The setup screens' own places: the arrows, the OK button at the bottom right (where the list's
// exit button is too), the area choice's fast search.
constexpr POINT DECREASE { 158, 147 };
constexpr POINT INCREASE { 322, 147 };
constexpr POINT OK_BUTTON { 446, 238 };
constexpr POINT FAST_SEARCH { 289, 179 };

// Where the labels write their texts, and where the menu writes its radio caption.
constexpr POINT TITLE_TEXT { 12, 12 };
constexpr POINT CURRENT_TEXT { 12, 46 };
constexpr POINT MENU_CAPTION { 205, 99 };

// A cell's top-left corner and a point well inside it.
POINT language_cell(int cell)
{
    return { 20 + cell * 74, 86 };
}
POINT area_cell(int area)
{
    constexpr int lefts[] = { 16, 90, 164, 238, 312 };
    return { lefts[area % 5], 86 + (area / 5) * 44 };
}
POINT inside(POINT corner)
{
    return { corner.x + 35, corner.y + 15 };
}

class Setup : public TelvixTest {
public:
    Setup()
    {
        g_screens.answered.clear();
    }

    // Starts with these settings, with the channel list of the default multiplexes or without any.
    void start_with(DtvParm parm, bool with_list)
    {
        g_screens = {};
        g_screens.real = { TvScreen::Menu, TvScreen::Brightness, TvScreen::TimeZone, TvScreen::Language, TvScreen::Location };
        write_parm(parm);
        DeleteFile(cInformation::mpszInformationFileName);
        if (!with_list) {
            start(2000);
        } else if (g_channel_list) {
            write_file(cInformation::mpszInformationFileName, *g_channel_list);
            start(2000);
        } else {
            g_screens.answers[TvScreen::NoProgram] = { { IDOK } };
            g_screens.answers[TvScreen::SearchArea] = { { CSearchAreaDlg::SCAN_FULL } };
            g_screens.scan = [](CTelvixDlg& dialog, const ScreenRequest&) { return scan_default_multiplexes(dialog); };
            start_and_scan();
            g_screens.scan = nullptr;
            g_channel_list = read_file(cInformation::mpszInformationFileName);
        }
        main = dialog();
        ASSERT_NE(main, nullptr);
        g_screens.opened.clear();
        g_screens.answered.clear();
    }

    void tap(POINT at)
    {
        device->component<kivo::TouchInput>().tap(at.x, at.y);
        for (int step = 0; step < 5; ++step)
            pass(100);
    }
    void open_menu()
    {
        PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_MENU, 0);
        device->run_until([&] { return menu_open(); }, 2000);
        ASSERT_TRUE(menu_open());
    }
    bool menu_open() const
    {
        HWND found = FindWindow(nullptr, CMenuDlg::WINDOW_TITLE);
        return found && IsWindowVisible(found);
    }
    // Opens a setup screen from the menu: on page 2 unless it is the language.
    void open_setup(POINT button, bool page2 = true)
    {
        g_screens.answered.clear();
        open_menu();
        if (page2)
            tap(MENU_PAGE);
        clear();
        tap(button);
        ASSERT_FALSE(g_screens.opened.empty());
        ASSERT_TRUE(built_results().empty()) << "the screen stays open";
    }

    kivo::DrawLog& log() { return device->component<kivo::Gdi>().draw_log(); }
    void clear() { log().clear(); }
    // The last text drawn with pixels on the screen from a point, "" for none.
    std::u16string text_at(POINT at)
    {
        std::u16string found;
        for (auto& entry : log().entries()) {
            if (entry.painted && !entry.text.empty() && entry.rect.left == at.x && entry.rect.top == at.y)
                found = entry.text;
        }
        return found;
    }
    // Whether any text drawn since the log was cleared begins with these characters.
    bool text_beginning(const std::u16string& start)
    {
        for (auto& entry : log().entries()) {
            if (entry.painted && entry.text.rfind(start, 0) == 0)
                return true;
        }
        return false;
    }
    // The option cells drawn since the log was cleared, by their corners: selected or plain.
    std::map<std::pair<LONG, LONG>, bool> cells_drawn()
    {
        std::map<std::pair<LONG, LONG>, bool> cells;
        for (auto& entry : log().entries()) {
            if (entry.bitmap_id == IDB_OPTION_CELL || entry.bitmap_id == IDB_OPTION_CELL_SELECTED)
                cells[{ entry.rect.left, entry.rect.top }] = entry.bitmap_id == IDB_OPTION_CELL_SELECTED;
        }
        return cells;
    }
    size_t clicks() { return device->component<kivo::SoundDevice>().sounds().size(); }
    DWORD backlight_percent() { return device->component<kivo::BacklightDriver>().state().brightness_percent; }
    int language()
    {
        int result = -1;
        in_program([&] { result = g_nDtvLanguage(); });
        return result;
    }

    CTelvixDlg* main = nullptr;
};

TEST_F(Setup, BrightnessStepsReachTheBacklightAtOnceAndStopAtZeroAndFive)
{
    DtvParm parm = DtvParm::defaults();
    parm.brightness = 2;
    start_with(parm, false);
    open_setup(MENU_BRIGHTNESS);
    EXPECT_EQ(g_screens.opened.back().screen, TvScreen::Brightness);
    EXPECT_EQ(text_at({ 205, 75 }), u"背光調整");

    // The backlight's percentage for each level and the fill's width in the value box (none at 0).
    struct Step {
        POINT arrow;
        DWORD percent;
        std::optional<LONG> fill;
    };
    const Step steps[] = {
        { DECREASE, 40, 23 },
        { DECREASE, 25, std::nullopt },
        { DECREASE, 25, std::nullopt }, // stays at 0
        { INCREASE, 40, 23 },
        { INCREASE, 55, 46 },
        { INCREASE, 70, 70 },
        { INCREASE, 85, 93 },
        { INCREASE, 100, 117 },
        { INCREASE, 100, 117 }, // stays at 5
        { DECREASE, 85, 93 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "to " << step.percent << " %");
        clear();
        const size_t clicks_before = clicks();
        device->component<kivo::TouchInput>().tap(step.arrow.x, step.arrow.y);
        device->run_until_idle();
        EXPECT_EQ(backlight_percent(), step.percent) << "applied as the arrow is released";
        EXPECT_EQ(clicks(), clicks_before + 1);
        EXPECT_TRUE(log().last_bitmap(IDB_SETUP_VALUE_BOX)) << "the value box drawn again";
        auto fill = log().last_bitmap(IDB_PROGRESS_FILL);
        ASSERT_EQ(fill.has_value(), step.fill.has_value());
        if (fill) {
            EXPECT_EQ(fill->rect.left, 182);
            EXPECT_EQ(fill->rect.top, 138);
            EXPECT_EQ(fill->rect.right - fill->rect.left, *step.fill);
            EXPECT_EQ(fill->rect.bottom - fill->rect.top, 18);
        }
        pass(300);
    }
    EXPECT_EQ(main->m_DtvParm.brightness, 2) << "the menu copies the level only when the screen closes";
    tap(OK_BUTTON);
    EXPECT_EQ(built_results(), (std::vector<std::pair<TvScreen, INT_PTR>> { { TvScreen::Brightness, IDOK } }));
    EXPECT_EQ(main->m_DtvParm.brightness, 4);
    EXPECT_TRUE(menu_open());
    tap(MENU_CLOSE);
    close();
    EXPECT_EQ(read_parm().brightness, 4) << "saved when the program ends";
}

TEST_F(Setup, TheTimeZoneStepsRoundItsTableAndTheMenuAppliesTheEntrysMinutesAfterItCloses)
{
    start_with(DtvParm::defaults(), false);
    struct Case {
        int from;
        POINT arrow;
        int steps;
        std::u16string shown;
        int index;
        int minutes;
    };
    const Case cases[] = {
        { 0, DECREASE, 1, u"GMT-1:00", 31, -60 },
        { 31, INCREASE, 1, u"GMT+00:00", 0, 0 },
        { 13, DECREASE, 4, u"GMT+05:45", 9, 345 },
        { 31, DECREASE, 2, u"GMT-3:30", 29, -210 },
        { 24, INCREASE, 2, u"GMT-6:00", 26, -360 },
        { 19, INCREASE, 1, u"GMT-12:00", 20, -720 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.index);
        main->m_DtvParm.timeZone = c.from;
        const LONG offset_before = main->m_Info.m_nLocalOffset;
        open_setup(MENU_TIME_ZONE);
        EXPECT_EQ(g_screens.opened.back().screen, TvScreen::TimeZone);
        EXPECT_EQ(g_screens.opened.back().value, c.from);
        EXPECT_EQ(text_at({ 205, 75 }), u"時區調整");
        for (int step = 0; step < c.steps; ++step)
            tap(c.arrow);
        EXPECT_EQ(log().last_text(c.shown).has_value(), true) << "shown";
        auto shown = log().last_text(c.shown);
        if (shown) {
            // Centred in the box's text field.
            EXPECT_GE(shown->rect.left, 181);
            EXPECT_LE(shown->rect.right, 298);
        }
        EXPECT_EQ(main->m_Info.m_nLocalOffset, offset_before) << "nothing applied while the screen is open";
        tap(OK_BUTTON);
        EXPECT_EQ(main->m_DtvParm.timeZone, c.index);
        EXPECT_EQ(main->m_Info.m_nLocalOffset, c.minutes);
        tap(MENU_CLOSE);
        ASSERT_FALSE(menu_open());
        g_screens.answered.clear();
    }
    close();
}

TEST_F(Setup, TheChannelListsAndTheGuidesTimesMoveOnceTheMenuAppliesANewTimeZone)
{
    // 13:40 in Taiwan: the default services' three-hour programme from 12:00 runs.
    uint64_t now = 0;
    kivo::system_time_to_filetime(SYSTEMTIME { 2026, 3, 2, 10, 5, 40, 0, 0 }, now);
    device->clock().set_system_time(now);
    // The broadcast's offset table would set the engine's local offset again every few seconds:
    // the test's multiplexes keep it off the air.
    for (uint32_t channel : kivo::default_multiplex_channels)
        kit.withhold(channel, 0x14);
    start_with(DtvParm::defaults(), true);
    g_screens.real.insert(TvScreen::ProgramList);
    g_screens.real.insert(TvScreen::Epg);
    ASSERT_EQ(main->m_Info.m_nLocalOffset, 480);

    // The list's now line, then the guide's rows of today, as they show at the offset of the moment.
    auto list_and_guide = [&](const std::u16string& now_times, const std::u16string& guide_row) {
        open_menu();
        clear();
        tap(MENU_CHANNEL_LIST);
        // The list retries until the service's guide has come.
        device->run_until([&] { return !text_at({ 281, 165 }).empty(); }, 12000);
        EXPECT_EQ(text_at({ 281, 165 }), now_times);
        clear();
        const POINT row { 100, CProgramListDlg::ROW_RECTS[0].top + 18 };
        device->component<kivo::TouchInput>().tap(row.x, row.y);
        device->component<kivo::TouchInput>().tap(row.x, row.y);
        pass(1000);
        EXPECT_TRUE(text_beginning(guide_row)) << "the guide's row";
        tap(OK_BUTTON); // the guide's close
        tap(OK_BUTTON); // the list's
        pass(1000);
    };
    list_and_guide(u"12:00 - 15:00", u"12:00 - 15:00  ");

    // Nepal's quarter hour: the same programme runs from 09:45 local time.
    open_setup(MENU_TIME_ZONE);
    for (int step = 0; step < 4; ++step)
        tap(DECREASE);
    tap(OK_BUTTON);
    tap(MENU_CLOSE);
    ASSERT_EQ(main->m_Info.m_nLocalOffset, 345);
    list_and_guide(u"09:45 - 12:45", u"09:45 - 12:45  ");
    close();
    EXPECT_EQ(read_parm().timeZone, 9);
}

TEST_F(Setup, TheLanguageSwitchesBothLabelsAtOnceAndTheMenuAndLaterScreensFollow)
{
    // Radio mode without services: the menu writes its "no program" caption over the radio
    // background, in the language of the moment.
    DtvParm parm = DtvParm::defaults();
    parm.mode = CTelvixDlg::SERVICE_RADIO;
    start_with(parm, false);
    open_menu();
    EXPECT_EQ(text_at(MENU_CAPTION), u"無頻道");
    clear();
    tap(MENU_LANGUAGE);
    ASSERT_EQ(g_screens.opened.back().screen, TvScreen::Language);
    EXPECT_EQ(text_at(TITLE_TEXT), u"語言設定");
    EXPECT_EQ(text_at(CURRENT_TEXT), u"目前設定 : 中文");
    EXPECT_EQ(cells_drawn(), (std::map<std::pair<LONG, LONG>, bool> { { { 20, 86 }, true }, { { 94, 86 }, false } }));

    // The chosen cell: nothing at all.
    clear();
    size_t clicks_before = clicks();
    tap(inside(language_cell(0)));
    EXPECT_EQ(clicks(), clicks_before);
    EXPECT_TRUE(log().entries().empty());

    // English: a click, the labels at once, the cells repainted with English chosen.
    clear();
    tap(inside(language_cell(1)));
    EXPECT_EQ(clicks(), clicks_before + 1);
    EXPECT_EQ(language(), 1);
    EXPECT_EQ(text_at(TITLE_TEXT), u"Display Language Setup");
    EXPECT_EQ(text_at(CURRENT_TEXT), u"Current Language : English");
    EXPECT_EQ(cells_drawn(), (std::map<std::pair<LONG, LONG>, bool> { { { 20, 86 }, false }, { { 94, 86 }, true } }));
    EXPECT_EQ(main->m_DtvParm.language, 0) << "kept in the settings by the menu after the screen";

    // The edges of the Chinese cell are not inside it.
    for (POINT edge : { POINT { 20, 101 }, POINT { 90, 101 }, POINT { 55, 86 }, POINT { 55, 116 } })
        tap(edge);
    EXPECT_EQ(clicks(), clicks_before + 1);
    EXPECT_EQ(language(), 1);

    clear();
    tap(OK_BUTTON);
    EXPECT_EQ(main->m_DtvParm.language, 1);
    EXPECT_TRUE(menu_open());
    EXPECT_EQ(text_at(MENU_CAPTION), u"No program") << "the menu's caption follows";

    // A screen opened later speaks English.
    tap(MENU_PAGE);
    clear();
    tap(MENU_BRIGHTNESS);
    EXPECT_EQ(text_at({ 205, 75 }), u"Brightness");
    tap(OK_BUTTON);
    tap(MENU_CLOSE);
    close();
    EXPECT_EQ(read_parm().language, 1) << "saved when the program ends";
}

TEST_F(Setup, AnotherAreaChangesTheLabelAndTheNextScansCountryAndTheChosenOneDoesNothing)
{
    DtvParm parm = DtvParm::defaults();
    parm.language = 1;
    start_with(parm, false);
    g_screens.real.insert(TvScreen::SearchArea);
    g_screens.real.insert(TvScreen::Scan);
    open_setup(MENU_LOCATION);
    ASSERT_EQ(g_screens.opened.back().screen, TvScreen::Location);
    EXPECT_EQ(text_at(TITLE_TEXT), u"Location Setup");
    EXPECT_EQ(text_at(CURRENT_TEXT), u"Current Area : TW.");
    auto cells = cells_drawn();
    ASSERT_EQ(cells.size(), AreaTable.size());
    for (int area = 0; area < static_cast<int>(AreaTable.size()); ++area) {
        POINT corner = area_cell(area);
        EXPECT_EQ(cells[std::make_pair(corner.x, corner.y)], area == 0) << area;
    }
    EXPECT_TRUE(log().last_text(u"Other.")) << "the last cell's name";

    // The chosen area: no click and nothing drawn.
    clear();
    const size_t clicks_before = clicks();
    tap(inside(area_cell(0)));
    EXPECT_EQ(clicks(), clicks_before);
    EXPECT_TRUE(log().entries().empty());

    // Australia: the old cell plain, the new one chosen, the label at once.
    tap(inside(area_cell(1)));
    EXPECT_EQ(clicks(), clicks_before + 1);
    EXPECT_EQ(cells_drawn(), (std::map<std::pair<LONG, LONG>, bool> { { { 16, 86 }, false }, { { 90, 86 }, true } }));
    EXPECT_EQ(text_at(CURRENT_TEXT), u"Current Area : AU.");
    EXPECT_EQ(main->m_DtvParm.area, 0);
    tap(OK_BUTTON);
    EXPECT_EQ(main->m_DtvParm.area, 1);

    // The next scan runs in Australia: its country code to the tuner, the tuner's channels 6 to 69.
    CTelvixDlg* dialog_object = main;
    auto* tuner = dynamic_cast<TccDvbtTuneFilter*>(kivo::Filter::from(dialog_object->m_Player.m_pTuner));
    ASSERT_NE(tuner, nullptr);
    std::vector<DWORD> channels;
    std::vector<DWORD> countries;
    tuner->watch([&](const TccDvbtTuneFilter::Call& call) {
        if (call.operation == TccDvbtTuneFilter::Operation::SetChannel && call.second == 0)
            channels.push_back(call.first);
        if (call.operation == TccDvbtTuneFilter::Operation::SetProperty && call.first == TccDvbtTuneFilter::PropertyCountry)
            countries.push_back(call.second);
    });
    tap(MENU_SCAN); // the menu is still on page 2
    ASSERT_FALSE(menu_open());
    tap(FAST_SEARCH);
    device->run_until([] { return built_results().size() >= 4; }, 180000);
    ASSERT_EQ(built_results().size(), 4u);
    EXPECT_EQ(built_results().back().first, TvScreen::Scan);
    ASSERT_FALSE(countries.empty());
    EXPECT_EQ(countries.front(), 61u);
    ASSERT_FALSE(channels.empty());
    EXPECT_EQ(channels.front(), 6u);
    EXPECT_EQ(channels.back(), 69u);
    EXPECT_EQ(channels.size(), 64u);
    pass(1500);
    close();
    EXPECT_EQ(read_parm().area, 1);
}

TEST_F(Setup, EachScreenEndsWithMsgExitOnTheHomeScreensCloseCodesAndTheProgramCloses)
{
    struct Case {
        TvScreen screen;
        POINT button;
        bool page2;
    };
    const Case cases[] = {
        { TvScreen::Brightness, MENU_BRIGHTNESS, true },
        { TvScreen::Location, MENU_LOCATION, true },
        { TvScreen::TimeZone, MENU_TIME_ZONE, true },
        { TvScreen::Language, MENU_LANGUAGE, false },
    };
    for (const Case& c : cases) {
        for (WPARAM code : { APP_USB_CONNECTED, APP_CLOSE }) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(c.screen) << " code " << code);
            start_with(DtvParm::defaults(), false);
            open_setup(c.button, c.page2);
            ASSERT_EQ(g_screens.opened.back().screen, c.screen);
            PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, code, 0);
            device->run_until([&] { return !running(); }, 5000);
            EXPECT_FALSE(running());
            ASSERT_FALSE(built_results().empty());
            EXPECT_EQ(built_results().front(), std::make_pair(c.screen, INT_PTR(MSG_EXIT)));
        }
    }
}

} // namespace
} // namespace telvix_test
