/*
 * Lookups over fixed tables: MIME text to the manager's file type and back, the folder rows of
 * each model, a handset's refusal text to a driver result, and the six-byte Application Parameters
 * block for a registration number. Each lookup walks its table in order and returns the first row
 * that fits. The text matches test whether the row's text begins with the given text, so a short
 * or cut-off text still finds a row, and row order decides which.
 */
#include "handsets/sharp/SharpFileTables.h"

#include <charconv>
#include <cstdint>

namespace {

// One row of the file-type table: the manager's file type and its MIME text, empty where the type
// has none.
struct FileTypeRow {
    int id;
    std::string_view mime;
};

// In the order the rows are searched: a MIME text finds the first row it begins.
constexpr FileTypeRow kFileTypes[] = {
    { 1, "" },
    { 2, "image/jpeg" },
    { 3, "image/x-bitmap" },
    { 4, "image/gif" },
    { 5, "" },
    { 6, "image/vnd.wap.wbmp" },
    { 13, "" },
    { 7, "video/3gpp" },
    { 14, "" },
    { 15, "" },
    { 16, "" },
    { 17, "" },
    { 18, "" },
    { 8, "audio/amr" },
    { 9, "" },
    { 10, "audio/x-midi" },
    { 19, "application/x-smaf" },
    { 20, "audio/mp3" },
    { 21, "" },
    { 22, "audio/x-wav" },
    { 23, "" },
    { 11, "" },
    { 12, "unknown" },
};

// Special rows carry empty put and delete prefixes.
constexpr SharpFolderRow kFiveFolders[] = {
    { false, "Image", "image", "image", "image" },
    { false, "Audio", "audio", "audio", "audio" },
    { false, "Video", "video", "video", "video" },
    { true, "Thumbnail", "x-thumbnail", "", "" },
    { true, "Ringtone", "x-ringtone", "", "" },
};

// The put and delete prefixes of the ordinary rows are their display names.
constexpr SharpFolderRow kEightFolders[] = {
    { false, "Picture", "picture", "Picture", "Picture" },
    { false, "Photo", "photo", "Photo", "Photo" },
    { false, "Music", "music", "Music", "Music" },
    { false, "Sound", "sound", "Sound", "Sound" },
    { false, "Video", "video", "Video", "Video" },
    { true, "Thumbnail", "x-thumbnail", "", "" },
    { true, "Photo-Thumbnail", "x-photo-thumbnail", "", "" },
    { true, "Ringtone", "x-ringtone", "", "" },
};

struct HandsetErrorRow {
    std::string_view text;
    DriverResult result;
};

// Searched in order; two different texts both give DRV_FULL.
constexpr HandsetErrorRow kHandsetErrors[] = {
    { "File write error (File Already exist).", DRV_FILE_EXISTS },
    { "File write error (0000 CFFF).", DRV_WRITE_ERROR },
    { "Unsupported file type.", DRV_NOT_SUPPORTED },
    { "Object too large.", DRV_FULL },
    { "Failed to parse LM structure.", DRV_INVALID_DATA },
    { "Empty records in the handset less than dial count.", DRV_FULL },
};

} // namespace

int SharpFileTypeOfMime(std::string_view mime)
{
    for (auto& row : kFileTypes) {
        // The row's text must begin with the input: "image" finds "image/jpeg" (2), and an empty
        // input finds the first row (1). A row with an empty text matches only an empty input.
        if (row.mime.starts_with(mime))
            return row.id;
    }
    return kUnknownFileType;
}

std::string_view SharpMimeOfFileType(int fileType)
{
    // Each id appears in one row only, so the first match is the only one.
    for (auto& row : kFileTypes) {
        if (row.id == fileType)
            return row.mime;
    }
    // An id in no row gives the same empty text as a type whose row has none.
    return {};
}

std::span<const SharpFolderRow> SharpFolderTable(bool eightFolders)
{
    if (eightFolders)
        return kEightFolders;
    return kFiveFolders;
}

const SharpFolderRow* SharpFolderRowOf(std::span<const SharpFolderRow> table, std::string_view name)
{
    for (auto& row : table) {
        // An empty name matches the first row of the table.
        if (row.displayName.starts_with(name))
            return &row;
    }
    return nullptr;
}

DriverResult SharpHandsetErrorOf(std::string_view text)
{
    // The handsets end their texts in different ways; what follows the words does not count.
    while (!text.empty() && (text.back() == '\0' || text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    // An empty text begins every row: it names none of them.
    if (text.empty())
        return DRV_UNKNOWN;
    for (auto& row : kHandsetErrors) {
        // A cut-off text such as "Object too" still finds its row; a text longer than every row's
        // text finds none.
        if (row.text.starts_with(text))
            return row.result;
    }
    return DRV_UNKNOWN;
}

std::array<BYTE, 6> SharpRegistrationBlock(std::string_view decimalId)
{
    uint32_t value = 0;
    // Only leading digits are read: "42x" gives 42; text with no leading digit, or a number too
    // big for 32 bits, leaves 0.
    std::from_chars(decimalId.data(), decimalId.data() + decimalId.size(), value);
    // Example: "258" gives 00 04 00 00 01 02.
    return { 0x00, 0x04, static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value) };
}
