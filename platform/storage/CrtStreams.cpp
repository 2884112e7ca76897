/*
 * Backs the device's run-time FILE streams with host FILE objects made by fopencookie. Their read,
 * write, seek and close callbacks forward to the device's FileSystem through a Cookie that holds
 * the open FileObject. open() maps the run-time mode to file access and disposition, creates the
 * cookie stream and records it in m_streams with its text flag and the opening process. close()
 * removes that record and frees the cookie. m_streams is guarded by m_lock and is read by is_text,
 * open_count, process_ending and the destructor, which closes the streams still listed.
 */
#include "platform/storage/CrtStreams.h"

#include "platform/include/kernel/Errors.h"
#include "platform/include/storage/FileApi.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"
#include "platform/storage/FileSystem.h"

#include <cerrno>
#include <vector>

namespace kivo {

// The component reference lets the static callbacks reach m_files and m_streams; stream is filled
// in after fopencookie returns so close() can erase its own entry.
struct CrtStreams::Cookie {
    CrtStreams& streams;
    std::shared_ptr<FileObject> file;
    FILE* stream = nullptr;
};

namespace {

// Any platform code not listed becomes EIO.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

} // namespace

CrtStreams::CrtStreams(Device& device)
    : m_files(device.component<FileSystem>())
{
}

CrtStreams::~CrtStreams()
{
    // The streams are gathered under the lock and closed after it is released, because each fclose
    // runs close(), which locks m_lock again and erases from m_streams.
    std::vector<FILE*> left;
    {
        std::lock_guard guard(m_lock);
        for (auto& [stream, info] : m_streams)
            left.push_back(stream);
    }
    for (auto* stream : left)
        std::fclose(stream);
}

FILE* CrtStreams::open(std::u16string_view path, std::string_view mode, DWORD& error)
{
    // Only the first letter picks the kind; "+" and "b" count anywhere after it, and other letters
    // such as "t" are ignored. For example, "rb+" reads and writes an existing file in binary.
    if (mode.empty() || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
        error = ERROR_INVALID_PARAMETER;
        errno = EINVAL;
        return nullptr;
    }
    bool update = mode.find('+') != std::string_view::npos;
    // Text mode is the run-time's default.
    bool text = mode.find('b') == std::string_view::npos;
    FileObject::Access access;
    DWORD disposition = OPEN_EXISTING;
    // 'r' needs an existing file, 'w' always creates or truncates with CREATE_ALWAYS, and 'a'
    // opens or creates with OPEN_ALWAYS and sets the third access flag.
    switch (mode[0]) {
    case 'r':
        access = { true, update, false };
        break;
    case 'w':
        access = { update, true, false };
        disposition = CREATE_ALWAYS;
        break;
    default:
        access = { update, true, true };
        disposition = OPEN_ALWAYS;
        break;
    }
    bool existed = false;
    auto file = m_files.open(path, access, disposition, FILE_ATTRIBUTE_NORMAL, error, existed);
    if (!file) {
        errno = errno_of(error);
        return nullptr;
    }
    error = ERROR_SUCCESS;
    auto cookie = std::make_unique<Cookie>(Cookie { *this, std::move(file) });
    cookie_io_functions_t functions { &CrtStreams::read, &CrtStreams::write, &CrtStreams::seek, &CrtStreams::close };
    // The host mode only tells the FILE which directions its callbacks allow; creating and
    // truncating already happened in m_files.open.
    const char* host_mode = access.read && access.write ? "r+" : (access.write ? "w" : "r");
    FILE* stream = fopencookie(cookie.get(), host_mode, functions);
    // On this return the unique_ptr still owns the cookie, so it and its file reference are freed.
    if (!stream) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    // The stream owns its cookie from now on; close() takes it back.
    cookie.release()->stream = stream;
    // A stream opened off a simulated thread is recorded with process id 0.
    auto* thread = SimThread::current();
    std::lock_guard guard(m_lock);
    m_streams[stream] = { text, thread ? thread->process().id() : 0 };
    return stream;
}

bool CrtStreams::is_text(FILE* stream) const
{
    std::lock_guard guard(m_lock);
    auto it = m_streams.find(stream);
    return it != m_streams.end() && it->second.text;
}

size_t CrtStreams::open_count() const
{
    std::lock_guard guard(m_lock);
    return m_streams.size();
}

void CrtStreams::process_ending(Process& process)
{
    // The same gather-then-close as the destructor, limited to the ending process's streams.
    std::vector<FILE*> left;
    {
        std::lock_guard guard(m_lock);
        for (auto& [stream, info] : m_streams) {
            if (info.process_id == process.id())
                left.push_back(stream);
        }
    }
    for (auto* stream : left)
        std::fclose(stream);
}

ssize_t CrtStreams::read(void* opaque, char* buffer, size_t size)
{
    auto* cookie = static_cast<Cookie*>(opaque);
    DWORD done = 0;
    // Requests above 0x7FFFFFFF are cut to fit the DWORD count, and the FILE asks again for the
    // rest. A result of 0 reads as end of file.
    DWORD error = cookie->streams.m_files.read(*cookie->file, buffer, static_cast<DWORD>(std::min<size_t>(size, 0x7FFFFFFF)), done);
    if (error) {
        errno = errno_of(error);
        return -1;
    }
    return done;
}

ssize_t CrtStreams::write(void* opaque, const char* buffer, size_t size)
{
    auto* cookie = static_cast<Cookie*>(opaque);
    DWORD done = 0;
    DWORD error = cookie->streams.m_files.write(*cookie->file, buffer, static_cast<DWORD>(std::min<size_t>(size, 0x7FFFFFFF)), done);
    if (error) {
        errno = errno_of(error);
        // For a cookie write, 0 signals an error to the FILE, and errno carries the mapped cause.
        return 0;
    }
    return done;
}

int CrtStreams::seek(void* opaque, off64_t* offset, int whence)
{
    auto* cookie = static_cast<Cookie*>(opaque);
    // SEEK_SET keeps base 0. For example, SEEK_END on a 100-byte file with offset -10 gives
    // position 90, which is written back to *offset as the FILE expects.
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<int64_t>(cookie->file->position());
    } else if (whence == SEEK_END) {
        uint64_t size = 0;
        cookie->streams.m_files.size_of(*cookie->file, size);
        base = static_cast<int64_t>(size);
    }
    int64_t position = base + *offset;
    // A target before the start fails with EINVAL and leaves the file position unchanged.
    if (position < 0) {
        errno = EINVAL;
        return -1;
    }
    cookie->file->set_position(static_cast<uint64_t>(position));
    *offset = position;
    return 0;
}

int CrtStreams::close(void* opaque)
{
    // Taking ownership back frees the cookie on every return below.
    std::unique_ptr<Cookie> cookie(static_cast<Cookie*>(opaque));
    {
        std::lock_guard guard(cookie->streams.m_lock);
        cookie->streams.m_streams.erase(cookie->stream);
    }
    // A close the tests planned to fail fails fclose, as it fails CloseHandle.
    DWORD error = cookie->file->close_error();
    // The close error is read while the cookie still holds the file; reset then drops this
    // stream's reference to the FileObject.
    cookie.reset();
    if (error) {
        errno = errno_of(error);
        return -1;
    }
    return 0;
}

} // namespace kivo
