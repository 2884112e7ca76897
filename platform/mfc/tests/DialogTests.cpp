/*
 * Runs MFC-style programs as processes on a test device and checks how dialogs, frames and the
 * application object behave. Each test hands `start` an entry function, which registers it under
 * an image path and launches it with the command line "-h". The test then calls `run_until_idle`,
 * drives touch input or posts messages from outside, and runs until idle again. Results come back
 * through locals captured by reference, or through function-local statics when a local class must
 * reach them; each test resets those statics before starting its program.
 */
#include "platform/drivers/FrameBuffer.h"
#include "platform/gdi/Colour.h"
#include "platform/gdi/Gdi.h"
#include "platform/gwes/TouchInput.h"
#include "platform/gwes/WindowManager.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/mfc/MfcApi.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Broadcast to every top-level window; only a screen with no modal child running treats wparam 34
// as the signal to end.
constexpr UINT WM_KIVO_NOTIFY = WM_USER + 2043;
// Posted by a screen to itself so the child opens from its own modal loop, after OnInitDialog has
// returned.
constexpr UINT open_child = WM_APP + 1;
constexpr UINT screen_template = 100;
constexpr UINT buttons_template = 101;
// The same id ties the template's owner-drawn button to DDX_Control and to the BN_CLICKED check in
// OnCommand.
constexpr int buttons_bitmap_button = 1001;

// Adds both templates to the current device's DialogTemplates under the program's resource handle;
// each program calls this before its first DoModal on these ids.
void register_templates()
{
    auto& templates = Device::current().component<DialogTemplates>();
    // 320 x 180 dialog units fill the screen; the nested screens are smaller each time.
    templates.add(AfxGetResourceHandle(), { screen_template, WS_POPUP | WS_VISIBLE, 0, { 0, 0, 320, 180 }, u"screen", {}, false });
    // The test presses at (120, 20) expecting the owner-drawn button, and taps at (20, 20)
    // expecting the OK button.
    templates.add(AfxGetResourceHandle(),
        { buttons_template, WS_POPUP | WS_VISIBLE, 0, { 0, 0, 480, 272 }, u"buttons",
            { { IDOK, WC_BUTTON, u"OK", WS_VISIBLE | BS_PUSHBUTTON, { 10, 10, 90, 50 }, 0 },
                { buttons_bitmap_button, WC_BUTTON, u"", WS_VISIBLE | BS_OWNERDRAW, { 100, 10, 180, 50 }, 0 },
                { 1002, PROGRESS_CLASS, u"", WS_VISIBLE, { 10, 100, 210, 120 }, 0 } },
            true });
}

// A screen that opens the next one from a posted message, up to three deep; the innermost ends
// on the broadcast code 34, and each parent ends itself when its child did.
class NestedScreen : public CDialog {
public:
    // Every depth shares one results vector and one windows vector. Windows are therefore listed
    // in opening order, and results in the order the modal loops return.
    NestedScreen(int depth, CWnd* parent, std::vector<INT_PTR>& results, std::vector<HWND>& windows)
        : CDialog(screen_template, parent)
        , m_depth(depth)
        , m_results(results)
        , m_windows(windows)
    {
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The window is recorded in creation order, so windows[0] is depth 1 and windows[2] is the
        // innermost.
        m_windows.push_back(m_hWnd);
        // Each screen is a little smaller, so the one below shows at the edge.
        MoveWindow(m_depth * 20, m_depth * 20, 480 - m_depth * 40, 272 - m_depth * 40);
        // Shown before the child opens, which would keep it from ever going idle hidden.
        ShowWindow(SW_SHOW);
        // Only depths 1 and 2 open a child, which gives exactly three screens.
        if (m_depth < 3)
            PostMessage(open_child);
        return TRUE;
    }

    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override
    {
        // Counts presses on any screen; the test expects none to arrive while modal children
        // disable their owners.
        if (message == WM_LBUTTONDOWN)
            ++taps;
        // The child's DoModal runs a nested loop inside this handler. m_child_running stays set
        // for that whole time, so this screen ignores the broadcast.
        if (message == open_child) {
            NestedScreen child(m_depth + 1, this, m_results, m_windows);
            m_child_running = true;
            INT_PTR result = child.DoModal();
            m_child_running = false;
            m_results.push_back(result);
            // Trace: the innermost ends with 34, so depth 2 records 34 and ends with 102. Depth 1
            // then records 102 and ends with 101, which ScreensApp records, giving {34, 102, 101}.
            if (result == 34 || result > 100)
                EndDialog(100 + m_depth);
            return 0;
        }
        // All three screens receive the broadcast, but only the innermost has no child running.
        if (message == WM_KIVO_NOTIFY && wparam == 34 && !m_child_running) {
            EndDialog(34);
            return 0;
        }
        return CDialog::WindowProc(message, wparam, lparam);
    }

    // Shared by every instance and kept across tests, so the test resets it before starting.
    static inline int taps = 0;

private:
    int m_depth;
    std::vector<INT_PTR>& m_results;
    std::vector<HWND>& m_windows;
    bool m_child_running = false;
};

class ScreensApp : public CWinApp {
public:
    ScreensApp(std::vector<INT_PTR>& results, std::vector<HWND>& windows, bool& exited)
        : m_results(results)
        , m_windows(windows)
        , m_exited(exited)
    {
    }
    BOOL InitInstance() override
    {
        register_templates();
        NestedScreen main(1, nullptr, m_results, m_windows);
        m_results.push_back(main.DoModal());
        // A dialog-based program ends here; its ExitInstance still runs.
        return FALSE;
    }
    // Its return value becomes the process exit code that the test checks is 5.
    int ExitInstance() override
    {
        m_exited = true;
        return 5;
    }

private:
    std::vector<INT_PTR>& m_results;
    std::vector<HWND>& m_windows;
    bool& m_exited;
};

class MfcTest : public ::testing::Test {
protected:
    void SetUp() override { device = make_test_device(); }

    // Registers the entry under the image path, then creates the process with the command line
    // "-h"; a nonzero creation error fails the test but the process pointer is still returned.
    std::shared_ptr<Process> start(const std::u16string& image, std::function<int(std::u16string_view)> entry)
    {
        device->programs().add(image, std::move(entry));
        DWORD error = 0;
        auto process = device->create_process(image, u"-h", error);
        EXPECT_EQ(error, 0u);
        return process;
    }

    std::unique_ptr<Device> device;
};

} // namespace

using Dialogs = MfcTest;

TEST_F(Dialogs, NestedModalScreensEndInTurnFromOneBroadcast)
{
    std::vector<INT_PTR> results;
    std::vector<HWND> windows;
    bool exited = false;
    NestedScreen::taps = 0;
    auto process = start(u"\\NAND\\App\\Telvix.exe", [&](std::u16string_view command_line) {
        ScreensApp app(results, windows, exited);
        return AfxWinMain(app, command_line);
    });
    // By idle time all three screens are open, each waiting in its own modal loop.
    device->run_until_idle();
    ASSERT_EQ(windows.size(), 3u);
    // Each owner is disabled under its modal child; only the innermost takes input.
    EXPECT_FALSE(IsWindowEnabled(windows[0]));
    EXPECT_FALSE(IsWindowEnabled(windows[1]));
    EXPECT_TRUE(IsWindowEnabled(windows[2]));
    EXPECT_EQ(GetForegroundWindow(), windows[2]);
    auto& touch = device->component<TouchInput>();
    // Both taps land on the disabled outer screens, which start at (20, 20) and (40, 40); the
    // innermost starts at (60, 60).
    touch.tap(25, 25);
    touch.tap(45, 45);
    device->run_until_idle();
    EXPECT_EQ(NestedScreen::taps, 0);
    // Each tap is a press and a release, so two dropped taps make four dropped events.
    EXPECT_EQ(touch.dropped(), 4u);

    // Posted from the test rather than sent, so each screen handles it from its own loop.
    PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, 34, 0);
    device->run_until_idle();
    EXPECT_EQ(results, (std::vector<INT_PTR> { 34, 102, 101 }));
    for (HWND hwnd : windows)
        EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(exited);
    EXPECT_TRUE(process->ended());
    EXPECT_EQ(process->exit_code(), 5u);
}

namespace {

class ButtonsDialog : public CDialog {
public:
    explicit ButtonsDialog(CWnd* parent = nullptr)
        : CDialog(buttons_template, parent)
    {
    }
    void DoDataExchange(CDataExchange* exchange) override
    {
        DDX_Control(exchange, buttons_bitmap_button, m_button);
        DDX_Control(exchange, 1002, m_progress);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_button.LoadBitmaps(207, 208);
        m_progress.SetRange(0, 20);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wparam, LPARAM lparam) override
    {
        if (LOWORD(wparam) == buttons_bitmap_button && HIWORD(wparam) == BN_CLICKED) {
            ++clicks;
            m_progress.SetPos(m_progress.GetPos() + 5);
            return TRUE;
        }
        return CDialog::OnCommand(wparam, lparam);
    }
    void OnOK() override
    {
        // The last result given wins.
        EndDialog(5);
        EndDialog(7);
    }

    CBitmapButton m_button;
    CProgressCtrl m_progress;
    int clicks = 0;
};

} // namespace

// The message is sent from the test's thread while the dialog's thread waits in its modal loop.
// The test expects DoModal to return 7 and the window to be destroyed through the overridden
// DestroyWindow, without any further message arriving.
TEST_F(Dialogs, ADialogEndedByAMessageFromAnotherThreadEndsAtOnceThroughItsOwnDestroyWindow)
{
    // The message is served while the dialog's loop waits; ending must not wait for another one.
    constexpr UINT end_now = WM_APP + 2;
    class Ending : public CDialog {
    public:
        explicit Ending(HWND& destroyed)
            : CDialog(screen_template)
            , m_destroyed(destroyed)
        {
        }
        LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override
        {
            if (message != end_now)
                return CDialog::WindowProc(message, wparam, lparam);
            EndDialog(static_cast<int>(wparam));
            return 0;
        }
        // A dialog stops what it started here, so the modal end must come through it.
        BOOL DestroyWindow() override
        {
            m_destroyed = m_hWnd;
            return CDialog::DestroyWindow();
        }

    private:
        HWND& m_destroyed;
    };
    INT_PTR result = -1;
    HWND destroyed = nullptr;
    start(u"\\Windows\\ending.exe", [&](std::u16string_view) {
        register_templates();
        Ending dialog(destroyed);
        result = dialog.DoModal();
        return 0;
    });
    device->run_until_idle();
    HWND window = FindWindow(nullptr, u"screen");
    ASSERT_NE(window, nullptr);
    SendMessage(window, end_now, 7, 0);
    device->run_until_idle();
    EXPECT_EQ(result, 7);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(destroyed, window);
}

TEST_F(Dialogs, ADialogThatEndsAndOpensTheNextScreenLeavesTheScreenAtOnce)
{
    // A detail screen ends itself and calls back from the same handler: its loop ends only when the
    // handler returns, after the call screen, which must not show the ended detail behind it.
    constexpr UINT open_detail = WM_APP + 3;
    constexpr UINT call_back = WM_APP + 4;
    constexpr UINT call_template = 102;
    constexpr COLORREF main_colour = RGB(0, 0, 255);
    constexpr COLORREF detail_colour = RGB(255, 0, 0);
    constexpr COLORREF call_colour = RGB(0, 255, 0);
    // A local class cannot use the enclosing function's automatic variables, so the window handles
    // and the result live in statics.
    static HWND s_main;
    static HWND s_detail;
    static HWND s_call;
    static INT_PTR s_detail_result;
    s_main = s_detail = s_call = nullptr;
    s_detail_result = -1;
    // The drawing layer joins the window system as it is made.
    device->component<Gdi>();
    // Its pixels show which screen is on top; each screen erases itself in its own colour.
    auto& screen = device->component<FrameBuffer>();
    class Painted : public CDialog {
    public:
        Painted(UINT template_id, COLORREF colour, HWND& window)
            : CDialog(template_id)
            , m_colour(colour)
            , m_window(window)
        {
        }
        BOOL OnInitDialog() override
        {
            m_window = m_hWnd;
            return CDialog::OnInitDialog();
        }
        // Fills the whole client area with this screen's colour, so one pixel read tells the
        // screens apart.
        BOOL OnEraseBkgnd(CDC* dc) override
        {
            CRect client;
            GetClientRect(client);
            dc->FillSolidRect(client, m_colour);
            return TRUE;
        }
        LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override
        {
            if (message == open_detail) {
                // s_detail_result stays -1 until the detail's modal loop returns.
                Painted detail(screen_template, detail_colour, s_detail);
                s_detail_result = detail.DoModal();
                return 0;
            }
            if (message == call_back) {
                // Ends the detail first, but its loop cannot return until this handler does, which
                // happens only after the call's DoModal.
                EndDialog(IDOK);
                Painted call(call_template, call_colour, s_call);
                call.DoModal();
                return 0;
            }
            return CDialog::WindowProc(message, wparam, lparam);
        }

    private:
        COLORREF m_colour;
        HWND& m_window;
    };
    // Another program's screen lies below: the activation the ended detail gives up goes to its
    // owner, not there.
    start(u"\\Windows\\home.exe", [](std::u16string_view) {
        WNDCLASS home {};
        home.lpfnWndProc = DefWindowProc;
        home.hbrBackground = CreateSolidBrush(RGB(128, 128, 128));
        home.lpszClassName = u"Home";
        RegisterClass(&home);
        CreateWindowEx(0, u"Home", u"home", WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr, nullptr, nullptr);
        MSG message;
        while (GetMessage(&message, nullptr, 0, 0) > 0)
            DispatchMessage(&message);
        return 0;
    });
    device->run_until_idle();
    start(u"\\NAND\\App\\BT\\Voxlane.exe", [&](std::u16string_view) {
        register_templates();
        Device::current().component<DialogTemplates>().add(
            AfxGetResourceHandle(), { call_template, WS_POPUP | WS_VISIBLE, 0, { 120, 60, 360, 212 }, u"calling", {}, true });
        Painted main(screen_template, main_colour, s_main);
        main.DoModal();
        return 0;
    });
    device->run_until_idle();
    ASSERT_NE(s_main, nullptr);
    PostMessage(s_main, open_detail, 0, 0);
    device->run_until_idle();
    ASSERT_NE(s_detail, nullptr);
    EXPECT_EQ(screen.pixel(10, 10), rgb565_of_colorref(detail_colour));

    PostMessage(s_detail, call_back, 0, 0);
    device->run_until_idle();
    ASSERT_NE(s_call, nullptr);
    // The detail's loop still runs, but the screen shows the main screen around the call.
    EXPECT_EQ(s_detail_result, -1);
    EXPECT_TRUE(IsWindow(s_detail));
    EXPECT_FALSE(IsWindowVisible(s_detail));
    EXPECT_EQ(GetForegroundWindow(), s_call);
    EXPECT_EQ(screen.pixel(10, 10), rgb565_of_colorref(main_colour));
    EXPECT_EQ(screen.pixel(240, 136), rgb565_of_colorref(call_colour));

    // Ends the call's modal loop. The detail's handler then returns, and the detail's own loop
    // ends with IDOK.
    PostMessage(s_call, WM_COMMAND, IDCANCEL, 0);
    device->run_until_idle();
    EXPECT_EQ(s_detail_result, IDOK);
    EXPECT_FALSE(IsWindow(s_detail));
    EXPECT_TRUE(IsWindowEnabled(s_main));
    EXPECT_EQ(GetForegroundWindow(), s_main);
    EXPECT_EQ(screen.pixel(240, 136), rgb565_of_colorref(main_colour));
    // Ends the main screen so the program can return.
    PostMessage(s_main, WM_COMMAND, IDCANCEL, 0);
    device->run_until_idle();
}

TEST_F(Dialogs, TemplateControlsAreBoundAndButtonsClickOnReleaseInside)
{
    INT_PTR result = 0;
    ButtonsDialog* dialog = nullptr;
    int clicks = 0;
    bool still_bound = true;
    start(u"\\app.exe", [&](std::u16string_view) {
        register_templates();
        ButtonsDialog screen;
        // Valid only while DoModal runs; cleared before the object goes out of scope.
        dialog = &screen;
        result = screen.DoModal();
        clicks = screen.clicks;
        still_bound = screen.m_progress.m_hWnd != nullptr;
        dialog = nullptr;
        return 0;
    });
    device->run_until_idle();
    ASSERT_NE(dialog, nullptr);
    auto& touch = device->component<TouchInput>();
    // While pressed, the bitmap button shows its second bitmap, 208.
    touch.press(120, 20);
    device->run_until_idle();
    EXPECT_EQ(dialog->m_button.CurrentBitmapId(), 208u);
    // A release inside the button clicks it, adding 5 to the progress bar.
    touch.release(120, 20);
    touch.press(120, 20);
    // This second press is dragged out and released at (300, 200), so no click follows; the
    // position stays at 5 and clicks ends at 1.
    touch.move(300, 200);
    touch.release(300, 200);
    device->run_until_idle();
    EXPECT_EQ(dialog->m_button.CurrentBitmapId(), 207u);
    EXPECT_EQ(dialog->m_progress.GetPos(), 5);
    int low = 0;
    int high = 0;
    dialog->m_progress.GetRange(low, high);
    EXPECT_EQ(high, 20);
    // Taps OK, so OnOK calls EndDialog twice and DoModal returns the later 7.
    touch.tap(20, 20);
    device->run_until_idle();
    EXPECT_EQ(result, 7);
    EXPECT_EQ(clicks, 1);
    // The controls let go of their windows with the dialog.
    EXPECT_FALSE(still_bound);
}

TEST_F(Dialogs, AScreenThatStartsHiddenStaysHiddenAndWorkerThreadsRunTheirOwnDialogs)
{
    static HWND s_worker_dialog;
    static INT_PTR s_worker_result;
    s_worker_dialog = nullptr;
    s_worker_result = 0;
    class Hidden : public CDialog {
    public:
        Hidden()
            : CDialog(screen_template)
        {
            m_bStartHidden = TRUE;
        }
        BOOL OnInitDialog() override
        {
            s_worker_dialog = m_hWnd;
            return TRUE;
        }
    };
    start(u"\\app.exe", [&](std::u16string_view) {
        register_templates();
        // The worker thread runs its own modal loop while the main thread blocks until the worker
        // ends.
        HANDLE worker = CreateThread(
            nullptr, 0,
            [](LPVOID) -> DWORD {
                Hidden dialog;
                s_worker_result = dialog.DoModal();
                return 0;
            },
            nullptr, 0, nullptr);
        WaitForSingleObject(worker, INFINITE);
        CloseHandle(worker);
        return 0;
    });
    device->run_until_idle();
    ASSERT_NE(s_worker_dialog, nullptr);
    EXPECT_FALSE(IsWindowVisible(s_worker_dialog));
    // Closing a dialog cancels it.
    PostMessage(s_worker_dialog, WM_CLOSE, 0, 0);
    device->run_until_idle();
    EXPECT_EQ(s_worker_result, IDCANCEL);
    EXPECT_FALSE(IsWindow(s_worker_dialog));
}

namespace {

// Records every message its window procedure receives and answers WM_APP with 42. Its destructor
// sets the shared flag, which shows the frame deleted itself.
class MainFrame : public CFrameWnd {
public:
    explicit MainFrame(std::vector<UINT>& seen, bool& deleted)
        : m_seen(seen)
        , m_deleted(deleted)
    {
    }
    ~MainFrame() override { m_deleted = true; }
    // Forces a visible 200 by 100 popup whatever the caller asked for.
    BOOL PreCreateWindow(CREATESTRUCT& create) override
    {
        create.style = WS_POPUP | WS_VISIBLE;
        create.cx = 200;
        create.cy = 100;
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override
    {
        m_seen.push_back(message);
        if (message == WM_APP)
            return 42;
        return CFrameWnd::WindowProc(message, wparam, lparam);
    }
    int OnCreate(LPCREATESTRUCT create) override
    {
        created = true;
        return CFrameWnd::OnCreate(create);
    }
    bool created = false;

private:
    std::vector<UINT>& m_seen;
    bool& m_deleted;
};

} // namespace

TEST_F(Dialogs, AFrameSeesEveryMessageFirstAndDeletesItselfWithItsWindow)
{
    std::vector<UINT> seen;
    bool deleted = false;
    bool created = false;
    LRESULT answer = 0;
    RECT centred {};
    start(u"\\frame.exe", [&](std::u16string_view) {
        // Heap-allocated and never deleted here; DestroyWindow is expected to delete it, so it is
        // not used afterwards.
        auto* frame = new MainFrame(seen, deleted);
        if (!frame->Create(nullptr, u"hubscreen"))
            return 1;
        created = frame->created;
        // The title is given in upper case, so finding the window depends on a case-insensitive
        // title match.
        answer = ::SendMessage(FindWindow(nullptr, u"HUBSCREEN"), WM_APP, 0, 0);
        // Centred on the 480 by 272 screen: (480 - 200) / 2 = 140 and (272 - 100) / 2 = 86.
        frame->CenterWindow();
        frame->GetWindowRect(&centred);
        frame->DestroyWindow();
        return 0;
    });
    device->run_until_idle();
    EXPECT_TRUE(created);
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(centred.left, 140);
    EXPECT_EQ(centred.top, 86);
    EXPECT_TRUE(deleted);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), WM_CREATE);
    EXPECT_EQ(seen.back(), WM_NCDESTROY);
}

TEST_F(Dialogs, TheWaitCursorAndTheApplicationsSettingsAreKept)
{
    std::u16string command_line;
    CWinApp* seen = nullptr;
    std::vector<HCURSOR> cursors;
    class App : public CWinApp {
    public:
        BOOL InitInstance() override
        {
            SetRegistryKey(u"Local AppWizard-Generated Applications");
            SetDialogBkColor();
            // Nested twice. The history expects wait three times, because the first End restores
            // the wait cursor while the outer Begin still holds, and the second End restores the
            // arrow.
            BeginWaitCursor();
            BeginWaitCursor();
            EndWaitCursor();
            EndWaitCursor();
            return FALSE;
        }
    };
    start(u"\\app.exe", [&](std::u16string_view line) {
        App app;
        // Records whether the app object made itself current as soon as it was built, before
        // AfxWinMain ran.
        seen = AfxGetApp() == &app ? &app : nullptr;
        int code = AfxWinMain(app, line);
        command_line = app.m_lpCmdLine;
        EXPECT_EQ(std::u16string(app.m_pszRegistryKey), u"Local AppWizard-Generated Applications");
        // The value SetDialogBkColor stores when called with no arguments.
        EXPECT_EQ(app.m_dialog_background, 0x00C0C0C0u);
        return code;
    });
    device->run_until_idle();
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(command_line, u"-h");
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    auto history = device->component<WindowManager>().cursor_history();
    EXPECT_EQ(history, (std::vector<HCURSOR> { wait, wait, wait, arrow }));
}
