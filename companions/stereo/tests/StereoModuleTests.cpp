/*
 * Drives the stereo module's library on a test device, loaded both by the test as the system
 * process and by client programs. It checks the requests the library broadcasts, the answers its
 * window turns into state and callback calls, and what loading and unloading do. Two recording
 * windows, one in the system process and one in a recorder program, log every registered message
 * they hear in g_heard, so each broadcast shows up twice. record_call logs each callback in
 * g_calls with the process and thread that ran it. Both lists are globals seen by every simulated
 * process, while g_nLinkState and g_hStereoWnd give the module's state for the calling process.
 */
#include "companions/stereo/StereoModuleState.h"
#include "companions/stereo/ZolStereo.h"
#include "platform/kernel/tests/TestDevice.h"
#include "platform/kernel/tests/WindowProgram.h"

#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

// The image path under which the fixture adds the recorder program, so that it runs as a separate
// process with its own top-level window.
constexpr const char16_t* recorder_image = u"\\NAND\\App\\Recorder.exe";

// A registered message that a recording window heard.
struct Heard {
    DWORD process;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    // GetTickCount when the window handled the message; the unload test subtracts the time taken
    // before FreeLibrary to show that the request went out before the wait.
    DWORD at;
};
std::vector<Heard> g_heard;

// A call of the client's callback.
struct Call {
    DWORD process;
    DWORD thread;
    int kind;
    int code;
};
std::vector<Call> g_calls;

// The callback given to the module. It records the process and thread that ran it, so that tests
// can show each call runs on the module's window thread and in the loading process.
void record_call(int kind, int code)
{
    g_calls.push_back({ GetCurrentProcessId(), GetCurrentThreadId(), kind, code });
}

LRESULT CALLBACK recorder(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Only registered messages, whose numbers lie from 0xC000 to 0xFFFF, are recorded; creation
    // and the other system messages are left out.
    if (message >= 0xC000 && message <= 0xFFFF)
        g_heard.push_back({ GetCurrentProcessId(), message, wparam, lparam, GetTickCount() });
    // Quitting the loop on destroy lets the recorder's thread return.
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wparam, lparam);
}

// Registering a name that is already registered returns the same number, so this finds the number
// the module got for that name.
UINT message(const char16_t* name)
{
    return RegisterWindowMessage(name);
}

// The requests the module posts, by the names the Bluetooth service knows them by.
std::string request_name(UINT number)
{
    // Only the six requests are named. Any other number, such as an answer, comes back as
    // "message" and its number, so a mismatch still shows in the failure.
    for (const char16_t* name : { u"WM_ZOLBT_A2DPMSG_CONNECT_IND", u"WM_ZOLBT_A2DPMSG_DISCONNECT_IND", u"WM_ZOLBT_A2DPSNK_INMSG_CONNECT",
             u"WM_ZOLBT_A2DPSNK_INMSG_DISCONNECT", u"WM_ZOLBT_A2DPSNK_INMSG_SETVOLUME", u"WM_ZOLBT_AVRCP_INMSG_CTEVENT" }) {
        if (message(name) == number)
            return to_utf8(name);
    }
    return "message " + std::to_string(number);
}

class StereoModule : public ::testing::Test {
protected:
    StereoModule()
    {
        // The recordings are globals, so each test starts with them empty.
        g_heard.clear();
        g_calls.clear();
        // Two top-level windows to hear the broadcasts: one of the system process and one of a
        // program.
        CloseHandle(CreateThread(
            nullptr, 0, [](LPVOID) -> DWORD { return run_window_program(u"StereoRecorder", recorder, u"recorder"); }, nullptr, 0,
            nullptr));
        device->programs().add(recorder_image, [](std::u16string_view) { return run_window_program(u"StereoRecorder", recorder, u"recorder"); });
        DWORD error = 0;
        recorder_process = device->create_process(recorder_image, u"", error);
        device->run_until_idle();
    }

    // Loaded by the test itself, as the device's system process.
    HMODULE load()
    {
        // Loading runs the module's set-up in the system process. Running until idle lets its
        // window thread make the window, so g_hStereoWnd is set when load returns.
        HMODULE module = LoadLibrary(ZOL_STEREO_LIBRARY);
        EXPECT_NE(module, nullptr) << GetLastError();
        device->run_until_idle();
        return module;
    }

    // The requests heard since the last call, as name and wParam, once per recording window; each
    // must have come with lParam 0.
    std::vector<std::pair<std::string, WPARAM>> requests()
    {
        std::vector<std::pair<std::string, WPARAM>> result;
        for (auto& heard : g_heard) {
            EXPECT_EQ(heard.lparam, 0);
            result.emplace_back(request_name(heard.message), heard.wparam);
        }
        // Clearing here makes each call report only what was heard since the previous one.
        g_heard.clear();
        return result;
    }

    std::unique_ptr<Device> device = make_test_device();
    std::shared_ptr<Process> recorder_process;
};

// Looks an export up by its plain name and casts it to the given function type; a missing export
// fails the test and yields null.
template<typename Function>
Function export_of(HMODULE module, const char* name)
{
    auto address = reinterpret_cast<Function>(GetProcAddress(module, name));
    EXPECT_NE(address, nullptr) << name;
    return address;
}

} // namespace

TEST_F(StereoModule, EachExportPostsItsRequestToEveryTopLevelWindowOrRefusesWithZero)
{
    HMODULE module = load();
    // Found by their plain names, as a client finds them.
    auto source_connect = export_of<A2DP_SourceConnect_t>(module, "A2DP_SourceConnect");
    auto sink_connect = export_of<A2DP_SinkConnect_t>(module, "A2DP_SinkConnect");
    auto set_volume = export_of<A2DP_SinkSetVolume_t>(module, "A2DP_SinkSetVolume");
    auto avrcp_command = export_of<A2DP_AVRCPCommand_t>(module, "A2DP_AVRCPCommand");
    auto set_callback = export_of<A2DP_SetCallback_t>(module, "A2DP_SetCallback");
    ASSERT_TRUE(source_connect && sink_connect && set_volume && avrcp_command && set_callback);

    // One call of an export: its argument, the result it must return, and the request (if any) it
    // must broadcast with that wParam. The steps run in order because the sink request opens and
    // closes the way for volume and AVRCP.
    struct Step {
        const char* what;
        int (*call)(int);
        int argument;
        int result;
        const char* posted; // null: nothing posted
        WPARAM wparam;
    } steps[] = {
        { "source connect", source_connect, 1, 1, "WM_ZOLBT_A2DPMSG_CONNECT_IND", 0 },
        { "any value but 1 disconnects", source_connect, 2, 1, "WM_ZOLBT_A2DPMSG_DISCONNECT_IND", 0 },
        { "source disconnect", source_connect, 0, 1, "WM_ZOLBT_A2DPMSG_DISCONNECT_IND", 0 },
        { "volume before the sink was asked for", set_volume, 5, 0, nullptr, 0 },
        { "AVRCP before the sink was asked for", avrcp_command, 0x44, 0, nullptr, 0 },
        { "sink connect", sink_connect, 1, 1, "WM_ZOLBT_A2DPSNK_INMSG_CONNECT", 0 },
        { "volume", set_volume, 12, 1, "WM_ZOLBT_A2DPSNK_INMSG_SETVOLUME", 12 },
        { "AVRCP command", avrcp_command, 0x44, 1, "WM_ZOLBT_AVRCP_INMSG_CTEVENT", 0x44 },
        { "sink disconnect", sink_connect, 3, 1, "WM_ZOLBT_A2DPSNK_INMSG_DISCONNECT", 0 },
        { "volume after the disconnect request", set_volume, 12, 0, nullptr, 0 },
        { "AVRCP after the disconnect request", avrcp_command, 0x44, 0, nullptr, 0 },
    };
    for (auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.call(step.argument), step.result);
        device->run_until_idle();
        std::vector<std::pair<std::string, WPARAM>> expected;
        if (step.posted)
            expected.assign(2, { step.posted, step.wparam });
        EXPECT_EQ(requests(), expected);
    }
    // Setting and clearing the callback post nothing; both return 1.
    EXPECT_EQ(set_callback(record_call), 1);
    EXPECT_EQ(set_callback(nullptr), 1);
    device->run_until_idle();
    EXPECT_TRUE(requests().empty());
    FreeLibrary(module);
}

TEST_F(StereoModule, ASinkThePeerConnectedDoesNotOpenTheWayForVolumeOrAvrcp)
{
    HMODULE module = load();
    HWND window = g_hStereoWnd();
    ASSERT_TRUE(IsWindow(window));
    // A reverse connect followed by a connect success sets the state to 2, yet volume and AVRCP
    // stay refused. They depend on g_bSinkRequested, which only A2DP_SinkConnect(1) sets, not on
    // the link state.
    PostMessage(window, message(u"WM_ZOLBT_A2DPSNK_OUTMSG_REVERSECONNECT"), 0, 0);
    PostMessage(window, message(u"WM_ZOLBT_A2DPSNK_OUTMSG_CONNECT_SUCCESS"), 0, 0);
    device->run_until_idle();
    EXPECT_EQ(g_nLinkState(), 2);
    EXPECT_EQ(A2DP_SinkSetVolume(7), 0);
    EXPECT_EQ(A2DP_AVRCPCommand(1), 0);
    device->run_until_idle();
    EXPECT_TRUE(requests().empty());
    FreeLibrary(module);
}

TEST_F(StereoModule, EachAnswerSetsTheLinkStateAndCallsTheCallbackOnTheWindowThread)
{
    HMODULE module = load();
    HWND window = g_hStereoWnd();
    ASSERT_TRUE(IsWindow(window));
    // The thread that owns the module's window; every callback must run on it.
    DWORD window_thread = GetWindowThreadProcessId(window, nullptr);
    A2DP_SetCallback(record_call);

    using Callback = std::optional<std::pair<int, int>>;
    // An answer posted to the window with its wParam, the state before and after it is handled,
    // and the single callback it must cause as kind and code, or none.
    struct Case {
        const char16_t* name;
        WPARAM wparam;
        int before;
        int after;
        Callback call;
    } cases[] = {
        { u"WM_ZOLBT_A2DPSRC_OUTMSG_TIMEOUT", 0, 1, 0, { { 0, 3 } } },
        { u"WM_ZOLBT_A2DPSRC_OUTMSG_CONNECT_SUCCESS", 0, 0, 1, { { 0, 1 } } },
        { u"WM_ZOLBT_A2DPSRC_OUTMSG_DISCONNECT_SUCCESS", 0, 1, 0, { { 0, 3 } } },
        // Any other answer of a kind returns to 0, whatever link the state held.
        { u"WM_ZOLBT_A2DPSRC_OUTMSG_CONNECT_FAILED", 0, 2, 0, { { 0, 2 } } },
        // A disconnection failure sets the connected state of its kind again.
        { u"WM_ZOLBT_A2DPSRC_OUTMSG_DISCONNECT_FAILED", 0, 3, 1, { { 0, 4 } } },
        { u"WM_ZOLBT_A2DPSNK_OUTMSG_TIMEOUT", 0, 2, 0, { { 1, 3 } } },
        { u"WM_ZOLBT_A2DPSNK_OUTMSG_CONNECT_SUCCESS", 0, 1, 2, { { 1, 1 } } },
        { u"WM_ZOLBT_A2DPSNK_OUTMSG_DISCONNECT_SUCCESS", 0, 2, 0, { { 1, 3 } } },
        { u"WM_ZOLBT_A2DPSNK_OUTMSG_CONNECT_FAILED", 0, 3, 0, { { 1, 2 } } },
        { u"WM_ZOLBT_A2DPSNK_OUTMSG_DISCONNECT_FAILED", 0, 0, 2, { { 1, 4 } } },
        { u"WM_ZOLBT_A2DPSNK_OUTMSG_PLAYING", 0, 2, 2, std::nullopt },
        { u"WM_ZOLBT_A2DPSNK_OUTMSG_PAUSE", 0, 2, 2, std::nullopt },
        // A link the peer opened leaves the state at 0.
        { u"WM_ZOLBT_A2DPSRC_OUTMSG_REVERSECONNECT", 0, 1, 0, { { 0, 5 } } },
        { u"WM_ZOLBT_A2DPSNK_OUTMSG_REVERSECONNECT", 0, 2, 0, { { 1, 5 } } },
        { u"WM_ZOLBT_A2DPAVRCP_OUTMSG_REVERSECONNECT", 0, 3, 0, { { 2, 5 } } },
        // A target event passes the low 16 bits of wParam and keeps the state.
        { u"WM_ZOLBT_AVRCP_OUTMSG_TGEVENT", 0x12345, 2, 2, { { 2, 0x2345 } } },
        { u"WM_ZOLBT_AVRCP_OUTMSG_TGEVENT", 0xFFFF0044, 1, 1, { { 2, 0x44 } } },
        { u"WM_ZOLBT_AVRCPTG_OUTMSG_TIMEOUT", 0, 3, 0, { { 2, 3 } } },
        { u"WM_ZOLBT_AVRCPTG_OUTMSG_CONNECT_SUCCESS", 0, 2, 3, { { 2, 1 } } },
        { u"WM_ZOLBT_AVRCPTG_OUTMSG_DISCONNECT_SUCCESS", 0, 3, 0, { { 2, 3 } } },
        { u"WM_ZOLBT_AVRCPTG_OUTMSG_CONNECT_FAILED", 0, 1, 0, { { 2, 2 } } },
        { u"WM_ZOLBT_AVRCPTG_OUTMSG_DISCONNECT_FAILED", 0, 0, 3, { { 2, 4 } } },
        { u"WM_ZOLBT_AVRCPCT_OUTMSG_TIMEOUT", 0, 3, 0, { { 2, 3 } } },
        { u"WM_ZOLBT_AVRCPCT_OUTMSG_CONNECT_SUCCESS", 0, 1, 3, { { 2, 1 } } },
        { u"WM_ZOLBT_AVRCPCT_OUTMSG_DISCONNECT_SUCCESS", 0, 3, 0, { { 2, 3 } } },
        { u"WM_ZOLBT_AVRCPCT_OUTMSG_CONNECT_FAILED", 0, 2, 0, { { 2, 2 } } },
        { u"WM_ZOLBT_AVRCPCT_OUTMSG_DISCONNECT_FAILED", 0, 0, 3, { { 2, 4 } } },
        // The module's own requests come back to its window too, and change nothing.
        { u"WM_ZOLBT_A2DPSNK_INMSG_CONNECT", 0, 1, 1, std::nullopt },
        { u"WM_ZOLBT_A2DPSNK_INMSG_SETVOLUME", 9, 2, 2, std::nullopt },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(to_utf8(each.name) + " with state " + std::to_string(each.before));
        // The state is forced to the case's before value, so each case shows whether the answer
        // sets a state or keeps the one it found.
        g_nLinkState() = each.before;
        g_calls.clear();
        PostMessage(window, message(each.name), each.wparam, 0);
        device->run_until_idle();
        EXPECT_EQ(g_nLinkState(), each.after);
        std::vector<std::pair<int, int>> calls;
        for (auto& call : g_calls) {
            calls.emplace_back(call.kind, call.code);
            EXPECT_EQ(call.thread, window_thread);
        }
        std::vector<std::pair<int, int>> expected;
        if (each.call)
            expected.push_back(*each.call);
        EXPECT_EQ(calls, expected);
    }

    // Without a callback an answer only moves the state.
    A2DP_SetCallback(nullptr);
    g_calls.clear();
    PostMessage(window, message(u"WM_ZOLBT_A2DPSNK_OUTMSG_CONNECT_SUCCESS"), 0, 0);
    device->run_until_idle();
    EXPECT_EQ(g_nLinkState(), 2);
    EXPECT_TRUE(g_calls.empty());
    FreeLibrary(module);
}

TEST_F(StereoModule, UnloadingDisconnectsWhatTheStateHoldsWaitsASecondAndEndsTheWindowThread)
{
    // The state at unload and the disconnect request it must broadcast; states 3 and 0 send none.
    struct Case {
        int state;
        const char* posted; // null: nothing
    } cases[] = {
        { 1, "WM_ZOLBT_A2DPMSG_DISCONNECT_IND" },
        { 2, "WM_ZOLBT_A2DPSNK_INMSG_DISCONNECT" },
        { 3, nullptr },
        { 0, nullptr },
    };
    for (auto& each : cases) {
        SCOPED_TRACE("state " + std::to_string(each.state));
        // Each case loads afresh, so InitInstance resets the state and starts a new window thread.
        HMODULE module = load();
        HWND window = g_hStereoWnd();
        HANDLE thread = g_hWndThread();
        DWORD thread_id = GetWindowThreadProcessId(window, nullptr);
        ASSERT_TRUE(IsWindow(window));
        g_nLinkState() = each.state;
        g_heard.clear();

        DWORD before = GetTickCount();
        ASSERT_TRUE(FreeLibrary(module));
        // Simulated time moves by exactly the module's 1000 ms grace; closing the window and
        // waiting for its thread add nothing.
        EXPECT_EQ(GetTickCount() - before, 1000u);
        device->run_until_idle();

        // The request went out before the wait, to every top-level window.
        std::vector<std::pair<std::string, DWORD>> heard;
        for (auto& each_heard : g_heard)
            heard.emplace_back(request_name(each_heard.message), each_heard.at - before);
        std::vector<std::pair<std::string, DWORD>> expected;
        if (each.posted)
            expected.assign(2, { each.posted, 0 });
        EXPECT_EQ(heard, expected);

        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(FindWindow(u"ZOLSTEREOMODULE", nullptr), nullptr);
        // The window thread has ended (the system process lets its ended threads go at once) and
        // its handle is closed.
        {
            // The scheduler is locked while the system process's thread list is walked, so the
            // list cannot change during the loop.
            auto guard = device->scheduler().lock();
            for (auto& each_thread : device->system_process().threads())
                EXPECT_NE(each_thread->id(), thread_id);
        }
        DWORD code = 0;
        // The module closed its handle to the thread, so the same value no longer names a thread.
        EXPECT_FALSE(GetExitCodeThread(thread, &code));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

TEST_F(StereoModule, ALibraryWhoseWindowThreadCannotStartDoesNotLoad)
{
    // Every thread start now fails, so InitInstance's CreateThread returns null and the load is
    // refused.
    device->set_thread_start_failure(ERROR_NOT_ENOUGH_MEMORY);
    DWORD before = GetTickCount();
    EXPECT_EQ(LoadLibrary(ZOL_STEREO_LIBRARY), nullptr);
    // A refused set-up shows as ERROR_DLL_INIT_FAILED. ExitInstance then finds no thread handle,
    // so it skips the disconnect and the 1000 ms wait.
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    // Nothing was started, so the refusal has nothing to wait for.
    EXPECT_EQ(GetTickCount(), before);
    device->run_until_idle();
    EXPECT_EQ(FindWindow(u"ZOLSTEREOMODULE", nullptr), nullptr);
    EXPECT_TRUE(requests().empty());

    // With thread starts allowed again, the same library loads and makes its window.
    device->set_thread_start_failure(0);
    HMODULE module = load();
    EXPECT_NE(FindWindow(u"ZOLSTEREOMODULE", nullptr), nullptr);
    FreeLibrary(module);
}

TEST_F(StereoModule, TwoProcessesThatLoadItKeepSeparateStates)
{
    struct Seen {
        DWORD process = 0;
        HWND window = nullptr;
        int volume = -1;
        int state = -1;
    };
    // Static, so that the client lambdas, which capture only their index, can write what each
    // process saw for the test to read.
    static Seen seen[2];
    for (int i = 0; i < 2; ++i)
        seen[i] = {};
    auto client = [](int i) {
        return [i](std::u16string_view) {
            HMODULE module = LoadLibrary(ZOL_STEREO_LIBRARY);
            A2DP_SetCallback(record_call);
            // Only the first client asks for the sink, so only its volume call is sent and only
            // its unload disconnects.
            if (i == 0)
                A2DP_SinkConnect(1);
            seen[i].process = GetCurrentProcessId();
            seen[i].volume = A2DP_SinkSetVolume(9);
            // The window thread makes its window once this thread waits.
            Sleep(10);
            seen[i].window = g_hStereoWnd();
            // Both clients open the same named manual-reset event and block on it; the test sets
            // it later to let both unload together.
            HANDLE end = CreateEvent(nullptr, TRUE, FALSE, u"stereo test end");
            WaitForSingleObject(end, INFINITE);
            CloseHandle(end);
            seen[i].state = g_nLinkState();
            FreeLibrary(module);
            return 0;
        };
    };
    device->programs().add(u"\\NAND\\App\\ClientA.exe", client(0));
    device->programs().add(u"\\NAND\\App\\ClientB.exe", client(1));
    DWORD error = 0;
    auto a = device->create_process(u"\\NAND\\App\\ClientA.exe", u"", error);
    device->run_until_idle();
    auto b = device->create_process(u"\\NAND\\App\\ClientB.exe", u"", error);
    // Ten milliseconds lets both clients' Sleep(10) end, so each has read its window before the
    // checks.
    device->advance(10);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(IsWindow(seen[0].window) && IsWindow(seen[1].window));
    EXPECT_NE(seen[0].window, seen[1].window);
    EXPECT_EQ(seen[0].volume, 1);
    EXPECT_EQ(seen[1].volume, 0);

    // The sink's answer reaches the first process's window alone.
    g_calls.clear();
    // The single call must come from the first process, even though both processes set the same
    // callback.
    PostMessage(seen[0].window, message(u"WM_ZOLBT_A2DPSNK_OUTMSG_CONNECT_SUCCESS"), 0, 0);
    device->run_until_idle();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].process, seen[0].process);

    g_heard.clear();
    HANDLE end = CreateEvent(nullptr, TRUE, FALSE, u"stereo test end");
    SetEvent(end);
    // A thousand milliseconds covers both unloads' grace waits, which run at the same time in the
    // two processes.
    device->advance(1000);
    CloseHandle(end);
    // The answer moved only the first process's own state to 2; the second process's state stayed
    // 0.
    EXPECT_EQ(seen[0].state, 2);
    EXPECT_EQ(seen[1].state, 0);
    // Only the first unload disconnects its sink.
    auto expected = std::vector<std::pair<std::string, WPARAM>>(2, { "WM_ZOLBT_A2DPSNK_INMSG_DISCONNECT", 0 });
    EXPECT_EQ(requests(), expected);
    EXPECT_TRUE(a->ended() && b->ended());
}
