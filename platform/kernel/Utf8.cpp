#include "platform/include/kernel/Utf8.h"

#include <cstddef>
#include <cstdint>

namespace kivo {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_scalar_value(char32_t code)
{
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// Decodes the character at `at` strictly (RFC 3629): an overlong form, an encoded surrogate, a
// value past U+10FFFF or a cut-short sequence is no character. Such a sequence, the lead byte and
// the continuation bytes that follow it, counts as one malformed unit. Overlong forms matter most:
// taken as characters they would smuggle a line break or a path separator past every check made on
// the bytes. Answers the character or none, and how many bytes it took.
std::optional<char32_t> decode_one(std::string_view utf8, size_t at, size_t& length)
{
    auto byte = static_cast<unsigned char>(utf8[at]);
    length = 1;
    if (byte < 0x80)
        return byte;
    size_t wanted = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if ((byte & 0xE0) == 0xC0) {
        wanted = 2;
        c = byte & 0x1F;
        smallest = 0x80;
    } else if ((byte & 0xF0) == 0xE0) {
        wanted = 3;
        c = byte & 0x0F;
        smallest = 0x800;
    } else if ((byte & 0xF8) == 0xF0) {
        wanted = 4;
        c = byte & 0x07;
        smallest = 0x10000;
    } else {
        return std::nullopt; // a stray continuation byte or a lead byte no encoding uses
    }
    for (; length < wanted; ++length) {
        if (at + length >= utf8.size())
            return std::nullopt;
        auto next = static_cast<unsigned char>(utf8[at + length]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    if (c < smallest || !is_scalar_value(c))
        return std::nullopt;
    return c;
}

} // namespace

std::u16string to_utf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        size_t length = 0;
        char32_t c = decode_one(utf8, i, length).value_or(replacement_character);
        i += length;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::optional<std::u32string> utf8_code_points(std::string_view utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        size_t length = 0;
        auto c = decode_one(utf8, i, length);
        if (!c)
            return std::nullopt;
        out += *c;
        i += length;
    }
    return out;
}

bool is_utf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        size_t length = 0;
        if (!decode_one(bytes, i, length))
            return false;
        i += length;
    }
    return true;
}

std::string to_utf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        append_utf8(out, c);
    }
    return out;
}

void append_utf8(std::string& out, char32_t code)
{
    if (!is_scalar_value(code))
        code = replacement_character;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string utf8_of(char32_t code)
{
    std::string out;
    append_utf8(out, code);
    return out;
}

} // namespace kivo
