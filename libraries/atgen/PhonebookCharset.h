#pragma once

// Phonebook text in the character sets of +CSCS (3GPP TS 27.007 5.5): "UCS2" (four hexadecimal
// digits per UTF-16 unit), "UTF-8", "HEX" (two hexadecimal digits per septet of the GSM alphabet),
// "GSM" (the septets themselves) and "IRA" (ASCII).

#include <optional>
#include <string>
#include <string_view>

namespace kivo::atgen {

// The name +CSCS uses for a charset, and the charset of a name (none for one ATgen does not use).
const char* charset_name(int charset);
std::optional<int> charset_of(std::string_view name);

// Text as it goes between the quotes of a phonebook command.
std::string encode_phonebook_text(int charset, std::u16string_view text);
// Text as a phone sent it; hexadecimal that does not decode is taken as it came.
std::u16string decode_phonebook_text(int charset, std::string_view text);

} // namespace kivo::atgen
