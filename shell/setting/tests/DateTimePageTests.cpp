// The date and time page, reached by the main page's Date/Time button: it follows the clock until
// the first press of a stepping button, a tap steps once and a held button repeats faster and
// faster, each field wraps or clamps at its ends, "ok" sets the device clock and "undo" leaves
// it, and the home screen's close request ends the page and the program.

#include "shell/setting/tests/SettingTest.h"

#include "platform/gdi/tests/ScreenshotPixels.h"

#include "shell/setting/CDateTimeDlg.h"
#include "shell/setting/DateTimeResources.h"

#include <array>
#include <string>

namespace kivo::test {
namespace {

using Fields = std::array<int, date_field_count>;
using Field = CDateTimeDlg::Field;

constexpr const char16_t* date_page_title = u"date and time";
constexpr POINT date_time_button { 54, 155 };
constexpr POINT up_button { step_up_place.x + step_button_size / 2, step_up_place.y + step_button_size / 2 };
constexpr POINT down_button { step_down_place.x + step_button_size / 2, step_down_place.y + step_button_size / 2 };
constexpr POINT undo_button { 405 + 34, 215 + 20 };

POINT centre_of(int field)
{
    const RECT& box = date_field_rects[field];
    return { (box.left + box.right) / 2, (box.top + box.bottom) / 2 };
}

class DateTimePage : public SettingTest {
public:
    void set_clock(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
    {
        SYSTEMTIME time { year, month, 0, day, hour, minute, second, 0 };
        ASSERT_TRUE(SetLocalTime(&time));
    }
    Fields clock()
    {
        SYSTEMTIME now;
        GetLocalTime(&now);
        return { now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond };
    }
    // The settings program's main page, then the date and time page from its button.
    void open_page()
    {
        if (!running())
            start();
        tap(date_time_button);
        ASSERT_NE(page(date_page_title), nullptr);
    }
    void press(POINT at)
    {
        device->component<TouchInput>().press(at.x, at.y);
        device->run_until_idle();
    }
    void release(POINT at)
    {
        device->component<TouchInput>().release(at.x, at.y);
        device->run_until_idle();
    }
    void tap(POINT at) { SettingTest::tap(at.x, at.y); }
    void repaint()
    {
        InvalidateRect(page(date_page_title), nullptr, TRUE);
        device->run_until_idle();
    }

    // The field a line of text was drawn in: its value is centred in the field's rectangle moved
    // by (2, 2). -1 for text outside every field.
    static int field_of(const DrawLog::Entry& entry)
    {
        LONG x = (entry.rect.left + entry.rect.right) / 2;
        LONG y = (entry.rect.top + entry.rect.bottom) / 2;
        for (int field = 0; field < date_field_count; ++field) {
            const RECT& box = date_field_rects[field];
            if (box.left + 2 <= x && x < box.right + 2 && box.top + 2 <= y && y < box.bottom + 2)
                return field;
        }
        return -1;
    }
    // The value each field shows as last drawn; -1 for a field not drawn since the log was cleared.
    Fields shown() const
    {
        Fields values;
        values.fill(-1);
        for (auto& entry : drawn()) {
            int field = entry.call == "DrawText" ? field_of(entry) : -1;
            if (field >= 0)
                values[field] = std::stoi(std::string(entry.text.begin(), entry.text.end()));
        }
        return values;
    }
    // How many times each field's value was drawn since the log was cleared.
    Fields draws() const
    {
        Fields counts {};
        for (auto& entry : drawn()) {
            int field = entry.call == "DrawText" ? field_of(entry) : -1;
            if (field >= 0)
                ++counts[field];
        }
        return counts;
    }
    // The pictures last drawn at a field's corner: its frame tells whether it is selected.
    UINT frame_of(int field) const
    {
        UINT frame = 0;
        for (auto& entry : drawn()) {
            if (entry.rect.left == date_field_rects[field].left && entry.rect.top == date_field_rects[field].top
                && (entry.bitmap_id == IDB_DATE_FRAME || entry.bitmap_id == IDB_DATE_FRAME_SELECTED))
                frame = entry.bitmap_id;
        }
        return frame;
    }
    size_t clicks() { return backlight_calls(BacklightDriver::allow_backlight_off_code).size(); }
};

TEST_F(DateTimePage, FollowsTheClockUntilTheFirstPressOfAStepButton)
{
    set_clock(2009, 12, 31, 23, 59, 58);
    open_page();
    auto shot = review_screenshot(*device, "setting-date-first-paint");
    HWND window = page(date_page_title);
    RECT place {};
    GetWindowRect(window, &place);
    EXPECT_EQ(CRect(place), CRect(0, 0, 480, 272));
    EXPECT_TRUE(drawn_at(IDB_DATE_BACKGROUND, 0, 0));
    EXPECT_TRUE(drawn_at(IDB_STEP_UP, step_up_place.x, step_up_place.y));
    EXPECT_TRUE(drawn_at(IDB_STEP_DOWN, step_down_place.x, step_down_place.y));
    EXPECT_TRUE(drawn_at(IDB_CONFIRM_UP, 405, 60));
    EXPECT_TRUE(drawn_at(IDB_BACK_UP, 405, 215));
    EXPECT_EQ(battery_shown(), 3) << "the full battery of a fresh device";
    EXPECT_EQ(shown(), (Fields { 2009, 12, 31, 23, 59, 58 }));
    EXPECT_EQ(frame_of(Field::field_year), IDB_DATE_FRAME_SELECTED);
    for (int field = Field::field_month; field < date_field_count; ++field)
        EXPECT_EQ(frame_of(field), IDB_DATE_FRAME) << field;
    // The frames are drawn over the fields with their insides left out: the selected rim, and the
    // field's own colour inside it.
    EXPECT_EQ(shot.pixel_565(88, 130), FrameBuffer::rgb565(255, 176, 32));
    EXPECT_EQ(shot.pixel_565(90, 141), FrameBuffer::rgb565(14, 30, 40));

    // Each second redraws only the fields that changed; at the new year, all of them.
    forget_drawing();
    pass(1000);
    EXPECT_EQ(draws(), (Fields { 0, 0, 0, 0, 0, 1 }));
    EXPECT_EQ(shown()[Field::field_second], 59);
    forget_drawing();
    pass(1000);
    EXPECT_EQ(draws(), (Fields { 1, 1, 1, 1, 1, 1 }));
    EXPECT_EQ(shown(), (Fields { 2010, 1, 1, 0, 0, 0 }));
    EXPECT_TRUE(wrote_debug("vvvvvv s.wYear = 2010"));

    // Choosing a field clicks, moves the frame and still follows the clock.
    size_t before = clicks();
    forget_drawing();
    tap(centre_of(Field::field_minute));
    EXPECT_EQ(clicks(), before + 1);
    EXPECT_EQ(frame_of(Field::field_year), IDB_DATE_FRAME);
    EXPECT_EQ(frame_of(Field::field_minute), IDB_DATE_FRAME_SELECTED);
    pass(1000);
    EXPECT_EQ(shown()[Field::field_second], 1);

    // The first press stops it for good: the fields are the user's from then on.
    tap(up_button);
    EXPECT_EQ(shown()[Field::field_minute], 1);
    forget_drawing();
    pass(5000);
    EXPECT_EQ(draws(), (Fields {})) << "no field follows the clock any more";
    EXPECT_EQ(clock(), (Fields { 2010, 1, 1, 0, 0, 6 })) << "the clock runs on, untouched";
}

TEST_F(DateTimePage, ATapStepsOnceAndAHeldButtonRepeatsFasterTheLongerItIsHeld)
{
    set_clock(2009, 6, 1, 12, 0, 0);
    open_page();
    tap(centre_of(Field::field_hour));

    // A tap shorter than the first repeat steps once, as the button comes up.
    forget_drawing();
    press(up_button);
    EXPECT_TRUE(drawn_at(IDB_STEP_UP_PRESSED, step_up_place.x, step_up_place.y));
    pass(300);
    EXPECT_EQ(draws()[Field::field_hour], 0) << "nothing while the button is down";
    release(up_button);
    EXPECT_TRUE(drawn_at(IDB_STEP_UP, step_up_place.x, step_up_place.y));
    pass(2000);
    EXPECT_EQ(draws()[Field::field_hour], 1);
    EXPECT_EQ(shown()[Field::field_hour], 13);

    // Held down: a step every 500 ms five times, then every 100 ms up to the 30th, then every
    // 30 ms; one more as it comes up.
    forget_drawing();
    press(down_button);
    const struct {
        uint64_t held_ms;
        int steps;
    } checkpoints[] = {
        { 499, 0 },
        { 500, 1 },
        { 1000, 2 },
        { 2499, 4 },
        { 2500, 5 },
        { 2599, 5 },
        { 2600, 6 },
        { 3000, 10 },
        { 4999, 29 },
        { 5000, 30 },
        { 5029, 30 },
        { 5030, 31 },
        { 5300, 40 },
    };
    uint64_t held = 0;
    for (auto& checkpoint : checkpoints) {
        SCOPED_TRACE(checkpoint.held_ms);
        pass(checkpoint.held_ms - held);
        held = checkpoint.held_ms;
        EXPECT_EQ(draws()[Field::field_hour], checkpoint.steps);
    }
    release(down_button);
    pass(1000);
    EXPECT_EQ(draws()[Field::field_hour], 41);
    // 13 down 41 times, round the clock.
    EXPECT_EQ(shown()[Field::field_hour], 20);

    // The next hold starts slow again.
    forget_drawing();
    press(up_button);
    pass(1000);
    release(up_button);
    EXPECT_EQ(draws()[Field::field_hour], 3) << "two at 500 ms, one as it comes up";
}

TEST_F(DateTimePage, EachFieldWrapsAtItsEndsAndTheDayStaysWithinItsMonth)
{
    struct Case {
        const char* name;
        Fields clock;
        int field;
        bool up;
        Fields shown;
    };
    const Case cases[] = {
        { "31 March, month down, a common year", { 2009, 3, 31, 8, 30, 0 }, Field::field_month, false, { 2009, 2, 28, 8, 30, 0 } },
        { "31 March, month down, a leap year", { 2012, 3, 31, 8, 30, 0 }, Field::field_month, false, { 2012, 2, 29, 8, 30, 0 } },
        { "31 May, month up", { 2009, 5, 31, 8, 30, 0 }, Field::field_month, true, { 2009, 6, 30, 8, 30, 0 } },
        { "December up", { 2009, 12, 5, 8, 30, 0 }, Field::field_month, true, { 2009, 1, 5, 8, 30, 0 } },
        { "January down", { 2009, 1, 5, 8, 30, 0 }, Field::field_month, false, { 2009, 12, 5, 8, 30, 0 } },
        { "2100 up", { 2100, 7, 4, 8, 30, 0 }, Field::field_year, true, { 2008, 7, 4, 8, 30, 0 } },
        { "2008 down", { 2008, 7, 4, 8, 30, 0 }, Field::field_year, false, { 2100, 7, 4, 8, 30, 0 } },
        { "a year before the range, down", { 2000, 7, 4, 8, 30, 0 }, Field::field_year, false, { 2100, 7, 4, 8, 30, 0 } },
        { "29 February, year up", { 2096, 2, 29, 8, 30, 0 }, Field::field_year, true, { 2097, 2, 28, 8, 30, 0 } },
        // 2100 is no leap year: no 29 February, whichever way it is reached.
        { "29 February 2008, year down to 2100", { 2008, 2, 29, 8, 30, 0 }, Field::field_year, false, { 2100, 2, 28, 8, 30, 0 } },
        { "28 February 2100, day up", { 2100, 2, 28, 8, 30, 0 }, Field::field_day, true, { 2100, 2, 1, 8, 30, 0 } },
        { "1 February 2100, day down", { 2100, 2, 1, 8, 30, 0 }, Field::field_day, false, { 2100, 2, 28, 8, 30, 0 } },
        { "28 February 2000, day up", { 2000, 2, 28, 8, 30, 0 }, Field::field_day, true, { 2000, 2, 29, 8, 30, 0 } },
        { "31 January, day up", { 2009, 1, 31, 8, 30, 0 }, Field::field_day, true, { 2009, 1, 1, 8, 30, 0 } },
        { "1 April, day down", { 2009, 4, 1, 8, 30, 0 }, Field::field_day, false, { 2009, 4, 30, 8, 30, 0 } },
        { "23 o'clock up", { 2009, 4, 1, 23, 30, 0 }, Field::field_hour, true, { 2009, 4, 1, 0, 30, 0 } },
        { "0 o'clock down", { 2009, 4, 1, 0, 30, 0 }, Field::field_hour, false, { 2009, 4, 1, 23, 30, 0 } },
        { "minute 59 up", { 2009, 4, 1, 8, 59, 0 }, Field::field_minute, true, { 2009, 4, 1, 8, 0, 0 } },
        { "minute 0 down", { 2009, 4, 1, 8, 0, 0 }, Field::field_minute, false, { 2009, 4, 1, 8, 59, 0 } },
        { "second 59 up", { 2009, 4, 1, 8, 30, 59 }, Field::field_second, true, { 2009, 4, 1, 8, 30, 0 } },
        { "second 0 down", { 2009, 4, 1, 8, 30, 0 }, Field::field_second, false, { 2009, 4, 1, 8, 30, 59 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_over();
        auto& [year, month, day, hour, minute, second] = c.clock;
        set_clock(static_cast<WORD>(year), static_cast<WORD>(month), static_cast<WORD>(day), static_cast<WORD>(hour),
            static_cast<WORD>(minute), static_cast<WORD>(second));
        open_page();
        tap(centre_of(c.field));
        ASSERT_EQ(shown(), c.clock);
        tap(c.up ? up_button : down_button);
        EXPECT_EQ(shown(), c.shown) << "each change drawn at once";
        forget_drawing();
        repaint();
        EXPECT_EQ(shown(), c.shown) << "and a repaint shows the edited time";
    }
}

TEST_F(DateTimePage, OkSetsTheDeviceClockToTheEditedTimeAndUndoLeavesIt)
{
    const struct {
        const char* name;
        POINT button;
        Fields clock_after;
    } cases[] = {
        { "ok", ok_button, { 2009, 6, 1, 14, 59, 0 } },
        { "undo", undo_button, { 2009, 6, 1, 12, 0, 5 } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_over();
        set_clock(2009, 6, 1, 12, 0, 0);
        open_page();
        size_t before = clicks();
        tap(centre_of(Field::field_hour));
        tap(up_button);
        tap(up_button);
        tap(centre_of(Field::field_minute));
        tap(down_button);
        // Time passes while the edits stand; the page shows them, not the clock.
        pass(5000);
        forget_drawing();
        repaint();
        EXPECT_EQ(shown(), (Fields { 2009, 6, 1, 14, 59, 0 }));
        tap(c.button);
        pass(500);
        EXPECT_EQ(page(date_page_title), nullptr);
        EXPECT_NE(page(), nullptr) << "back on the main page";
        EXPECT_EQ(clock(), c.clock_after);
        EXPECT_EQ(clicks(), before + 6) << "two fields, three steps and the button";
    }
}

TEST_F(DateTimePage, OkWithoutEditsLeavesTheClockWhereItIs)
{
    set_clock(2009, 6, 1, 12, 0, 0);
    open_page();
    pass(1700);
    tap(ok_button);
    pass(300);
    EXPECT_EQ(page(date_page_title), nullptr);
    EXPECT_EQ(clock(), (Fields { 2009, 6, 1, 12, 0, 2 })) << "not put back to the last second's reading";
}

TEST_F(DateTimePage, TheHomeScreensClosingCodesEndThePageTheMainPageAndTheProgram)
{
    for (WPARAM code : { APP_CLOSE, DRV_SD_RMV2, APP_USB_CONNECTED }) {
        SCOPED_TRACE(code);
        start_over();
        set_clock(2009, 6, 1, 12, 0, 0);
        start_home();
        open_page();
        // Even with a stepping button held down.
        tap(centre_of(Field::field_hour));
        press(up_button);
        pass(700);
        // Only the page hears it: its end alone must carry the main page and the program with it.
        notify(code, 0, date_page_title);
        let_end();
        EXPECT_EQ(page(date_page_title), nullptr);
        EXPECT_FALSE(running());
        EXPECT_EQ(g_home.notifies, (std::vector<std::pair<WPARAM, LPARAM>> { { APP_CLOSED, APPID_SETTING } }));
        EXPECT_EQ(clock()[Field::field_hour], 12) << "the clock is set only by ok";
    }
}

} // namespace
} // namespace kivo::test
