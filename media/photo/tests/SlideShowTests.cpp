// The slide show on the virtual clock: five seconds a picture and an effect between two, the
// effects in turn from the dissolve, pictures that do not read or open skipped, one picture shown
// again and again, pausing and going on, and the taps and codes that end it.

#include "media/photo/tests/ViewHost.h"

#include "media/photo/CSlideEffect.h"

#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

// 64 x 48 fills the screen's height: 362 x 272 in the middle.
constexpr RECT quad_on_screen { 59, 0, 421, 272 };
constexpr uint16_t orange = rgb565_of(255, 165, 0);

class SlideShowTest : public ViewHostTest {
protected:
    CSshowDlg& open_show(int start_index, int first, int last)
    {
        start("show", start_index, first, last);
        EXPECT_NE(g_view_host.show, nullptr);
        return *g_view_host.show;
    }
    int black_pixels(const RECT& rect)
    {
        int count = 0;
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            for (LONG x = rect.left; x < rect.right; ++x)
                count += screen_pixel(*device, int(x), int(y)) == 0;
        }
        return count;
    }
    // The effect the show runs or runs next, read until it has changed `changes` times.
    std::vector<int> effects_in_turn(CSshowDlg& show, int changes)
    {
        std::vector<int> effects { show.m_nEffect };
        for (int step = 0; step < 1200 && int(effects.size()) <= changes; ++step) {
            pass(100);
            if (show.m_nEffect != effects.back())
                effects.push_back(show.m_nEffect);
        }
        return effects;
    }
};

} // namespace

TEST_F(SlideShowTest, EachPictureStaysFiveSecondsThenAnEffectWipesItAndPicturesThatFailAreSkipped)
{
    // "<..>", then a.jpg, b.png (no picture), c.jpg (cut short), d.png (orange), e.bmp (top-down).
    put_picture("quad.jpg", u"\\SDMMC\\Pics\\a.jpg");
    ASSERT_EQ(write_device_file(u"\\SDMMC\\Pics\\b.png", "no picture at all"), 0u);
    put_picture("damaged.jpg", u"\\SDMMC\\Pics\\c.jpg");
    put_picture("orange.png", u"\\SDMMC\\Pics\\d.png");
    ASSERT_EQ(write_device_file(u"\\SDMMC\\Pics\\e.bmp", top_down_bmp(view_picture("quad.bmp"))), 0u);

    CSshowDlg& show = open_show(1, 1, 5);
    EXPECT_TRUE(shows_quarters(*device, quad_on_screen, quad_red, quad_green, quad_blue, quad_white));
    EXPECT_EQ(black_pixels({ 0, 0, 59, 272 }), 59 * 272);

    pass(4700);
    EXPECT_EQ(black_pixels(quad_on_screen), 0) << "still whole after 4.9 s";
    pass(1500);
    EXPECT_EQ(show.m_nEffect, 10) << "the dissolve comes first";
    int dissolved = black_pixels(quad_on_screen);
    EXPECT_GT(dissolved, 0);
    EXPECT_LT(dissolved, 362 * 272);

    // The dissolve takes 4 s; then b and c are passed over at once and d shows, fitted.
    pass(3000);
    EXPECT_EQ(show.m_nEffect, 11);
    EXPECT_TRUE(near565(screen_pixel(*device, 240, 136), orange));
    EXPECT_EQ(screen_pixel(*device, 240, 10), 0) << "2 : 1 is 480 x 240 on the screen";

    // After d's five seconds and the random rows, the top-down bitmap shows right side up.
    pass(5000 + 5440 + 300);
    EXPECT_EQ(show.m_nEffect, 12);
    EXPECT_TRUE(shows_quarters(*device, quad_on_screen, quad_red, quad_green, quad_blue, quad_white));
}

TEST_F(SlideShowTest, AFolderOfOnePictureShowsItAgainWithTheEffectsInTurn)
{
    put_picture("quad.png", u"\\SDMMC\\Pics\\a.png");
    CSshowDlg& show = open_show(1, 1, 1);
    std::vector<int> effects = effects_in_turn(show, 6);
    EXPECT_EQ(effects, (std::vector<int> { 10, 11, 12, 13, 14, 0, 1 }));
    EXPECT_EQ(show.m_nCurIndex, 1);
    pass(300);
    EXPECT_TRUE(shows_quarters(*device, quad_on_screen, quad_red, quad_green, quad_blue, quad_white));
}

TEST_F(SlideShowTest, StartedOnAFolderTheShowBeginsAtTheFirstPicture)
{
    CreateDirectory(u"\\SDMMC\\Pics\\sub", nullptr);
    put_picture("quad.jpg", u"\\SDMMC\\Pics\\a.jpg");
    put_picture("orange.png", u"\\SDMMC\\Pics\\b.png");
    DWORD error = 0;
    ASSERT_TRUE(device->create_process(view_host_image, u"show 1 2 3", error));
    // The first picture loads before the show opens; its thread then goes on to the next.
    device->run_until_idle();
    ASSERT_NE(g_view_host.show, nullptr);
    EXPECT_EQ(g_view_host.show->m_nCurIndex, 2);
    pass(200);
    EXPECT_TRUE(shows_quarters(*device, quad_on_screen, quad_red, quad_green, quad_blue, quad_white));
}

TEST_F(SlideShowTest, APauseStopsTheEffectAfterItsStepAndCode8GoesOnWhereItStood)
{
    put_picture("quad.jpg", u"\\SDMMC\\Pics\\a.jpg");
    put_picture("orange.png", u"\\SDMMC\\Pics\\b.png");
    for (UINT pause : { UINT(WM_KIVO_NOTIFY), MSG_BATT_CRITICAL }) {
        SCOPED_TRACE(pause);
        g_view_host = {};
        CSshowDlg& show = open_show(1, 1, 2);
        pass(5000 + 1000);
        ASSERT_EQ(show.m_nEffect, 10);
        post(pause, pause == WM_KIVO_NOTIFY ? APP_MEDIA_PAUSE : 0);
        pass(100);
        EXPECT_TRUE(show.m_bRestart);
        EXPECT_EQ(show.m_hThread, nullptr);
        EXPECT_EQ(show.m_nEffect, 11) << "the stopped effect counts as shown";
        int frozen = black_pixels(quad_on_screen);
        EXPECT_GT(frozen, 0);
        pass(10000);
        EXPECT_EQ(black_pixels(quad_on_screen), frozen) << "nothing moves while paused";

        // The home screen's prompt is over: the show goes on with the picture it had loaded.
        post(WM_KIVO_NOTIFY, APP_MEDIA_RUN);
        pass(200);
        EXPECT_FALSE(show.m_bRestart);
        EXPECT_NE(show.m_hThread, nullptr);
        EXPECT_TRUE(near565(screen_pixel(*device, 240, 136), orange));
        pass(5000 + 1000);
        EXPECT_EQ(show.m_nEffect, 11) << "then the random rows";
        EXPECT_GT(black_pixels({ 0, 16, 480, 256 }), 0);

        // Code 8 while the show runs changes nothing.
        post(WM_KIVO_NOTIFY, APP_MEDIA_RUN);
        pass(100);
        EXPECT_EQ(show.m_nEffect, 11);
        post(WM_KIVO_NOTIFY, APP_CLOSE);
        pass(1000);
        EXPECT_TRUE(g_view_host.ended);
    }
}

TEST_F(SlideShowTest, ADoubleTapEndsTheShowAndCloseCodesEndItWith34)
{
    put_picture("quad.jpg", u"\\SDMMC\\Pics\\a.jpg");
    put_picture("orange.png", u"\\SDMMC\\Pics\\b.png");
    open_show(1, 1, 2);
    tap(240, 136);
    pass(600);
    EXPECT_FALSE(g_view_host.ended) << "a single tap does nothing";
    double_tap(240, 136);
    pass(1000);
    EXPECT_TRUE(g_view_host.ended);
    EXPECT_EQ(g_view_host.result, IDCANCEL);
    EXPECT_TRUE(traced("CSshowDlg Exit..."));
    EXPECT_FALSE(running());

    for (WPARAM code : { APP_SD_NONE, DRV_SD_RMV2, APP_USB_CONNECTED, APP_CLOSE }) {
        SCOPED_TRACE(code);
        g_view_host = {};
        open_show(1, 1, 2);
        pass(5500);
        // During an effect too.
        post(WM_KIVO_NOTIFY, code);
        pass(1000);
        EXPECT_TRUE(g_view_host.ended);
        EXPECT_EQ(g_view_host.result, INT_PTR(APP_CLOSE));
        EXPECT_TRUE(traced(" DRV_SD_RMV2 b"));
        EXPECT_FALSE(running());
    }
}
