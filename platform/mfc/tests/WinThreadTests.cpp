/*
 * Checks worker threads and the application object inside processes on a test device. Each test
 * registers a program, starts it with run and lets 1000 ms of device time pass. The program's
 * captureless lambda reaches the test through static variables, which are reset at each test
 * because they outlive it. Workers begun with m_bAutoDelete cleared keep their object until the
 * program deletes it, while plain ones have auto-delete set.
 */
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/mfc/MfcApi.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

struct Seen {
    bool ran = false;
    LPVOID parameter = nullptr;
    DWORD thread_id = 0;
    CWinThread* object = nullptr;
};

// Records what the thread saw into the Seen it is given; 42 becomes the thread's exit code.
UINT record(LPVOID parameter)
{
    auto* seen = static_cast<Seen*>(parameter);
    seen->ran = true;
    seen->parameter = parameter;
    seen->thread_id = GetCurrentThreadId();
    seen->object = AfxGetThread();
    return 42;
}

class WinThreads : public ::testing::Test {
protected:
    // The process's creation error is not looked at; the tests judge by what the program recorded.
    void run(std::function<int(std::u16string_view)> entry)
    {
        device->programs().add(u"\\threads.exe", std::move(entry));
        DWORD error = 0;
        device->create_process(u"\\threads.exe", u"", error);
        device->advance(1000);
    }
    std::unique_ptr<Device> device = make_test_device();
};

} // namespace

TEST_F(WinThreads, WorkerRunsItsFunctionAsItsOwnThreadObject)
{
    static Seen seen;
    seen = {};
    static DWORD object_id = 0;
    static CWinThread* made = nullptr;
    static DWORD exit_code = 0;
    run([](std::u16string_view) {
        // Begun suspended so that the object can be kept past the thread's end.
        CWinThread* thread = AfxBeginThread(record, &seen, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
        made = thread;
        // With auto-delete off, the object outlives the thread, so its handle can still be waited
        // on and read below.
        thread->m_bAutoDelete = FALSE;
        object_id = thread->m_nThreadID;
        EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
        thread->ResumeThread();
        // The object converts to its thread handle.
        WaitForSingleObject(*thread, INFINITE);
        GetExitCodeThread(*thread, &exit_code);
        delete thread;
        return 0;
    });
    EXPECT_TRUE(seen.ran);
    EXPECT_EQ(seen.parameter, &seen);
    EXPECT_EQ(seen.thread_id, object_id);
    // AfxGetThread inside the worker answers the same object that AfxBeginThread returned.
    EXPECT_EQ(seen.object, made);
    EXPECT_EQ(exit_code, 42u);
}

// A worker begun plainly owns its object, which goes with the thread (a leak check sees it).
TEST_F(WinThreads, PlainWorkerRunsAndItsObjectGoesWithIt)
{
    static Seen seen;
    seen = {};
    static bool deletes_itself = false;
    run([](std::u16string_view) {
        AfxBeginThread(
            [](LPVOID parameter) -> UINT {
                deletes_itself = AfxGetThread() && AfxGetThread()->m_bAutoDelete;
                return record(parameter);
            },
            &seen);
        // The process would end its threads with it; the worker is long done by then.
        Sleep(500);
        return 0;
    });
    EXPECT_TRUE(seen.ran);
    EXPECT_TRUE(deletes_itself);
}

// A worker still running when its process ends is ended where it stands; its object, which
// deletes itself, goes too (a leak check sees it).
TEST_F(WinThreads, PlainWorkerEndedWithItsProcessLetsItsObjectGo)
{
    static bool started = false;
    started = false;
    run([](std::u16string_view) {
        AfxBeginThread([](LPVOID) -> UINT {
            started = true;
            Sleep(INFINITE);
            return 0;
        },
            nullptr);
        // The entry returns after 100 ms while the worker sleeps forever, so the process ends with
        // the worker still running.
        Sleep(100);
        return 0;
    });
    EXPECT_TRUE(started);
    EXPECT_EQ(device->find_process(u"\\threads.exe"), nullptr);
}

TEST_F(WinThreads, SuspendedWorkerWaitsForResumeAndRunningOnesCannotBeSuspended)
{
    static Seen seen;
    seen = {};
    static std::vector<DWORD> answers;
    static bool ran_before_resume = true;
    static DWORD suspend_error = 0;
    answers.clear();
    run([](std::u16string_view) {
        CWinThread* thread = AfxBeginThread(record, &seen, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        thread->m_bAutoDelete = FALSE;
        // Worked: suspending the suspended thread answers the old count 1 and makes it 2. The
        // first resume answers 2 and leaves the thread suspended; the second answers 1 and lets it
        // run. After the thread ends, resume answers 0 and suspend fails with 0xFFFFFFFF.
        answers.push_back(thread->SuspendThread());
        Sleep(100);
        ran_before_resume = seen.ran;
        answers.push_back(thread->ResumeThread());
        answers.push_back(thread->ResumeThread());
        WaitForSingleObject(*thread, INFINITE);
        answers.push_back(thread->ResumeThread());
        answers.push_back(thread->SuspendThread());
        suspend_error = GetLastError();
        delete thread;
        return 0;
    });
    EXPECT_FALSE(ran_before_resume);
    EXPECT_TRUE(seen.ran);
    EXPECT_EQ(answers, (std::vector<DWORD> { 1, 2, 1, 0, 0xFFFFFFFF }));
    EXPECT_EQ(suspend_error, static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(WinThreads, ApplicationIsTheMainThreadsObject)
{
    static CWinThread* main_thread = nullptr;
    static bool is_app = false;
    class App : public CWinApp {
    public:
        BOOL InitInstance() override
        {
            main_thread = AfxGetThread();
            is_app = main_thread == this && m_nThreadID == GetCurrentThreadId();
            // Returning FALSE makes AfxWinMain end without running the application.
            return FALSE;
        }
    };
    run([](std::u16string_view command_line) {
        App app;
        return AfxWinMain(app, command_line);
    });
    EXPECT_TRUE(is_app);
}
