#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// Bytes as hexadecimal text, two digits a byte, as PDUs and the "UCS2" and "HEX" character sets
// travel on the AT link.
class HexText {
public:
    // Upper-case digits.
    static std::string encode(std::span<const uint8_t>);
    // Either case; none for an odd count of digits or a character that is no digit.
    static std::optional<std::vector<uint8_t>> decode(std::string_view);
    // UTF-16 units as four digits each, the high byte first (the "UCS2" character set); none unless
    // the digits come in fours.
    static std::string encode_units(std::u16string_view);
    static std::optional<std::u16string> decode_units(std::string_view);
};

} // namespace kivo
