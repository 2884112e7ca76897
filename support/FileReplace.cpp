#include "support/FileReplace.h"

#include <string>

namespace {

void remove_file(LPCWSTR name)
{
    if (GetFileAttributes(name) == INVALID_FILE_ATTRIBUTES)
        return;
    SetFileAttributes(name, FILE_ATTRIBUTE_NORMAL);
    DeleteFile(name);
}

} // namespace

FileReplaceResult ReplaceFileWith(LPCWSTR name, const std::function<bool(LPCWSTR temporary)>& write,
    DWORD added_attributes)
{
    DWORD previous = GetFileAttributes(name);
    bool existed = previous != INVALID_FILE_ATTRIBUTES;
    // A read-only file (or a folder) is not replaced, as opening it for writing would fail.
    if (existed && (previous & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return FileReplaceResult::Refused;

    std::u16string temporary = std::u16string(name) + u".tmp";
    // A temporary file left by an interrupted write would make the new one fail.
    remove_file(temporary.c_str());
    bool placed = write(temporary.c_str())
        && (existed ? DeleteAndRenameFile(name, temporary.c_str()) : MoveFile(temporary.c_str(), name));
    if (!placed) {
        remove_file(temporary.c_str());
        return FileReplaceResult::WriteFailed;
    }

    // The added attributes join those the file had; a failure here loses no data and is not reported.
    DWORD attributes = GetFileAttributes(name);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        attributes = (attributes | (existed ? previous : 0) | added_attributes) & ~FILE_ATTRIBUTE_NORMAL;
        SetFileAttributes(name, attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
    }
    return FileReplaceResult::Replaced;
}
