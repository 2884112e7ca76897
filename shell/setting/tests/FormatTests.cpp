// The card format: the question, the progress page with its second question and the format on
// its worker thread, the notices of a missing and a write-protected card, the low battery, a
// failed format, and the closing codes while the pages run.

#include "shell/setting/tests/SettingTest.h"

#include "platform/kernel/Scheduler.h"
#include "platform/storage/StorageManager.h"
#include "platform/storage/Volumes.h"
#include "shell/setting/ChoicePictures.h"
#include "shell/setting/FormatResources.h"

#include "platform/gdi/tests/ScreenshotPixels.h"

namespace kivo::test {
namespace {

// Each tap point lies inside its control, offset from the control's top-left corner. The answers
// sit 43 across and 28 down from their pictures' corners. The page buttons sit 34 across and 20
// down from theirs.
constexpr POINT format_button { 240, 155 };
constexpr POINT yes_button { format_yes_x + 43, format_answer_y + 28 };
constexpr POINT no_button { format_no_x + 43, format_answer_y + 28 };
// The back button's corner (405, 215) is the one the page tests check for IDCANCEL, so this tap is
// the question's Cancel.
constexpr POINT back_button { 405 + 34, 215 + 20 };
constexpr POINT notice_ok { notice_ok_x + 34, notice_ok_y + 20 };
// The card file is written before every case, and whether it is still there afterwards tells
// whether the card was really formatted.
constexpr const char16_t* card_file = u"\\SDMMC\\keep.txt";

class CardFormat : public SettingTest {
public:
    // The file is put at construction, so single-case tests begin with it. Table tests call
    // start_over and must put it again.
    CardFormat() { put_card_file(); }

    void tap(POINT at) { SettingTest::tap(at.x, at.y); }
    void tap_all(std::initializer_list<POINT> taps)
    {
        for (POINT at : taps)
            tap(at);
    }
    HWND question() { return page(u"format question"); }
    HWND progress() { return page(u"format progress"); }
    HWND notice() { return page(u"card notice"); }
    StorageManager& storage() { return device->component<StorageManager>(); }
    Volumes& volumes() { return device->component<Volumes>(); }
    // If the control does not exist, GetDlgItem gives null and IsWindowVisible reports false for
    // it, so a missing control counts as hidden.
    bool shown(HWND window, UINT control) { return IsWindowVisible(GetDlgItem(window, static_cast<int>(control))); }

    void put_card_file()
    {
        // CREATE_ALWAYS creates the file or truncates it. Only its existence matters, so the
        // handle is closed at once with nothing written.
        HANDLE file = CreateFile(card_file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    // GetFileAttributes answers INVALID_FILE_ATTRIBUTES when the path does not exist, for example
    // after a format has emptied the card.
    bool card_file_there() { return GetFileAttributes(card_file) != INVALID_FILE_ATTRIBUTES; }

    // The question answered YES and OK, then the progress page's YES and "ok": the format starts.
    void start_format()
    {
        // The question opens with no chosen, so yes_button must come before ok_button or OK would
        // take the no. The progress page then asks again with its own answers.
        tap_all({ format_button, yes_button, ok_button });
        // Without the progress page, the next two taps would land on whatever page is left
        // underneath.
        ASSERT_NE(progress(), nullptr);
        tap_all({ yes_button, ok_button });
    }
    // Lets the progress page run until it has gone; answers, in device ms from now, when the
    // picture was first drawn at (0, 0) and when the page had gone (-1 for never).
    std::pair<int, int> run_until_progress_ends(UINT picture)
    {
        // The handle is taken before polling, because once the page is destroyed progress() finds
        // nothing and IsWindow on the kept handle turns false.
        HWND window = progress();
        int drawn = -1;
        // The loop polls every 100 ms for at most 20000 ms of device time, so both answers are
        // multiples of 100. For example, a picture first seen at 2600 and the page gone at 4700
        // gives a span of 2100.
        for (int at = 100; at <= 20000; at += 100) {
            pass(100);
            // The picture is checked before the window, so a picture drawn in the same 100 ms step
            // in which the page closes still gets its time.
            if (drawn < 0 && drawn_at(picture, 0, 0))
                drawn = at;
            if (!IsWindow(window))
                return { drawn, at };
        }
        // Here the page outlived the 20 seconds; the picture's time is still returned if it was
        // drawn.
        return { drawn, -1 };
    }
    size_t live_threads() { return device->scheduler().live_thread_count(); }
    bool wrote_format_line()
    {
        // All debug output so far is scanned. A line with StoreDeviceFormat, whether it reports
        // success or error, counts as a format attempt.
        for (auto& line : debug_lines(*device)) {
            if (line.find("StoreDeviceFormat") != std::string::npos)
                return true;
        }
        return false;
    }
};

TEST_F(CardFormat, EitherNoLeavesTheCardAlone)
{
    // Each case is a route of taps that must close every format page without formatting. In the
    // second case, the last ok is the progress page's OK with its own no left as it was.
    const struct {
        const char* path;
        std::vector<POINT> taps;
    } cases[] = {
        { "the question's no and OK", { format_button, ok_button } },
        { "YES, then the second question's no and ok", { format_button, yes_button, ok_button, ok_button } },
        { "the question changed to YES and back to no", { format_button, yes_button, no_button, ok_button } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case gets a fresh device, so the card file is put again and the thread count is
        // taken anew.
        start_over();
        put_card_file();
        start();
        // Threads are counted after start and before any tap, so any thread a page starts must
        // have ended by the final check.
        size_t threads = live_threads();
        for (POINT at : c.taps)
            tap(at);
        // One second of device time lets the pages close and their threads finish.
        pass(1000);
        EXPECT_EQ(question(), nullptr);
        EXPECT_EQ(progress(), nullptr);
        EXPECT_NE(page(), nullptr) << "the main page stays";
        EXPECT_EQ(storage().format_count(), 0u);
        EXPECT_TRUE(card_file_there());
        EXPECT_FALSE(wrote_format_line());
        EXPECT_EQ(live_threads(), threads) << "the pages' threads end with them";
    }
}

TEST_F(CardFormat, TheAnswersShowTheChoice)
{
    start();
    tap(format_button);
    HWND window = question();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(drawn_at(IDB_FORMAT_QUESTION, 0, 0));
    EXPECT_TRUE(drawn_at(IDB_YES_NOT_CHOSEN, format_yes_x, format_answer_y));
    EXPECT_TRUE(drawn_at(IDB_NO_CHOSEN, format_no_x, format_answer_y)) << "no is the first choice";
    forget_drawing();
    tap(yes_button);
    EXPECT_TRUE(drawn_at(IDB_YES_CHOSEN, format_yes_x, format_answer_y));
    EXPECT_TRUE(drawn_at(IDB_NO_NOT_CHOSEN, format_no_x, format_answer_y));
    forget_drawing();
    tap(no_button);
    EXPECT_TRUE(drawn_at(IDB_YES_NOT_CHOSEN, format_yes_x, format_answer_y));
    EXPECT_TRUE(drawn_at(IDB_NO_CHOSEN, format_no_x, format_answer_y));
}

TEST_F(CardFormat, TheFormatRunsOnItsThreadWhileThePageBlinksThenShowsCompletionFor2Seconds)
{
    // A 2500 ms format is still under way at the 1000 ms and 1300 ms checks below.
    storage().set_format_duration(2500);
    start();
    // The count is taken before the worker thread starts, so the last check proves the worker and
    // the pages' threads all ended.
    size_t threads = live_threads();
    start_format();
    HWND window = progress();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(drawn_at(IDB_FORMAT_BUSY, 0, 0));
    // UINT { IDCANCEL } keeps the list all UINT. While busy, none of the answer or closing
    // controls may be visible, so nothing can be pressed.
    for (UINT control : { IDC_FORMAT_GO, UINT { IDCANCEL }, IDC_FORMAT_YES, IDC_FORMAT_NO })
        EXPECT_FALSE(shown(window, control)) << control;

    // The page's timer blinks the hourglass while the format is still under way elsewhere.
    forget_drawing();
    pass(1000);
    // One second in, the timer redraws only the hourglass at its blink spot, not the whole page.
    EXPECT_TRUE(drawn_at(IDB_FORMAT_BUSY, busy_blink_x, busy_blink_y));
    EXPECT_FALSE(drawn_at(IDB_FORMAT_BUSY, 0, 0));
    // No format has been counted yet while the page keeps drawing, so the drawing runs apart from
    // the format.
    EXPECT_EQ(storage().format_count(), 0u);
    review_screenshot(*device, "setting-format-blink");
    // At 1300 ms the full busy picture is back.
    pass(300);
    EXPECT_TRUE(drawn_at(IDB_FORMAT_BUSY, 0, 0)) << "the whole picture again";

    auto [done_at, gone_at] = run_until_progress_ends(IDB_FORMAT_DONE);
    ASSERT_GE(done_at, 0);
    ASSERT_GE(gone_at, 0);
    // The completion picture stays 2000 to 2100 ms; the 100 ms of slack is one polling step. For
    // example, done at 2600 and gone at 4700 passes.
    EXPECT_GE(gone_at - done_at, 2000);
    EXPECT_LE(gone_at - done_at, 2100);
    EXPECT_FALSE(drawn_at(IDB_FORMAT_FAILED, 0, 0));
    EXPECT_EQ(storage().format_count(), 1u);
    EXPECT_FALSE(card_file_there());
    // The card file is gone and the card is mounted again after the format.
    EXPECT_TRUE(volumes().card_mounted());
    EXPECT_TRUE(wrote_debug("Success StoreDeviceFormat"));
    EXPECT_TRUE(wrote_debug(" thread exit!!"));
    pass(1000);
    EXPECT_EQ(question(), nullptr) << "the question ends as Cancel after a format";
    EXPECT_NE(page(), nullptr);
    EXPECT_EQ(live_threads(), threads) << "no thread is left after the pages";
}

TEST_F(CardFormat, AFailedFormatShowsTheFailurePicture)
{
    // The storage manager's format call fails with ERROR_GEN_FAILURE, so the card keeps its file.
    storage().set_failure(StorageManager::Call::Format, ERROR_GEN_FAILURE);
    start();
    start_format();
    auto [failed_at, gone_at] = run_until_progress_ends(IDB_FORMAT_FAILED);
    ASSERT_GE(failed_at, 0);
    // The failure picture is held at least two seconds, like the completion picture; no upper
    // bound is checked here.
    EXPECT_GE(gone_at - failed_at, 2000);
    EXPECT_FALSE(drawn_at(IDB_FORMAT_DONE, 0, 0)) << "never the completion picture";
    EXPECT_TRUE(wrote_debug("Error StoreDeviceFormat"));
    EXPECT_TRUE(card_file_there());
    EXPECT_TRUE(volumes().card_mounted()) << "the card is usable again";
    pass(1000);
    EXPECT_NE(page(), nullptr);
}

TEST_F(CardFormat, ANoticeTellsWhyNoFormatCanStart)
{
    const struct {
        const char* why;
        bool card;
        bool write_protected;
        std::vector<POINT> taps;
        UINT picture;
    } cases[] = {
        { "no card: the Format button gives the notice", false, false, { format_button }, IDB_NOTICE_NO_CARD },
        { "a write-protected card: YES and OK give it", true, true, { format_button, yes_button, ok_button }, IDB_NOTICE_WRITE_PROTECTED },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        start_over();
        // Card presence and write protection are set before start, so the program meets them from
        // its first look.
        volumes().set_card_present(c.card);
        volumes().set_card_write_protected(c.write_protected);
        start();
        for (POINT at : c.taps)
            tap(at);
        HWND window = notice();
        ASSERT_NE(window, nullptr);
        // The notice draws over the warning background, with its own picture at notice_x,
        // notice_y.
        EXPECT_TRUE(drawn_at(IDB_FORMAT_WARNING, 0, 0));
        EXPECT_TRUE(drawn_at(c.picture, notice_x, notice_y));
        EXPECT_TRUE(shown(window, IDC_NOTICE_OK));
        forget_drawing();
        // The record is cleared and the notice made to repaint, so -2, which these tests read as
        // no indicator drawing seen, shows the notice draws no battery.
        InvalidateRect(window, nullptr, TRUE);
        device->run_until_idle();
        EXPECT_EQ(battery_shown(), -2) << "the notice has no battery indicator";

        tap(notice_ok);
        pass(1000);
        EXPECT_EQ(notice(), nullptr);
        EXPECT_EQ(question(), nullptr) << "the question ends with its notice";
        EXPECT_NE(page(), nullptr);
        EXPECT_EQ(storage().format_count(), 0u);
    }
}

TEST_F(CardFormat, ALowBatteryOffersOnlyCancel)
{
    const struct {
        DWORD state;
        bool low;
    } cases[] = { { 0, true }, { 1, true }, { 2, true }, { 3, false }, { 7, false } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.state);
        start_over();
        // The state is set before start, so the question sees it when it opens.
        device->component<BatteryDriver>().set_state(c.state);
        start();
        tap(format_button);
        HWND window = question();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(shown(window, IDCANCEL));
        // A low battery hides OK and both answers. IDOK is wrapped in UINT to keep the list one
        // type.
        for (UINT control : { UINT { IDOK }, IDC_FORMAT_YES, IDC_FORMAT_NO })
            EXPECT_EQ(shown(window, control), !c.low) << control;
        EXPECT_EQ(drawn_at(IDB_FORMAT_WARNING, 0, 0), c.low);
        // When the battery is low, the warning background and the low-battery picture replace the
        // question picture.
        EXPECT_EQ(drawn_at(IDB_FORMAT_LOW_BATTERY, low_battery_x, low_battery_y), c.low);
        EXPECT_EQ(drawn_at(IDB_FORMAT_QUESTION, 0, 0), !c.low);
        // back_button is the question's Cancel, the only way out when the battery is low.
        tap(back_button);
        pass(1000);
        EXPECT_EQ(question(), nullptr);
        EXPECT_NE(page(), nullptr);
    }
}

TEST_F(CardFormat, TheUsbCodeDuringTheFormatIsIgnored)
{
    storage().set_format_duration(2500);
    start();
    start_format();
    ASSERT_NE(progress(), nullptr);
    // Both codes are broadcast to every window while the format runs. After idle, all three pages
    // must still be there.
    PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_USB_CONNECTED, 0);
    PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_CLOSE, 0);
    device->run_until_idle();
    EXPECT_NE(progress(), nullptr);
    EXPECT_NE(question(), nullptr);
    EXPECT_NE(page(), nullptr);
    // The format still completes normally, with its completion picture, after the codes.
    auto [done_at, gone_at] = run_until_progress_ends(IDB_FORMAT_DONE);
    EXPECT_GE(done_at, 0);
    EXPECT_GE(gone_at, 0);
    EXPECT_EQ(storage().format_count(), 1u);
    pass(1000);
    EXPECT_TRUE(running()) << "the codes heard during the format are gone with it";
    EXPECT_NE(page(), nullptr);
}

TEST_F(CardFormat, TheUsbCodeBeforeTheFormatEndsEveryPageAndTheThread)
{
    start();
    // Only the progress page's YES is tapped, not its OK, so the format has not started when the
    // code arrives.
    tap_all({ format_button, yes_button, ok_button, yes_button });
    ASSERT_NE(progress(), nullptr);
    // A broadcast at this point ends every page and the program. The page's thread still writes
    // its exit line, and no format line appears.
    PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_USB_CONNECTED, 0);
    let_end();
    EXPECT_FALSE(running());
    EXPECT_EQ(storage().format_count(), 0u);
    EXPECT_FALSE(wrote_format_line());
    EXPECT_TRUE(wrote_debug(" thread exit!!"));
}

TEST_F(CardFormat, TheMainPageWaitsForItsQuestion)
{
    start();
    tap(format_button);
    ASSERT_NE(question(), nullptr);
    // Heard by the main page alone: it waits for the question, which goes on.
    notify(APP_USB_CONNECTED, 0, u"setting");
    pass(500);
    EXPECT_NE(question(), nullptr);
    EXPECT_NE(page(), nullptr);
    tap(back_button);
    pass(1000);
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(running()) << "a code ignored under the question is gone";

    // Heard by every page: the question ends, and the main page with it.
    tap(format_button);
    ASSERT_NE(question(), nullptr);
    // A broadcast reaches the question too, so this time it ends and the main page follows.
    PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_USB_CONNECTED, 0);
    let_end();
    EXPECT_FALSE(running());
}

} // namespace
} // namespace kivo::test
