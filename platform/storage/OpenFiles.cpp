/*
 * Tracks the handles open on each host file with their access and share modes, and refuses an open
 * that clashes with one already there. A file's entry lives while at least one use is recorded.
 * Opens that pass a `changes` pointer share one counter per file.
 */
#include "platform/storage/OpenFiles.h"

#include "platform/include/kernel/Errors.h"
#include "platform/include/storage/FileApi.h"

#include <algorithm>

namespace kivo {

namespace {

// Whether `added` may be open beside `open`: each must let the other do what it does. A handle
// that neither reads nor writes (one for the attributes) clashes with nothing.
bool clash(const OpenFiles::Use& open, const OpenFiles::Use& added)
{
    // Example: the open use reads and shares only reading, and the added use writes; that write is
    // not shared, so the two clash.
    auto refuses = [](const OpenFiles::Use& holder, const OpenFiles::Use& other) {
        return (other.read && !(holder.share & FILE_SHARE_READ)) || (other.write && !(holder.share & FILE_SHARE_WRITE));
    };
    bool open_accesses = open.read || open.write;
    bool added_accesses = added.read || added.write;
    // Both directions are checked, since each side must share what the other does.
    return open_accesses && added_accesses && (refuses(open, added) || refuses(added, open));
}

} // namespace

DWORD OpenFiles::open(const std::filesystem::path& host, Use use, Changes* changes)
{
    std::lock_guard guard(m_lock);
    auto& handles = m_uses[host.native()];
    if (std::any_of(handles.uses.begin(), handles.uses.end(), [&](const Use& open) { return clash(open, use); })) {
        if (handles.uses.empty())
            m_uses.erase(host.native());
        return ERROR_SHARING_VIOLATION;
    }
    handles.uses.push_back(use);
    // The counter is made at the first request and handed to later handles of the file. It is
    // dropped when the last use closes.
    if (changes) {
        if (!handles.changes)
            handles.changes = std::make_shared<std::atomic<uint64_t>>(0);
        *changes = handles.changes;
    }
    return ERROR_SUCCESS;
}

void OpenFiles::closed(const std::filesystem::path& host, Use use)
{
    std::lock_guard guard(m_lock);
    auto it = m_uses.find(host.native());
    if (it == m_uses.end())
        return;
    auto& uses = it->second.uses;
    // One matching use is removed per close, so identical uses are taken away one at a time.
    if (auto found = std::find(uses.begin(), uses.end(), use); found != uses.end())
        uses.erase(found);
    if (uses.empty())
        m_uses.erase(it);
}

bool OpenFiles::is_open(const std::filesystem::path& host) const
{
    std::lock_guard guard(m_lock);
    return m_uses.count(host.native()) != 0;
}

size_t OpenFiles::size() const
{
    std::lock_guard guard(m_lock);
    // Counts files with open uses, not handles.
    return m_uses.size();
}

} // namespace kivo
