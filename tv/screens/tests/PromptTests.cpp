// The exit prompt and the two warning overlays as the program runs them, over the default
// multiplexes: the prompt's answers and the home screen's close codes, the card warning that only a
// write-protected card brings up, and the tuner warning whose button ends the program.

#include "tv/core/tests/TelvixTest.h"

#include "platform/drivers/BacklightDriver.h"
#include "platform/gwes/TouchInput.h"
#include "platform/kernel/SimThread.h"
#include "platform/storage/Volumes.h"
#include "tv/screens/CCardWarnDlg.h"
#include "tv/screens/CTunerWarnDlg.h"
#include "tv/screens/PromptResources.h"

#include <memory>
#include <utility>

namespace telvix_test {
namespace {

inline constexpr const char16_t* fake_navi_image = u"\\SDMMC\\KivoNavi\\FakeNavi.exe";

// The prompt taps fall inside the button rectangles checked in the first test: (289,179) inside
// OK's {242,165,336,193} and (189,179) inside Cancel's {142,165,236,193}. FULL_SCREEN is the 480
// by 272 area an overlay must cover to count as shown.
constexpr POINT PROMPT_OK { 289, 179 };
constexpr POINT PROMPT_CANCEL { 189, 179 };
constexpr POINT OVERLAY_OK { 421, 219 };
constexpr RECT FULL_SCREEN { 0, 0, 480, 272 };

class Prompts : public TelvixTest {
public:
    // Overlays are built for every test. The fake navigation image is registered so a test can
    // launch it as a window program titled NAVI_WINDOW_TITLE.
    Prompts()
    {
        g_screens.built_overlays = true;
        device->programs().add(fake_navi_image, [](std::u16string_view) {
            return kivo::test::run_window_program(u"FakeNavi", DefWindowProc, NAVI_WINDOW_TITLE);
        });
    }

    // Starts without a channel list, the search declined: playback is set up with no service.
    void start_in(int language)
    {
        // Resetting g_screens also clears built_overlays, so it is set again on the next line.
        // Only the exit screen is listed as real.
        g_screens = {};
        g_screens.built_overlays = true;
        g_screens.real = { TvScreen::Exit };
        DtvParm parm = DtvParm::defaults();
        parm.language = language;
        write_parm(parm);
        // With the information file deleted the program starts with no channel list.
        DeleteFile(cInformation::mpszInformationFileName);
        start(2000);
        ASSERT_TRUE(running());
    }

    // Press and release are separate events with 50 ms between them, and the device runs until
    // idle after each one. The press is handled before the release arrives.
    void tap(POINT at)
    {
        auto& touch = device->component<kivo::TouchInput>();
        touch.press(at.x, at.y);
        device->run_until_idle();
        pass(50);
        touch.release(at.x, at.y);
        device->run_until_idle();
    }

    // The object behind a window of the program.
    template<typename T>
    T* object_of(HWND hwnd)
    {
        T* result = nullptr;
        // The lookup runs inside the program's context. dynamic_cast leaves the result null when
        // the window's object is not a T, so callers assert on null.
        in_program([&] { result = dynamic_cast<T*>(device->component<kivo::HandleMaps>().window(hwnd, true)); });
        return result;
    }

    bool shown_full_screen_on_top(HWND overlay)
    {
        RECT place {};
        GetWindowRect(overlay, &place);
        // All three must hold: visible, exactly FULL_SCREEN, and the WS_EX_TOPMOST extended style.
        return IsWindowVisible(overlay) && EqualRect(&place, &FULL_SCREEN) && (GetWindowLong(overlay, GWL_EXSTYLE) & WS_EX_TOPMOST);
    }
    // Whether the last blit of the bitmap went to the point since the log was last cleared.
    bool drawn_at(UINT bitmap, int x, int y)
    {
        auto blit = device->component<kivo::Gdi>().draw_log().last_bitmap(bitmap);
        // A blit recorded without painted pixels does not count, nor does one at another point.
        return blit && blit->rect.left == x && blit->rect.top == y && blit->painted;
    }
    void clear_draw_log() { device->component<kivo::Gdi>().draw_log().clear(); }

    bool backlight_off_allowed() { return device->component<kivo::BacklightDriver>().state().backlight_off_allowed; }
};

TEST_F(Prompts, TheExitPromptShowsItsQuestionOverThePictureInTheLanguage)
{
    struct Case {
        int language;
        const char16_t* title;
        const char16_t* question;
    };
    const Case cases[] = {
        { 0, u"警告", u"您確定要離開數位電視嗎?" },
        { 1, u"Warning", u"Are you sure to exit DTV?" },
    };
    // Each case starts a fresh program in its language and dismisses the prompt with Cancel before
    // closing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        start_in(c.language);
        // The log is cleared after start-up, so what follows is only what the prompt draws.
        clear_draw_log();
        PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_EXIT, 0);
        device->run_until_idle();
        auto& log = device->component<kivo::Gdi>().draw_log();
        auto question = log.last_text(c.question);
        ASSERT_TRUE(question);
        // The question's box starts at x 142, the same left edge as the Cancel button below it.
        EXPECT_EQ(question->rect.left, 142);
        EXPECT_EQ(question->rect.top, 130);
        EXPECT_TRUE(question->painted);
        ASSERT_TRUE(log.last_text(c.title));
        EXPECT_TRUE(drawn_at(IDB_PANEL, 130, 71));
        // The buttons where the prompt's layout puts them: OK right of Cancel.
        HWND prompt = GetForegroundWindow();
        RECT ok {}, cancel {};
        GetWindowRect(GetDlgItem(prompt, IDOK), &ok);
        GetWindowRect(GetDlgItem(prompt, IDCANCEL), &cancel);
        const RECT ok_place { 242, 165, 336, 193 }, cancel_place { 142, 165, 236, 193 };
        EXPECT_TRUE(EqualRect(&ok, &ok_place));
        EXPECT_TRUE(EqualRect(&cancel, &cancel_place));
        tap(PROMPT_CANCEL);
        close();
    }
}

TEST_F(Prompts, TheExitPromptsOkLeavesTelevisionCancelStaysAndCloseCodesExit)
{
    struct Case {
        const char* name;
        std::function<void()> answer;
        INT_PTR result;
        bool ends;
        const char* main_result; // how the main dialog ended
    };
    const Case cases[] = {
        { "OK", [&] { tap(PROMPT_OK); }, IDOK, true, "[DTV] main dialog ended with 1" },
        { "Cancel", [&] { tap(PROMPT_CANCEL); }, IDCANCEL, false, nullptr },
        // The home screen's close codes reach every window; the overlays take no notice.
        { "USB connected", [&] { PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_USB_CONNECTED, 0); }, MSG_EXIT, true,
            "[DTV] main dialog ended with 28351" },
        { "close", [&] { PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_CLOSE, 0); }, MSG_EXIT, true,
            "[DTV] main dialog ended with 28351" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The home screen's message record and the answered results are cleared, so each case
        // counts only its own messages. The home screen starts before the program so it can
        // receive APP_CLOSED.
        g_home.clear();
        g_screens.answered.clear();
        start_home();
        start_in(1);
        PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_EXIT, 0);
        device->run_until_idle();
        CTelvixDlg* main = dialog();
        ASSERT_NE(main, nullptr);
        // The flag is 1 while the prompt is up, and the Cancel case checks it drops back to 0.
        EXPECT_EQ(main->m_bExitPromptOpen, 1);
        c.answer();
        // For Cancel the program keeps running, so this wait runs out its full 3000 ms.
        device->run_until([&] { return !running(); }, 3000);
        // Exactly one built result is expected, the prompt's own answer.
        ASSERT_EQ(built_results().size(), 1u);
        EXPECT_EQ(built_results()[0].second, c.result);
        EXPECT_EQ(running(), !c.ends);
        // The home screen hears of the end once, as of every end of the program.
        EXPECT_EQ(home_messages(WM_KIVO_NOTIFY, APP_CLOSED).size(), c.ends ? 1u : 0u);
        if (c.ends) {
            EXPECT_TRUE(debug_written(c.main_result));
            EXPECT_FALSE(key_exists(u"SOFTWARE\\Microsoft\\DirectShow")) << "torn down by CloseDtv";
        } else {
            EXPECT_EQ(main->m_bExitPromptOpen, 0);
            EXPECT_EQ(GetForegroundWindow(), window());
            close();
        }
        // The home screen is closed after each case so the next start_home begins a new one.
        PostMessage(FindWindow(nullptr, HOME_WINDOW_TITLE), WM_CLOSE, 0, 0);
        device->run_until_idle();
    }
}

TEST_F(Prompts, RecallOnAWriteProtectedCardBringsUpTheCardWarningAndItsOkPutsItAway)
{
    start_in(0);
    // The card overlay exists from start-up but stays hidden until it is needed.
    HWND overlay = FindWindow(nullptr, CARD_WARNING_TITLE);
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(IsWindowVisible(overlay));
    // Only the write-protected card makes IDC_RECALL bring the overlay up.
    device->component<kivo::Volumes>().set_card_write_protected(true);
    clear_draw_log();
    PostMessage(window(), WM_COMMAND, CTelvixDlg::IDC_RECALL, 0);
    device->run_until_idle();

    EXPECT_TRUE(shown_full_screen_on_top(overlay));
    auto* card = object_of<CCardWarnDlg>(overlay);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->m_bShown, 1);
    EXPECT_TRUE(drawn_at(IDB_CARD_WARNING_BACKGROUND, 0, 0));
    EXPECT_TRUE(drawn_at(CARD_WRITE_PROTECTED, 80, 60));
    EXPECT_TRUE(IsWindowVisible(card->m_btnOk.m_hWnd));
    EXPECT_FALSE(backlight_off_allowed()) << "television holds the backlight on";

    // OK hides the overlay and clears m_bShown. The program keeps running.
    tap(OVERLAY_OK);
    EXPECT_FALSE(IsWindowVisible(overlay));
    EXPECT_EQ(card->m_bShown, 0);
    EXPECT_TRUE(backlight_off_allowed()) << "the overlay's click lets the backlight go off again";
    EXPECT_TRUE(running());
    close();
}

TEST_F(Prompts, ACardWarningForAnotherReasonIsOnlyKeptForTheNextPaint)
{
    struct Case {
        LPARAM reason;
        bool image;  // the reason has an image of its own
        bool button; // the OK button shows with it
    };
    const Case cases[] = {
        { CARD_NO_CARD, true, false },
        { CARD_ERROR, true, true },
        { CARD_NO_NAVIGATION, true, false },
        { CARD_FULL, true, true },
        { 303, false, true },
    };
    // The overlay's starting warning is CARD_WRITE_PROTECTED. Every case below ends with the
    // overlay hidden by IDOK.
    start_in(1);
    HWND overlay = FindWindow(nullptr, CARD_WARNING_TITLE);
    auto* card = object_of<CCardWarnDlg>(overlay);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->m_nWarning, CARD_WRITE_PROTECTED) << "from the start";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Hidden, the reason is only kept.
        PostMessage(overlay, WM_DTV_SHOW_CARD_WARNING, CCardWarnDlg::SHOW_WPARAM, c.reason);
        device->run_until_idle();
        EXPECT_FALSE(IsWindowVisible(overlay));
        EXPECT_EQ(card->m_nWarning, c.reason);
        // Up for a write-protected card, then the reason comes: the next paint shows it.
        PostMessage(overlay, WM_DTV_SHOW_CARD_WARNING, CCardWarnDlg::SHOW_WPARAM, CARD_WRITE_PROTECTED);
        PostMessage(overlay, WM_DTV_SHOW_CARD_WARNING, CCardWarnDlg::SHOW_WPARAM, c.reason);
        device->run_until_idle();
        clear_draw_log();
        // The forced repaint is the first paint since the log was cleared, so the entries show
        // what the new reason draws.
        RedrawWindow(overlay, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        device->run_until_idle();
        EXPECT_TRUE(drawn_at(IDB_CARD_WARNING_BACKGROUND, 0, 0));
        // Reason 303 has no image, so nothing is blitted at (80,60) for it.
        EXPECT_EQ(drawn_at(static_cast<UINT>(c.reason), 80, 60), c.image);
        EXPECT_FALSE(device->component<kivo::Gdi>().draw_log().last_bitmap(CARD_WRITE_PROTECTED)) << "not the old image";
        EXPECT_EQ(IsWindowVisible(card->m_btnOk.m_hWnd) != FALSE, c.button);
        // SendMessage delivers the OK at once and hides the overlay before the next case.
        SendMessage(overlay, WM_COMMAND, IDOK, 0);
        device->run_until_idle();
        EXPECT_FALSE(IsWindowVisible(overlay));
    }
    // A show message without the card's wParam is not the overlay's.
    PostMessage(overlay, WM_DTV_SHOW_CARD_WARNING, 0, CARD_WRITE_PROTECTED);
    device->run_until_idle();
    EXPECT_FALSE(IsWindowVisible(overlay));
    EXPECT_NE(card->m_nWarning, CARD_WRITE_PROTECTED);
    close();
}

TEST_F(Prompts, TheTunerWarningComesAfterTwentySecondsAndItsOkEndsTheProgram)
{
    for (bool navigation : { false, true }) {
        SCOPED_TRACE(navigation ? "navigation running" : "no navigation");
        g_home.clear();
        g_screens = {};
        g_screens.built_overlays = true;
        // Both tuner flags are false, which the warning's background and IDB_TUNER_NOT_READY image
        // go with.
        kit.set_tuner(false, false);
        start_home();
        if (navigation)
            start_program(fake_navi_image);
        const std::string stored_list = "a list kept from an earlier run";
        // A stored list is written so the test can check it survives the program's end unchanged.
        write_file(cInformation::mpszInformationFileName, stored_list);
        // 19.5 s after start the overlay is still hidden. The 2 s pass below crosses the 20 s mark
        // where it appears.
        start(19500);
        HWND overlay = FindWindow(nullptr, TUNER_WARNING_TITLE);
        ASSERT_TRUE(overlay);
        EXPECT_FALSE(IsWindowVisible(overlay)) << "not before the start watchdog";
        clear_draw_log();
        pass(2000);
        EXPECT_TRUE(shown_full_screen_on_top(overlay));
        EXPECT_TRUE(drawn_at(IDB_TUNER_WARNING_BACKGROUND, 0, 0));
        EXPECT_TRUE(drawn_at(IDB_TUNER_NOT_READY, 80, 60));

        // The program's other threads (the channel thread among them), to see that each ends on
        // its own rather than killed as the process ends after its main thread.
        std::vector<std::shared_ptr<kivo::SimThread>> threads;
        auto process = device->find_process(telvix_image_path);
        ASSERT_TRUE(process);
        // Index 0 is skipped, as the main thread. Each remaining thread is checked after the end
        // to confirm it finished on its own.
        threads.assign(process->threads().begin() + 1, process->threads().end());
        ASSERT_FALSE(threads.empty());

        tap(OVERLAY_OK);
        // The overlay's OK ends the program, and the wait allows up to 5000 ms.
        device->run_until([&] { return !running(); }, 5000);
        EXPECT_FALSE(running());
        EXPECT_EQ(read_file(cInformation::mpszInformationFileName), stored_list);
        EXPECT_FALSE(key_exists(u"SOFTWARE\\Microsoft\\DirectShow"));
        for (auto& thread : threads)
            EXPECT_FALSE(thread->kill_requested()) << "left running at the end: " << thread->describe();
        auto shows = home_messages(WM_KIVO_NOTIFY, APP_SHOW_NAVI);
        // APP_SHOW_NAVI goes to the home screen only when navigation was running, with lparam 0.
        // APP_CLOSED goes once in both cases.
        ASSERT_EQ(shows.size(), navigation ? 1u : 0u);
        if (navigation) {
            EXPECT_EQ(shows[0].lparam, 0);
        }
        EXPECT_EQ(home_messages(WM_KIVO_NOTIFY, APP_CLOSED).size(), 1u);
        if (navigation) {
            // The fake navigation window and the home screen are closed so the next iteration
            // starts from nothing.
            PostMessage(FindWindow(nullptr, NAVI_WINDOW_TITLE), WM_CLOSE, 0, 0);
            device->run_until_idle();
        }
        PostMessage(FindWindow(nullptr, HOME_WINDOW_TITLE), WM_CLOSE, 0, 0);
        device->run_until_idle();
    }
}

} // namespace
} // namespace telvix_test
