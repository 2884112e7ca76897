#include "libraries/skinkit/SkinIni.h"

#include <array>
#include <cstdio>
#include <memory>

namespace skinkit {

namespace {

constexpr std::string_view blanks = " \t\n\r";
constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";

struct ByteRange {
    unsigned char first = 1;
    unsigned char last = 0;

    bool holds(unsigned char byte) const { return byte >= first && byte <= last; }
};

// A double-byte code page by the bytes that begin a character and the bytes that may follow them;
// every other page has single-byte characters only.
struct DoubleBytePage {
    UINT number;
    std::array<ByteRange, 2> leads;
    std::array<ByteRange, 3> trails;
};

constexpr DoubleBytePage double_byte_pages[] = {
    { 932, { { { 0x81, 0x9F }, { 0xE0, 0xFC } } }, { { { 0x40, 0x7E }, { 0x80, 0xFC } } } },
    { 936, { { { 0x81, 0xFE } } }, { { { 0x40, 0x7E }, { 0x80, 0xFE } } } },
    { 949, { { { 0x81, 0xFE } } }, { { { 0x41, 0x5A }, { 0x61, 0x7A }, { 0x81, 0xFE } } } },
    { 950, { { { 0x81, 0xFE } } }, { { { 0x40, 0x7E }, { 0xA1, 0xFE } } } },
};

bool in_any(const auto& ranges, char c)
{
    auto byte = static_cast<unsigned char>(c);
    for (auto& range : ranges) {
        if (range.holds(byte))
            return true;
    }
    return false;
}

// The characters of a text in the ANSI code page of the moment.
class Characters {
public:
    Characters()
    {
        UINT number = GetACP();
        for (auto& page : double_byte_pages) {
            if (page.number == number)
                m_page = &page;
        }
    }

    bool is_lead(char c) const { return m_page && in_any(m_page->leads, c); }

    // 2 for a first byte followed by a byte that can follow it; else 1, as a first byte without
    // a fitting second byte stands alone.
    size_t length_at(std::string_view text, size_t at) const
    {
        return at + 1 < text.size() && is_lead(text[at]) && in_any(m_page->trails, text[at + 1]) ? 2 : 1;
    }

    // Where the single-byte character `wanted` first stands, or npos.
    size_t find(std::string_view text, char wanted) const
    {
        for (size_t at = 0; at < text.size();) {
            size_t length = length_at(text, at);
            if (length == 1 && text[at] == wanted)
                return at;
            at += length;
        }
        return std::string_view::npos;
    }

private:
    const DoubleBytePage* m_page = nullptr;
};

std::string_view trimmed(std::string_view text, std::string_view start, std::string_view end)
{
    text.remove_prefix(std::min(text.find_first_not_of(start), text.size()));
    auto last = text.find_last_not_of(end);
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// A header's name runs from its '[' to the first ']'. An unclosed one ends with its last character
// that is not a first byte left without its second, as such a byte would take a ']' behind it
// for its second byte.
std::string_view header_name(const Characters& characters, std::string_view header)
{
    std::string_view name = header.substr(1);
    if (size_t end = characters.find(name, ']'); end != std::string_view::npos)
        return name.substr(0, end);
    size_t kept = 0;
    for (size_t at = 0; at < name.size();) {
        size_t length = characters.length_at(name, at);
        at += length;
        if (length == 2 || !characters.is_lead(name[at - 1]))
            kept = at;
    }
    return name.substr(0, kept);
}

char lower_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

} // namespace

std::optional<SkinIni> SkinIni::read(const WCHAR* path)
{
    std::unique_ptr<FILE, FileCloser> file(path ? _wfopen(path, u"rb") : nullptr);
    if (!file)
        return std::nullopt;
    std::string text;
    char chunk[4096];
    size_t read = 0;
    while ((read = fread(chunk, 1, sizeof(chunk), file.get())) > 0)
        text.append(chunk, read);
    return parse(text);
}

SkinIni SkinIni::parse(std::string_view text)
{
    SkinIni ini;
    Characters characters;
    // The mark may stand behind blanks, which every line is read without.
    if (auto first = text.find_first_not_of(blanks); first != std::string_view::npos && text.substr(first).starts_with(utf8_mark)) {
        ini.m_utf8 = true;
        text.remove_prefix(first + utf8_mark.size());
    }
    std::string_view section;
    while (!text.empty()) {
        size_t end = std::min(text.find_first_of("\r\n"), text.size());
        std::string_view line = trimmed(text.substr(0, end), blanks, blanks);
        text.remove_prefix(std::min(end + (text.substr(end, 2) == "\r\n" ? 2 : 1), text.size()));
        if (line.empty())
            continue;
        if (line.front() == '#' || line.front() == ';') {
            std::string_view rest = trimmed(line.substr(1), blanks, blanks);
            if (!rest.empty() && rest.front() == '[')
                section = header_name(characters, rest);
            continue;
        }
        if (line.front() == '[') {
            section = header_name(characters, line);
            continue;
        }
        size_t equals = characters.find(line, '=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view key = trimmed(line.substr(0, equals), {}, " ");
        if (key.empty())
            continue;
        ini.m_keys.push_back({ std::string(section), std::string(key), std::string(trimmed(line.substr(equals + 1), " ", {})) });
    }
    return ini;
}

bool SkinIni::same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    Characters characters;
    for (size_t at = 0; at < a.size();) {
        size_t length = characters.length_at(a, at);
        if (characters.length_at(b, at) != length)
            return false;
        if (length == 2 ? a.substr(at, 2) != b.substr(at, 2) : lower_ascii(a[at]) != lower_ascii(b[at]))
            return false;
        at += length;
    }
    return true;
}

} // namespace skinkit
