// The display-mode page behind the main page's hidden control: its two options kept within 0 and
// 1, OK keeping them in the record and Cancel leaving it, without key click, indicator or notify
// codes.

#include "shell/setting/tests/PickerPageTest.h"

#include "shell/setting/MainPageResources.h"

#include <vector>

namespace kivo::test {
namespace {

constexpr const char16_t* mode_title = u"display mode";

class DisplayModePage : public PickerPageTest {
public:
    // The settings file holds a record with these two options; the program starts and the main
    // page's hidden control opens the page.
    void open_with(int layout, int priority)
    {
        m_record = SettingRecord::defaults();
        m_record[5] = layout;
        m_record[6] = priority;
        write_settings(m_record);
        start_home();
        start();
        forget_drawing();
        m_clicks = clicks();
        PostMessage(page(), WM_COMMAND, MAKEWPARAM(IDC_DISPLAY_MODE, BN_CLICKED), 0);
        device->run_until_idle();
        ASSERT_NE(page(mode_title), nullptr);
    }
    std::vector<std::u16string> labels() { return { label_shown(0), label_shown(1) }; }

    SettingRecord m_record;
    size_t m_clicks = 0;
};

using Labels = std::vector<std::u16string>;

TEST_F(DisplayModePage, ShowsTheRecordsOptionsWithOkAsTheConfirmButtonAndNoIndicator)
{
    open_with(1, 0);
    // A background of its own, which names its two options over their pickers.
    EXPECT_TRUE(drawn_at(IDB_DISPLAY_MODE_BACKGROUND, 0, 0));
    auto shot = review_screenshot(*device, "setting-display-mode-names");
    for (int picker = 0; picker < picker_count; ++picker)
        EXPECT_GT(name_ink(shot, picker), 40) << picker;
    EXPECT_EQ(focus_shown(), 0);
    EXPECT_EQ(labels(), (Labels { u"前後切換", u"導航/電視同步" }));
    HWND window = page(mode_title);
    const struct {
        int id;
        UINT picture;
        LONG y;
    } buttons[] = { { IDOK, IDB_CONFIRM_UP, 60 }, { IDCANCEL, IDB_BACK_UP, 215 } };
    for (auto& button : buttons) {
        SCOPED_TRACE(button.id);
        RECT place {};
        GetWindowRect(GetDlgItem(window, button.id), &place);
        EXPECT_EQ(place.left, 405);
        EXPECT_EQ(place.top, button.y);
        EXPECT_TRUE(drawn_at(button.picture, 405, button.y));
    }
    EXPECT_EQ(battery_shown(), -2) << "no indicator on this page, nor the main page's over it";
}

TEST_F(DisplayModePage, TheOptionsStayWithin0And1AndTheArrowsTakeTheFocus)
{
    const struct {
        int layout;
        int priority;
        std::vector<POINT> taps;
        Labels shown;
        int focus;
    } cases[] = {
        { 0, 0, { left_arrow[0] }, { u"左右顯示", u"導航/電視同步" }, 0 },
        { 0, 0, { right_arrow[0], right_arrow[0] }, { u"前後切換", u"導航/電視同步" }, 0 },
        { 1, 1, { right_arrow[1] }, { u"前後切換", u"導航優先" }, 1 },
        { 1, 1, { left_arrow[1], left_arrow[1] }, { u"前後切換", u"導航/電視同步" }, 1 },
        { 0, 1, { left_arrow[1], right_arrow[0] }, { u"前後切換", u"導航/電視同步" }, 0 },
        // A record of another program's making: the page keeps its options within its labels.
        { 7, -3, {}, { u"前後切換", u"導航/電視同步" }, 0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << "," << c.priority << " " << c.taps.size());
        start_over();
        open_with(c.layout, c.priority);
        for (POINT arrow : c.taps)
            tap(arrow);
        EXPECT_EQ(labels(), c.shown);
        EXPECT_EQ(focus_shown(), c.focus);
        EXPECT_EQ(clicks(), m_clicks) << "no key click on this page";
    }
}

TEST_F(DisplayModePage, OkKeepsTheOptionsInTheRecordWrittenWhenTheProgramEndsAndCancelLeavesThem)
{
    const struct {
        POINT button;
        bool kept;
    } cases[] = { { ok_button, true }, { cancel_button, false } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.kept);
        start_over();
        open_with(0, 1);
        tap(right_arrow[0]);
        tap(left_arrow[1]);
        tap(c.button);
        EXPECT_EQ(page(mode_title), nullptr);
        ASSERT_NE(page(), nullptr) << "the main page is open again";
        SettingRecord expected = m_record;
        if (c.kept) {
            expected[5] = 1;
            expected[6] = 0;
        }
        EXPECT_EQ(values_of(app().m_setting), values_of(expected));
        EXPECT_EQ(settings_bytes(), settings_file_of(m_record)) << "not written yet";
        EXPECT_EQ(clicks(), m_clicks);

        PostMessage(page(), WM_COMMAND, MAKEWPARAM(IDC_EXIT, BN_CLICKED), 0);
        let_end();
        EXPECT_FALSE(running());
        EXPECT_EQ(settings_bytes(), settings_file_of(expected));
    }
}

TEST_F(DisplayModePage, ATapInsideAPickerGivesItTheFocusWithoutAClick)
{
    open_with(0, 0);
    tap(250, 227);
    EXPECT_EQ(focus_shown(), 1);
    EXPECT_EQ(labels(), (Labels { u"左右顯示", u"導航/電視同步" }));
    forget_drawing();
    tap(331, 120);
    EXPECT_EQ(focus_shown(), -1) << "the bounds are outside";
    tap(250, 120);
    EXPECT_EQ(focus_shown(), 0);
    EXPECT_EQ(clicks(), m_clicks);
}

TEST_F(DisplayModePage, TheHomeScreensCodesLeaveItOpen)
{
    open_with(0, 0);
    for (WPARAM code : { DRV_SD_RMV2, APP_USB_CONNECTED, APP_CLOSE, DRV_BATT_LEVEL }) {
        SCOPED_TRACE(code);
        notify(code, 3, mode_title);
        pass(500);
        EXPECT_NE(page(mode_title), nullptr);
    }
    EXPECT_EQ(battery_shown(), -2);

    // A broadcast reaches the main page too: it ends, but only once this page has ended, and the
    // program writes the options kept on the way out.
    tap(right_arrow[0]);
    PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_CLOSE, 0);
    pass(500);
    ASSERT_NE(page(mode_title), nullptr);
    tap(ok_button);
    let_end();
    EXPECT_FALSE(running());
    SettingRecord expected = m_record;
    expected[5] = 1;
    ASSERT_EQ(g_home.settings_at_close.size(), 1u);
    EXPECT_EQ(g_home.settings_at_close[0], settings_file_of(expected));
}

} // namespace
} // namespace kivo::test
