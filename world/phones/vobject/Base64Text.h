#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// Base64 of RFC 4648 (the standard alphabet, "=" padding), as LG handsets carry file names and,
// when asked, file data.
class Base64Text {
public:
    static std::string encode(std::span<const uint8_t>);
    // The bytes of a well-formed text: whole quartets of the alphabet, padding only at the end.
    // Anything else (a foreign character, a stray "=", a short quartet) is refused.
    static std::optional<std::vector<uint8_t>> decode(std::string_view);
};

} // namespace kivo
