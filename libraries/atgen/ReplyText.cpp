/*
 * Reads an AT reply as string views into the reply itself, so the reply must outlive every view
 * returned here; only parameters and unquote copy into std::string. Lines come from a single
 * zol::split_lines pass at CR and LF. The other readers pick lines by prefix, by position, or by
 * skipping the echo and result codes. A picked response can then be split into parameters, and
 * each parameter read as text or as a number.
 */
#include "libraries/atgen/ReplyText.h"

#include "libraries/zolcommon/ZolText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kivo::atgen {

namespace {

// Only spaces are taken off; tabs and other blanks stay.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool is_result_code(std::string_view line)
{
    // Lines are compared exactly, without trimming.
    static constexpr std::string_view codes[] = { "OK", "ERROR", "CONNECT", "NO CARRIER", "RING", "ENTERED", "EXITEND", ">", "> " };
    return std::find(std::begin(codes), std::end(codes), line) != std::end(codes) || line.starts_with("+CME ERROR:")
        || line.starts_with("+CMS ERROR:");
}

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y)); });
}

} // namespace

std::vector<std::string_view> reply_lines(std::string_view reply)
{
    return zol::split_lines(reply, "\r\n");
}

// Returns an empty view for a reply with no lines.
std::string_view last_line(std::string_view reply)
{
    auto lines = reply_lines(reply);
    return lines.empty() ? std::string_view() : lines.back();
}

std::vector<std::string_view> responses(std::string_view reply, std::string_view prefix)
{
    std::vector<std::string_view> found;
    for (std::string_view line : reply_lines(reply)) {
        if (line.starts_with(prefix))
            found.push_back(trim(line.substr(prefix.size())));
    }
    return found;
}

std::optional<std::string_view> response(std::string_view reply, std::string_view prefix)
{
    auto found = responses(reply, prefix);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::optional<std::string_view> information_text(std::string_view reply, std::string_view command)
{
    for (std::string_view line : reply_lines(reply)) {
        // The echo is compared trimmed and ignoring case, while result codes are tested on the
        // untrimmed line. With command "AT+CGMI", the reply "AT+CGMI\r\r\nSHARP\r\n\r\nOK\r\n"
        // skips the echo and yields SHARP.
        if (same_ignoring_case(trim(line), command) || is_result_code(line))
            continue;
        return trim(line);
    }
    return std::nullopt;
}

std::vector<std::string> parameters(std::string_view text)
{
    std::vector<std::string> found;
    std::string current;
    bool quoted = false;
    for (char c : text) {
        // A comma inside quotes stays in the parameter: a,"b,c",d gives a, "b,c" and d.
        if (c == ',' && !quoted) {
            found.emplace_back(trim(current));
            current.clear();
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        current += c;
    }
    // The last parameter is always pushed, so empty text gives one empty parameter and a trailing
    // comma gives an empty last one.
    found.emplace_back(trim(current));
    return found;
}

std::string unquote(std::string_view parameter)
{
    // Both quotes must be present; a lone quote is kept as it is.
    if (parameter.size() >= 2 && parameter.front() == '"' && parameter.back() == '"')
        parameter = parameter.substr(1, parameter.size() - 2);
    return std::string(parameter);
}

std::optional<int> number(std::string_view parameter)
{
    parameter = trim(parameter);
    int value = 0;
    auto [end, error] = std::from_chars(parameter.data(), parameter.data() + parameter.size(), value);
    // All of the trimmed text must be the number. "20x", an empty text, a leading plus, or a value
    // beyond int give nullopt, while "-20" gives -20.
    if (error != std::errc() || end != parameter.data() + parameter.size())
        return std::nullopt;
    return value;
}

} // namespace kivo::atgen
