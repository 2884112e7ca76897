/*
 * Drives the built-in controls through their messages and through simulated touch, and checks
 * their state, notifications, wrapping and scrolling against numbers worked out from fixed sizes.
 * Each test registers the recorder class and parents its control in a recorder window, so the
 * WM_COMMAND and WM_NOTIFY messages the control sends end up in the fixture's log or reach
 * `log.on_message`. Touch calls only queue input, so tests call drain() before they check state.
 * The list view tests share make_list and item_text, and compare_by_text reads rows from
 * g_sorted_list, which must be set before LVM_SORTITEMS runs with it.
 */
#include "platform/gwes/TouchInput.h"
#include "platform/gwes/tests/GwesTestKit.h"
#include "platform/include/kernel/WideText.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

using Controls = GwesTest;

// Pressing inside the button at 100..180 by 100..140 pushes it, sliding out to 300,200 clears the
// pushed look, and lifting there sends no click; only the later full tap at 150,120 produces a
// BN_CLICKED.
TEST_F(Controls, AButtonClicksOnlyWhenReleasedInside)
{
    register_recorder();
    auto& touch = device->component<TouchInput>();
    HWND dialog = make_window(u"dialog", WS_POPUP | WS_VISIBLE, { 0, 0, 480, 272 });
    HWND button = make_window(u"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, { 100, 100, 180, 140 }, dialog, 0, WC_BUTTON, IDOK);
    // Counts only the WM_COMMAND messages to the dialog that carry IDOK, BN_CLICKED and this
    // button's handle, so commands from any other source are not counted.
    auto clicks = [&] {
        size_t count = 0;
        for (auto& seen : log.of(dialog, WM_COMMAND))
            count += LOWORD(seen.wparam) == IDOK && HIWORD(seen.wparam) == BN_CLICKED && reinterpret_cast<HWND>(seen.lparam) == button;
        return count;
    };
    touch.press(110, 110);
    // Touch input is only queued for this thread, so every step drains the queue before the
    // button's state is read.
    drain();
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    touch.move(300, 200);
    drain();
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    touch.release(300, 200);
    drain();
    EXPECT_EQ(clicks(), 0u);
    touch.tap(150, 120);
    drain();
    EXPECT_EQ(clicks(), 1u);
    // After the tap, no window keeps the capture that the press took.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Controls, AProgressBarKeepsItsPositionInItsRange)
{
    register_recorder();
    HWND parent = make_window(u"p", WS_POPUP, { 0, 0, 480, 272 });
    HWND bar = make_window(u"", WS_CHILD | WS_VISIBLE, { 0, 0, 200, 20 }, parent, 0, PROGRESS_CLASS);
    // Setting a range answers with the previous range packed low word first, here the default of 0
    // to 100.
    EXPECT_EQ(SendMessage(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 20)), MAKELRESULT(0, 100));
    EXPECT_EQ(SendMessage(bar, PBM_SETPOS, 15, 0), 0);
    // Each set answers the previous position; 50 lies past the high of 20 and is stored as 20.
    EXPECT_EQ(SendMessage(bar, PBM_SETPOS, 50, 0), 15);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 20);
    PBRANGE range {};
    // With TRUE the range is written into the structure and the low bound 0 is returned; with
    // FALSE only the high bound comes back.
    EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
    EXPECT_EQ(range.iHigh, 20);
    EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, FALSE, 0), 20);
    SendMessage(bar, PBM_SETRANGE, 0, MAKELPARAM(5, 10));
    // Narrowing the range to 5..10 pulls the stored 20 down to 10.
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 10);
    SendMessage(bar, PBM_SETSTEP, 3, 0);
    SendMessage(bar, PBM_STEPIT, 0, 0);
    // Stepping 3 from 10 overshoots the high of 10 by 3, and the expected 8 is the low of 5 plus
    // that overshoot.
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 8);
}

// A new position is painted before the message returns; a new range waits for the next paint.
TEST_F(Controls, AProgressBarPaintsANewPositionAtOnce)
{
    register_recorder();
    HWND parent = make_window(u"p", WS_POPUP | WS_VISIBLE, { 0, 0, 480, 272 });
    HWND bar = make_window(u"", WS_CHILD | WS_VISIBLE, { 0, 0, 200, 20 }, parent, 0, PROGRESS_CLASS);
    // Draining first handles the paint owed from creation, so any update region left afterwards
    // comes from the message under test.
    drain();
    for (UINT message : { PBM_SETPOS, PBM_DELTAPOS, PBM_STEPIT }) {
        // The 10 is a position for PBM_SETPOS and a delta for PBM_DELTAPOS; each of the three must
        // leave nothing still to paint when SendMessage returns.
        SendMessage(bar, message, 10, 0);
        EXPECT_FALSE(GetUpdateRect(bar, nullptr, FALSE)) << message;
    }
    SendMessage(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 5));
    // The range change only marks the bar for repainting.
    EXPECT_TRUE(GetUpdateRect(bar, nullptr, FALSE));
}

TEST_F(Controls, AMultiLineEditWrapsAtWordsAndNeverScrollsPastTheLastPage)
{
    register_recorder();
    HWND parent = make_window(u"p", WS_POPUP, { 0, 0, 480, 272 });
    // 84 pixels of text per line (ten characters) and three lines visible.
    HWND edit = make_window(u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, { 0, 0, 84, 48 }, parent, 0, WC_EDIT);
    // At ten characters a line, "three" no longer fits after "one two", the empty line between the
    // two line breaks counts as a line, and the sixteen-letter word is cut after ten characters.
    SetWindowText(edit, u"one two three four five six\r\n\r\nseventeenletters end");
    // "one two", "three four", "five six", "", "seventeenl", "etters end"
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 6);
    WCHAR line[32] {};
    *reinterpret_cast<WORD*>(line) = 31;
    // EM_GETLINE reads the buffer's size in characters from its first WORD, overwrites the buffer
    // with the line and adds no terminator, so the string is built from the returned length.
    LRESULT length = SendMessage(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(std::u16string(line, static_cast<size_t>(length)), u"three four");
    length = SendMessage(edit, EM_GETLINE, 4, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(std::u16string(line, static_cast<size_t>(length)), u"seventeenl");

    SendMessage(edit, EM_LINESCROLL, 0, 100);
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    SendMessage(edit, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    SendMessage(edit, EM_LINESCROLL, 0, -100);
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0 };
    GetScrollInfo(edit, SB_VERT, &info);
    // nMax is the index of the last line, 6 minus 1, and nPage is the three visible lines.
    EXPECT_EQ(info.nMax, 5);
    EXPECT_EQ(info.nPage, 3u);
}

// Without the drawing layer every character is an 8-pixel cell, so each width below holds a known
// number of characters.
TEST_F(Controls, AnEditsMarginsMoveItsWrapPoint)
{
    register_recorder();
    HWND parent = make_window(u"p", WS_POPUP, { 0, 0, 480, 272 });
    // sides and margins are EM_SETMARGINS's wParam and lParam, kept is EM_GETMARGINS's packed
    // answer, and first_line and lines are the wrapping that follows.
    struct Case {
        WPARAM sides;
        LPARAM margins;
        LRESULT kept; // the margins afterwards
        const char16_t* first_line;
        LRESULT lines;
    };
    // Worked from the 80-pixel box: with no margins there are 10 cells; 20 pixels on one side
    // leave 60, or 7 whole cells, so only one word fits per line; a right margin of 64 leaves 16,
    // or 2 cells, so each four-letter word splits in two for 8 lines; EC_USEFONTINFO sets 2 on
    // each side, leaving 76 pixels or 9 cells, exactly "aaaa bbbb".
    const Case cases[] = {
        { EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0), MAKELRESULT(0, 0), u"aaaa bbbb", 2 }, // 10 characters
        { EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(20, 0), MAKELRESULT(20, 0), u"aaaa", 4 },    // 7
        { EC_RIGHTMARGIN, MAKELPARAM(99, 20), MAKELRESULT(2, 20), u"aaaa", 4 },                   // the left keeps its 2: 7
        { EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 64), MAKELRESULT(0, 64), u"aa", 8 },      // 2: words are cut
        { EC_USEFONTINFO, 0, MAKELRESULT(2, 2), u"aaaa bbbb", 2 },                                // 9
    };
    for (auto& test : cases) {
        // Each case gets a fresh edit, so no margin carries over from the case before; the third
        // case therefore shows the left margin of 2 that a new edit starts with.
        HWND edit = make_window(u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, { 0, 0, 80, 48 }, parent, 0, WC_EDIT);
        SetWindowText(edit, u"aaaa bbbb cccc dddd");
        SendMessage(edit, EM_SETMARGINS, test.sides, test.margins);
        // The expected first line labels any failure with its case.
        EXPECT_EQ(SendMessage(edit, EM_GETMARGINS, 0, 0), test.kept) << to_utf8(test.first_line);
        EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), test.lines) << to_utf8(test.first_line);
        WCHAR line[32] {};
        *reinterpret_cast<WORD*>(line) = 31;
        LRESULT length = SendMessage(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line));
        EXPECT_EQ(std::u16string(line, static_cast<size_t>(length)), test.first_line);
        DestroyWindow(edit);
    }
}

// Scrolling by lines stops at the first line and at the last full page: the box's height over the
// line height (at least one line).
TEST_F(Controls, AnEditScrollsNoFurtherThanItsLastPage)
{
    register_recorder();
    HWND parent = make_window(u"p", WS_POPUP, { 0, 0, 480, 272 });
    struct Case {
        int height;
        std::u16string text;
        int visible;
    };
    // The 10-pixel box is shorter than one line and still shows one; the two lines in a six-line
    // box leave nothing to scroll, so std::max clamps the expected top to 0.
    const Case cases[] = {
        { 100, std::u16string(1998, u'\u0101'), 6 }, // an unbroken run, as a text box measures its page with
        { 10, u"one two three four five six seven eight", 1 },
        { 100, u"one\r\ntwo", 6 },
    };
    for (auto& test : cases) {
        HWND edit = make_window(u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, { 0, 0, 80, test.height }, parent, 0, WC_EDIT);
        SetWindowText(edit, test.text.c_str());
        auto count = static_cast<int>(SendMessage(edit, EM_GETLINECOUNT, 0, 0));
        // A far overscroll must stop at the last full page, the line count minus the visible
        // lines.
        SendMessage(edit, EM_LINESCROLL, 0, 1000);
        EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), std::max(0, count - test.visible)) << test.height << " " << count;
        SendMessage(edit, EM_LINESCROLL, 0, -1);
        SendMessage(edit, EM_LINESCROLL, 0, -1000);
        EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
        DestroyWindow(edit);
    }
}

// The limit holds for inserted text, not for a text the program sets; 0 allows the longest.
TEST_F(Controls, AnEditLimitOfZeroAllowsTheLongestText)
{
    register_recorder();
    HWND parent = make_window(u"p", WS_POPUP, { 0, 0, 480, 272 });
    HWND edit = make_window(u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, { 0, 0, 80, 48 }, parent, 0, WC_EDIT);
    // Reads back at most 31 characters, which is enough for every text used here.
    auto text = [&] {
        WCHAR buffer[32] {};
        GetWindowText(edit, buffer, 32);
        return std::u16string(buffer);
    };
    auto append = [&](const char16_t* more) {
        // The selection is set to -1, -1 before each replacement, and the expected texts show the
        // insertion landing after the existing text.
        SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(more));
    };
    SendMessage(edit, EM_LIMITTEXT, 5, 0);
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 5);
    // SetWindowText is not held to the limit: all eight characters stay although the limit is 5.
    SetWindowText(edit, u"abcdefgh");
    EXPECT_EQ(text(), u"abcdefgh");
    SetWindowText(edit, u"ab");
    // Inserting "cdefgh" after "ab" keeps only the three characters that fit under the limit of 5.
    append(u"cdefgh");
    EXPECT_EQ(text(), u"abcde");
    SendMessage(edit, EM_SETLIMITTEXT, 0, 0);
    // A limit of 0 is reported as the largest limit, not as 0.
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
    append(u"fgh");
    EXPECT_EQ(text(), u"abcdefgh");
}

TEST_F(Controls, AListViewScrollsByWholeRowsAndReportsItsScrollInformation)
{
    register_recorder();
    HWND parent = make_window(u"p", WS_POPUP, { 0, 0, 480, 272 });
    // A header and five rows of 20 pixels; two columns wider than the control.
    HWND list = make_window(u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, { 0, 0, 200, 120 }, parent, 0, WC_LISTVIEW, 1002);
    // Widths of 150 and 170 add up to 320 pixels in a 200-pixel control, so the horizontal range
    // runs from 0 to 319 and the farthest scroll is 120; index 9 lies past the column count, so
    // each column is appended.
    for (int width : { 150, 170 }) {
        LVCOLUMN column { LVCF_WIDTH, 0, width, nullptr, 0, 0 };
        SendMessage(list, LVM_INSERTCOLUMN, 9, reinterpret_cast<LPARAM>(&column));
    }
    for (int i = 0; i < 12; ++i) {
        std::u16string text = u"item";
        LVITEM item { LVIF_TEXT, i, 0, 0, 0, text.data(), 0, 0, 0 };
        // Each insert answers the index it took, and that equals i because the rows are appended
        // in order.
        EXPECT_EQ(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), i);
    }
    // 120 pixels less the 20-pixel header leave 100, which holds five rows of 20.
    EXPECT_EQ(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0), 5);

    struct Case {
        int dx;
        int dy;
        int top;
        int x;
    };
    // 9 pixels round to no row, 10 to one; the last page and the right edge stop the scroll.
    const Case cases[] = { { 0, 9, 0, 0 }, { 0, 10, 1, 0 }, { 0, 400, 7, 0 }, { 50, -30, 5, 50 }, { 500, 0, 5, 120 } };
    // The cases share one scroll state: 10 pixels down gives top 1, 400 more is 20 rows and
    // reaches 21, clamped to 12 minus 5 = 7, -30 is 2 rows back to 5 while x becomes 50, and dx
    // 500 stops at 320 minus 200 = 120.
    for (auto& c : cases) {
        SendMessage(list, LVM_SCROLL, static_cast<WPARAM>(c.dx), c.dy);
        EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), c.top);
        SCROLLINFO info { sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0 };
        GetScrollInfo(list, SB_HORZ, &info);
        EXPECT_EQ(info.nPos, c.x);
        EXPECT_EQ(info.nMax, 319);
    }
    // LVIR_BOUNDS goes in left before the call; with top 5, row 6 sits one row under the 20-pixel
    // header, and the 320 pixels of columns start 120 pixels left of the control.
    RECT rect { LVIR_BOUNDS, 0, 0, 0 };
    ASSERT_TRUE(SendMessage(list, LVM_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&rect)));
    EXPECT_EQ(rect.top, 20 + 20);
    EXPECT_EQ(rect.left, -120);
    EXPECT_EQ(rect.right, 200);
    // SB_TOP followed by one SB_PAGEDOWN moves a page of five rows, and the vertical range counts
    // rows, 0 to 11 for twelve items.
    SendMessage(list, WM_VSCROLL, SB_TOP, 0);
    SendMessage(list, WM_VSCROLL, SB_PAGEDOWN, 0);
    SCROLLINFO vertical { sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0 };
    GetScrollInfo(list, SB_VERT, &vertical);
    EXPECT_EQ(vertical.nPos, 5);
    EXPECT_EQ(vertical.nMax, 11);
    EXPECT_EQ(vertical.nPage, 5u);
}

TEST_F(Controls, AListBoxSortsFindsAndSelectsByTap)
{
    register_recorder();
    auto& touch = device->component<TouchInput>();
    HWND parent = make_window(u"p", WS_POPUP | WS_VISIBLE, { 0, 0, 480, 272 });
    HWND list = make_window(u"", WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY, { 0, 0, 100, 100 }, parent, 0, WC_LISTBOX, 7);
    for (auto* text : { u"pear", u"Apple", u"fig" })
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    WCHAR buffer[16] {};
    SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer));
    EXPECT_EQ(std::u16string(buffer), u"Apple");
    // The exact search matches "pear" whatever the letter case, and the prefix search finds "fig"
    // at 1 in the sorted order Apple, fig, pear.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"PEAR")), 2);
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"fi")), 1);
    // The tap at y 20 lands on the second row, and LBS_NOTIFY makes the list box send its parent
    // exactly one LBN_SELCHANGE.
    touch.tap(10, 20);
    drain();
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    auto commands = log.of(parent, WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(HIWORD(commands[0].wparam), LBN_SELCHANGE);
    // Index 9 is past the three strings, so the selection is refused.
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 9, 0), LB_ERR);
}

namespace {

// A report view of `rows` rows "row 0" … with two columns 100 wide, in a parent of the recorder
// class, at the top-left of the screen.
HWND make_list(HWND parent, DWORD style, int rows)
{
    HWND list = make_window(u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | style, { 0, 0, 240, 200 }, parent, 0, WC_LISTVIEW, 1008);
    for (int column = 0; column < 2; ++column) {
        std::u16string title = column ? u"folder" : u"name";
        LVCOLUMN description { LVCF_WIDTH | LVCF_TEXT, 0, 100, title.data(), 0, 0 };
        SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&description));
    }
    for (int row = 0; row < rows; ++row) {
        std::u16string text = u"row " + to_utf16(std::to_string(row));
        // Each row's item data is 100 plus its index.
        LVITEM item { LVIF_TEXT | LVIF_PARAM, row, 0, 0, 0, text.data(), 0, 0, 100 + row };
        SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    return list;
}

std::u16string item_text(HWND list, int row, int column)
{
    WCHAR buffer[32] {};
    // The LVITEM carries the sub-item index and the 32-character buffer; if nothing is written,
    // the zeroed buffer gives an empty string.
    LVITEM item { LVIF_TEXT, row, column, 0, 0, buffer, 32, 0, 0 };
    SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

} // namespace

TEST_F(Controls, AListViewTellsItsParentOfTapsDoubleTapsAndColumnTitleTaps)
{
    register_recorder();
    auto& touch = device->component<TouchInput>();
    HWND parent = make_window(u"p", WS_POPUP | WS_VISIBLE, { 0, 0, 480, 272 });
    struct Notice {
        UINT code;
        int item;
        int column;
    };
    std::vector<Notice> notices;
    // WM_NOTIFY reaches the parent through the recorder procedure; only the three codes under test
    // are kept, their item and sub-item are read through the NMLISTVIEW layout, and returning
    // nullopt lets default handling run.
    log.on_message = [&](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
        if (message != WM_NOTIFY)
            return std::nullopt;
        auto* header = reinterpret_cast<LPNMHDR>(lparam);
        if (header->code == NM_CLICK || header->code == NM_DBLCLK || header->code == LVN_COLUMNCLICK) {
            auto* notice = reinterpret_cast<LPNMLISTVIEW>(lparam);
            notices.push_back({ header->code, notice->iItem, notice->iSubItem });
        }
        return std::nullopt;
    };
    struct Case {
        DWORD ex_style;
        POINT tap;
        bool twice;
        std::vector<UINT> codes;
        int item;
        int column;
        int selected;
    };
    // Rows start below the 20-pixel header; row 1 is at y 40 to 60.
    const Case cases[] = {
        { 0, { 50, 45 }, false, { NM_CLICK }, 1, 0, 1 },
        { 0, { 150, 45 }, false, { NM_CLICK }, -1, 1, -1 },
        { LVS_EX_FULLROWSELECT, { 150, 45 }, false, { NM_CLICK }, 1, 1, 1 },
        { LVS_EX_FULLROWSELECT, { 150, 45 }, true, { NM_CLICK, NM_DBLCLK }, 1, 1, 1 },
        { 0, { 50, 180 }, false, { NM_CLICK }, -1, 0, -1 },
        { 0, { 150, 10 }, false, { LVN_COLUMNCLICK }, -1, 1, -1 },
    };
    // Without full-row select, a tap at x 150 falls in column 1 of row 1 and hits no item, so
    // iItem is -1 and nothing is selected; with it, the same tap selects row 1; y 180 lies below
    // the three rows, and y 10 lies in the header, which reports a column-title tap on column 1.
    for (auto& c : cases) {
        HWND list = make_list(parent, 0, 3);
        // The mask limits the change to full-row select, so an ex_style of 0 clears it and
        // LVS_EX_FULLROWSELECT sets it.
        SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, static_cast<LPARAM>(c.ex_style));
        drain();
        // Clearing after the drain drops any notices sent during creation and setup.
        notices.clear();
        touch.tap(c.tap.x, c.tap.y);
        // A second tap straight after the first makes a double tap, which is reported as NM_CLICK
        // followed by NM_DBLCLK.
        if (c.twice)
            touch.tap(c.tap.x, c.tap.y);
        drain();
        std::vector<UINT> codes;
        for (auto& notice : notices)
            codes.push_back(notice.code);
        EXPECT_EQ(codes, c.codes) << c.tap.x << "," << c.tap.y;
        if (!notices.empty()) {
            EXPECT_EQ(notices.back().item, c.item) << c.tap.x << "," << c.tap.y;
            EXPECT_EQ(notices.back().column, c.column) << c.tap.x << "," << c.tap.y;
        }
        EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), c.selected);
        DestroyWindow(list);
        // Keeps 600 ms between one case's taps and the next case's.
        device->advance(600);
    }
}

TEST_F(Controls, AListViewKeepsItsColumnTitlesInAHeaderWindowUnlessToldNotTo)
{
    register_recorder();
    HWND parent = make_window(u"p", WS_POPUP | WS_VISIBLE, { 0, 0, 480, 272 });
    HWND titled = make_list(parent, 0, 2);
    // The header is a visible child of the list view with one item per column.
    HWND header = reinterpret_cast<HWND>(SendMessage(titled, LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(IsWindow(header));
    EXPECT_EQ(GetParent(header), titled);
    EXPECT_TRUE(IsWindowVisible(header));
    EXPECT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 2);
    WCHAR text[16] {};
    HDITEM item { HDI_TEXT | HDI_WIDTH, 0, text, nullptr, 16, 0, 0 };
    ASSERT_TRUE(SendMessage(header, HDM_GETITEM, 1, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(std::u16string(text), u"folder");
    // Narrowing column 0 to 60 moves header item 1 to 60..160; item 2 does not exist, so asking
    // for its rectangle fails.
    SendMessage(titled, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(60, 0));
    RECT rect {};
    ASSERT_TRUE(SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rect)));
    EXPECT_EQ(rect.left, 60) << "the header follows the columns' widths";
    EXPECT_EQ(rect.right, 160);
    EXPECT_EQ(rect.bottom, 20);
    EXPECT_FALSE(SendMessage(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rect)));

    // LVS_NOCOLUMNHEADER still gives a header handle, but that window is hidden.
    HWND untitled = make_list(parent, LVS_NOCOLUMNHEADER, 2);
    EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(SendMessage(untitled, LVM_GETHEADER, 0, 0))));
    for (HWND list : { titled, untitled }) {
        RECT row { LVIR_BOUNDS, 0, 0, 0 };
        ASSERT_TRUE(SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
        EXPECT_EQ(row.top, list == titled ? 20 : 0);
        // Rows start under the 20-pixel header only when it shows: the remaining 180 pixels hold 9
        // rows of 20, and the full 200 hold 10.
        EXPECT_EQ(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0), list == titled ? 9 : 10);
    }
}

namespace {

// The sort callback gets no list handle, so the test sets this before LVM_SORTITEMS and clears it
// afterwards.
HWND g_sorted_list = nullptr;

// Compares two rows by the text of the column in `column`, finding each row by its item data
// (its index before the sort), as the programs do.
int compare_by_text(LPARAM first, LPARAM second, LPARAM column)
{
    // The low byte of the third argument picks the column and bit 0x100 reverses the result; the
    // order comes from u16string::compare, by UTF-16 code units.
    auto a = item_text(g_sorted_list, static_cast<int>(first), static_cast<int>(column & 0xFF));
    auto b = item_text(g_sorted_list, static_cast<int>(second), static_cast<int>(column & 0xFF));
    int order = a.compare(b);
    return (column & 0x100) ? -order : order;
}

// Answers "before" for every pair, a pair and its reverse alike, so no consistent order exists.
int always_before(LPARAM, LPARAM, LPARAM) { return -1; }

} // namespace

TEST_F(Controls, AListViewSortsItsRowsByTheCallersComparisonOfTheirData)
{
    register_recorder();
    HWND parent = make_window(u"p", WS_POPUP | WS_VISIBLE, { 0, 0, 480, 272 });
    HWND list = make_list(parent, 0, 0);
    g_sorted_list = list;
    const char16_t* names[] = { u"pear", u"apple", u"fig", u"apple2" };
    const char16_t* folders[] = { u"b", u"d", u"a", u"c" };
    for (int row = 0; row < 4; ++row) {
        LVITEM item { LVIF_TEXT, row, 0, 0, 0, const_cast<LPWSTR>(names[row]), 0, 0, 0 };
        SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        LVITEM folder { LVIF_TEXT, row, 1, 0, 0, const_cast<LPWSTR>(folders[row]), 0, 0, 0 };
        SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&folder));
    }
    // Row 2, "fig", is selected and marked so each sort can check that both move with that row.
    LVITEM selected { LVIF_STATE, 0, 0, LVIS_SELECTED, LVIS_SELECTED, nullptr, 0, 0, 0 };
    SendMessage(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&selected));
    SendMessage(list, LVM_SETSELECTIONMARK, 0, 2);

    struct Case {
        LPARAM column_and_direction;
        std::vector<std::u16string> names;
        int fig_row;
    };
    const Case cases[] = {
        { 0, { u"apple", u"apple2", u"fig", u"pear" }, 2 },
        { 0x100, { u"pear", u"fig", u"apple2", u"apple" }, 1 },
        { 1, { u"fig", u"pear", u"apple2", u"apple" }, 0 },
    };
    // Ascending by name puts fig third, 0x100 reverses that and puts fig second, and column 1
    // orders the folders a, b, c, d as fig, pear, apple2, apple.
    for (auto& c : cases) {
        // Each row's data is its index before the sort.
        for (int row = 0; row < 4; ++row) {
            // The data is rewritten on every pass because the previous sort moved the rows and
            // compare_by_text finds rows by their data.
            LVITEM data { LVIF_PARAM, row, 0, 0, 0, nullptr, 0, 0, row };
            SendMessage(list, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&data));
        }
        ASSERT_TRUE(SendMessage(list, LVM_SORTITEMS, static_cast<WPARAM>(c.column_and_direction), reinterpret_cast<LPARAM>(compare_by_text)));
        std::vector<std::u16string> order;
        for (int row = 0; row < 4; ++row)
            order.push_back(item_text(list, row, 0));
        EXPECT_EQ(order, c.names);
        EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), c.fig_row) << "the selection travels with its row";
        EXPECT_EQ(SendMessage(list, LVM_GETSELECTIONMARK, 0, 0), c.fig_row);
        EXPECT_EQ(item_text(list, c.fig_row, 1), u"a") << "sub-items travel with their row";
    }
    // A comparison that contradicts itself still leaves every row, once.
    ASSERT_TRUE(SendMessage(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(always_before)));
    std::vector<std::u16string> left;
    for (int row = 0; row < 4; ++row)
        left.push_back(item_text(list, row, 0));
    // The order left behind is not fixed, so the names are sorted here and checked as a set.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::u16string> { u"apple", u"apple2", u"fig", u"pear" }));
    // Without a comparison function the sort is refused.
    EXPECT_FALSE(SendMessage(list, LVM_SORTITEMS, 0, 0));
    g_sorted_list = nullptr;
}
