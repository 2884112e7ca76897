#pragma once

// A record's text as the handset libraries write it, read and written unit by unit, the high byte
// first, up to its zero unit or the end of its room: apart from the libraries' own helpers.

#include "libraries/phonedriver/PhoneDriver.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace handset::test {

inline std::u16string read_unicode(const WCHAR* field, size_t units)
{
    auto* bytes = reinterpret_cast<const unsigned char*>(field);
    std::u16string text;
    for (size_t i = 0; i < units && (bytes[2 * i] || bytes[2 * i + 1]); ++i)
        text += static_cast<char16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    return text;
}

// Writes the text and a zero unit into a field of `units`, cut to fit, the rest zeroed.
inline void write_unicode(WCHAR* field, size_t units, std::u16string_view text)
{
    auto* bytes = reinterpret_cast<unsigned char*>(field);
    std::fill_n(bytes, units * 2, 0);
    for (size_t i = 0; i < text.size() && i + 1 < units; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(text[i] >> 8);
        bytes[2 * i + 1] = static_cast<unsigned char>(text[i]);
    }
}

inline std::u16string text_of(const PhonebookField& field)
{
    return read_unicode(field.text, PHONEBOOK_TEXT_CHARS);
}

} // namespace handset::test
