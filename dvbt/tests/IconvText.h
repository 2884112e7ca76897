#pragma once

// The C library's iconv as an independent reader of broadcast text, for the tests and the fuzz
// target to check our decoder against.

#include <iconv.h>

#include <cstddef>
#include <optional>
#include <string>

namespace kivo::test {

// What iconv makes of some bytes in a character set, as UTF-16; none when it refuses them.
inline std::optional<std::u16string> iconv_decode(const char* charset, const unsigned char* bytes, size_t size)
{
    iconv_t handle = iconv_open("UTF-16LE", charset);
    if (handle == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string input(bytes, bytes + size);
    std::string output(size * 4 + 8, '\0');
    char* in = input.data();
    size_t in_left = input.size();
    char* out = output.data();
    size_t out_left = output.size();
    bool ok = iconv(handle, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1) && in_left == 0;
    iconv_close(handle);
    if (!ok)
        return std::nullopt;
    std::u16string text;
    for (size_t i = 0; i + 1 < output.size() - out_left; i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(output[i]) | static_cast<unsigned char>(output[i + 1]) << 8);
    return text;
}

} // namespace kivo::test
