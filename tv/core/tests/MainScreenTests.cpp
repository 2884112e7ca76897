// The main dialog as it comes up: the stored settings on its controls, the start caption in the
// stored language, the window over everything and the task bar out of the way.

#include "tv/core/tests/TelvixTest.h"

#include "platform/gdi/tests/ScreenshotPixels.h"
#include "programs/shell/Explorer.h"

namespace telvix_test {
namespace {

using MainScreen = TelvixTest;

bool drawn_at(const std::vector<kivo::DrawLog::Entry>& entries, UINT bitmap, LONG left, LONG top)
{
    for (auto& entry : entries) {
        if (entry.bitmap_id == bitmap && entry.rect.left == left && entry.rect.top == top && entry.painted)
            return true;
    }
    return false;
}

TEST_F(MainScreen, AStoredFullVolumeMutedShowsTheMuteSignAndTheMutedButton)
{
    DtvParm parm = DtvParm::defaults();
    parm.volume = 25;
    parm.mute = 1;
    write_parm(parm);
    start(100);
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_VolumeBar.GetPos(), 25);
    auto entries = device->component<kivo::Gdi>().draw_log().entries();
    EXPECT_TRUE(drawn_at(entries, IDB_VOLUME_MUTE_SIGN, 12, 168)) << "the mute sign at the bar's left end";
    EXPECT_TRUE(drawn_at(entries, IDB_MUTED, 402, 208));
    EXPECT_FALSE(drawn_at(entries, IDB_UNMUTED, 402, 208));

    // The pressed picture of the muted pair follows when the button is held.
    device->component<kivo::Gdi>().draw_log().clear();
    main->m_Buttons[CTelvixDlg::btn_mute].SendMessage(BM_SETSTATE, TRUE);
    device->run_until_idle();
    EXPECT_TRUE(drawn_at(device->component<kivo::Gdi>().draw_log().entries(), IDB_MUTED_PRESSED, 402, 208));
}

TEST_F(MainScreen, TheStartCaptionFollowsTheStoredLanguage)
{
    const std::pair<int, const char16_t*> cases[] = { { 1, u"Starting Up..." }, { 0, u"開啟中..." } };
    for (auto& [language, caption] : cases) {
        SCOPED_TRACE(language);
        DtvParm parm = DtvParm::defaults();
        parm.language = language;
        write_parm(parm);
        device->component<kivo::Gdi>().draw_log().clear();
        start(100);
        CTelvixDlg* main = dialog();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(std::u16string(main->m_szCaption), caption);
        EXPECT_TRUE(device->component<kivo::Gdi>().draw_log().last_text(caption).has_value());
        pass(1000); // the graph stands: the close code is heard
        close();
    }
}

TEST_F(MainScreen, TheWindowIsTopMostAtTheOriginAndTheTaskBarHidden)
{
    kivo::register_explorer(*device);
    start_program(kivo::explorer_image_path.data());
    HWND task_bar = FindWindow(u"HHTaskBar", u"");
    ASSERT_NE(task_bar, nullptr);
    ASSERT_TRUE(IsWindowVisible(task_bar));

    start(100);
    HWND main = window();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(GetWindowLong(main, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT place {};
    GetWindowRect(main, &place);
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.top, 0);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_FALSE(IsWindowVisible(task_bar));
}

TEST_F(MainScreen, TheControlsHideSixSecondsAfterTheyShowAndTheVideoPlaceIsRepainted)
{
    start(1000);
    CTelvixDlg* main = dialog();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(IsWindowVisible(main->m_Buttons[CTelvixDlg::btn_exit].m_hWnd));
    pass(4000);
    EXPECT_TRUE(IsWindowVisible(main->m_Buttons[CTelvixDlg::btn_exit].m_hWnd));
    auto before = kivo::test::decode_png(kivo::screenshot_png(*device));
    ASSERT_NE(before.pixel_565(44, 234), before.pixel_565(400, 100)) << "the exit button shows";
    pass(2000);
    for (auto& button : main->m_Buttons)
        EXPECT_FALSE(IsWindowVisible(button.m_hWnd));
    EXPECT_FALSE(IsWindowVisible(main->m_VolumeBar.m_hWnd));
    EXPECT_FALSE(IsWindowVisible(main->m_CaptionLabel.m_hWnd));
    EXPECT_EQ(main->m_bControlsShown, 0);
    // The places they left are painted again in the key colour: they show what an open part of the
    // screen beside the message panel shows, the video plane.
    auto shot = kivo::test::decode_png(kivo::screenshot_png(*device));
    const uint16_t video = shot.pixel_565(400, 100);
    EXPECT_EQ(shot.pixel_565(44, 234), video) << "the exit button's place";
    EXPECT_EQ(shot.pixel_565(100, 183), video) << "the volume bar's place";
    EXPECT_EQ(shot.pixel_565(150, 34), video) << "the caption's place";
    close();
}

} // namespace
} // namespace telvix_test
