#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// The GSM 7-bit default alphabet with its extension table (3GPP TS 23.038), one septet a byte, and
// the packing of septets into octets, as SMS text, the phonebooks' "GSM" and "HEX" character sets
// and alphanumeric addresses carry them.
class GsmAlphabet {
public:
    static constexpr uint8_t escape = 0x1B;
    // What stands for a character the alphabet lacks.
    static constexpr uint8_t unknown = '?';

    // The septets of a text, a character of the extension table as the escape and its code; a
    // character the alphabet lacks becomes '?' and clears `exact`.
    static std::vector<uint8_t> encode(std::u16string_view, bool& exact);
    // The septets of a text; none when a character has no place in the alphabet.
    static std::optional<std::vector<uint8_t>> encode(std::u16string_view);
    // The text of septets (the top bit of each byte is not looked at). An escape before a code the
    // extension table lacks reads as that code's basic character, and a lone escape at the end as a
    // space, as the alphabet's receivers show them.
    static std::u16string decode(std::span<const uint8_t> septets);

    // Septets packed into octets, low bits first, after `fill_bits` bits of padding (a user data
    // header's fill).
    static std::vector<uint8_t> pack(std::span<const uint8_t> septets, int fill_bits = 0);
    // `count` septets unpacked from octets after `fill_bits`; fewer when the octets run out.
    static std::vector<uint8_t> unpack(std::span<const uint8_t> octets, size_t count, int fill_bits = 0);
};

} // namespace kivo
