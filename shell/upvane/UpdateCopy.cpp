/*
 * Does the updater's file work on the device: it lists folders for ListUpdateTree, and it reads a
 * file whole to sum it or copy it. ListDeviceFolder is the lister that ListDeviceTree passes to
 * ListUpdateTree. ComputeByteSum and CopyFileWhole both load the file through ReadWhole into one
 * heap buffer of its full length. CopyFileWhole then writes that buffer to the destination in a
 * single call. FileHandle closes each handle once, and an explicit Close result is checked, so a
 * failed close is reported as a failure.
 */
#include "shell/upvane/UpdateCopy.h"

#include <memory>
#include <new>

namespace {

// A file handle that is closed once, whatever path leaves; Close reports whether the close worked.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }
    // The member is reset before CloseHandle, so the destructor's later call finds it invalid and
    // returns true without closing twice.
    bool Close()
    {
        if (m_handle == INVALID_HANDLE_VALUE)
            return true;
        HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != FALSE;
    }

private:
    HANDLE m_handle;
};

// Reads a whole file into a buffer of its length: 0, -1 (cannot open or read whole) or -2 (cannot
// allocate).
int ReadWhole(LPCWSTR path, std::unique_ptr<BYTE[]>& buffer, DWORD& length)
{
    FileHandle file(CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        return -1;
    // Only the low 32 bits of the size are asked for, and INVALID_FILE_SIZE is treated as a
    // failure.
    length = GetFileSize(file.Get(), nullptr);
    if (length == INVALID_FILE_SIZE)
        return -1;
    // An empty file still gets a non-null zero-length array, so it reads as length 0 and sums to
    // 0.
    buffer.reset(new (std::nothrow) BYTE[length]);
    if (!buffer)
        return -2;
    DWORD read = 0;
    if (!ReadFile(file.Get(), buffer.get(), length, &read, nullptr) || read != length)
        return -1;
    // The close is checked even after a complete read, and a failed close gives -1.
    return file.Close() ? 0 : -1;
}

} // namespace

std::vector<TreeEntry> ListDeviceFolder(const std::u16string& folder)
{
    std::vector<TreeEntry> entries;
    std::u16string pattern = folder + u"\\*";
    WIN32_FIND_DATA found {};
    HANDLE search = FindFirstFile(pattern.c_str(), &found);
    // A folder that cannot be searched yields the same empty list as an empty folder.
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    do {
        entries.push_back({ found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 });
    } while (FindNextFile(search, &found));
    FindClose(search);
    return entries;
}

UpdateTree ListDeviceTree(const std::u16string& root)
{
    return ListUpdateTree(root, ListDeviceFolder);
}

int ComputeByteSum(LPCWSTR path, DWORD& sum)
{
    std::unique_ptr<BYTE[]> buffer;
    DWORD length = 0;
    // The nonzero ReadWhole code, -1 or -2, is passed through unchanged.
    if (int result = ReadWhole(path, buffer, length))
        return result;
    sum = AddBytes(buffer.get(), length);
    return 0;
}

int CopyFileWhole(LPCWSTR destination, LPCWSTR source, DWORD* byte_sum)
{
    std::unique_ptr<BYTE[]> buffer;
    DWORD length = 0;
    if (int result = ReadWhole(source, buffer, length))
        return result;
    // The destination is created only after the whole source has been read, so a source failure
    // leaves it untouched. CREATE_ALWAYS truncates any existing file.
    FileHandle file(CreateFile(destination, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        return -3;
    DWORD written = 0;
    if (!WriteFile(file.Get(), buffer.get(), length, &written, nullptr) || written != length)
        return -3;
    if (!file.Close())
        return -3;
    if (byte_sum)
        *byte_sum = AddBytes(buffer.get(), length);
    return 0;
}

bool PathExists(const std::u16string& path)
{
    return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void ClearReadOnly(const std::u16string& path)
{
    DWORD attributes = GetFileAttributes(path.c_str());
    // The bit is cleared only when it is set, and the other attributes are kept. A missing path is
    // ignored.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributes(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}
