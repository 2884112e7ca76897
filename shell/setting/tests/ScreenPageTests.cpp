// The screen page: the brightness changed live and clamped, the backlight-off time going round,
// the focus, OK writing the file and applying the time, Cancel undoing the brightness, and the
// home screen's codes.

#include "shell/setting/tests/PickerPageTest.h"

#include "shell/setting/ChoicePictures.h"

#include <vector>

namespace kivo::test {
namespace {

// Where the main page's Screen button is tapped; open_with relies on it opening the window titled
// screen_title.
constexpr POINT screen_button { 147, 155 };
constexpr const char16_t* screen_title = u"screen";

// The tests that run a table call start_over before each row. That empties the backlight driver's
// call log, the draw log and g_home, so the first brightness call is always the page's own opening
// one.
class ScreenPage : public PickerPageTest {
public:
    // The settings file holds a record with this level and backlight index; the program starts
    // and its Screen button opens the page.
    void open_with(int level, int backlight)
    {
        // Starting from the defaults means only the two picker values differ. m_record is kept so
        // tests can compare the file with exactly what was written, because the page must write
        // nothing before OK.
        m_record = SettingRecord::defaults();
        m_record[0] = level;
        m_record[1] = backlight;
        write_settings(m_record);
        // The fake home screen runs first so that the program's readiness and close reports have a
        // window to reach; the closing-code test reads g_home.settings_at_close.
        start_home();
        start();
        tap(screen_button);
        ASSERT_NE(page(screen_title), nullptr);
    }
    // Every brightness percent the page sent to the driver, in order. Index 0 is the one set from
    // the record's level when the page opens.
    std::vector<DWORD> brightness_calls() { return backlight_calls(BacklightDriver::set_brightness_code); }
    std::vector<DWORD> backlight_off_calls() { return backlight_calls(BacklightDriver::set_backlight_off_time_code); }

    SettingRecord m_record;
};

TEST_F(ScreenPage, OpensWithTheRecordsValuesAndSetsTheirBrightness)
{
    // Level 2 maps through level_percent to 55, so a single call of 55 shows the page applies the
    // record's level on opening. Backlight index 4 shows as the 2-minute label.
    open_with(2, 4);
    EXPECT_EQ(brightness_calls(), std::vector<DWORD> { 55 });
    HWND window = page(screen_title);
    RECT place {};
    GetWindowRect(window, &place);
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.top, 0);
    EXPECT_EQ(place.right, 480);
    EXPECT_EQ(place.bottom, 272);
    EXPECT_TRUE(GetWindowLong(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(drawn_at(IDB_PICKER_BACKGROUND, 0, 0));
    // The brightness picker, index 0, starts with the focus.
    EXPECT_EQ(focus_shown(), 0);
    EXPECT_EQ(level_shown(), 2);
    EXPECT_EQ(label_shown(1), u"2分");
    const struct {
        UINT picture;
        LONG x;
        LONG y;
    } pictures[] = {
        { IDB_ARROW_LEFT_UP, 128, 100 },
        { IDB_ARROW_RIGHT_UP, 336, 100 },
        { IDB_ARROW_LEFT_UP, 128, 210 },
        { IDB_ARROW_RIGHT_UP, 336, 210 },
        { IDB_CONFIRM_UP, 405, 60 },
        { IDB_BACK_UP, 405, 215 },
    };
    for (auto& picture : pictures) {
        SCOPED_TRACE(picture.picture);
        EXPECT_TRUE(drawn_at(picture.picture, picture.x, picture.y));
    }
    EXPECT_EQ(battery_shown(), 3) << "the indicator over the page, state 5 from the driver";
    // A battery notice posted to the page itself must redraw the indicator: driver level 3 is
    // expected as picture index 1.
    notify(DRV_BATT_LEVEL, 3, screen_title);
    EXPECT_EQ(battery_shown(), 1);
}

// A value alone ("1分") does not say what it sets: each picker is named just above it.
TEST_F(ScreenPage, EachPickerIsNamedAboveIt)
{
    open_with(3, 3);
    // name_ink counts the pixels that differ from the page colour in the band over each frame;
    // more than 40 of them means the name's strokes are there.
    auto shot = review_screenshot(*device, "setting-screen-names");
    for (int picker = 0; picker < picker_count; ++picker)
        EXPECT_GT(name_ink(shot, picker), 40) << picker;
}

TEST_F(ScreenPage, TheBrightnessArrowsChangeTheBrightnessAtOnceBetween0And5)
{
    // Each row gives the starting level, the taps, the level then shown, and the calls after the
    // opening one. For example, 4 with three lefts steps 3, 2, 1, which is 70, 55, 40 percent.
    // Level 5 with a right, or 0 with two lefts, still sends 100 or 25 again, so the clamped value
    // is resent on every tap.
    const struct {
        int level;
        std::vector<POINT> taps;
        int shown;
        std::vector<DWORD> calls; // after the page's own at its start
    } cases[] = {
        { 3, { right_arrow[0] }, 4, { 85 } },
        { 4, { left_arrow[0], left_arrow[0], left_arrow[0] }, 1, { 70, 55, 40 } },
        { 5, { right_arrow[0] }, 5, { 100 } },
        { 1, { left_arrow[0] }, 0, { 25 } },
        { 0, { left_arrow[0], left_arrow[0] }, 0, { 25, 25 } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.level);
        // A fresh device for each row, so the call log, the file and the draw log hold only this
        // row's work.
        start_over();
        // Backlight index 1 is the 15-second label that the other picker must keep unchanged.
        open_with(c.level, 1);
        for (POINT arrow : c.taps)
            tap(arrow);
        std::vector<DWORD> calls = brightness_calls();
        ASSERT_FALSE(calls.empty());
        // Skips the page's opening call, so only the calls made by the taps are compared.
        EXPECT_EQ(std::vector<DWORD>(calls.begin() + 1, calls.end()), c.calls);
        EXPECT_EQ(brightness(), level_percent[c.shown]);
        EXPECT_EQ(level_shown(), c.shown);
        EXPECT_EQ(label_shown(1), u"15秒") << "the other picker keeps its value";
        EXPECT_EQ(settings_bytes(), settings_file_of(m_record)) << "nothing is written before OK";
    }
}

TEST_F(ScreenPage, TheBacklightArrowsGoRoundTheTimesAndTakeTheFocus)
{
    // Index 0 means never. Left from it wraps to the last label, 5 minutes, and six rights then
    // walk all six labels round to 5 minutes again.
    open_with(3, 0);
    EXPECT_EQ(label_shown(1), u"不關閉背光");
    size_t clicks_before = clicks();
    tap(left_arrow[1]);
    EXPECT_EQ(label_shown(1), u"5分") << "down from never goes round to the longest";
    EXPECT_EQ(focus_shown(), 1);
    EXPECT_EQ(level_shown(), 3) << "picker 0 redrawn without the focus, its bar kept";
    for (const char16_t* label : { u"不關閉背光", u"15秒", u"30秒", u"1分", u"2分", u"5分" }) {
        tap(right_arrow[1]);
        EXPECT_EQ(label_shown(1), label);
        EXPECT_EQ(focus_shown(), 1);
    }
    // One click for the left tap plus six for the rights gives 7.
    EXPECT_EQ(clicks(), clicks_before + 7) << "each arrow gives the key click";
    EXPECT_TRUE(backlight_off_calls().empty()) << "the time is applied only by OK";

    // The brightness arrows take the focus back.
    tap(right_arrow[0]);
    // Picker 0's right arrow both takes the focus back and raises level 3 to 4, while picker 1
    // keeps the 5-minute label chosen above.
    EXPECT_EQ(focus_shown(), 0);
    EXPECT_EQ(level_shown(), 4);
    EXPECT_EQ(label_shown(1), u"5分");
}

TEST_F(ScreenPage, OkWritesTheFileBeforeThePageClosesAndAppliesTheBacklightTime)
{
    // Row one: index 5 with a right wraps to 0 (never), stored as 0 and applied as 0 seconds. Row
    // two: index 1 with a right gives 2, which is 30 seconds, and the level rises to 4. Row three
    // taps nothing, so index 5 is applied as 300 seconds.
    const struct {
        int backlight;
        std::vector<POINT> taps;
        int level;
        int stored_backlight;
        DWORD seconds;
    } cases[] = {
        { 5, { right_arrow[1], left_arrow[0] }, 2, 0, 0 },
        { 1, { right_arrow[1], right_arrow[0] }, 4, 2, 30 },
        { 5, {}, 3, 5, 300 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        start_over();
        open_with(3, c.backlight);
        for (POINT arrow : c.taps)
            tap(arrow);
        tap(ok_button);
        // Lets the page's closing run out before the windows and the file are checked.
        pass(500);
        EXPECT_EQ(page(screen_title), nullptr);
        ASSERT_NE(page(), nullptr) << "the main page is open again";
        SettingRecord expected = m_record;
        expected[0] = c.level;
        expected[1] = c.stored_backlight;
        EXPECT_EQ(settings_bytes(), settings_file_of(expected)) << "written while the program still runs";
        EXPECT_EQ(app().m_setting[0], c.level);
        // Exactly one backlight-off call, made by OK, even in the row with no taps.
        EXPECT_EQ(backlight_off_calls(), std::vector<DWORD> { c.seconds });
        EXPECT_EQ(device->component<BacklightDriver>().state().backlight_off_seconds, c.seconds);
        EXPECT_EQ(brightness(), level_percent[c.level]);
    }
}

TEST_F(ScreenPage, CancelRestoresTheRecordsBrightnessAndKeepsTheRecord)
{
    // Level 3 is 70 percent. In row one the two lefts send 55 and 40, the backlight arrow sends
    // nothing, and Cancel sends 70. In row two the taps already end at 70, and in row three
    // nothing changed, so Cancel sends no call in either.
    const struct {
        std::vector<POINT> taps;
        std::vector<DWORD> calls; // after the page's own at its start
    } cases[] = {
        { { left_arrow[0], left_arrow[0], right_arrow[1] }, { 55, 40, 70 } },
        { { right_arrow[0], left_arrow[0] }, { 85, 70 } },
        { {}, {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.calls.size());
        start_over();
        open_with(3, 1);
        for (POINT arrow : c.taps)
            tap(arrow);
        tap(cancel_button);
        pass(500);
        EXPECT_EQ(page(screen_title), nullptr);
        std::vector<DWORD> calls = brightness_calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(std::vector<DWORD>(calls.begin() + 1, calls.end()), c.calls);
        EXPECT_EQ(brightness(), 70u);
        EXPECT_EQ(settings_bytes(), settings_file_of(m_record));
        // The program's held record keeps backlight 1 as well, not only the file.
        EXPECT_EQ(app().m_setting[1], 1);
        EXPECT_TRUE(backlight_off_calls().empty());
    }
}

TEST_F(ScreenPage, ATapInsideAPickerGivesItTheFocus)
{
    open_with(3, 1);
    // The rows run in order on one page, so each starts with the focus the previous row left. The
    // x values 175 and 331 and the y values 100 and 140 lie on picker 0's edges and count as
    // outside. The point 176,101 is just inside and moves the focus to 0. A second tap in the
    // focused picker clicks but redraws nothing.
    const struct {
        POINT point;
        int focus;
        bool click;
        bool redraws;
    } taps[] = {
        { { 250, 227 }, 1, true, true },
        { { 250, 227 }, 1, true, false },  // it has the focus already
        { { 175, 120 }, 1, false, false }, // the bounds are outside
        { { 331, 120 }, 1, false, false },
        { { 250, 100 }, 1, false, false },
        { { 250, 140 }, 1, false, false },
        { { 176, 101 }, 0, true, true },
        { { 330, 246 }, 1, true, true },
    };
    for (auto& t : taps) {
        SCOPED_TRACE(testing::Message() << t.point.x << "," << t.point.y);
        size_t clicks_before = clicks();
        // With the log emptied, focus_shown gives -1 unless this tap redrew both frames.
        forget_drawing();
        tap(t.point);
        EXPECT_EQ(clicks(), clicks_before + (t.click ? 1 : 0));
        if (t.redraws) {
            EXPECT_EQ(focus_shown(), t.focus) << "both frames redrawn";
            EXPECT_EQ(level_shown(), 3);
            EXPECT_EQ(label_shown(1), u"15秒");
        } else {
            EXPECT_EQ(focus_shown(), -1) << "nothing redrawn";
        }
    }
}

TEST_F(ScreenPage, TheHomeScreensClosingCodesEndThePageAndTheProgram)
{
    // Each code, posted to the screen page after a brightness tap, must end the whole program. The
    // one snapshot taken when home handled APP_CLOSED must equal the record written at the start.
    for (WPARAM code : { DRV_SD_RMV2, APP_USB_CONNECTED, APP_CLOSE }) {
        SCOPED_TRACE(code);
        start_over();
        open_with(3, 1);
        // Lowers the brightness first, so the test can see that the level tried is dropped.
        tap(left_arrow[0]);
        notify(code, 0, screen_title);
        let_end();
        EXPECT_FALSE(running());
        ASSERT_EQ(g_home.settings_at_close.size(), 1u);
        EXPECT_EQ(g_home.settings_at_close[0], settings_file_of(m_record)) << "the level tried is not kept";
    }
}

} // namespace
} // namespace kivo::test
