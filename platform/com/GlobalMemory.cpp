#include "platform/com/GlobalMemory.h"

#include "platform/kernel/Process.h"

#include <mutex>
#include <new>

namespace kivo {

HGLOBAL GlobalMemory::allocate(DWORD process, size_t bytes)
{
    Bytes memory;
    try {
        memory = std::make_shared<std::vector<uint8_t>>(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::lock_guard guard(m_lock);
    // Handles are never reused, so a block freed twice is refused rather than freeing another.
    uintptr_t handle = m_next_handle;
    m_next_handle += 4;
    m_blocks[handle] = { process, std::move(memory) };
    return reinterpret_cast<HGLOBAL>(handle);
}

void* GlobalMemory::lock(DWORD process, HGLOBAL handle)
{
    std::lock_guard guard(m_lock);
    auto it = m_blocks.find(reinterpret_cast<uintptr_t>(handle));
    // An empty block has no memory to give, as a discarded one.
    if (it == m_blocks.end() || it->second.process != process || it->second.memory->empty())
        return nullptr;
    ++it->second.locks;
    return it->second.memory->data();
}

std::optional<unsigned> GlobalMemory::unlock(DWORD process, HGLOBAL handle)
{
    std::lock_guard guard(m_lock);
    auto it = m_blocks.find(reinterpret_cast<uintptr_t>(handle));
    if (it == m_blocks.end() || it->second.process != process || it->second.locks == 0)
        return std::nullopt;
    return --it->second.locks;
}

bool GlobalMemory::free(DWORD process, HGLOBAL handle)
{
    Bytes gone;
    std::lock_guard guard(m_lock);
    auto it = m_blocks.find(reinterpret_cast<uintptr_t>(handle));
    if (it == m_blocks.end() || it->second.process != process)
        return false;
    gone = std::move(it->second.memory);
    m_blocks.erase(it);
    return true;
}

GlobalMemory::Bytes GlobalMemory::bytes(DWORD process, HGLOBAL handle) const
{
    std::lock_guard guard(m_lock);
    auto it = m_blocks.find(reinterpret_cast<uintptr_t>(handle));
    if (it == m_blocks.end() || it->second.process != process)
        return nullptr;
    return it->second.memory;
}

size_t GlobalMemory::live_blocks(DWORD process) const
{
    std::lock_guard guard(m_lock);
    size_t count = 0;
    for (auto& entry : m_blocks)
        count += entry.second.process == process ? 1 : 0;
    return count;
}

void GlobalMemory::process_ending(Process& process)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_blocks, [&](auto& entry) { return entry.second.process == process.id(); });
}

} // namespace kivo
