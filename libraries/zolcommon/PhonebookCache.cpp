// The phonebook cache: the phone link's packed contacts appended to a file, read back by offset.
//
// The cache is rebuilt by every download one entry at a time, so an append does not copy the file
// aside: a failed append cuts the file back to the length it had, which leaves it as it was. A
// record goes out in one write, head and fields together; a file that still ends in part of one
// (the power went in the middle of a write) has that tail cut off by the first read that meets it,
// so that the next append starts where the last whole record ends.

#include "libraries/zolcommon/ZolCommon.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct CloseFile {
    void operator()(HANDLE file) const { CloseHandle(file); }
};
using FileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, CloseFile>;

FileHandle open_file(const WCHAR* path, DWORD access, DWORD disposition)
{
    HANDLE file = CreateFile(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return FileHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

bool write_all(HANDLE file, const void* bytes, size_t size)
{
    DWORD written = 0;
    return WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

bool read_all(HANDLE file, void* bytes, size_t size)
{
    DWORD read = 0;
    return ReadFile(file, bytes, static_cast<DWORD>(size), &read, nullptr) && read == size;
}

bool holds_field_count(int count)
{
    return count >= 0 && count <= PHONEBOOK_MAX_FIELDS;
}

} // namespace

int ZOLWriteMemoeyEntryToFile(const WCHAR* path, const PhonebookEntry* entry, int* offset)
{
    if (!holds_field_count(entry->fieldCount))
        return 0;
    FileHandle file = open_file(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (!file)
        return 0;
    DWORD high = 0;
    DWORD end = GetFileSize(file.get(), &high);
    if (end == INVALID_FILE_SIZE || high != 0 || end > 0x7FFFFFFFu - PACKED_CONTACT_LARGEST)
        return 0;
    PackedPhonebookEntry head {};
    head.fieldCount = entry->fieldCount;
    head.memoryType = entry->memoryType;
    std::memcpy(head.location, entry->location, sizeof(head.location));
    std::vector<uint8_t> record(sizeof(head) + static_cast<size_t>(entry->fieldCount) * sizeof(PhonebookField));
    std::memcpy(record.data(), &head, sizeof(head));
    std::memcpy(record.data() + sizeof(head), entry->fields, record.size() - sizeof(head));
    bool written = SetFilePointer(file.get(), static_cast<LONG>(end), nullptr, FILE_BEGIN) == end
        && write_all(file.get(), record.data(), record.size());
    if (!written) {
        SetFilePointer(file.get(), static_cast<LONG>(end), nullptr, FILE_BEGIN);
        SetEndOfFile(file.get());
        return 0;
    }
    if (!CloseHandle(file.release()))
        return 0;
    *offset = static_cast<int>(end);
    return 1;
}

namespace {

// The file is cut back to `offset`, where a record begins that the file's end cuts short.
void drop_partial_tail(const WCHAR* path, int offset)
{
    FileHandle file = open_file(path, GENERIC_WRITE, OPEN_EXISTING);
    if (!file || SetFilePointer(file.get(), offset, nullptr, FILE_BEGIN) != static_cast<DWORD>(offset) || !SetEndOfFile(file.get())) {
        NKDbgPrintfW(u"ZolCommon: phonebook cache %s ends in part of a record at %d, which stays\r\n", path, offset);
        return;
    }
    NKDbgPrintfW(u"ZolCommon: phonebook cache %s ended in part of a record at %d, cut off\r\n", path, offset);
}

} // namespace

int ZOLReadMemoeyEntryFromFile(const WCHAR* path, PhonebookEntry* entry, int offset)
{
    std::memset(entry, 0, sizeof(*entry));
    FileHandle file = offset >= 0 ? open_file(path, GENERIC_READ, OPEN_EXISTING) : nullptr;
    if (!file)
        return 0;
    DWORD high = 0;
    DWORD size = GetFileSize(file.get(), &high);
    if (size == INVALID_FILE_SIZE || high != 0 || static_cast<DWORD>(offset) >= size)
        return 0;
    PackedPhonebookEntry head {};
    bool whole_head = SetFilePointer(file.get(), offset, nullptr, FILE_BEGIN) == static_cast<DWORD>(offset)
        && read_all(file.get(), &head, sizeof(head));
    // A head that the end cuts, or a sound head whose fields the end cuts, is what an interrupted
    // append leaves; a head with an impossible count is damage of another kind and stays.
    size_t fields_bytes = holds_field_count(head.fieldCount) ? static_cast<size_t>(head.fieldCount) * sizeof(PhonebookField) : 0;
    bool cut_short = size - static_cast<DWORD>(offset) < sizeof(head)
        || (whole_head && holds_field_count(head.fieldCount) && size - static_cast<DWORD>(offset) < sizeof(head) + fields_bytes);
    if (cut_short) {
        file.reset();
        drop_partial_tail(path, offset);
        return 0;
    }
    if (!whole_head || !holds_field_count(head.fieldCount) || !read_all(file.get(), entry->fields, fields_bytes)) {
        std::memset(entry, 0, sizeof(*entry));
        return 0;
    }
    entry->memoryType = head.memoryType;
    entry->fieldCount = head.fieldCount;
    // A location from the file may fill its room: it stays terminated inside the record.
    std::memcpy(entry->location, head.location, sizeof(entry->location) - 1);
    return 1;
}
