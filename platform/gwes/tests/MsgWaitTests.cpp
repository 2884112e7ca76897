#include "platform/gwes/tests/GwesTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr UINT ask = WM_APP + 7;
constexpr LRESULT answer = 42;
HANDLE const bogus_handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7770));

// What the controller does to the waiting thread, at a time after its wait began.
enum class Act {
    SetFirst,
    SetSecond,
    PostToWaiter,
};

struct Step {
    DWORD at;
    Act act;
};

struct WaitCase {
    const char* name;
    // The wait's objects: the events "first" and "second", so many of them, in that order; with
    // `bogus` the last one's handle is not a handle.
    DWORD events;
    bool bogus;
    BOOL wait_all;
    DWORD timeout;
    DWORD mask;
    // Run by the waiting thread just before its wait.
    void (*before)(HANDLE* events);
    std::vector<Step> during;
    DWORD result;
    DWORD waited;
    DWORD error = 0;
};

void nothing(HANDLE*) { }

void set_first(HANDLE* events) { SetEvent(events[0]); }

void post_to_self(HANDLE*) { PostThreadMessage(GetCurrentThreadId(), WM_APP, 0, 0); }

// The message stays queued, but the thread has seen it: it is no longer new.
void post_to_self_and_look(HANDLE*)
{
    post_to_self(nullptr);
    MSG message {};
    PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
}

void set_thread_timer(HANDLE*) { SetTimer(nullptr, 0, 40, nullptr); }

} // namespace

using MsgWait = GwesTest;

TEST_F(MsgWait, EndsForItsObjectsAMessageOfItsMaskOrItsTimeOut)
{
    const WaitCase cases[] = {
        { "an object signalled before the wait", 2, false, FALSE, 250, QS_ALLINPUT, set_first, {}, WAIT_OBJECT_0, 0 },
        { "an object signalled during the wait", 2, false, FALSE, 250, QS_ALLINPUT, nothing, { { 30, Act::SetSecond } },
            WAIT_OBJECT_0 + 1, 30 },
        { "nothing: the time-out, exactly", 2, false, FALSE, 250, QS_ALLINPUT, nothing, {}, WAIT_TIMEOUT, 250 },
        { "a post wakes a mask of posted messages", 1, false, FALSE, 250, QS_POSTMESSAGE, nothing,
            { { 30, Act::PostToWaiter } }, WAIT_OBJECT_0 + 1, 30 },
        { "a post does not wake a mask of sent messages only", 1, false, FALSE, 250, QS_SENDMESSAGE, nothing,
            { { 30, Act::PostToWaiter } }, WAIT_TIMEOUT, 250 },
        { "an object wins over a message that is there as well", 1, false, FALSE, 250, QS_ALLINPUT,
            [](HANDLE* events) {
                post_to_self(events);
                set_first(events);
            },
            {}, WAIT_OBJECT_0, 0 },
        { "a message posted before the wait and not looked at is new", 1, false, FALSE, 250, QS_POSTMESSAGE, post_to_self, {},
            WAIT_OBJECT_0 + 1, 0 },
        { "a message the thread has looked at is not new", 1, false, FALSE, 250, QS_ALLINPUT, post_to_self_and_look, {},
            WAIT_TIMEOUT, 250 },
        { "a due timer wakes a timer mask", 1, false, FALSE, 250, QS_TIMER, set_thread_timer, {}, WAIT_OBJECT_0 + 1, 40 },
        { "no objects: a pure message wait", 0, false, FALSE, 250, QS_POSTMESSAGE, nothing, { { 30, Act::PostToWaiter } },
            WAIT_OBJECT_0, 30 },
        { "wait all: only when both are signalled", 2, false, TRUE, 250, QS_SENDMESSAGE, nothing,
            { { 10, Act::SetFirst }, { 30, Act::SetSecond } }, WAIT_OBJECT_0, 30 },
        { "wait all: a message still ends it by itself", 2, false, TRUE, 250, QS_POSTMESSAGE, nothing,
            { { 10, Act::SetFirst }, { 30, Act::PostToWaiter } }, WAIT_OBJECT_0 + 2, 30 },
        { "an invalid handle", 2, true, FALSE, 250, QS_ALLINPUT, nothing, {}, WAIT_FAILED, 0, ERROR_INVALID_HANDLE },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides reach the same events by name: handles belong to one process.
        HANDLE first = CreateEvent(nullptr, TRUE, FALSE, u"first");
        HANDLE second = CreateEvent(nullptr, TRUE, FALSE, u"second");
        std::atomic<DWORD> thread_id = 0;
        std::optional<DWORD> result;
        DWORD error = 0;
        DWORD waited = 0;
        auto process = start(u"\\waiter.exe", [&] {
            HANDLE events[2] = { CreateEvent(nullptr, TRUE, FALSE, u"first"), CreateEvent(nullptr, TRUE, FALSE, u"second") };
            HANDLE handles[2] = { events[0], events[1] };
            if (c.bogus)
                handles[c.events - 1] = bogus_handle;
            thread_id = GetCurrentThreadId();
            c.before(events);
            SetLastError(0);
            DWORD begun = GetTickCount();
            result = MsgWaitForMultipleObjects(c.events, handles, c.wait_all, c.timeout, c.mask);
            error = GetLastError();
            waited = GetTickCount() - begun;
            return 0;
        });
        device->run_until_idle();
        DWORD now = 0;
        for (auto& step : c.during) {
            device->advance(step.at - now);
            now = step.at;
            ASSERT_FALSE(result) << "ended before " << step.at << " ms";
            switch (step.act) {
            case Act::SetFirst:
                SetEvent(first);
                break;
            case Act::SetSecond:
                SetEvent(second);
                break;
            case Act::PostToWaiter:
                ASSERT_TRUE(PostThreadMessage(thread_id, WM_APP, 0, 0));
                break;
            }
        }
        device->run_until_idle();
        device->advance(1000);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, c.result);
        EXPECT_EQ(waited, c.waited);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(process->ended());
        CloseHandle(first);
        CloseHandle(second);
    }
}

namespace {

// The progress dialog's loop: waits for `done` for at most `limit` ms while serving what other
// threads send to it; returns each wait's answer with the time it came, from the loop's start.
std::vector<std::pair<DWORD, DWORD>> wait_serving_sends(HANDLE done, DWORD limit, DWORD mask, UINT peek)
{
    std::vector<std::pair<DWORD, DWORD>> wakes;
    DWORD begun = GetTickCount();
    // Bounded, so that a wait that kept answering at once fails the test instead of hanging it.
    while (wakes.size() < 10) {
        DWORD elapsed = GetTickCount() - begun;
        DWORD result = MsgWaitForMultipleObjects(1, &done, FALSE, elapsed < limit ? limit - elapsed : 0, mask);
        wakes.emplace_back(result, GetTickCount() - begun);
        if (result != WAIT_OBJECT_0 + 1)
            break;
        MSG message {};
        PeekMessage(&message, nullptr, 0, 0, peek);
    }
    return wakes;
}

LRESULT answering_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return message == ask ? answer : DefWindowProc(hwnd, message, wparam, lparam);
}

HWND make_answering_window()
{
    WNDCLASS description {};
    description.lpfnWndProc = answering_proc;
    description.lpszClassName = u"Answering";
    RegisterClass(&description);
    // Hidden, so that no paint wakes a wait for every kind of message.
    return CreateWindowEx(0, u"Answering", u"dialog", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

// Another thread's send wakes the wait; PeekMessage, removing or not, answers it before it returns
// and the sender gets the handler's answer; then the wait goes on until the object is signalled.
TEST_F(MsgWait, AMessageSentDuringTheWaitIsServedByPeekMessageAndTheWaitGoesOn)
{
    const std::pair<DWORD, UINT> loops[] = {
        { QS_SENDMESSAGE, PM_NOREMOVE },
        { QS_SENDMESSAGE, PM_REMOVE },
        { QS_ALLINPUT, PM_NOREMOVE },
        { QS_ALLINPUT, PM_REMOVE },
    };
    for (auto [mask, peek] : loops) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << mask << ", peek " << peek);
        std::vector<std::pair<DWORD, DWORD>> wakes;
        LRESULT got = 0;
        DWORD got_at = 0;
        auto dialog = start(u"\\dialog.exe", [&] {
            make_answering_window();
            HANDLE done = CreateEvent(nullptr, TRUE, FALSE, u"done");
            wakes = wait_serving_sends(done, 1000, mask, peek);
            CloseHandle(done);
            return 0;
        });
        auto manager = start(u"\\manager.exe", [&] {
            HANDLE done = CreateEvent(nullptr, TRUE, FALSE, u"done");
            DWORD begun = GetTickCount();
            Sleep(30);
            got = SendMessage(FindWindow(nullptr, u"dialog"), ask, 0, 0);
            got_at = GetTickCount() - begun;
            Sleep(30);
            SetEvent(done);
            CloseHandle(done);
            return 0;
        });
        device->advance(2000);
        ASSERT_TRUE(dialog->ended() && manager->ended());
        EXPECT_EQ(got, answer);
        EXPECT_EQ(got_at, 30u);
        EXPECT_EQ(wakes, (std::vector<std::pair<DWORD, DWORD>> { { WAIT_OBJECT_0 + 1, 30 }, { WAIT_OBJECT_0, 60 } }));
    }
}

// The deadlock the progress dialogs avoid: the interface thread waits for its worker's end while
// the worker sends to the interface thread's window before it ends.
TEST(MsgWaitClocks, AnInterfaceThreadWaitingForAWorkerThatSendsToItCompletes)
{
    for (auto mode : { ClockMode::Virtual, ClockMode::Real }) {
        SCOPED_TRACE(mode == ClockMode::Virtual ? "virtual" : "real");
        auto device = make_test_device({ .mode = mode });
        DWORD msg_wait = 0;
        DWORD worker_code = 0;
        std::optional<DWORD> plain_wait;
        ASSERT_TRUE(run_program_to_end(*device, u"\\dialog.exe", [&] {
            auto start_worker = [](HWND dialog) {
                return CreateThread(
                    nullptr, 0,
                    [](LPVOID window) -> DWORD {
                        return static_cast<DWORD>(SendMessage(static_cast<HWND>(window), ask, 0, 0));
                    },
                    dialog, 0, nullptr);
            };
            HWND dialog = make_answering_window();
            HANDLE worker = start_worker(dialog);
            auto wakes = wait_serving_sends(worker, 10'000, QS_SENDMESSAGE, PM_NOREMOVE);
            msg_wait = wakes.back().first;
            GetExitCodeThread(worker, &worker_code);
            CloseHandle(worker);
            // A plain wait would never see the worker end (bounded here: it times out); on the
            // virtual clock only, where the time-out costs no real time.
            if (mode == ClockMode::Virtual) {
                worker = start_worker(dialog);
                plain_wait = WaitForSingleObject(worker, 1000);
                CloseHandle(worker);
            }
        }));
        EXPECT_EQ(msg_wait, WAIT_OBJECT_0);
        EXPECT_EQ(worker_code, static_cast<DWORD>(answer));
        EXPECT_EQ(plain_wait, mode == ClockMode::Virtual ? std::optional<DWORD>(WAIT_TIMEOUT) : std::nullopt);
    }
}

// As every wait of the layer: a thread ended in the wait never returns from it, and while it
// unwinds the wait fails at once.
TEST_F(MsgWait, AThreadEndedInTheWaitRunsNoMoreOfItsCode)
{
    bool returned = false;
    std::optional<DWORD> while_unwinding;
    struct Unwinding {
        std::optional<DWORD>& result;
        ~Unwinding() { result = MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT); }
    };
    device->programs().add(u"\\stuck.exe", [&](std::u16string_view) {
        Unwinding unwinding { while_unwinding };
        make_answering_window();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        returned = true;
        return 0;
    });
    PROCESS_INFORMATION info {};
    ASSERT_TRUE(CreateProcess(u"\\stuck.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    device->run_until_idle();
    EXPECT_FALSE(while_unwinding);
    ASSERT_TRUE(TerminateProcess(info.hProcess, 3));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 1000), WAIT_OBJECT_0);
    EXPECT_FALSE(returned);
    EXPECT_EQ(while_unwinding, WAIT_FAILED);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}
