/*
 * Tracks host heap blocks handed to device processes in one map keyed by address, with the owning
 * process and the size asked for, all under one lock. Allocation comes from the host first and is
 * recorded after; free and size treat a block of another process like an unknown one. Releasing a
 * process or destroying the table frees what is still recorded, and host frees run outside the
 * lock.
 */
#include "platform/kernel/LocalBlocks.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace kivo {

// Frees the blocks of every process still recorded, without taking the lock.
LocalBlocks::~LocalBlocks()
{
    for (auto& entry : m_blocks)
        std::free(const_cast<void*>(entry.first));
}

void* LocalBlocks::allocate(DWORD process, size_t bytes, bool zeroed)
{
    // Every block has an address of its own, an empty one too.
    size_t host_bytes = bytes ? bytes : 1;
    void* block = zeroed ? std::calloc(host_bytes, 1) : std::malloc(host_bytes);
    if (!block)
        return nullptr;
    std::lock_guard guard(m_lock);
    // The size recorded is the one asked for: allocate(p, 0) gets 1 host byte but size answers 0.
    m_blocks[block] = { process, bytes };
    return block;
}

bool LocalBlocks::free(DWORD process, void* block)
{
    {
        std::lock_guard guard(m_lock);
        auto it = m_blocks.find(block);
        // A block of another process stays in place and answers false, the same as a second free
        // of the same address.
        if (it == m_blocks.end() || it->second.process != process)
            return false;
        m_blocks.erase(it);
    }
    // The entry is erased before the host free, so the table never lists an address the host may
    // hand out again.
    std::free(block);
    return true;
}

std::optional<size_t> LocalBlocks::size(DWORD process, const void* block) const
{
    std::lock_guard guard(m_lock);
    auto it = m_blocks.find(block);
    if (it == m_blocks.end() || it->second.process != process)
        return std::nullopt;
    return it->second.bytes;
}

void LocalBlocks::release_all_of(DWORD process)
{
    // Collected under the lock and freed after it, keeping host frees out of the locked section.
    std::vector<const void*> gone;
    {
        std::lock_guard guard(m_lock);
        for (auto it = m_blocks.begin(); it != m_blocks.end();) {
            if (it->second.process != process) {
                ++it;
                continue;
            }
            gone.push_back(it->first);
            it = m_blocks.erase(it);
        }
    }
    for (const void* block : gone)
        std::free(const_cast<void*>(block));
}

// Walks every block of every process, so the cost grows with the whole table.
size_t LocalBlocks::live_blocks(DWORD process) const
{
    std::lock_guard guard(m_lock);
    size_t count = 0;
    for (auto& entry : m_blocks)
        count += entry.second.process == process ? 1 : 0;
    return count;
}

} // namespace kivo
