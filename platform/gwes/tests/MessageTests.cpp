/*
 * Runs small programs as processes on the test device and checks what the window system does
 * between them: nested sends across processes, broadcasts, registered message numbers,
 * WM_COPYDATA, timed sends, windows tied to their thread, queue bounds, timers, bounded records
 * and message boxes. start() registers each body under an image path and launches it,
 * run_until_idle and advance drive the device's clock, and the test thread acts as a controller
 * that posts and inspects from outside. The fixture's single log and its on_message hook serve
 * every recorder window in every process, so one handler holds each program's behaviour. Bodies
 * capture the controller's locals by reference to report results.
 */
#include "platform/gwes/MessageBoxes.h"
#include "platform/gwes/TouchInput.h"
#include "platform/gwes/WindowManager.h"
#include "platform/gwes/tests/GwesTestKit.h"
#include "platform/include/kernel/WideText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>

using namespace kivo;
using namespace kivo::test;

namespace {

// Private message numbers for the mutual-send test, handled in that test's on_message.
constexpr UINT ask_beta = WM_APP + 1;
constexpr UINT beta_asks_alpha = WM_APP + 2;
constexpr UINT answer_seven = WM_APP + 3;
constexpr UINT ask_alpha = WM_APP + 4;
constexpr UINT alpha_asks_beta = WM_APP + 5;

// A process body: it registers the recorder class in the new process, opens one 100-pixel square
// popup that FindWindow later locates by title, and runs the loop until WM_QUIT.
int window_program(const char16_t* title, DWORD style = WS_VISIBLE)
{
    register_recorder();
    make_window(title, WS_POPUP | style, { 0, 0, 100, 100 });
    return pump();
}

} // namespace

using Messages = GwesTest;

TEST_F(Messages, TwoProcessesSendingToEachOtherAnswerWhileTheyWait)
{
    LRESULT alpha_got = 0;
    LRESULT beta_got = 0;
    // The handler runs in whichever process owns the receiving window: alpha's ask_beta asks beta,
    // and beta answers alpha's 7 plus 1; beta's ask_alpha runs the same chain the other way round
    // and gets 7 plus 100.
    log.on_message = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        switch (message) {
        case ask_beta:
            alpha_got = SendMessage(FindWindow(nullptr, u"beta"), beta_asks_alpha, 0, 0);
            return 0;
        case beta_asks_alpha:
            return SendMessage(FindWindow(nullptr, u"alpha"), answer_seven, 0, 0) + 1;
        case ask_alpha:
            beta_got = SendMessage(FindWindow(nullptr, u"alpha"), alpha_asks_beta, 0, 0);
            return 0;
        case alpha_asks_beta:
            return SendMessage(FindWindow(nullptr, u"beta"), answer_seven, 0, 0) + 100;
        case answer_seven:
            return 7;
        default:
            return std::nullopt;
        }
    };
    start(u"\\alpha.exe", [] { return window_program(u"alpha"); });
    start(u"\\beta.exe", [] { return window_program(u"beta"); });
    device->run_until_idle();
    // Both send at once: each is answered while it waits for its own answer.
    PostMessage(FindWindow(nullptr, u"alpha"), ask_beta, 0, 0);
    PostMessage(FindWindow(nullptr, u"beta"), ask_alpha, 0, 0);
    // Both threads now block in their own SendMessage while the other's send arrives, so 8 and 107
    // come back only if a waiting sender handles sends made to it.
    device->run_until_idle();
    EXPECT_EQ(alpha_got, 8);
    EXPECT_EQ(beta_got, 107);
}

TEST_F(Messages, BroadcastReachesEveryTopLevelWindowButNoChild)
{
    constexpr UINT notify = WM_USER + 2043;
    HWND main = nullptr, child = nullptr, popup = nullptr, disabled = nullptr, other = nullptr;
    // The broadcast is posted from inside hub's own thread when main receives WM_APP.
    log.on_message = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_APP && hwnd == main)
            PostMessage(HWND_BROADCAST, notify, 34, 0);
        return std::nullopt;
    };
    // hub owns a visible top-level window with a child, a hidden owned popup and a disabled
    // top-level window; other.exe adds a hidden top-level window in a second process.
    start(u"\\hub.exe", [&] {
        register_recorder();
        main = make_window(u"hubscreen", WS_POPUP | WS_VISIBLE, { 0, 0, 480, 272 });
        child = make_window(u"", WS_CHILD | WS_VISIBLE, { 0, 0, 50, 50 }, main);
        popup = make_window(u"warning", WS_POPUP, { 80, 60, 400, 200 }, main);
        disabled = make_window(u"off", WS_POPUP | WS_DISABLED, { 0, 0, 10, 10 });
        return pump();
    });
    start(u"\\other.exe", [&] {
        register_recorder();
        other = make_window(u"other", WS_POPUP, { 0, 0, 10, 10 });
        return pump();
    });
    device->run_until_idle();
    ASSERT_FALSE(IsWindowVisible(popup));
    PostMessage(main, WM_APP, 0, 0);
    device->run_until_idle();
    // Hidden, owned, disabled and other-process top-level windows each get the broadcast exactly
    // once.
    for (HWND hwnd : { main, popup, disabled, other })
        EXPECT_EQ(log.count(hwnd, notify), 1u);
    EXPECT_EQ(log.count(child, notify), 0u);
}

TEST_F(Messages, RegisteredNamesAreDeviceWideAndSkipTheSuitesFixedNumbers)
{
    std::vector<UINT> numbers;
    for (auto* image : { u"\\one.exe", u"\\two.exe" }) {
        // Two processes register one name in two letter cases, and all four numbers must agree and
        // be at least 0xC000.
        start(image, [&] {
            numbers.push_back(RegisterWindowMessage(u"WM_ZOLBT_OUTMSG_MISSCALL"));
            numbers.push_back(RegisterWindowMessage(u"wm_zolbt_outmsg_misscall"));
            return 0;
        });
        device->run_until_idle();
    }
    ASSERT_EQ(numbers.size(), 4u);
    EXPECT_GE(numbers[0], 0xC000u);
    for (UINT number : numbers)
        EXPECT_EQ(number, numbers[0]);

    // Enough names to pass through the suite's fixed numbers: none of them is handed out.
    std::set<UINT> seen { numbers[0] };
    // 4000 distinct names built from a letter and a counter; each must get a nonzero number that
    // has not been handed out before.
    for (int i = 0; i < 4000; ++i) {
        UINT number = RegisterWindowMessage((u"name" + std::u16string(1, char16_t(u'A' + i % 26)) + to_utf16(std::to_string(i))).c_str());
        ASSERT_NE(number, 0u);
        EXPECT_FALSE(number >= 0xCF00 && number <= 0xCF0F) << number;
        EXPECT_TRUE(seen.insert(number).second);
    }
    // An empty name gets 0.
    EXPECT_EQ(RegisterWindowMessage(u""), 0u);
}

TEST_F(Messages, CopyDataReachesTheReceiverAsItsOwnCopyAndCannotBePosted)
{
    std::vector<BYTE> received;
    const void* receiver_pointer = nullptr;
    ULONG_PTR kind = 0;
    // The handler copies the bytes and keeps the pointer it was given while it runs; the sender
    // frees its buffer as soon as the send returns.
    log.on_message = [&](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
        if (message != WM_COPYDATA)
            return std::nullopt;
        auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        kind = data->dwData;
        receiver_pointer = data->lpData;
        received.assign(static_cast<const BYTE*>(data->lpData), static_cast<const BYTE*>(data->lpData) + data->cbData);
        return TRUE;
    };
    start(u"\\dialdeck.exe", [] { return window_program(u"ZOL_VOXLANE"); });
    device->run_until_idle();
    const void* sender_pointer = nullptr;
    BOOL posted = TRUE;
    DWORD post_error = 0;
    LRESULT answer = 0;
    start(u"\\hub.exe", [&] {
        auto buffer = std::make_unique<BYTE[]>(400);
        // The values 0 to 399 are cut to BYTE, so the last byte is 399 mod 256.
        for (int i = 0; i < 400; ++i)
            buffer[i] = static_cast<BYTE>(i);
        sender_pointer = buffer.get();
        COPYDATASTRUCT data { 11024, 400, buffer.get() };
        HWND target = FindWindow(nullptr, u"ZOL_VOXLANE");
        answer = SendMessage(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        // The sender may free its data as soon as the call returns.
        buffer.reset();
        // Posting the same message fails with ERROR_MESSAGE_SYNC_ONLY and writes a debug line
        // naming WM_COPYDATA; only the sent copy ever reaches the window.
        posted = PostMessage(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        post_error = GetLastError();
        return 0;
    });
    device->run_until_idle();
    EXPECT_EQ(answer, TRUE);
    EXPECT_EQ(kind, 11024u);
    ASSERT_EQ(received.size(), 400u);
    EXPECT_EQ(received[399], static_cast<BYTE>(399));
    // A different pointer on the receiving side shows that the receiver got its own copy.
    EXPECT_NE(receiver_pointer, sender_pointer);
    EXPECT_FALSE(posted);
    EXPECT_EQ(post_error, ERROR_MESSAGE_SYNC_ONLY);
    EXPECT_TRUE(device->debug_log().contains("WM_COPYDATA"));
    EXPECT_EQ(log.count_any(WM_COPYDATA), 1u);
}

TEST_F(Messages, SendMessageTimeoutGivesUpOnAHungReceiver)
{
    // WM_APP makes the receiver sleep for 10 seconds of device time, so it is busy when the timed
    // send arrives.
    log.on_message = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_APP)
            Sleep(10000);
        return std::nullopt;
    };
    start(u"\\hung.exe", [] { return window_program(u"hung"); });
    device->run_until_idle();
    HWND hung = FindWindow(nullptr, u"hung");
    PostMessage(hung, WM_APP, 0, 0);
    LRESULT sent = TRUE;
    DWORD error = 0;
    uint64_t waited = 0;
    start(u"\\sender.exe", [&] {
        DWORD before = GetTickCount();
        DWORD_PTR result = 0;
        sent = SendMessageTimeout(hung, WM_APP + 1, 0, 0, SMTO_ABORTIFHUNG, 500, &result);
        error = GetLastError();
        waited = GetTickCount() - before;
        return 0;
    });
    // Advancing 1000 ms passes the 500 ms limit while the receiver still sleeps; the clock belongs
    // to the device, so the wait measures exactly 500.
    device->advance(1000);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(error, ERROR_TIMEOUT);
    EXPECT_EQ(waited, 500u);
    // The receiver never sees a send its sender gave up on before it started.
    device->advance(10000);
    EXPECT_EQ(log.count(hung, WM_APP + 1), 0u);
}

TEST_F(Messages, WindowsGoWithTheirThreadAndWaitingSendersAreReleased)
{
    HWND worker_window = nullptr;
    LRESULT answer = -1;
    start(u"\\app.exe", [&] {
        register_recorder();
        // The worker creates a window on its own thread and never runs a loop; the main thread
        // sleeps 10 ms so the window exists before it sends to it.
        HANDLE worker = CreateThread(
            nullptr, 0,
            [](LPVOID parameter) -> DWORD {
                *static_cast<HWND*>(parameter) = make_window(u"worker", WS_POPUP, { 0, 0, 10, 10 });
                // Busy elsewhere, never answering, then gone.
                Sleep(1000);
                return 0;
            },
            &worker_window, 0, nullptr);
        Sleep(10);
        // Blocks until the worker thread ends; its window goes with it and the send returns 0.
        answer = SendMessage(worker_window, WM_APP, 0, 0);
        WaitForSingleObject(worker, INFINITE);
        CloseHandle(worker);
        return 0;
    });
    device->run_until_idle();
    ASSERT_NE(worker_window, nullptr);
    EXPECT_TRUE(IsWindow(worker_window));
    // Once the worker's second has passed, its window is destroyed and FindWindow no longer finds
    // it by title.
    device->advance(1000);
    EXPECT_FALSE(IsWindow(worker_window));
    EXPECT_EQ(FindWindow(nullptr, u"worker"), nullptr);
    EXPECT_EQ(answer, 0);
}

// Another program may end a loop by posting WM_QUIT to one of its windows, as PostQuitMessage would.
TEST_F(Messages, AWmQuitPostedToAWindowEndsItsThreadsLoop)
{
    HWND window = nullptr;
    auto process = start(u"\\app.exe", [&] {
        register_recorder();
        window = make_window(u"app", WS_POPUP, { 0, 0, 10, 10 });
        return pump();
    });
    device->run_until_idle();
    ASSERT_NE(window, nullptr);
    // wParam 7 of the WM_QUIT becomes pump's return value and so the program's exit code.
    ASSERT_TRUE(PostMessage(window, WM_QUIT, 7, 0));
    device->run_until_idle();
    EXPECT_EQ(process->exit_code(), 7u);
}

TEST_F(Messages, APostToAFullQueueIsRefusedWithADebugLineUntilTheThreadReads)
{
    HWND window = nullptr;
    DWORD thread_id = 0;
    // An auto-reset event by name; the busy program opens the same one by name and waits on it
    // before it reads its queue.
    HANDLE go = CreateEvent(nullptr, FALSE, FALSE, u"go");
    start(u"\\busy.exe", [&] {
        register_recorder();
        window = make_window(u"busy", WS_POPUP, { 0, 0, 10, 10 });
        thread_id = GetCurrentThreadId();
        // Busy elsewhere: nothing is read until the controller says so.
        HANDLE event = CreateEvent(nullptr, FALSE, FALSE, u"go");
        WaitForSingleObject(event, INFINITE);
        CloseHandle(event);
        return pump();
    });
    device->run_until_idle();
    ASSERT_NE(window, nullptr);
    // 10,000 posts fill the queue; the next post, the thread post and the broadcast are all
    // refused.
    for (UINT i = 0; i < 10'000; ++i)
        ASSERT_TRUE(PostMessage(window, WM_APP, i, 0)) << i;
    SetLastError(0);
    EXPECT_FALSE(PostMessage(window, WM_APP + 1, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_FALSE(PostThreadMessage(thread_id, WM_APP + 2, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_FALSE(PostMessage(HWND_BROADCAST, WM_APP + 3, 0, 0));
    char window_text[16];
    // The window handle written as 0x followed by eight hex digits, searched for after the
    // PostMessage line that `at` points to.
    std::snprintf(window_text, sizeof window_text, "0x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)));
    // The lines name the message and the window.
    size_t at = 0;
    // 0x8001 is WM_APP + 1, the refused post.
    ASSERT_TRUE(device->debug_log().contains("PostMessage: message 0x8001", 0, &at));
    EXPECT_TRUE(device->debug_log().contains(window_text, at));
    EXPECT_TRUE(device->debug_log().contains("PostThreadMessage: message 0x8002 for thread " + std::to_string(thread_id)));
    EXPECT_TRUE(device->debug_log().contains("PostMessage: message 0x8003"));

    // Once the thread reads, it gets every message it was sent, and there is room again.
    SetEvent(go);
    device->run_until_idle();
    EXPECT_EQ(log.count(window, WM_APP), 10'000u);
    // The refused messages were dropped, not kept for later.
    EXPECT_EQ(log.count(window, WM_APP + 1) + log.count(window, WM_APP + 3), 0u);
    EXPECT_TRUE(PostMessage(window, WM_APP + 1, 0, 0));
    device->run_until_idle();
    EXPECT_EQ(log.count(window, WM_APP + 1), 1u);
    CloseHandle(go);
}

TEST_F(Messages, NotificationsForAThreadThatStoppedAnsweringAreBoundedAsPostsAre)
{
    HWND window = nullptr;
    HANDLE go = CreateEvent(nullptr, FALSE, FALSE, u"go");
    start(u"\\hung.exe", [&] {
        register_recorder();
        window = make_window(u"hung", WS_POPUP, { 0, 0, 10, 10 });
        HANDLE event = CreateEvent(nullptr, FALSE, FALSE, u"go");
        WaitForSingleObject(event, INFINITE);
        CloseHandle(event);
        return pump();
    });
    device->run_until_idle();
    ASSERT_NE(window, nullptr);
    // Notifications to the blocked thread wait in its queue under the same bound of 10,000 as
    // posts.
    for (UINT i = 0; i < 10'000; ++i)
        ASSERT_TRUE(SendNotifyMessage(window, WM_APP, i, 0)) << i;
    SetLastError(0);
    EXPECT_FALSE(SendNotifyMessage(window, WM_APP + 4, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    char window_text[16];
    std::snprintf(window_text, sizeof window_text, "0x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)));
    size_t at = 0;
    ASSERT_TRUE(device->debug_log().contains("SendNotifyMessage: message 0x8004", 0, &at));
    EXPECT_TRUE(device->debug_log().contains(window_text, at));

    // Once the thread answers, every waiting notification arrives and there is room again.
    SetEvent(go);
    device->run_until_idle();
    EXPECT_EQ(log.count(window, WM_APP), 10'000u);
    EXPECT_EQ(log.count(window, WM_APP + 4), 0u);
    EXPECT_TRUE(SendNotifyMessage(window, WM_APP + 4, 0, 0));
    device->run_until_idle();
    EXPECT_EQ(log.count(window, WM_APP + 4), 1u);
    CloseHandle(go);
}

using Timers = GwesTest;

TEST_F(Timers, ARepeatingTimerFiresOncePerPeriodAndReArmsById)
{
    std::vector<DWORD> ticks;
    DWORD start_ticks = 0;
    HWND window = nullptr;
    // WM_APP sets timer 2219 again with a 300 ms period, from the timer's own thread.
    log.on_message = [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_TIMER && wparam == 2219)
            ticks.push_back(GetTickCount() - start_ticks);
        if (message == WM_APP)
            SetTimer(hwnd, 2219, 300, nullptr);
        return std::nullopt;
    };
    start(u"\\timer.exe", [&] {
        register_recorder();
        window = make_window(u"t", WS_POPUP, { 0, 0, 10, 10 });
        start_ticks = GetTickCount();
        SetTimer(window, 2219, 1000, nullptr);
        return pump();
    });
    device->run_until_idle();
    // 30 seconds at a 1000 ms period give 30 ticks, at 1000, 2000 … 30000 ms after start_ticks.
    device->advance(30000);
    ASSERT_EQ(ticks.size(), 30u);
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i], (i + 1) * 1000);

    // Setting the same id again replaces the period, counting from now.
    ticks.clear();
    // At 30500 the id is set again with 300 ms, so ticks fall at 30800, 31100 and 31400 within the
    // next second, and the old tick at 31000 does not come.
    device->advance(500);
    PostMessage(window, WM_APP, 0, 0);
    device->advance(1000);
    EXPECT_EQ(ticks, (std::vector<DWORD> { 30800, 31100, 31400 }));
}

TEST_F(Timers, KillingATimerDropsItsPendingTickAndTicksDoNotPileUp)
{
    std::vector<std::pair<UINT, WPARAM>> order;
    HWND window = nullptr;
    log.on_message = [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_TIMER || message == WM_APP + 1)
            order.push_back({ message, wparam });
        if (message == WM_APP) {
            // Busy for a second: both timers fall due many times, and timer 2 is killed with
            // its tick pending.
            Sleep(1000);
            KillTimer(hwnd, 2);
            PostMessage(hwnd, WM_APP + 1, 0, 0);
        }
        return std::nullopt;
    };
    start(u"\\timer.exe", [&] {
        register_recorder();
        window = make_window(u"t", WS_POPUP, { 0, 0, 10, 10 });
        SetTimer(window, 1, 100, nullptr);
        SetTimer(window, 2, 100, nullptr);
        PostMessage(window, WM_APP, 0, 0);
        return pump();
    });
    device->run_until_idle();
    // After the handler returns, the WM_APP + 1 it posted comes before any tick, timer 1's many
    // missed periods give a single WM_TIMER, and the killed timer 2 gives none.
    device->advance(1050);
    // One tick of timer 1 for the whole second, after the message posted meanwhile.
    std::vector<std::pair<UINT, WPARAM>> expected { { WM_APP + 1, 0 }, { WM_TIMER, 1 } };
    EXPECT_EQ(order, expected);
}

TEST_F(Timers, ATimerProcedureIsCalledInsteadOfTheWindow)
{
    // A timer procedure must be a plain function pointer, so the lambda takes no captures and the
    // count lives in a static.
    static int s_calls;
    s_calls = 0;
    start(u"\\timer.exe", [&] {
        // With no window the callback is called from the thread's loop; 1000 ms at 250 ms gives 4
        // calls.
        SetTimer(nullptr, 0, 250, [](HWND, UINT, UINT_PTR, DWORD) { ++s_calls; });
        return pump();
    });
    device->run_until_idle();
    device->advance(1000);
    EXPECT_EQ(s_calls, 4);
}

using Records = GwesTest;

TEST_F(Records, TheWindowSystemsRecordsKeepOnlyTheNewestPastTheDevicesLimit)
{
    // Each of the window system's records keeps at most the 3 newest entries.
    device->trace_limit().set(3);
    device->component<MessageBoxes>().set_responder([](const MessageBoxRecord&) { return IDOK; });
    std::vector<HCURSOR> cursors;
    // Five distinct cursor handle values, compared only by identity.
    for (uintptr_t id = 0x7F00; id < 0x7F05; ++id)
        cursors.push_back(reinterpret_cast<HCURSOR>(id));
    start(u"\\records.exe", [&] {
        register_recorder();
        // A full-screen disabled window, so every tap is dropped.
        make_window(u"off", WS_POPUP | WS_VISIBLE | WS_DISABLED, { 0, 0, 480, 272 });
        for (int i = 0; i < 5; ++i) {
            MessageBox(nullptr, to_utf16(std::to_string(i)).c_str(), u"box", MB_OK);
            MessageBeep(MB_ICONASTERISK + i);
            SetCursor(cursors[i]);
        }
        return pump();
    });
    device->run_until_idle();
    auto& touch = device->component<TouchInput>();
    // Five taps at x 0, 10, 20, 30 and 40 give ten dropped inputs, a down and an up for each.
    for (int i = 0; i < 5; ++i)
        touch.tap(10 * i, 10);

    std::vector<std::u16string> texts;
    for (auto& box : device->component<MessageBoxes>().shown())
        texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<std::u16string> { u"2", u"3", u"4" }));
    EXPECT_EQ(device->component<MessageBoxes>().beeps(), (std::vector<UINT> { MB_ICONASTERISK + 2, MB_ICONASTERISK + 3, MB_ICONASTERISK + 4 }));
    EXPECT_EQ(device->component<WindowManager>().cursor_history(), (std::vector<HCURSOR> { cursors[2], cursors[3], cursors[4] }));
    // The count goes on; the record keeps the newest drops.
    EXPECT_EQ(touch.dropped(), 10u);
    // The three newest drops are the up of the tap at x 30 and the down and up of the tap at x 40.
    auto drops = touch.dropped_inputs();
    ASSERT_EQ(drops.size(), 3u);
    EXPECT_EQ(drops[0].message, WM_LBUTTONUP);
    EXPECT_EQ(drops[0].screen.x, 30);
    EXPECT_EQ(drops[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(drops[2].message, WM_LBUTTONUP);
    EXPECT_EQ(drops[2].screen.x, 40);
}

using Boxes = GwesTest;

TEST_F(Boxes, AResponderAnswersTheBoxWhileTheOwnerIsDisabledAndTapsOnItAreDropped)
{
    auto& boxes = device->component<MessageBoxes>();
    bool owner_enabled_inside = true;
    // The responder runs while the box is up and notes whether the owner is enabled at that
    // moment.
    boxes.set_responder([&](const MessageBoxRecord& record) {
        owner_enabled_inside = IsWindowEnabled(record.owner);
        return IDNO;
    });
    int answer = 0;
    HWND owner = nullptr;
    start(u"\\upvane.exe", [&] {
        register_recorder();
        owner = make_window(u"owner", WS_POPUP | WS_VISIBLE, { 0, 0, 480, 272 });
        answer = MessageBox(owner, u"Save changes?", u"Setting", MB_YESNO | MB_ICONQUESTION);
        return pump();
    });
    device->run_until_idle();
    EXPECT_EQ(answer, IDNO);
    EXPECT_FALSE(owner_enabled_inside);
    // Once the box is answered, the owner is enabled again.
    EXPECT_TRUE(IsWindowEnabled(owner));
    auto shown = boxes.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, u"Setting");
    EXPECT_EQ(shown[0].text, u"Save changes?");
    EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(shown[0].answer, IDNO);
    EXPECT_EQ(shown[0].owner, owner);
}

TEST_F(Boxes, WithoutAResponderTheBoxWaitsForATapOnAButton)
{
    auto& boxes = device->component<MessageBoxes>();
    auto& touch = device->component<TouchInput>();
    int answer = 0;
    HWND owner = nullptr;
    start(u"\\app.exe", [&] {
        register_recorder();
        owner = make_window(u"owner", WS_POPUP | WS_VISIBLE, { 0, 0, 480, 272 });
        answer = MessageBox(owner, u"Card removed", u"SD", MB_OKCANCEL);
        return pump();
    });
    device->run_until_idle();
    // While the box waits for a tap, its owner stays disabled.
    ASSERT_FALSE(IsWindowEnabled(owner));
    // A tap on the owner's part of the screen reaches nobody, not even the owner.
    size_t before = log.count(owner, WM_LBUTTONDOWN);
    touch.tap(5, 5);
    device->run_until_idle();
    EXPECT_EQ(log.count(owner, WM_LBUTTONDOWN), before);
    // The tap's down and up are both counted as dropped.
    EXPECT_EQ(touch.dropped(), 2u);
    // The box's Cancel button: the second of two 80-pixel buttons under its centred text.
    HWND box = FindWindow(u"KivoMessageBox", u"SD");
    ASSERT_NE(box, nullptr);
    HWND cancel = GetDlgItem(box, IDCANCEL);
    RECT rect {};
    GetWindowRect(cancel, &rect);
    // 5 pixels in from the top-left corner of the Cancel button.
    touch.tap(rect.left + 5, rect.top + 5);
    device->run_until_idle();
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(boxes.shown().at(0).answer, IDCANCEL);
    // Answering destroys the box and makes the owner the foreground window again.
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(GetForegroundWindow(), owner);
}
