// The viewer's start and end as the home screen and the drivers see them, the display's size in
// the registry, and the notify codes that close it, change the battery and cover the screen.

#include "media/photo/tests/GlimmoTest.h"

#include "platform/gwes/MessageBoxes.h"

#include <algorithm>

namespace kivo::test {
namespace {

using GlimmoLaunch = GlimmoTest;

// Counts only the home screen's notifies that are exactly APP_CLOSED for APPID_PHOTO; the tests
// expect 1, so a viewer reporting its close once per window that got a broadcast would show up
// here as 2.
int closed_reports()
{
    return static_cast<int>(std::count(g_home.notifies.begin(), g_home.notifies.end(), std::pair<WPARAM, LPARAM> { APP_CLOSED, APPID_PHOTO }));
}

// Collects the value of each backlight-driver call made with this one control code, in the order
// made; other codes are ignored, so the launch test's {0} then {0, 1} covers these calls alone.
std::vector<DWORD> auto_off_calls(Device& device)
{
    std::vector<DWORD> values;
    for (auto& call : device.component<BacklightDriver>().calls()) {
        if (call.code == 0x223490)
            values.push_back(call.value);
    }
    return values;
}

TEST_F(GlimmoLaunch, FillsTheScreenHoldsAutoOffTellsTheHomeScreenAndASecondStartEndsAtOnce)
{
    // The home screen must be up before the viewer starts, or g_home would miss the ready message
    // sent at the first paint.
    start_home();
    CGlimmoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    // The second page of the frame buffer keeps the colour the program filled both with.
    EXPECT_EQ(pixel(240, 136, 1), FrameBuffer::rgb565(52, 99, 110));
    EXPECT_EQ(g_home.ready, std::vector<UINT> { MSG_PHOTO_READY }) << "once, at the first paint";
    EXPECT_EQ(auto_off_calls(*device), std::vector<DWORD> { 0 });

    // A second start while the first still runs: the checks below require it to add no ready
    // message, no close report and no backlight call, and to leave the first process running.
    start_program(glimmo_image_path.data());
    EXPECT_TRUE(running());
    EXPECT_EQ(g_home.ready.size(), 1u) << "the second start showed no window";
    EXPECT_TRUE(g_home.notifies.empty()) << "nor reported a close";
    EXPECT_EQ(auto_off_calls(*device), std::vector<DWORD> { 0 }) << "nor let the device power off";

    // The exit button ends the process, which then reports one close and makes the second
    // backlight call, with 1; the second's pass gives the process time to end.
    tap_button(CGlimmoDlg::btn_exit);
    pass(1000);
    EXPECT_FALSE(running());
    EXPECT_EQ(g_home.notifies, (std::vector<std::pair<WPARAM, LPARAM>> { { APP_CLOSED, APPID_PHOTO } }));
    EXPECT_EQ(auto_off_calls(*device), (std::vector<DWORD> { 0, 1 }));
}

TEST_F(GlimmoLaunch, TakesTheDisplayKeyOfEitherDriverAndWithoutOneSaysSoAndGoesOn)
{
    struct Case {
        const char* name;
        bool first_key;
        bool second_key;
        bool box;
    };
    const Case cases[] = {
        { "ZEZ78X, as the factory leaves it", true, false, false },
        { "only ZEZ79X", false, true, false },
        { "neither", false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh device, so a key deleted or created in one case does not
        // carry into the next.
        start_over();
        if (!c.first_key) {
            // The factory contents create ZEZ78X, so deleting it is how the other two cases lose
            // it.
            ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\ZEZ78X"), ERROR_SUCCESS);
        }
        if (c.second_key) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\ZEZ79X\\CONFIG", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
            RegCloseKey(key);
        }
        auto& boxes = device->component<MessageBoxes>();
        // Every box is answered with IDOK, so startup is not held by the box; the record of shown
        // boxes is read afterwards.
        boxes.set_responder([](const MessageBoxRecord&) { return IDOK; });
        ASSERT_NE(start(), nullptr) << "the browser comes up in every case";
        auto shown = boxes.shown();
        // A box appears only in the case with neither key, and the browser must still have come up
        // there.
        ASSERT_EQ(shown.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(shown[0].text, u"Couldn't get LCD size from registry");
        }
        close_by(APP_CLOSE);
    }
}

// Four codes times four screens make sixteen runs, each on a fresh device with one picture in cell
// 0.
TEST_F(GlimmoLaunch, CardTroubleUsbAndTheCloseRequestCloseTheBrowserAndEachScreenAboveIt)
{
    enum class Screen { browser,
        information,
        view,
        slide_show };
    for (WPARAM code : { APP_SD_NONE, DRV_SD_RMV2, APP_USB_CONNECTED, APP_CLOSE }) {
        for (Screen screen : { Screen::browser, Screen::information, Screen::view, Screen::slide_show }) {
            SCOPED_TRACE(testing::Message() << "code " << code << ", screen " << static_cast<int>(screen));
            start_over();
            add_picture("camera-exif.jpg", u"\\SDMMC\\camera.jpg");
            start_home();
            ASSERT_NE(start(), nullptr);
            switch (screen) {
            case Screen::browser:
                break;
            case Screen::information:
                tap_button(CGlimmoDlg::btn_info);
                break;
            case Screen::view:
                double_tap_cell(0);
                break;
            case Screen::slide_show:
                tap_button(CGlimmoDlg::btn_slide_show);
                break;
            }
            pass(500);
            HWND browser = FindWindow(nullptr, u"photo");
            ASSERT_TRUE(browser);
            // The browser is disabled exactly when another screen runs above it, which shows the
            // screen really opened before the notify is sent.
            EXPECT_EQ(IsWindowEnabled(browser) == FALSE, screen != Screen::browser) << "a screen runs above the browser";
            // As the home screen sends them: to every window, the browser's and the screen's.
            PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, code, 0);
            pass(1000);
            EXPECT_FALSE(running());
            // Both the browser and the screen get the broadcast, yet the close is reported once.
            EXPECT_EQ(closed_reports(), 1) << "closed once";
            EXPECT_TRUE(backlight().backlight_off_allowed) << "no screen leaves the backlight held";
        }
    }
}

TEST_F(GlimmoLaunch, TheBatteryFollowsTheDriverCodes)
{
    ASSERT_NE(start(), nullptr);
    // Scans the bitmaps drawn at the battery's place from the latest back and returns the offset
    // from IDB_BATTERY_FIRST of the first in the six-picture range, or -1 if none was drawn; with
    // FIRST+1 then FIRST+4 in the log it returns 4.
    auto battery_picture = [&] {
        auto drawn = bitmaps_at({ 420, 10 });
        for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
            if (*it >= IDB_BATTERY_FIRST && *it < IDB_BATTERY_FIRST + 6)
                return static_cast<int>(*it - IDB_BATTERY_FIRST);
        }
        return -1;
    };
    // Level 3 shows picture 1; the adapter change with 1 then shows picture 4.
    notify(DRV_BATT_LEVEL, 3);
    EXPECT_EQ(battery_picture(), 1);
    notify(DRV_BATT_AC_CHANGE, 1);
    EXPECT_EQ(battery_picture(), 4) << "on the mains adapter";
}

TEST_F(GlimmoLaunch, CodeTenHidesTheButtonsAndStopsThePaintingUntilEightRepaintsThePage)
{
    add_picture("camera-exif.jpg", u"\\SDMMC\\camera.jpg");
    CGlimmoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    HWND window = FindWindow(nullptr, u"photo");
    notify(APP_MEDIA_PAUSE);
    for (auto& button : dialog->m_Buttons)
        EXPECT_FALSE(IsWindowVisible(button.m_hWnd));
    draw_log().clear();
    // Forcing a repaint makes the empty log show the painting was held back, not just never asked
    // for.
    InvalidateRect(window, nullptr, TRUE);
    pass(100);
    EXPECT_TRUE(bitmaps_at({ 0, 0 }).empty()) << "nothing of the browser is painted";
    EXPECT_TRUE(thumbnail_cells().empty());

    // The run code repaints on its own: background at the corner and the thumbnail in cell 0, the
    // only picture.
    notify(APP_MEDIA_RUN);
    for (auto& button : dialog->m_Buttons)
        EXPECT_TRUE(IsWindowVisible(button.m_hWnd));
    EXPECT_EQ(bitmaps_at({ 0, 0 }), std::vector<UINT> { IDB_BACKGROUND });
    EXPECT_EQ(thumbnail_cells(), std::vector<int> { 0 });
    close_by(APP_CLOSE);
}

} // namespace
} // namespace kivo::test
