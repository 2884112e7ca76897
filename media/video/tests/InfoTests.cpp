// The information screen: its eight lines, the silent two-second preview through the main screen's
// player, the device's volume afterwards, the main film taken up again where it stood, and a film
// that cannot be played.

#include "media/video/tests/FlickroTest.h"

#include "support/CAppUtil.h"

namespace kivo::test {
namespace {

class FlickroInfo : public FlickroTest {
public:
    // The information lines drawn since the log was cleared, by line.
    std::vector<std::u16string> info_lines()
    {
        std::vector<std::u16string> lines(8);
        for (auto& entry : draw_log().entries()) {
            if (entry.call == "DrawText" && entry.rect.left == 205 && !entry.text.empty()) {
                LONG line = (entry.rect.top - 15) / 20;
                if (line >= 0 && line < 8 && entry.rect.top == 15 + 20 * line)
                    lines[static_cast<size_t>(line)] = entry.text;
            }
        }
        return lines;
    }
    // Opens the browser on the main screen's folder and the information of the film in a cell (the
    // first cell holds the parent entry).
    void open_info(CFlickroDlg& dialog, int cell)
    {
        tap(dialog, CFlickroDlg::btn_browse);
        tap_cell(cell);
        draw_log().clear();
        tap_list(ListButton::file_info);
    }
    // "Exit", and the time the screen's key-click holder takes to let its thread go.
    void tap_exit()
    {
        tap(420, 243);
        pass(400);
    }
    DWORD volume() { return device->component<SoundDevice>().volume_changes().back().second; }
};

TEST_F(FlickroInfo, EightLinesOfAWideFilmAndTheAspectOfAStandardOne)
{
    write_films({ { "wide.mp4", u"wide.mp4" }, { "standard.mp4", u"standard.mp4" } });
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    open_info(*dialog, 2);
    ASSERT_TRUE(shown(IDB_INFO_BACKGROUND));
    auto lines = info_lines();
    review_screenshot(*device, "flickro-info");
    // The size and date as the support library reads them from the file.
    FileTimes times {};
    ASSERT_EQ(CAppUtil().GetFileTimes(u"\\SDMMC\\Video\\wide.mp4", &times), 0);
    CString size;
    CAppUtil().FormatFileSize(size, times.Size);
    CString date;
    const SYSTEMTIME& t = times.LastWrite;
    date.Format(u"日期時間: %02d/%02d/%02d   %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    EXPECT_EQ(lines[0], u"檔案名稱: wide.mp4");
    EXPECT_EQ(lines[1], u"影片長度: 00/00/30");
    EXPECT_EQ(lines[2], (CString(u"檔案大小: ") + size).str());
    EXPECT_EQ(lines[3], date.str());
    EXPECT_TRUE(lines[4].starts_with(u"位元速率: ") && lines[4].ends_with(u" Kbps") && lines[4] != u"位元速率: 0 Kbps");
    EXPECT_EQ(lines[5], u"每秒畫格: 25.00 fps");
    EXPECT_EQ(lines[6], u"視訊大小: 640x360");
    EXPECT_EQ(lines[7], u"畫面比例: 16:9");
    pass(2100);
    tap_exit();

    tap_cell(1);
    draw_log().clear();
    tap_list(ListButton::file_info);
    lines = info_lines();
    EXPECT_EQ(lines[0], u"檔案名稱: standard.mp4");
    EXPECT_EQ(lines[6], u"視訊大小: 320x240");
    EXPECT_EQ(lines[7], u"畫面比例: 4:3");
}

TEST_F(FlickroInfo, ThePreviewIsSilentForTwoSecondsThenPausesAndTheFilmGoesOnWhereItWas)
{
    write_films({ { "two.mp4", u"a.mp4" }, { "wide.mp4", u"b.mp4" } });
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    tap(*dialog, CFlickroDlg::btn_play);
    pass(2000);
    LONGLONG position = 0;
    dialog->m_Player.GetTimPos(&position);
    open_info(*dialog, 2);
    EXPECT_EQ(volume(), 0u);
    EXPECT_EQ(graph_film(), u"b.mp4");
    EXPECT_EQ(state(*dialog), State_Running);
    pass(1500);
    EXPECT_EQ(volume(), 0u) << "silent for two seconds";
    EXPECT_EQ(state(*dialog), State_Running);
    pass(600);
    EXPECT_EQ(state(*dialog), State_Paused);
    EXPECT_EQ(volume(), 0x404D404Du) << "the volume of before";
    tap_exit();
    // Back in the browser, the main screen's film again, where it stood.
    EXPECT_EQ(graph_film(), u"a.mp4");
    LONGLONG resumed = 0;
    dialog->m_Player.GetTimPos(&resumed);
    EXPECT_NEAR(static_cast<double>(resumed), static_cast<double>(position), 1e6);
    tap_list(ListButton::x);
    pass(1200);
    EXPECT_EQ(state(*dialog), State_Running);
    EXPECT_EQ(graph_film(), u"a.mp4");
    EXPECT_EQ(current_film(*dialog), u"a.mp4");
}

TEST_F(FlickroInfo, AFilmAtItsStartIsTakenUpAgainTooSoPlayPlaysItAndNotThePreview)
{
    write_films({ { "two.mp4", u"a.mp4" }, { "one.mp4", u"b.mp4" } });
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(graph_film(), u"a.mp4");
    open_info(*dialog, 2);
    pass(2100);
    tap_exit();
    EXPECT_EQ(graph_film(), u"a.mp4");
    tap_list(ListButton::x);
    pass(1200);
    tap(*dialog, CFlickroDlg::btn_play);
    EXPECT_EQ(state(*dialog), State_Running);
    EXPECT_EQ(graph_film(), u"a.mp4");
}

TEST_F(FlickroInfo, ClosedBeforeThePreviewPausedTheVolumeComesBack)
{
    for (WPARAM code : { APP_CLOSE, DRV_SD_RMV2 }) {
        SCOPED_TRACE(code);
        start_over();
        write_films({ { "two.mp4", u"a.mp4" }, { "wide.mp4", u"b.mp4" } });
        CFlickroDlg* dialog = start();
        ASSERT_NE(dialog, nullptr);
        open_info(*dialog, 2);
        ASSERT_EQ(volume(), 0u);
        PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, code, 0);
        device->run_until([&] { return !running(); }, 5000);
        EXPECT_FALSE(running());
        EXPECT_EQ(volume(), 0x404D404Du);
    }
}

TEST_F(FlickroInfo, AFilmThatCannotBePlayedShowsTheMessageInstead)
{
    write_films({ { "one.mp4", u"a.mp4" }, { "damaged.mp4", u"b.mp4" } });
    CFlickroDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    open_info(*dialog, 2);
    EXPECT_TRUE(shown(IDB_VIDEO_MESSAGE));
    EXPECT_FALSE(shown(IDB_INFO_BACKGROUND));
    close_message();
    EXPECT_EQ(graph_film(), u"a.mp4") << "the main film is taken up again";
}

} // namespace
} // namespace kivo::test
