/*
 * Wraps a host descriptor as a device file handle. It caches one read-ahead block and the file's
 * size, and it checks both against a change counter that every handle of the file shares, so a
 * change through any handle makes them stale. On destruction it closes the descriptor and gives
 * its place back to the shared list of open files.
 */
#include "platform/storage/FileObject.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kivo {

FileObject::FileObject(int descriptor, std::u16string device_path, std::filesystem::path host, VolumeId volume, Access access,
    std::shared_ptr<OpenFiles> open_files, std::shared_ptr<FileFaults> file_faults, OpenFiles::Changes changes)
    : m_descriptor(descriptor)
    , m_device_path(std::move(device_path))
    , m_host(std::move(host))
    , m_volume(volume)
    , m_access(access)
    , m_open_files(std::move(open_files))
    , m_file_faults(std::move(file_faults))
    , m_changes(changes ? std::move(changes) : std::make_shared<std::atomic<uint64_t>>(0))
{
}

std::optional<size_t> FileObject::read_from_block(uint64_t offset, void* buffer, size_t size) const
{
    // The block answers only if it was read at the current change count and starts at or before
    // the offset.
    if (m_block_changes != m_changes->load() || offset < m_block_offset)
        return std::nullopt;
    uint64_t end = m_block_offset + m_block_size;
    // A block shorter than its size ends at the end of the file: a read past it finds nothing more.
    bool at_end = m_block_size < read_ahead_bytes;
    // Example: a block at 8192 holding 100 bytes ends at 8292. A read of 200 at 8250 gets 42, and
    // a read at 8292 gets 0, meaning end of file. A full block at the same spot would refuse both,
    // since bytes may lie past it.
    if (offset + size > end && !(at_end && offset <= end))
        return std::nullopt;
    size_t count = size_t(std::min<uint64_t>(size, end - offset));
    std::memcpy(buffer, m_block.data() + (offset - m_block_offset), count);
    return count;
}

int FileObject::read_block(uint64_t offset)
{
    // The block is marked invalid first, so a failed read leaves no half-filled block that later
    // reads could trust.
    m_block_changes.reset();
    // The count is taken before reading, so a change made during the read leaves the block stale.
    uint64_t changes = m_changes->load();
    size_t done = 0;
    while (done < m_block.size()) {
        ssize_t got = ::pread(m_descriptor, m_block.data() + done, m_block.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    m_block_offset = offset;
    m_block_size = done;
    m_block_changes = changes;
    return 0;
}

std::optional<uint64_t> FileObject::known_size() const
{
    return m_size_changes == m_changes->load() ? std::optional<uint64_t>(m_size) : std::nullopt;
}

void FileObject::set_known_size(uint64_t size, uint64_t changes)
{
    m_size = size;
    m_size_changes = changes;
}

uint32_t FileObject::close_error()
{
    // Only writing or appending handles ask the planned faults; read-only closes always succeed.
    return m_access.write || m_access.append ? m_file_faults->close_error(m_device_path) : 0;
}

FileObject::~FileObject()
{
    ::close(m_descriptor);
    // The same use that was counted at open is given back, derived again from the unchanged
    // access.
    m_open_files->closed(m_host, use_of(m_access));
}

} // namespace kivo
