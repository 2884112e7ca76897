#pragma once

// The files of a phone the manager reaches itself, over OBEX File Transfer on its link: a session
// with the folder-browsing Target, SETPATH from the root down to the folder, then a GET of its
// x-obex/folder-listing or of a file by its name, the session disconnected after it. The listing
// is read with the shared folder-listing reader (libraries/obex); a file's bytes are handed on as
// each packet brings them, so a copy never holds the whole file.

#include "libraries/phonedriver/PhoneDriver.h"
#include "libraries/phonedriver/PhoneRecords.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

class LinkFiles {
public:
    static constexpr int timeout_seconds = 10;
    // The next bytes of a file and its whole length (-1 when the phone named none); false stops
    // the transfer.
    using Receive = std::function<bool(std::span<const uint8_t> bytes, int total)>;

    // The folder's entries ("/" the root), in the manager's form. DRV_NOT_FOUND for a folder the
    // phone lacks.
    static int list(SendFrameFn send, std::u16string_view folder, std::vector<FileEntry>& entries);
    // The file's bytes, in order; DRV_CANCELED when the receiver asked to stop (the GET aborted).
    static int get(SendFrameFn send, std::u16string_view path, const Receive& receive);

    // The manager's records of a listing of the folder: a name whole (400 units fill the field
    // without a zero), the full path as id, level the path's depth, size and length -1 for a file
    // listed without its size, the modification time (no-time when none or a year 0). An element
    // without a name, or whose name holds a zero or a slash, makes no entry.
    static std::vector<FileEntry> entries_of(std::string_view xml, std::u16string_view folder);
};

} // namespace kivo
