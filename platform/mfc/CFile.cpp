/*
 * Wraps a storage-layer file handle in an object that opens, reads, writes, seeks, sizes and
 * closes a file, and turns each failing OS call into a thrown CFileException built from
 * GetLastError. Open maps the mode flags to access, sharing and create disposition through three
 * helpers, and records the name so later errors and GetStatus can use it. Close and Abort both
 * clear the handle and the name before closing, so a second call does nothing; only Close throws
 * when closing fails. The destructor uses Abort, so a file still open is closed without throwing.
 * The static members work by name alone and need no open file.
 */
#include "platform/include/mfc/CFile.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/storage/FileApi.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace {

// The low two bits hold the access mode; any value other than modeWrite or modeReadWrite opens the
// file for reading only.
DWORD access_of(UINT flags)
{
    switch (flags & 3) {
    case CFile::modeWrite:
        return GENERIC_WRITE;
    case CFile::modeReadWrite:
        return GENERIC_READ | GENERIC_WRITE;
    default:
        return GENERIC_READ;
    }
}

// Bits 0x70 hold the share mode; any value not matched here, exclusive use included, shares
// nothing with other openers.
DWORD share_of(UINT flags)
{
    switch (flags & 0x70) {
    case CFile::shareDenyNone:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    case CFile::shareDenyRead:
        return FILE_SHARE_WRITE;
    case CFile::shareDenyWrite:
        return FILE_SHARE_READ;
    default:
        return 0;
    }
}

// Without modeCreate the file must already exist; with it, modeNoTruncate keeps an existing file's
// contents (OPEN_ALWAYS), and otherwise an existing file is cut to zero length (CREATE_ALWAYS).
DWORD disposition_of(UINT flags)
{
    if (!(flags & CFile::modeCreate))
        return OPEN_EXISTING;
    return (flags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
}

} // namespace

// The failure details are gathered into a local exception and thrown again as a heap one, so this
// constructor either yields an open file or throws.
CFile::CFile(LPCWSTR file_name, UINT flags)
{
    CFileException error;
    if (!Open(file_name, flags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    if (m_hFile != hFileNull)
        Abort();
}

// A handle that is already open is dropped first without throwing, so reopening one object never
// leaks. The name is recorded before the attempt, so it stays set even when opening fails; the
// error is filled in only when the caller passes one.
BOOL CFile::Open(LPCWSTR file_name, UINT flags, CFileException* error)
{
    if (m_hFile != hFileNull)
        Abort();
    m_strFileName = file_name ? file_name : u"";
    HANDLE file = ::CreateFile(file_name, access_of(flags), share_of(flags), nullptr, disposition_of(flags), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The code is read straight after the failing call, before anything else can overwrite it.
        DWORD code = ::GetLastError();
        if (error) {
            error->m_lOsError = static_cast<LONG>(code);
            error->m_cause = CFileException::OsErrorToException(static_cast<LONG>(code));
            error->m_strFileName = file_name ? file_name : u"";
        }
        return FALSE;
    }
    m_hFile = file;
    return TRUE;
}

// Must run directly after the failing OS call, because the cause and code come from GetLastError.
void CFile::throw_last_error() const
{
    auto code = static_cast<LONG>(::GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(code), code, m_strFileName);
}

// A zero count returns 0 without an OS call. A short count is not an error: a read at end of file
// succeeds with fewer bytes, possibly none.
UINT CFile::Read(void* buffer, UINT count)
{
    if (!count)
        return 0;
    DWORD read = 0;
    if (!::ReadFile(m_hFile, buffer, count, &read, nullptr))
        throw_last_error();
    return read;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (!count)
        return;
    DWORD written = 0;
    if (!::WriteFile(m_hFile, buffer, count, &written, nullptr))
        throw_last_error();
    // A write that succeeds but takes fewer bytes than asked is reported as a full disk.
    if (written != count)
        AfxThrowFileException(CFileException::diskFull, static_cast<LONG>(ERROR_DISK_FULL), m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    // The 64-bit offset is split, the low 32 bits going as the distance and the high 32 through
    // the in/out word that also returns the new position's high half; e.g. 0x100000010 gives high
    // 1 and low 0x10.
    LONG high = static_cast<LONG>(offset >> 32);
    ::SetLastError(ERROR_SUCCESS);
    DWORD low = ::SetFilePointer(m_hFile, static_cast<LONG>(offset & 0xFFFFFFFF), &high, from);
    // A low half equal to INVALID_SET_FILE_POINTER can be a real position, so only a last error
    // that changed from the value cleared just before marks a failure.
    if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != ERROR_SUCCESS)
        throw_last_error();
    // The high half goes through DWORD first so that a negative LONG does not sign-extend into the
    // upper bits.
    return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetPosition() const
{
    LONG high = 0;
    ::SetLastError(ERROR_SUCCESS);
    DWORD low = ::SetFilePointer(m_hFile, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != ERROR_SUCCESS)
        throw_last_error();
    return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetLength() const
{
    DWORD high = 0;
    ::SetLastError(ERROR_SUCCESS);
    DWORD low = ::GetFileSize(m_hFile, &high);
    // As with the file pointer, INVALID_FILE_SIZE can be a real low half, so the cleared last
    // error decides whether the call failed.
    if (low == INVALID_FILE_SIZE && ::GetLastError() != ERROR_SUCCESS)
        throw_last_error();
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

void CFile::SetLength(ULONGLONG length)
{
    // SetEndOfFile acts at the file pointer, so the current position is saved and the pointer
    // moved to the new length before the file is cut or extended.
    ULONGLONG position = GetPosition();
    Seek(static_cast<LONGLONG>(length), begin);
    if (!::SetEndOfFile(m_hFile))
        throw_last_error();
    // The position stays where it was, unless that is now past the end.
    Seek(static_cast<LONGLONG>(std::min(position, length)), begin);
}

void CFile::Flush()
{
    // Flushing an object with no open file does nothing and does not throw.
    if (m_hFile != hFileNull && !::FlushFileBuffers(m_hFile))
        throw_last_error();
}

void CFile::Close()
{
    // The handle is taken and cleared first, so the object counts as closed even when CloseHandle
    // fails and this throws.
    HANDLE file = std::exchange(m_hFile, hFileNull);
    m_strFileName.Empty();
    if (file != hFileNull && !::CloseHandle(file))
        AfxThrowFileException(CFileException::invalidFile, static_cast<LONG>(::GetLastError()));
}

// Unlike Close, a failed close is ignored here, which is why the destructor uses this one.
void CFile::Abort()
{
    HANDLE file = std::exchange(m_hFile, hFileNull);
    m_strFileName.Empty();
    if (file != hFileNull)
        ::CloseHandle(file);
}

CString CFile::GetFileName() const
{
    // Keeps what follows the last backslash or slash; e.g. \dir\a.txt gives a.txt, and a name with
    // neither is returned whole.
    std::u16string_view path(static_cast<LPCWSTR>(m_strFileName), static_cast<size_t>(m_strFileName.GetLength()));
    size_t slash = path.find_last_of(u"\\/");
    return CString(std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1)).c_str());
}

BOOL CFile::GetStatus(CFileStatus& status) const
{
    // Looks the file up again by its recorded name, so the result comes from the directory entry
    // and not from the handle; after Close or Abort that name is empty.
    return GetStatus(m_strFileName, status);
}

void CFile::Remove(LPCWSTR file_name)
{
    if (!::DeleteFile(file_name)) {
        auto code = static_cast<LONG>(::GetLastError());
        AfxThrowFileException(CFileException::OsErrorToException(code), code, file_name);
    }
}

void CFile::Rename(LPCWSTR old_name, LPCWSTR new_name)
{
    // Errors name the old file, the one the move started from.
    if (!::MoveFile(old_name, new_name)) {
        auto code = static_cast<LONG>(::GetLastError());
        AfxThrowFileException(CFileException::OsErrorToException(code), code, old_name);
    }
}

BOOL CFile::GetStatus(LPCWSTR file_name, CFileStatus& status)
{
    // A name, not a pattern: a wildcard would find some other file.
    WIN32_FIND_DATA found {};
    // A null name also skips the search; both cases reset status to its default and return FALSE.
    bool pattern = file_name && std::u16string_view(file_name).find_first_of(u"*?") != std::u16string_view::npos;
    HANDLE search = file_name && !pattern ? ::FindFirstFile(file_name, &found) : INVALID_HANDLE_VALUE;
    if (search == INVALID_HANDLE_VALUE) {
        status = CFileStatus {};
        return FALSE;
    }
    ::FindClose(search);
    status.m_ctime = CTime(found.ftCreationTime);
    status.m_atime = CTime(found.ftLastAccessTime);
    status.m_mtime = CTime(found.ftLastWriteTime);
    status.m_size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    // Only the low byte of the attributes fits the field; higher attribute bits are lost.
    status.m_attribute = static_cast<BYTE>(found.dwFileAttributes);
    size_t length = std::char_traits<char16_t>::length(file_name);
    // The name as given, not a resolved full path, is copied, cut to MAX_PATH - 1 characters so
    // the terminator always fits.
    size_t copied = std::min(length, static_cast<size_t>(MAX_PATH - 1));
    std::char_traits<char16_t>::copy(status.m_szFullName, file_name, copied);
    status.m_szFullName[copied] = u'\0';
    return TRUE;
}

void CFile::SetStatus(LPCWSTR file_name, const CFileStatus& status)
{
    CFileStatus current;
    // The file must exist; its current times serve only to tell whether the status asks for a
    // different time.
    if (!GetStatus(file_name, current)) {
        auto code = static_cast<LONG>(::GetLastError());
        AfxThrowFileException(CFileException::OsErrorToException(code), code, file_name);
    }
    // The directory bit is the file's own, not something a status can change.
    DWORD attributes = status.m_attribute & ~FILE_ATTRIBUTE_DIRECTORY;
    // Attributes that come to zero once the directory bit is removed are sent as
    // FILE_ATTRIBUTE_NORMAL instead.
    if (!::SetFileAttributes(file_name, attributes ? attributes : FILE_ATTRIBUTE_NORMAL)) {
        auto code = static_cast<LONG>(::GetLastError());
        AfxThrowFileException(CFileException::OsErrorToException(code), code, file_name);
    }
    // A time of zero counts as not given and never counts as a change.
    bool times_changed = (status.m_mtime.GetTime() && status.m_mtime != current.m_mtime)
        || (status.m_ctime.GetTime() && status.m_ctime != current.m_ctime);
    if (times_changed) {
        // FIXME: file times are not set; the storage layer has no SetFileTime and no program
        // changes a time through its status.
        NKDbgPrintfW(u"CFile::SetStatus: the times of %s are not changed\r\n", file_name);
    }
}
