#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// The bytes that end what is typed after a "> " prompt: Ctrl-Z sends it, Esc takes it back.
inline constexpr uint8_t at_ctrl_z = 0x1A;
inline constexpr uint8_t at_escape = 0x1B;

struct AtArgument {
    std::string text;
    bool quoted = false;
};

// Text on the phone's AT link: command arguments, and strings in the character set +CSCS chose.
class AtText {
public:
    // Comma-separated arguments; quoted strings lose their quotes and keep their case, and "\HH"
    // inside them stands for the byte of that value. None for an unclosed quote.
    static std::optional<std::vector<AtArgument>> split_arguments(std::string_view);
    // A plain (unquoted) decimal number.
    static std::optional<int> number_of(const AtArgument&);
    static std::string quoted(std::string_view);
    static std::string upper(std::string_view);
    // A text in a character set: "UCS2" (UTF-16 units as hexadecimal digits), "UTF-8", "GSM" (the
    // default alphabet, an octet a septet), "HEX" (the same septets as two hexadecimal digits each:
    // the phone's own characters, unconverted), "8859-1" and "IRA" (ASCII). What a set cannot carry
    // becomes '?'.
    static std::string encode_text(std::u16string_view, std::string_view charset);
    // None when the text is not well formed in the set.
    static std::optional<std::u16string> decode_text(std::string_view, std::string_view charset);
    // 145 for an international number ("+..."), else 129.
    static int number_type(std::u16string_view number);
};

} // namespace kivo
