#pragma once

#include "platform/kernel/KernelObject.h"
#include "platform/storage/FileFaults.h"
#include "platform/storage/OpenFiles.h"
#include "platform/storage/Volumes.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

namespace kivo {

// An open file: the host file it stands for, what the handle may do, and its position. It holds
// nothing of the device's components, so it may outlive them in a handle table; it tells the list
// of open files, which it shares, when it is closed.
class FileObject final : public KernelObject {
public:
    struct Access {
        bool read = false;
        bool write = false;
        bool append = false; // every write goes to the end (the run-time's "a" modes)
        // What other handles of the same file may do meanwhile (FILE_SHARE_READ, FILE_SHARE_WRITE).
        DWORD share = 0x1 | 0x2;
    };

    // Takes over the handle's place among the open files, counted by OpenFiles::open before the
    // file was opened.
    FileObject(int descriptor, std::u16string device_path, std::filesystem::path host, VolumeId, Access,
        std::shared_ptr<OpenFiles>, std::shared_ptr<FileFaults>, OpenFiles::Changes);
    ~FileObject() override;
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    const char* kind() const override { return "file"; }
    // A writing handle's close fails when a test planned it.
    uint32_t close_error() override;

    int descriptor() const { return m_descriptor; }
    const std::u16string& device_path() const { return m_device_path; }
    const std::filesystem::path& host() const { return m_host; }
    VolumeId volume() const { return m_volume; }
    const Access& access() const { return m_access; }
    static OpenFiles::Use use_of(const Access& access) { return { access.read, access.write || access.append, access.share }; }

    uint64_t position() const { return m_position; }
    void set_position(uint64_t position) { m_position = position; }

    // Small reads are answered from one block read ahead, and the size is asked of the host once,
    // until the file is changed through any of its handles (`changed`). Reads smaller than this
    // go through the block.
    static constexpr size_t read_ahead_bytes = 4096;
    // Copies what the block holds at `offset` (up to `size` bytes) into `buffer`: the count, or
    // nothing when the block does not answer the read (not read ahead there, or stale).
    std::optional<size_t> read_from_block(uint64_t offset, void* buffer, size_t size) const;
    // Reads the block at `offset` from the host file: 0 or the host's errno.
    int read_block(uint64_t offset);
    std::optional<uint64_t> known_size() const;
    // The size the host gave, asked after the change count was `changes`.
    void set_known_size(uint64_t size, uint64_t changes);
    uint64_t change_count() const { return m_changes->load(); }
    // The file's bytes or size were changed through this handle (or another: they share the count).
    void changed() { ++*m_changes; }

private:
    int m_descriptor;
    std::u16string m_device_path;
    std::filesystem::path m_host;
    VolumeId m_volume;
    Access m_access;
    uint64_t m_position = 0;
    std::shared_ptr<OpenFiles> m_open_files;
    std::shared_ptr<FileFaults> m_file_faults;
    OpenFiles::Changes m_changes;

    // The block read ahead (left uninitialised until it is read), where it starts, how many bytes
    // it holds (fewer than its size only at the end of the file) and the change count it was read
    // at; none was read while that count is empty.
    std::array<char, read_ahead_bytes> m_block;
    uint64_t m_block_offset = 0;
    size_t m_block_size = 0;
    std::optional<uint64_t> m_block_changes;
    uint64_t m_size = 0;
    std::optional<uint64_t> m_size_changes;
};

} // namespace kivo
