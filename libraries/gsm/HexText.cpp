/*
 * Converts bytes to upper-case hexadecimal text and back. It also converts UTF-16 text to and from
 * four-digit big-endian groups by building on the byte conversion.
 */
#include "libraries/gsm/HexText.h"

namespace kivo {

namespace {

// Returns -1 for any character that is not a hex digit, so decode can reject it.
int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string HexText::encode(std::span<const uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        // The high nibble comes first: 0x3A gives "3A".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::optional<std::vector<uint8_t>> HexText::decode(std::string_view text)
{
    // An odd digit count cannot form whole bytes, so it is refused before any parsing.
    if (text.size() % 2)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = digit_value(text[i]);
        int low = digit_value(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return bytes;
}

std::string HexText::encode_units(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        // Big-endian: U+00E9 becomes the bytes 00 E9, which encode turns into "00E9".
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
        bytes.push_back(static_cast<uint8_t>(unit));
    }
    return encode(bytes);
}

std::optional<std::u16string> HexText::decode_units(std::string_view text)
{
    auto bytes = decode(text);
    // An odd byte count means the digits were not a multiple of four: "004100" decodes to three
    // bytes and is refused.
    if (!bytes || bytes->size() % 2)
        return std::nullopt;
    std::u16string units;
    for (size_t i = 0; i < bytes->size(); i += 2)
        units += static_cast<char16_t>((*bytes)[i] << 8 | (*bytes)[i + 1]);
    return units;
}

} // namespace kivo
