// The player's start and end as the home screen sees them, and the notify codes that close it or
// change the battery.

#include "media/video/tests/FlickroTest.h"

namespace kivo::test {
namespace {

using FlickroLaunch = FlickroTest;

TEST_F(FlickroLaunch, TellsTheHomeScreenOnceReadyAndOnceClosedAndASecondStartEndsSilently)
{
    start_home();
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(g_home.ready, std::vector<UINT> { MSG_VIDEO_READY });
    EXPECT_FALSE(backlight().auto_off_allowed) << "held off while the player runs";

    start_program(flickro_image_path.data());
    EXPECT_EQ(g_home.ready.size(), 1u) << "the second start never showed a window";
    EXPECT_TRUE(g_home.notifies.empty()) << "the second start reports no close";
    EXPECT_FALSE(backlight().auto_off_allowed) << "nor lets the device power off";
    EXPECT_TRUE(running());

    close_by(APP_CLOSE);
    EXPECT_EQ(g_home.notifies, (std::vector<std::pair<WPARAM, LPARAM>> { { APP_CLOSED, APPID_VIDEO } }));
    EXPECT_TRUE(backlight().auto_off_allowed);
}

TEST_F(FlickroLaunch, CardTroubleUsbAndTheCloseRequestCloseThePlayer)
{
    for (WPARAM code : { APP_SD_NONE, DRV_SD_RMV2, APP_USB_CONNECTED, APP_CLOSE }) {
        SCOPED_TRACE(code);
        write_films(three_films());
        ASSERT_NE(start(), nullptr);
        close_by(code);
    }
}

TEST_F(FlickroLaunch, AnExitWhileTheWorkerChangesFilmsEnds)
{
    write_films(three_films());
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    // The next film and the close are queued together: the exit waits for a worker that is
    // loading and starting the film, and must not wait for ever.
    const CImgBtn& next = dialog->m_Buttons[CFlickroDlg::btn_next];
    device->component<TouchInput>().tap((next.m_nLeft + next.m_nRight) / 2, (next.m_nTop + next.m_nBottom) / 2);
    PostMessage(FindWindow(nullptr, u"video"), WM_KIVO_NOTIFY, APP_CLOSE, 0);
    device->run_until([&] { return !running(); }, 5000);
    EXPECT_FALSE(running());
}

TEST_F(FlickroLaunch, TheBatteryFollowsTheDriverCodes)
{
    ASSERT_NE(start(), nullptr);
    auto battery_picture = [&] {
        int picture = -1;
        for (auto& e : draw_log().entries()) {
            if (e.bitmap_id >= IDB_BATTERY_FIRST && e.bitmap_id < IDB_BATTERY_FIRST + 6 && e.rect.left == 430 && e.rect.top == 5)
                picture = static_cast<int>(e.bitmap_id - IDB_BATTERY_FIRST);
        }
        return picture;
    };
    notify(DRV_BATT_LEVEL, 3);
    EXPECT_EQ(battery_picture(), 1);
    notify(DRV_BATT_AC_CHANGE, 1);
    EXPECT_EQ(battery_picture(), 4) << "on the mains adapter";
}

} // namespace
} // namespace kivo::test
