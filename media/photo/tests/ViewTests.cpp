// The photo view: where the picture is drawn at each zoom with and without a drag, zooming, turning
// and the actual size on the screen, full screen and back, previous and next, what is ignored while
// a picture opens, pictures that do not show, and the codes that end it.

#include "media/photo/tests/ViewHost.h"
#include "platform/gdi/Screenshot.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// The view's buttons along the bottom, by their place.
POINT button_point(CViewDlg::Button button)
{
    return { 18 + 64 * static_cast<int>(button) + 30, 217 + 25 };
}

// The folder: "<..>", then the pictures a to e.
enum Entry {
    parent,
    quad_jpeg, // a.jpg
    quad_png,  // b.png
    top_down,  // c.bmp, rows stored top-down
    damaged,   // d.jpg, cut short after its frame header
    wide,      // e.png, 3200 x 1600
};
constexpr int first_picture = quad_jpeg;
constexpr int last_entry = wide;
// Where the picture area lies on the screen.
constexpr POINT area_origin { 13, 13 };

class ViewTest : public ViewHostTest {
protected:
    ViewTest()
    {
        put_picture("quad.jpg", u"\\SDMMC\\Pics\\a.jpg");
        put_picture("quad.png", u"\\SDMMC\\Pics\\b.png");
        EXPECT_EQ(write_device_file(u"\\SDMMC\\Pics\\c.bmp", top_down_bmp(view_picture("quad.bmp"))), 0u);
        put_picture("damaged.jpg", u"\\SDMMC\\Pics\\d.jpg");
        put_picture("wide.png", u"\\SDMMC\\Pics\\e.png");
    }

    CViewDlg& open_view(int index)
    {
        start("view", index, first_picture, last_entry);
        EXPECT_NE(g_view_host.view, nullptr);
        return *g_view_host.view;
    }
    void press_button(CViewDlg::Button button)
    {
        POINT at = button_point(button);
        tap(at.x, at.y);
    }
    // The picture's rectangle on the screen, as the view computes it now.
    RECT drawn_rect()
    {
        CRect rect = g_view_host.view->rendRect();
        rect.OffsetRect(area_origin.x, area_origin.y);
        return rect;
    }
};

} // namespace

// The view's arithmetic alone, on the normal picture area of 454 x 190.
TEST_F(ViewTest, ThePictureIsPlacedByZoomAndDragAsTheTableSays)
{
    struct Case {
        int width, height;
        int zoom_level;
        POINT distance, end_point;
        RECT expected;
        POINT end_point_after;
    };
    const Case cases[] = {
        { 454, 190, 4, {}, {}, { 0, 0, 454, 190 }, {} },
        { 454, 190, 0, {}, {}, { 182, 76, 272, 114 }, {} },                 // 20 %
        { 100, 200, 4, {}, {}, { 180, 0, 274, 190 }, {} },                  // tall: fits the height
        { 908, 100, 4, {}, {}, { 0, 70, 454, 120 }, {} },                   // wide: fits the width
        { 454, 190, 5, {}, {}, { 41, 18, 413, 172 }, {} },                  // 200 %: the longer side fits the height
        { 100, 200, 8, {}, {}, { -153, -665, 607, 855 }, {} },              // 800 %
        { 100, 200, 5, { 0, 500 }, {}, { 132, 0, 322, 380 }, { 0, -405 } }, // dragged down: stops at the top
        { 100, 200, 5, { 0, -500 }, {}, { 132, -190, 322, 190 }, {} },      // dragged up: stops at the bottom
        { 100, 200, 5, {}, { 0, 95 }, { 132, 0, 322, 380 }, { 0, 95 } },    // after the drag
        { 454, 190, 6, { 300, 0 }, {}, { 0, -59, 744, 249 }, { -155, 0 } }, // 400 %, dragged right: stops at the left
        { 454, 190, 6, { -1000, 0 }, {}, { -290, -59, 454, 249 }, {} },     // dragged left: stops at the right
        { 0, 0, 4, {}, {}, { 0, 0, 0, 0 }, {} },                            // nothing decoded yet
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.width << " x " << test.height << " at level " << test.zoom_level << ", drag "
                                        << test.distance.x << ", " << test.distance.y);
        CViewDlg view(nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
        view.m_rcArea = view.m_rcClamp = CRect(0, 0, 454, 190);
        view.m_Width = test.width;
        view.m_Height = test.height;
        view.m_ZoomLevel = test.zoom_level;
        view.MouseDistance = test.distance;
        view.MouseEndPoint = test.end_point;
        CRect rect = view.rendRect();
        EXPECT_EQ(rect, CRect(test.expected));
        EXPECT_EQ(view.MouseEndPoint, CPoint(test.end_point_after));
    }
}

TEST_F(ViewTest, APictureShowsFittedAndZoomsFromTwentyToEightHundredPercent)
{
    CViewDlg& view = open_view(quad_jpeg);
    ASSERT_EQ(view.m_nPicState, CViewDlg::pic_shown);
    // 64 x 48 fitted to the height: 253 x 190 in the middle of the area.
    EXPECT_EQ(view.rendRect(), CRect(101, 0, 353, 190));
    EXPECT_TRUE(shows_quarters(*device, drawn_rect(), quad_red, quad_green, quad_blue, quad_white));
    EXPECT_EQ(screen_pixel(*device, 13 + 50, 100), 0) << "black beside the picture";

    for (int percent : { 80, 60, 40, 20, 20 }) {
        press_button(CViewDlg::btn_zoom_out);
        EXPECT_EQ(CViewDlg::zoom_percents[view.m_ZoomLevel], percent);
    }
    // At 20 % the picture is 50 x 38, with black around it.
    RECT small = drawn_rect();
    EXPECT_EQ(small.right - small.left, 50);
    EXPECT_TRUE(shows_quarters(*device, small, quad_red, quad_green, quad_blue, quad_white));
    EXPECT_EQ(screen_pixel(*device, small.left - 3, small.top + 5), 0);
    EXPECT_EQ(screen_pixel(*device, small.left + 5, small.top - 3), 0);

    for (int percent : { 40, 60, 80, 100, 200, 400, 600, 800, 800 }) {
        press_button(CViewDlg::btn_zoom_in);
        EXPECT_EQ(CViewDlg::zoom_percents[view.m_ZoomLevel], percent);
    }
    // At 800 % the area shows the middle of the picture, where its four quarters meet.
    EXPECT_TRUE(shows_quarters(*device, { 13, 13, 467, 203 }, quad_red, quad_green, quad_blue, quad_white));
}

TEST_F(ViewTest, ADragMovesAZoomedPictureUpToItsEdgesAndNothingAtActualSize)
{
    CViewDlg& view = open_view(quad_png);
    // Each drag well apart from the last press, which would make it a double tap.
    auto drag = [&](int from_y, int to_y) {
        pass(500);
        auto& touch = device->component<TouchInput>();
        touch.press(227, from_y);
        pass(20);
        touch.move(227, from_y + 1);
        pass(20);
        touch.move(227, to_y);
        pass(20);
        touch.release(227, to_y);
        pass(100);
    };
    // At 100 % the picture fills the area's height and a drag changes nothing.
    CRect before = drawn_rect();
    drag(30, 180);
    EXPECT_EQ(view.MouseEndPoint, CPoint(0, 0));
    EXPECT_EQ(CRect(drawn_rect()), before);

    // At 200 % the picture (378 x 284) is taller than the area: its middle shows.
    press_button(CViewDlg::btn_zoom_in);
    ASSERT_EQ(view.m_ZoomLevel, 5);
    EXPECT_EQ(view.rendRect(), CRect(38, -47, 416, 237));
    const int probe_y = 13 + 140; // picture row 187 of 284: the lower half
    EXPECT_EQ(screen_pixel(*device, 100, probe_y), quad_blue);

    // Dragged far down, its top edge stops at the area's top.
    drag(30, 180);
    EXPECT_EQ(view.rendRect(), CRect(38, 0, 416, 284));
    EXPECT_EQ(screen_pixel(*device, 100, probe_y), quad_red);
    EXPECT_EQ(screen_pixel(*device, 100, 14), quad_red);

    // Dragged far up, its bottom edge stops at the area's bottom.
    drag(190, 20);
    EXPECT_EQ(view.rendRect(), CRect(38, -94, 416, 190));
    EXPECT_EQ(screen_pixel(*device, 100, 13 + 50), quad_blue);
    EXPECT_EQ(screen_pixel(*device, 100, 202), quad_blue);

    // The offset grows and shrinks with the zoom above 200 %, and turns with the picture.
    ASSERT_EQ(view.MouseEndPoint, CPoint(0, -124));
    press_button(CViewDlg::btn_zoom_in);
    EXPECT_EQ(view.MouseEndPoint, CPoint(0, -248));
    press_button(CViewDlg::btn_zoom_out);
    EXPECT_EQ(view.MouseEndPoint, CPoint(0, -124));
    // At 400 % the turned picture (568 x 756) is still larger than the area both ways.
    press_button(CViewDlg::btn_zoom_in);
    press_button(CViewDlg::btn_rotate);
    EXPECT_EQ(view.MouseEndPoint, CPoint(-248, 0));
}

TEST_F(ViewTest, JpegAndPngTurnTheSameWayAndTheActualSizeUndoesTheTurn)
{
    for (Entry entry : { quad_jpeg, quad_png }) {
        SCOPED_TRACE(entry == quad_jpeg ? "jpeg" : "png");
        CViewDlg& view = open_view(entry);
        press_button(CViewDlg::btn_rotate);
        EXPECT_EQ(view.m_nRotate, 1);
        // Turned a quarter counter-clockwise, the picture is 48 x 64: 142 x 190 in the area.
        EXPECT_EQ(view.rendRect(), CRect(156, 0, 298, 190));
        EXPECT_TRUE(shows_quarters(*device, drawn_rect(), quad_green, quad_white, quad_red, quad_blue));
        press_button(CViewDlg::btn_rotate);
        EXPECT_TRUE(shows_quarters(*device, drawn_rect(), quad_white, quad_blue, quad_green, quad_red));

        press_button(CViewDlg::btn_zoom_in);
        press_button(CViewDlg::btn_actual_size);
        EXPECT_EQ(view.m_nRotate, 0);
        EXPECT_EQ(view.m_ZoomLevel, view.m_nOrgZoomLevel);
        EXPECT_EQ(view.rendRect(), CRect(101, 0, 353, 190));
        EXPECT_TRUE(shows_quarters(*device, drawn_rect(), quad_red, quad_green, quad_blue, quad_white));

        press_button(CViewDlg::btn_exit);
        pass(1000);
        EXPECT_TRUE(g_view_host.ended);
        EXPECT_EQ(g_view_host.result, IDOK);
        EXPECT_FALSE(running());
        g_view_host = {};
    }
}

// The rotate button's arrow turns the way the picture does, counter-clockwise: the head at the
// right end of its ring (in the ring's opening, above its middle) points up, its widest row at the
// bottom.
TEST_F(ViewTest, TheRotateArrowTurnsTheWayThePictureTurns)
{
    CViewDlg& view = open_view(quad_jpeg);
    CRect button;
    view.m_Buttons[CViewDlg::btn_rotate].GetWindowRect(&button);
    std::filesystem::create_directories("screenshots");
    write_screenshot_png(*device, "screenshots/glimmo-view-rotate-button.png");
    int widest_row = -1;
    int widest = 0;
    int first_row = -1;
    for (int y = button.top + 7; y < button.top + 23; ++y) {
        int white = 0;
        for (int x = button.left + 34; x < button.left + 50; ++x)
            white += screen_pixel(*device, x, y) == 0xFFFF;
        if (white > 0 && first_row < 0)
            first_row = y;
        if (white > widest) {
            widest = white;
            widest_row = y;
        }
    }
    ASSERT_GT(widest, 4) << "no arrow head in the ring's opening";
    EXPECT_LT(first_row, widest_row) << "the head's point is at its top";
    EXPECT_GE(widest_row, button.top + 19) << "the head widens towards the ring's end below it";
}

TEST_F(ViewTest, ADoubleTapTogglesFullScreenOnceThePictureIsReady)
{
    CViewDlg& view = open_view(quad_jpeg);
    press_button(CViewDlg::btn_zoom_in);
    press_button(CViewDlg::btn_rotate);
    double_tap(200, 100);
    ASSERT_TRUE(view.m_bFullScreen);
    // Unturned and at its actual size, 362 x 272 in the middle of the black screen.
    EXPECT_EQ(view.m_nRotate, 0);
    EXPECT_EQ(view.m_ZoomLevel, view.m_nOrgZoomLevel);
    EXPECT_EQ(view.rendRect(), CRect(59, 0, 421, 272));
    EXPECT_TRUE(shows_quarters(*device, { 59, 0, 421, 272 }, quad_red, quad_green, quad_blue, quad_white));
    EXPECT_EQ(screen_pixel(*device, 20, 250), 0);
    EXPECT_FALSE(view.m_Picture.IsWindowVisible());
    for (CBitmapButton& button : view.m_Buttons)
        EXPECT_FALSE(button.IsWindowVisible());

    // A third tap right after is a new first tap.
    tap(200, 100);
    EXPECT_TRUE(view.m_bFullScreen);
    pass(500);
    double_tap(200, 100);
    EXPECT_FALSE(view.m_bFullScreen);
    EXPECT_TRUE(view.m_Picture.IsWindowVisible());
    for (CBitmapButton& button : view.m_Buttons)
        EXPECT_TRUE(button.IsWindowVisible());
    EXPECT_TRUE(shows_quarters(*device, drawn_rect(), quad_red, quad_green, quad_blue, quad_white));
    EXPECT_NE(screen_pixel(*device, 5, 5), 0) << "the background is back";
}

TEST_F(ViewTest, ADoubleTapBeforeThePictureIsReadyOrOnOneThatDoesNotOpenDoesNothing)
{
    // The thread opens the first picture 50 ms after the view opens.
    DWORD error = 0;
    ASSERT_TRUE(device->create_process(view_host_image, u"view 1 1 5", error));
    device->run_until_idle();
    auto& touch = device->component<TouchInput>();
    touch.tap(200, 100);
    device->advance(20);
    touch.tap(200, 100);
    device->run_until_idle();
    ASSERT_NE(g_view_host.view, nullptr);
    EXPECT_FALSE(g_view_host.view->m_bFullScreen);

    pass(500);
    press_button(CViewDlg::btn_next);
    press_button(CViewDlg::btn_next);
    press_button(CViewDlg::btn_next);
    pass(300);
    ASSERT_EQ(g_view_host.view->m_nCurIndex, damaged);
    EXPECT_EQ(g_view_host.view->m_nPicState, CViewDlg::pic_cannot_open);
    pass(500);
    double_tap(200, 100);
    EXPECT_FALSE(g_view_host.view->m_bFullScreen);
}

TEST_F(ViewTest, PreviousAndNextGoRoundTheFolder)
{
    CViewDlg& view = open_view(wide);
    press_button(CViewDlg::btn_next);
    pass(300);
    EXPECT_EQ(view.m_nCurIndex, quad_jpeg);
    EXPECT_TRUE(shows_quarters(*device, drawn_rect(), quad_red, quad_green, quad_blue, quad_white));
    press_button(CViewDlg::btn_previous);
    pass(300);
    EXPECT_EQ(view.m_nCurIndex, wide);
    // Halved to 1600 x 800 before it is decoded; orange all over.
    EXPECT_EQ(view.m_PhotoInfo.width, 3200);
    EXPECT_EQ(view.rendRect(), CRect(37, 0, 417, 190));
    EXPECT_TRUE(near565(screen_pixel(*device, 227, 100), rgb565_of(255, 165, 0)));

    press_button(CViewDlg::btn_exit);
    EXPECT_EQ(g_view_host.last_index, wide);
}

TEST_F(ViewTest, ExitZoomAndTurnAreIgnoredWhileAPictureOpens)
{
    CViewDlg& view = open_view(quad_jpeg);
    pass(300);
    // Right after next the thread has begun to open the picture (it rests 50 ms first).
    auto& touch = device->component<TouchInput>();
    touch.tap(button_point(CViewDlg::btn_next).x, button_point(CViewDlg::btn_next).y);
    device->run_until_idle();
    ASSERT_TRUE(view.m_bBusy);
    for (CViewDlg::Button button : { CViewDlg::btn_exit, CViewDlg::btn_zoom_in, CViewDlg::btn_rotate }) {
        touch.tap(button_point(button).x, button_point(button).y);
        device->run_until_idle();
    }
    EXPECT_FALSE(g_view_host.ended);
    EXPECT_EQ(view.m_ZoomLevel, 4);
    EXPECT_EQ(view.m_nRotate, 0);
    pass(300);
    EXPECT_FALSE(view.m_bBusy);
    EXPECT_EQ(view.m_nCurIndex, quad_png);
    press_button(CViewDlg::btn_exit);
    EXPECT_TRUE(g_view_host.ended);
}

TEST_F(ViewTest, ATopDownBitmapShowsRightSideUpAndADamagedPictureShowsCannotOpen)
{
    CViewDlg& view = open_view(top_down);
    EXPECT_EQ(view.m_PhotoInfo.height, -48);
    ASSERT_EQ(view.m_nPicState, CViewDlg::pic_shown);
    EXPECT_TRUE(shows_quarters(*device, drawn_rect(), quad_red, quad_green, quad_blue, quad_white));

    draw_log().clear();
    press_button(CViewDlg::btn_next);
    pass(300);
    EXPECT_EQ(view.m_nPicState, CViewDlg::pic_cannot_open);
    auto message = draw_log().last_bitmap(IDB_VIEW_CANNOT_OPEN);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->rect.left, 13 + 140);
    EXPECT_EQ(message->rect.top, 13);
    // Zoom and turn do nothing; previous still goes back.
    press_button(CViewDlg::btn_zoom_in);
    press_button(CViewDlg::btn_rotate);
    EXPECT_EQ(view.m_ZoomLevel, 4);
    press_button(CViewDlg::btn_previous);
    pass(300);
    EXPECT_EQ(view.m_nPicState, CViewDlg::pic_shown);
}

TEST_F(ViewTest, APaintWhileAPictureOpensLeavesItsCannotOpenMessageInPlace)
{
    // d.jpg becomes a progressive picture cut short inside its scans: it opens, and fails only
    // once it is decoded, 50 ms into the open.
    ASSERT_EQ(write_device_file(u"\\SDMMC\\Pics\\d.jpg", view_picture("cut-progressive.jpg")), 0u);
    CViewDlg& view = open_view(top_down);
    pass(300);
    auto& touch = device->component<TouchInput>();
    touch.tap(button_point(CViewDlg::btn_next).x, button_point(CViewDlg::btn_next).y);
    device->run_until_idle();
    ASSERT_TRUE(view.m_bBusy);
    // The view is painted every millisecond while the picture opens: the last paint comes while
    // the picture still counts as shown and arms the draw timer, which fires after the open has
    // ended and its message has been painted.
    for (int ms = 0; view.m_bBusy && ms < 1000; ++ms) {
        ::InvalidateRect(view.m_hWnd, nullptr, FALSE);
        device->run_until_idle();
        device->advance(1);
    }
    pass(100);
    ASSERT_EQ(view.m_nCurIndex, damaged);
    ASSERT_EQ(view.m_nPicState, CViewDlg::pic_cannot_open);
    EXPECT_EQ(screen_pixel(*device, 190, 53), rgb565_of(0xA0, 0xB8, 0xD0)) << "the message, not a cleared area";
}

TEST_F(ViewTest, TheCardGoneUsbOrACloseEndTheViewWith34)
{
    for (WPARAM code : { APP_SD_NONE, DRV_SD_RMV2, APP_USB_CONNECTED, APP_CLOSE }) {
        SCOPED_TRACE(code);
        g_view_host = {};
        open_view(quad_jpeg);
        post(WM_KIVO_NOTIFY, code);
        pass(1000);
        EXPECT_TRUE(g_view_host.ended);
        EXPECT_EQ(g_view_host.result, INT_PTR(APP_CLOSE));
        EXPECT_TRUE(traced(" thread exit!!"));
        EXPECT_FALSE(running());
    }
}
