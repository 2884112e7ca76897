/*
 * Provides text helpers for char16_t: case mapping limited to ASCII and Latin-1, case-insensitive
 * comparison, a printf-style formatter that produces UTF-16, and conversion from a named character
 * set through iconv. vformat_wide parses each conversion into a Spec and reads its argument with
 * the device's sizes, where long is an int. integer_text builds the digits and pad applies the
 * width. Floating-point conversions are rebuilt as a narrow format and handed to snprintf.
 */
#include "platform/include/kernel/WideText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <optional>

namespace kivo {

char16_t fold_case(char16_t c)
{
    // ASCII A to Z and Latin-1 0xC0 to 0xDE, except 0xD7, move down to their lowercase forms by
    // adding 0x20. Every other unit is returned unchanged.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 0x20);
    return c;
}

char16_t upper_case(char16_t c)
{
    // This is the inverse range. 0xF7 is left out, and 0xFF, which has no Latin-1 capital, lies
    // outside it.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 0x20);
    return c;
}

int compare_ignoring_case(std::u16string_view a, std::u16string_view b)
{
    // Folded units are compared up to the shorter length. After that the shorter string sorts
    // first, so "ab" comes before "ABC".
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = fold_case(a[i]);
        char16_t y = fold_case(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool equals_ignoring_case(std::u16string_view a, std::u16string_view b)
{
    // Differing lengths answer false before any unit is compared.
    return a.size() == b.size() && compare_ignoring_case(a, b) == 0;
}

namespace {

// Holds one parsed conversion: the flags, width and precision (-1 meaning none given) and the
// length modifier.
struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = -1;
    int precision = -1;
    enum class Length {
        Default,
        Short,
        Char,
        Long,
        LongLong,
        Size,
    } length
        = Length::Default;
};

void pad(std::u16string& out, std::u16string_view body, const Spec& spec, bool numeric)
{
    // Padding is the width minus the body's length, or zero when the body is already as wide.
    int padding = spec.width > static_cast<int>(body.size()) ? spec.width - static_cast<int>(body.size()) : 0;
    if (spec.left) {
        out += body;
        out.append(padding, u' ');
        return;
    }
    // Left alignment is handled first and wins. Zeros are used only for numbers with no precision
    // given. "%#08x" of 0x1f gives "0x" + "0000" + "1f".
    if (spec.zero && numeric && spec.precision < 0) {
        // Zeros go after the sign or the 0x prefix.
        size_t prefix = 0;
        if (!body.empty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' '))
            prefix = 1;
        if (body.size() >= prefix + 2 && body[prefix] == u'0' && (body[prefix + 1] == u'x' || body[prefix + 1] == u'X'))
            prefix += 2;
        out += body.substr(0, prefix);
        out.append(padding, u'0');
        out += body.substr(prefix);
        return;
    }
    out.append(padding, u' ');
    out += body;
}

std::u16string integer_text(unsigned long long magnitude, bool negative, int base, bool upper, const Spec& spec)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::u16string text;
    do {
        // Digits come least significant first, each inserted at the front.
        text.insert(text.begin(), static_cast<char16_t>(digits[magnitude % base]));
        magnitude /= base;
    } while (magnitude);
    if (spec.precision >= 0) {
        // A precision of 0 with the value 0 prints no digits, so "%.0d" of 0 leaves only padding.
        if (spec.precision == 0 && text == u"0")
            text.clear();
        while (static_cast<int>(text.size()) < spec.precision)
            text.insert(text.begin(), u'0');
    }
    std::u16string prefix;
    if (negative)
        prefix = u"-";
    else if (spec.plus && base == 10)
        prefix = u"+";
    else if (spec.space && base == 10)
        prefix = u" ";
    // With #, 0x is added only for nonzero hex values.
    if (spec.alternate && base == 16 && !text.empty() && text != u"0")
        prefix += upper ? u"0X" : u"0x";
    // With # in octal, a leading 0 is ensured, even when precision emptied the digits: "%#.0o" of
    // 0 gives "0".
    if (spec.alternate && base == 8 && (text.empty() || text[0] != u'0'))
        prefix += u"0";
    return prefix + text;
}

} // namespace

std::u16string vformat_wide(const char16_t* format, va_list arguments)
{
    std::u16string out;
    va_list args;
    // Works on a copy so the caller's list is not advanced. The copy is released by the va_end at
    // the end.
    va_copy(args, arguments);
    // A null format gives an empty text.
    for (const char16_t* p = format; p && *p; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == u'%') {
            out += u'%';
            continue;
        }
        Spec spec;
        // Flags may come in any order and may repeat.
        for (;; ++p) {
            if (*p == u'-')
                spec.left = true;
            else if (*p == u'+')
                spec.plus = true;
            else if (*p == u' ')
                spec.space = true;
            else if (*p == u'#')
                spec.alternate = true;
            else if (*p == u'0')
                spec.zero = true;
            else
                break;
        }
        if (*p == u'*') {
            spec.width = va_arg(args, int);
            // A negative '*' width means left alignment with the width's absolute value. A
            // negative '*' precision fails every precision >= 0 test, so it counts as none.
            if (spec.width < 0) {
                spec.left = true;
                spec.width = -spec.width;
            }
            ++p;
        } else if (*p >= u'0' && *p <= u'9') {
            spec.width = 0;
            while (*p >= u'0' && *p <= u'9')
                spec.width = spec.width * 10 + (*p++ - u'0');
        }
        if (*p == u'.') {
            ++p;
            spec.precision = 0;
            if (*p == u'*') {
                spec.precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9')
                    spec.precision = spec.precision * 10 + (*p++ - u'0');
            }
        }
        if (*p == u'h') {
            ++p;
            spec.length = Spec::Length::Short;
            if (*p == u'h') {
                ++p;
                spec.length = Spec::Length::Char;
            }
        } else if (*p == u'l') {
            ++p;
            spec.length = Spec::Length::Long;
            if (*p == u'l') {
                ++p;
                spec.length = Spec::Length::LongLong;
            }
        } else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') {
            p += 3;
            spec.length = Spec::Length::LongLong;
        } else if (*p == u'z' || *p == u'I') {
            ++p;
            spec.length = Spec::Length::Size;
        }
        // A format that ends inside a conversion stops the output there and drops the partial
        // conversion.
        if (!*p)
            break;

        char16_t conversion = *p;
        switch (conversion) {
        case u'd':
        case u'i': {
            long long value;
            if (spec.length == Spec::Length::LongLong)
                value = va_arg(args, long long);
            else if (spec.length == Spec::Length::Size)
                value = va_arg(args, intptr_t);
            else
                value = va_arg(args, int); // long is 32 bits on the device
            // h and hh truncate after the argument is read as int, so %hd of 70000 gives 4464.
            if (spec.length == Spec::Length::Short)
                value = static_cast<short>(value);
            else if (spec.length == Spec::Length::Char)
                value = static_cast<signed char>(value);
            // The magnitude is negated in unsigned arithmetic, so the smallest long long needs no
            // signed negation.
            unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
            pad(out, integer_text(magnitude, value < 0, 10, false, spec), spec, true);
            break;
        }
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            unsigned long long value;
            if (spec.length == Spec::Length::LongLong)
                value = va_arg(args, unsigned long long);
            else if (spec.length == Spec::Length::Size)
                value = va_arg(args, uintptr_t);
            else
                value = va_arg(args, unsigned int);
            if (spec.length == Spec::Length::Short)
                value = static_cast<unsigned short>(value);
            else if (spec.length == Spec::Length::Char)
                value = static_cast<unsigned char>(value);
            int base = conversion == u'u' ? 10 : conversion == u'o' ? 8
                                                                    : 16;
            pad(out, integer_text(value, false, base, conversion == u'X', spec), spec, true);
            break;
        }
        case u'p': {
            auto value = reinterpret_cast<uintptr_t>(va_arg(args, void*));
            Spec hex = spec;
            // Pointers show at least 8 uppercase hex digits, so 0x1234 prints as 00001234. Width
            // and flags still come from the caller's spec.
            hex.precision = 8;
            pad(out, integer_text(value, false, 16, true, hex), spec, true);
            break;
        }
        case u'c':
        case u'C': {
            int value = va_arg(args, int);
            // In this wide formatter, %c and %s take wide arguments and %C and %S take narrow
            // ones. h always forces narrow, and l always forces wide.
            bool narrow = spec.length == Spec::Length::Short || (conversion == u'C' && spec.length != Spec::Length::Long);
            // A narrow character is read as one byte, so it maps to U+0000 through U+00FF.
            char16_t c = narrow ? static_cast<char16_t>(static_cast<unsigned char>(value)) : static_cast<char16_t>(value);
            pad(out, std::u16string_view(&c, 1), spec, false);
            break;
        }
        case u's':
        case u'S': {
            bool narrow = spec.length == Spec::Length::Short || (conversion == u'S' && spec.length != Spec::Length::Long);
            std::u16string text;
            if (narrow) {
                const char* value = va_arg(args, const char*);
                // Narrow strings are decoded as UTF-8 by to_utf16. A null pointer of either width
                // prints "(null)".
                text = value ? to_utf16(value) : u"(null)";
            } else {
                const char16_t* value = va_arg(args, const char16_t*);
                text = value ? std::u16string(value) : u"(null)";
            }
            // Precision cuts the string in UTF-16 units, after decoding.
            if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < text.size())
                text.resize(spec.precision);
            pad(out, text, spec, false);
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G': {
            double value = va_arg(args, double);
            // The narrow format is rebuilt from the parsed spec. No length modifier is needed
            // because float arguments arrive promoted to double.
            std::string narrow_format = "%";
            if (spec.left)
                narrow_format += '-';
            if (spec.plus)
                narrow_format += '+';
            if (spec.space)
                narrow_format += ' ';
            if (spec.alternate)
                narrow_format += '#';
            if (spec.zero)
                narrow_format += '0';
            if (spec.width >= 0)
                narrow_format += std::to_string(spec.width);
            if (spec.precision >= 0)
                narrow_format += "." + std::to_string(spec.precision);
            narrow_format += static_cast<char>(conversion);
            char buffer[512];
            // Output past 511 bytes is cut by snprintf to fit the buffer.
            std::snprintf(buffer, sizeof buffer, narrow_format.c_str(), value);
            out += to_utf16(buffer);
            break;
        }
        default:
            // Unknown conversions are copied as they stand, so a mistake shows in the output.
            out += u'%';
            out += conversion;
            break;
        }
    }
    va_end(args);
    return out;
}

std::u16string format_wide(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string result = vformat_wide(format, args);
    va_end(args);
    return result;
}

std::optional<std::u16string> named_set_to_utf16(const std::string& charset, std::string_view bytes)
{
    // Converts from the named set to little-endian UTF-16. A set iconv does not know answers none.
    iconv_t converter = iconv_open("UTF-16LE", charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::u16string text;
    // The input is copied because iconv advances a non-const char pointer through it.
    std::string input(bytes);
    char* in = input.data();
    size_t in_left = input.size();
    while (in_left > 0) {
        char chunk[256];
        char* out = chunk;
        size_t out_left = sizeof(chunk);
        size_t result = iconv(converter, &in, &in_left, &out, &out_left);
        // Each pair of output bytes is assembled little-endian into one unit. E2BIG only means the
        // 256-byte chunk filled, so the loop goes on.
        for (char* unit = chunk; unit + 1 < out; unit += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(unit[0]) | static_cast<unsigned char>(unit[1]) << 8);
        // An invalid or cut-short sequence, including one at the very end, gives '?' and skips one
        // byte. The converter's shift state is then reset.
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // No character here: a '?' for the byte, and on after it.
            text += u'?';
            ++in;
            --in_left;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(converter);
    return text;
}

} // namespace kivo
