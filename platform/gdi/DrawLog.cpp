/*
 * Keeps the screen drawing log behind one lock, so the threads that record and the tests that
 * query never see a half-appended entry. Entries live in a Trace sized by the device's trace
 * limit. record adds nothing while recording is off. Lookups walk back from the newest entry
 * (last_bitmap, last_text) or forward by sequence number (find_shown_text, entry). Sequence
 * numbers keep counting as old entries are dropped, so a reader's saved position keeps its
 * meaning.
 */
#include "platform/gdi/DrawLog.h"

#include <algorithm>

namespace kivo {

void DrawLog::follow(const TraceLimit& limit)
{
    std::lock_guard guard(m_lock);
    m_entries.follow(limit);
}

void DrawLog::set_recording(bool recording)
{
    std::lock_guard guard(m_lock);
    m_recording = recording;
}

bool DrawLog::recording() const
{
    std::lock_guard guard(m_lock);
    return m_recording;
}

void DrawLog::record(Entry entry)
{
    std::lock_guard guard(m_lock);
    // Entries that arrive while recording is off are dropped, not held for later.
    if (m_recording)
        m_entries.append(std::move(entry));
}

std::vector<DrawLog::Entry> DrawLog::entries() const
{
    std::lock_guard guard(m_lock);
    return m_entries.all();
}

void DrawLog::clear()
{
    std::lock_guard guard(m_lock);
    m_entries.clear();
}

std::optional<DrawLog::Entry> DrawLog::last_bitmap(UINT bitmap_id) const
{
    std::lock_guard guard(m_lock);
    // Walking from the back finds the newest match first.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->bitmap_id == bitmap_id)
            return *it;
    }
    return std::nullopt;
}

std::optional<DrawLog::Entry> DrawLog::last_text(std::u16string_view text) const
{
    std::lock_guard guard(m_lock);
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->text == text)
            return *it;
    }
    return std::nullopt;
}

std::optional<uint64_t> DrawLog::find_shown_text(std::u16string_view text, uint64_t from) const
{
    std::lock_guard guard(m_lock);
    // The start is clamped to the oldest entry still kept: a reader asking from 5 while the oldest
    // kept entry is 20 resumes at 20 and never reads discarded slots.
    for (uint64_t sequence = std::max(from, m_entries.first_sequence()); sequence < m_entries.end_sequence(); ++sequence) {
        const Entry& entry = m_entries.at(sequence);
        if (entry.painted && entry.text == text)
            return sequence;
    }
    return std::nullopt;
}

uint64_t DrawLog::end_sequence() const
{
    std::lock_guard guard(m_lock);
    return m_entries.end_sequence();
}

std::optional<DrawLog::Entry> DrawLog::entry(uint64_t sequence) const
{
    std::lock_guard guard(m_lock);
    if (sequence < m_entries.first_sequence() || sequence >= m_entries.end_sequence())
        return std::nullopt;
    return m_entries.at(sequence);
}

} // namespace kivo
