#pragma once

// The folder listing a handset sends for a Type "<word>/*": an x-obex/folder-listing XML object
// whose "file" elements become the entries of the manager's file list.

#include "libraries/phonedriver/PhoneDriver.h"

#include <string_view>
#include <vector>

// One entry per "file" element, in the listing's order: name (UTF-8, its XML entities decoded;
// also into the name copy), id from "regno", size and fullSize from "size" (0 and -1 when absent),
// the modification time from "modified" (read as UTC with `timesInUtc`; no-time 1 when absent) and
// the file type from "type" (12 when absent); level one below the folder's. Names and ids are
// Unicode text. The text is read only within its length.
std::vector<FileEntry> SharpReadFolderListing(std::string_view xml, const FileEntry& folder, bool timesInUtc);
