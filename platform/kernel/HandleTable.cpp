/*
 * Keeps the device's handles in one ordered map from handle value to the object and the process
 * that owns it, guarded by one host lock of the HandleTable rank. insert hands out values that
 * step by 4 from first_value, wrap back after last_value, and skip any value still in use. resolve
 * and close succeed only for the owning process. resolve_for answers the two pseudo values with
 * the calling thread's process or the thread itself before it looks at the table. close and
 * close_all_of move the dropped objects out of the map and let them go only after the lock is
 * released.
 */
#include "platform/kernel/HandleTable.h"

#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"

#include <vector>

namespace kivo {

HANDLE HandleTable::insert(std::shared_ptr<KernelObject> object, const Process& owner)
{
    std::lock_guard guard(m_lock);
    uintptr_t value;
    // Takes the next value and advances it by 4; at last_value it wraps to first_value (0x100),
    // and values still held are passed over.
    do {
        value = m_next;
        m_next = m_next >= last_value ? first_value : m_next + 4;
    } while (m_entries.contains(value));
    // The table keeps the object alive while the entry exists, and records the owner by address.
    m_entries.emplace(value, Entry { std::move(object), &owner });
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> HandleTable::resolve(HANDLE handle, const Process& by) const
{
    std::lock_guard guard(m_lock);
    auto it = m_entries.find(reinterpret_cast<uintptr_t>(handle));
    // A handle of another process is refused just like an unknown one, so a caller cannot tell the
    // two cases apart.
    if (it == m_entries.end() || it->second.owner != &by)
        return nullptr;
    return it->second.object;
}

std::shared_ptr<KernelObject> HandleTable::resolve_for(HANDLE handle, SimThread& by) const
{
    auto value = reinterpret_cast<uintptr_t>(handle);
    // The pseudo values 0x42 and 0x41 lie below first_value, so they never collide with a table
    // entry and are checked first.
    if (value == current_process_value)
        return by.process().shared_from_this();
    if (value == current_thread_value)
        return by.shared_from_this();
    return resolve(handle, by.process());
}

bool HandleTable::close(HANDLE handle, const Process& by)
{
    // Declared outside the guarded block, so the last reference, if this is it, is dropped only
    // after the table's lock is released.
    std::shared_ptr<KernelObject> released;
    {
        std::lock_guard guard(m_lock);
        auto it = m_entries.find(reinterpret_cast<uintptr_t>(handle));
        if (it == m_entries.end() || it->second.owner != &by)
            return false;
        released = std::move(it->second.object);
        m_entries.erase(it);
    }
    // The object may go away here, outside the table's lock.
    return true;
}

void HandleTable::close_all_of(const Process& process)
{
    // Collects the dropped objects, so that none of them goes away while the lock is held.
    std::vector<std::shared_ptr<KernelObject>> released;
    {
        std::lock_guard guard(m_lock);
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->second.owner == &process) {
                released.push_back(std::move(it->second.object));
                // erase returns the next iterator, which keeps the walk valid while entries are
                // removed.
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void HandleTable::set_next_value(uintptr_t value)
{
    std::lock_guard guard(m_lock);
    m_next = value;
}

size_t HandleTable::count_of(const Process& process) const
{
    std::lock_guard guard(m_lock);
    size_t count = 0;
    for (auto& [value, entry] : m_entries)
        count += entry.owner == &process;
    return count;
}

} // namespace kivo
