// 'tap-button' and 'expect button': Skinkit's layout buttons of the front window, found by name, on
// a small screen of two layouts whose buttons a script taps, and changes through the program.

#include "libraries/skinkit/Skinkit.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"
#include "platform/storage/ProgramImages.h"
#include "platform/storage/tests/DeviceFileFixtures.h"
#include "sim/Simulator.h"
#include "sim/tests/ScriptTest.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

constexpr const char16_t* screen_path = u"\\NAND\\App\\screen.exe";
constexpr const char16_t* screen_skin = u"\\NAND\\App\\screen.ini";
// The layout "bottom" is initialised before "top", so its "data" button is the first of the name.
constexpr const char* screen_ini = "[top]\ncount=2\nButton1=b_ok\nButton2=b_first\n"
                                   "[b_ok]\nname=OK\nrect=10,10,110,60\nText=Go\n"
                                   "[b_first]\nname=data\nrect=10,70,110,120\nText=First\n"
                                   "[bottom]\ncount=3\nButton1=b_second\nButton2=b_mute\nButton3=b_off\n"
                                   "[b_second]\nname=data\nrect=120,70,220,120\nText=Second\n"
                                   "[b_mute]\nname=Mute\nrect=120,10,220,60\nValues=2\nValue=1\nText=Mute\n"
                                   "[b_off]\nname=Off\nrect=230,10,330,60\nDisabled=1\nText=Off\n"
                                   "[strip]\ncount=1\nButton1=b_hangup\n"
                                   "[b_hangup]\nname=hangup\nrect=0,0,90,30\nText=End\n";
// What the screen does when a script posts it these.
constexpr UINT change_buttons = WM_APP + 1;
constexpr UINT open_cover = WM_APP + 2;
constexpr UINT destroy_screen = WM_APP + 3;
constexpr UINT open_strip = WM_APP + 4;

// "top" is made first, so that the order the layouts were initialised in is not that of their
// places in memory.
struct Layouts {
    CLayout top;
    CLayout bottom;
    CLayout strip;
};

// A window that stays on top with a layout of its own (a call's strip), passing the pointer to it.
LRESULT CALLBACK strip_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* layout = reinterpret_cast<CLayout*>(GetWindowLongPtr(hwnd, GWL_USERDATA));
    POINT point { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
    switch (message) {
    case WM_LBUTTONDOWN:
        layout->OnLButtonDown(UINT(wparam), point);
        return 0;
    case WM_LBUTTONUP:
        layout->OnLButtonUp(UINT(wparam), point);
        return 0;
    case WM_LAYOUTBTN_CLICK:
        OutputDebugString((u"strip clicked " + std::u16string(static_cast<LPCWSTR>(reinterpret_cast<CLayoutBtn*>(lparam)->m_strName)) + u"\r\n").c_str());
        return 1;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

LRESULT CALLBACK screen_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* layouts = reinterpret_cast<Layouts*>(GetWindowLongPtr(hwnd, GWL_USERDATA));
    POINT point { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
    switch (message) {
    case WM_LBUTTONDOWN:
        layouts->bottom.OnLButtonDown(UINT(wparam), point);
        layouts->top.OnLButtonDown(UINT(wparam), point);
        return 0;
    case WM_LBUTTONUP:
        layouts->bottom.OnLButtonUp(UINT(wparam), point);
        layouts->top.OnLButtonUp(UINT(wparam), point);
        return 0;
    case WM_LAYOUTBTN_CLICK: {
        auto* button = reinterpret_cast<CLayoutBtn*>(lparam);
        std::u16string line = u"clicked " + std::u16string(static_cast<LPCWSTR>(button->m_strName)) + u" " + button->GetCaption() + u"\r\n";
        OutputDebugString(line.c_str());
        return 1;
    }
    case change_buttons:
        layouts->top.FindButtonByName(u"OK")->EnableWindow(FALSE);
        layouts->bottom.FindButtonByName(u"Mute")->SetValue(0);
        layouts->bottom.FindButtonByName(u"data")->UpdateBtnInfo(static_cast<LPCWSTR>(nullptr), u"Renamed", TRUE);
        return 0;
    case open_cover: {
        // A window of its own over the button "OK" (screen 110,60 to 210,110), in front.
        WNDCLASS cover {};
        cover.lpfnWndProc = DefWindowProc;
        cover.lpszClassName = u"Cover";
        RegisterClass(&cover);
        HWND window = CreateWindowEx(0, u"Cover", u"cover", WS_POPUP | WS_VISIBLE, 110, 60, 100, 50, nullptr, nullptr, nullptr, nullptr);
        SetForegroundWindow(window);
        return 0;
    }
    case open_strip: {
        // On top at the screen's top left corner, clear of the screen's buttons, while the screen
        // stays the active window.
        WNDCLASS strip {};
        strip.lpfnWndProc = strip_proc;
        strip.lpszClassName = u"Strip";
        RegisterClass(&strip);
        HWND window = CreateWindowEx(WS_EX_TOPMOST, u"Strip", u"strip", WS_POPUP, 0, 0, 90, 30, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtr(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&layouts->strip));
        layouts->strip.InitLayout(screen_skin, u"strip", window);
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(hwnd);
        return 0;
    }
    case destroy_screen:
        // The layouts live on in the program after their window.
        DestroyWindow(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

// A screen at 100,50 whose client coordinates are not the screen's.
int screen_program(std::u16string_view)
{
    Layouts layouts;
    WNDCLASS screen {};
    screen.lpfnWndProc = screen_proc;
    screen.lpszClassName = u"Screen";
    RegisterClass(&screen);
    HWND hwnd = CreateWindowEx(0, u"Screen", u"screen", WS_POPUP, 100, 50, 360, 200, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtr(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&layouts));
    layouts.bottom.InitLayout(screen_skin, u"bottom", hwnd);
    layouts.top.InitLayout(screen_skin, u"top", hwnd);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0)
        DispatchMessage(&message);
    return 0;
}

struct SkinCommands : kivo::test::ScriptTest {
    // Boots, then starts the screen.
    void start_screen()
    {
        ASSERT_TRUE(run("boot\n")) << errors.str();
        ASSERT_EQ(kivo::test::write_device_file(screen_skin, screen_ini), 0u);
        simulator.device().programs().add(screen_path, screen_program);
        simulator.device().component<ProgramImages>().install();
        ASSERT_TRUE(run("start \\NAND\\App\\screen.exe\nexpect foreground screen\n")) << errors.str();
    }
};

} // namespace

TEST_F(SkinCommands, ButtonsAreTappedAndCheckedByNameInTheOrderTheirLayoutsWereInitialised)
{
    start_screen();
    EXPECT_TRUE(run("expect button data caption Second\n"
                    "expect button DATA 2 caption First\n"
                    "expect button data 3 absent\n"
                    "expect button ok enabled\n"
                    "expect button Mute value 1\n"
                    "expect button Off disabled\n"
                    "tap-button data 2\n"
                    "expect debug clicked data First\n"
                    "tap-button Data\n"
                    "expect debug clicked data Second\n"
                    // A disabled button is tapped too; the layout ignores it.
                    "tap-button Off\n"
                    "expect no-debug clicked\n"
                    // What the program changes shows.
                    "post screen WM_APP+1\n"
                    "expect button OK disabled\n"
                    "expect button Mute 1 value 0\n"
                    "expect button data caption \"Renamed\"\n"
                    "tap-button OK\n"
                    "expect no-debug clicked\n"))
        << errors.str();
}

TEST_F(SkinCommands, MistakesAndUnmetExpectationsSayWhatIsThere)
{
    expect_errors({
        { "tap-button OK", "has not been booted" },
        { "expect button OK enabled", "has not been booted" },
    });
    start_screen();
    ASSERT_TRUE(run("post screen WM_APP+1\n")) << errors.str();
    expect_errors({
        { "tap-button", "usage: tap-button NAME [N]" },
        { "tap-button data 0", "usage: tap-button NAME [N]" },
        { "tap-button data 1 2", "usage: tap-button NAME [N]" },
        { "expect button data", "usage: expect button NAME [N]" },
        { "expect button data 2", "usage: expect button NAME [N]" },
        { "expect button data shown", "usage: expect button NAME [N]" },
        { "expect button data value", "usage: expect button NAME [N]" },
        { "expect button data value high", "(V a number)" },
        { "expect button data caption Renamed twice", "usage: expect button NAME [N]" },
        { "expect button data enabled now", "usage: expect button NAME [N]" },
        { "tap-button Nothing", "no button \"Nothing\" in \"screen\" (its buttons: data, Mute, Off, OK)" },
        { "tap-button data 3", "no button \"data\" 3 in \"screen\"" },
        { "expect button Nothing enabled", "no button \"Nothing\" in \"screen\"" },
        { "expect button OK enabled", "expected button \"OK\" of \"screen\" enabled, found disabled" },
        { "expect button Mute value 1", "expected button \"Mute\" of \"screen\" with value 1, found 0" },
        { "expect button data caption Second", "expected button \"data\" of \"screen\" with caption \"Second\", found \"Renamed\"" },
        { "expect button data 2 caption first", "with caption \"first\", found \"First\"" },
        { "expect button OK absent", "expected no button \"OK\" in \"screen\", found one (disabled, value 0, caption \"Go\")" },
    });
}

TEST_F(SkinCommands, TheFrontWindowIsTheTopmostWithButtonsAndACoveredButtonIsNotTapped)
{
    start_screen();
    // The foreground has no layouts: the screen under it is the front window still, its buttons
    // tapped where the foreground leaves them in view.
    ASSERT_TRUE(run("post screen WM_APP+2\n"
                    "expect foreground cover\n"
                    "expect button OK enabled\n"))
        << errors.str();
    expect_errors({ { "tap-button OK", "the centre of button \"OK\", (160, 85), is covered by \"cover\"" } });
    ASSERT_TRUE(run("tap-button Mute\n"
                    "expect debug clicked Mute\n"))
        << errors.str();
    // A window gone takes its buttons along, though the program keeps its layouts.
    ASSERT_TRUE(run("post screen WM_APP+3\n"
                    "expect window screen absent\n"
                    "expect button OK absent\n"))
        << errors.str();
    expect_errors({ { "tap-button OK", "no button \"OK\": no window on the screen has Skinkit buttons" } });
}

TEST_F(SkinCommands, AWindowOnTopWithButtonsIsTheFrontWindowWhileAnotherIsActive)
{
    start_screen();
    ASSERT_TRUE(run("post screen WM_APP+4\n"
                    "expect foreground screen\n"
                    "expect button hangup caption End\n"
                    "expect button OK absent\n"
                    "tap-button hangup\n"
                    "expect debug strip clicked hangup\n"))
        << errors.str();
    expect_errors({ { "tap-button OK", "no button \"OK\" in \"strip\" (its buttons: hangup)" } });
}
