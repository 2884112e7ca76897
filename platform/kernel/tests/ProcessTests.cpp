/*
 * Exercises the simulated kernel's process model through its Win32-style calls. Each test builds a
 * fresh device with make_test_device, registers program bodies under image paths with
 * programs().add, and starts them through CreateProcess or create_process. It then moves them
 * forward with run_until_idle or advance and checks the device's accessors and the calls' results
 * and last errors. Program bodies write into variables captured from the test, which is how the
 * test sees what ran and in which order. The tests cover named-object lifetime, termination and
 * unwinding order, start failures, process-local state, the boot launcher, power-off, handle
 * ownership and reuse, the debug log, cross-process reads and local blocks.
 */
#include "platform/kernel/tests/TestDevice.h"

#include "platform/include/kernel/CrtRandom.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/ProcessLocal.h"
#include "platform/include/kernel/ThreadTermination.h"
#include "platform/include/kernel/WideCrt.h"
#include "platform/include/kernel/WideText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <latch>
#include <mutex>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Starts image through CreateProcess with the given arguments as its command line and returns 0 on
// success or the last error otherwise, so an ASSERT_EQ against 0 prints the failing error code.
DWORD start(Device& device, std::u16string_view image, PROCESS_INFORMATION& info, std::u16string arguments = u"")
{
    // The arguments are taken by value so their buffer can be passed as the writable command-line
    // pointer CreateProcess takes.
    if (!CreateProcess(std::u16string(image).c_str(), arguments.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
        return GetLastError();
    (void)device;
    return 0;
}

} // namespace

TEST(Process, NamedEventIsSharedAndTheSecondCreateReportsItExists)
{
    auto device = make_test_device();
    std::vector<DWORD> errors;
    std::vector<bool> saw_set;
    device->programs().add(u"\\NAND\\App\\Glimmo.exe", [&](std::u16string_view) {
        // An auto-reset event: the zero wait below both reports and clears a set state, so the
        // second process sees the first process's SetEvent exactly once.
        HANDLE event = CreateEvent(nullptr, FALSE, FALSE, u"belongstoPhoto");
        errors.push_back(GetLastError());
        saw_set.push_back(WaitForSingleObject(event, 0) == WAIT_OBJECT_0);
        SetEvent(event);
        // Holding the handle across the sleep keeps the named event alive while the second process
        // opens it.
        Sleep(1000);
        CloseHandle(event);
        return 0;
    });
    PROCESS_INFORMATION first;
    PROCESS_INFORMATION second;
    ASSERT_EQ(start(*device, u"\\nand\\app\\glimmo.exe", first), 0u);
    // The first process runs until it sleeps, so its create and set come before the second process
    // starts. The second start spells the path in another case and without the leading backslash,
    // yet reaches the same registered program.
    device->run_until_idle();
    ASSERT_EQ(start(*device, u"NAND\\App\\GLIMMO.EXE", second), 0u);
    device->run_until_idle();
    // Entries follow start order: the first create makes the object, and the second opens it and
    // reports ERROR_ALREADY_EXISTS.
    EXPECT_EQ(errors, (std::vector<DWORD> { ERROR_SUCCESS, ERROR_ALREADY_EXISTS }));
    EXPECT_EQ(saw_set, (std::vector<bool> { false, true }));
    EXPECT_TRUE(device->named_objects().contains(u"belongstoPhoto"));

    // The name goes with the last handle: once both processes end, a create is fresh again.
    device->advance(1000);
    // Advancing 1000 ms ends both sleeps, so both processes close their handles and return; with
    // no handle left the name is dropped and a new create reports success.
    EXPECT_FALSE(device->named_objects().contains(u"belongstoPhoto"));
    HANDLE again = CreateEvent(nullptr, FALSE, FALSE, u"belongstoPhoto");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(again);
}

TEST(Process, EndingAProcessClosesItsHandlesAndReleasesItsNames)
{
    auto device = make_test_device();
    // The program leaves a named event and an unnamed mutex open and never returns, so only
    // termination can release them.
    device->programs().add(u"\\leaky.exe", [](std::u16string_view) {
        CreateEvent(nullptr, TRUE, FALSE, u"leaked");
        CreateMutex(nullptr, FALSE, nullptr);
        Sleep(INFINITE);
        return 0;
    });
    PROCESS_INFORMATION info;
    ASSERT_EQ(start(*device, u"\\leaky.exe", info), 0u);
    device->run_until_idle();
    auto process = device->find_process(u"\\leaky.exe");
    ASSERT_TRUE(process);
    // count_of counts the handles held by the given process: the two created above.
    EXPECT_EQ(device->handles().count_of(*process), 2u);
    EXPECT_TRUE(device->named_objects().contains(u"leaked"));

    // The code passed here is what GetExitCodeProcess reports afterwards; the caller's own process
    // handle stays usable after the process is gone.
    EXPECT_TRUE(TerminateProcess(info.hProcess, 9));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 1000), WAIT_OBJECT_0);
    EXPECT_EQ(device->handles().count_of(*process), 0u);
    EXPECT_FALSE(device->named_objects().contains(u"leaked"));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 9u);
    // An ended process is no longer found by its image path, although the test still holds handles
    // to it.
    EXPECT_FALSE(device->find_process(u"\\leaky.exe"));
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

TEST(Process, TerminatedWhileBlockedRunsNoMoreOfItsCode)
{
    auto device = make_test_device();
    bool ran_past_wait = false;
    bool destructor_ran = false;
    // Records that termination unwinds the program's stack, so destructors of its locals run even
    // though the body never returns.
    struct Guard {
        bool* flag;
        ~Guard()
        {
            *flag = true;
            // Blocking calls fail at once while the thread unwinds.
            EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), INFINITE), WAIT_FAILED);
        }
    };
    device->programs().add(u"\\victim.exe", [&](std::u16string_view) {
        Guard guard { &destructor_ran };
        HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        // A manual-reset event that nothing sets: the thread stays blocked here until it is
        // terminated.
        WaitForSingleObject(never, INFINITE);
        ran_past_wait = true;
        return 0;
    });
    PROCESS_INFORMATION info;
    ASSERT_EQ(start(*device, u"\\victim.exe", info), 0u);
    device->run_until_idle();
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    // While the main thread is blocked, the process reports STILL_ACTIVE and its handle is not yet
    // signalled.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);

    TerminateProcess(info.hProcess, 3);
    // Termination takes effect as the device runs: afterwards both the process and main-thread
    // handles are signalled, the code after the wait never ran, and the guard's destructor did.
    device->run_until_idle();
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(ran_past_wait);
    EXPECT_TRUE(destructor_ran);
}

// A library's thread calls the program back into its application object, which lives on the main
// thread's stack: a terminated process unwinds its main thread only once the others have ended.
TEST(Process, TerminatedMainThreadUnwindsAfterItsOtherThreads)
{
    // Each Ending appends its name under the shared mutex when destroyed, so ended records the
    // order in which stacks were unwound.
    auto device = make_test_device();
    std::mutex lock;
    std::vector<std::string> ended;
    struct Ending {
        std::mutex& lock;
        std::vector<std::string>& ended;
        std::string name;
        ~Ending()
        {
            std::lock_guard guard(lock);
            ended.push_back(name);
        }
    };
    device->programs().add(u"\\callback.exe", [&](std::u16string_view) {
        Ending app { lock, ended, "main" };
        for (int i = 0; i < 2; ++i) {
            // Both workers get a pointer to app, which lives on the main thread's stack.
            CreateThread(
                nullptr, 0,
                [](void* context) -> DWORD {
                    auto& app = *static_cast<Ending*>(context);
                    // Constructing worker reads app's members, and worker's destructor later
                    // writes through references taken from app, which is why the order checked
                    // below matters.
                    Ending worker { app.lock, app.ended, "worker" };
                    // The workers never return, so only termination ends them.
                    for (;;)
                        Sleep(10);
                },
                &app, 0, nullptr);
        }
        Sleep(INFINITE);
        return 0;
    });
    PROCESS_INFORMATION info;
    ASSERT_EQ(start(*device, u"\\callback.exe", info), 0u);
    // Gives the main thread and both workers time to start and reach their sleeps before the kill.
    device->advance(100);
    TerminateProcess(info.hProcess, 3);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 1000), WAIT_OBJECT_0);
    EXPECT_EQ(ended, (std::vector<std::string> { "worker", "worker", "main" }));
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

TEST(Process, MainReturnEndsTheProcessWithItsOtherThreadsAndItsExitCode)
{
    auto device = make_test_device();
    bool worker_finished = false;
    device->programs().add(u"\\main.exe", [&](std::u16string_view) {
        CreateThread(
            nullptr, 0, [](LPVOID finished) -> DWORD {
                Sleep(5000);
                *static_cast<bool*>(finished) = true;
                return 0;
            },
            &worker_finished, 0, nullptr);
        Sleep(10);
        return 42;
    });
    PROCESS_INFORMATION info;
    ASSERT_EQ(start(*device, u"\\main.exe", info), 0u);
    // Advancing 10000 ms, past the worker's 5000 ms sleep, shows that the worker was ended with
    // the process and not merely left sleeping; the exit code is main's return value.
    device->advance(10'000);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, 42u);
    EXPECT_FALSE(worker_finished);
}

TEST(Process, StartFailuresCarryThePlatformsError)
{
    auto device = make_test_device();
    device->programs().add(u"\\NAND\\App\\Telvix.exe", [](std::u16string_view) { return 0; });
    PROCESS_INFORMATION info;
    // An image with no registered program fails with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(start(*device, u"\\NAND\\App\\Missing.exe", info), ERROR_FILE_NOT_FOUND);
    // The injected failure is keyed by path ignoring case: set with a lowercase path, it applies
    // to a start spelled in mixed case; setting 0 clears it.
    device->programs().set_start_failure(u"\\nand\\app\\telvix.exe", ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(start(*device, u"\\NAND\\App\\Telvix.exe", info), ERROR_NOT_ENOUGH_MEMORY);
    device->programs().set_start_failure(u"\\NAND\\App\\Telvix.exe", 0);
    // The image check's nonzero result becomes the start error; assigning an empty function clears
    // it.
    device->set_image_check([](std::u16string_view) -> DWORD { return ERROR_PATH_NOT_FOUND; });
    EXPECT_EQ(start(*device, u"\\NAND\\App\\Telvix.exe", info), ERROR_PATH_NOT_FOUND);
    device->set_image_check({});
    // A thread that cannot start carries its error too, while processes still start.
    device->set_thread_start_failure(ERROR_NOT_ENOUGH_MEMORY);
    // CreateThread returns null and leaves the injected error as the last error.
    EXPECT_EQ(CreateThread(
                  nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(start(*device, u"\\NAND\\App\\Telvix.exe", info), 0u);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    device->set_thread_start_failure(0);
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
    EXPECT_NE(thread, nullptr);
    CloseHandle(thread);
}

TEST(Process, ModuleNameCommandLineAndProcessLocalState)
{
    auto device = make_test_device();
    // One static ProcessLocal: each process, and the test's own process, sees its own int,
    // starting at zero.
    static ProcessLocal<int> counter;
    std::vector<std::string> seen;
    device->programs().add(u"\\NAND\\App\\BT\\Voxlane.exe", [&](std::u16string_view) {
        WCHAR path[MAX_PATH];
        // Reports the path as the program was registered, not as it was spelled at start.
        GetModuleFileName(nullptr, path, MAX_PATH);
        WCHAR small[6];
        // A six-character buffer receives five characters and a terminator, so the call returns 5
        // and small holds the path's first five characters.
        DWORD cut = GetModuleFileName(nullptr, small, 6);
        *counter += 1;
        // The sleep lets the other process make its first increment between this one's two, so a
        // shared counter would reach 3 or 4.
        Sleep(10);
        *counter += 1;
        // GetCommandLine yields only the arguments passed at start, without the image path.
        seen.push_back(to_utf8(path) + "|" + to_utf8(GetCommandLine()) + "|" + std::to_string(cut) + to_utf8(small) + "|"
            + std::to_string(*counter));
        return 0;
    });
    PROCESS_INFORMATION a;
    PROCESS_INFORMATION b;
    start(*device, u"\\nand\\app\\bt\\VOXLANE.exe", a, u"-h");
    start(*device, u"\\NAND\\App\\BT\\Voxlane.exe", b, u"-type:2");
    device->advance(100);
    // Each process counts for itself although both ran interleaved.
    EXPECT_EQ(seen, (std::vector<std::string> {
                        "\\NAND\\App\\BT\\Voxlane.exe|-h|5\\NAND|2",
                        "\\NAND\\App\\BT\\Voxlane.exe|-type:2|5\\NAND|2",
                    }));
    EXPECT_EQ(*counter, 0); // the controller's own process has its own
}

TEST(Process, BootLauncherStartsProgramsOnceTheirLaunchNumbersAreSignalled)
{
    auto device = make_test_device();
    std::vector<std::string> order;
    // The updater receives its launch number as its arguments, logs it, then after 500 ms signals
    // that number as started.
    device->programs().add(u"\\Windows\\Upvane.exe", [&](std::u16string_view arguments) {
        order.push_back("updater " + to_utf8(arguments));
        Sleep(500);
        // _wtoi turns the argument text, here 50, into the number passed to SignalStarted.
        SignalStarted(_wtoi(std::u16string(arguments).c_str()));
        return 0;
    });
    device->programs().add(u"\\NAND\\App\\Hubscreen.exe", [&](std::u16string_view) {
        order.push_back("home screen");
        return 0;
    });
    // Each entry names an image, its launch number and the launch numbers it waits for: the home
    // screen (60) waits for 50, and the updater (50) waits for none.
    device->boot_launcher().set_table({
        { u"\\NAND\\App\\Hubscreen.exe", 60, { 50 } },
        { u"\\Windows\\Upvane.exe", 50, {} },
    });
    EXPECT_FALSE(device->boot_launcher().finished());
    device->boot_launcher().boot();
    // At 499 ms the updater has not yet signalled 50, so the home screen has not started and the
    // launcher is not finished.
    device->advance(499);
    EXPECT_EQ(order, (std::vector<std::string> { "updater 50" }));
    EXPECT_FALSE(device->boot_launcher().finished());
    // At 500 ms the updater signals 50, the home screen starts, and the launcher now reports
    // finished.
    device->advance(1);
    EXPECT_EQ(order, (std::vector<std::string> { "updater 50", "home screen" }));
    EXPECT_TRUE(device->boot_launcher().finished());
}

TEST(Process, PowerOffEndsTheRunWithoutReturningToTheCaller)
{
    auto device = make_test_device();
    bool returned = false;
    bool other_ran_on = false;
    device->programs().add(u"\\waits.exe", [&](std::u16string_view) {
        Sleep(1000);
        other_ran_on = true;
        return 0;
    });
    device->programs().add(u"\\off.exe", [&](std::u16string_view) {
        // At 10 ms, well before waits.exe wakes at 1000 ms, this process powers the device off.
        Sleep(10);
        GwesPowerOffSystem();
        returned = true;
        return 0;
    });
    DWORD error;
    device->create_process(u"\\waits.exe", u"", error);
    device->create_process(u"\\off.exe", u"", error);
    device->advance(2000);
    EXPECT_EQ(device->stop_reason(), StopReason::PowerOff);
    EXPECT_FALSE(returned);
    EXPECT_FALSE(other_ran_on);
    // The call never returns to its caller, the other process never resumes, no process remains,
    // and create_process refuses new ones.
    EXPECT_TRUE(device->processes().empty());
    EXPECT_FALSE(device->create_process(u"\\waits.exe", u"", error));
}

TEST(Process, AnotherProcesssHandleIsRefused)
{
    auto device = make_test_device();
    // A manual-reset event, created set by the test's own process; its handle value is not valid
    // in another process.
    HANDLE mine = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    DWORD result = 0;
    DWORD error = 0;
    device->programs().add(u"\\snoop.exe", [&](std::u16string_view) {
        result = WaitForSingleObject(mine, 0);
        error = GetLastError();
        return 0;
    });
    DWORD create_error;
    device->create_process(u"\\snoop.exe", u"", create_error);
    device->run_until_idle();
    // Inside snoop the value is refused with WAIT_FAILED and ERROR_INVALID_HANDLE, while the owner
    // can still use it and, being manual-reset, it is still set.
    EXPECT_EQ(result, WAIT_FAILED);
    EXPECT_EQ(error, ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
}

TEST(Process, AKillInsideADeferredScopeFailsTheWaitAndEndsTheThreadAtItsNextWait)
{
    auto device = make_test_device();
    std::vector<std::string> trace;
    device->programs().add(u"\\holder.exe", [&](std::u16string_view) {
        HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        {
            // While this scope lives, a termination does not end the thread: the pending wait
            // fails instead and the code runs on to the scope's end.
            DeferredTermination deferred;
            DWORD result = WaitForSingleObject(never, INFINITE);
            trace.push_back(result == WAIT_FAILED ? "deferred wait failed" : "deferred wait ended otherwise");
        }
        trace.push_back("after the scope");
        // Outside the scope the pending kill ends the thread at this wait.
        WaitForSingleObject(never, INFINITE);
        trace.push_back("ran past the next wait");
        return 0;
    });
    PROCESS_INFORMATION info;
    ASSERT_EQ(start(*device, u"\\holder.exe", info), 0u);
    device->run_until_idle();
    TerminateProcess(info.hProcess, 1);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 1000), WAIT_OBJECT_0);
    // The trace stops after the scope: the last push never runs.
    EXPECT_EQ(trace, (std::vector<std::string> { "deferred wait failed", "after the scope" }));
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

namespace {

// Process-wide state whose making takes a while: both threads are inside its constructor at once.
struct SlowState {
    // Counts instances constructed and not yet destroyed, across all threads.
    static inline std::atomic<int> alive = 0;
    // When set, each constructor waits here until two constructors have arrived, so both threads
    // are inside the constructor at once.
    static inline std::latch* both_making = nullptr;
    SlowState()
    {
        ++alive;
        // Making it reaches other state of the same process, as a program's globals do.
        static ProcessLocal<std::atomic<int>> inner;
        *inner += 1;
        // The nested ProcessLocal above is made while the outer one is still being made, so making
        // one must not block making another.
        if (both_making)
            both_making->arrive_and_wait();
    }
    ~SlowState() { --alive; }
};

} // namespace

TEST(Process, EachProcessDrawsRandomNumbersFromItsOwnGeneratorSeededOne)
{
    auto device = make_test_device();
    // The run-time's sequence from seed 1, and from seed 7.
    const std::vector<int> from_one { 41, 18467, 6334 };
    const std::vector<int> from_seven { 61, 17422, 15215 };
    std::vector<std::vector<int>> drawn;
    device->programs().add(u"\\NAND\\App\\Draw.exe", [&](std::u16string_view command_line) {
        // Only the process started with the argument seed reseeds, with 7; the other never calls
        // kivo_srand.
        if (command_line == u"seed")
            kivo_srand(7);
        std::vector<int> values;
        for (int i = 0; i < 3; ++i) {
            values.push_back(kivo_rand());
            // Sleeping between draws makes the two processes alternate, so a shared generator
            // would mix their sequences.
            Sleep(1);
        }
        drawn.push_back(values);
        return 0;
    });
    PROCESS_INFORMATION a;
    PROCESS_INFORMATION b;
    start(*device, u"\\NAND\\App\\Draw.exe", a, u"seed");
    start(*device, u"\\NAND\\App\\Draw.exe", b);
    device->advance(100);
    // Both drew in turns; the second keeps seed 1 whatever the first seeded.
    EXPECT_EQ(drawn, (std::vector<std::vector<int>> { from_seven, from_one }));
    // The test's own process reseeds with 1 and draws again.
    kivo_srand(1);
    EXPECT_EQ(kivo_rand(), from_one[0]) << "seeding 1 again starts the sequence again";
}

TEST(Process, StateMadeByTwoThreadsAtOnceIsKeptOnce)
{
    auto device = make_test_device();
    static ProcessLocal<SlowState> state;
    // The latch opens only if both threads reach the constructor, so get must not serialise
    // construction: each thread makes its own SlowState and only one is kept.
    std::latch both_making(2);
    SlowState::both_making = &both_making;
    SlowState* seen[2] = {};
    auto use = [&](int i) {
        // Attaches this host thread to the device for the scope's lifetime so it can use the
        // device's process-local state.
        Device::HostThreadScope scope(*device);
        seen[i] = &state.get();
    };
    std::thread first(use, 0);
    std::thread second(use, 1);
    first.join();
    second.join();
    SlowState::both_making = nullptr;
    // Both threads got the same kept instance, and a later get returns it too.
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(&state.get(), seen[0]);
    // alive is 1: the instance that was not kept has been destroyed.
    EXPECT_EQ(SlowState::alive, 1);
}

// A thread ends owning a mutex that was freed meanwhile: the owner must not reach it.
TEST(Process, AMutexFreedWhileOwnedIsForgottenByItsOwner)
{
    struct Case {
        const char* name;
        void (*own_and_free)();
    };
    const Case cases[] = {
        { "critical section deleted inside",
            [] {
                // The section lives on the calling thread's stack, so its storage is also gone
                // once that thread returns.
                CRITICAL_SECTION section;
                InitializeCriticalSection(&section);
                EnterCriticalSection(&section);
                DeleteCriticalSection(&section);
            } },
        { "named mutex made owned, handle closed",
            [] { CloseHandle(CreateMutex(nullptr, TRUE, u"owned")); } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = make_test_device();
        // A static function pointer lets the captureless program and thread bodies below call the
        // current case.
        static void (*own_and_free)();
        own_and_free = c.own_and_free;
        device->programs().add(u"\\owner.exe", [](std::u16string_view) {
            HANDLE worker = CreateThread(
                nullptr, 0, [](LPVOID) -> DWORD {
                    // The worker thread ends still owning the freed lock.
                    own_and_free();
                    return 0;
                },
                nullptr, 0, nullptr);
            // Waiting for the worker puts its thread end before main repeats the case on its own
            // thread.
            WaitForSingleObject(worker, INFINITE);
            CloseHandle(worker);
            own_and_free();
            // The test expects this code back, showing the process ended through a normal return
            // after both threads ended owning freed locks.
            return 7;
        });
        PROCESS_INFORMATION info;
        ASSERT_EQ(start(*device, u"\\owner.exe", info), 0u);
        ASSERT_EQ(WaitForSingleObject(info.hProcess, 1000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        EXPECT_EQ(code, 7u);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
}

TEST(Process, AMutexOwnedByAHostThreadPassesOnAbandonedWhenItsScopeEnds)
{
    auto device = make_test_device();
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    std::thread host([&] {
        // When the scope ends, the section's lock is still held by this host thread.
        Device::HostThreadScope scope(*device);
        EnterCriticalSection(&section);
    });
    host.join();
    // The next waiter gets the lock with WAIT_ABANDONED and now owns it, which is why the test
    // leaves the section before deleting it.
    EXPECT_EQ(WaitForSingleObject(section.LockHandle, 0), WAIT_ABANDONED);
    LeaveCriticalSection(&section);
    DeleteCriticalSection(&section);
}

// On the real clock a child runs at once and may be over before its creator reads its threads.
TEST(Process, AChildThatEndsAtOnceStillGivesItsMainThreadToTheCreator)
{
    // The real clock runs children without the test advancing time.
    auto device = make_test_device({ .mode = ClockMode::Real });
    device->programs().add(u"\\brief.exe", [](std::u16string_view) { return 3; });
    // In batches, so that the children compete with their creator for the host's processors.
    for (int batch = 0; batch < 50; ++batch) {
        PROCESS_INFORMATION infos[8] {};
        for (auto& info : infos) {
            ASSERT_EQ(start(*device, u"\\brief.exe", info), 0u);
            // The thread handle and id must be filled in even if the child has already returned 3.
            ASSERT_NE(info.hThread, nullptr);
            EXPECT_NE(info.dwThreadId, 0u);
        }
        for (auto& info : infos) {
            EXPECT_EQ(WaitForSingleObject(info.hThread, 10'000), WAIT_OBJECT_0);
            EXPECT_EQ(WaitForSingleObject(info.hProcess, 10'000), WAIT_OBJECT_0);
            DWORD code = 0;
            GetExitCodeProcess(info.hProcess, &code);
            EXPECT_EQ(code, 3u);
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
    }
}

TEST(Process, HandleValuesWrapAndSkipValuesInUse)
{
    auto device = make_test_device();
    // A manual-reset event left unset, whose value the test then makes the allocator hit.
    HANDLE low = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    auto low_value = reinterpret_cast<uintptr_t>(low);

    // A value still in use is never handed out again.
    device->handles().set_next_value(low_value);
    // The next value was set to low's, which is in use, so this create must get a different one;
    // each handle still reaches its own event.
    HANDLE other = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    EXPECT_NE(other, low);
    EXPECT_EQ(WaitForSingleObject(low, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);

    // Past the last value they start again low, around the ones in use.
    device->handles().set_next_value(0x7FFF'FFEC);
    // With the next value set to 0x7FFF'FFEC, the next create gets exactly that value.
    HANDLE last = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(last), 0x7FFF'FFECu);
    std::vector<HANDLE> wrapped;
    for (int i = 0; i < 64; ++i) {
        HANDLE handle = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        // The following creates wrap to low values, below low's value plus 0x1000, skipping low
        // and other.
        EXPECT_LT(reinterpret_cast<uintptr_t>(handle), low_value + 0x1000);
        EXPECT_NE(handle, low);
        EXPECT_NE(handle, other);
        wrapped.push_back(handle);
    }
    EXPECT_EQ(WaitForSingleObject(low, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
    for (HANDLE handle : wrapped)
        EXPECT_TRUE(CloseHandle(handle));
    for (HANDLE handle : { low, other, last })
        EXPECT_TRUE(CloseHandle(handle));
}

TEST(Process, NamesOfGoneObjectsDoNotAccumulate)
{
    auto device = make_test_device();
    HANDLE kept = CreateEvent(nullptr, TRUE, FALSE, u"kept");
    for (int i = 0; i < 5000; ++i)
        CloseHandle(CreateSemaphore(nullptr, 0, 1, to_utf16("name " + std::to_string(i)).c_str()));
    // Fewer than 200 entries after 5000 names shows that entries of gone objects do not pile up.
    EXPECT_LT(device->named_objects().entry_count(), 200u);
    EXPECT_TRUE(device->named_objects().contains(u"kept"));
    // The live name still resolves: a create reports ERROR_ALREADY_EXISTS.
    HANDLE again = CreateEvent(nullptr, TRUE, FALSE, u"kept");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(again);
    CloseHandle(kept);
}

TEST(Process, TheDebugLogKeepsTheNewestLinesWithTheirSequenceNumbers)
{
    auto device = make_test_device();
    // Caps the log at three lines, so of five written the first two are dropped.
    device->trace_limit().set(3);
    for (int i = 0; i < 5; ++i)
        OutputDebugString(to_utf16("line " + std::to_string(i) + "\r\n").c_str());
    // Lines are kept without their trailing CR LF.
    EXPECT_EQ(debug_lines(*device), (std::vector<std::string> { "line 2", "line 3", "line 4" }));
    EXPECT_EQ(device->debug_log().size(), 3u);
    // Sequence numbers count all lines ever written from 0: the kept lines are 2, 3 and 4, and
    // end_sequence is one past the last, 5.
    EXPECT_EQ(device->debug_log().first_sequence(), 2u);
    EXPECT_EQ(device->debug_log().end_sequence(), 5u);
    size_t found_at = 0;
    EXPECT_FALSE(device->debug_log().contains("line 1"));
    // A search from 0, before the oldest kept line, starts at the oldest, 2; a search from
    // end_sequence finds nothing.
    ASSERT_TRUE(device->debug_log().contains("line", 0, &found_at));
    EXPECT_EQ(found_at, 2u);
    ASSERT_TRUE(device->debug_log().contains("line", 4, &found_at));
    EXPECT_EQ(found_at, 4u);
    EXPECT_FALSE(device->debug_log().contains("line", 5));
}

namespace {

// A component whose making needs another thread to get a component.
struct Second final : DeviceComponent {
    explicit Second(Device&) { }
};

// Its constructor asks for Second from another thread and records whether that finished within 10
// s, which fails if the device holds its components lock while making First.
struct First final : DeviceComponent {
    explicit First(Device& device)
    {
        auto helper = std::async(std::launch::async, [&device] { device.component<Second>(); });
        // Only a deadlock makes this wait last; the helper is then joined once this one is kept.
        helper_done = helper.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Kept so that the future's destructor, which for std::async blocks until the task ends,
        // runs when First is destroyed rather than at the constructor's end.
        m_helper = std::move(helper);
    }
    bool helper_done = false;
    std::future<void> m_helper;
};

} // namespace

TEST(Process, AComponentIsMadeOutsideTheComponentsLock)
{
    auto device = make_test_device();
    EXPECT_TRUE(device->component<First>().helper_done);
}

// A process hands another an address (a window message's lParam); whatever it holds, reading it
// must answer, never fault.
TEST(Process, ReadingAnotherProcesssMemoryRefusesWhatCannotBeRead)
{
    auto device = make_test_device();
    // The host's page size, used to build a readable page followed by an unmapped one.
    const long page = sysconf(_SC_PAGESIZE);
    // Two pages, the second given back: a read that runs into it stops at the first page's end.
    auto* pages = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    // Unmapping the second page leaves a gap right after the first.
    ASSERT_EQ(munmap(pages + page, page), 0);
    std::memset(pages, 'k', page);
    // A live local in the test, read below both directly and through a child's handle.
    const char block[] = "dial 0123456789";

    struct Case {
        const char* what;
        const void* address;
        DWORD size;
        BOOL answer;
        DWORD error;
        DWORD read;
    };
    // A size of 0 succeeds even at an unreadable address. A 16-byte read starting 4 bytes before
    // the gap copies the 4 readable bytes, reports 4 read and still fails with ERROR_PARTIAL_COPY.
    const Case cases[] = {
        { "a live block", block, sizeof(block), TRUE, 0, sizeof(block) },
        { "nothing asked", reinterpret_cast<const void*>(1), 0, TRUE, 0, 0 },
        { "null", nullptr, 16, FALSE, ERROR_PARTIAL_COPY, 0 },
        { "one", reinterpret_cast<const void*>(1), 16, FALSE, ERROR_PARTIAL_COPY, 0 },
        { "0xDEADBEEF", reinterpret_cast<const void*>(0xDEADBEEF), 16, FALSE, ERROR_PARTIAL_COPY, 0 },
        { "a block given back", pages + page, 16, FALSE, ERROR_PARTIAL_COPY, 0 },
        { "a block running into one given back", pages + page - 4, 16, FALSE, ERROR_PARTIAL_COPY, 4 },
    };
    for (auto& c : cases) {
        char copy[32] = {};
        // Starting read at a value no case expects shows that it is written on every outcome,
        // failures included.
        DWORD read = 12345;
        // Clearing the error shows that a successful read leaves it at 0.
        SetLastError(0);
        EXPECT_EQ(ReadProcessMemory(GetCurrentProcess(), c.address, copy, c.size, &read), c.answer) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        EXPECT_EQ(read, c.read) << c.what;
        // Contents are compared only for successful reads of at least one byte.
        if (c.answer && c.size) {
            EXPECT_EQ(std::memcmp(copy, c.address, c.size), 0) << c.what;
        }
    }
    munmap(pages, page);

    // Through another process's handle: while it runs, and refused once it has ended.
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, u"go");
    device->programs().add(u"\\navi.exe", [](std::u16string_view) {
        HANDLE go = CreateEvent(nullptr, TRUE, FALSE, u"go");
        WaitForSingleObject(go, INFINITE);
        CloseHandle(go);
        return 0;
    });
    PROCESS_INFORMATION info {};
    ASSERT_EQ(start(*device, u"\\navi.exe", info), 0u);
    device->run_until_idle();
    char copy[sizeof(block)] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadProcessMemory(info.hProcess, block, copy, sizeof(block), &read));
    EXPECT_EQ(read, sizeof(block));
    SetEvent(go);
    ASSERT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    // After the child ends, reads through its handle are refused with ERROR_ACCESS_DENIED; once
    // the handle is closed, it is refused as invalid.
    EXPECT_FALSE(ReadProcessMemory(info.hProcess, block, copy, sizeof(block), &read));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    CloseHandle(go);
    EXPECT_FALSE(ReadProcessMemory(info.hProcess, block, copy, sizeof(block), &read));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Process, LocalBlocksBelongToTheirProcessAndGoWhenItEnds)
{
    auto device = make_test_device();
    struct Seen {
        DWORD process = 0;
        void* kept = nullptr;
        bool zeroed = false;
        SIZE_T size = 0;
        // Most fields start at values their checks reject, so a field the program never writes
        // fails.
        HLOCAL freed = reinterpret_cast<HLOCAL>(1);
        SIZE_T size_after_free = 1;
        DWORD error_after_free = 0;
        HLOCAL freed_twice = nullptr;
        SIZE_T size_of_other = 1;
        HLOCAL movable = reinterpret_cast<HLOCAL>(1);
        DWORD movable_error = 0;
    } seen;
    device->programs().add(u"\\NAND\\App\\blocks.exe", [&](std::u16string_view) {
        seen.process = GetCurrentProcessId();
        // LPTR asks for a fixed, zero-filled block; zeroed checks all 40 bytes.
        auto* block = static_cast<BYTE*>(LocalAlloc(LPTR, 40));
        seen.zeroed = block && std::all_of(block, block + 40, [](BYTE b) { return b == 0; });
        seen.size = LocalSize(block);
        // LocalFree returns null on success; the second free of the same pointer below returns it
        // back, marking failure.
        seen.freed = LocalFree(block);
        // After the free, the pointer is no longer a block: its size is 0 and the last error is
        // ERROR_INVALID_HANDLE.
        seen.size_after_free = LocalSize(block);
        seen.error_after_free = GetLastError();
        seen.freed_twice = LocalFree(block);
        int not_a_block = 0;
        seen.size_of_other = LocalSize(&not_a_block);
        // Flag 0x0002 is refused: the call returns null with ERROR_INVALID_PARAMETER.
        seen.movable = LocalAlloc(0x0002, 8);
        seen.movable_error = GetLastError();
        // Two blocks stay allocated: kept, which the test then tries to size and free from its own
        // process, and an unnamed 10-byte one.
        seen.kept = LocalAlloc(LMEM_FIXED, 1000);
        LocalAlloc(LMEM_FIXED, 10);
        // The sleep keeps the process alive while the test inspects its blocks.
        Sleep(1000);
        return 0;
    });
    PROCESS_INFORMATION info;
    ASSERT_EQ(start(*device, u"\\NAND\\App\\blocks.exe", info), 0u);
    device->run_until_idle();
    EXPECT_TRUE(seen.zeroed);
    EXPECT_EQ(seen.size, 40u);
    EXPECT_EQ(seen.freed, nullptr);
    EXPECT_EQ(seen.size_after_free, 0u);
    EXPECT_EQ(seen.error_after_free, ERROR_INVALID_HANDLE);
    EXPECT_NE(seen.freed_twice, nullptr) << "a block freed twice";
    EXPECT_EQ(seen.size_of_other, 0u);
    EXPECT_EQ(seen.movable, nullptr);
    EXPECT_EQ(seen.movable_error, ERROR_INVALID_PARAMETER);

    // Another process (here the system's) neither sizes nor frees a block that is not its own.
    ASSERT_NE(seen.kept, nullptr);
    EXPECT_EQ(LocalSize(seen.kept), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A refused LocalFree returns the pointer unchanged, and both blocks stay counted.
    EXPECT_EQ(LocalFree(seen.kept), seen.kept);
    EXPECT_EQ(device->local_blocks().live_blocks(seen.process), 2u);
    // The blocks the process still holds go when it ends.
    device->advance(1000);
    // After 1000 ms the program returns, and its two remaining blocks are released with it.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_OBJECT_0);
    EXPECT_EQ(device->local_blocks().live_blocks(seen.process), 0u);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}
