#pragma once

#include "platform/include/platform.h"

#include <atomic>
#include <cstdint>

// What the player is doing: 0 constructed, 1 stopped or paused, 2 channel change pending,
// 4 playing, 8 closing; 255 before the application's constructor first sets it.
class CStateTracker {
public:
    CStateTracker() = default;
    virtual ~CStateTracker() = default;
    CStateTracker(const CStateTracker&) = delete;
    CStateTracker& operator=(const CStateTracker&) = delete;

    // Moves the current state to the previous one and takes `state`. The reason and the label
    // are not kept; they name the caller in the debug line.
    void Set(int state, int reason, LPCWSTR label);
    int Get() const { return m_nCurrent.load(); }

private:
    // The interface thread sets the state while the channel-change thread reads it.
    std::atomic<int32_t> m_nPrevious = 255;
    std::atomic<int32_t> m_nCurrent = 255;
};
