/*
 * Implements fwscanf over a WideStream. scan walks the format one character at a time, matches
 * blanks and literals against the stream, and handles each % conversion by reading units with get
 * and giving back the one unit read too far with unget. Values go out through the va_list in
 * order; a conversion marked * reads but takes no argument and counts nothing. The result counts
 * stored values, and is -1 only when the input ends before any conversion has read anything.
 */
#include "platform/storage/WideScanner.h"

#include "platform/kernel/Device.h"

#include <cstdint>
#include <string>

namespace kivo {

namespace {

bool is_blank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// The digit's value in base, or -1: a character that is no digit keeps a value larger than any
// base up to 16, so it fails the same test as a digit too large for its base, such as '8' in base
// 8.
int digit_value(char16_t c, int base)
{
    int value = 99;
    if (c >= u'0' && c <= u'9')
        value = c - u'0';
    else if (c >= u'a' && c <= u'f')
        value = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        value = c - u'A' + 10;
    return value < base ? value : -1;
}

enum class Size {
    Short,
    Normal,
    Wide64,
};

} // namespace

int WideScanner::scan(const char16_t* format, va_list arguments)
{
    int stored = 0;
    bool converted_any = false;
    // Leaves the stream at the first non-blank by giving it back; false when the input ends among
    // blanks.
    auto skip_blanks = [&] {
        while (auto c = m_stream.get()) {
            if (!is_blank(*c)) {
                m_stream.unget();
                return true;
            }
        }
        return false;
    };
    auto input_ended = [&] { return converted_any ? stored : -1; };

    for (const char16_t* f = format; *f; ++f) {
        if (is_blank(*f)) {
            skip_blanks();
            continue;
        }
        // A lone character, or the second % of %%, must match the next input unit exactly; a
        // mismatch is given back and ends the scan with what was stored so far.
        if (*f != u'%' || f[1] == u'%') {
            if (*f == u'%')
                ++f;
            auto c = m_stream.get();
            if (!c)
                return input_ended();
            if (*c != *f) {
                m_stream.unget();
                return stored;
            }
            continue;
        }
        ++f;
        bool suppress = *f == u'*';
        if (suppress)
            ++f;
        // A width of 0 means none was given: %c then takes one unit, while %s and the integers run
        // as far as their characters go.
        size_t width = 0;
        while (*f >= u'0' && *f <= u'9')
            width = width * 10 + (*f++ - u'0');
        Size size = Size::Normal;
        bool narrow = false;
        // h makes %c and %s narrow as well as shortening integers; a bare l keeps the 32-bit size.
        if (*f == u'h') {
            size = Size::Short;
            narrow = true;
            ++f;
        } else if (f[0] == u'l' && f[1] == u'l') {
            size = Size::Wide64;
            f += 2;
        } else if (f[0] == u'I' && f[1] == u'6' && f[2] == u'4') {
            size = Size::Wide64;
            f += 3;
        } else if (*f == u'l') {
            ++f;
        }
        char16_t conversion = *f;
        if (conversion == u'S' || conversion == u'C') {
            narrow = true;
            conversion = conversion == u'S' ? u's' : u'c';
        }
        switch (conversion) {
        case u'c': {
            // %c skips no blanks and writes no terminator; input that ends partway stores what it
            // got, then stops the scan.
            size_t count = width ? width : 1;
            std::u16string text;
            while (text.size() < count) {
                auto c = m_stream.get();
                if (!c)
                    break;
                text += *c;
            }
            if (text.empty())
                return input_ended();
            if (!suppress) {
                if (narrow) {
                    auto* out = va_arg(arguments, char*);
                    for (char16_t c : text)
                        *out++ = static_cast<char>(c);
                } else {
                    auto* out = va_arg(arguments, char16_t*);
                    for (char16_t c : text)
                        *out++ = c;
                }
                ++stored;
            }
            converted_any = true;
            if (text.size() < count)
                return stored;
            break;
        }
        case u's': {
            if (!skip_blanks())
                return input_ended();
            std::u16string text;
            // Reads until a blank, the width or the end of input; a blank is given back for the
            // format's next step.
            while (!width || text.size() < width) {
                auto c = m_stream.get();
                if (!c)
                    break;
                if (is_blank(*c)) {
                    m_stream.unget();
                    break;
                }
                text += *c;
            }
            if (!suppress) {
                if (narrow) {
                    auto* out = va_arg(arguments, char*);
                    for (char16_t c : text)
                        *out++ = static_cast<char>(c);
                    *out = 0;
                } else {
                    auto* out = va_arg(arguments, char16_t*);
                    for (char16_t c : text)
                        *out++ = c;
                    *out = 0;
                }
                ++stored;
            }
            converted_any = true;
            break;
        }
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            if (!skip_blanks())
                return input_ended();
            // Only x, X and o change the base; every other integer conversion reads decimal.
            int base = conversion == u'x' || conversion == u'X' ? 16 : (conversion == u'o' ? 8 : 10);
            size_t limit = width ? width : SIZE_MAX;
            size_t taken = 0;
            bool negative = false;
            uint64_t value = 0;
            size_t digits = 0;
            auto c = m_stream.get();
            // The sign counts toward the width: with %3d, "-1234" gives -12.
            if (c && (*c == u'-' || *c == u'+') && taken < limit) {
                negative = *c == u'-';
                ++taken;
                c = m_stream.get();
            }
            while (c && taken < limit && digit_value(*c, base) >= 0) {
                value = value * base + digit_value(*c, base);
                ++digits;
                ++taken;
                c = m_stream.get();
            }
            // c is the unit after the last one taken, read by the loop; it goes back so the
            // format's next step sees it.
            if (c)
                m_stream.unget();
            if (digits == 0)
                return c ? stored : input_ended();
            // Negation wraps in 64 bits and the store keeps the low bits, so "-5" with %d stores
            // 0xFFFFFFFB, which is -5 as a 32-bit int.
            if (negative)
                value = 0 - value;
            if (!suppress) {
                if (size == Size::Short)
                    *va_arg(arguments, uint16_t*) = static_cast<uint16_t>(value);
                else if (size == Size::Wide64)
                    *va_arg(arguments, uint64_t*) = value;
                else
                    *va_arg(arguments, uint32_t*) = static_cast<uint32_t>(value);
                ++stored;
            }
            converted_any = true;
            break;
        }
        default:
            // FIXME: no program reads other conversions yet; stop loudly rather than misread.
            Device::current().write_debug(u"fwscanf: unsupported conversion\r\n");
            return stored;
        }
    }
    return stored;
}

} // namespace kivo
