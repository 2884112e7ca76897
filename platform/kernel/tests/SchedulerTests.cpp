/*
 * Exercises the device scheduler through the Windows-style kernel API on the virtual and real
 * clocks. The tests cover trace determinism, when a created process first runs, multi-object and
 * mutex wait results, critical sections, the order of things due at the same time, shut-down and
 * settling reports, and host core placement. Each test makes a device, registers programs under
 * image paths, starts processes, then drives time with advance, run_until_idle or run_until. Calls
 * made directly from a test body run on the controller, whose waits move the virtual clock.
 * Results come back through shared vectors, globals, the device debug log or captured stderr.
 */
#include "platform/kernel/tests/TestDevice.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/ThreadTermination.h"
#include "platform/include/kernel/WideText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sched.h>
#include <thread>

using namespace kivo;
using namespace kivo::test;

namespace {

// Each trace call is expected to become one debug log line, which run_mixed_scenario reads back
// with its time and process id.
void trace(const char* text)
{
    OutputDebugString(to_utf16(text).c_str());
}

// Three threads in two processes: sleeps, event waits and several wake-ups due at the same time.
std::vector<std::string> run_mixed_scenario()
{
    auto device = make_test_device();
    device->programs().add(u"\\NAND\\App\\first.exe", [](std::u16string_view) {
        // Manual reset and initially unset; the worker's and second's CreateEvent with the name go
        // open this same event.
        HANDLE go = CreateEvent(nullptr, TRUE, FALSE, u"go");
        HANDLE worker = CreateThread(
            nullptr, 0, [](LPVOID) -> DWORD {
                HANDLE go = CreateEvent(nullptr, TRUE, FALSE, u"go");
                trace("worker waits");
                // Blocks until first sets go at 100 ms.
                WaitForSingleObject(go, INFINITE);
                trace("worker released");
                Sleep(100);
                trace("worker at 100");
                CloseHandle(go);
                return 7;
            },
            nullptr, 0, nullptr);
        trace("first sleeps");
        // first's wake-up at 100 falls on the same tick as second's 100 ms timeout.
        Sleep(100);
        trace("first sets go");
        SetEvent(go);
        Sleep(100);
        trace("first at 200");
        // The worker's thread handle becomes signalled when the worker returns.
        WaitForSingleObject(worker, INFINITE);
        trace("first joined worker");
        CloseHandle(worker);
        CloseHandle(go);
        return 0;
    });
    device->programs().add(u"\\NAND\\App\\second.exe", [](std::u16string_view) {
        HANDLE go = CreateEvent(nullptr, TRUE, FALSE, u"go");
        trace("second waits with 100");
        // Ends at 100 ms either by timeout or by first's SetEvent on the same tick. Which string
        // is logged depends on how the scheduler orders the two; the test only demands the same
        // choice on every run.
        DWORD result = WaitForSingleObject(go, 100);
        trace(result == WAIT_TIMEOUT ? "second timed out" : "second released");
        Sleep(100);
        trace("second at 200");
        CloseHandle(go);
        return 0;
    });
    DWORD error;
    device->create_process(u"\\NAND\\App\\first.exe", u"", error);
    device->create_process(u"\\NAND\\App\\second.exe", u"", error);
    // Moves the virtual clock 1000 ms, well past the last trace at 200 ms.
    device->advance(1000);
    std::vector<std::string> lines;
    for (auto& line : device->debug_log().lines())
        lines.push_back(std::to_string(line.time_ms) + " " + std::to_string(line.process_id) + " " + line.text);
    return lines;
}

} // namespace

TEST(Scheduler, MixedScenarioGivesTheSameTraceOnEveryRun)
{
    auto first = run_mixed_scenario();
    // Ten trace calls in all: three by the worker, four by first, three by second.
    ASSERT_EQ(first.size(), 10u);
    // Twenty further runs must reproduce the first trace line for line.
    for (int run = 0; run < 20; ++run)
        ASSERT_EQ(run_mixed_scenario(), first) << "run " << run;
}

TEST(Scheduler, CreatedProcessRunsOnlyOnceItsCreatorBlocks)
{
    auto device = make_test_device();
    std::vector<std::string> order;
    device->programs().add(u"\\child.exe", [&](std::u16string_view arguments) {
        order.push_back("child runs with " + to_utf8(arguments));
        return 0;
    });
    device->programs().add(u"\\parent.exe", [&](std::u16string_view) {
        PROCESS_INFORMATION info;
        // A writable buffer, since CreateProcess takes a non-const command line; the child
        // receives -h as its arguments.
        WCHAR arguments[] = u"-h";
        // Creating the child does not switch to it; the parent keeps the turn until it blocks.
        CreateProcess(u"\\child.exe", arguments, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info);
        for (int i = 0; i < 1000; ++i)
            GetCurrentProcessId(); // busy, but not blocking
        order.push_back("parent still running");
        // The parent's first blocking call; only now does the child run, so its line falls between
        // the parent's two.
        WaitForSingleObject(info.hProcess, INFINITE);
        order.push_back("parent saw child end");
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
        return 0;
    });
    DWORD error;
    device->create_process(u"\\parent.exe", u"", error);
    // Lets the parent and then the child run to their ends before the order is checked.
    device->run_until_idle();
    EXPECT_EQ(order, (std::vector<std::string> { "parent still running", "child runs with -h", "parent saw child end" }));
}

TEST(Scheduler, WaitForMultipleObjectsPicksTheLowestSignalledIndex)
{
    auto device = make_test_device();
    HANDLE events[3];
    for (auto& event : events)
        event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // Set in reverse index order, so the result shows index priority rather than signal order.
    SetEvent(events[2]);
    SetEvent(events[1]);
    // Timeout 0 only polls; WAIT_OBJECT_0 + 1 means index 1.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2); // auto reset took index 1
    // Both auto-reset events have now been consumed by the waits.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);

    // A blocked waiter, woken while two are signalled, also takes the lowest.
    DWORD got = 0;
    device->programs().add(u"\\waiter.exe", [&](std::u16string_view) {
        // Named auto-reset events, opened again below by the controller so it can set them.
        HANDLE a = CreateEvent(nullptr, FALSE, FALSE, u"a");
        HANDLE b = CreateEvent(nullptr, FALSE, FALSE, u"b");
        HANDLE both[] = { a, b };
        got = WaitForMultipleObjects(2, both, FALSE, INFINITE);
        return 0;
    });
    DWORD error;
    device->create_process(u"\\waiter.exe", u"", error);
    // Leaves the waiter blocked in its INFINITE wait on both events.
    device->run_until_idle();
    HANDLE a = CreateEvent(nullptr, FALSE, FALSE, u"a");
    HANDLE b = CreateEvent(nullptr, FALSE, FALSE, u"b");
    // b is set before a, so when the waiter runs both are signalled and it must still report index
    // 0, a.
    SetEvent(b);
    SetEvent(a);
    device->run_until_idle();
    EXPECT_EQ(got, WAIT_OBJECT_0);
}

TEST(Scheduler, WaitResultsForTimeoutsMutexesAndBadHandles)
{
    auto device = make_test_device();
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD start = GetTickCount();
    // Nothing else can run, so on the virtual clock the timeout passes and the tick count moves
    // exactly 200 ms.
    EXPECT_EQ(WaitForSingleObject(event, 200), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount() - start, 200u); // the controller's wait drives the clock

    // A value that is not an open handle fails the wait and sets ERROR_INVALID_HANDLE.
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x12345), 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(event);
    // Once closed, the handle is invalid both for a wait and for a second close.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // A mutex whose owner ends without releasing it reaches the next waiter as abandoned.
    device->programs().add(u"\\owner.exe", [](std::u16string_view) {
        // The owner's main thread creates and owns the named mutex, then ends after 100 ms without
        // releasing it.
        CreateMutex(nullptr, TRUE, u"shared");
        Sleep(100);
        return 0;
    });
    DWORD error;
    device->create_process(u"\\owner.exe", u"", error);
    // owner now holds the mutex and sleeps.
    device->run_until_idle();
    HANDLE mutex = CreateMutex(nullptr, TRUE, u"shared");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS); // and so not owned by this create
    // Still owned, so the 50 ms wait times out; that wait also moves the virtual clock 50 ms.
    EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_TIMEOUT);
    // Carries the clock past owner's 100 ms sleep, so its thread ends still holding the mutex.
    device->advance(100);
    // The abandoned mutex goes to the controller with WAIT_ABANDONED and is owned by it
    // afterwards. So the first release succeeds and the second fails with ERROR_NOT_OWNER.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(Scheduler, CriticalSectionContentionBlocksThroughTheScheduler)
{
    auto device = make_test_device();
    std::vector<std::string> order;
    // Passed to the worker as its thread parameter. It lives on the main thread's stack, which
    // outlasts the worker because main joins it before returning.
    struct Shared {
        CRITICAL_SECTION section;
        std::vector<std::string>* order;
    };
    device->programs().add(u"\\cs.exe", [&](std::u16string_view) {
        Shared shared { {}, &order };
        InitializeCriticalSection(&shared.section);
        EnterCriticalSection(&shared.section);
        HANDLE other = CreateThread(
            nullptr, 0, [](LPVOID p) -> DWORD {
                auto* shared = static_cast<Shared*>(p);
                // main holds the section, so trying fails without blocking.
                EXPECT_FALSE(TryEnterCriticalSection(&shared->section));
                // Blocks through the scheduler, letting main's 50 ms sleep run out meanwhile.
                EnterCriticalSection(&shared->section);
                shared->order->push_back("worker inside");
                LeaveCriticalSection(&shared->section);
                return 0;
            },
            &shared, 0, nullptr);
        Sleep(50);
        order.push_back("main leaves");
        // Only after this does the worker get in, so main's line comes first.
        LeaveCriticalSection(&shared.section);
        WaitForSingleObject(other, INFINITE);
        CloseHandle(other);
        DeleteCriticalSection(&shared.section);
        return 0;
    });
    DWORD error;
    device->create_process(u"\\cs.exe", u"", error);
    // 100 ms covers main's 50 ms sleep and the hand-over to the worker.
    device->advance(100);
    EXPECT_EQ(order, (std::vector<std::string> { "main leaves", "worker inside" }));
}

TEST(Scheduler, RealClockRunsThreadsInParallelWithTheSameCalls)
{
    // On the real clock threads run against host time, yet the same calls must behave as on the
    // virtual one.
    auto device = make_test_device({ .mode = ClockMode::Real });
    device->programs().add(u"\\pingpong.exe", [](std::u16string_view) {
        // Auto-reset ping and pong, opened again by name in the partner; the two threads alternate
        // 100 times.
        HANDLE ping = CreateEvent(nullptr, FALSE, FALSE, u"ping");
        HANDLE pong = CreateEvent(nullptr, FALSE, FALSE, u"pong");
        HANDLE partner = CreateThread(
            nullptr, 0, [](LPVOID) -> DWORD {
                HANDLE ping = CreateEvent(nullptr, FALSE, FALSE, u"ping");
                HANDLE pong = CreateEvent(nullptr, FALSE, FALSE, u"pong");
                for (int i = 0; i < 100; ++i) {
                    WaitForSingleObject(ping, INFINITE);
                    SetEvent(pong);
                }
                CloseHandle(ping);
                CloseHandle(pong);
                return 5;
            },
            nullptr, 0, nullptr);
        for (int i = 0; i < 100; ++i) {
            SetEvent(ping);
            WaitForSingleObject(pong, INFINITE);
        }
        WaitForSingleObject(partner, INFINITE);
        DWORD code = 0;
        // The partner's return value 5 becomes the process exit code the controller checks.
        GetExitCodeThread(partner, &code);
        return static_cast<int>(code);
    });
    PROCESS_INFORMATION info;
    WCHAR none[] = u"";
    // The controller starts the program itself; the 10 s wait below is only a ceiling against a
    // hang.
    ASSERT_TRUE(CreateProcess(u"\\pingpong.exe", none, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 10'000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, 5u);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

TEST(Scheduler, RealClockIdleWaitsUntilAWokenThreadHasRun)
{
    // A woken thread counts as ready from the wake on, not only once the host has scheduled it.
    auto device = make_test_device({ .mode = ClockMode::Real });
    // Static so the capture-less program can reach it; atomic because on the real clock the
    // handler runs on another host thread.
    static std::atomic<int> s_handled;
    s_handled = 0;
    device->programs().add(u"\\handler.exe", [](std::u16string_view) {
        HANDLE work = CreateEvent(nullptr, FALSE, FALSE, u"work");
        // Never returns; each SetEvent lets one pass of the loop run.
        for (;;) {
            WaitForSingleObject(work, INFINITE);
            ++s_handled;
        }
        return 0;
    });
    DWORD error;
    device->create_process(u"\\handler.exe", u"", error);
    device->run_until_idle();
    HANDLE work = CreateEvent(nullptr, FALSE, FALSE, u"work");
    for (int round = 1; round <= 200; ++round) {
        SetEvent(work);
        // Must not return until the woken handler has counted, so the count equals the round every
        // time.
        device->run_until_idle();
        ASSERT_EQ(s_handled.load(), round);
    }
    CloseHandle(work);
}

TEST(Scheduler, TimeOutsPollersAndCallbacksDueTogetherRunInAFixedOrder)
{
    // Threads that block hand the turn on themselves; the order must stay the controller's: at
    // each time the pollers, then the entries due in the order they were made (callbacks run as
    // they come up), then the woken threads in that order.
    auto device = make_test_device();
    // Static so the capture-less callbacks can reach it; notes give times relative to it.
    static DWORD s_start;
    s_start = device->clock().tick_count();
    std::vector<std::string> order;
    auto note = [&](const char* name) { order.push_back(std::string(name) + " " + std::to_string(GetTickCount() - s_start)); };
    auto sleeper = [&](const char* name) {
        return [&note, name](std::u16string_view) {
            for (int i = 0; i < 3; ++i) {
                Sleep(100);
                note(name);
            }
            return 0;
        };
    };
    device->programs().add(u"\\a.exe", sleeper("a"));
    device->programs().add(u"\\b.exe", sleeper("b"));
    // Busy-waits on GetTickCount without blocking. The virtual clock moves from one due time to
    // the next, so the first tick it sees at or past 150 is 200. Being a poller, it reports at 200
    // before a and b.
    device->programs().add(u"\\poller.exe", [&](std::u16string_view) {
        while (GetTickCount() - s_start < 150) {
        }
        note("poller");
        return 0;
    });
    DWORD error;
    device->create_process(u"\\a.exe", u"", error);
    // a runs up to its first Sleep, so its wake-up at 100 is made before the callback's entry.
    device->run_until_idle();
    // Due at 100 alongside a's and b's wake-ups. It runs as its entry comes up, ahead of the
    // threads those entries wake, and those run in the order their entries were made: a, then b.
    device->scheduler().schedule_at(device->clock().now_ms() + 100, [&] { order.push_back("callback"); });
    device->create_process(u"\\b.exe", u"", error);
    device->create_process(u"\\poller.exe", u"", error);
    device->advance(1000);
    // At 100: callback, a, b. At 200: the poller, then a, b. At 300: a, b.
    EXPECT_EQ(order, (std::vector<std::string> { "callback", "a 100", "b 100", "poller 200", "a 200", "b 200", "a 300", "b 300" }));
}

namespace {

// Set at the end of each round so the left-behind spinner can return.
std::atomic<bool> g_release_spinner;

// A thread that stays in host code once its wait is over (a decoder loop, a library's own wait).
DWORD spin_in_host_code(LPVOID)
{
    {
        // Within the deferred scope the device's end makes the wait fail instead of unwinding the
        // thread. The thread then goes on into the host loop below.
        DeferredTermination deferred;
        HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        WaitForSingleObject(never, INFINITE);
    }
    // Host code only: no layer call while it polls.
    while (!g_release_spinner)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}

} // namespace

TEST(Scheduler, ShutDownLeavesBehindAThreadThatNeverComesBackAndSaysWhich)
{
    // On either clock, the device's end must not hang on a thread stuck in host code: past the
    // limit it is named, with its last blocking call, and left behind; it parks if it ever
    // returns to the layer.
    for (auto mode : { ClockMode::Virtual, ClockMode::Real }) {
        SCOPED_TRACE(mode == ClockMode::Virtual ? "virtual" : "real");
        g_release_spinner = false;
        auto device = make_test_device({ .mode = mode });
        device->programs().add(u"\\NAND\\App\\decoder.exe", [](std::u16string_view) {
            CreateThread(nullptr, 0, spin_in_host_code, nullptr, 0, nullptr);
            Sleep(INFINITE);
            return 0;
        });
        DWORD error;
        device->create_process(u"\\NAND\\App\\decoder.exe", u"", error);
        device->run_until_idle();
        // A short limit before the thread is left behind keeps the test fast.
        device->scheduler().set_shut_down_limit(std::chrono::milliseconds(50));
        testing::internal::CaptureStderr();
        // Destroying the device runs the shut-down, which reports to stderr.
        device.reset();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("\\NAND\\App\\decoder.exe, thread "), std::string::npos) << said;
        EXPECT_NE(said.find("last blocking layer call"), std::string::npos) << said;
        // The wait above is expected to be reported under this call name, with the object kind.
        EXPECT_NE(said.find("WaitForMultipleObjects on event"), std::string::npos) << said;
        EXPECT_NE(said.find("left behind"), std::string::npos) << said;
        // Lets the spinner return now that its device is gone, before the next clock mode starts.
        g_release_spinner = true;
    }
}

namespace {

// Where a device thread may run and where it runs, once it has been placed.
struct Placement {
    // Number of cores in the thread's affinity mask.
    int allowed_cores = 0;
    // The core the thread was on when asked; -1 until filled.
    int core = -1;
};

Placement placement_of_this_thread()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // pid 0 asks about the calling thread.
    sched_getaffinity(0, sizeof(cores), &cores);
    return { CPU_COUNT(&cores), sched_getcpu() };
}

} // namespace

TEST(Scheduler, ADevicesThreadsShareOneHostCoreOnEitherClock)
{
    // The device has one processor: its threads hand work to each other on one host core, where a
    // wake-up finds the core awake and its caches warm instead of waking an idle one.
    for (auto mode : { ClockMode::Virtual, ClockMode::Real }) {
        SCOPED_TRACE(mode == ClockMode::Virtual ? "virtual" : "real");
        auto device = make_test_device({ .mode = mode });
        std::atomic<Placement> main_placement;
        std::atomic<Placement> worker_placement;
        device->programs().add(u"\\NAND\\App\\pair.exe", [&](std::u16string_view) {
            HANDLE worker = CreateThread(
                nullptr, 0, [](LPVOID placement) -> DWORD {
                    // Each thread sleeps once, handing over through the scheduler, before reading
                    // where it runs.
                    Sleep(1);
                    *static_cast<std::atomic<Placement>*>(placement) = placement_of_this_thread();
                    return 0;
                },
                &worker_placement, 0, nullptr);
            Sleep(1);
            main_placement = placement_of_this_thread();
            WaitForSingleObject(worker, INFINITE);
            CloseHandle(worker);
            return 0;
        });
        // Runs the program from the controller, with a 10 s ceiling.
        ASSERT_TRUE(run_to_its_end(u"\\NAND\\App\\pair.exe"));
        Placement main = main_placement;
        Placement worker = worker_placement;
        // Each thread is expected to be pinned to a single core, and both to the same one.
        EXPECT_EQ(main.allowed_cores, 1);
        EXPECT_EQ(worker.allowed_cores, 1);
        EXPECT_EQ(main.core, worker.core);
    }
}

TEST(Scheduler, RealClockKillRacesThreadsBeingCreated)
{
    // The kill and state flags are read without the lock by threads starting up while the process
    // is ended (a ThreadSanitizer run checks the flags are safe).
    auto device = make_test_device({ .mode = ClockMode::Real });
    device->programs().add(u"\\spawner.exe", [](std::u16string_view) {
        // Twenty threads, so some are still starting when the kill arrives.
        for (int i = 0; i < 20; ++i)
            CreateThread(
                nullptr, 0, [](LPVOID) -> DWORD {
                    Sleep(INFINITE);
                    return 0;
                },
                nullptr, 0, nullptr);
        Sleep(INFINITE);
        return 0;
    });
    for (int round = 0; round < 10; ++round) {
        PROCESS_INFORMATION info;
        WCHAR none[] = u"";
        ASSERT_TRUE(CreateProcess(u"\\spawner.exe", none, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
        // Killed straight after creation, racing the spawner's thread creation.
        TerminateProcess(info.hProcess, 4);
        ASSERT_EQ(WaitForSingleObject(info.hProcess, 10'000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        // The process ends with the code given to TerminateProcess.
        EXPECT_EQ(code, 4u);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
}

namespace {

std::atomic<bool> g_release_busy;
// Filled by the busy and the sleeping thread so the reports can be matched to each.
std::atomic<DWORD> g_busy_thread;
std::atomic<DWORD> g_sleeping_thread;

} // namespace

TEST(Scheduler, RealClockSettlingThatGivesUpSaysWhichThreadKeptTheDeviceBusy)
{
    g_release_busy = false;
    g_busy_thread = 0;
    g_sleeping_thread = 0;
    auto device = make_test_device({ .mode = ClockMode::Real });
    device->programs().add(u"\\NAND\\App\\busy.exe", [](std::u16string_view) {
        CreateThread(
            nullptr, 0, [](LPVOID) -> DWORD {
                g_busy_thread = GetCurrentThreadId();
                // Work in host code that never comes back to the layer while it lasts.
                while (!g_release_busy)
                    std::this_thread::yield();
                return 0;
            },
            nullptr, 0, nullptr);
        g_sleeping_thread = GetCurrentThreadId();
        Sleep(INFINITE);
        return 0;
    });
    // Settling gives up once one thread has kept the device busy this long.
    device->scheduler().set_idle_limit(std::chrono::milliseconds(50));
    DWORD error;
    device->create_process(u"\\NAND\\App\\busy.exe", u"", error);
    // Up to 5000 ms for both threads to record their ids before the report is captured.
    ASSERT_TRUE(device->run_until([] { return g_busy_thread.load() != 0 && g_sleeping_thread.load() != 0; }, 5000));
    testing::internal::CaptureStderr();
    device->run_until_idle();
    std::string said = testing::internal::GetCapturedStderr();
    // The report names the image path, then the thread id.
    std::string busy = "\\NAND\\App\\busy.exe, thread " + std::to_string(g_busy_thread.load());
    EXPECT_NE(said.find(busy), std::string::npos) << said;
    EXPECT_NE(said.find("kept the device busy for 50 ms; settling gave up"), std::string::npos) << said;
    // The debug log also gets the report, noting the thread has made no blocking layer call yet.
    EXPECT_TRUE(device->debug_log().contains(busy + ", no blocking layer call yet: kept the device busy")) << said;
    // The main thread, blocked in Sleep, must not be named.
    EXPECT_EQ(said.find("busy.exe, thread " + std::to_string(g_sleeping_thread.load()) + ","), std::string::npos)
        << "the sleeping main thread is not busy: " << said;

    // Released, the busy thread returns, so the next settling finishes without a report.
    g_release_busy = true;
    testing::internal::CaptureStderr();
    device->run_until_idle();
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("settling gave up"), std::string::npos) << said;
}
