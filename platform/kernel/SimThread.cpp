/*
 * Runs each simulated thread on a host thread of its own. start spawns the host thread; run marks
 * it as the thread-local current thread, waits for its first turn, runs the body and turns however
 * it ended into an exit code. It then hands the thread to the device's components and to the
 * scheduler. The atomic phase settles a race between this normal exit and leave_behind: whichever
 * moves the phase out of InProgram first wins. A thread that is left behind parks for good at its
 * next current() or at the end of run.
 */
#include "platform/kernel/SimThread.h"

#include "platform/include/kernel/ThreadTermination.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SyncObjects.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string_view>

namespace kivo {

namespace {
// Set by run for scheduled threads and by set_current for the others; null on a host thread that
// never joined a device.
thread_local SimThread* t_current = nullptr;
}

SimThread::SimThread(Device& device, std::shared_ptr<Process> process, DWORD id, bool is_host)
    : m_device(device)
    , m_process(std::move(process))
    , m_id(id)
    , m_is_host(is_host)
{
    // Host threads are never scheduled, so they start as Running without waiting for a turn.
    if (is_host)
        m_state = State::Running;
}

SimThread::~SimThread()
{
    // join skips the case where the destructor runs on the thread's own host thread, where joining
    // would fail.
    join();
}

SimThread* SimThread::current()
{
    // Every layer call goes through here, so a left-behind thread stops at its first contact with
    // the device.
    if (t_current && t_current->left_behind()) [[unlikely]]
        park();
    return t_current;
}

void SimThread::park()
{
    // Nothing of the device is left to return to; the host process ends this thread at its exit.
    // No object is touched here, so the wait outlives every static too.
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(24));
}

bool SimThread::leave_behind()
{
    Phase expected = Phase::InProgram;
    // This fails once run has moved the phase to Leaving, so at most one of the two goes on.
    // Detaching lets the device end without joining the thread.
    if (!m_phase.compare_exchange_strong(expected, Phase::LeftBehind, std::memory_order_acq_rel))
        return false;
    if (m_host.joinable())
        m_host.detach();
    return true;
}

std::string SimThread::describe() const
{
    std::string text = to_utf8(m_process->image_path()) + ", thread " + std::to_string(m_id);
    const char* call = m_last_call.load(std::memory_order_relaxed);
    if (!call)
        return text + ", no blocking layer call yet";
    // The bare name of the function, without its return type and parameters.
    std::string_view name = call;
    // For "DWORD WaitForSingleObject(HANDLE, DWORD)", cutting at '(' leaves "DWORD
    // WaitForSingleObject", and cutting after the last space leaves "WaitForSingleObject".
    name = name.substr(0, name.find('('));
    if (auto space = name.rfind(' '); space != std::string_view::npos)
        name = name.substr(space + 1);
    text += ", last blocking layer call ";
    text += name;
    if (const char* kind = m_last_object.load(std::memory_order_relaxed)) {
        text += " on ";
        text += kind;
    }
    return text;
}

void SimThread::set_current(SimThread* thread)
{
    t_current = thread;
}

SimThread& SimThread::calling()
{
    // Called only for its abort outside any device.
    Device::current();
    return *current();
}

void SimThread::remove_owned_mutex(Mutex* mutex)
{
    std::erase(m_owned_mutexes, mutex);
}

void SimThread::abandon_owned_mutexes()
{
    auto owned = std::move(m_owned_mutexes);
    // A moved-from vector is valid but not guaranteed to be empty, so it is cleared explicitly.
    m_owned_mutexes.clear();
    for (auto* mutex : owned)
        mutex->abandon(*this);
}

void SimThread::start(std::function<DWORD()> body)
{
    m_host = std::thread([this, body = std::move(body)] { run(body); });
    m_device.scheduler().place(m_host);
}

void SimThread::join()
{
    if (m_host.joinable() && m_host.get_id() != std::this_thread::get_id())
        m_host.join();
}

void SimThread::finish(DWORD exit_code)
{
    // 259 means no code has been set yet, so the first code given, from set_exit_code or an
    // earlier finish, is kept.
    if (m_exit_code == 259)
        m_exit_code = exit_code;
    set_state(State::Finished);
    wake_waiters();
}

void SimThread::run(std::function<DWORD()> body)
{
    set_current(this);
    auto& scheduler = m_device.scheduler();
    scheduler.await_first_turn(*this);
    DWORD exit_code = 0;
    try {
        // A kill requested before the first turn ends the thread before its body runs, through the
        // same ThreadTermination path.
        if (kill_requested())
            scheduler.throw_termination(*this);
        exit_code = body();
    } catch (const ThreadTermination&) {
        // A killed thread takes its process's exit code.
        exit_code = m_process->exit_code();
    } catch (const ThreadExit& exit) {
        exit_code = exit.exit_code;
    } catch (const std::exception& error) {
        // A program fault: the process dies, as an unhandled exception kills it on the device.
        m_device.write_debug(to_utf16(std::string("unhandled exception in thread: ") + error.what() + "\r\n"));
        {
            auto guard = scheduler.lock();
            // The whole process is ended under the scheduler's lock, with the same code the thread
            // then exits with.
            m_process->terminate(0xC0000005);
        }
        exit_code = 0xC0000005;
    }
    // Left behind by the device while in program code: the device may be gone already.
    Phase expected = Phase::InProgram;
    // If leave_behind won, the device may already be destroyed, so nothing of it may be touched.
    if (!m_phase.compare_exchange_strong(expected, Phase::Leaving, std::memory_order_acq_rel))
        park();
    m_device.for_each_component([this](DeviceComponent& component) { component.thread_ending(*this); });
    // Components see the thread end before the scheduler records it; m_host_done is set only after
    // both.
    scheduler.end_thread(*this, exit_code);
    m_host_done = true;
    set_current(nullptr);
}

namespace detail {

// Outside any device, these helpers report false or do nothing.
bool termination_requested()
{
    auto* thread = SimThread::current();
    return thread && thread->kill_requested();
}

bool termination_unwinding()
{
    auto* thread = SimThread::current();
    return thread && thread->unwinding();
}

void set_termination_unwinding(bool unwinding)
{
    if (auto* thread = SimThread::current())
        thread->set_unwinding(unwinding);
}

} // namespace detail

DeferredTermination::DeferredTermination()
{
    // Deferrals are counted, so nested guards keep the deferral until the outermost one is
    // destroyed.
    if (auto* thread = SimThread::current())
        thread->defer_termination(true);
}

DeferredTermination::~DeferredTermination()
{
    if (auto* thread = SimThread::current())
        thread->defer_termination(false);
}

} // namespace kivo
