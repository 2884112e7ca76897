#include "world/broadcast/DvbTextWriter.h"

#include "platform/include/kernel/Utf8.h"

#include <iconv.h>

namespace kivo {

namespace {

// The default table through the C library's converter, which writes an accented letter as its
// non-spacing mark followed by the letter, as the table wants.
std::optional<std::vector<uint8_t>> encode_iso6937(const std::string& text)
{
    iconv_t converter = iconv_open("ISO_6937", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string input = text;
    std::vector<uint8_t> output(text.size() * 2 + 4);
    char* in = input.data();
    size_t in_left = input.size();
    char* out = reinterpret_cast<char*>(output.data());
    size_t out_left = output.size();
    size_t result = iconv(converter, &in, &in_left, &out, &out_left);
    iconv_close(converter);
    if (result == static_cast<size_t>(-1) || in_left != 0)
        return std::nullopt;
    output.resize(output.size() - out_left);
    return output;
}

} // namespace

std::optional<std::vector<uint8_t>> encode_dvb_text(const DvbText& text)
{
    // Malformed UTF-8 is refused whatever the table: read leniently, an overlong form would put a
    // line break into a name, an encoded surrogate a lone surrogate, and a value past U+10FFFF
    // something no receiver can show.
    auto code_points = utf8_code_points(text.text);
    if (!code_points)
        return std::nullopt;
    if (text.selector == 0)
        return encode_iso6937(text.text);
    std::vector<uint8_t> bytes { text.selector };
    if (text.selector >= 0x11 && text.selector <= 0x14) {
        for (char32_t code : *code_points) {
            if (code > 0xFFFF)
                return std::nullopt;
            bytes.push_back(static_cast<uint8_t>(code >> 8));
            bytes.push_back(static_cast<uint8_t>(code));
        }
        return bytes;
    }
    if (text.selector == 0x15) {
        bytes.insert(bytes.end(), text.text.begin(), text.text.end());
        return bytes;
    }
    return std::nullopt;
}

} // namespace kivo
