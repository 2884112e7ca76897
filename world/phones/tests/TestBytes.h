#pragma once

// Byte strings for the tests of the phone link, written out as the test reads them.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace kivo::test {

inline std::vector<uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int value : values)
        out.push_back(static_cast<uint8_t>(value));
    return out;
}

inline std::vector<uint8_t> ascii(std::string_view text)
{
    return { text.begin(), text.end() };
}

// The bytes of both, one after the other.
inline std::vector<uint8_t> operator+(std::vector<uint8_t> left, const std::vector<uint8_t>& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

} // namespace kivo::test
