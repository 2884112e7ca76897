#pragma once

#include "platform/include/kernel/DeviceComponent.h"
#include "platform/include/kernel/Types.h"
#include "platform/kernel/HostMutex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {

class Device;

// The device's movable memory blocks (GlobalAlloc): each belongs to the process that allocated it,
// only that process may lock or free it, and what a process still holds goes when it ends. The
// memory itself is shared with the streams made over a block, so a stream outliving its block (its
// process ended first) still reads valid memory.
class GlobalMemory final : public DeviceComponent {
public:
    using Bytes = std::shared_ptr<std::vector<uint8_t>>;

    explicit GlobalMemory(Device&) { }

    // A new block of the process, zeroed (whatever the flags asked); null when the host has no
    // memory for it.
    HGLOBAL allocate(DWORD process, size_t bytes);
    // The memory of a live block of the process (the lock count grows by one), or null (an empty
    // block has none).
    void* lock(DWORD process, HGLOBAL);
    // The locks left after this one, or nothing for a block not locked or not the process's.
    std::optional<unsigned> unlock(DWORD process, HGLOBAL);
    bool free(DWORD process, HGLOBAL);
    // The memory of a live block of the process, for a stream over it, or null.
    Bytes bytes(DWORD process, HGLOBAL) const;
    size_t live_blocks(DWORD process) const;

    void process_ending(Process&) override;

private:
    struct Block {
        DWORD process;
        Bytes memory;
        unsigned locks = 0;
    };

    mutable HostMutex m_lock { LockRank::GlobalMemory };
    std::map<uintptr_t, Block> m_blocks;
    uintptr_t m_next_handle = 0x10000;
};

} // namespace kivo
