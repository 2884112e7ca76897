#pragma once

// Big-endian Unicode text for the tests, written out byte by byte so that a test states the form
// it expects rather than reusing the library's own conversion.

#include <string>
#include <string_view>
#include <vector>

namespace zol::test {

// The text's units, high byte first, and a zero unit; `room` units in all when given.
inline std::vector<unsigned char> unicode(std::u16string_view text, size_t room = 0)
{
    std::vector<unsigned char> bytes(2 * std::max(room, text.size() + 1), 0);
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<unsigned char>(text[i] >> 8);
        bytes[2 * i + 1] = static_cast<unsigned char>(text[i] & 0xFF);
    }
    return bytes;
}

// The units before the first zero unit.
inline std::u16string units_of(const unsigned char* bytes)
{
    std::u16string text;
    for (size_t i = 0; bytes[2 * i] || bytes[2 * i + 1]; ++i)
        text += static_cast<char16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    return text;
}

} // namespace zol::test
