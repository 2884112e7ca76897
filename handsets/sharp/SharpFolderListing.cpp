#include "SharpFolderListing.h"

#include "SharpFileTables.h"
#include "ZolCommon.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// The listing escapes what XML reserves; a reference that names no character stays as written.
std::string DecodeEntities(std::string_view text)
{
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' }
    };
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '&') {
            out += text[at++];
            continue;
        }
        bool done = false;
        for (auto& [entity, character] : kNamed) {
            if (text.substr(at).starts_with(entity)) {
                out += character;
                at += entity.size();
                done = true;
                break;
            }
        }
        size_t end = text.find(';', at);
        if (!done && text.substr(at).starts_with("&#") && end != std::string_view::npos) {
            std::string_view digits = text.substr(at + 2, end - at - 2);
            int base = 10;
            if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
                digits.remove_prefix(1);
                base = 16;
            }
            uint32_t code = 0;
            auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, base);
            if (error == std::errc() && stop == digits.data() + digits.size() && !digits.empty() && code > 0 && code <= 0x10FFFF
                && (code < 0xD800 || code > 0xDFFF)) {
                // The name is UTF-8: the character goes in as its UTF-8 bytes.
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | code >> 6);
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else if (code < 0x10000) {
                    out += static_cast<char>(0xE0 | code >> 12);
                    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xF0 | code >> 18);
                    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
                    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                at = end + 1;
                done = true;
            }
        }
        if (!done)
            out += text[at++];
    }
    return out;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The value of an attribute: the text between `name="` (after a blank, so "filename" is not
// "name") and the next quote; none when the element has no such attribute.
std::optional<std::string_view> AttributeOf(std::string_view element, std::string_view name)
{
    size_t at = 0;
    while ((at = element.find(name, at)) != std::string_view::npos) {
        size_t value = at + name.size();
        bool starts = at > 0 && IsBlank(element[at - 1]);
        if (starts && element.substr(value).starts_with("=\"")) {
            value += 2;
            size_t end = element.find('"', value);
            if (end == std::string_view::npos)
                return std::nullopt;
            return element.substr(value, end - value);
        }
        at = value;
    }
    return std::nullopt;
}

template<size_t N>
void WriteUtf8AsUnicode(WCHAR (&field)[N], std::string_view utf8)
{
    DecodeUTF8ToUnicode(reinterpret_cast<unsigned char*>(field), static_cast<int>(N), utf8.data(), static_cast<int>(utf8.size()));
}

template<size_t N>
void WriteEightBitAsUnicode(WCHAR (&field)[N], std::string_view text)
{
    std::string cut(text.substr(0, N - 1));
    EncodeUnicode(reinterpret_cast<unsigned char*>(field), cut.c_str(), static_cast<int>(cut.size()));
}

FileEntry EntryOf(std::string_view element, const FileEntry& folder, bool timesInUtc)
{
    FileEntry entry {};
    if (auto name = AttributeOf(element, "name")) {
        std::string decoded = DecodeEntities(*name);
        WriteUtf8AsUnicode(entry.name, decoded);
        WriteUtf8AsUnicode(entry.fullName, decoded);
    }
    if (auto regno = AttributeOf(element, "regno"))
        WriteEightBitAsUnicode(entry.id, DecodeEntities(*regno));
    entry.size = -1;
    if (auto size = AttributeOf(element, "size")) {
        uint32_t value = 0;
        auto [end, error] = std::from_chars(size->data(), size->data() + size->size(), value);
        if (error == std::errc() && end != size->data()) {
            entry.length = static_cast<int32_t>(value);
            entry.size = static_cast<int32_t>(value);
        }
    }
    entry.noTime = 1;
    if (auto modified = AttributeOf(element, "modified")) {
        std::string text(modified->substr(0, 64));
        if (timesInUtc)
            ReadVCALDateTime_GMT(text.c_str(), &entry.modified);
        else
            ReadVCALDateTime(text.c_str(), &entry.modified);
        entry.noTime = 0;
    }
    entry.fileType = kUnknownFileType;
    if (auto type = AttributeOf(element, "type"))
        entry.fileType = SharpFileTypeOfMime(DecodeEntities(*type));
    entry.level = folder.level + 1;
    return entry;
}

} // namespace

std::vector<FileEntry> SharpReadFolderListing(std::string_view xml, const FileEntry& folder, bool timesInUtc)
{
    std::vector<FileEntry> entries;
    size_t at = 0;
    while (true) {
        size_t open = xml.find('<', at);
        if (open == std::string_view::npos)
            break;
        size_t close = xml.find('>', open + 1);
        if (close == std::string_view::npos)
            break;
        std::string_view element = xml.substr(open + 1, close - open - 1);
        at = close + 1;
        // Only the opening of a file element names a file; its closing tag, if the handset writes
        // one, does not.
        if (element.starts_with("file") && (element.size() == 4 || IsBlank(element[4]) || element[4] == '/'))
            entries.push_back(EntryOf(element, folder, timesInUtc));
    }
    return entries;
}
