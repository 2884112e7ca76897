#pragma once

#include "platform/include/platform.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The rules that decide which files an update consists of, and the checksum file that comes with
// it. They read nothing themselves: a folder lister hands them the names, so the same rules serve
// the card, the flash disk, the tests and the maker of an update.

// The updater's own files are neither summed, copied nor deleted, in whatever folder they lie. The
// names are compared exactly: "upvane.exe" is an ordinary file.
bool IsUpdaterFileName(std::u16string_view name);
// A folder whose name begins with "." is never entered.
bool IsEnteredFolderName(std::u16string_view name);

// The order of the update file list: the paths compared unit by unit with letters folded to lower
// case (towlower on each UTF-16 unit); paths that differ only in case (never two files of one FAT
// folder) keep a fixed order by their units. Negative, 0 or positive.
int CompareUpdatePaths(std::u16string_view, std::u16string_view);
void SortUpdatePaths(std::vector<std::u16string>&);

// One entry of a folder as a listing finds it.
struct TreeEntry {
    std::u16string name;
    bool folder = false;
};
using FolderLister = std::function<std::vector<TreeEntry>(const std::u16string& folder)>;

// What lies below a root: every path is the root, "\" and the path below it.
struct UpdateTree {
    // The update files: every file of an entered folder but the updater's own, sorted.
    std::vector<std::u16string> files;
    // The entered folders below the root, depth first: parents before their children.
    std::vector<std::u16string> folders;
    // What the rules leave alone: the updater's own files and the folders not entered.
    std::vector<std::u16string> spared;
};
UpdateTree ListUpdateTree(const std::u16string& root, const FolderLister&);

// The checksum file: one little-endian 32-bit byte sum per update file, in the list's order, and
// nothing else; a remainder of 1 to 3 bytes is ignored.
std::vector<DWORD> ReadChecksumValues(const BYTE* data, size_t size);
// The sum of the bytes as unsigned values, modulo 2^32.
DWORD AddBytes(const BYTE* data, size_t size, DWORD sum = 0);
