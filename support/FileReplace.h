#pragma once

#include "platform/include/platform.h"

#include <functional>

// How a stored file's replacement ended.
enum class FileReplaceResult {
    Replaced,
    Refused,     // the file is read-only or a folder: nothing was written
    WriteFailed, // the new content could not be written whole or put in place; the old file stays
};

// Replaces a stored file only once its new content is complete. `write` fills the temporary file
// "<name>.tmp" beside it (it opens, writes and closes that file itself) and answers false when it
// could not open it or when any write or the close failed. Only then does the temporary file take
// the file's place, in one step, with the attributes the old file had and `added_attributes` (the
// parameter files are hidden). On any failure the temporary file goes and the old file is left as
// it was.
FileReplaceResult ReplaceFileWith(LPCWSTR name, const std::function<bool(LPCWSTR temporary)>& write,
    DWORD added_attributes = FILE_ATTRIBUTE_HIDDEN);
