/*
 * Implements the platform's file calls, from CreateFile and ReadFile to FindFirstFile, on the
 * device's FileSystem component. Each call resolves its handle to a FileObject or FindSearch,
 * forwards the work to FileSystem and reports through report_result or SetLastError. A failure's
 * code is therefore what the caller reads back. New handles go into the device's handle table
 * under the calling simulated thread's process. A search copies its matching entries once in
 * FindFirstFile, FindNextFile hands them out in order, and FindClose closes the handle.
 */
#include "platform/include/storage/FileApi.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"
#include "platform/kernel/StreamDriverTable.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/StorageCalls.h"

#include <algorithm>

using namespace kivo;

namespace {

// A search of FindFirstFile: its entries, taken at the start, handed out in order.
class FindSearch final : public KernelObject {
public:
    // The entries are a copy, so files added or removed later do not appear in the search.
    explicit FindSearch(std::vector<FileInfo> entries)
        : m_entries(std::move(entries))
    {
    }
    const char* kind() const override { return "find"; }
    // next() gives null once past the end; m_next only moves forward.
    const FileInfo* next() { return m_next < m_entries.size() ? &m_entries[m_next++] : nullptr; }

private:
    std::vector<FileInfo> m_entries;
    size_t m_next = 0;
};

Process& caller()
{
    // The result of SimThread::current() is used without a check, so these calls run on a
    // simulated thread.
    return SimThread::current()->process();
}

FileSystem& files()
{
    return Device::current().component<FileSystem>();
}

FILETIME make_filetime(uint64_t value)
{
    // Splits a 64-bit time into its low and high DWORDs: 0x100000002 gives low 2 and high 1.
    return { static_cast<DWORD>(value), static_cast<DWORD>(value >> 32) };
}

void fill(WIN32_FIND_DATA& data, const FileInfo& info)
{
    // Zeroing first keeps cFileName terminated, since at most MAX_PATH - 1 characters are copied
    // and longer names are cut.
    data = {};
    data.dwFileAttributes = info.attributes;
    data.ftCreationTime = make_filetime(info.creation_time);
    data.ftLastAccessTime = make_filetime(info.last_access_time);
    data.ftLastWriteTime = make_filetime(info.last_write_time);
    data.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(info.size);
    size_t length = std::min<size_t>(info.name.size(), MAX_PATH - 1);
    std::copy_n(info.name.data(), length, data.cFileName);
}

std::u16string_view text_of(LPCWSTR text)
{
    // A null pointer becomes an empty view instead of being read.
    return text ? std::u16string_view(text) : std::u16string_view();
}

} // namespace

HANDLE CreateFile(LPCWSTR file_name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags_and_attributes, HANDLE)
{
    auto name = text_of(file_name);
    auto& device = Device::current();
    DWORD error = ERROR_SUCCESS;
    std::shared_ptr<KernelObject> object;
    bool existed = false;
    // Names the stream driver table recognises open as drivers; access, share and disposition are
    // not passed to them.
    if (StreamDriverTable::is_driver_name(name)) {
        object = device.component<StreamDriverTable>().open(name, error);
    } else {
        // Read and write come from the GENERIC bits, the third flag stays false, and the share
        // mode is passed through.
        FileObject::Access wanted { (access & GENERIC_READ) != 0, (access & GENERIC_WRITE) != 0, false, share };
        object = files().open(name, wanted, disposition, flags_and_attributes, error, existed);
    }
    if (!object) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = device.handles().insert(std::move(object), caller());
    // After a successful open, ERROR_ALREADY_EXISTS is reported only when OPEN_ALWAYS or
    // CREATE_ALWAYS found an existing file. Every other success clears the last error.
    bool tells_existing = disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS;
    SetLastError(existed && tells_existing ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read, LPOVERLAPPED)
{
    DWORD done = 0;
    auto file = resolve_handle<FileObject>(handle);
    // A slow volume's read takes its time before it reads, with no lock of the layer held.
    if (DWORD delay = file ? files().volumes().read_delay(file->volume()) : 0)
        Sleep(delay);
    // An unknown handle gives ERROR_INVALID_HANDLE with a count of 0.
    DWORD error = file ? files().read(*file, buffer, bytes_to_read, done) : ERROR_INVALID_HANDLE;
    // The count is written on failure too, holding whatever was done before the error.
    if (bytes_read)
        *bytes_read = done;
    return report_result(error);
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written, LPOVERLAPPED)
{
    DWORD done = 0;
    auto file = resolve_handle<FileObject>(handle);
    DWORD error = file ? files().write(*file, buffer, bytes_to_write, done) : ERROR_INVALID_HANDLE;
    if (bytes_written)
        *bytes_written = done;
    return report_result(error);
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distance_high, DWORD method)
{
    auto file = resolve_handle<FileObject>(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // With distance_high, the two 32-bit halves form one signed 64-bit offset: high -1 and low
    // 0xFFFFFFF0 give -16. Without it, the LONG alone is sign-extended.
    int64_t offset = distance_high ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distance_high)) << 32) | static_cast<uint32_t>(distance))
                                   : static_cast<int64_t>(distance);
    int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = static_cast<int64_t>(file->position());
    } else if (method == FILE_END) {
        uint64_t size = 0;
        // FILE_END needs the size, and a size error ends the call without moving.
        if (DWORD error = files().known_size_of(*file, size)) {
            SetLastError(error);
            return INVALID_SET_FILE_POINTER;
        }
        base = static_cast<int64_t>(size);
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t position = base + offset;
    // A target before the start fails with ERROR_NEGATIVE_SEEK and leaves the position unchanged.
    if (position < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    file->set_position(static_cast<uint64_t>(position));
    // The high half goes back through distance_high, and the low half is returned.
    if (distance_high)
        *distance_high = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
    // Clearing the error on success lets a caller tell a real low half equal to
    // INVALID_SET_FILE_POINTER from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

DWORD GetFileSize(HANDLE handle, LPDWORD size_high)
{
    auto file = resolve_handle<FileObject>(handle);
    uint64_t size = 0;
    DWORD error = file ? files().known_size_of(*file, size) : ERROR_INVALID_HANDLE;
    // The error is set on success too, because a size whose low half equals INVALID_FILE_SIZE is
    // valid.
    SetLastError(error);
    if (error)
        return INVALID_FILE_SIZE;
    if (size_high)
        *size_high = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size);
}

BOOL SetEndOfFile(HANDLE handle)
{
    auto file = resolve_handle<FileObject>(handle);
    // Cuts or extends the file to the current position.
    return report_result(file ? files().resize(*file, file->position()) : ERROR_INVALID_HANDLE);
}

BOOL FlushFileBuffers(HANDLE handle)
{
    // Every write reaches the host file at once; there is nothing held back to flush.
    return report_result(resolve_handle<FileObject>(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}

BOOL GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information)
{
    auto file = resolve_handle<FileObject>(handle);
    if (!file || !information)
        return report_result(file ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    FileInfo info = files().info_of(*file);
    *information = {};
    information->dwFileAttributes = info.attributes;
    information->ftCreationTime = make_filetime(info.creation_time);
    information->ftLastAccessTime = make_filetime(info.last_access_time);
    information->ftLastWriteTime = make_filetime(info.last_write_time);
    information->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    information->nFileSizeLow = static_cast<DWORD>(info.size);
    // Each file reports one link, and the serial is the volume number plus one, so volume 0 shows
    // serial 1.
    information->nNumberOfLinks = 1;
    information->dwVolumeSerialNumber = static_cast<DWORD>(file->volume()) + 1;
    return report_result(ERROR_SUCCESS);
}

BOOL GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write)
{
    auto file = resolve_handle<FileObject>(handle);
    if (!file)
        return report_result(ERROR_INVALID_HANDLE);
    FileInfo info = files().info_of(*file);
    if (creation)
        *creation = make_filetime(info.creation_time);
    if (last_access)
        *last_access = make_filetime(info.last_access_time);
    if (last_write)
        *last_write = make_filetime(info.last_write_time);
    return report_result(ERROR_SUCCESS);
}

BOOL DeleteFile(LPCWSTR file_name)
{
    return report_result(files().remove_file(text_of(file_name)));
}

BOOL MoveFile(LPCWSTR existing, LPCWSTR new_name)
{
    return report_result(files().move(text_of(existing), text_of(new_name)));
}

BOOL DeleteAndRenameFile(LPCWSTR destination, LPCWSTR source)
{
    return report_result(files().replace(text_of(destination), text_of(source)));
}

BOOL CopyFile(LPCWSTR existing, LPCWSTR new_name, BOOL fail_if_exists)
{
    return report_result(files().copy(text_of(existing), text_of(new_name), fail_if_exists != FALSE));
}

BOOL CreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES)
{
    return report_result(files().create_directory(text_of(path)));
}

BOOL RemoveDirectory(LPCWSTR path)
{
    return report_result(files().remove_directory(text_of(path)));
}

UINT GetTempFileName(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR temp_file_name)
{
    auto base = std::u16string(text_of(folder));
    if (!temp_file_name || base.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Makes sure exactly one backslash is added between the folder and the prefix when the folder
    // lacks one.
    if (base.back() != u'\\')
        base += u'\\';
    // At most the first three characters of the prefix are used.
    base += text_of(prefix).substr(0, 3);
    // The number is written in upper-case hex without leading zeros: 0x1A2 in folder "\temp" with
    // prefix "abc" gives "\temp\abc1A2.tmp".
    auto name_for = [&base](UINT number) {
        static constexpr char16_t digits[] = u"0123456789ABCDEF";
        std::u16string hex;
        do {
            hex.insert(hex.begin(), digits[number % 16]);
            number /= 16;
        } while (number);
        return base + hex + u".tmp";
    };
    // The length is checked with the name for 0xFFFF, which has four hex digits.
    if (name_for(0xFFFF).size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    UINT number = unique;
    std::u16string name = name_for(number);
    // The counter runs through every number once before the folder counts as full.
    for (UINT tries = 0; unique == 0; ++tries) {
        if (tries == 0xFFFF) {
            SetLastError(ERROR_FILE_EXISTS);
            return 0;
        }
        number = files().next_temp_number();
        name = name_for(number);
        DWORD error = ERROR_SUCCESS;
        bool existed = false;
        FileObject::Access wanted { false, true, false, 0 };
        if (files().open(name, wanted, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, error, existed))
            break;
        // Only an existing name moves on to the next number; any other failure ends the call with
        // its error.
        if (error != ERROR_FILE_EXISTS) {
            SetLastError(error);
            return 0;
        }
    }
    // The caller's buffer receives the name and a terminating zero.
    std::copy(name.begin(), name.end(), temp_file_name);
    temp_file_name[name.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return number;
}

DWORD GetFileAttributes(LPCWSTR file_name)
{
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    // The last error is set on success as well, to whatever attributes_of answers.
    SetLastError(files().attributes_of(text_of(file_name), attributes));
    return attributes;
}

BOOL SetFileAttributes(LPCWSTR file_name, DWORD attributes)
{
    return report_result(files().set_attributes(text_of(file_name), attributes));
}

HANDLE FindFirstFile(LPCWSTR pattern, LPWIN32_FIND_DATA data)
{
    std::vector<FileInfo> entries;
    if (DWORD error = files().find(text_of(pattern), entries)) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<FindSearch>(std::move(entries));
    // The first entry goes straight into data, and the handle yields the rest.
    fill(*data, *search->next());
    HANDLE handle = Device::current().handles().insert(search, caller());
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL FindNextFile(HANDLE handle, LPWIN32_FIND_DATA data)
{
    auto search = resolve_handle<FindSearch>(handle);
    if (!search)
        return report_result(ERROR_INVALID_HANDLE);
    auto* entry = search->next();
    if (!entry)
        return report_result(ERROR_NO_MORE_FILES);
    fill(*data, *entry);
    return report_result(ERROR_SUCCESS);
}

BOOL FindClose(HANDLE handle)
{
    // Only search handles close here; a file handle passed in fails with ERROR_INVALID_HANDLE.
    if (!resolve_handle<FindSearch>(handle))
        return report_result(ERROR_INVALID_HANDLE);
    Device::current().handles().close(handle, caller());
    return report_result(ERROR_SUCCESS);
}

BOOL GetDiskFreeSpaceEx(LPCWSTR directory, PULARGE_INTEGER free_to_caller, PULARGE_INTEGER total, PULARGE_INTEGER total_free)
{
    uint64_t free = 0;
    uint64_t size = 0;
    // A null directory asks about the root "\".
    if (DWORD error = files().free_space(directory ? text_of(directory) : std::u16string_view(u"\\"), free, size))
        return report_result(error);
    // The free space for the caller and the total free space get the same value.
    if (free_to_caller)
        free_to_caller->QuadPart = free;
    if (total)
        total->QuadPart = size;
    if (total_free)
        total_free->QuadPart = free;
    return report_result(ERROR_SUCCESS);
}

void GlobalMemoryStatus(LPMEMORYSTATUS status)
{
    auto& volumes = Device::current().component<Volumes>();
    // Caps 64-bit values at the DWORD maximum, so 6 GiB reports 0xFFFFFFFF.
    auto clamp = [](uint64_t value) { return static_cast<DWORD>(std::min<uint64_t>(value, 0xFFFFFFFF)); };
    uint64_t total = volumes.total_memory();
    // Capping available at total keeps the load between 0 and 100. For example, total 200 and
    // available 50 give a load of 75.
    uint64_t available = std::min(volumes.available_memory(), total);
    *status = {};
    status->dwLength = sizeof(MEMORYSTATUS);
    // A total of zero reports a load of 0 instead of dividing by zero.
    status->dwMemoryLoad = total ? static_cast<DWORD>(100 - available * 100 / total) : 0;
    status->dwTotalPhys = clamp(total);
    status->dwAvailPhys = clamp(available);
    // The virtual figures are fixed at 32 MiB (32 << 20).
    status->dwTotalVirtual = 32u << 20;
    status->dwAvailVirtual = 32u << 20;
}
