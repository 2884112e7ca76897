#pragma once

// The tables behind the handsets' files: which MIME type each file type of the manager's records
// is, the folders each model offers (with the words that name them on the wire), the texts a
// handset gives when it refuses an object, and the Application Parameters block that names a file
// by its registration number.

#include "libraries/phonedriver/PhoneDriver.h"

#include <array>
#include <span>
#include <string_view>

// The file type of the "unknown" row, for a file whose MIME type no row gives.
inline constexpr int kUnknownFileType = 12;

// The file type of a MIME text: the first row whose text begins with it, 12 ("unknown") when
// none does.
int SharpFileTypeOfMime(std::string_view mime);
// The MIME text of a file type; empty for a type without one.
std::string_view SharpMimeOfFileType(int fileType);

struct SharpFolderRow {
    // Not offered in the root list.
    bool special;
    std::string_view displayName;
    // The listing asks for "<typeWord>/*".
    std::string_view typeWord;
    std::string_view putPrefix;
    std::string_view deletePrefix;
};

// The five folders of the older handsets, or the eight of those whose object paths begin with
// their folder.
std::span<const SharpFolderRow> SharpFolderTable(bool eightFolders);
// The row of a folder by its name: the first whose display name begins with it; none when no row
// does.
const SharpFolderRow* SharpFolderRowOf(std::span<const SharpFolderRow> table, std::string_view name);

// The result a handset's refusal text stands for: a row matches when the text equals it (trailing
// zero bytes, line ends and blanks aside) or when the row begins with the text; 27 for an empty
// text or one no row matches.
DriverResult SharpHandsetErrorOf(std::string_view text);

// The block naming a file by its registration number: tag 0, length 4, the decimal id as a
// big-endian number (0 for text that is no number).
std::array<BYTE, 6> SharpRegistrationBlock(std::string_view decimalId);
