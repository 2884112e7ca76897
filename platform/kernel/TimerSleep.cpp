#include "platform/kernel/TimerSleep.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>

namespace kivo {

TimerSleep::TimerSleep()
{
    // steady_clock is CLOCK_MONOTONIC, so its time points are the timer's absolute times.
    m_timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    m_stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_timer < 0 || m_stop < 0) {
        int error = errno;
        if (m_timer >= 0)
            close(m_timer);
        if (m_stop >= 0)
            close(m_stop);
        throw std::system_error(error, std::generic_category(), "the real clock's timer thread cannot sleep");
    }
}

TimerSleep::~TimerSleep()
{
    close(m_timer);
    close(m_stop);
}

void TimerSleep::set(std::optional<std::chrono::steady_clock::time_point> when)
{
    itimerspec due {};
    if (when) {
        auto since = when->time_since_epoch();
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
        due.it_value.tv_sec = static_cast<time_t>(seconds.count());
        due.it_value.tv_nsec = static_cast<long>(nanoseconds.count());
        // A zero time would disarm the timer instead of ending the sleep at once.
        if (due.it_value.tv_sec <= 0 && due.it_value.tv_nsec <= 0)
            due.it_value.tv_nsec = 1;
    }
    // Setting the timer also forgets an expiry not yet read, so a stale one never ends a sleep.
    timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &due, nullptr);
}

void TimerSleep::stop()
{
    uint64_t one = 1;
    // Only a full counter refuses the write, and a full counter already ends every sleep.
    [[maybe_unused]] auto written = write(m_stop, &one, sizeof(one));
}

void TimerSleep::sleep()
{
    pollfd fds[] = { { m_timer, POLLIN, 0 }, { m_stop, POLLIN, 0 } };
    while (poll(fds, 2, -1) < 0 && errno == EINTR) { }
    uint64_t expiries = 0;
    // Nothing to read when the timer was set again meanwhile; the caller looks at its times anyway.
    [[maybe_unused]] auto read_bytes = read(m_timer, &expiries, sizeof(expiries));
}

} // namespace kivo
