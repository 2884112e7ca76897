/*
 * Writes item and index files through a ".part" file beside the target: the volume's room for the
 * whole new file is checked first, then the content is built in the temporary, closed and swapped
 * in, and the temporary is deleted on any failure. NumberedItemPath names an item's file from its
 * number.
 */
#include "syncml/SyncItemFiles.h"

#include "libraries/zolcommon/ZolCommon.h"
#include "platform/include/platform.h"
#include "syncml/CSyncEngineApp.h"

namespace {

// The size of an existing file, 0 for a missing one.
uint64_t FileBytes(const std::u16string& path)
{
    // A missing or unopenable file counts as 0 bytes, so appending to it needs room only for the
    // new bytes.
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    CloseHandle(file);
    return low == INVALID_FILE_SIZE ? 0 : (static_cast<uint64_t>(high) << 32) | low;
}

bool WriteAll(HANDLE file, std::string_view bytes)
{
    DWORD written = 0;
    // An empty view writes nothing and succeeds; a short write fails.
    return bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size());
}

// Writes `head` and `text` beside the file (after a copy of it when appending) and puts the result
// in its place.
bool PutInOneStep(const std::u16string& path, std::string_view head, std::string_view text, bool append)
{
    std::u16string temporary = path + u".part";
    bool existed = GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    // Only an append to an existing file starts from a copy; otherwise CREATE_ALWAYS starts an
    // empty temporary, overwriting one left behind.
    bool copied = append && existed;
    if (copied && !CopyFile(path.c_str(), temporary.c_str(), FALSE)) {
        DeleteFile(temporary.c_str());
        return false;
    }
    HANDLE file = CreateFile(temporary.c_str(), GENERIC_WRITE, 0, nullptr, copied ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
        nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFile(temporary.c_str());
        return false;
    }
    bool done = (!copied || SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER) && WriteAll(file, head)
        && WriteAll(file, text);
    // The close is always done, and its failure fails the write.
    done = CloseHandle(file) && done;
    if (done)
        done = existed ? DeleteAndRenameFile(path.c_str(), temporary.c_str()) : MoveFile(temporary.c_str(), path.c_str());
    if (!done)
        DeleteFile(temporary.c_str());
    return done;
}

// Whether the volume takes `bytes` more beside the file (the old file stays until the new one is
// in place).
bool HasRoom(const std::u16string& path, uint64_t bytes)
{
    // CheckDiskSpace takes a DWORD, so more than 0xFFFFFFFF bytes is refused outright.
    return bytes <= 0xFFFFFFFF && CheckDiskSpace(path.c_str(), static_cast<DWORD>(bytes), 1);
}

} // namespace

int PutItemFile(const std::u16string& path, std::string_view head, std::string_view text, bool append)
{
    // Appending 20 bytes of head and 100 of text to a 300-byte file needs room for 420.
    uint64_t bytes = (append ? FileBytes(path) : 0) + head.size() + text.size();
    if (!HasRoom(path, bytes))
        return DRV_FULL;
    return PutInOneStep(path, head, text, append) ? DRV_OK : DRV_WRITE_ERROR;
}

bool PutIndexFile(const WCHAR* path, std::string_view bytes)
{
    std::u16string target(path);
    return HasRoom(target, bytes.size()) && PutInOneStep(target, {}, bytes, false);
}

std::u16string NumberedItemPath(const CSyncEngineApp& app, int number, const WCHAR* extension)
{
    std::string digits = std::to_string(number);
    // Number 12 with u".vcf" gives the item folder followed by "12.vcf"; the ASCII digits widen a
    // byte to a character.
    return std::u16string(app.m_itemFolder) + std::u16string(digits.begin(), digits.end()) + extension;
}
