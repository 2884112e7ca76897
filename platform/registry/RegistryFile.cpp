/*
 * Turns the three root trees into REGEDIT4 text and back. write walks each root depth first, in
 * the order of root_names, and gives each key a bracketed section with one line per value, chosen
 * as quoted text, dword or hex. read goes through the text line by line, joining continued hex
 * lines, and makes the key a section header names. The values that follow go into that key. Lines
 * it cannot use are counted and skipped, and reading goes on. Written lines end in \r\n, while the
 * reader takes \n or \r\n and a leading UTF-8 byte order mark.
 */
#include "platform/registry/RegistryFile.h"

#include "platform/include/kernel/WideText.h"
#include "platform/include/registry/RegistryApi.h"

#include <array>
#include <cstdio>
#include <optional>

namespace kivo {

namespace {

constexpr std::string_view header = "REGEDIT4";

struct RootName {
    std::string_view name;
    std::string_view short_name;
    RegistryNode& (*pick)(const RegistryFile::Roots&);
};

// The written file's sections come in this order. The reader takes either the long or the short
// name in any case.
constexpr std::array<RootName, 3> root_names { {
    { "HKEY_LOCAL_MACHINE", "HKLM", [](const RegistryFile::Roots& roots) -> RegistryNode& { return roots.local_machine; } },
    { "HKEY_CURRENT_USER", "HKCU", [](const RegistryFile::Roots& roots) -> RegistryNode& { return roots.current_user; } },
    { "HKEY_CLASSES_ROOT", "HKCR", [](const RegistryFile::Roots& roots) -> RegistryNode& { return roots.classes_root; } },
} };

std::string quoted_utf8(std::u16string_view text)
{
    std::string result = "\"";
    for (char c : to_utf8(text)) {
        if (c == '\\' || c == '"')
            result += '\\';
        result += c;
    }
    result += '"';
    return result;
}

// Bytes are paired little-endian, and an odd last byte is dropped. Example: 41 00 gives u'A'.
std::u16string units_of(const std::vector<uint8_t>& data)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < data.size(); i += 2)
        units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    return units;
}

std::vector<uint8_t> bytes_of(std::u16string_view units)
{
    std::vector<uint8_t> data;
    for (char16_t unit : units) {
        data.push_back(static_cast<uint8_t>(unit & 0xFF));
        data.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return data;
}

// A REG_SZ is written as text only when the text reads back to the very same bytes: one
// terminating zero at the end, no other zero, no control character, valid UTF-16.
std::optional<std::u16string> plain_text(const RegistryNode::Value& value)
{
    // Data of at least two bytes makes units.back() safe below.
    if (value.type != REG_SZ || value.data.size() < 2 || value.data.size() % 2)
        return std::nullopt;
    std::u16string units = units_of(value.data);
    if (units.back() != 0)
        return std::nullopt;
    units.pop_back();
    for (char16_t unit : units) {
        // A control character could not come back: the reader trims tabs and \r, and a \n would
        // split the line.
        if (unit < 0x20)
            return std::nullopt;
    }
    // Example: 41 00 00 00 reads "A" and is written as "A", while 41 00 00 00 00 00 leaves "A\0"
    // after the pop and is written as hex.
    if (to_utf16(to_utf8(units)) != units)
        return std::nullopt;
    return units;
}

// Two lowercase digits per byte, comma separated, all on one line; no data gives an empty string,
// so the line ends "hex:".
std::string hex_bytes(const std::vector<uint8_t>& data)
{
    std::string result;
    char digits[4];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(digits, sizeof digits, "%02x", data[i]);
        if (i)
            result += ',';
        result += digits;
    }
    return result;
}

std::string data_text(const RegistryNode::Value& value)
{
    if (auto text = plain_text(value))
        return quoted_utf8(*text);
    char buffer[32];
    // A dword of any length but 4 bytes falls through to the hex(type): form, and so does a REG_SZ
    // that fails plain_text. Example: 01 00 00 00 gives dword:00000001.
    if (value.type == REG_DWORD && value.data.size() == 4) {
        uint32_t number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (uint32_t(value.data[3]) << 24);
        std::snprintf(buffer, sizeof buffer, "dword:%08x", number);
        return buffer;
    }
    if (value.type == REG_BINARY)
        return "hex:" + hex_bytes(value.data);
    std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
    return buffer + hex_bytes(value.data);
}

void write_key(std::string& out, const RegistryNode& node, const std::string& path, bool is_root)
{
    // A root with no values gets no section; any key below one always gets one, so an empty key
    // survives the round trip. Each section is preceded by an empty line.
    if (!is_root || node.value_count()) {
        out += "\r\n[" + path + "]\r\n";
        for (size_t i = 0; i < node.value_count(); ++i) {
            auto* value = node.value_at(i);
            out += value->name.empty() ? std::string("@") : quoted_utf8(value->name);
            out += '=' + data_text(*value) + "\r\n";
        }
    }
    for (size_t i = 0; i < node.child_count(); ++i) {
        auto child = node.child_at(i);
        write_key(out, *child, path + '\\' + to_utf8(child->name()), false);
    }
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Dropping a trailing \r lets files with \r\n line ends be read the same as those with \n.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Case is folded for ASCII letters only; this is a prefix test, so callers that need a whole match
// compare sizes first.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i];
        char b = prefix[i];
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

// "[HKEY_...\a\b]": the key, made when missing, or null when the line names no key of ours.
std::shared_ptr<RegistryNode> key_of_line(std::string_view line, const RegistryFile::Roots& roots, RegistryNode*& root_only)
{
    // Cleared on every call, so a new header also ends any earlier root-only section.
    root_only = nullptr;
    if (line.size() < 2 || line.back() != ']')
        return nullptr;
    // The caller has made sure the line begins with '['; both brackets are dropped here.
    std::string_view path = line.substr(1, line.size() - 2);
    size_t separator = path.find('\\');
    std::string_view root_name = path.substr(0, separator);
    RegistryNode* root = nullptr;
    for (auto& candidate : root_names) {
        // The root name must match a full or short name in length as well as letters, so "HKLMX"
        // names no root.
        if (root_name.size() == candidate.name.size() && starts_with_ignoring_case(root_name, candidate.name))
            root = &candidate.pick(roots);
        else if (root_name.size() == candidate.short_name.size() && starts_with_ignoring_case(root_name, candidate.short_name))
            root = &candidate.pick(roots);
    }
    if (!root)
        return nullptr;
    if (separator == std::string_view::npos) {
        // "[HKLM]" names the root itself: nothing is returned, and the values that follow go into
        // the root through root_only.
        root_only = root;
        return nullptr;
    }
    std::vector<std::u16string> names;
    std::string_view rest = path.substr(separator + 1);
    while (true) {
        size_t next = rest.find('\\');
        names.push_back(to_utf16(rest.substr(0, next)));
        // All names are checked before any key is made, so a header with one bad name makes no
        // keys at all.
        if (!RegistryNode::is_valid_key_name(names.back()))
            return nullptr;
        if (next == std::string_view::npos)
            break;
        rest.remove_prefix(next + 1);
    }
    std::shared_ptr<RegistryNode> node;
    RegistryNode* parent = root;
    for (auto& name : names) {
        bool created = false;
        node = parent->add_child(name, created);
        parent = node.get();
    }
    return node;
}

// A quoted text with \\ and \" escapes; advances past the closing quote.
std::optional<std::string> read_quoted(std::string_view& text)
{
    if (text.empty() || text.front() != '"')
        return std::nullopt;
    std::string result;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            text.remove_prefix(i + 1);
            return result;
        }
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"'))
            c = text[++i];
        result += c;
    }
    return std::nullopt;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<uint8_t>> read_hex_bytes(std::string_view text)
{
    std::vector<uint8_t> bytes;
    text = trimmed(text);
    while (!text.empty()) {
        std::string_view item = trimmed(text.substr(0, text.find(',')));
        // Each item is one or two hex digits with spaces allowed around it. Example: " 0a, ff"
        // gives 0a ff, while "0a," is refused for its trailing comma.
        if (item.empty() || item.size() > 2)
            return std::nullopt;
        int value = 0;
        for (char c : item) {
            int digit = hex_digit(c);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<uint8_t>(value));
        size_t comma = text.find(',');
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        if (trimmed(text).empty())
            return std::nullopt;
    }
    return bytes;
}

std::optional<uint32_t> read_hex_number(std::string_view text)
{
    text = trimmed(text);
    // At most 8 digits, so the value cannot overflow 32 bits.
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        int digit = hex_digit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

// `"name"=data` or `@=data` into the current key; false when the line is not understood.
bool read_value_line(std::string_view line, RegistryNode& key)
{
    std::u16string name;
    // The caller has made sure the line is not empty and begins with '"' or '@'.
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else {
        auto quoted_name = read_quoted(line);
        if (!quoted_name)
            return false;
        name = to_utf16(*quoted_name);
        // The same limit of 255 units that RegSetValueEx puts on value names.
        if (name.size() > 255)
            return false;
    }
    line = trimmed(line);
    if (line.empty() || line.front() != '=')
        return false;
    line = trimmed(line.substr(1));

    if (!line.empty() && line.front() == '"') {
        auto text = read_quoted(line);
        // Nothing may follow the closing quote.
        if (!text || !trimmed(line).empty())
            return false;
        std::u16string units = to_utf16(*text);
        // A text is kept with its terminating zero, as RegSetValueEx keeps it, so plain_text
        // writes it back as the same text.
        units += u'\0';
        key.set_value(name, REG_SZ, bytes_of(units));
        return true;
    }
    if (starts_with_ignoring_case(line, "dword:")) {
        auto number = read_hex_number(line.substr(6));
        if (!number)
            return false;
        key.set_value(name, REG_DWORD,
            { uint8_t(*number), uint8_t(*number >> 8), uint8_t(*number >> 16), uint8_t(*number >> 24) });
        return true;
    }
    DWORD type = REG_BINARY;
    if (starts_with_ignoring_case(line, "hex(")) {
        size_t close = line.find("):");
        if (close == std::string_view::npos)
            return false;
        // The type between the parentheses is in hex, as data_text writes it.
        auto number = read_hex_number(line.substr(4, close - 4));
        if (!number)
            return false;
        type = *number;
        line.remove_prefix(close + 2);
    } else if (starts_with_ignoring_case(line, "hex:")) {
        line.remove_prefix(4);
    } else {
        return false;
    }
    auto bytes = read_hex_bytes(line);
    if (!bytes)
        return false;
    key.set_value(name, type, std::move(*bytes));
    return true;
}

} // namespace

std::string RegistryFile::write(const Roots& roots)
{
    std::string out(header);
    out += "\r\n";
    for (auto& root : root_names)
        write_key(out, root.pick(roots), std::string(root.name), true);
    return out;
}

size_t RegistryFile::read(std::string_view text, const Roots& roots)
{
    // A UTF-8 byte order mark at the very start is dropped.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    size_t skipped = 0;
    std::shared_ptr<RegistryNode> key;
    RegistryNode* root_key = nullptr;
    bool first = true;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string line(trimmed(text.substr(0, end)));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Long binary values may go on over several lines, each but the last ending in '\'.
        while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos && !text.empty()) {
            end = text.find('\n');
            line.pop_back();
            line += trimmed(text.substr(0, end));
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        }
        std::string_view view = line;
        // Empty lines and lines beginning with ';' are passed over without being counted.
        if (view.empty() || view.front() == ';')
            continue;
        // A line that is not UTF-8 (a file saved in another encoding) would come back altered.
        if (!is_utf8(view)) {
            ++skipped;
            // A header that is not UTF-8 also ends the current key, so the values after it are
            // counted as skipped and never land in the previous key.
            if (view.front() == '[') {
                key = nullptr;
                root_key = nullptr;
            }
            continue;
        }
        if (first) {
            first = false;
            // The header is taken only as the first line that counts; anywhere else it is counted
            // as skipped.
            if (view == header)
                continue;
        }
        if (view.front() == '[') {
            key = key_of_line(view, roots, root_key);
            // An unknown header leaves no current key, so every value line up to the next header
            // is counted too.
            if (!key && !root_key)
                ++skipped;
            continue;
        }
        RegistryNode* target = key ? key.get() : root_key;
        // A value line before any header, or one read_value_line does not understand, is counted
        // and not kept.
        if ((view.front() != '"' && view.front() != '@') || !target || !read_value_line(view, *target))
            ++skipped;
    }
    return skipped;
}

} // namespace kivo
