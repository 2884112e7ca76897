/*
 * Builds one dialog holding a list window, skinned vertical and horizontal scroll bars tied to it,
 * a progress control subclassed as a skinned slider and two image buttons, one held pressed. It
 * then takes a screenshot and checks one pixel inside each thumb and button against the colour its
 * picture should show. The bars read their position from the list through m_pList, so the list's
 * ranges are set before the shot.
 */
#include "support/tests/ControlTest.h"

#include "platform/gdi/tests/ScreenshotPixels.h"
#include "support/CImgBtn.h"
#include "support/CSkinHScrollBar.h"
#include "support/CSkinSlider.h"
#include "support/CSkinVScrollBar.h"

using namespace kivo;
using namespace kivo::test;

namespace {

using P = ControlPictures;

class PlayerControls : public ControlTest { };

TEST_F(PlayerControls, DrawTogetherOnADialog)
{
    // A list area with its two bars, a seek bar under it and two buttons, as on a player's screen.
    ServedList list;
    list.CreateEx(0, nullptr, u"list", WS_CHILD, 20, 20, 407, 120, dialog.m_hWnd, nullptr);
    // The checks below take 30 as the vertical position in 0..99 and 100 as the horizontal one in
    // 0..399.
    list.set(SB_VERT, 0, 99, 25, 30);
    list.set(SB_HORZ, 0, 399, 100, 100);
    CSkinVScrollBar vbar;
    vbar.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(427, 20, 440, 140), &dialog, 0xFFFF);
    vbar.SetBitmaps(P::up, P::up_pressed, P::down, P::down_pressed, P::bar_track, P::bar_thumb, P::bar_thumb_pressed);
    vbar.Layout();
    vbar.m_pList = &list;
    CSkinHScrollBar hbar;
    hbar.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(20, 140, 427, 153), &dialog, 0xFFFF);
    hbar.SetBitmaps(P::right, P::right_pressed, P::left, P::left_pressed, P::bar_track, P::bar_thumb, P::bar_thumb_pressed);
    hbar.Layout();
    hbar.m_pList = &list;

    CreateWindowEx(0, PROGRESS_CLASS, nullptr, WS_CHILD | WS_VISIBLE, 90, 170, 300, 20, dialog.m_hWnd,
        reinterpret_cast<HMENU>(1013), nullptr, nullptr);
    CSkinSlider slider;
    slider.SubclassDlgItem(1013, &dialog);
    slider.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 999));
    slider.SetBitmaps(P::slider_track, P::slider_filled, P::slider_thumb, P::slider_thumb_pressed);
    slider.SetPos(350);

    CImgBtn buttons[2];
    buttons[0].Create(180, 210, 60, 40, P::first_normal, P::first_pressed);
    buttons[1].Create(240, 210, 60, 40, P::second_normal, P::second_pressed);
    drain();
    for (auto& button : buttons)
        button.Paint(&dialog);
    buttons[1].Press(&dialog, TRUE);

    DecodedPng shot = review_screenshot(*device, "support_player_controls");
    ASSERT_EQ(shot.width, 480u);
    // The thumbs start 94 × 30 / 100 into the vertical track and 381 × 100 / 400 into the horizontal.
    EXPECT_EQ(shot.pixel_565(433, 20 + 13 + 28 + 5), c565(P::bar_thumb_colour));
    EXPECT_EQ(shot.pixel_565(20 + 13 + 95 + 5, 146), c565(P::bar_thumb_colour));
    // 350 of 1000 positions over 280 pixels gives 98, so the sample is at x 198, mid-height of the
    // 170-to-190 slider.
    EXPECT_EQ(shot.pixel_565(90 + 280 * 350 / 1000 + 10, 180), c565(P::thumb_colour));
    EXPECT_EQ(shot.pixel_565(185, 215), c565(P::button_colour));
    EXPECT_EQ(shot.pixel_565(245, 215), c565(P::button_pressed_colour));

    // The pressed button is released, and the bars are destroyed before the list they point at.
    buttons[1].Press(&dialog, FALSE);
    slider.DestroyWindow();
    vbar.DestroyWindow();
    hbar.DestroyWindow();
    list.DestroyWindow();
}

} // namespace
