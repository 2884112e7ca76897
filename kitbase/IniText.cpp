// The INI text parser behind the registry mirror.

#include "kitbase/AnsiText.h"
#include "kitbase/Kitbase.h"
#include "kitbase/ProfileText.h"

#include <cstring>
#include <string_view>

using namespace kitbase;

namespace {

// Lines and section names longer than these are skipped, never cut into another name.
constexpr size_t longest_line = 9999;
constexpr size_t longest_section = 259;

std::string_view trim_start(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

std::string_view trim_end(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// from_file_text needs a zero-terminated string, which a string_view slice of the line does not
// give, so the text is copied first.
std::u16string wide(std::string_view text, bool utf8)
{
    return from_file_text(std::string(text).c_str(), utf8);
}

} // namespace

// Walks the text line by line and keeps the current section in section and in_section, so each key
// entry carries the last kept header's name. Keys before the first header, or under a skipped one,
// never reach the list.
void GetANSIIniFileInfo(char* text, IniEntryList& entries)
{
    entries.clear();
    if (!text)
        return;
    std::u16string section;
    bool in_section = false;
    std::string_view body = text;
    // The mark is cut off before splitting, or the first line would not begin with '[' and its
    // header would be missed.
    bool utf8 = starts_with_utf8_mark(body);
    if (utf8)
        body.remove_prefix(utf8_mark.size());
    for (std::string_view line : split_lines(body)) {
        // The length is checked before trimming, so leading blanks count towards the limit.
        if (line.size() > longest_line)
            continue;
        line = trim_start(line);
        if (line.empty())
            continue;
        if (line.front() == '[') {
            std::string_view name = section_name_of(line);
            if (name.empty())
                continue;
            // A name too long to keep closes the section: its keys are skipped with it.
            in_section = name.size() <= longest_section;
            if (!in_section)
                continue;
            section = wide(name, utf8);
            entries.push_back({ section, {}, {} });
            continue;
        }
        // Comment lines are dropped only here, after headers are handled, so a header can never be
        // taken for a comment.
        if (line.front() == ';' || line.front() == '/' || line.front() == '#' || !in_section)
            continue;
        auto equals = find_character(line, '=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view key = trim_end(line.substr(0, equals));
        std::string_view value = trim_start(line.substr(equals + 1));
        // '/' and ';' start an inline comment.
        value = trim_end(value.substr(0, find_first_character_of(value, "/;")));
        // A line such as "=5" has an empty key and gives no entry.
        if (key.empty())
            continue;
        entries.push_back({ section, wide(key, utf8), wide(value, utf8) });
    }
}
