/*
 * Implements the device's kernel calls for the simulated device. Each call finds the calling
 * simulated thread through SimThread::calling and reaches the device's clock, scheduler, handle
 * table, named objects, process and block tables from that thread. Handles are made and resolved
 * for the caller's process through the small helpers at the top. Failures are reported through the
 * thread's last error, mostly through fail. Calls that read or change waitable objects, thread
 * state or process state do so while holding the scheduler's lock. The time calls convert between
 * SYSTEMTIME, 100-nanosecond FILETIME values and the clock's time zone bias in minutes.
 */
#include "platform/include/kernel/KernelApi.h"

#include "platform/include/kernel/ThreadTermination.h"
#include "platform/include/kernel/WideCrt.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/HandleWait.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"
#include "platform/kernel/SyncObjects.h"

#include <algorithm>
#include <cstdarg>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <sys/uio.h>
#include <unistd.h>

using namespace kivo;

namespace {

// FILETIME counts 100-nanosecond steps, so one minute is 60 × 10^7 of them.
constexpr int64_t filetime_per_minute = 600'000'000LL;

// Resolves for the calling thread, so the pseudo handles work here. When the object is of another
// type than T the result is null, and callers report that as ERROR_INVALID_HANDLE.
template<typename T = KernelObject>
std::shared_ptr<T> resolve(HANDLE handle)
{
    auto& thread = SimThread::calling();
    return thread.device().handles().resolve_for_as<T>(handle, thread);
}

// The handle belongs to the calling thread's process; only that process can resolve or close it.
HANDLE insert(std::shared_ptr<KernelObject> object)
{
    auto& thread = SimThread::calling();
    return thread.device().handles().insert(std::move(object), thread.process());
}

// Sets the error and returns FALSE, so a BOOL call can end with return fail(...).
BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

std::optional<uint64_t> deadline_after(DWORD milliseconds)
{
    // No deadline means the scheduler waits with no timeout. Otherwise, for example, 5000 ms now
    // plus 200 gives 5200.
    if (milliseconds == INFINITE)
        return std::nullopt;
    return SimThread::calling().device().clock().now_ms() + milliseconds;
}

// A named object of one kind: a new one, or the existing one with ERROR_ALREADY_EXISTS; an
// existing object of another kind is refused, as on the device.
template<typename T>
HANDLE create_named(LPCWSTR name, const std::function<std::shared_ptr<T>()>& make)
{
    // A null or empty name makes a private object that is never looked up by name. The error is
    // cleared, so a caller checking for ERROR_ALREADY_EXISTS sees a new object.
    if (!name || !*name) {
        HANDLE handle = insert(make());
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    if (wcslen(name) > MAX_PATH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    auto object = SimThread::calling().device().named_objects().find_or_create(name, make, existed);
    // The name may already belong to an object of another kind; the cast then fails and no handle
    // is made.
    if (!std::dynamic_pointer_cast<T>(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Each create or open of the same name adds a separate handle to the one shared object.
    HANDLE handle = insert(object);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

bool to_filetime(const SYSTEMTIME* time, uint64_t& filetime)
{
    return time && system_time_to_filetime(*time, filetime);
}

uint64_t filetime_value(const FILETIME& time)
{
    // Joins the two halves into one value: the high word is shifted up by 32 bits and OR-ed with
    // the low word.
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME make_filetime(uint64_t value)
{
    return { static_cast<DWORD>(value), static_cast<DWORD>(value >> 32) };
}

int64_t bias_filetime()
{
    // The bias in minutes, expressed in FILETIME steps. For example, a bias of -60 gives
    // -36,000,000,000.
    return static_cast<int64_t>(SimThread::calling().device().clock().time_zone_bias()) * filetime_per_minute;
}

} // namespace

DWORD GetLastError()
{
    return SimThread::calling().last_error();
}

void SetLastError(DWORD error)
{
    SimThread::calling().set_last_error(error);
}

DWORD GetTickCount()
{
    auto& thread = SimThread::calling();
    DWORD ticks = thread.device().clock().tick_count();
    // Called after the value is read, so the scheduler learns of each reading this thread makes.
    thread.device().scheduler().note_clock_read(thread);
    return ticks;
}

void GetSystemTime(LPSYSTEMTIME time)
{
    auto& thread = SimThread::calling();
    filetime_to_system_time(thread.device().clock().system_time(), *time);
    thread.device().scheduler().note_clock_read(thread);
}

void GetLocalTime(LPSYSTEMTIME time)
{
    auto& thread = SimThread::calling();
    // Local time is UTC minus the bias. With a bias of -60, local time is one hour later than UTC.
    filetime_to_system_time(thread.device().clock().system_time() - bias_filetime(), *time);
    thread.device().scheduler().note_clock_read(thread);
}

BOOL SetSystemTime(const SYSTEMTIME* time)
{
    uint64_t filetime;
    if (!to_filetime(time, filetime))
        return fail(ERROR_INVALID_PARAMETER);
    SimThread::calling().device().clock().set_system_time(filetime);
    return TRUE;
}

BOOL SetLocalTime(const SYSTEMTIME* time)
{
    uint64_t filetime;
    if (!to_filetime(time, filetime))
        return fail(ERROR_INVALID_PARAMETER);
    // The inverse of GetLocalTime: the UTC time stored is the local time plus the bias.
    SimThread::calling().device().clock().set_system_time(filetime + bias_filetime());
    return TRUE;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info)
{
    *info = {};
    info->Bias = SimThread::calling().device().clock().time_zone_bias();
    // With a bias of -60 the name is "UTC+1", and with 0 it is "UTC+0". The division truncates, so
    // a bias of -330 gives "UTC+5".
    std::u16string name = u"UTC" + format_wide(u"%+d", -info->Bias / 60);
    // At most 31 characters are copied into the zeroed 32-character fields, so the names stay
    // terminated.
    wcsncpy(info->StandardName, name.c_str(), 31);
    wcsncpy(info->DaylightName, name.c_str(), 31);
    // Only the bias is filled in; every other field stays zero.
    return TIME_ZONE_ID_UNKNOWN;
}

BOOL SetTimeZoneInformation(const TIME_ZONE_INFORMATION* info)
{
    if (!info)
        return fail(ERROR_INVALID_PARAMETER);
    // Only Bias is kept from the structure; the names and daylight fields are ignored.
    SimThread::calling().device().clock().set_time_zone_bias(info->Bias);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* time, LPFILETIME filetime)
{
    uint64_t value;
    if (!to_filetime(time, value))
        return fail(ERROR_INVALID_PARAMETER);
    *filetime = make_filetime(value);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* filetime, LPSYSTEMTIME time)
{
    // Fails for a null pointer and also for a value the conversion refuses.
    if (!filetime || !filetime_to_system_time(filetime_value(*filetime), *time))
        return fail(ERROR_INVALID_PARAMETER);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* filetime, LPFILETIME local)
{
    *local = make_filetime(filetime_value(*filetime) - bias_filetime());
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME filetime)
{
    *filetime = make_filetime(filetime_value(*local) + bias_filetime());
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    uint64_t x = filetime_value(*a);
    uint64_t y = filetime_value(*b);
    // The two values are compared as unsigned 64-bit numbers.
    return x < y ? -1 : (x > y ? 1 : 0);
}

void Sleep(DWORD milliseconds)
{
    auto& thread = SimThread::calling();
    auto& scheduler = thread.device().scheduler();
    auto guard = scheduler.lock();
    if (milliseconds == 0) {
        // Sleep(0) gives up the thread's turn instead of starting a timed wait.
        scheduler.yield(guard, thread);
        return;
    }
    // The wait has no objects, so only the deadline ends it.
    scheduler.wait(guard, thread, {}, deadline_after(milliseconds));
}

BOOL CloseHandle(HANDLE handle)
{
    // Pseudo handles are not table entries, so closing one succeeds and does nothing.
    if (HandleTable::is_pseudo_handle(handle))
        return TRUE;
    auto& thread = SimThread::calling();
    // The object is resolved before the entry is dropped, so this reference keeps it alive and
    // close_error can still be asked afterwards.
    auto object = thread.device().handles().resolve(handle, thread.process());
    if (!object || !thread.device().handles().close(handle, thread.process()))
        return fail(ERROR_INVALID_HANDLE);
    // The handle is already gone by now, even when the object reports an error.
    if (DWORD error = object->close_error())
        return fail(error);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    // Runs as a one-element wait, so a success answers WAIT_OBJECT_0 with index 0.
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds)
{
    // Refuses an empty list here, although HandleWait itself would accept a count of 0.
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    HandleWait wait(count, handles);
    if (wait.refused()) {
        SetLastError(wait.error());
        return WAIT_FAILED;
    }
    // The scheduler's lock is taken only once every handle has been resolved.
    auto guard = SimThread::calling().device().scheduler().lock();
    return wait.wait(guard, wait_all, milliseconds);
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCWSTR name)
{
    // The flags are captured by value. The maker runs only when a new object is needed.
    return create_named<Event>(name, [=] { return std::make_shared<Event>(manual_reset, initial_state); });
}

BOOL SetEvent(HANDLE handle)
{
    auto event = resolve<Event>(handle);
    if (!event)
        return fail(ERROR_INVALID_HANDLE);
    auto guard = SimThread::calling().device().scheduler().lock();
    event->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    auto event = resolve<Event>(handle);
    if (!event)
        return fail(ERROR_INVALID_HANDLE);
    auto guard = SimThread::calling().device().scheduler().lock();
    event->reset();
    return TRUE;
}

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCWSTR name)
{
    auto& scheduler = SimThread::calling().device().scheduler();
    HANDLE handle = create_named<Mutex>(name, [&] { return std::make_shared<Mutex>(scheduler); });
    // Initial ownership is taken only for a new mutex; opening an existing one does not acquire
    // it. GetLastError here reads the value create_named has just set.
    if (handle && initial_owner && GetLastError() != ERROR_ALREADY_EXISTS) {
        auto mutex = resolve<Mutex>(handle);
        auto guard = SimThread::calling().device().scheduler().lock();
        mutex->acquire(SimThread::calling());
    }
    return handle;
}

BOOL ReleaseMutex(HANDLE handle)
{
    auto mutex = resolve<Mutex>(handle);
    if (!mutex)
        return fail(ERROR_INVALID_HANDLE);
    auto guard = SimThread::calling().device().scheduler().lock();
    // A release by a thread that does not own the mutex is refused.
    if (!mutex->release(SimThread::calling()))
        return fail(ERROR_NOT_OWNER);
    return TRUE;
}

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES, LONG initial_count, LONG maximum_count, LPCWSTR name)
{
    // For example, initial 3 with maximum 2 is refused, and so is any maximum of 0 or less.
    if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return create_named<Semaphore>(name, [=] { return std::make_shared<Semaphore>(initial_count, maximum_count); });
}

BOOL ReleaseSemaphore(HANDLE handle, LONG release_count, LPLONG previous_count)
{
    auto semaphore = resolve<Semaphore>(handle);
    if (!semaphore)
        return fail(ERROR_INVALID_HANDLE);
    auto guard = SimThread::calling().device().scheduler().lock();
    // A release refused by the semaphore is reported as ERROR_TOO_MANY_POSTS.
    if (!semaphore->release(release_count, previous_count))
        return fail(ERROR_TOO_MANY_POSTS);
    return TRUE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    // The section is a handle to an unnamed Mutex owned by the calling process. Entering waits on
    // it, trying waits with a timeout of zero, and leaving releases it.
    section->LockHandle = insert(std::make_shared<Mutex>(SimThread::calling().device().scheduler()));
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    CloseHandle(section->LockHandle);
    // Cleared after closing, so the section no longer names the old handle.
    section->LockHandle = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    WaitForSingleObject(section->LockHandle, INFINITE);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    // Succeeds only when the mutex can be taken at once; a timeout, or any other result, answers
    // FALSE.
    return WaitForSingleObject(section->LockHandle, 0) == WAIT_OBJECT_0;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    ReleaseMutex(section->LockHandle);
}

LONG InterlockedIncrement(LONG volatile* value)
{
    // Increment and Decrement return the new value, while Exchange and ExchangeAdd return the old
    // one.
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(LONG volatile* value)
{
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchangeAdd(LONG volatile* target, LONG value)
{
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand)
{
    // On a mismatch the builtin writes the current value into comparand; on a match comparand
    // already equals it. Either way the call returns the old value. For example, target 5,
    // comparand 5 and exchange 9 set the target to 9 and return 5; a target of 7 is left unchanged
    // and 7 is returned.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, DWORD, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
    LPDWORD thread_id)
{
    auto& thread = SimThread::calling();
    // A suspended start is refused with ERROR_NOT_SUPPORTED, and a line is written to the debug
    // output.
    if (flags & CREATE_SUSPENDED) {
        // FIXME: no program starts a thread suspended; say so rather than run it at once.
        thread.device().write_debug(u"CreateThread: CREATE_SUSPENDED is not supported\r\n");
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // A nonzero start failure set on the device is returned as the error, and no thread is made.
    if (DWORD failure = thread.device().thread_start_failure()) {
        SetLastError(failure);
        return nullptr;
    }
    auto created = thread.device().create_thread(thread.process(), [start, parameter] { return start(parameter); });
    if (!created) {
        SetLastError(ERROR_SHUTDOWN_IN_PROGRESS);
        return nullptr;
    }
    if (thread_id)
        *thread_id = created->id();
    // The new thread's handle belongs to the creating process, and its id is written before the
    // handle is made.
    return insert(created);
}

void ExitThread(DWORD exit_code)
{
    // Throws ThreadExit carrying the code and does not return, so the destructors of the thread's
    // frames run as it unwinds.
    throw ThreadExit { exit_code };
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exit_code)
{
    auto thread = resolve<SimThread>(handle);
    if (!thread)
        return fail(ERROR_INVALID_HANDLE);
    // The state is read under the scheduler's lock; the answer stays STILL_ACTIVE until the thread
    // is Finished.
    auto guard = SimThread::calling().device().scheduler().lock();
    *exit_code = thread->state() == SimThread::State::Finished ? thread->exit_code() : STILL_ACTIVE;
    return TRUE;
}

HANDLE GetCurrentThread()
{
    return HandleTable::current_thread_pseudo_handle();
}

DWORD GetCurrentThreadId()
{
    return SimThread::calling().id();
}

BOOL CeSetThreadPriority(HANDLE handle, int priority)
{
    auto thread = resolve<SimThread>(handle);
    if (!thread)
        return fail(ERROR_INVALID_HANDLE);
    // The handle is checked first, so a bad handle reports ERROR_INVALID_HANDLE even when the
    // priority is also out of range.
    if (priority < 0 || priority > 255)
        return fail(ERROR_INVALID_PARAMETER);
    // Recorded only: the virtual clock runs threads in a fixed order whatever their priority.
    thread->set_priority(priority);
    return TRUE;
}

int CeGetThreadPriority(HANDLE handle)
{
    auto thread = resolve<SimThread>(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        // This value lies outside 248–255, so GetThreadPriority turns a failed lookup into
        // THREAD_PRIORITY_NORMAL.
        return 0x7FFFFFFF;
    }
    return thread->priority();
}

// The eight priorities of SetThreadPriority are the device's levels 248 to 255.
BOOL SetThreadPriority(HANDLE handle, int priority)
{
    if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE)
        return fail(ERROR_INVALID_PARAMETER);
    // Adds the priority to 248; for example, 3 becomes level 251.
    return CeSetThreadPriority(handle, 248 + priority);
}

int GetThreadPriority(HANDLE handle)
{
    int level = CeGetThreadPriority(handle);
    // For example, level 250 gives 2. A level set through CeSetThreadPriority outside that band,
    // such as 100, gives THREAD_PRIORITY_NORMAL.
    return level >= 248 && level <= 255 ? level - 248 : THREAD_PRIORITY_NORMAL;
}

BOOL CreateProcess(LPCWSTR image_name, LPWSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
    LPVOID, LPCWSTR, LPSTARTUPINFO, LPPROCESS_INFORMATION information)
{
    std::u16string image = image_name ? image_name : u"";
    std::u16string arguments = command_line ? command_line : u"";
    // For example, the command line "app.exe -x y" gives the image "app.exe" with the arguments
    // "-x y". With no space at all, the arguments are empty.
    if (image.empty()) {
        // The image is the first word of the command line, the rest its arguments.
        auto end = arguments.find(u' ');
        image = arguments.substr(0, end);
        arguments = end == std::u16string::npos ? u"" : arguments.substr(end + 1);
    }
    auto& thread = SimThread::calling();
    DWORD error = 0;
    // The main thread as it was made: on the real clock the child may already have ended, and
    // its thread list with it.
    std::shared_ptr<SimThread> main;
    auto process = thread.device().create_process(image, arguments, error, &main);
    if (!process)
        return fail(error);
    // Handles are made only when the caller asks for the information, so nothing is added to the
    // table otherwise.
    if (information) {
        information->hProcess = insert(process);
        information->hThread = insert(main);
        information->dwProcessId = process->id();
        information->dwThreadId = main->id();
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exit_code)
{
    auto process = resolve<Process>(handle);
    if (!process)
        return fail(ERROR_INVALID_HANDLE);
    auto guard = SimThread::calling().device().scheduler().lock();
    *exit_code = process->ended() ? process->exit_code() : STILL_ACTIVE;
    return TRUE;
}

BOOL TerminateProcess(HANDLE handle, UINT exit_code)
{
    auto process = resolve<Process>(handle);
    if (!process)
        return fail(ERROR_INVALID_HANDLE);
    auto& thread = SimThread::calling();
    // The system process cannot be terminated through a handle.
    if (process.get() == &thread.device().system_process())
        return fail(ERROR_ACCESS_DENIED);
    auto& scheduler = thread.device().scheduler();
    {
        auto guard = scheduler.lock();
        // A process that has ended, or is already terminating, is refused, so a second
        // TerminateProcess fails.
        if (process->ended() || process->terminating())
            return fail(ERROR_ACCESS_DENIED);
        process->terminate(exit_code);
    }
    // The termination is thrown after the scheduler's lock is released, and only when the caller
    // belongs to the target process and is not already unwinding.
    if (&thread.process() == process.get() && !thread.unwinding())
        scheduler.throw_termination(thread);
    return TRUE;
}

void ExitProcess(UINT exit_code)
{
    auto& thread = SimThread::calling();
    // ExitProcess in the system process ends only the calling thread.
    if (&thread.process() == &thread.device().system_process())
        throw ThreadExit { exit_code };
    {
        auto guard = thread.device().scheduler().lock();
        thread.process().terminate(exit_code);
    }
    // Unwinds the calling thread and never returns.
    thread.device().scheduler().throw_termination(thread);
}

HANDLE GetCurrentProcess()
{
    return HandleTable::current_process_pseudo_handle();
}

DWORD GetCurrentProcessId()
{
    return SimThread::calling().process().id();
}

DWORD GetModuleFileName(HMODULE module, LPWSTR file_name, DWORD size)
{
    auto& thread = SimThread::calling();
    // A null module stands for the calling process's own image.
    std::u16string path = module ? thread.device().module_path(module) : thread.process().image_path();
    if (path.empty())
        return fail(ERROR_MOD_NOT_FOUND);
    if (size == 0)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    // Cut to fit, terminated, as the device does.
    size_t length = std::min<size_t>(path.size(), size - 1);
    std::char_traits<char16_t>::copy(file_name, path.data(), length);
    file_name[length] = 0;
    if (length < path.size())
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<DWORD>(length);
}

BOOL ReadProcessMemory(HANDLE handle, LPCVOID address, LPVOID buffer, DWORD size, LPDWORD bytes_read)
{
    if (bytes_read)
        *bytes_read = 0;
    auto process = resolve<Process>(handle);
    if (!process)
        return fail(ERROR_INVALID_HANDLE);
    if (process->ended())
        return fail(ERROR_ACCESS_DENIED);
    // A read of zero bytes succeeds without touching either address.
    if (size == 0)
        return TRUE;
    // The device's processes share this host process's address space. The kernel reads it for
    // us and answers EFAULT where nothing readable is mapped, so a stale or made-up address never
    // faults here (nor is it seen by the sanitizers as an access of ours).
    iovec local { buffer, size };
    iovec remote { const_cast<void*>(address), size };
    ssize_t copied = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    // A partial count is reported even though the call then fails. A result of -1 leaves the count
    // at 0.
    if (bytes_read && copied > 0)
        *bytes_read = static_cast<DWORD>(copied);
    if (copied != static_cast<ssize_t>(size))
        return fail(ERROR_PARTIAL_COPY);
    return TRUE;
}

HMODULE GetModuleHandle(LPCWSTR module_name)
{
    auto& thread = SimThread::calling();
    // Only a null name is answered; any name fails with ERROR_MOD_NOT_FOUND.
    if (!module_name)
        return thread.process().module();
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

LPWSTR GetCommandLine()
{
    return const_cast<LPWSTR>(SimThread::calling().process().command_line().c_str());
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes)
{
    auto& thread = SimThread::calling();
    // Any flag other than LMEM_ZEROINIT is refused and written to the debug output.
    if (flags & ~LMEM_ZEROINIT) {
        // Movable blocks (LocalLock and its kin) are refused: no program asks for one.
        thread.device().write_debug(format_wide(u"LocalAlloc: flags 0x%x are not supported\r\n", flags));
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Blocks are recorded by process id, so LocalFree and LocalSize from another process do not
    // find them.
    void* block = thread.device().local_blocks().allocate(thread.process().id(), bytes, (flags & LMEM_ZEROINIT) != 0);
    if (!block)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

HLOCAL LocalFree(HLOCAL block)
{
    // Freeing null does nothing and sets no error.
    if (!block)
        return nullptr;
    auto& thread = SimThread::calling();
    // Success returns null; a block this process does not own is handed back unchanged, with
    // ERROR_INVALID_HANDLE set.
    if (thread.device().local_blocks().free(thread.process().id(), block))
        return nullptr;
    SetLastError(ERROR_INVALID_HANDLE);
    return block;
}

SIZE_T LocalSize(HLOCAL block)
{
    auto& thread = SimThread::calling();
    auto size = thread.device().local_blocks().size(thread.process().id(), block);
    // An unknown block answers 0 with an error. The optional keeps that case apart from a real
    // block of size 0, which answers 0 with no error.
    if (!size) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return *size;
}

void OutputDebugString(LPCWSTR text)
{
    if (text)
        SimThread::calling().device().write_debug(text);
}

void NKDbgPrintfW(LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    // The arguments are used up by vformat_wide before va_end is called.
    std::u16string text = vformat_wide(format, args);
    va_end(args);
    SimThread::calling().device().write_debug(text);
}

void SignalStarted(DWORD launch_number)
{
    SimThread::calling().device().boot_launcher().signal_started(launch_number);
}

void GwesPowerOffSystem()
{
    SimThread::calling().device().stop(StopReason::PowerOff);
}

DWORD SetSystemPowerState(LPCWSTR, DWORD state, DWORD)
{
    // Reset is tested first, so a state with both bits set resets the device. A state with neither
    // bit set stops nothing and still returns ERROR_SUCCESS.
    if (state & POWER_STATE_RESET)
        SimThread::calling().device().stop(StopReason::Reset);
    else if (state & POWER_STATE_OFF)
        SimThread::calling().device().stop(StopReason::PowerOff);
    return ERROR_SUCCESS;
}
