/*
 * Keeps the fault plans that tests set on device files, keyed by folded device path text, plus one
 * power-cut plan over a list of places. The test-facing calls fill or reset these plans. The file
 * layer calls read_error, write_error, close_error, create_directory_error and power_cut_due just
 * before each operation to learn whether it must fail. Every public call takes m_lock, and plan_of
 * expects it already held.
 */
#include "platform/storage/FileFaults.h"

#include "platform/include/kernel/WideText.h"
#include "platform/storage/DevicePath.h"

#include <algorithm>
#include <utility>

namespace kivo {

std::u16string FileFaults::key_of(std::u16string_view path)
{
    DWORD error = 0;
    auto parsed = DevicePath::parse(path, error);
    // Parsing makes spellings such as "a/B" and "\A\b" share one key. Text that does not parse is
    // keyed as given, still case-folded.
    std::u16string key = parsed ? parsed->text() : std::u16string(path);
    for (auto& c : key)
        c = fold_case(c);
    return key;
}

void FileFaults::fail_write(std::u16string_view path, unsigned nth, DWORD error)
{
    std::lock_guard guard(m_lock);
    auto& plan = m_plans[key_of(path)];
    // A new plan replaces the old count; the file's read plan is kept, since both live in one
    // Plan.
    plan.writes_until_failure = nth;
    plan.write_error = error;
}

void FileFaults::fail_read(std::u16string_view path, unsigned nth, DWORD error)
{
    std::lock_guard guard(m_lock);
    auto& plan = m_plans[key_of(path)];
    plan.reads_until_failure = nth;
    plan.read_error = error;
}

void FileFaults::fail_close(std::u16string_view path, DWORD error)
{
    std::lock_guard guard(m_lock);
    m_plans[key_of(path)].close_error = error;
}

void FileFaults::watch(std::u16string_view path)
{
    std::lock_guard guard(m_lock);
    m_plans[key_of(path)].watched = true;
}

std::vector<DWORD> FileFaults::watched_sizes(std::u16string_view path) const
{
    std::lock_guard guard(m_lock);
    auto plan = m_plans.find(key_of(path));
    return plan == m_plans.end() ? std::vector<DWORD> {} : plan->second.sizes;
}

FileFaults::Plan* FileFaults::plan_of(std::u16string_view path)
{
    // The empty check skips key_of's parsing when no test has planned anything.
    if (m_plans.empty())
        return nullptr;
    auto found = m_plans.find(key_of(path));
    return found == m_plans.end() ? nullptr : &found->second;
}

void FileFaults::clear()
{
    std::lock_guard guard(m_lock);
    m_plans.clear();
    m_cut_places.clear();
    // Clearing also lifts a power cut and forgets its places and count.
    m_cut_at = m_counted_changes = 0;
    m_power_cut = false;
}

void FileFaults::cut_power_at(unsigned nth, std::vector<std::u16string> places)
{
    std::lock_guard guard(m_lock);
    for (auto& place : places)
        place = key_of(place);
    m_cut_places = std::move(places);
    m_cut_at = nth;
    m_counted_changes = 0;
    m_power_cut = false;
}

bool FileFaults::power_was_cut() const
{
    std::lock_guard guard(m_lock);
    return m_power_cut;
}

unsigned FileFaults::counted_changes() const
{
    std::lock_guard guard(m_lock);
    return m_counted_changes;
}

bool FileFaults::power_cut_due(std::u16string_view path)
{
    std::lock_guard guard(m_lock);
    if (m_power_cut)
        return true;
    if (m_cut_places.empty())
        return false;
    auto key = key_of(path);
    bool watched = std::any_of(m_cut_places.begin(), m_cut_places.end(), [&](const std::u16string& place) {
        // A prefix counts only at a name boundary: place "\data" covers "\data\x" but not
        // "\database". The root place "\" covers every path.
        return key == place || (key.starts_with(place) && (place.ends_with(u'\\') || key[place.size()] == u'\\'));
    });
    // Only changes under a place are counted. With m_cut_at 0 the count, which starts at 1, never
    // equals it, so changes are only counted.
    m_power_cut = watched && ++m_counted_changes == m_cut_at;
    return m_power_cut;
}

DWORD FileFaults::read_error(std::u16string_view path)
{
    std::lock_guard guard(m_lock);
    Plan* plan = plan_of(path);
    // A countdown: with nth 3, the first two reads pass (3 to 2, 2 to 1) and the third reaches 0
    // and fails. The count then stays 0, so later reads pass.
    if (!plan || plan->reads_until_failure == 0 || --plan->reads_until_failure > 0)
        return 0;
    return plan->read_error;
}

DWORD FileFaults::write_error(std::u16string_view path, DWORD size)
{
    std::lock_guard guard(m_lock);
    Plan* plan = plan_of(path);
    if (!plan)
        return 0;
    if (plan->watched)
        plan->sizes.push_back(size);
    if (plan->writes_until_failure == 0 || --plan->writes_until_failure > 0)
        return 0;
    return plan->write_error;
}

void FileFaults::fail_create_directory(std::u16string_view path, DWORD error)
{
    std::lock_guard guard(m_lock);
    m_plans[key_of(path)].create_directory_error = error;
}

DWORD FileFaults::create_directory_error(std::u16string_view path)
{
    std::lock_guard guard(m_lock);
    Plan* plan = plan_of(path);
    // std::exchange makes the planned error fire once and then reset to 0.
    return plan ? std::exchange(plan->create_directory_error, 0) : 0;
}

DWORD FileFaults::close_error(std::u16string_view path)
{
    std::lock_guard guard(m_lock);
    Plan* plan = plan_of(path);
    return plan ? std::exchange(plan->close_error, 0) : 0;
}

} // namespace kivo
