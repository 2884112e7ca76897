#include "platform/mfc/tests/kit/ScreenTest.h"

#include "platform/gdi/tests/TestColours.h"
#include "platform/gwes/TouchInput.h"

#include <string>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr COLORREF navy = RGB(0, 0, 128);

constexpr char16_t words[] = u"The quick brown fox jumps over the lazy dog and keeps on running until the evening comes";

std::u16string line_of(CEdit& edit, int line)
{
    WCHAR buffer[256] {};
    int length = edit.GetLine(line, buffer, 255);
    return std::u16string(buffer, static_cast<size_t>(length));
}

int text_width(HWND hwnd, HFONT font, const std::u16string& text)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    SIZE size {};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (previous)
        SelectObject(dc, previous);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

// Answers its controls' colour questions with white text on black, and remembers the kinds asked.
class BlackParent : public CWnd {
public:
    HBRUSH OnCtlColor(CDC* dc, CWnd*, UINT kind) override
    {
        kinds.push_back(kind);
        dc->SetTextColor(white);
        dc->SetBkColor(black);
        return m_brush;
    }
    CBrush m_brush { black };
    std::vector<UINT> kinds;
};

using EditControl = ScreenTest;

} // namespace

// Each line but the last is as full as the width inside the margins allows in the control's font:
// it fits, and with the next line's first word it would not. A bigger font or wider margins move
// the wrap point to the left.
TEST_F(EditControl, WrapsAtTheWidthInsideItsMarginsInItsFont)
{
    CWnd parent;
    parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr);
    HFONT big = CreateFont(24, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    struct Case {
        HFONT font;
        WORD left;
        WORD right;
    };
    const Case cases[] = { { nullptr, 0, 0 }, { nullptr, 40, 30 }, { big, 0, 0 } };
    std::vector<size_t> first_lines;
    for (auto& test : cases) {
        CEdit edit;
        edit.Create(WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 200, 100), &parent, 1);
        edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(test.font), FALSE);
        edit.SetMargins(test.left, test.right);
        edit.SetWindowText(words);
        EXPECT_EQ(edit.SendMessage(WM_GETFONT), reinterpret_cast<LRESULT>(test.font));
        EXPECT_EQ(edit.GetMargins(), MAKELONG(test.left, test.right));
        int width = 200 - test.left - test.right;
        int count = edit.GetLineCount();
        ASSERT_GT(count, 2);
        for (int line = 0; line + 1 < count; ++line) {
            auto shown = line_of(edit, line);
            auto next = line_of(edit, line + 1);
            auto next_word = next.substr(0, next.find(u' '));
            EXPECT_LE(text_width(edit, test.font, shown), width) << line;
            EXPECT_GT(text_width(edit, test.font, shown + u" " + next_word), width) << line;
        }
        first_lines.push_back(line_of(edit, 0).size());
        edit.DestroyWindow();
    }
    EXPECT_LT(first_lines[1], first_lines[0]) << "margins narrow the lines";
    EXPECT_LT(first_lines[2], first_lines[0]) << "a bigger font holds fewer characters";
    parent.DestroyWindow();
    DeleteObject(big);
}

// A text box measures its page: an unbroken run of characters wraps to many lines, and scrolling
// far down stops at the last full page, as many lines above the end as the box shows in its font.
// Changing the font wraps the text again and keeps the top line within the new lines.
TEST_F(EditControl, ScrollingFarDownStopsAPageAboveTheEndInTheControlsFont)
{
    CWnd parent;
    parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr);
    CEdit edit;
    edit.Create(WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 200, 100), &parent, 1);
    edit.SetMargins(0, 0);
    edit.SetWindowText(std::u16string(1998, u'\u0101').c_str());
    HFONT tall = CreateFont(32, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HFONT middle = CreateFont(24, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    struct Case {
        HFONT font;
        int visible; // 100 pixels over the font's line height
    };
    int previous_count = 0;
    for (auto [font, visible] : { Case { tall, 3 }, Case { middle, 4 }, Case { nullptr, 6 } }) {
        edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        int count = edit.GetLineCount();
        EXPECT_GT(count, visible) << visible;
        if (previous_count) {
            EXPECT_LT(count, previous_count) << "a smaller font wraps to fewer lines";
        }
        previous_count = count;
        EXPECT_LE(edit.GetFirstVisibleLine(), count - visible) << "the top line stays within the new lines";
        edit.LineScroll(1000);
        int first = edit.GetFirstVisibleLine();
        EXPECT_EQ(count - first, visible);
        edit.LineScroll(-5000);
        EXPECT_EQ(edit.GetFirstVisibleLine(), 0);
        edit.LineScroll(1000);
    }
    parent.DestroyWindow();
    DeleteObject(tall);
    DeleteObject(middle);
}

// The parent's brush fills the box and its colours draw the text, also when the box is read-only
// or disabled (asked as a static then): white on black, never grey; the margin keeps the text off
// the left side.
TEST_F(EditControl, PaintsInTheColoursItsParentAnswersAlsoWhenDisabled)
{
    struct Case {
        DWORD style;
        UINT kind;
    };
    for (auto [style, kind] : { Case { 0, CTLCOLOR_EDIT }, Case { ES_READONLY, CTLCOLOR_STATIC }, Case { WS_DISABLED, CTLCOLOR_STATIC } }) {
        fill_screen(red);
        BlackParent parent;
        parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr);
        CEdit edit;
        edit.Create(WS_VISIBLE | ES_MULTILINE | style, CRect(10, 10, 210, 60), &parent, 1);
        edit.SetMargins(30, 0);
        edit.SetWindowText(u"WWWW");
        parent.UpdateWindow();
        edit.UpdateWindow();
        drain();
        ASSERT_FALSE(parent.kinds.empty()) << style;
        EXPECT_EQ(parent.kinds.back(), kind) << style;
        EXPECT_EQ(pixels_not({ 10, 10, 40, 60 }, black), 0) << style << ": nothing left of the margin";
        EXPECT_EQ(pixels_not({ 10, 30, 210, 60 }, black), 0) << style << ": the background below the line";
        int white_pixels = 0;
        for (int y = 10; y < 30; ++y) {
            for (int x = 40; x < 210; ++x)
                white_pixels += pixel(x, y) == c565(white);
        }
        EXPECT_GT(white_pixels, 20) << style;
        parent.DestroyWindow();
    }
}

namespace {

constexpr UINT skin_template = 150;
constexpr int text_box = 1016;

// A text box that colours itself, as a skinned one does, and records the kinds it was asked.
class SkinEdit : public CEdit {
public:
    HBRUSH CtlColor(CDC* dc, UINT kind) override
    {
        kinds.push_back(kind);
        dc->SetBkColor(navy);
        dc->SetTextColor(yellow);
        return m_brush;
    }
    CBrush m_brush { navy };
    std::vector<UINT> kinds;
};

class SkinDialog : public CDialog {
public:
    SkinDialog()
        : CDialog(skin_template)
    {
    }
    void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, text_box, m_box); }
    SkinEdit m_box;
};

} // namespace

// In a dialog, whose own answer to statics is its grey, the box's own object answers first
// through the reflected message, enabled or disabled.
TEST_F(EditControl, AnEditSubclassAnswersItsOwnColoursThroughItsDialog)
{
    device->component<DialogTemplates>().add(AfxGetResourceHandle(),
        { skin_template, WS_POPUP | WS_VISIBLE, 0, { 0, 0, 480, 272 }, u"skin",
            { { text_box, WC_EDIT, u"", WS_VISIBLE | WS_TABSTOP | ES_MULTILINE, { 10, 10, 210, 60 }, 0 } }, true });
    SkinDialog dialog;
    ASSERT_TRUE(dialog.Create(skin_template));
    dialog.m_box.SetWindowText(u"WWWW");
    for (BOOL enabled : { TRUE, FALSE }) {
        dialog.m_box.EnableWindow(enabled);
        dialog.UpdateWindow();
        dialog.m_box.UpdateWindow();
        drain();
        ASSERT_FALSE(dialog.m_box.kinds.empty());
        EXPECT_EQ(dialog.m_box.kinds.back(), enabled ? CTLCOLOR_EDIT : CTLCOLOR_STATIC);
        EXPECT_EQ(pixels_not({ 10, 30, 210, 60 }, navy), 0) << enabled;
        int yellow_pixels = 0;
        for (int y = 10; y < 30; ++y) {
            for (int x = 10; x < 210; ++x)
                yellow_pixels += pixel(x, y) == c565(yellow);
        }
        EXPECT_GT(yellow_pixels, 20) << enabled;
    }
    dialog.DestroyWindow();
}

// A tap reaches the handlers of a subclass first and then the control, which follows the pen
// until it is lifted, so the lift comes back to the box even outside it.
TEST_F(EditControl, ATapReachesTheSubclassAndThenTheControl)
{
    class TapEdit : public CEdit {
    public:
        void OnLButtonDown(UINT flags, CPoint point) override
        {
            seen.push_back(WM_LBUTTONDOWN);
            capture_before_default = ::GetCapture();
            CEdit::OnLButtonDown(flags, point);
            capture_after_default = ::GetCapture();
        }
        void OnLButtonUp(UINT flags, CPoint point) override
        {
            seen.push_back(WM_LBUTTONUP);
            CEdit::OnLButtonUp(flags, point);
        }
        std::vector<UINT> seen;
        HWND capture_before_default = nullptr;
        HWND capture_after_default = nullptr;
    };
    CWnd parent;
    parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr);
    TapEdit edit;
    edit.Create(WS_VISIBLE | ES_MULTILINE | ES_READONLY, CRect(10, 10, 210, 60), &parent, 1);
    auto& touch = device->component<TouchInput>();
    touch.press(50, 30);
    drain();
    touch.release(300, 200);
    drain();
    EXPECT_EQ(edit.seen, (std::vector<UINT> { WM_LBUTTONDOWN, WM_LBUTTONUP }));
    EXPECT_EQ(edit.capture_before_default, nullptr);
    EXPECT_EQ(edit.capture_after_default, edit.m_hWnd);
    EXPECT_EQ(GetCapture(), nullptr);
    parent.DestroyWindow();
}
