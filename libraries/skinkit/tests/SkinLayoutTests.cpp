// A screen laid out by a skin: painting, taps, language changes, statics and the question box.

#include "libraries/skinkit/tests/SkinkitTest.h"

#include "platform/audio/tests/SoundTest.h"

#include "libraries/skinkit/SkinBoxes.h"
#include "libraries/skinkit/SkinLayouts.h"
#include "platform/audio/SoundDevice.h"
#include "platform/drivers/FrameBuffer.h"
#include "platform/gdi/Colour.h"
#include "platform/gdi/DrawLog.h"
#include "platform/gwes/TouchInput.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/mfc/DialogTemplates.h"

using namespace skinkit::test;
using kivo::BitmapCanvas;
using Palette = kivo::BitmapCanvas::Palette;

namespace {

// The panel lies in the skin's Test folder, and the question box's file at the skin folder's root.
constexpr const char16_t* panel_file = u"\\NAND\\App\\BT\\skin\\default\\Test\\panel.ini";
constexpr const char16_t* box_file = u"\\NAND\\App\\BT\\skin\\default\\YesNoMsg.ini";
// A private message whose lparam points at a std::function to run on the screen's thread.
constexpr UINT run_on_screen = WM_APP + 1;

// Each face colour belongs to one frame, so a pixel inside a button tells which frame it shows.
constexpr COLORREF normal_face = RGB(48, 96, 152);
constexpr COLORREF pressed_face = RGB(255, 176, 32);
constexpr COLORREF disabled_face = RGB(96, 96, 96);
constexpr COLORREF on_face = RGB(48, 176, 72);
constexpr COLORREF number_background = RGB(0, 0, 64);

// Four buttons: one captioned from language id 100, one disabled by the skin, a toggle of two
// values, and a row with an icon and a fixed text. Two statics follow, the title and a number too
// long for its rect.
constexpr const char* panel_ini = "[Button_layout]\r\n"
                                  "rect=0,0,480,272\r\n"
                                  "Pic=Test\\back.bmp\r\n"
                                  "count=4\r\n"
                                  "Button1=btn_answer\r\n"
                                  "Button2=btn_hangup\r\n"
                                  "Button3=btn_mute\r\n"
                                  "Button4=btn_row\r\n"
                                  "[btn_answer]\r\nname=Answer\r\nrect=20,60,140,110\r\nPic=Test\\button.bmp\r\nTextId=100\r\n"
                                  "[btn_hangup]\r\nname=Hangup\r\nrect=170,60,290,110\r\nPic=Test\\button.bmp\r\nTextId=101\r\nDisabled=1\r\n"
                                  "[btn_mute]\r\nname=Mute\r\nrect=320,60,440,110\r\nPic=Test\\toggle.bmp\r\nValues=2\r\nTextId=102\r\n"
                                  "[btn_row]\r\nname=data\r\nrect=20,130,460,170\r\nPic=Test\\row.bmp\r\nIcon=Test\\icon.bmp\r\nText=Alice Example\r\n"
                                  "[st_Title]\nrect=0,8,480,48\nTextId=103\nFontSize=26\n"
                                  "[st_Number]\nrect=20,200,200,240\nBkColor=0,0,64\nTextColor=255,255,0\nFontSize=22\nText=+86 138 0013 8000 1234 5678\n";

constexpr const char* chinese_ini = "[Text]\n100=\xB1\xB5\xC5\xA5\n101=\xB1\xBE\xC2\x5F\n102=\xC0\x52\xAD\xB5\n103=\xA8\xD3\xB9\x71\n";

// The buttons and the text lie relative to the panel rect. A tap at screen point 310,176 is
// 220,110 in the panel, inside "no" (160 to 280, 80 to 130).
constexpr const char* box_ini = "[panel]\nrect=90,66,390,206\n"
                                "[layout]\ncount=2\nButton1=yes\nButton2=no\n"
                                "[yes]\nname=Retry\nrect=20,80,140,130\nPic=Test\\button.bmp\nText=Retry\n"
                                "[no]\nname=Cancel\nrect=160,80,280,130\nPic=Test\\button.bmp\nText=Cancel\n"
                                "[text]\nrect=10,10,290,80\nAlign=center\n";

// The screen under test: one layout and two statics on a window of the phone link's program.
struct Screen {
    HWND hwnd = nullptr;
    CLayout layout;
    StaticInfo title;
    StaticInfo number;
    // Button names in the order their WM_LAYOUTBTN_CLICK messages arrive.
    std::vector<std::u16string> clicks;
    std::u16string boxAnswer;
    // Stays -1 until a question box returns.
    int boxResult = -1;
};
// The window procedure has no other way to reach the screen. It is set before the program starts
// and cleared in the fixture's destructor.
Screen* g_screen = nullptr;

LRESULT CALLBACK screen_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Only meaningful for mouse messages, but cheap to take for all.
    POINT point { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
    switch (message) {
    case WM_LBUTTONDOWN:
        // Raw mouse messages go to the layout, which decides between press, move, release and
        // click.
        g_screen->layout.OnLButtonDown(UINT(wparam), point);
        return 0;
    case WM_MOUSEMOVE:
        g_screen->layout.OnMouseMove(UINT(wparam), point);
        return 0;
    case WM_LBUTTONUP:
        g_screen->layout.OnLButtonUp(UINT(wparam), point);
        return 0;
    case WM_LAYOUTBTN_CLICK:
        // The layout's click carries its CLayoutBtn in lparam; only the name is kept.
        g_screen->clicks.push_back(static_cast<LPCWSTR>(reinterpret_cast<CLayoutBtn*>(lparam)->m_strName));
        return 1;
    case WM_ERASEBKGND:
        // Returning 0 without erasing leaves the whole surface to the paint below.
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        // The layout paints first, then the title and the number over its background; the number
        // uses option 1 so its end stays in view.
        g_screen->layout.DrawLayout(dc);
        DrawStaticText2(dc, g_screen->title);
        DrawStaticText(dc, g_screen->number, 1);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case run_on_screen:
        (*reinterpret_cast<std::function<void()>*>(lparam))();
        return 0;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

class SkinLayoutTest : public SkinkitTest {
protected:
    SkinLayoutTest()
    {
        write_text(panel_file, panel_ini);
        write_text(english_file, english_ini);
        write_text(chinese_file, chinese_ini);
        write_text(box_file, box_ini);
        write_picture(u"\\NAND\\App\\BT\\skin\\default\\Test\\back.bmp", 480, 272,
            [](BitmapCanvas& canvas) { canvas.vertical_gradient(canvas.bounds(), Palette::panel, Palette::black); });
        // Three frames of a button: normal, pressed, disabled; round corners in the key colour.
        auto faces = [](std::vector<COLORREF> colours, int width, int height) {
            return [colours, width, height](BitmapCanvas& canvas) {
                canvas.fill(BitmapCanvas::transparent_key);
                for (size_t i = 0; i < colours.size(); ++i) {
                    int left = int(i) * width;
                    canvas.fill_round_rect({ left, 0, left + width, height }, 8, colours[i]);
                }
            };
        };
        write_picture(u"\\NAND\\App\\BT\\skin\\default\\Test\\button.bmp", 360, 50, faces({ normal_face, pressed_face, disabled_face }, 120, 50));
        write_picture(u"\\NAND\\App\\BT\\skin\\default\\Test\\toggle.bmp", 720, 50,
            faces({ normal_face, pressed_face, disabled_face, on_face, pressed_face, disabled_face }, 120, 50));
        write_picture(u"\\NAND\\App\\BT\\skin\\default\\Test\\row.bmp", 1320, 40, faces({ Palette::panel_light, pressed_face, disabled_face }, 440, 40));
        write_picture(u"\\NAND\\App\\BT\\skin\\default\\Test\\icon.bmp", 24, 24, [](BitmapCanvas& canvas) {
            canvas.fill(BitmapCanvas::transparent_key);
            canvas.fill_ellipse(canvas.bounds(), Palette::white);
        });
        // Recording lets tests ask which texts were drawn and where.
        device->component<kivo::Gdi>().draw_log().set_recording(true);
    }

    ~SkinLayoutTest() override
    {
        // The program's loop breaks on WM_CLOSE and destroys its window. Running until idle lets
        // that happen before g_screen is cleared.
        if (m_screen.hwnd)
            PostMessage(m_screen.hwnd, WM_CLOSE, 0, 0);
        device->run_until_idle();
        g_screen = nullptr;
    }

    // Starts the program with the screen painted and waiting for input.
    void open_screen(const char16_t* language = english_file)
    {
        g_screen = &m_screen;
        std::u16string lang = language;
        // The language path is copied into the lambda because the program runs after open_screen's
        // arguments are gone.
        device->programs().add(program_image, [lang](std::u16string_view) {
            SetLanguageFile(lang.c_str());
            WNDCLASS description {};
            description.lpfnWndProc = screen_proc;
            description.lpszClassName = u"SkinScreen";
            RegisterClass(&description);
            HWND hwnd = CreateWindowEx(0, u"SkinScreen", u"screen", WS_POPUP, 0, 0, 480, 272, nullptr, nullptr, nullptr, nullptr);
            // The section is asked in another case than the file's [Button_layout].
            g_screen->layout.InitLayout(panel_file, u"button_LAYOUT", hwnd);
            GetStaticCtlInfoFromSetting(g_screen->title, u"st_Title", panel_file);
            GetStaticCtlInfoFromSetting(g_screen->number, u"st_Number", panel_file);
            g_screen->hwnd = hwnd;
            ShowWindow(hwnd, SW_SHOW);
            UpdateWindow(hwnd);
            MSG message;
            // GetMessage hands WM_CLOSE back before dispatch, so a close posted to the window or
            // to the thread ends the loop.
            while (GetMessage(&message, nullptr, 0, 0) > 0) {
                if (message.message == WM_CLOSE)
                    break;
                DispatchMessage(&message);
            }
            DestroyWindow(hwnd);
            return 0;
        });
        DWORD error = 0;
        // Running until idle lets the program paint and reach its message loop before the test
        // looks at the screen.
        ASSERT_TRUE(device->create_process(program_image, u"", error));
        device->run_until_idle();
        ASSERT_NE(m_screen.hwnd, nullptr);
    }

    // Runs code on the screen's thread, as its own handlers would.
    void on_screen(std::function<void()> body)
    {
        // SendMessage runs body on the screen's thread and waits for it; the run afterwards lets
        // any paint it caused finish.
        SendMessage(m_screen.hwnd, run_on_screen, 0, reinterpret_cast<LPARAM>(&body));
        device->run_until_idle();
    }

    kivo::test::DecodedPng shot(const std::string& name) { return kivo::test::review_screenshot(*device, name); }
    uint16_t at(const kivo::test::DecodedPng& png, int x, int y) { return png.pixel_565(x, y); }
    // Screenshots hold RGB565, so expected colours go through the same conversion before
    // comparing.
    static uint16_t c565(COLORREF colour) { return kivo::rgb565_of_colorref(colour); }

    void tap(int x, int y)
    {
        device->component<kivo::TouchInput>().tap(x, y);
        device->run_until_idle();
    }

    Screen m_screen;
};

} // namespace

TEST_F(SkinLayoutTest, ASampleLayoutPaintsItsFramesCaptionsAndStatics)
{
    open_screen();
    auto png = shot("skinkit-sample-layout");
    // Inside each button, clear of its caption: the normal, disabled and toggle-off frames.
    EXPECT_EQ(at(png, 25, 85), c565(normal_face));
    EXPECT_EQ(at(png, 175, 85), c565(disabled_face));
    EXPECT_EQ(at(png, 325, 85), c565(normal_face));
    // The key colour of the round corners lets the background show.
    EXPECT_NE(at(png, 20, 60), c565(BitmapCanvas::transparent_key));
    EXPECT_NE(at(png, 20, 60), c565(normal_face));
    // The icon is drawn at the row's left, so 26,150 lies inside it.
    EXPECT_EQ(at(png, 26, 150), c565(Palette::white)); // the row's icon
    auto& log = device->component<kivo::Gdi>().draw_log();
    // The disabled button still draws its language caption.
    for (auto text : { u"Answer", u"Hang up", u"Mute", u"Alice Example", u"Incoming call" })
        EXPECT_TRUE(log.last_text(text).has_value()) << kivo::to_utf8(text);
    // The number static fills its BkColor behind the text.
    EXPECT_EQ(at(png, 22, 202), c565(number_background));
    // What the layout drew is in the process's picture cache; other pictures are not.
    on_screen([] {
        // A relative name and an absolute one in another case find the same cache entry.
        EXPECT_TRUE(IsBmpLoad(u"Test\\BUTTON.bmp"));
        EXPECT_TRUE(IsBmpLoad(u"\\NAND\\App\\BT\\skin\\default\\Test\\icon.bmp"));
        EXPECT_FALSE(IsBmpLoad(u"Test\\other.bmp"));
    });
}

TEST_F(SkinLayoutTest, ReleasingOverAnEnabledPressedButtonClicksItByName)
{
    open_screen();
    on_screen([] {
        // The lookup ignores case, while m_strName keeps the skin's spelling.
        auto* answer = g_screen->layout.FindButtonByName(u"aNSWER");
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(answer->m_strName)), u"Answer");
        EXPECT_EQ(g_screen->layout.FindButtonByName(u"Nothing"), nullptr);
        EXPECT_EQ(g_screen->layout.GetAllbtnList()->GetCount(), 4);
    });
    auto& touch = device->component<kivo::TouchInput>();
    // Taps on two enabled buttons give two clicks, in tap order.
    tap(80, 85);
    tap(400, 150);
    EXPECT_EQ(m_screen.clicks, (std::vector<std::u16string> { u"Answer", u"data" }));

    // A click comes only from a press and a release on the same enabled button with no move off it
    // between; returning to it does not restore the click.
    struct Case {
        const char* name;
        POINT press;
        std::vector<POINT> moves;
        POINT release;
    } silent[] = {
        { "disabled button", { 230, 85 }, {}, { 230, 85 } },
        { "moved off and released outside", { 80, 85 }, { { 80, 120 } }, { 80, 120 } },
        { "moved off and back before the release", { 80, 85 }, { { 80, 120 }, { 80, 85 } }, { 80, 85 } },
        { "released over another button", { 80, 85 }, { { 380, 85 } }, { 380, 85 } },
        { "background", { 10, 250 }, {}, { 10, 250 } },
    };
    for (auto& c : silent) {
        SCOPED_TRACE(c.name);
        m_screen.clicks.clear();
        touch.press(c.press.x, c.press.y);
        device->run_until_idle();
        for (auto move : c.moves) {
            touch.move(move.x, move.y);
            device->run_until_idle();
        }
        touch.release(c.release.x, c.release.y);
        device->run_until_idle();
        EXPECT_TRUE(m_screen.clicks.empty());
    }
    // Moving off let the button go: it shows its normal frame again.
    EXPECT_EQ(shot("skinkit-after-moving-off").pixel_565(25, 85), c565(normal_face));

    // A button shows pressed while the finger is on it; disabled under the finger it clicks nothing.
    touch.press(80, 85);
    device->run_until_idle();
    EXPECT_EQ(shot("skinkit-pressed").pixel_565(25, 85), c565(pressed_face));
    // Disabled while pressed: the release then clicks nothing, and the button shows its disabled
    // frame.
    on_screen([] { g_screen->layout.FindButtonByName(u"Answer")->EnableWindow(FALSE); });
    touch.release(80, 85);
    device->run_until_idle();
    EXPECT_TRUE(m_screen.clicks.empty());
    EXPECT_EQ(shot("skinkit-disabled").pixel_565(25, 85), c565(disabled_face));
    // The screen does not keep the touch input either.
    on_screen([] { EXPECT_EQ(GetCapture(), nullptr); });
    // A button disabled by its skin clicks once the screen enables it.
    on_screen([] { g_screen->layout.FindButtonByName(u"Hangup")->EnableWindow(TRUE); });
    tap(230, 85);
    EXPECT_EQ(m_screen.clicks, std::vector<std::u16string> { u"Hangup" });
}

TEST_F(SkinLayoutTest, ATapClicksButNeverStopsARingAndTheClickCanBeTurnedOff)
{
    write_text(u"\\NAND\\App\\BT\\touch.wav", kivo::test::wave_file(50));
    write_text(u"\\NAND\\App\\BT\\ringin.wav", kivo::test::wave_file(1000));
    open_screen();
    auto& sound = device->component<kivo::SoundDevice>();
    auto played = [&](const char* file) {
        auto sounds = sound.sounds();
        return std::count_if(sounds.begin(), sounds.end(), [&](auto& s) { return kivo::to_utf8(s.file) == file; });
    };
    tap(80, 85);
    // One tap plays the click once; advancing the clock moves past it before the ring starts.
    EXPECT_EQ(played("\\NAND\\App\\BT\\touch.wav"), 1);
    device->advance(100);

    // With a looping ring playing, a tap must not start the click. The last sound stays the ring,
    // with no stop time and still playing.
    on_screen([] { PlaySound(u"\\NAND\\App\\BT\\ringin.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP); });
    tap(80, 85);
    auto sounds = sound.sounds();
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(kivo::to_utf8(sounds.back().file), "\\NAND\\App\\BT\\ringin.wav");
    EXPECT_FALSE(sounds.back().stop_ms.has_value());
    EXPECT_TRUE(sound.playing());
    // Stops the ring before the next step.
    on_screen([] { PlaySound(nullptr, nullptr, 0); });

    on_screen([] { al_EnablePlayTouchSound(FALSE); });
    tap(80, 85);
    // With the click turned off the count stays 1, yet the tap still reaches the screen as its
    // third click.
    EXPECT_EQ(played("\\NAND\\App\\BT\\touch.wav"), 1);
    EXPECT_EQ(m_screen.clicks.size(), 3u);
}

TEST_F(SkinLayoutTest, ALanguageChangeRelabelsButtonsWhoseCaptionsComeFromTheLanguage)
{
    open_screen();
    on_screen([] {
        auto* row = g_screen->layout.FindButtonByName(u"data");
        // The screen gives the row its own caption, without repainting (FALSE).
        row->UpdateBtnInfo(u"Test\\icon.bmp", u"Bob", FALSE);
        // A toggle shows the frame of its value at once.
        g_screen->layout.FindButtonByName(u"Mute")->SetValue(1);
        // UpdateLanguage re-reads captions from language ids for the buttons that have them.
        SetLanguageFile(chinese_file);
        g_screen->layout.UpdateLanguage();
        EXPECT_EQ(std::u16string(g_screen->layout.FindButtonByName(u"Answer")->GetCaption()), u"接聽");
        EXPECT_EQ(std::u16string(g_screen->layout.FindButtonByName(u"Mute")->GetCaption()), u"靜音");
        // A caption the screen gave stays.
        EXPECT_EQ(std::u16string(row->GetCaption()), u"Bob");
        // Invalidating makes the next shot show the new state.
        InvalidateRect(g_screen->hwnd, nullptr, FALSE);
    });
    auto png = shot("skinkit-chinese");
    // Value 1 of the toggle shows its fourth frame, on_face.
    EXPECT_EQ(at(png, 325, 85), c565(on_face));
    EXPECT_EQ(at(png, 26, 150), c565(Palette::white));
    auto& log = device->component<kivo::Gdi>().draw_log();
    EXPECT_TRUE(log.last_text(u"掛斷").has_value());
    EXPECT_TRUE(log.last_text(u"Bob").has_value());

    // A bitmap the screen loaded itself becomes the icon, painted at once when asked.
    write_picture(u"\\NAND\\App\\BT\\skin\\default\\Test\\sim.bmp", 24, 24, [](BitmapCanvas& canvas) { canvas.fill(Palette::warning); });
    on_screen([] {
        // A handle the screen loaded itself is passed in; TRUE asks for the repaint that the shot
        // then checks.
        HBITMAP sim = al_LoadBitmapHandle(u"Test\\sim.bmp");
        ASSERT_NE(sim, nullptr);
        g_screen->layout.FindButtonByName(u"data")->UpdateBtnInfo(sim, u"Carol", TRUE);
    });
    EXPECT_EQ(shot("skinkit-new-icon").pixel_565(26, 150), c565(Palette::warning));
    EXPECT_TRUE(log.last_text(u"Carol").has_value());
}

TEST_F(SkinLayoutTest, AnUpdatedRowShowsExactlyTheIconItIsGiven)
{
    write_picture(u"\\NAND\\App\\BT\\skin\\default\\Test\\sim.bmp", 24, 24, [](BitmapCanvas& canvas) { canvas.fill(Palette::warning); });
    open_screen();
    auto& screen = device->component<kivo::FrameBuffer>();
    auto& log = device->component<kivo::Gdi>().draw_log();
    // A list row emptied of its item, or given another, shows nothing of the icon it had.
    struct Case {
        const char* name;
        void (*update)(CLayoutBtn&);
        COLORREF shown; // inside the icon's place
    } cases[] = {
        { "empty file name", [](CLayoutBtn& row) { row.UpdateBtnInfo(u"", u"Emptied", TRUE); }, Palette::panel_light },
        { "null file name", [](CLayoutBtn& row) { row.UpdateBtnInfo(static_cast<LPCWSTR>(nullptr), u"Emptied", TRUE); }, Palette::panel_light },
        { "null bitmap", [](CLayoutBtn& row) { row.UpdateBtnInfo(static_cast<HBITMAP>(nullptr), u"Emptied", TRUE); }, Palette::panel_light },
        { "another file", [](CLayoutBtn& row) { row.UpdateBtnInfo(u"Test\\sim.bmp", u"Emptied", TRUE); }, Palette::warning },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        on_screen([] { g_screen->layout.FindButtonByName(u"data")->UpdateBtnInfo(u"Test\\icon.bmp", u"Alice Example", TRUE); });
        // Each case starts from the row with its first icon, checked straight on the frame buffer.
        ASSERT_EQ(screen.pixel(26, 150), c565(Palette::white));
        log.clear();
        on_screen([&] { c.update(*g_screen->layout.FindButtonByName(u"data")); });
        // An empty or null name, or a null bitmap, leaves the row's face in the icon's place;
        // another file shows its own colour.
        EXPECT_EQ(screen.pixel(26, 150), c565(c.shown));
        EXPECT_TRUE(log.last_text(u"Emptied").has_value());
    }
}

TEST_F(SkinLayoutTest, ALongNumberKeepsItsEndInViewOnlyWithOptionOne)
{
    open_screen();
    auto& log = device->component<kivo::Gdi>().draw_log();
    // The same rect as st_Number in the panel file.
    const RECT box { 20, 200, 200, 240 };
    on_screen([] {
        HDC dc = GetDC(g_screen->hwnd);
        // A copy, so the screen's own static keeps its text.
        StaticInfo number = g_screen->number;
        number.text = u"12345678901234567890123";
        // Option 0 keeps a too-long text left aligned, running past the right edge. Option 1
        // aligns it right, so it runs past the left; a short text with option 1 stays left.
        DrawStaticText(dc, number, 0);
        number.text = u"98765432109876543210987";
        DrawStaticText(dc, number, 1);
        number.text = u"555";
        DrawStaticText(dc, number, 1);
        ReleaseDC(g_screen->hwnd, dc);
    });
    auto start_kept = log.last_text(u"12345678901234567890123");
    auto end_kept = log.last_text(u"98765432109876543210987");
    auto short_text = log.last_text(u"555");
    ASSERT_TRUE(start_kept && end_kept && short_text);
    EXPECT_EQ(start_kept->rect.left, box.left);
    EXPECT_GT(start_kept->rect.right, box.right);
    EXPECT_EQ(end_kept->rect.right, box.right);
    EXPECT_LT(end_kept->rect.left, box.left);
    // A text that fits stays where the skin aligns it.
    EXPECT_EQ(short_text->rect.left, box.left);
}

TEST_F(SkinLayoutTest, TheQuestionBoxAnswersThePressedButtonsNameAndIsRecorded)
{
    open_screen();
    auto& boxes = device->component<kivo::SkinBoxes>();
    // Runs the box synchronously, for the cases where a responder answers it at once.
    auto ask = [&] {
        on_screen([] {
            WCHAR answer[16] = u"old";
            g_screen->boxResult = ZolMessageBoxEx(answer, 16, box_file, u"Dial-up failed. Retry?", g_screen->hwnd);
            g_screen->boxAnswer = answer;
        });
    };

    // Answered by a tap: the screen below is disabled meanwhile and gets no click.
    std::function<void()> body = [] {
        WCHAR answer[16] = u"old";
        g_screen->boxResult = ZolMessageBoxEx(answer, 16, box_file, u"Dial-up failed. Retry?", g_screen->hwnd);
        g_screen->boxAnswer = answer;
    };
    // Posted, not sent, so the run returns while the box waits for a tap; body lives in the test's
    // scope throughout.
    PostMessage(m_screen.hwnd, run_on_screen, 0, reinterpret_cast<LPARAM>(&body));
    device->run_until_idle();
    auto png = shot("skinkit-question-box");
    // 125,176 is 35,110 in the panel, inside the Retry button (20 to 140, 80 to 130).
    EXPECT_EQ(at(png, 90 + 35, 66 + 110), c565(normal_face));
    EXPECT_FALSE(IsWindowEnabled(m_screen.hwnd));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].open);
    EXPECT_EQ(boxes.shown()[0].text, u"Dial-up failed. Retry?");
    EXPECT_EQ(boxes.shown()[0].file, box_file);
    EXPECT_TRUE(device->component<kivo::Gdi>().draw_log().last_text(u"Dial-up failed. Retry?").has_value());
    tap(90 + 220, 66 + 110);
    // A pressed button answers 1 and writes that button's name.
    EXPECT_EQ(m_screen.boxResult, 1);
    EXPECT_EQ(m_screen.boxAnswer, u"Cancel");
    EXPECT_TRUE(IsWindowEnabled(m_screen.hwnd));
    EXPECT_TRUE(m_screen.clicks.empty());

    // Answered by the responder, which names a button in any case.
    boxes.set_responder([](const kivo::SkinBoxRecord&) { return u"RETRY"; });
    ask();
    EXPECT_EQ(m_screen.boxResult, 1);
    EXPECT_EQ(m_screen.boxAnswer, u"Retry");

    // Closed without a button.
    boxes.set_responder([](const kivo::SkinBoxRecord&) { return u""; });
    // An empty answer from the responder leaves the box open, so it is found by class and closed;
    // that answers 0 and an empty name.
    PostMessage(m_screen.hwnd, run_on_screen, 0, reinterpret_cast<LPARAM>(&body));
    device->run_until_idle();
    HWND box = FindWindow(u"ZolMessageBoxEx", nullptr);
    ASSERT_NE(box, nullptr);
    PostMessage(box, WM_CLOSE, 0, 0);
    device->run_until_idle();
    EXPECT_EQ(m_screen.boxResult, 0);
    EXPECT_EQ(m_screen.boxAnswer, u"");

    auto shown = boxes.shown();
    // Every box shown is recorded with its answer; the third is closed without one and no longer
    // open.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].answer, u"Cancel");
    EXPECT_EQ(shown[1].answer, u"Retry");
    EXPECT_EQ(shown[2].answer, u"");
    EXPECT_FALSE(shown[2].open);
}

namespace {

// The template id the last tests register for this dialog.
constexpr UINT progress_template = 140;

// A dialog whose Cancel push button is drawn by Skinkit.
class ProgressDialog : public CDialog {
public:
    ProgressDialog()
        : CDialog(progress_template)
    {
    }
    // DDX ties m_cancel to the IDCANCEL control so GetBtnFromSetting can skin it.
    void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, IDCANCEL, m_cancel); }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The section is named in upper case, and the test appends [cancel] to the panel file.
        filled = GetBtnFromSetting(m_cancel, u"CANCEL", panel_file);
        return TRUE;
    }

    CBtnWnd m_cancel;
    BOOL filled = FALSE;
};

class ProgressApp : public CWinApp {
public:
    // The reference lets the test reach the dialog while DoModal runs; it returns to null when the
    // dialog ends.
    explicit ProgressApp(ProgressDialog*& seen)
        : m_seen(seen)
    {
    }
    BOOL InitInstance() override
    {
        ProgressDialog dialog;
        m_seen = &dialog;
        result = dialog.DoModal();
        m_seen = nullptr;
        // FALSE ends the application once the dialog is gone.
        return FALSE;
    }
    INT_PTR result = 0;

private:
    ProgressDialog*& m_seen;
};

} // namespace

TEST_F(SkinLayoutTest, ASkinnedPushButtonTakesItsLookFromItsSection)
{
    write_text(panel_file, std::string(panel_ini) + "[cancel]\nPic=Test\\button.bmp\nText=Cancel\n");
    HMODULE module = device->register_module(program_image);
    // One owner-drawn IDCANCEL button at 180,200 to 300,250.
    device->component<kivo::DialogTemplates>().add(module,
        { progress_template, WS_POPUP | WS_VISIBLE, 0, { 0, 0, 480, 272 }, u"progress",
            { { IDCANCEL, WC_BUTTON, u"Cancel", WS_VISIBLE | BS_OWNERDRAW, { 180, 200, 300, 250 }, 0 } }, true });
    ProgressDialog* dialog = nullptr;
    INT_PTR result = -1;
    device->programs().add(program_image, [&](std::u16string_view command_line) {
        ProgressApp app(dialog);
        int code = AfxWinMain(app, command_line);
        result = app.result;
        return code;
    });
    DWORD error = 0;
    ASSERT_TRUE(device->create_process(program_image, u"", error));
    device->run_until_idle();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->filled);
    auto png = shot("skinkit-push-button");
    // 185,225 lies inside the button, past its rounded corner.
    EXPECT_EQ(at(png, 185, 225), c565(normal_face));
    EXPECT_TRUE(device->component<kivo::Gdi>().draw_log().last_text(u"Cancel").has_value());

    dialog->m_cancel.EnableWindow(FALSE);
    device->run_until_idle();
    EXPECT_EQ(shot("skinkit-push-button-disabled").pixel_565(185, 225), c565(disabled_face));
    dialog->m_cancel.EnableWindow(TRUE);
    device->run_until_idle();
    // A tap on Cancel ends DoModal with IDCANCEL and clears the test's pointer.
    tap(240, 225);
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(SkinLayoutTest, ALayoutTakesItsListedButtonsInOrderWhateverItsCount)
{
    // Keys out of order, one past the count, one repeated (the first counts), and a count far
    // beyond the keys there are, which must not cost a lookup per number.
    write_text(u"\\NAND\\App\\BT\\skin\\default\\Test\\list.ini",
        "[list]\ncount=2000000000\nButton3=c\nbutton1=a\nButton1=b\nButton02=b\nButtonX=c\n"
        "[a]\nrect=0,0,10,10\n[b]\nrect=10,0,20,10\n[c]\nrect=20,0,30,10\n"
        "[short]\ncount=2\nButton1=a\nButton3=c\n");
    run_in_process([] {
        auto names = [](const char16_t* section) {
            CLayout layout;
            // A layout can be read with no window.
            EXPECT_TRUE(layout.InitLayout(u"\\NAND\\App\\BT\\skin\\default\\Test\\list.ini", section, nullptr));
            std::vector<std::u16string> result;
            CPtrList* list = layout.GetAllbtnList();
            for (POSITION at = list->GetHeadPosition(); at;)
                result.push_back(static_cast<LPCWSTR>(static_cast<CLayoutBtn*>(list->GetNext(at))->m_strName));
            return result;
        };
        // The first "button1=a" counts over "Button1=b", "Button02" counts as number 2, and
        // "ButtonX" has no number. The count of two billion admits all three.
        EXPECT_EQ(names(u"list"), (std::vector<std::u16string> { u"a", u"b", u"c" }));
        // With count 2, Button3 is beyond the count, and there is no Button2.
        EXPECT_EQ(names(u"short"), std::vector<std::u16string> { u"a" });
    });
}

TEST_F(SkinLayoutTest, AButtonReportsItsKindAndSectionAndIsFoundByEitherName)
{
    // A switch that also stands for a second button of another name, and an ordinary button.
    write_text(u"\\NAND\\App\\BT\\skin\\default\\Test\\names.ini",
        "[layout]\ncount=2\nButton1=btn_link\nButton2=btn_exit\n"
        "[btn_link]\nname=disconnect\nname2=Connect\nKind=1\nrect=0,0,10,10\n"
        "[btn_exit]\nname=exit\nrect=10,0,20,10\n");
    run_in_process([] {
        CLayout layout;
        ASSERT_TRUE(layout.InitLayout(u"\\NAND\\App\\BT\\skin\\default\\Test\\names.ini", u"layout", nullptr));
        CLayoutBtn* link = layout.FindButtonByName(u"DISCONNECT");
        ASSERT_NE(link, nullptr);
        // The second name finds the same button.
        EXPECT_EQ(layout.FindButtonByName(u"connect"), link);
        EXPECT_EQ(link->m_nKind, 1);
        EXPECT_EQ(std::u16string(link->GetSection()), u"btn_link");
        CLayoutBtn* exit = layout.FindButtonByName(u"exit");
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->m_nKind, 0);
        // A button without a second name is not found by an empty one.
        EXPECT_EQ(layout.FindButtonByName(u""), nullptr);
        // Neither an empty name nor the section's name finds a button.
        EXPECT_EQ(layout.FindButtonByName(u"btn_link"), nullptr);
    });
}

TEST_F(SkinLayoutTest, TheDeviceKeepsACopyOfEachLayoutsButtonsInStepUntilItsWindowGoes)
{
    open_screen();
    auto& published = device->component<kivo::SkinLayouts>();
    // Each button as "name left,top,right,bottom value enabled|disabled caption".
    auto buttons = [&] {
        std::vector<std::string> described;
        for (auto& layout : published.layouts()) {
            for (auto& b : layout.buttons) {
                described.push_back(kivo::to_utf8(b.name) + " " + std::to_string(b.rect.left) + "," + std::to_string(b.rect.top) + ","
                    + std::to_string(b.rect.right) + "," + std::to_string(b.rect.bottom) + " " + std::to_string(b.value)
                    + (b.disabled ? " disabled " : " enabled ") + kivo::to_utf8(b.caption));
            }
        }
        return described;
    };
    ASSERT_EQ(published.layouts().size(), 1u);
    EXPECT_EQ(published.layouts().front().owner, m_screen.hwnd);
    // The disabled button's caption comes from language id 101, and every value starts at 0.
    EXPECT_EQ(buttons(),
        (std::vector<std::string> {
            "Answer 20,60,140,110 0 enabled Answer",
            "Hangup 170,60,290,110 0 disabled Hang up",
            "Mute 320,60,440,110 0 enabled Mute",
            "data 20,130,460,170 0 enabled Alice Example",
        }));

    // Each way a button changes reaches the copy: enabling, values, captions set by the screen and
    // by a language change (a caption the screen set stays).
    on_screen([] {
        auto& layout = g_screen->layout;
        layout.FindButtonByName(u"Answer")->EnableWindow(FALSE);
        layout.FindButtonByName(u"Hangup")->EnableWindow(TRUE);
        layout.FindButtonByName(u"Mute")->SetValue(1);
        // A null file name with a caption changes only the caption.
        layout.FindButtonByName(u"data")->UpdateBtnInfo(static_cast<LPCWSTR>(nullptr), u"Bob", FALSE);
        SetLanguageFile(chinese_file);
        layout.UpdateLanguage();
    });
    EXPECT_EQ(buttons(),
        (std::vector<std::string> {
            "Answer 20,60,140,110 0 disabled 接聽",
            "Hangup 170,60,290,110 0 enabled 掛斷",
            "Mute 320,60,440,110 1 enabled 靜音",
            "data 20,130,460,170 0 enabled Bob",
        }));

    // A layout initialised again is a new one; one that failed to read has no buttons to show.
    on_screen([] { g_screen->layout.InitLayout(panel_file, u"no such layout", g_screen->hwnd); });
    // Initialising again drops the old copy; a section that fails to read publishes nothing.
    EXPECT_TRUE(published.layouts().empty());
    on_screen([] { g_screen->layout.InitLayout(panel_file, u"Button_layout", g_screen->hwnd); });
    EXPECT_EQ(buttons().size(), 4u);

    // The screen's window goes while its layout object and its program live on: its copy goes
    // with the window.
    DWORD thread = GetWindowThreadProcessId(m_screen.hwnd, nullptr);
    on_screen([] { DestroyWindow(g_screen->hwnd); });
    ASSERT_FALSE(IsWindow(m_screen.hwnd));
    EXPECT_TRUE(published.layouts().empty());
    // Cleared so the destructor posts nothing to the destroyed window.
    m_screen.hwnd = nullptr;
    PostThreadMessage(thread, WM_CLOSE, 0, 0);
}
