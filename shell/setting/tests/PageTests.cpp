// The conventions every page of the settings program follows, on two small pages of a program of
// the test's own: the notify rules, the child-running gate, a child's end with 34 ending its
// opener, the click and indicator around a child, the placement and the confirm and back buttons.

#include "shell/setting/tests/SettingTest.h"

#include "platform/gdi/tests/ScreenshotPixels.h"

#include "support/BatteryPictures.h"
#include "support/CAppUtil.h"

#include "platform/include/program_services.h"
#include "shell/setting/CSettingPage.h"
#include "shell/setting/MainPageResources.h"

namespace kivo::test {
namespace {

// The host program is registered under this path.
constexpr const char16_t* host_image = u"\\NAND\\App\\PageHost.exe";
// Both test pages are built from this dialog template, which the host adds at start.
constexpr UINT test_page_template = 900;
// A private message that makes the parent open its child from within its own window procedure.
constexpr UINT open_child = WM_APP + 1;
// The timer id the parent gives to CreateBattery for its indicator.
constexpr UINT parent_battery_timer = 20;

// What the test asks of its pages and what they answered.
struct PageHostPlan {
    CSettingPage::NotifyRule parent_rule = CSettingPage::NotifyRule::battery_and_close;
    CSettingPage::NotifyRule child_rule = CSettingPage::NotifyRule::close_only;
    bool child_battery = false;
    ChildRun run;
    std::vector<std::pair<std::u16string, INT_PTR>> ends;
};
// The host runs as a registered function here, so pages and tests share this global. add_host
// resets it.
PageHostPlan g_plan;

// A page with the confirm (IDOK) and back (IDCANCEL) buttons, titled by its role.
class TestPage : public CSettingPage {
public:
    TestPage(const char16_t* title, NotifyRule rule, bool battery, CWnd* parent)
        : CSettingPage(test_page_template, parent, rule)
        , m_title(title)
        , m_battery(battery)
    {
    }

    BOOL OnInitDialog() override
    {
        // The title is set because tests find pages by it. Placement and both buttons follow the
        // base setup.
        CSettingPage::OnInitDialog();
        SetWindowText(m_title);
        PlacePage();
        SetUpConfirmButton(m_confirm, IDOK);
        SetUpBackButton(m_back, IDCANCEL);
        // The parent is always built with a battery indicator; the child gets one only when
        // child_battery is set.
        if (m_battery)
            CreateBattery(parent_battery_timer, IDB_MAIN_BACKGROUND);
        return TRUE;
    }
    void OnPaint() override
    {
        PAINTSTRUCT paint;
        BeginPaint(m_hWnd, &paint);
        CBitmap background;
        background.LoadBitmap(IDB_MAIN_BACKGROUND);
        CAppUtil().DrawBitmap(this, 0, 0, 0, 0, 0, 0, &background);
        DrawBattery();
        EndPaint(m_hWnd, &paint);
    }
    void OnOK() override
    {
        Click();
        EndDialog(IDOK);
    }
    void OnCancel() override
    {
        Click();
        EndDialog(IDCANCEL);
    }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == open_child) {
            // The child lives on this window procedure's stack. RunChild returns only when the
            // child has ended, so its end is recorded before the parent's.
            TestPage child(u"child", g_plan.child_rule, g_plan.child_battery, this);
            g_plan.ends.emplace_back(u"child", RunChild(child, g_plan.run));
            // 0 is returned without passing open_child on to the base page.
            return 0;
        }
        return CSettingPage::WindowProc(message, wparam, lparam);
    }

protected:
    CSettingHolder* Holder() override { return &m_Setting; }

private:
    const char16_t* m_title;
    bool m_battery;
    CSettingHolder m_Setting;
    CBitmapButton m_confirm;
    CBitmapButton m_back;
};

class PageHostApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        add_setting_resources();
        // The template is a 480 by 272 popup with owner-drawn IDOK and IDCANCEL buttons at 10 by
        // 10; the page's button setup moves and sizes them.
        kivo::dialog_templates().add(AfxGetResourceHandle(),
            { test_page_template, WS_POPUP, 0, { 0, 0, 480, 272 }, u"",
                { { IDOK, u"BUTTON", u"", WS_CHILD | BS_OWNERDRAW, { 0, 0, 10, 10 }, 0 },
                    { IDCANCEL, u"BUTTON", u"", WS_CHILD | BS_OWNERDRAW, { 0, 0, 10, 10 }, 0 } },
                true });
        // The parent runs modally as the main window, and its end code is recorded. Returning
        // FALSE ends the program once it closes.
        TestPage parent(u"parent", g_plan.parent_rule, true, nullptr);
        m_pMainWnd = &parent;
        g_plan.ends.emplace_back(u"parent", parent.DoModal());
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

class Pages : public SettingTest {
public:
    Pages() { add_host(); }

    // A new device and plan for each case of a table.
    void restart()
    {
        start_over();
        add_host();
    }
    void add_host()
    {
        // A fresh plan for each start, so ends from an earlier case cannot carry over.
        g_plan = {};
        device->programs().add(host_image, [](std::u16string_view command_line) {
            PageHostApp app;
            return AfxWinMain(app, command_line);
        });
    }
    void start_host()
    {
        start_program(host_image);
        ASSERT_NE(page(u"parent"), nullptr);
    }
    void open()
    {
        // The message is posted and the device run to idle, so the child's modal loop is running
        // inside the parent before the check.
        PostMessage(page(u"parent"), open_child, 0, 0);
        device->run_until_idle();
        ASSERT_NE(page(u"child"), nullptr);
    }
    bool host_running() { return device->find_process(host_image) != nullptr; }
    using Ends = std::vector<std::pair<std::u16string, INT_PTR>>;
};

TEST_F(Pages, AChildEndedByTheHomeScreenEndsItsOpenerAndTheProgram)
{
    for (WPARAM code : { DRV_SD_RMV2, APP_USB_CONNECTED, APP_CLOSE }) {
        SCOPED_TRACE(code);
        restart();
        start_host();
        open();
        // Only the child hears it: its end alone must carry the opener with it.
        notify(code, 0, u"child");
        let_end();
        EXPECT_EQ(g_plan.ends, (Ends { { u"child", 34 }, { u"parent", 34 } }));
        EXPECT_FALSE(host_running());
    }
}

TEST_F(Pages, AChildsOrdinaryEndLeavesItsOpenerOpen)
{
    start_host();
    open();
    // The back button's centre: its corner (405, 215) plus 34 and 20.
    POINT back { 405 + 34, 215 + 20 };
    tap(back.x, back.y);
    pass(500);
    EXPECT_EQ(g_plan.ends, (Ends { { u"child", IDCANCEL } }));
    // Only the child ended, with IDCANCEL. The parent stays open until its own close code ends it
    // with 34.
    EXPECT_TRUE(host_running());
    notify(APP_CLOSE, 0, u"parent");
    let_end();
    EXPECT_EQ(g_plan.ends.back(), (std::pair<std::u16string, INT_PTR> { u"parent", 34 }));
}

TEST_F(Pages, TheGateKeepsTheOpenerDeafUntilItsChildEnds)
{
    // With the gate on, the parent ignores notify codes while its child runs.
    g_plan.run.gate = true;
    start_host();
    open();
    int shown = battery_shown();
    notify(APP_USB_CONNECTED, 0, u"parent");
    notify(DRV_BATT_LEVEL, 1, u"parent");
    EXPECT_TRUE(g_plan.ends.empty()) << "the opener ignores the close while its child runs";
    EXPECT_EQ(battery_shown(), shown) << "and the battery codes too";

    // The child ends as it wishes; the opener hears again afterwards.
    notify(APP_CLOSE, 0, u"child");
    let_end();
    EXPECT_EQ(g_plan.ends, (Ends { { u"child", 34 }, { u"parent", 34 } }));

    restart();
    g_plan.run.gate = true;
    start_host();
    open();
    notify(APP_USB_CONNECTED, 0, u"parent");
    // A BN_CLICKED command ends the child through OnOK without a tap.
    PostMessage(page(u"child"), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    pass(500);
    EXPECT_EQ(g_plan.ends, (Ends { { u"child", IDOK } })) << "a close ignored under the gate is gone";
    notify(DRV_BATT_LEVEL, 1, u"parent");
    // After the child, the parent hears battery codes again: level 1 shows picture 0.
    EXPECT_EQ(battery_shown(), 0);
    notify(APP_USB_CONNECTED, 0, u"parent");
    let_end();
    EXPECT_FALSE(host_running());
}

TEST_F(Pages, EachNotifyRuleAnswersItsCodes)
{
    using Rule = CSettingPage::NotifyRule;
    const struct {
        Rule rule;
        bool moves_battery;
        bool closes;
    } cases[] = {
        { Rule::battery_and_close, true, true },
        { Rule::close_only, false, true },
        { Rule::none, false, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rule));
        restart();
        g_plan.parent_rule = c.rule;
        start_host();
        EXPECT_EQ(battery_shown(), 3) << "state 5 from the driver";
        notify(DRV_BATT_LEVEL, 3, u"parent");
        EXPECT_EQ(battery_shown(), c.moves_battery ? 1 : 3);
        // The closing codes go to the parent in turn. A closing rule stops at the first; for none,
        // all three are sent and nothing ends.
        for (WPARAM code : { DRV_SD_RMV2, APP_USB_CONNECTED, APP_CLOSE }) {
            notify(code, 0, u"parent");
            pass(500);
            if (c.closes)
                break;
        }
        EXPECT_EQ(g_plan.ends, (c.closes ? Ends { { u"parent", 34 } } : Ends {}));
    }
}

TEST_F(Pages, TheOpenerClicksAndHidesItsIndicatorWhileItsChildRuns)
{
    const struct {
        bool click_and_battery;
    } cases[] = { { true }, { false } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.click_and_battery);
        restart();
        // The click and the hidden indicator are switched together in each case.
        g_plan.run.click = c.click_and_battery;
        g_plan.run.battery = c.click_and_battery;
        // State 2 is low, so the parent's indicator blinks.
        device->component<BatteryDriver>().set_state(2);
        start_host();
        // Backlight calls are counted before opening; a run with click must add exactly one.
        auto clicks = backlight_calls(BacklightDriver::allow_backlight_off_code).size();
        open();
        EXPECT_EQ(backlight_calls(BacklightDriver::allow_backlight_off_code).size(), clicks + (c.click_and_battery ? 1 : 0));
        // A low battery blinks; hidden, it stays away while the child is open.
        forget_drawing();
        pass(2000);
        // Hidden, no indicator drawing is seen for two seconds (-2). Otherwise, the blink is still
        // going on.
        EXPECT_EQ(battery_shown(), c.click_and_battery ? -2 : -1);
        PostMessage(page(u"child"), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        pass(500);
        forget_drawing();
        pass(1000);
        EXPECT_NE(battery_shown(), -2) << "it blinks again once the child has ended";
    }
}

TEST_F(Pages, APageFillsTheScreenTopMostWithTheConfirmAndBackButtons)
{
    start_host();
    auto shot = review_screenshot(*device, "setting-page-buttons");
    HWND window = page(u"parent");
    RECT place {};
    GetWindowRect(window, &place);
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.top, 0);
    EXPECT_EQ(place.right, 480);
    EXPECT_EQ(place.bottom, 272);
    EXPECT_TRUE(GetWindowLong(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    const struct {
        int id;
        UINT up;
        LONG y;
    } buttons[] = { { IDOK, IDB_CONFIRM_UP, 60 }, { IDCANCEL, IDB_BACK_UP, 215 } };
    for (auto& button : buttons) {
        SCOPED_TRACE(button.id);
        HWND control = GetDlgItem(window, button.id);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(IsWindowVisible(control));
        GetWindowRect(control, &place);
        EXPECT_EQ(place.left, 405);
        EXPECT_EQ(place.top, button.y);
        EXPECT_EQ(place.right - place.left, page_button_width);
        EXPECT_EQ(place.bottom - place.top, page_button_height);
        EXPECT_TRUE(drawn_at(button.up, 405, button.y));
    }
    // The indicator's full battery over the page's title band: three green bars.
    EXPECT_EQ(shot.pixel_565(420 + 6, 15 + 10), FrameBuffer::rgb565(48, 176, 72));
    // A press at the confirm button's centre shows its down picture. The release then ends the
    // parent with IDOK.
    device->component<TouchInput>().press(405 + 34, 60 + 20);
    device->run_until_idle();
    EXPECT_TRUE(drawn_at(IDB_CONFIRM_DOWN, 405, 60));
    review_screenshot(*device, "setting-page-confirm-pressed");
    device->component<TouchInput>().release(405 + 34, 60 + 20);
    let_end();
    EXPECT_EQ(g_plan.ends, (Ends { { u"parent", IDOK } }));
}

} // namespace
} // namespace kivo::test
