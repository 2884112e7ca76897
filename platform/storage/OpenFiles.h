#pragma once

#include "platform/include/kernel/Types.h"
#include "platform/kernel/HostMutex.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kivo {

// The host files open now, each with what every handle of it may do and lets others do: a file
// in use is neither deleted nor moved, and a new handle must agree with the sharing of those open,
// as theirs with its own. An open file tells it when it is closed, so that what is kept is only
// what is open, however many files were opened before. Shared by the file system and its open
// files, which may outlive it.
class OpenFiles {
public:
    struct Use {
        bool read = false;
        bool write = false;
        DWORD share = 0; // FILE_SHARE_READ, FILE_SHARE_WRITE
        bool operator==(const Use&) const = default;
    };

    // How often the file's bytes or size were changed through any of its handles; shared by the
    // handles open at once, so that what one of them read ahead is known to be stale.
    using Changes = std::shared_ptr<std::atomic<uint64_t>>;

    // Counts a new handle of the file unless its use and the sharing of the handles open clash
    // (ERROR_SHARING_VIOLATION); ERROR_SUCCESS when counted, with the file's change count in
    // `changes` when asked for.
    DWORD open(const std::filesystem::path& host, Use, Changes* changes = nullptr);
    void closed(const std::filesystem::path& host, Use);
    bool is_open(const std::filesystem::path& host) const;
    // How many host files are open now.
    size_t size() const;

private:
    struct Handles {
        std::vector<Use> uses;
        Changes changes;
    };

    mutable HostMutex m_lock { LockRank::FileSystem };
    // By the host path's text: a look-up hashes one string instead of comparing paths part by part.
    std::unordered_map<std::string, Handles> m_uses;
};

} // namespace kivo
