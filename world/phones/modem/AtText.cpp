/*
 * Parses AT command arguments and converts names between UTF-16 and the character set chosen by
 * +CSCS. The alphabets go to GsmAlphabet and the hexadecimal forms to HexText.
 */
#include "world/phones/modem/AtText.h"

#include "libraries/gsm/GsmAlphabet.h"
#include "libraries/gsm/HexText.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kivo {

std::optional<std::vector<AtArgument>> AtText::split_arguments(std::string_view text)
{
    // Starts with one empty argument, so the result is never empty: "" gives one empty argument,
    // and "1," gives "1" followed by an empty second one.
    std::vector<AtArgument> arguments(1);
    bool in_quotes = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // current is taken afresh on each pass because the emplace_back made for a comma can move
        // the vector's storage.
        auto& current = arguments.back();
        if (in_quotes) {
            if (c == '"') {
                in_quotes = false;
            } else if (c == '\\' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                current.text += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
                i += 2;
            } else {
                current.text += c;
            }
        } else if (c == '"') {
            in_quotes = true;
            current.quoted = true;
        } else if (c == ',') {
            arguments.emplace_back();
        } else if (c != ' ') {
            current.text += c;
        }
    }
    if (in_quotes)
        return std::nullopt;
    return arguments;
}

std::optional<int> AtText::number_of(const AtArgument& argument)
{
    int value = 0;
    auto& text = argument.text;
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Quoted numbers, empty text, trailing characters as in "3a" and values beyond int are
    // refused. A leading minus is accepted, so callers check the range.
    if (argument.quoted || text.empty() || problem != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string AtText::quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string AtText::upper(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

std::string AtText::encode_text(std::u16string_view text, std::string_view charset)
{
    if (charset == "UCS2")
        return HexText::encode_units(text);
    if (charset == "UTF-8")
        return to_utf8(text);
    if (charset == "GSM" || charset == "HEX") {
        bool exact = true;
        // The encoder fills in exact and nothing here reads it; GSM sends each septet as one byte,
        // HEX as two hex digits.
        auto septets = GsmAlphabet::encode(text, exact);
        return charset == "HEX" ? HexText::encode(septets) : std::string(septets.begin(), septets.end());
    }
    std::string out;
    // Any other set name, including "IRA" and a charset that was never set, keeps units below
    // 0x80, while "8859-1" keeps those below 0x100.
    for (char16_t unit : text) {
        if (charset == "8859-1")
            out += unit < 0x100 ? static_cast<char>(unit) : '?';
        else
            out += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return out;
}

std::optional<std::u16string> AtText::decode_text(std::string_view text, std::string_view charset)
{
    if (charset == "UCS2")
        return HexText::decode_units(text);
    if (charset == "UTF-8")
        return is_utf8(text) ? std::optional(to_utf16(text)) : std::nullopt;
    if (charset == "GSM" || charset == "HEX") {
        auto septets = charset == "HEX" ? HexText::decode(text) : std::optional(std::vector<uint8_t>(text.begin(), text.end()));
        // The alphabet has 128 codes: a byte past them is no character of it.
        if (!septets || std::any_of(septets->begin(), septets->end(), [](uint8_t septet) { return septet > 0x7F; }))
            return std::nullopt;
        return GsmAlphabet::decode(*septets);
    }
    std::u16string decoded;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Every set but "8859-1" refuses bytes of 0x80 and above, and each accepted byte becomes
        // the UTF-16 unit of the same value.
        if (charset != "8859-1" && byte >= 0x80)
            return std::nullopt;
        decoded += static_cast<char16_t>(byte);
    }
    return decoded;
}

int AtText::number_type(std::u16string_view number)
{
    return !number.empty() && number[0] == u'+' ? 145 : 129;
}

} // namespace kivo
