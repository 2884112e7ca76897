/*
 * Turns a script line into words and values: script_comment_start finds where a comment begins,
 * script_line_text cuts it off with the blanks before it, and split_script_text splits what is
 * left at blanks, keeping a double-quoted word whole; split_script_words chains these steps.
 * script_number reads decimal or 0x hex with an optional '-', is_script_text checks a line's
 * bytes, and script_host_file looks for a relative file name in the current folder first, then
 * beside the script.
 */
#include "sim/ScriptWords.h"

#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace kivo {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

size_t script_comment_start(std::string_view line)
{
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos)
        return std::string_view::npos;
    // A '#' that is the line's first non-blank character starts a comment, whatever follows it.
    if (line[i] == '#')
        return i;
    while (i < line.size()) {
        if (is_blank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            // A quote left open runs to the end of the line: nothing after it is a comment.
            size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos)
                return std::string_view::npos;
            i = end + 1;
            continue;
        }
        // A '#' is a comment only as a word of its own with some non-blank text after it; in "a #
        // " the blank after it leads to no more text, so it stays text.
        if (line[i] == '#' && i > 0 && is_blank(line[i - 1]) && i + 1 < line.size() && is_blank(line[i + 1])
            && line.find_first_not_of(" \t", i + 1) != std::string_view::npos)
            return i;
        // Jumps to the next blank, so a '#' inside a word is never examined; on the last word
        // find_first_of gives npos and min clamps it to the size, ending the loop.
        i = std::min(line.find_first_of(" \t", i + 1), line.size());
    }
    return std::string_view::npos;
}

std::string_view script_line_text(std::string_view line)
{
    line = line.substr(0, script_comment_start(line));
    size_t end = line.find_last_not_of(" \t");
    // A line that is all blanks or all comment gives an empty view.
    return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

std::vector<std::string> split_script_words(std::string_view line, std::string* error)
{
    return split_script_text(script_line_text(line), error);
}

std::vector<std::string> split_script_text(std::string_view line, std::string* error)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (is_blank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                if (error)
                    *error = "a double quote is not closed";
                // The open quote's word runs to the line's end; i then passes the size and the
                // loop stops.
                end = line.size();
            }
            words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t end = std::min(line.find_first_of(" \t", i), line.size());
            words.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

std::string join_script_words(const std::vector<std::string>& words, size_t from)
{
    std::string text;
    for (size_t i = from; i < words.size(); ++i)
        text += (i > from ? " " : "") + words[i];
    return text;
}

std::optional<long long> script_number(std::string_view text)
{
    bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    unsigned long long magnitude = 0;
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // "-0x1F" loses its sign and prefix, "1F" reads as 31, and the result is -31. A bare "0x"
    // leaves empty text and fails. The limit check refuses any magnitude above the long long
    // maximum, so -0x8000000000000000 is out of range.
    if (text.empty() || failure != std::errc() || end != text.data() + text.size()
        || magnitude > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        return std::nullopt;
    long long value = static_cast<long long>(magnitude);
    return negative ? -value : value;
}

bool is_script_text(std::string_view line)
{
    return is_utf8(line) && std::none_of(line.begin(), line.end(), [](char c) {
        // Every byte below 0x20 except tab fails, including a carriage return.
        return static_cast<unsigned char>(c) < 0x20 && c != '\t';
    });
}

std::filesystem::path script_host_file(const std::filesystem::path& file, const std::filesystem::path& script_folder)
{
    std::error_code error;
    // A name found in the current folder wins over one beside the script. An exists check that
    // errors counts as absent, and an absolute name comes back unchanged.
    if (file.is_relative() && !std::filesystem::exists(file, error) && !script_folder.empty()
        && std::filesystem::exists(script_folder / file, error))
        return script_folder / file;
    return file;
}

} // namespace kivo
