// The browser: the card's folders in pages of eight cells, folders as icons and pictures as
// thumbnails from the thumbnail thread, taps that select and double taps that enter a folder,
// the folder and page buttons.

#include "media/photo/tests/GlimmoTest.h"

#include "platform/include/SectionLock.h"
#include "platform/storage/Volumes.h"

#include <cstdio>
#include <fstream>

namespace kivo::test {
namespace {

// The card's top: two folders, a camera's picture, a file named like a JPEG that holds no
// picture, a PNG that claims to be huge and a BMP stored top down; "Trip" holds a folder and nine
// pictures, two pages.
class Browser : public GlimmoTest {
public:
    Browser()
    {
        add_folder(u"\\SDMMC\\Empty");
        add_picture("camera-exif.jpg", u"\\SDMMC\\camera.jpg");
        add_picture("no-picture.jpg", u"\\SDMMC\\damaged.jpg");
        add_picture("huge.png", u"\\SDMMC\\huge.png");
        add_picture("top-down.bmp", u"\\SDMMC\\top-down.bmp");
        add_folder(u"\\SDMMC\\Trip\\Day two");
        for (int i = 1; i <= 9; ++i)
            add_picture("plain.png", u"\\SDMMC\\Trip\\p" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".png");
    }
    static std::vector<std::u16string> names(CGlimmoDlg& dialog)
    {
        std::vector<std::u16string> found;
        for (int i = 0; i < dialog.m_pThumbList->GetCount(); ++i)
            found.push_back(dialog.m_pThumbList->GetName(i).str());
        return found;
    }
    // The last picture each cell got: a thumbnail (0), a folder's icon or the one that cannot be shown.
    std::vector<UINT> cell_pictures()
    {
        std::vector<UINT> pictures(8, IDB_BACKGROUND);
        for (auto& entry : draw_log().entries()) {
            for (int cell = 0; cell < 8; ++cell) {
                POINT corner = cell_corner(cell);
                if (entry.call == "Rectangle" && entry.rect.left == corner.x + 2 && entry.rect.top == corner.y + 3)
                    pictures[static_cast<size_t>(cell)] = 0;
                else if (entry.rect.left == corner.x && entry.rect.top == corner.y
                    && (entry.bitmap_id == IDB_FOLDER || entry.bitmap_id == IDB_NOT_SHOWN))
                    pictures[static_cast<size_t>(cell)] = entry.bitmap_id;
                else if (entry.bitmap_id == IDB_BACKGROUND && entry.rect.left == 0 && entry.rect.top == 0)
                    pictures[static_cast<size_t>(cell)] = IDB_BACKGROUND;
            }
        }
        return pictures;
    }
    std::u16string path(CGlimmoDlg& dialog) { return dialog.GetPath().str(); }
};

TEST_F(Browser, TheCardsTopHasNoParentEntryFoldersComeFirstAndPicturesThatDoNotOpenShowAsSuch)
{
    CGlimmoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(names(*dialog), (std::vector<std::u16string> { u"<Trip>", u"<Empty>", u"\\SDMMC\\camera.jpg", u"\\SDMMC\\damaged.jpg", u"\\SDMMC\\huge.png", u"\\SDMMC\\top-down.bmp" }));
    EXPECT_TRUE(wrote(u"SDMMC"));
    EXPECT_TRUE(wrote(u"1/1"));
    EXPECT_TRUE(wrote(u"<Trip>"));
    // A bitmap stored top down opens (its height taken as it is, not negative).
    EXPECT_EQ(cell_pictures(), (std::vector<UINT> { IDB_FOLDER, IDB_FOLDER, 0, IDB_NOT_SHOWN, IDB_NOT_SHOWN, 0, IDB_BACKGROUND, IDB_BACKGROUND }));
    EXPECT_EQ(bitmaps_at(cell_corner(0)).back(), IDB_HIGHLIGHT_FRAME);

    // Folder up at the top does nothing.
    draw_log().clear();
    tap_button(CGlimmoDlg::btn_folder_up);
    settle();
    EXPECT_EQ(path(*dialog), u"\\SDMMC\\");
    EXPECT_TRUE(thumbnail_cells().empty()) << "nothing listed again";
}

TEST_F(Browser, ADoubleTapEntersAFolderWithItsParentEntryAndFolderUpLeadsBack)
{
    CGlimmoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    draw_log().clear();
    double_tap_cell(0);
    settle();
    EXPECT_EQ(path(*dialog), u"\\SDMMC\\Trip\\");
    ASSERT_EQ(names(*dialog).size(), 11u);
    EXPECT_EQ(names(*dialog)[0], u"<..>");
    EXPECT_EQ(names(*dialog)[1], u"<Day two>");
    EXPECT_TRUE(wrote(u"Trip"));
    EXPECT_TRUE(wrote(u"1/2"));
    EXPECT_EQ(thumbnail_cells(), (std::vector<int> { 2, 3, 4, 5, 6, 7 })) << "one cell after another";

    tap_button(CGlimmoDlg::btn_folder_up);
    settle();
    EXPECT_EQ(path(*dialog), u"\\SDMMC\\");
    EXPECT_EQ(names(*dialog)[0], u"<Trip>");
}

TEST_F(Browser, ATapSelectsAThirdTapOpensNothingAndABusyThreadKeepsTheFolder)
{
    CGlimmoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    draw_log().clear();
    tap_cell(3);
    EXPECT_EQ(dialog->m_nSel, 3);
    EXPECT_EQ(bitmaps_at(cell_corner(0)), std::vector<UINT> { IDB_PLAIN_FRAME });
    EXPECT_EQ(bitmaps_at(cell_corner(3)), std::vector<UINT> { IDB_HIGHLIGHT_FRAME });

    // Into Trip; a third tap right after the double tap only selects.
    pass(500);
    tap_cell(0);
    tap_cell(0);
    device->component<TouchInput>().tap(cell_point(1).x, cell_point(1).y);
    pass(100);
    settle();
    EXPECT_EQ(path(*dialog), u"\\SDMMC\\Trip\\");

    // A slow card keeps the thread busy with the second page, then the first: a double tap on
    // "<..>" meanwhile does nothing.
    device->component<Volumes>().set_read_delay(VolumeId::Card, 1000);
    tap_button(CGlimmoDlg::btn_next_page);
    tap_button(CGlimmoDlg::btn_prev_page);
    ASSERT_FALSE(dialog->m_bIdle);
    double_tap_cell(0);
    EXPECT_EQ(path(*dialog), u"\\SDMMC\\Trip\\");
    device->component<Volumes>().set_read_delay(VolumeId::Card, 0);
    pass(5000);
    ASSERT_TRUE(dialog->m_bIdle);
    pass(500);
    double_tap_cell(0);
    settle();
    EXPECT_EQ(path(*dialog), u"\\SDMMC\\");
}

TEST_F(Browser, ADoubleTapOnAPictureOpensTheViewAndTheBrowserComesBackOnTheLastPicturesPage)
{
    CGlimmoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    double_tap_cell(0);
    settle();
    // The first picture of Trip; in the view, "previous" goes round to the last one.
    double_tap_cell(2);
    pass(500);
    HWND view = GetForegroundWindow();
    ASSERT_NE(view, FindWindow(nullptr, u"photo"));
    tap(48, 242);
    pass(1000);
    draw_log().clear();
    tap(432, 242);
    settle();
    EXPECT_FALSE(IsWindow(view));
    EXPECT_EQ(dialog->m_nSel, 10);
    EXPECT_EQ(dialog->m_CurPage, 1);
    EXPECT_TRUE(wrote(u"2/2"));
    EXPECT_EQ(bitmaps_at(cell_corner(2)).back(), IDB_HIGHLIGHT_FRAME);
    EXPECT_EQ(cell_pictures(), (std::vector<UINT> { 0, 0, 0, IDB_BACKGROUND, IDB_BACKGROUND, IDB_BACKGROUND, IDB_BACKGROUND, IDB_BACKGROUND }));
}

TEST_F(Browser, TheSlideShowHoldsTheBacklightAndTheBrowserComesBackOnItsLastPicture)
{
    CGlimmoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    double_tap_cell(0);
    settle();
    tap_cell(3);
    pass(500);
    tap_button(CGlimmoDlg::btn_slide_show);
    pass(1000);
    EXPECT_FALSE(backlight().backlight_off_allowed);
    HWND show = GetForegroundWindow();
    ASSERT_NE(show, FindWindow(nullptr, u"photo"));
    // Two pictures shown, with the dissolve between them.
    pass(12000);
    double_tap(240, 136);
    settle();
    EXPECT_FALSE(IsWindow(show));
    EXPECT_TRUE(backlight().backlight_off_allowed);
    int shown = dialog->m_nSel;
    EXPECT_GT(shown, 3) << "the show went on from the selection";
    EXPECT_EQ(dialog->m_CurPage, shown / 8);
    EXPECT_EQ(bitmaps_at(cell_corner(shown % 8)).back(), IDB_HIGHLIGHT_FRAME);
}

TEST_F(Browser, NinePicturesMakeTwoPagesAndThePageButtonsStopAtTheEnds)
{
    CGlimmoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    double_tap_cell(0);
    settle();
    ASSERT_EQ(dialog->m_nPages, 2);
    tap_button(CGlimmoDlg::btn_prev_page);
    settle();
    EXPECT_EQ(dialog->m_CurPage, 0);

    draw_log().clear();
    tap_button(CGlimmoDlg::btn_next_page);
    settle();
    EXPECT_EQ(dialog->m_CurPage, 1);
    EXPECT_TRUE(wrote(u"2/2"));
    // The last page's three pictures; the background covers the rest of the former page.
    EXPECT_EQ(cell_pictures(), (std::vector<UINT> { 0, 0, 0, IDB_BACKGROUND, IDB_BACKGROUND, IDB_BACKGROUND, IDB_BACKGROUND, IDB_BACKGROUND }));
    EXPECT_EQ(dialog->m_nSel, 8) << "the page's first cell selected";

    tap_button(CGlimmoDlg::btn_next_page);
    settle();
    EXPECT_EQ(dialog->m_CurPage, 1);
    draw_log().clear();
    tap_button(CGlimmoDlg::btn_prev_page);
    settle();
    EXPECT_EQ(dialog->m_CurPage, 0);
    EXPECT_TRUE(wrote(u"1/2"));
    EXPECT_EQ(cell_pictures(), (std::vector<UINT> { IDB_FOLDER, IDB_FOLDER, 0, 0, 0, 0, 0, 0 }));
}

TEST_F(Browser, TheNextPageDuringAPageFinishesTheCurrentThumbnailThenMakesTheNewPage)
{
    for (int i = 10; i <= 16; ++i)
        add_picture("plain.png", u"\\SDMMC\\Trip\\q" + std::u16string(1, static_cast<char16_t>(u'a' + i - 10)) + u".png");
    CGlimmoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    // Each thumbnail reads its picture twice from a slow card: 400 ms.
    device->component<Volumes>().set_read_delay(VolumeId::Card, 200);
    double_tap_cell(0);
    CThumbList& list = *dialog->m_pThumbList;
    device->run_until([&] { return list.GetCount() == 18 && list.HasThumb(3); }, 10000);
    ASSERT_TRUE(list.HasThumb(3));
    ASSERT_FALSE(list.HasThumb(4));
    draw_log().clear();
    tap_button(CGlimmoDlg::btn_next_page);
    device->run_until([&] { return list.HasThumb(15) && dialog->m_bIdle; }, 30000);
    pass(1000);
    EXPECT_TRUE(list.HasThumb(4)) << "the thumbnail under way was finished";
    EXPECT_FALSE(list.HasThumb(5));
    for (int i = 8; i < 16; ++i)
        EXPECT_TRUE(list.HasThumb(i)) << i;
    // Only the new page's cells after the one the thread was making when the page turned.
    std::vector<int> cells = thumbnail_cells();
    ASSERT_GE(cells.size(), 8u);
    EXPECT_EQ(std::vector<int>(cells.end() - 8, cells.end()), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_LE(cells.size(), 9u) << "at most the cell finished before the turn came before them";
}

TEST_F(Browser, CellsInvalidatedTogetherAreAllPaintedInOnePaint)
{
    CGlimmoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    double_tap_cell(0);
    settle();
    draw_log().clear();
    // As when the interface thread was busy while the thread made three thumbnails.
    in_program([&] {
        dialog->m_nDecodeIndex = 5;
        for (int cell : { 3, 4, 5 })
            InvalidateRect(dialog->m_hWnd, &dialog->m_rcInner[cell], FALSE);
    });
    pass(100);
    EXPECT_EQ(thumbnail_cells(), (std::vector<int> { 3, 4, 5 }));
}

TEST_F(Browser, TheGridDrawsNoCellOutsideItsTable)
{
    CThumbGrid grid;
    RECT cells[2] = { { 10, 10, 60, 60 }, { 70, 10, 120, 60 } };
    grid.SetCells(cells, 2);
    CDC screen;
    screen.Attach(GetDC(nullptr));
    grid.BeginPaint(&screen);
    ThumbEntry entry;
    entry.m_strText = u"\\SDMMC\\a.jpg";
    for (int cell : { -1, 2, 3 })
        grid.DrawCell(cell, entry);
    EXPECT_TRUE(draw_log().entries().empty());
    grid.DrawCell(1, entry);
    ASSERT_EQ(draw_log().entries().size(), 1u);
    EXPECT_EQ(draw_log().entries()[0].call, "Rectangle");
    ReleaseDC(nullptr, screen.Detach());
}

TEST_F(Browser, AnEmptyFolderShowsOneOfNoPagesAndALongNameIsShortened)
{
    add_folder(u"\\SDMMC\\A folder whose name is far too long for its cell");
    CGlimmoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    std::vector<std::u16string> shown = texts();
    auto shortened = std::find_if(shown.begin(), shown.end(), [](const std::u16string& text) {
        return text.size() > 5 && text.front() == u'<' && text.substr(text.size() - 4) == u"...>";
    });
    ASSERT_NE(shortened, shown.end()) << "the name cut with its brackets kept";
    EXPECT_EQ(shortened->substr(0, 3), u"<A ");

    // "Empty" is the second folder: the parent entry only, one page.
    double_tap_cell(1);
    settle();
    EXPECT_EQ(path(*dialog), u"\\SDMMC\\Empty\\");
    EXPECT_EQ(names(*dialog), std::vector<std::u16string> { u"<..>" });
    close_by(APP_CLOSE);

    // A card without anything at its top: no entry, no page.
    start_over();
    draw_log().clear();
    ASSERT_NE(start(), nullptr);
    EXPECT_TRUE(wrote(u"1/0"));
}

TEST_F(Browser, TheStateOfEveryEntryIsKeptHoweverLongTheFolder)
{
    // 1,500 files named as JPEGs that hold nothing: each shows as a picture that cannot be shown.
    auto folder = host_path_in(device->root(), u"\\SDMMC\\Many");
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 1500; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%04d.jpg", i);
        std::ofstream(folder / name) << "x";
    }
    CGlimmoDlg* dialog = start();
    ASSERT_NE(dialog, nullptr);
    double_tap_cell(1);
    settle();
    ASSERT_EQ(path(*dialog), u"\\SDMMC\\Many\\");
    ASSERT_EQ(dialog->m_nCount, 1501);
    EXPECT_EQ(dialog->m_nPages, 188);
    draw_log().clear();
    in_program([&] {
        dialog->m_CurPage = 187;
        dialog->m_bInterrupt = true;
        SetEvent(dialog->m_EvThumbDecPage);
    });
    settle();
    EXPECT_TRUE(wrote(u"188/188"));
    EXPECT_EQ(cell_pictures(), (std::vector<UINT> { IDB_NOT_SHOWN, IDB_NOT_SHOWN, IDB_NOT_SHOWN, IDB_NOT_SHOWN, IDB_NOT_SHOWN, IDB_BACKGROUND, IDB_BACKGROUND, IDB_BACKGROUND }));
    SectionLock lock(dialog->m_csShared);
    ASSERT_EQ(dialog->m_ItemState.size(), 1501u);
    EXPECT_EQ(dialog->m_ItemState[1500], CGlimmoDlg::item_no_picture);
}

} // namespace
} // namespace kivo::test
