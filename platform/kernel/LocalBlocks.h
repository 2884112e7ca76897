#pragma once

#include "platform/include/kernel/Types.h"
#include "platform/kernel/HostMutex.h"

#include <cstddef>
#include <map>
#include <optional>

namespace kivo {

// The device's local memory blocks (LocalAlloc): each belongs to the process that allocated it,
// only that process may read its size or free it, and what a process still holds goes when it
// ends, as its handles do.
class LocalBlocks {
public:
    LocalBlocks() = default;
    ~LocalBlocks();
    LocalBlocks(const LocalBlocks&) = delete;
    LocalBlocks& operator=(const LocalBlocks&) = delete;

    // A new block of the process, zeroed when asked; null when the host has no memory for it.
    void* allocate(DWORD process, size_t bytes, bool zeroed);
    // Frees a live block of the process; false for anything else.
    bool free(DWORD process, void* block);
    // The size a live block of the process was allocated with.
    std::optional<size_t> size(DWORD process, const void* block) const;
    // Frees every block the process still holds.
    void release_all_of(DWORD process);
    size_t live_blocks(DWORD process) const;

private:
    struct Block {
        DWORD process;
        size_t bytes;
    };

    mutable HostMutex m_lock { LockRank::LocalBlocks };
    std::map<const void*, Block> m_blocks;
};

} // namespace kivo
