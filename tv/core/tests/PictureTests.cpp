// The program's pictures: each one there at its size, the radio background the same as the
// television library's, and the whole set composed on the screen for a person to look at.

#include "tv/core/tests/WidgetTest.h"

#include "dvbt/RadioBackground.h"
#include "platform/gdi/tests/ScreenshotPixels.h"
#include "support/CAppUtil.h"
#include "tv/core/CBitmapLabel.h"
#include "tv/core/CLevelBar.h"
#include "tv/core/CModeLabel.h"
#include "tv/core/COptionCell.h"

#include <set>

using namespace kivo;
using namespace kivo::test;

namespace {

// One picture's resource id and the size its bitmap must load at.
struct Picture {
    UINT id;
    int width;
    int height;
};

// Sizes also sort the pictures: the tests below treat every 65×52 entry as a button face and every
// 38×23 one as a battery state.
const Picture pictures[] = {
    { IDB_BATTERY_BACKGROUND, 480, 272 },
    { IDB_BATTERY_EMPTY, 38, 23 },
    { IDB_BATTERY_LOW, 38, 23 },
    { IDB_BATTERY_HALF, 38, 23 },
    { IDB_BATTERY_FULL, 38, 23 },
    { IDB_BATTERY_MAINS, 38, 23 },
    { IDB_BATTERY_CROSSED, 38, 23 },
    { IDB_EXIT, 65, 52 },
    { IDB_EXIT_PRESSED, 65, 52 },
    { IDB_MENU, 65, 52 },
    { IDB_MENU_PRESSED, 65, 52 },
    { IDB_CHANNEL_UP, 65, 52 },
    { IDB_CHANNEL_UP_PRESSED, 65, 52 },
    { IDB_CHANNEL_DOWN, 65, 52 },
    { IDB_CHANNEL_DOWN_PRESSED, 65, 52 },
    { IDB_VOLUME_DOWN, 65, 52 },
    { IDB_VOLUME_DOWN_PRESSED, 65, 52 },
    { IDB_VOLUME_UP, 65, 52 },
    { IDB_VOLUME_UP_PRESSED, 65, 52 },
    { IDB_MUTED, 65, 52 },
    { IDB_MUTED_PRESSED, 65, 52 },
    { IDB_UNMUTED, 65, 52 },
    { IDB_UNMUTED_PRESSED, 65, 52 },
    { IDB_RECALL, 65, 52 },
    { IDB_RECALL_PRESSED, 65, 52 },
    { IDB_VOLUME_BACKGROUND, 253, 30 },
    { IDB_VOLUME_BAR, 124, 22 },
    { IDB_VOLUME_MUTE_SIGN, 58, 30 },
    { IDB_CAPTION, 285, 52 },
    { IDB_PANEL, 220, 130 },
    { IDB_PANEL_TITLE, 216, 24 },
    { IDB_RADIO_BACKGROUND, 480, 272 },
    { IDB_OPTION_CELL, 70, 30 },
    { IDB_OPTION_CELL_SELECTED, 70, 30 },
};

class TelvixPictures : public WidgetTest {
protected:
    // A picture's pixels, read through a memory context.
    std::vector<COLORREF> pixels_of_picture(UINT id)
    {
        CBitmap bitmap;
        bitmap.LoadBitmap(id);
        BITMAP info {};
        bitmap.GetBitmap(&info);
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        // The bitmap must be selected into the memory context for GetPixel to read it; pixels are
        // collected row by row, so pixel (x, y) lands at index y × width + x.
        CBitmap* old = memory.SelectObject(&bitmap);
        std::vector<COLORREF> found;
        for (int y = 0; y < info.bmHeight; ++y) {
            for (int x = 0; x < info.bmWidth; ++x)
                found.push_back(memory.GetPixel(x, y));
        }
        // The old bitmap goes back before the CBitmap is destroyed, since GDI does not delete a
        // bitmap still selected into a context.
        memory.SelectObject(old);
        return found;
    }

    // Draws a loaded picture straight onto the test dialog at (x, y); a failed load stops only
    // this helper.
    void show(UINT id, int x, int y)
    {
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadBitmap(id)) << id;
        CAppUtil().DrawBitmap(&dialog, x, y, 0, 0, 0, 0, &bitmap);
    }
};

TEST_F(TelvixPictures, EveryPictureIsThereAtItsSize)
{
    for (auto [id, width, height] : pictures) {
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadBitmap(id)) << id;
        BITMAP info {};
        bitmap.GetBitmap(&info);
        EXPECT_EQ(info.bmWidth, width) << id;
        EXPECT_EQ(info.bmHeight, height) << id;
    }
    // The program's icon is checked too, though it has no entry in the table.
    EXPECT_NE(LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_TELVIX)), nullptr);
}

TEST_F(TelvixPictures, EachButtonAndBatteryStateLooksDifferent)
{
    std::set<std::vector<COLORREF>> looks;
    size_t count = 0;
    for (auto [id, width, height] : pictures) {
        // Eighteen button faces and six battery states qualify, so count ends at 24; the 70×30
        // option cells are left out.
        if ((width == 65 && height == 52) || (width == 38 && height == 23)) {
            looks.insert(pixels_of_picture(id));
            ++count;
        }
    }
    // The set drops pixel-for-pixel duplicates, so its size equals count only when no two of these
    // pictures are identical.
    EXPECT_EQ(looks.size(), count);
}

TEST_F(TelvixPictures, TheRadioBackgroundIsTheLibrarysOwn)
{
    auto picture = pixels_of_picture(IDB_RADIO_BACKGROUND);
    ASSERT_EQ(picture.size(), size_t(480 * 272));
    int differing = 0;
    for (int y = 0; y < 272; ++y) {
        for (int x = 0; x < 480; ++x) {
            RadioBackgroundColour expected = radio_background_colour(x, y);
            COLORREF shown = picture[size_t(y * 480 + x)];
            // Both sides are cut down to 565 form, so differences lost in that rounding are not
            // counted.
            if (c565(shown) != c565(RGB(expected.red, expected.green, expected.blue)))
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    // The top-left pixel also matches the colour the mode label uses for radio.
    EXPECT_EQ(c565(picture[0]), c565(CModeLabel::radio_colour));
}

// The main screen's controls as the main dialog lays them out, then the message panel over the
// radio background with the option cells, each written for review.
TEST_F(TelvixPictures, TheScreensComposeForReview)
{
    // The bottom-row buttons sit 65 px apart, their own width, so they touch; recall sits above
    // the mute button at x 402.
    const std::pair<UINT, POINT> buttons[] = { { IDB_EXIT, { 12, 208 } }, { IDB_MENU, { 77, 208 } },
        { IDB_CHANNEL_UP, { 142, 208 } }, { IDB_CHANNEL_DOWN, { 207, 208 } }, { IDB_VOLUME_DOWN, { 272, 208 } },
        { IDB_VOLUME_UP, { 337, 208 } }, { IDB_UNMUTED, { 402, 208 } }, { IDB_RECALL, { 402, 132 } } };
    for (auto [id, at] : buttons)
        show(id, at.x, at.y);
    CLevelBar bar;
    // The bar starts as a progress control with id 1014, sized to the volume background's 253×30,
    // and is then taken over by CLevelBar.
    CreateWindowEx(0, PROGRESS_CLASS, u"", WS_CHILD | WS_VISIBLE, 12, 168, 253, 30, dialog.m_hWnd,
        reinterpret_cast<HMENU>(1014), nullptr, nullptr);
    bar.SubclassDlgItem(1014, &dialog);
    // The range 0 to 25 is the same volume range the settings file accepts.
    bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 25));
    bar.SetBitmaps(IDB_VOLUME_BACKGROUND, IDB_VOLUME_BAR, IDB_VOLUME_MUTE_SIGN);
    bar.SetNumberLayout(24, 205, 2, 238, 30);
    // The mute area is the mute sign's 58×30, and the bar area from (64, 4) to (188, 26) is
    // 124×22, the bar picture's size.
    bar.SetMuteRect(0, 0, 58, 30);
    bar.SetBarRect(64, 4, 188, 26);
    bar.SetPos(15);
    // A static control sized to the caption picture's 285×52, then subclassed as a bitmap label.
    CreateWindowEx(0, WC_STATIC, u"", WS_CHILD | WS_VISIBLE, 8, 8, 285, 52, dialog.m_hWnd, reinterpret_cast<HMENU>(1015),
        nullptr, nullptr);
    CBitmapLabel caption;
    caption.SubclassDlgItem(1015, &dialog);
    caption.SetBackground(IDB_CAPTION);
    caption.SetTextLayout(24, 4, 4, 277, 44);
    caption.SetText(u"0703 ABC");
    // The battery label gets the battery pictures' 38×23.
    CreateWindowEx(0, WC_STATIC, u"", WS_CHILD | WS_VISIBLE, 420, 15, 38, 23, dialog.m_hWnd, reinterpret_cast<HMENU>(1036),
        nullptr, nullptr);
    CModeLabel battery;
    battery.SubclassDlgItem(1036, &dialog);
    battery.SetBitmap(IDB_BATTERY_HALF);
    drain();
    review_screenshot(*device, "telvix-controls");
    // Places that no control covers keep the video key colour.
    EXPECT_EQ(pixel(240, 100), Gdi::video_key_565) << "the picture shows between the controls";
    // (12, 208) is the exit button's top-left corner, so that corner must show the key colour too.
    EXPECT_EQ(pixel(12, 208), Gdi::video_key_565) << "and around the buttons' corners";

    // The second shot shows the bar muted along with every pressed face.
    bar.SetMute(1);
    repaint(bar);
    // The pressed faces replace the bottom row, and the remaining faces go in the row at y 132, so
    // each one appears once.
    const std::pair<UINT, POINT> pressed[] = { { IDB_EXIT_PRESSED, { 12, 208 } }, { IDB_MENU_PRESSED, { 77, 208 } },
        { IDB_CHANNEL_UP_PRESSED, { 142, 208 } }, { IDB_CHANNEL_DOWN_PRESSED, { 207, 208 } },
        { IDB_VOLUME_DOWN_PRESSED, { 272, 208 } }, { IDB_VOLUME_UP_PRESSED, { 337, 208 } }, { IDB_MUTED, { 402, 208 } },
        { IDB_MUTED_PRESSED, { 402, 132 } }, { IDB_UNMUTED_PRESSED, { 337, 132 } }, { IDB_RECALL_PRESSED, { 272, 132 } } };
    for (auto [id, at] : pressed)
        show(id, at.x, at.y);
    battery.SetMode(2);
    battery.SetBitmap(IDB_BATTERY_MAINS);
    repaint(battery);
    review_screenshot(*device, "telvix-controls-pressed");

    // Hiding the controls leaves the dialog bare for the full-screen radio background drawn at the
    // origin.
    bar.ShowWindow(SW_HIDE);
    caption.ShowWindow(SW_HIDE);
    battery.ShowWindow(SW_HIDE);
    drain();
    show(IDB_RADIO_BACKGROUND, 0, 0);
    // The radio panel's service name, where the main dialog writes it.
    CAppUtil().DrawText(&dialog, 205, 99, 130, 25, u"0703 Radio ABC", 0, RGB(255, 255, 255), 0, 16);
    review_screenshot(*device, "telvix-radio");
    show(IDB_PANEL, 132, 71);
    // The 216-wide title sits 2 px inside the 220-wide panel on each side.
    show(IDB_PANEL_TITLE, 134, 73);
    CAppUtil().DrawText(&dialog, 213, 75, 54, 30, u"Warning", 0, RGB(255, 255, 255), 0, 16);
    CAppUtil().DrawText(&dialog, 170, 140, 140, 30, u"Signal Weakness", 0, RGB(255, 255, 255), 0, 20);
    COptionCell cell;
    const char16_t* options[] = { u"Off", u"On", u"Auto", u"UHF" };
    // Cells are 70 px wide and 76 apart, leaving 6 px gaps; only the second, On, is drawn
    // selected.
    for (int i = 0; i < 4; ++i)
        cell.Draw(&dialog, 20 + i * 76, 220, options[i], i == 1);
    // This relies on the six battery ids running on in order from IDB_BATTERY_EMPTY; at 44 px
    // apart, the 38-wide pictures keep 6 px gaps.
    for (int i = 0; i < 6; ++i)
        show(IDB_BATTERY_EMPTY + UINT(i), 20 + i * 44, 20);
    auto panels = review_screenshot(*device, "telvix-panels");
    // (5, 5) lies outside everything drawn after the background, so it still shows the radio
    // colour.
    EXPECT_EQ(panels.pixel_565(5, 5), c565(CModeLabel::radio_colour));
}

} // namespace
