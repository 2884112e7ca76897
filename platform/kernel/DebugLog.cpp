/*
 * Lock-guarded wrapper over a Trace of lines. write converts the text to UTF-8, optionally echoes
 * it, and appends it. Readers address lines by absolute sequence number, so after older lines are
 * dropped a search starts at the oldest line still kept.
 */
#include "platform/kernel/DebugLog.h"

#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <cstdio>

namespace kivo {

void DebugLog::write(uint64_t time_ms, DWORD process_id, std::u16string_view process_name, std::u16string_view text)
{
    // Conversion happens before the lock is taken, so the lock is held only for the echo and the
    // append.
    Line line { time_ms, process_id, to_utf8(process_name), to_utf8(text) };
    std::lock_guard guard(m_lock);
    // Echoing under the lock keeps stderr in the same order as the stored lines.
    if (m_echo)
        std::fprintf(stderr, "%s\n", echo_text(line).c_str());
    m_lines.append(std::move(line));
}

std::string DebugLog::echo_text(const Line& line)
{
    std::string shown = line.text;
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
        shown.pop_back();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%8llu.%03llu ", static_cast<unsigned long long>(line.time_ms / 1000),
        static_cast<unsigned long long>(line.time_ms % 1000));
    // E.g. time 12345 ms, process "shell.exe" id 7 and text "hi\r\n" give "[      12.345 shell.exe
    // 7] hi". An empty name, written outside any thread, shows as "system".
    return stamp + (line.process_name.empty() ? std::string("system") : line.process_name) + " " + std::to_string(line.process_id)
        + "] " + shown;
}

void DebugLog::follow(const TraceLimit& limit)
{
    std::lock_guard guard(m_lock);
    m_lines.follow(limit);
}

std::vector<DebugLog::Line> DebugLog::lines() const
{
    std::lock_guard guard(m_lock);
    return m_lines.all();
}

size_t DebugLog::size() const
{
    std::lock_guard guard(m_lock);
    return m_lines.size();
}

size_t DebugLog::first_sequence() const
{
    std::lock_guard guard(m_lock);
    return static_cast<size_t>(m_lines.first_sequence());
}

size_t DebugLog::end_sequence() const
{
    std::lock_guard guard(m_lock);
    return static_cast<size_t>(m_lines.end_sequence());
}

bool DebugLog::contains(std::string_view text, size_t from, size_t* found_at) const
{
    std::lock_guard guard(m_lock);
    // Numbers below the oldest kept line are raised to it; a `from` at or past end_sequence finds
    // nothing.
    for (uint64_t n = std::max<uint64_t>(from, m_lines.first_sequence()); n < m_lines.end_sequence(); ++n) {
        if (m_lines.at(n).text.find(text) != std::string::npos) {
            if (found_at)
                *found_at = static_cast<size_t>(n);
            return true;
        }
    }
    return false;
}

} // namespace kivo
