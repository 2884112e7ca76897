/*
 * Checks how report-mode lists paint on the device's screen: a custom-drawn list with its own
 * header, pictures and chosen-row colours, the custom-draw stages each answer brings, row heights
 * from font and small pictures, window regions that clip painting and taps, and the platform's own
 * highlight. Each test puts its controls under the fixture's parent, a 480 x 272 popup at the
 * origin that erases itself in parent_colour. settle lets them paint, and the test then reads
 * frame-buffer pixels in RGB565. make_icons builds the two small pictures with a masked skin_key
 * part, and the custom-draw classes record every stage they see so that the order can be compared.
 */
#include "platform/mfc/tests/kit/ScreenTest.h"

#include "platform/gdi/tests/ScreenshotPixels.h"
#include "platform/gwes/TouchInput.h"

#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

// The mask colour: pixels of it in the icon strip are left out when a picture is drawn, so the row
// behind shows through, as the x 33 case checks.
constexpr COLORREF skin_key = RGB(255, 102, 255);
constexpr COLORREF header_colour = RGB(20, 40, 160);
constexpr COLORREF row_colour = RGB(48, 97, 110);
// Text and background that SkinnedList gives a selected row in place of the platform's highlight.
constexpr COLORREF chosen_text = RGB(1, 0, 1);
constexpr COLORREF chosen_colour = RGB(255, 157, 11);
constexpr COLORREF folder_colour = RGB(250, 210, 0);
constexpr COLORREF file_colour = RGB(0, 200, 90);
// What PaintedParent erases to, so that any pixel not covered by a child reads black.
constexpr COLORREF parent_colour = RGB(0, 0, 0);

// A header that paints its titles itself, from what the header says of its items.
class PaintedHeader : public CHeaderCtrl {
public:
    // Fills each item's rectangle in header_colour and centres its title in white over it. Each
    // paint appends the titles again, so the test's check for exactly two titles also fails if the
    // header paints twice before it looks.
    void OnPaint() override
    {
        CPaintDC dc(this);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        for (int index = 0; index < GetItemCount(); ++index) {
            WCHAR text[32] {};
            // Asks only for the text, into the 32-character buffer.
            HDITEM item { HDI_TEXT, 0, text, nullptr, 32, 0, 0 };
            CRect rect;
            // An item whose text or rectangle cannot be read is left unpainted and unrecorded.
            if (!GetItem(index, &item) || !GetItemRect(index, &rect))
                continue;
            dc.FillSolidRect(&rect, header_colour);
            dc.DrawText(text, -1, &rect, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            titles.push_back(text);
        }
    }
    // Skips erasing; OnPaint fills each item rectangle itself.
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    std::vector<std::u16string> titles;
};

// A list that draws its selected rows in its own colours: it clears the selection while a row is
// painted, so that the platform's highlight stays away, and sets it again after.
class SkinnedList : public CListCtrl {
public:
    // Takes the custom-draw notification reflected from the parent; anything else goes to the base
    // class, and answering TRUE keeps the parent from seeing it. For one paint with row 1 chosen:
    // PREPAINT asks for item stages, row 0's ITEMPREPAINT is left to the default, and row 1's
    // ITEMPREPAINT gets the chosen colours, loses its selection and asks for ITEMPOSTPAINT, where
    // the selection comes back. Rows 2 to 4 then draw by default.
    BOOL OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override
    {
        auto* draw = reinterpret_cast<LPNMLVCUSTOMDRAW>(lparam);
        if (message != WM_NOTIFY || draw->nmcd.hdr.code != NM_CUSTOMDRAW)
            return CListCtrl::OnChildNotify(message, wparam, lparam, result);
        // Every stage is recorded, earlier paints included; the test compares only the tail.
        stages.push_back(draw->nmcd.dwDrawStage);
        int row = static_cast<int>(draw->nmcd.dwItemSpec);
        switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            *result = CDRF_NOTIFYITEMDRAW;
            break;
        case CDDS_ITEMPREPAINT:
            *result = CDRF_DODEFAULT;
            if (GetItemState(row, LVIS_SELECTED)) {
                draw->clrText = chosen_text;
                draw->clrTextBk = chosen_colour;
                // Cleared only while the row is painted, so the list draws it as a plain row in
                // the colours just set rather than with its own highlight.
                SetItemState(row, 0, LVIS_SELECTED);
                cleared = row;
                *result = CDRF_NOTIFYPOSTPAINT;
            }
            break;
        case CDDS_ITEMPOSTPAINT:
            // The selection is restored only for the row that was cleared; cleared goes back to -1
            // either way, so a later post-paint cannot restore a row a second time.
            if (cleared == row)
                SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
            cleared = -1;
            *result = CDRF_DODEFAULT;
            break;
        default:
            *result = CDRF_DODEFAULT;
        }
        return TRUE;
    }
    std::vector<DWORD> stages;
    // Row whose selection is cleared for its paint, or -1 when none is.
    int cleared = -1;
};

class PaintedParent : public CWnd {
public:
    BOOL OnEraseBkgnd(CDC* dc) override
    {
        CRect client;
        GetClientRect(&client);
        // Fills the whole client area, so the children's surroundings read as parent_colour.
        dc->FillSolidRect(&client, parent_colour);
        return TRUE;
    }
};

class ListViews : public ScreenTest {
protected:
    // The parent sits at the origin, so points in its client area are screen points; it is
    // destroyed with the fixture.
    ListViews() { parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr); }
    ~ListViews() override { parent.DestroyWindow(); }

    // Two 33 x 24 pictures, each its colour with its right third in the mask colour.
    void make_icons(CImageList& list)
    {
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        CBitmap strip;
        // Strip layout: folder 0 to 21, mask 22 to 32, file 33 to 54, mask 55 to 65. Add cuts it
        // at the 33-pixel width into picture 0, the folder, and picture 1, the file.
        strip.CreateCompatibleBitmap(&memory, 66, 24);
        CBitmap* previous = memory.SelectObject(&strip);
        memory.FillSolidRect(0, 0, 22, 24, folder_colour);
        memory.FillSolidRect(33, 0, 22, 24, file_colour);
        memory.FillSolidRect(22, 0, 11, 24, skin_key);
        memory.FillSolidRect(55, 0, 11, 24, skin_key);
        memory.SelectObject(previous);
        ASSERT_TRUE(list.Create(33, 24, ILC_COLOR16 | ILC_MASK, 2, 1));
        // Add answers the index of the first picture it made; the rows use 0 and 1.
        ASSERT_EQ(list.Add(&strip, skin_key), 0);
    }
    // Paints the parent at once, then handles what is queued, such as the children's paints.
    void settle()
    {
        parent.UpdateWindow();
        drain();
    }

    PaintedParent parent;
};

} // namespace

TEST_F(ListViews, SkinnedListPaintsItsHeaderRowsPicturesAndChosenRowInItsOwnColours)
{
    SkinnedList list;
    // The list sits at 4, 11 on the parent, so its client points lie that far in on screen.
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(4, 11, 379, 211), &parent, 1008));
    PaintedHeader header;
    // Puts PaintedHeader's handling on the list's own header window, so its paints run OnPaint
    // above.
    ASSERT_TRUE(header.SubclassWindow(list.GetHeaderCtrl()->m_hWnd));
    EXPECT_EQ(list.GetHeaderCtrl(), &header) << "the subclassed header is the list's header object";
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    CFont rows;
    // Rows take their height from this 24-pixel font; the pictures are 24 tall as well.
    rows.CreateFont(24, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    list.SetFont(&rows);
    EXPECT_EQ(list.GetFont(), &rows);
    CImageList icons;
    make_icons(icons);
    list.SetImageList(&icons, LVSIL_SMALL);
    list.SetBkColor(row_colour);
    list.SetTextColor(RGB(255, 255, 255));
    list.SetTextBkColor(row_colour);
    // Each column is 200 wide, so the second begins at client x 200.
    list.InsertColumn(0, u"檔案名稱", 0, 200);
    list.InsertColumn(1, u"資料夾", 0, 200);
    for (int row = 0; row < 5; ++row) {
        // Row 0 shows picture 0, the folder; the others show picture 1, the file.
        list.InsertItem(row, row == 0 ? u"Music" : u"song.mp3", row == 0 ? 0 : 1);
        list.SetItemText(row, 1, u"\\SDMMC\\");
    }
    // Row 1 is the one SkinnedList paints in the chosen colours.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    settle();
    review_screenshot(*device, "skinned_list");

    EXPECT_EQ(header.titles, (std::vector<std::u16string> { u"檔案名稱", u"資料夾" }));
    CRect header_rect;
    header.GetWindowRect(&header_rect);
    // The header's height fixes where the rows begin: first.top is 20 in the list's client area.
    EXPECT_EQ(header_rect.Height(), 20);
    // Screen 6, 12 is client 2, 1 of the list, inside the first header item.
    EXPECT_EQ(pixel(6, 12), c565(header_colour));
    // Rows are as tall as the font, below the header: row r from y 31 + 24 r.
    CRect first;
    ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    EXPECT_EQ(first.Height(), 24);
    EXPECT_EQ(first.top, 20);
    struct Case {
        int x;
        int y;
        COLORREF colour;
        const char* what;
    };
    // Worked for the first case: screen 300, 33 is client 296, 22 of the list, in the second
    // column of row 0, which spans screen y 31 to 54. x 8 and x 33 are client 4 and 29, inside the
    // picture's folder part (0 to 21) and its masked part (22 to 32).
    const Case cases[] = {
        { 300, 33, row_colour, "a plain row's cells on the text background" },
        { 300, 57, chosen_colour, "the chosen row, the whole row in its colour" },
        { 8, 35, folder_colour, "the first row's picture" },
        { 8, 59, file_colour, "the next row's picture" },
        { 33, 35, row_colour, "the picture's masked part shows the row" },
        { 300, 190, row_colour, "the list's background below the rows" },
        { 2, 100, parent_colour, "the parent outside the list" },
    };
    for (auto& c : cases)
        EXPECT_EQ(pixel(c.x, c.y), c565(c.colour)) << c.what;
    EXPECT_TRUE(list.GetItemState(1, LVIS_SELECTED)) << "set again after its row was painted";
    // Screen 320 to 375 by 33 to 53 is the second column of row 0; every pixel there must be
    // row_colour.
    EXPECT_EQ(pixels_not({ 320, 33, 375, 53 }, row_colour), 0) << "no platform highlight on plain rows";

    // The stages of one paint: the start, then each row before and (for the chosen one) after.
    const std::vector<DWORD> expected { CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPOSTPAINT, CDDS_ITEMPREPAINT,
        CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT };
    // Only the last seven stages are compared, since any earlier paint recorded stages too.
    ASSERT_GE(list.stages.size(), expected.size());
    EXPECT_EQ(std::vector<DWORD>(list.stages.end() - static_cast<long>(expected.size()), list.stages.end()), expected);
    // Clearing and setting the selection while painting asks for no new paint.
    size_t painted = list.stages.size();
    settle();
    // pass drains the queue every 50 ms, so a paint queued by the selection changes would add
    // stages here.
    pass(100);
    EXPECT_EQ(list.stages.size(), painted);
}

// Each case gives fixed answers at PREPAINT and at the item stages, then checks the stages that
// follow and the colour of row 0. In the third case, NOTIFYITEMDRAW with NOTIFYPOSTPAINT brings an
// item pre- and post-stage for each of the two rows and a POSTPAINT at the end. With SKIPDEFAULT
// at the item stage the stages still come, but the row is not drawn, so the red background never
// shows.
TEST_F(ListViews, CustomDrawAnswersDecideWhichStagesFollowAndWhatIsPainted)
{
    class AnsweringList : public CListCtrl {
    public:
        BOOL OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override
        {
            auto* draw = reinterpret_cast<LPNMCUSTOMDRAW>(lparam);
            if (message != WM_NOTIFY || draw->hdr.code != NM_CUSTOMDRAW)
                return CListCtrl::OnChildNotify(message, wparam, lparam, result);
            stages.push_back(draw->dwDrawStage);
            // The red text background is set at every item pre-stage; only the answer decides
            // whether it shows.
            if (draw->dwDrawStage == CDDS_ITEMPREPAINT)
                reinterpret_cast<LPNMLVCUSTOMDRAW>(lparam)->clrTextBk = RGB(200, 0, 0);
            *result = (draw->dwDrawStage & CDDS_ITEM) ? item_answer : paint_answer;
            return TRUE;
        }
        LRESULT paint_answer = CDRF_DODEFAULT;
        LRESULT item_answer = CDRF_DODEFAULT;
        std::vector<DWORD> stages;
    };
    struct Case {
        LRESULT paint_answer;
        LRESULT item_answer;
        std::vector<DWORD> stages;
        COLORREF row;
    };
    constexpr DWORD pre = CDDS_PREPAINT;
    constexpr DWORD post = CDDS_POSTPAINT;
    constexpr DWORD item_pre = CDDS_ITEMPREPAINT;
    constexpr DWORD item_post = CDDS_ITEMPOSTPAINT;
    constexpr COLORREF white = RGB(255, 255, 255);
    const Case cases[] = {
        { CDRF_DODEFAULT, CDRF_DODEFAULT, { pre }, white },
        { CDRF_NOTIFYITEMDRAW, CDRF_DODEFAULT, { pre, item_pre, item_pre }, RGB(200, 0, 0) },
        { CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT, CDRF_NOTIFYPOSTPAINT, { pre, item_pre, item_post, item_pre, item_post, post }, RGB(200, 0, 0) },
        { CDRF_NOTIFYITEMDRAW, CDRF_SKIPDEFAULT, { pre, item_pre, item_pre }, white },
        { CDRF_SKIPDEFAULT | CDRF_NOTIFYITEMDRAW, CDRF_DODEFAULT, { pre }, white },
    };
    for (auto& c : cases) {
        AnsweringList list;
        // No header, so row 0 starts at client y 0; at the default height of 20, point 100, 10
        // lies in it.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, CRect(0, 0, 200, 100), &parent, 1));
        list.InsertColumn(0, u"", 0, 200);
        list.InsertItem(0, u"");
        list.InsertItem(1, u"");
        list.paint_answer = c.paint_answer;
        list.item_answer = c.item_answer;
        settle();
        // The stages of the first paint are dropped, so that only the paint after Invalidate is
        // compared.
        list.stages.clear();
        list.Invalidate();
        settle();
        EXPECT_EQ(list.stages, c.stages) << c.paint_answer << " " << c.item_answer;
        EXPECT_EQ(pixel(100, 10), c565(c.row)) << c.paint_answer << " " << c.item_answer;
        // Destroyed in each case, so the next list paints alone in the same place.
        list.DestroyWindow();
    }
}

// Row height is the larger of the font's height and the small pictures' height. The default font
// gives 20, a 30 font gives 30, and a 12 font with 24-tall pictures gives 24. The page count
// divides the 180 pixels left below the 20-pixel header, for example 180 / 24 = 7 rows.
TEST_F(ListViews, RowsAreAsTallAsTheFontOrTheSmallPictures)
{
    CImageList icons;
    make_icons(icons);
    struct Case {
        int font_height;
        bool pictures;
        int row_height;
    };
    const Case cases[] = { { 0, false, 20 }, { 30, false, 30 }, { 12, true, 24 }, { 0, true, 24 } };
    for (auto& c : cases) {
        CListCtrl list;
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 200), &parent, 1));
        list.InsertColumn(0, u"", 0, 200);
        list.InsertItem(0, u"one");
        // Declared outside the if, so the font lives until the list is destroyed at the end of the
        // pass.
        CFont font;
        if (c.font_height) {
            font.CreateFont(c.font_height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
            list.SetFont(&font);
        }
        if (c.pictures)
            list.SetImageList(&icons, LVSIL_SMALL);
        CRect row;
        ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
        EXPECT_EQ(row.Height(), c.row_height) << c.font_height << " " << c.pictures;
        EXPECT_EQ(list.GetCountPerPage(), (200 - 20) / c.row_height);
        list.DestroyWindow();
    }
}

// above covers screen 100 to 300 by 50 to 200. The 160 x 120 region limits it to 100 to 260 by 50
// to 170, where it paints and takes taps, while the rest of its rectangle shows below and passes
// its taps there.
TEST_F(ListViews, AWindowRegionHoldsPaintingAndTouchesToItself)
{
    class Pad : public CWnd {
    public:
        explicit Pad(COLORREF colour)
            : m_colour(colour)
        {
        }
        BOOL OnEraseBkgnd(CDC* dc) override
        {
            // Fills a fixed full-size rectangle; the window's clipping, its region included, keeps
            // the paint inside.
            dc->FillSolidRect(0, 0, 480, 272, m_colour);
            return TRUE;
        }
        void OnLButtonDown(UINT, CPoint) override { ++presses; }
        COLORREF m_colour;
        int presses = 0;
    };
    constexpr COLORREF below_colour = RGB(0, 0, 200);
    constexpr COLORREF above_colour = RGB(200, 0, 0);
    Pad below(below_colour);
    below.CreateEx(0, nullptr, u"below", WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr);
    Pad above(above_colour);
    above.CreateEx(0, nullptr, u"above", WS_POPUP | WS_VISIBLE, 100, 50, 200, 150, nullptr, nullptr);
    // The region cuts away the right 40 and the bottom 30 pixels, as a list's own bars would be.
    CRgn region;
    region.CreateRectRgn(0, 0, 160, 120);
    ASSERT_TRUE(above.SetWindowRgn(region, TRUE));
    // SetWindowRgn hands the region to the system, so the CRgn lets go of it instead of deleting
    // it.
    region.Detach();
    below.UpdateWindow();
    above.UpdateWindow();
    drain();
    review_screenshot(*device, "window_region");
    EXPECT_EQ(pixels_not({ 100, 50, 260, 170 }, above_colour), 0);
    EXPECT_EQ(pixels_not({ 260, 50, 300, 200 }, below_colour), 0) << "the cut-away part shows what lies below";
    EXPECT_EQ(pixels_not({ 100, 170, 300, 200 }, below_colour), 0);

    CRgn copy;
    // GetWindowRgn copies into an existing region, so one is made first.
    copy.CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(::GetWindowRgn(above, copy), SIMPLEREGION);
    CRgn expected;
    expected.CreateRectRgn(0, 0, 160, 120);
    EXPECT_EQ(copy.CombineRgn(&copy, &expected, RGN_XOR), NULLREGION) << "the copy is the region given";

    auto& touch = device->component<TouchInput>();
    struct Tap {
        int x;
        int y;
        int above;
        int below;
    };
    // Worked: 150, 100 is inside the region and goes to above; 280, 100 is in the cut-away right
    // part and goes to below; 150, 185 is inside above's rectangle but beneath the region's
    // bottom, so below takes it too.
    const Tap taps[] = { { 150, 100, 1, 0 }, { 280, 100, 1, 1 }, { 150, 185, 1, 2 } };
    for (auto& tap : taps) {
        touch.tap(tap.x, tap.y);
        drain();
        device->advance(600);
        EXPECT_EQ(above.presses, tap.above) << tap.x << "," << tap.y;
        EXPECT_EQ(below.presses, tap.below) << tap.x << "," << tap.y;
    }

    // Without a region the window is whole again (raised first: the taps below it raised the other).
    above.BringWindowToTop();
    ASSERT_TRUE(above.SetWindowRgn(nullptr, TRUE));
    // With the region removed there is none to copy, so GetWindowRgn answers RGN_ERROR.
    EXPECT_EQ(::GetWindowRgn(above, copy), RGN_ERROR);
    above.UpdateWindow();
    drain();
    EXPECT_EQ(pixels_not({ 100, 50, 300, 200 }, above_colour), 0);
    // A null window gives failure rather than a region change.
    EXPECT_FALSE(::SetWindowRgn(nullptr, nullptr, TRUE));
    above.DestroyWindow();
    below.DestroyWindow();
}

// With LVS_EX_FULLROWSELECT the highlight covers the whole row, including the picture's masked
// part. Without it the highlight covers only the first column's label, and the second column keeps
// its text background. The folder part of the picture shows in both cases. x 8 is the folder part,
// x 30 the masked part, x 100 the first column's label and x 300 the second column.
TEST_F(ListViews, ThePlatformsHighlightCoversTheWholeRowOrTheLabelAndLeavesThePicture)
{
    CImageList icons;
    make_icons(icons);
    constexpr COLORREF highlight = RGB(0, 84, 166);
    struct Case {
        DWORD ex_style;
        COLORREF label;
        COLORREF second_column;
    };
    const Case cases[] = { { LVS_EX_FULLROWSELECT, highlight, highlight }, { 0, highlight, row_colour } };
    for (auto& c : cases) {
        CListCtrl list;
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, CRect(0, 0, 400, 100), &parent, 1));
        list.SetExtendedStyle(c.ex_style);
        list.SetImageList(&icons, LVSIL_SMALL);
        list.SetTextBkColor(row_colour);
        list.InsertColumn(0, u"", 0, 200);
        list.InsertColumn(1, u"", 0, 200);
        list.InsertItem(0, u"", 0);
        list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        settle();
        EXPECT_EQ(pixel(8, 12), c565(folder_colour)) << c.ex_style;
        EXPECT_EQ(pixel(30, 12), c565(c.ex_style ? highlight : row_colour)) << "the picture's masked part: " << c.ex_style;
        EXPECT_EQ(pixel(100, 12), c565(c.label)) << c.ex_style;
        EXPECT_EQ(pixel(300, 12), c565(c.second_column)) << c.ex_style;
        list.DestroyWindow();
    }
}
