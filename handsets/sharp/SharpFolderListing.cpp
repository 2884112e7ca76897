/*
 * Turns a handset's folder-listing XML into the manager's file entries. The listing reader yields
 * each "file" element in order. EntryOf reads that element's attributes into a zeroed FileEntry,
 * through entity decoding and the UTF-8 and 8-bit text writers. Each missing attribute leaves a
 * fixed default.
 */
#include "handsets/sharp/SharpFolderListing.h"

#include "handsets/sharp/SharpFileTables.h"
#include "libraries/obex/ObexFolderListing.h"
#include "libraries/zolcommon/ZolCommon.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace {

std::string DecodeEntities(std::string_view text)
{
    return kivo::ObexFolderListing::decode_entities(text);
}

std::optional<std::string_view> AttributeOf(std::string_view element, std::string_view name)
{
    return kivo::ObexFolderListing::attribute(element, name);
}

template<size_t N>
void WriteUtf8AsUnicode(WCHAR (&field)[N], std::string_view utf8)
{
    DecodeUTF8ToUnicode(reinterpret_cast<unsigned char*>(field), static_cast<int>(N), utf8.data(), static_cast<int>(utf8.size()));
}

template<size_t N>
void WriteEightBitAsUnicode(WCHAR (&field)[N], std::string_view text)
{
    // At most N - 1 bytes are passed on, so the text never fills the whole field.
    std::string cut(text.substr(0, N - 1));
    EncodeUnicode(reinterpret_cast<unsigned char*>(field), cut.c_str(), static_cast<int>(cut.size()));
}

FileEntry EntryOf(std::string_view element, const FileEntry& folder, bool timesInUtc)
{
    // Zeroed first, so a missing name or regno leaves its field empty and the length at 0.
    FileEntry entry {};
    if (auto name = AttributeOf(element, "name")) {
        std::string decoded = DecodeEntities(*name);
        WriteUtf8AsUnicode(entry.name, decoded);
        WriteUtf8AsUnicode(entry.fullName, decoded);
    }
    if (auto regno = AttributeOf(element, "regno"))
        WriteEightBitAsUnicode(entry.id, DecodeEntities(*regno));
    // -1 stands for an unknown size and stays when "size" is absent or has no leading digits.
    entry.size = -1;
    if (auto size = AttributeOf(element, "size")) {
        uint32_t value = 0;
        auto [end, error] = std::from_chars(size->data(), size->data() + size->size(), value);
        // Only leading digits are needed: "123abc" gives 123.
        if (error == std::errc() && end != size->data()) {
            entry.length = static_cast<int32_t>(value);
            entry.size = static_cast<int32_t>(value);
        }
    }
    entry.noTime = 1;
    if (auto modified = AttributeOf(element, "modified")) {
        // The date readers get a terminated copy of at most 64 bytes.
        std::string text(modified->substr(0, 64));
        // The flag comes from the model's capability list.
        if (timesInUtc)
            ReadVCALDateTime_GMT(text.c_str(), &entry.modified);
        else
            ReadVCALDateTime(text.c_str(), &entry.modified);
        entry.noTime = 0;
    }
    entry.fileType = kUnknownFileType;
    if (auto type = AttributeOf(element, "type"))
        entry.fileType = SharpFileTypeOfMime(DecodeEntities(*type));
    // Example: entries of a folder at level 2 get level 3.
    entry.level = folder.level + 1;
    return entry;
}

} // namespace

std::vector<FileEntry> SharpReadFolderListing(std::string_view xml, const FileEntry& folder, bool timesInUtc)
{
    std::vector<FileEntry> entries;
    for (auto element : kivo::ObexFolderListing::elements(xml, { "file" }))
        entries.push_back(EntryOf(element, folder, timesInUtc));
    return entries;
}
