/*
 * Checks and copies the phone's file entries, reading each name within its field and each list
 * within its buffer.
 */
#include "phone/screens/PhoneFiles.h"

#include <algorithm>

namespace {

bool CannotBeInFileName(char16_t unit)
{
    return unit < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(unit) != std::u16string_view::npos;
}

} // namespace

bool IsDotEntry(const FileEntry& entry)
{
    std::u16string name = ReadRecordText(entry.name);
    return name == u"." || name == u"..";
}

FileList CopyListedEntries(const FileEntry* list, size_t bytes, int count)
{
    FileList copies;
    if (!list || count < 1)
        return copies;
    // Only whole entries are copied: a count of 10 with bytes for 3.5 entries gives 3 copies.
    size_t held = std::min(static_cast<size_t>(count), bytes / sizeof(FileEntry));
    for (size_t i = 0; i < held; ++i)
        copies.push_back(std::make_unique<FileEntry>(list[i]));
    return copies;
}

bool CopyDestination(const std::u16string& folder, const FileEntry& entry, std::u16string* destination)
{
    std::u16string name = ReadRecordText(entry.name);
    if (name.empty() || name == u"." || name == u".." || std::any_of(name.begin(), name.end(), CannotBeInFileName))
        return false;
    // Leaves room for the terminating zero: a 250-unit folder with a 10-unit name makes 260 and is
    // refused.
    if (folder.size() + name.size() >= COPY_PATH_UNITS)
        return false;
    *destination = folder + name;
    return true;
}

bool TooLargeForCard(DWORD freeBytes, const FileEntry& entry)
{
    // The sign check comes first, because once cast, -1 would read as 0xFFFFFFFF.
    return entry.size >= 0 && freeBytes < static_cast<DWORD>(entry.size);
}
