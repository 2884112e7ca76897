// The main page: its place, buttons and pictures, its battery indicator, its readiness and close
// reports to the home screen and the codes that end it.

#include "shell/setting/tests/SettingTest.h"

#include "platform/storage/ProgramImages.h"
#include "programs/shell/Explorer.h"
#include "shell/hubscreen/CHubscreenApp.h"
#include "shell/setting/MainPageResources.h"

namespace kivo::test {
namespace {

using MainPage = SettingTest;

// The middle of a main page button.
POINT button_centre(UINT id)
{
    // The table is searched for the id. Every button shares one row and size, so only x differs.
    for (const MainButton& button : main_buttons) {
        if (button.id == id)
            return { button.x + main_button_width / 2, main_button_y + main_button_height / 2 };
    }
    // An id not in the table gives (0, 0).
    return {};
}

TEST_F(MainPage, FillsTheScreenWithItsBackgroundAndTheFiveButtons)
{
    start();
    HWND window = page();
    ASSERT_NE(window, nullptr);
    // The whole 480 by 272 screen.
    RECT place {};
    GetWindowRect(window, &place);
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.top, 0);
    EXPECT_EQ(place.right, 480);
    EXPECT_EQ(place.bottom, 272);
    EXPECT_TRUE(GetWindowLong(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(drawn_at(IDB_MAIN_BACKGROUND, 0, 0));
    for (const MainButton& button : main_buttons) {
        SCOPED_TRACE(button.id);
        HWND control = GetDlgItem(window, static_cast<int>(button.id));
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(IsWindowVisible(control));
        GetWindowRect(control, &place);
        EXPECT_EQ(place.left, button.x);
        EXPECT_EQ(place.top, main_button_y);
        EXPECT_EQ(place.right - place.left, main_button_width);
        EXPECT_EQ(place.bottom - place.top, main_button_height);
        EXPECT_TRUE(drawn_at(button.up, button.x, main_button_y));
    }
    // The display-mode control exists in the template, but the page never shows it.
    HWND hidden = GetDlgItem(window, IDC_DISPLAY_MODE);
    ASSERT_NE(hidden, nullptr) << "the display-mode control is there";
    EXPECT_FALSE(IsWindowVisible(hidden)) << "but never shown";
}

TEST_F(MainPage, APressedButtonShowsItsDownPictureUntilTheStylusLeavesIt)
{
    start();
    for (const MainButton& button : main_buttons) {
        SCOPED_TRACE(button.id);
        POINT centre = button_centre(button.id);
        // The touch driver is used directly instead of tap, so the down picture can be seen before
        // the stylus lifts.
        device->component<TouchInput>().press(centre.x, centre.y);
        device->run_until_idle();
        EXPECT_TRUE(drawn_at(button.down, button.x, main_button_y));
        forget_drawing();
        // Lifted outside the button: no command, the up picture again.
        device->component<TouchInput>().move(240, 30);
        device->component<TouchInput>().release(240, 30);
        device->run_until_idle();
        EXPECT_TRUE(drawn_at(button.up, button.x, main_button_y));
        // A release off the button sends no command, so the program is still running.
        EXPECT_TRUE(running());
    }
}

TEST_F(MainPage, ReportsReadyOnceAndClosedOnceTheFileIsWritten)
{
    start_home();
    start();
    ASSERT_NE(page(), nullptr);
    // Exactly one ready report after start.
    EXPECT_EQ(g_home.ready, std::vector<UINT> { MSG_SETTING_READY });
    InvalidateRect(page(), nullptr, TRUE);
    device->run_until_idle();
    EXPECT_TRUE(drawn_at(IDB_MAIN_BACKGROUND, 0, 0));
    EXPECT_EQ(g_home.ready.size(), 1u) << "a second paint sends nothing";

    // A page changed the record; the exit button ends the program.
    in_program([] { GetSettingApp()->m_setting[0] = 5; });
    // The expected record is the defaults with entry 0 set to 5, and settings_file_of gives the
    // file expected for it.
    SettingRecord changed = SettingRecord::defaults();
    changed[0] = 5;
    POINT exit = button_centre(IDC_EXIT);
    tap(exit.x, exit.y);
    let_end();
    EXPECT_FALSE(running());
    // Exactly one close report, APP_CLOSED with the setting program's id.
    EXPECT_EQ(g_home.notifies, (std::vector<std::pair<WPARAM, LPARAM>> { { APP_CLOSED, APPID_SETTING } }));
    ASSERT_EQ(g_home.settings_at_close.size(), 1u);
    // settings_at_close is captured when the close report arrives, so a match shows the file was
    // already written.
    EXPECT_EQ(g_home.settings_at_close[0], settings_file_of(changed)) << "the report comes after the new file";
    EXPECT_EQ(backlight_calls(BacklightDriver::allow_backlight_off_code), (std::vector<DWORD> { 1, 1 }))
        << "the start, then the exit button's key click";
}

TEST_F(MainPage, CardTroubleUsbAndTheCloseRequestEndTheProgram)
{
    // Each of the three codes, broadcast on a fresh device, must end the program with exactly one
    // close report.
    for (WPARAM code : { DRV_SD_RMV2, APP_USB_CONNECTED, APP_CLOSE }) {
        SCOPED_TRACE(code);
        start_over();
        start_home();
        start();
        ASSERT_TRUE(running());
        PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, code, 0);
        let_end();
        EXPECT_FALSE(running());
        EXPECT_EQ(g_home.settings_at_close.size(), 1u);
    }
}

TEST_F(MainPage, TheBatteryIndicatorFollowsTheDriverAndTheHomeScreensCodes)
{
    // The state is set before start, so the first indicator comes from the driver.
    device->component<BatteryDriver>().set_state(4);
    start();
    EXPECT_EQ(battery_shown(), 2) << "state 4 from the driver at start";
    const struct {
        WPARAM code;
        LPARAM value;
        int driver_state;
        int picture;
    } steps[] = {
        { DRV_BATT_LEVEL, 3, 3, 1 },
        { DRV_BATT_AC_CHANGE, 1, 7, 4 },
        { DRV_BATT_AC_CHANGE, 0, 5, 3 },
        { DRV_BATT_LEVEL, 6, 6, 5 },
        { DRV_BATT_LEVEL, 1, 1, 0 },
    };
    for (auto& step : steps) {
        SCOPED_TRACE(step.picture);
        // The driver state is set before each code is sent, so the program can read it when the
        // code arrives.
        device->component<BatteryDriver>().set_state(static_cast<DWORD>(step.driver_state));
        notify(step.code, step.value);
        EXPECT_EQ(battery_shown(), step.picture);
    }

    // Low: drawn at once, then gone and back every 500 ms.
    notify(DRV_BATT_LEVEL, 2);
    // A low level draws picture 0 at once, before any blink tick.
    EXPECT_EQ(battery_shown(), 0);
    std::vector<int> phases;
    // Four 500 ms ticks cover two whole blink cycles.
    for (int tick = 0; tick < 4; ++tick) {
        pass(500);
        phases.push_back(battery_shown());
    }
    // Each tick shows the picture or takes it away, in turn (the phase is the program's count).
    EXPECT_TRUE(phases == (std::vector<int> { -1, 0, -1, 0 }) || phases == (std::vector<int> { 0, -1, 0, -1 }))
        << phases[0] << phases[1] << phases[2] << phases[3];
    // After a normal level, two seconds with the drawing record cleared must show no indicator
    // drawing at all.
    notify(DRV_BATT_LEVEL, 5);
    forget_drawing();
    pass(2000);
    EXPECT_EQ(battery_shown(), -2) << "no blinking once the battery is charged";
}

TEST_F(MainPage, TheHomeScreensSettingIconStartsItAndTheHomeScreenReadsItsFileAgainAfterwards)
{
    // Both programs are registered and their images installed, so the home screen can start and
    // its icon can launch the setting program.
    register_hubscreen(*device);
    register_explorer(*device);
    device->component<ProgramImages>().install();
    start_program(hubscreen_image_path.data());
    ASSERT_NE(page(HOME_WINDOW_TITLE), nullptr);
    // Two seconds of device time pass before the setting icon at (390, 208) is tapped.
    pass(2000);
    tap(390, 208);
    ASSERT_TRUE(running()) << "the icon starts \\NAND\\App\\setting.exe";
    ASSERT_NE(page(), nullptr);

    // A brightness chosen on a page: the home screen takes the file again at its first activation
    // after the close report. It was activated as the page went, before the report came, so the
    // next one does it.
    in_program([] { GetSettingApp()->m_setting[0] = 1; });
    POINT exit = button_centre(IDC_EXIT);
    tap(exit.x, exit.y);
    let_end();
    EXPECT_FALSE(running());
    // The explorer's Desktop window is brought forward and closed, then the home screen is
    // activated again. That activation is the first one after the close report.
    start_program(explorer_image_path.data());
    HWND desktop = FindWindow(nullptr, u"Desktop");
    ASSERT_NE(desktop, nullptr);
    SetForegroundWindow(desktop);
    device->run_until_idle();
    PostMessage(desktop, WM_CLOSE, 0, 0);
    device->run_until_idle();
    SetForegroundWindow(page(HOME_WINDOW_TITLE));
    device->run_until_idle();
    // The backlight's brightness shows the home screen applied the record it read from the new
    // file.
    EXPECT_EQ(device->component<BacklightDriver>().state().brightness_percent, 40u);
    EXPECT_FALSE(wrote_debug("hbq: settings not readable, keeping the record held"));
}

} // namespace
} // namespace kivo::test
