#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// Where a script line's comment begins, or npos when it has none. A comment is a '#' that starts
// the line, or a '#' word of its own with a blank before it and more text after it
// ("tap-button OK # the answer"). Any other '#' is text: inside a word ("*31#10086", "#31#"), in
// double quotes, or a lone '#' that ends the line ("tap-button #"), so a number or a button name
// never loses it.
size_t script_comment_start(std::string_view line);

// The words of a script line without its comment: split at blanks and tabs; a word in double
// quotes may hold blanks. A quote left open is an error (in `error` when given), and its word runs
// to the end of the line.
std::vector<std::string> split_script_words(std::string_view line, std::string* error = nullptr);

// The words of text that holds no comment (a part of a line that had its comment taken off): a
// '#' there is text wherever it stands.
std::vector<std::string> split_script_text(std::string_view text, std::string* error = nullptr);

// The line without its comment and without the blanks before it.
std::string_view script_line_text(std::string_view line);

// The words from `from` on, joined again by single blanks.
std::string join_script_words(const std::vector<std::string>& words, size_t from);

// A number of a script: decimal or 0x hex, with an optional '-'; nothing when the word is not one
// or does not fit 64 bits.
std::optional<long long> script_number(std::string_view word);

// A file of this machine a script names: a relative name is looked for in the current folder, then
// beside the script (whose folder may be empty).
std::filesystem::path script_host_file(const std::filesystem::path& file, const std::filesystem::path& script_folder);

// Whether a line is text a script may hold: UTF-8 without control characters other than tabs.
bool is_script_text(std::string_view line);

} // namespace kivo
