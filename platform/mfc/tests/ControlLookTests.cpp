/*
 * Checks how dialogs, controls and message boxes draw on a simulated device. The fixture registers
 * a module with two solid-colour bitmap faces and a dialog template. start_looks runs a program
 * whose LooksApp shows a modal LooksDialog and hands the test a pointer to it before DoModal.
 * Tests drive touch input, run the device until idle, and check the draw log and screen pixels.
 * Others build their own templates, windows or message boxes and read them from a responder or the
 * draw log.
 */
#include "platform/mfc/tests/kit/ScreenTest.h"

#include "platform/gwes/MessageBoxes.h"
#include "platform/gwes/TouchInput.h"
#include "platform/include/gdi/BitmapCanvas.h"

#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr char16_t image[] = u"\\NAND\\App\\Looks.exe";
constexpr UINT looks_template = 120;
constexpr int looks_bitmap_button = 1001;
constexpr int push_button = 1002;
constexpr int label = 1003;
constexpr int picture = 1004;
// The two 60 by 30 faces are filled with these colours, so pixel checks can tell which face is
// showing.
constexpr UINT up_face = 301;
constexpr UINT down_face = 302;
constexpr COLORREF up_colour = RGB(0, 160, 0);
constexpr COLORREF down_colour = RGB(200, 0, 0);
// Passed to SetDialogBkColor; checks on bare dialog areas compare against it.
constexpr COLORREF dialog_colour = RGB(0, 17, 56);

void register_looks(Device& device, Gdi& gdi)
{
    HMODULE module = device.register_module(image);
    auto& table = gdi.resources(module);
    table.add_bitmap(up_face, 60, 30, [](BitmapCanvas& canvas) { canvas.fill(up_colour); });
    table.add_bitmap(down_face, 60, 30, [](BitmapCanvas& canvas) { canvas.fill(down_colour); });
    // The tests read these rectangles as screen pixels, e.g. the Start button at {10, 100, 110,
    // 140} centres its text at (60, 120).
    device.component<DialogTemplates>().add(module,
        { looks_template, WS_POPUP | WS_VISIBLE, 0, { 0, 0, 480, 272 }, u"looks",
            { { looks_bitmap_button, WC_BUTTON, u"", WS_VISIBLE | BS_OWNERDRAW, { 100, 10, 120, 20 }, 0 },
                { push_button, WC_BUTTON, u"Start", WS_VISIBLE | BS_PUSHBUTTON, { 10, 100, 110, 140 }, 0 },
                { label, WC_STATIC, u"Hello there", WS_VISIBLE | SS_CENTER, { 200, 100, 400, 130 }, 0 },
                { picture, WC_STATIC, u"", WS_VISIBLE | SS_BITMAP, { 300, 200, 360, 230 }, 0 } },
            true });
}

class LooksDialog : public CDialog {
public:
    LooksDialog()
        : CDialog(looks_template)
    {
    }
    void DoDataExchange(CDataExchange* exchange) override
    {
        DDX_Control(exchange, looks_bitmap_button, m_button);
        DDX_Control(exchange, picture, m_picture);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_button.LoadBitmaps(up_face, down_face);
        // Sizes the button to its 60 by 30 up face, so {100, 10, 120, 20} becomes {100, 10, 160,
        // 40}, as the first test checks.
        m_button.SizeToContent();
        // A member, so the bitmap given to the static lives as long as the dialog.
        m_face.LoadBitmap(down_face);
        m_picture.SetBitmap(m_face);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wparam, LPARAM lparam) override
    {
        // Counts only BN_CLICKED from the bitmap button and reports it handled; other commands go
        // to the base class.
        if (LOWORD(wparam) == looks_bitmap_button && HIWORD(wparam) == BN_CLICKED) {
            ++clicks;
            return TRUE;
        }
        return CDialog::OnCommand(wparam, lparam);
    }

    CBitmapButton m_button;
    CStatic m_picture;
    CBitmap m_face;
    int clicks = 0;
};

class LooksApp : public CWinApp {
public:
    explicit LooksApp(std::function<void(LooksDialog&)> seen)
        : m_seen(std::move(seen))
    {
    }
    BOOL InitInstance() override
    {
        // White is the text colour, which the second test expects statics to use.
        SetDialogBkColor(dialog_colour, RGB(255, 255, 255));
        LooksDialog dialog;
        // Called before DoModal, which does not return while the dialog is up; the dialog lives on
        // this stack, so the pointer is good only until DoModal returns.
        m_seen(dialog);
        dialog.DoModal();
        // FALSE ends the program once the dialog closes.
        return FALSE;
    }

private:
    std::function<void(LooksDialog&)> m_seen;
};

class ControlLooks : public ScreenTest {
protected:
    // Registered in the constructor, before any test starts a process for the image.
    ControlLooks() { register_looks(*device, gdi); }

    LooksDialog* start_looks()
    {
        device->programs().add(image, [this](std::u16string_view command_line) {
            LooksApp app([this](LooksDialog& dialog) { m_dialog = &dialog; });
            return AfxWinMain(app, command_line);
        });
        DWORD error = 0;
        device->create_process(image, u"", error);
        // Returns with the dialog still in its modal loop; m_dialog stays null if the program
        // never reached InitInstance.
        device->run_until_idle();
        return m_dialog;
    }

    // The bitmaps blitted since the log was last cleared, by resource number, in order.
    std::vector<UINT> blitted()
    {
        std::vector<UINT> ids;
        for (auto& entry : gdi.draw_log().entries()) {
            // Entries without a bitmap number, such as text, are skipped.
            if (entry.bitmap_id)
                ids.push_back(entry.bitmap_id);
        }
        return ids;
    }

    LooksDialog* m_dialog = nullptr;
};

} // namespace

TEST_F(ControlLooks, BitmapButtonShowsItsDownFaceWhilePressedAndClicksOnRelease)
{
    LooksDialog* dialog = start_looks();
    ASSERT_NE(dialog, nullptr);
    CRect rect;
    dialog->m_button.GetWindowRect(rect);
    EXPECT_EQ(rect, CRect(100, 10, 160, 40)) << "sized to its up face";
    auto up = gdi.draw_log().last_bitmap(up_face);
    ASSERT_TRUE(up);
    EXPECT_EQ(CRect(up->rect), CRect(100, 10, 160, 40));
    EXPECT_EQ(pixels_not({ 100, 10, 160, 40 }, up_colour), 0);

    auto& touch = device->component<TouchInput>();
    gdi.draw_log().clear();
    // The centre of the button's rectangle {100, 10, 160, 40}.
    touch.press(130, 25);
    device->run_until_idle();
    // Pressing redraws only the down face and does not click yet.
    EXPECT_EQ(blitted(), std::vector<UINT> { down_face });
    EXPECT_EQ(pixels_not({ 100, 10, 160, 40 }, down_colour), 0);
    EXPECT_EQ(dialog->clicks, 0);

    gdi.draw_log().clear();
    touch.release(130, 25);
    device->run_until_idle();
    EXPECT_EQ(blitted(), std::vector<UINT> { up_face });
    EXPECT_EQ(dialog->clicks, 1);

    // Released outside, it goes back up without a click.
    gdi.draw_log().clear();
    touch.press(130, 25);
    device->run_until_idle();
    // x 300 lies outside the button's 100 to 160 span, so the release redraws the up face without
    // BN_CLICKED.
    touch.move(300, 25);
    touch.release(300, 25);
    device->run_until_idle();
    EXPECT_EQ(blitted(), (std::vector<UINT> { down_face, up_face }));
    EXPECT_EQ(pixels_not({ 100, 10, 160, 40 }, up_colour), 0);
    EXPECT_EQ(dialog->clicks, 1);
}

TEST_F(ControlLooks, PushButtonsStaticsAndTheDialogBackgroundDraw)
{
    ASSERT_NE(start_looks(), nullptr);
    auto start = gdi.draw_log().last_text(u"Start");
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->painted);
    // Centred in the button.
    EXPECT_NEAR((start->rect.left + start->rect.right) / 2, 60, 1);
    EXPECT_NEAR((start->rect.top + start->rect.bottom) / 2, 120, 1);
    auto hello = gdi.draw_log().last_text(u"Hello there");
    ASSERT_TRUE(hello);
    EXPECT_TRUE(hello->painted);
    EXPECT_EQ(hello->colour, RGB(255, 255, 255)) << "statics take the dialog's text colour";
    // SS_CENTER puts the text's middle at the label's, (200 + 400) / 2 = 300.
    EXPECT_NEAR((hello->rect.left + hello->rect.right) / 2, 300, 1);
    auto face = gdi.draw_log().last_bitmap(down_face);
    ASSERT_TRUE(face);
    EXPECT_EQ(CRect(face->rect), CRect(300, 200, 360, 230)) << "the picture static shows its bitmap";
    // Rows 50 to 90 hold no control, so the whole band shows the dialog colour.
    EXPECT_EQ(pixels_not({ 0, 50, 480, 90 }, dialog_colour), 0) << "the dialog's own colour behind its controls";
    // The label's leftmost 10 pixels lie outside its centred text.
    EXPECT_EQ(pixels_not({ 200, 100, 210, 130 }, dialog_colour), 0) << "statics sit on the dialog's colour";
}

// A template that names a font hands it to its controls (the dialog keeps it): 8 points are
// 12-pixel cells, the height of the base unit, where a template without one keeps the system
// font's 16.
TEST_F(ControlLooks, ATemplatesFontReachesItsControls)
{
    constexpr UINT small_template = 121;
    HMODULE module = device->register_module(image);
    // An 8-point font: font_height gives 8 * 3 / 2 = 12 pixels.
    device->component<DialogTemplates>().add(module,
        { small_template, WS_POPUP | WS_VISIBLE, 0, { 0, 0, 240, 100 }, u"small",
            { { label, WC_STATIC, u"Small words", WS_VISIBLE | SS_LEFT, { 10, 10, 200, 40 }, 0 } }, false, u"System", 8 });
    HWND small_label = nullptr;
    HFONT font = nullptr;
    device->programs().add(image, [&](std::u16string_view) {
        CDialog dialog(small_template);
        // Modeless Create, so the program can query and paint the label and then end.
        dialog.Create(small_template);
        small_label = ::GetDlgItem(dialog.m_hWnd, label);
        font = reinterpret_cast<HFONT>(SendMessage(small_label, WM_GETFONT, 0, 0));
        // Paints now, so the text reaches the draw log before the window is destroyed.
        UpdateWindow(small_label);
        dialog.DestroyWindow();
        return 0;
    });
    DWORD error = 0;
    device->create_process(image, u"", error);
    device->run_until_idle();
    EXPECT_NE(font, nullptr);
    auto small = gdi.draw_log().last_text(u"Small words");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->rect.bottom - small->rect.top, 12);

    ASSERT_NE(start_looks(), nullptr);
    auto hello = gdi.draw_log().last_text(u"Hello there");
    ASSERT_TRUE(hello);
    // The looks template names no font, so its label keeps the system font's 16.
    EXPECT_EQ(hello->rect.bottom - hello->rect.top, 16);
}

TEST_F(ControlLooks, ProgressBarFillsByItsPosition)
{
    HWND parent = CreateWindowEx(0, u"KivoWnd", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr, nullptr, nullptr);
    // 200 pixels inside the frame.
    HWND bar = CreateWindowEx(0, PROGRESS_CLASS, u"", WS_CHILD | WS_VISIBLE, 10, 10, 202, 12, parent, nullptr, nullptr, nullptr);
    // Range 0 to 40 over 200 pixels makes each step 5 pixels.
    SendMessage(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 40));
    struct Case {
        int position;
        int filled;
    };
    // Filled width is position * 200 / 40: 10 gives 50 and 30 gives 150; 99 lies beyond the range
    // and fills no more than 40.
    for (auto [position, filled] : { Case { 0, 0 }, Case { 10, 50 }, Case { 30, 150 }, Case { 40, 200 }, Case { 99, 200 } }) {
        SendMessage(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
        UpdateWindow(bar);
        int bar_pixels = 0;
        // Row 16 lies inside the bar; the expected colour passes through c565 before comparison.
        for (int x = 11; x < 211; ++x)
            bar_pixels += pixel(x, 16) == c565(RGB(0, 120, 215));
        EXPECT_EQ(bar_pixels, filled) << "position " << position;
        // The rest of the inside stays white; from position 40 on, this rectangle starts at 211
        // and is empty.
        EXPECT_EQ(pixels_not({ 11 + filled, 11, 211, 21 }, RGB(255, 255, 255)), 0) << "position " << position;
    }
    DestroyWindow(parent);
}

TEST_F(ControlLooks, MessageBoxIsOnScreenWhileItsResponderAnswers)
{
    auto& boxes = device->component<MessageBoxes>();
    std::optional<DrawLog::Entry> text_seen;
    std::optional<DrawLog::Entry> ok_seen;
    // The responder runs while the box is up, so the draw log at that moment shows whether the box
    // was painted before it was answered.
    boxes.set_responder([&](const MessageBoxRecord&) {
        text_seen = gdi.draw_log().last_text(u"Card removed");
        ok_seen = gdi.draw_log().last_text(u"OK");
        return IDOK;
    });
    int answer = 0;
    device->programs().add(u"\\box.exe", [&](std::u16string_view) {
        answer = MessageBox(nullptr, u"Card removed", u"Notice", MB_OK);
        return 0;
    });
    DWORD error = 0;
    device->create_process(u"\\box.exe", u"", error);
    device->run_until_idle();
    EXPECT_EQ(answer, IDOK);
    ASSERT_TRUE(text_seen);
    EXPECT_TRUE(text_seen->painted);
    ASSERT_TRUE(ok_seen);
    EXPECT_TRUE(ok_seen->painted);
    auto caption = gdi.draw_log().last_text(u"Notice");
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->colour, RGB(255, 255, 255));
}

TEST_F(ControlLooks, MessageBoxGrowsToShowEveryLineOfItsText)
{
    struct Case {
        const char16_t* text;
        int lines;
    };
    const Case cases[] = {
        { u"One line", 1 },
        { u"Seven lines:\nsecond\nthird\nfourth\nfifth\nsixth\nseventh", 7 },
    };
    auto& boxes = device->component<MessageBoxes>();
    for (auto& c : cases) {
        SCOPED_TRACE(c.lines);
        RECT box {};
        RECT ok {};
        boxes.set_responder([&](const MessageBoxRecord&) {
            // Found by its class and the caption passed to MessageBox.
            HWND window = FindWindow(u"KivoMessageBox", u"Lines");
            GetWindowRect(window, &box);
            GetWindowRect(GetDlgItem(window, IDOK), &ok);
            return IDOK;
        });
        gdi.draw_log().clear();
        device->programs().add(u"\\lines.exe", [&](std::u16string_view) { return MessageBox(nullptr, c.text, u"Lines", MB_OK); });
        DWORD error = 0;
        device->create_process(u"\\lines.exe", u"", error);
        device->run_until_idle();
        // Every line is painted above the OK button, and the box stays on the screen.
        std::u16string_view rest = c.text;
        for (int i = 0; i < c.lines; ++i) {
            // On the last line find gives npos, and substr takes the rest.
            auto line = rest.substr(0, rest.find(u'\n'));
            // min keeps the removal inside the view: for the last line seventh alone, 7 + 1 would
            // overrun, so 7 characters go.
            rest.remove_prefix(std::min(rest.size(), line.size() + 1));
            auto drawn = gdi.draw_log().last_text(line);
            ASSERT_TRUE(drawn) << i;
            EXPECT_TRUE(drawn->painted) << i;
            EXPECT_LE(drawn->rect.bottom, ok.top) << i;
        }
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.bottom, 272);
        // A line fits the usual height.
        if (c.lines == 1)
            EXPECT_EQ(box.bottom - box.top, 120);
        else
            EXPECT_GT(box.bottom - box.top, 120);
    }
}

TEST_F(ControlLooks, PushButtonWritesItsTextInTheFontItWasGiven)
{
    // The font belongs to the program, as its handles do.
    HFONT small = nullptr;
    device->programs().add(image, [&](std::u16string_view command_line) {
        // Runs inside the program before DoModal, so the program's process creates the font.
        LooksApp app([&](LooksDialog&) {
            LOGFONT logical {};
            logical.lfHeight = 12;
            small = CreateFontIndirect(&logical);
        });
        return AfxWinMain(app, command_line);
    });
    DWORD error = 0;
    device->create_process(image, u"", error);
    device->run_until_idle();
    ASSERT_NE(small, nullptr);
    HWND button = GetDlgItem(FindWindow(nullptr, u"looks"), push_button);
    auto before = gdi.draw_log().last_text(u"Start");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->rect.bottom - before->rect.top, 16); // the system font
    // Sent from the test with redraw TRUE, so the button repaints in the new font when the device
    // runs.
    SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(small), TRUE);
    device->run_until_idle();
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(button, WM_GETFONT, 0, 0)), small);
    auto after = gdi.draw_log().last_text(u"Start");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->rect.bottom - after->rect.top, 12);
    // The smaller font also makes the text narrower.
    EXPECT_LT(after->rect.right - after->rect.left, before->rect.right - before->rect.left);
}
