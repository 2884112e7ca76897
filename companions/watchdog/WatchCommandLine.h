#pragma once

// The watchdog's command line: -t"TITLE" names the window to watch and -f"FILE" the program that
// makes it, each optional and in any order.

#include <optional>
#include <string>
#include <string_view>

// The text after the option and a double quote, up to the next double quote. Nothing when the
// option is missing, its value is empty or its closing quote is missing (a cut value would name
// another window or file than the one meant), so the caller keeps its default.
std::optional<std::u16string> QuotedOption(std::u16string_view commandLine, std::u16string_view option);
