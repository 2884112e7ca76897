#include "platform/storage/BlockTokens.h"

namespace kivo {

DWORD BlockTokens::issue(void* block, size_t size)
{
    if (!block)
        return 0;
    std::lock_guard guard(m_lock);
    auto it = m_tokens.find(block);
    if (it != m_tokens.end()) {
        if (m_blocks.at(it->second).size == size)
            return it->second;
        // Another block at the same address (the old one freed without its token revoked, or
        // grown in place): readers of the old token must not read the new size through it.
        m_blocks.erase(it->second);
        m_tokens.erase(it);
    }
    m_tokens.emplace(block, m_next);
    m_blocks.emplace(m_next, Block { block, size });
    return m_next++;
}

void* BlockTokens::resolve(DWORD token) const
{
    std::lock_guard guard(m_lock);
    auto it = m_blocks.find(token);
    return it == m_blocks.end() ? nullptr : it->second.address;
}

size_t BlockTokens::size_of(DWORD token) const
{
    std::lock_guard guard(m_lock);
    auto it = m_blocks.find(token);
    return it == m_blocks.end() ? 0 : it->second.size;
}

DWORD BlockTokens::token_of(const void* block) const
{
    std::lock_guard guard(m_lock);
    auto it = m_tokens.find(block);
    return it == m_tokens.end() ? 0 : it->second;
}

bool BlockTokens::revoke(DWORD token)
{
    std::lock_guard guard(m_lock);
    auto it = m_blocks.find(token);
    if (it == m_blocks.end())
        return false;
    m_tokens.erase(it->second.address);
    m_blocks.erase(it);
    return true;
}

void BlockTokens::revoke_block(const void* block)
{
    std::lock_guard guard(m_lock);
    auto it = m_tokens.find(block);
    if (it == m_tokens.end())
        return;
    m_blocks.erase(it->second);
    m_tokens.erase(it);
}

} // namespace kivo
