#pragma once

#include <chrono>
#include <optional>

namespace kivo {

// Where the real clock's timer thread sleeps: until a host time that any thread may move without
// waking it (a timer file descriptor), or until it is told to stop. A window timer re-armed by its
// own thread, as a poll that kills and sets its timer on every tick does, then costs no wake-up
// of the timer thread besides the tick itself.
class TimerSleep {
public:
    TimerSleep();
    ~TimerSleep();
    TimerSleep(const TimerSleep&) = delete;
    TimerSleep& operator=(const TimerSleep&) = delete;

    // The sleep ends at `when` (already past: at once); none: only at stop().
    void set(std::optional<std::chrono::steady_clock::time_point> when);
    // Ends the sleep now and every later one.
    void stop();
    // Sleeps until the time set passes, or until stop().
    void sleep();

private:
    int m_timer = -1;
    int m_stop = -1;
};

} // namespace kivo
