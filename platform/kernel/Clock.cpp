/*
 * Keeps device time as milliseconds since start, taken from a settable virtual counter or the
 * host's steady clock. System time is a stored FILETIME base plus those milliseconds, so it
 * advances with the device clock and can be reset without touching it. The free functions convert
 * between FILETIME and calendar fields through std::chrono.
 */
#include "platform/kernel/Clock.h"

#include <chrono>

namespace kivo {

namespace {

constexpr int64_t filetime_per_ms = 10'000;
// 1601-01-01 to 1970-01-01 in 100 ns units.
constexpr int64_t unix_epoch_filetime = 116'444'736'000'000'000LL;

// 2009-06-01 12:00:00 UTC: the virtual clock's fixed start, so every run sees the same dates.
constexpr uint64_t default_virtual_start = unix_epoch_filetime + 1'243'857'600LL * 10'000'000LL;

int64_t host_now_filetime()
{
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // Microseconds times 10 gives 100 ns units, counted from 1601 once the epoch offset is added.
    return unix_epoch_filetime + std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count() * 10;
}

} // namespace

Clock::Clock(Options options)
    : m_mode(options.mode)
    , m_tick_count_start(options.tick_count_start)
    , m_real_start(std::chrono::steady_clock::now())
    , m_time_zone_bias(options.time_zone_bias)
{
    int64_t start = static_cast<int64_t>(options.system_time_start);
    // Zero means "not given": the virtual clock takes the fixed default date and the real clock
    // takes the host's current time.
    if (start == 0)
        start = m_mode == ClockMode::Virtual ? static_cast<int64_t>(default_virtual_start) : host_now_filetime();
    m_system_time_base = start;
}

uint64_t Clock::now_ms() const
{
    if (m_mode == ClockMode::Virtual)
        return m_virtual_now_ms;
    // On the real clock, elapsed time is measured from construction on the steady clock, so host
    // wall-clock changes do not move it.
    auto elapsed = std::chrono::steady_clock::now() - m_real_start;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

uint64_t Clock::system_time() const
{
    // Each device millisecond is 10,000 units; e.g. 1,500 ms after start adds 15,000,000 to the
    // base.
    return static_cast<uint64_t>(m_system_time_base + static_cast<int64_t>(now_ms()) * filetime_per_ms);
}

void Clock::set_system_time(uint64_t filetime)
{
    // The base is set so that system_time() answers `filetime` right now and keeps counting from
    // there.
    m_system_time_base = static_cast<int64_t>(filetime) - static_cast<int64_t>(now_ms()) * filetime_per_ms;
}

std::chrono::steady_clock::time_point Clock::host_time_of(uint64_t device_ms) const
{
    return m_real_start + std::chrono::milliseconds(device_ms);
}

bool system_time_to_filetime(const SYSTEMTIME& time, uint64_t& filetime)
{
    using namespace std::chrono;
    // Range checks come first, since year_month_day only checks the date itself. wDay is left to
    // date.ok(), which refuses e.g. February 30 in a non-leap year. wDayOfWeek is ignored.
    if (time.wMonth < 1 || time.wMonth > 12 || time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59
        || time.wMilliseconds > 999 || time.wYear < 1601 || time.wYear > 30827)
        return false;
    year_month_day date { year(time.wYear), month(time.wMonth), day(time.wDay) };
    if (!date.ok())
        return false;
    // Days are counted from 1970 and are negative for earlier dates; adding the epoch offset keeps
    // every year from 1601 non-negative. E.g. 1970-01-01 00:00 gives exactly unix_epoch_filetime.
    int64_t days = sys_days(date).time_since_epoch().count();
    int64_t ms = ((days * 24 + time.wHour) * 60 + time.wMinute) * 60'000LL + time.wSecond * 1000LL + time.wMilliseconds;
    filetime = static_cast<uint64_t>(unix_epoch_filetime + ms * filetime_per_ms);
    return true;
}

bool filetime_to_system_time(uint64_t filetime, SYSTEMTIME& time)
{
    using namespace std::chrono;
    // Values of 2^63 or more, which a signed 64-bit count cannot hold, are refused.
    if (filetime >= 0x8000000000000000ULL)
        return false;
    // FILETIME counts from 1601-01-01, so the value is never negative and plain division works.
    uint64_t total_ms = filetime / filetime_per_ms;
    uint64_t in_day = total_ms % 86'400'000;
    sys_days day_point = sys_days(year(1601) / January / 1) + days(total_ms / 86'400'000);
    year_month_day date { day_point };
    time.wYear = static_cast<WORD>(static_cast<int>(date.year()));
    time.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    time.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    // c_encoding counts Sunday as 0; e.g. filetime 0 is Monday 1601-01-01 00:00:00.000 and gives
    // 1.
    time.wDayOfWeek = static_cast<WORD>(weekday(day_point).c_encoding());
    time.wHour = static_cast<WORD>(in_day / 3'600'000);
    time.wMinute = static_cast<WORD>(in_day / 60'000 % 60);
    time.wSecond = static_cast<WORD>(in_day / 1000 % 60);
    time.wMilliseconds = static_cast<WORD>(in_day % 1000);
    return true;
}

} // namespace kivo
