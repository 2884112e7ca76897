#pragma once

#include "platform/include/kernel/KernelApi.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Scheduler.h"
#include "platform/kernel/SimThread.h"

#include <atomic>

namespace kivo::test {

// On the virtual clock, gives the calling thread a turn between another thread's check of its
// state and its wait on a SimCondition: the first other thread about to wait on a condition (still
// holding the condition's lock, not yet counted as waiting) lets reach() return and hands the turn
// over. What the caller does next lands in that gap, where on the real clock it lands only now and
// then: a change made without the condition's lock, and its wake-up, come before the other thread
// waits; a change made under the lock waits until the other thread is waiting.
class TurnBeforeConditionWait {
public:
    explicit TurnBeforeConditionWait(Device& device)
        : m_device(device)
        , m_caller(GetCurrentThreadId())
        , m_reached(CreateEvent(nullptr, FALSE, FALSE, nullptr))
    {
        m_device.scheduler().set_condition_wait_step([this](SimThread& thread) {
            if (thread.id() == m_caller || m_taken.exchange(true))
                return;
            SetEvent(m_reached);
            Sleep(0);
        });
    }
    ~TurnBeforeConditionWait()
    {
        disarm();
        CloseHandle(m_reached);
    }
    TurnBeforeConditionWait(const TurnBeforeConditionWait&) = delete;
    TurnBeforeConditionWait& operator=(const TurnBeforeConditionWait&) = delete;

    // Waits until another thread is at its wait; false when none came within the time.
    bool reach(DWORD timeout_ms = 1000) { return WaitForSingleObject(m_reached, timeout_ms) == WAIT_OBJECT_0; }
    // Later waits go on undisturbed.
    void disarm() { m_device.scheduler().set_condition_wait_step(nullptr); }

private:
    Device& m_device;
    const DWORD m_caller;
    HANDLE m_reached;
    std::atomic<bool> m_taken = false;
};

} // namespace kivo::test
