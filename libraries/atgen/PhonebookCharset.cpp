/*
 * Translates between ATgen's charset numbers and their +CSCS names, and between UTF-16 phonebook
 * text and the bytes a phone uses in each charset. One table of names serves both lookups, so a
 * charset listed there can be both named and recognised. Text of a charset outside the table is
 * treated as raw GSM septets in both directions, and hexadecimal that fails to decode falls back
 * to Latin-1.
 */
#include "libraries/atgen/PhonebookCharset.h"

#include "libraries/atgen/ATgen.h"
#include "libraries/gsm/GsmAlphabet.h"
#include "libraries/gsm/HexText.h"
#include "libraries/zolcommon/ZolText.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <cctype>

namespace kivo::atgen {

namespace {

struct Name {
    int charset;
    const char* name;
};
constexpr Name names[] = {
    { ATGEN_CHARSET_UCS2, "UCS2" },
    { ATGEN_CHARSET_UTF8, "UTF-8" },
    { ATGEN_CHARSET_HEX, "HEX" },
    { ATGEN_CHARSET_GSM, "GSM" },
    { ATGEN_CHARSET_IRA, "IRA" },
};

} // namespace

const char* charset_name(int charset)
{
    for (auto& entry : names) {
        if (entry.charset == charset)
            return entry.name;
    }
    // An unknown charset is named "GSM", which matches the fallback of encode_phonebook_text
    // below.
    return "GSM";
}

std::optional<int> charset_of(std::string_view name)
{
    for (auto& entry : names) {
        // Case is ignored only on the reply's side: "ucs2" matches "UCS2", so the table's names
        // must stay upper case.
        if (name.size() == std::char_traits<char>::length(entry.name)
            && std::equal(name.begin(), name.end(), entry.name, [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }))
            return entry.charset;
    }
    return std::nullopt;
}

std::string encode_phonebook_text(int charset, std::u16string_view text)
{
    std::string out;
    switch (charset) {
    case ATGEN_CHARSET_UCS2:
        return HexText::encode_units(text);
    case ATGEN_CHARSET_UTF8:
        return to_utf8(text);
    case ATGEN_CHARSET_IRA:
        for (char16_t unit : text)
            out += unit < 0x80 ? static_cast<char>(unit) : '?';
        return out;
    }
    // HEX and every other charset, unknown included, take the GSM septets; HEX then writes each
    // septet as two hexadecimal digits.
    bool exact = true;
    auto septets = GsmAlphabet::encode(text, exact);
    if (charset == ATGEN_CHARSET_HEX)
        return HexText::encode(septets);
    return std::string(septets.begin(), septets.end());
}

std::u16string decode_phonebook_text(int charset, std::string_view text)
{
    switch (charset) {
    case ATGEN_CHARSET_UCS2:
        if (auto units = HexText::decode_units(text))
            return *units;
        return zol::latin1_to_utf16(text);
    case ATGEN_CHARSET_UTF8:
        return to_utf16(text);
    case ATGEN_CHARSET_HEX:
        if (auto septets = HexText::decode(text))
            return GsmAlphabet::decode(*septets);
        return zol::latin1_to_utf16(text);
    case ATGEN_CHARSET_IRA:
        return zol::latin1_to_utf16(text);
    }
    return GsmAlphabet::decode({ reinterpret_cast<const uint8_t*>(text.data()), text.size() });
}

} // namespace kivo::atgen
