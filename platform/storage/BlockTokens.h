#pragma once

#include "platform/include/kernel/DeviceComponent.h"
#include "platform/include/kernel/Types.h"
#include "platform/kernel/HostMutex.h"

#include <map>
#include <mutex>

namespace kivo {

class Device;

// 32-bit tokens for memory blocks (shared-memory views, heap blocks) that the system's records
// keep in 32-bit fields: a record holds the token, never a host pointer, and the layer resolves
// it back. Tokens are never 0 and never reused within a run, so a stale one resolves to nothing.
class BlockTokens final : public DeviceComponent {
public:
    explicit BlockTokens(Device&) { }

    // The block's token; the same one while the block keeps it at the same size. A size given says
    // how many bytes a reader of the token may read (0: unknown). An address that has a token of
    // another size is a new block there: the old token is revoked and a new one of the new size
    // issued.
    DWORD issue(void* block, size_t size = 0);
    // The block, or null for an unknown or revoked token.
    void* resolve(DWORD token) const;
    // The size the block was issued with; 0 for an unknown or revoked token.
    size_t size_of(DWORD token) const;
    // 0 when the block has no token.
    DWORD token_of(const void* block) const;
    bool revoke(DWORD token);
    // Revokes the token of a block about to go (unmapped or freed), if it has one.
    void revoke_block(const void* block);

private:
    mutable HostMutex m_lock { LockRank::BlockTokens };
    struct Block {
        void* address;
        size_t size;
    };
    std::map<DWORD, Block> m_blocks;
    std::map<const void*, DWORD> m_tokens;
    DWORD m_next = 0x10001;
};

} // namespace kivo
