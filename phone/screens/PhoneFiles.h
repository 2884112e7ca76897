#pragma once

// What the file manager and the file copy make of the phone's file entries. An entry comes from the
// manager, so its texts are read within their fields and a list within its buffer; its name is the
// phone's and may be anything, so a copy's destination is built only from a name that can be a file
// of the card's document folder.

#include "libraries/phonedriver/PhoneRecords.h"

#include <list>
#include <memory>
#include <string>

// The phone's folder entries, heap copies owned by the list.
using FileList = std::list<std::unique_ptr<FileEntry>>;

// The longest path a copy request holds, its terminating zero included.
inline constexpr size_t COPY_PATH_UNITS = 260;

// Whether the entry is named "." or "..": the phone's own ways to a folder's self and parent.
bool IsDotEntry(const FileEntry& entry);

// Copies of the `count` entries of a list the manager handed out, in order, as many as its `bytes`
// hold.
FileList CopyListedEntries(const FileEntry* list, size_t bytes, int count);

// The card file a phone file is copied to: `folder` (ending in a backslash) followed by the entry's
// name. False, with nothing built, when the name cannot be a file of that folder: empty, "." or
// "..", holding a character no file name has (\ / : * ? " < > | or a control character), or making
// a path of COPY_PATH_UNITS or more.
bool CopyDestination(const std::u16string& folder, const FileEntry& entry, std::u16string* destination);

// Whether the card's free bytes (GetFreeDiskSpace: an unsigned count, at most 0xFFFFFFFF) are too
// few for the entry. Its size is a signed value, and one below 0, which the phone gives when it
// has none, never counts as too large.
bool TooLargeForCard(DWORD freeBytes, const FileEntry& entry);
