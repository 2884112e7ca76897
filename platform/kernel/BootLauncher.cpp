/*
 * Starts the boot table's programs in dependency order. set_table resets all progress, boot opens
 * the gate, and each signal_started records a launch number and, once booted, starts whatever has
 * become ready. Signals that arrive before boot are kept and counted when boot runs. Readiness is
 * decided under m_lock, but the programs are started only after it is released.
 */
#include "platform/kernel/BootLauncher.h"

#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"

#include <algorithm>

namespace kivo {

void BootLauncher::set_table(std::vector<Entry> table)
{
    std::lock_guard guard(m_lock);
    m_table = std::move(table);
    // A new table forgets every earlier start, signal and boot, so boot must be called again
    // afterwards.
    m_started.assign(m_table.size(), false);
    m_signalled.clear();
    m_booted = false;
}

void BootLauncher::boot()
{
    {
        std::lock_guard guard(m_lock);
        m_booted = true;
    }
    start_ready_entries();
}

void BootLauncher::signal_started(DWORD launch_number)
{
    {
        std::lock_guard guard(m_lock);
        m_signalled.insert(launch_number);
        // Before boot a signal is only recorded; boot's own pass will see it.
        if (!m_booted)
            return;
    }
    start_ready_entries();
}

bool BootLauncher::was_signalled(DWORD launch_number) const
{
    std::lock_guard guard(m_lock);
    return m_signalled.contains(launch_number);
}

bool BootLauncher::finished() const
{
    std::lock_guard guard(m_lock);
    // False until boot has run; once booted, an empty table counts as finished.
    return m_booted && std::all_of(m_started.begin(), m_started.end(), [](bool started) { return started; });
}

void BootLauncher::start_ready_entries()
{
    std::vector<Entry> to_start;
    {
        std::lock_guard guard(m_lock);
        for (size_t i = 0; i < m_table.size(); ++i) {
            auto& entry = m_table[i];
            bool ready = std::all_of(entry.depends_on.begin(), entry.depends_on.end(), [&](DWORD n) { return m_signalled.contains(n); });
            // Marking the entry started while still under the lock stops a second concurrent pass
            // from launching it again. An entry with no dependencies is ready on the first pass
            // after boot.
            if (!m_started[i] && ready) {
                m_started[i] = true;
                to_start.push_back(entry);
            }
        }
    }
    for (auto& entry : to_start) {
        DWORD error = 0;
        // The command line is the launch number in decimal, e.g. "12". A failed start is logged
        // but stays marked started, so finished() can still become true.
        if (!m_device.create_process(entry.image_path, to_utf16(std::to_string(entry.launch_number)), error)) {
            m_device.write_debug(u"boot: cannot start " + entry.image_path + u" (error " + to_utf16(std::to_string(error)) + u")\r\n");
        }
    }
}

} // namespace kivo
