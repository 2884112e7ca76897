#pragma once

// The pieces of vObject text that ZolCommon's readers and writers share.

#include <optional>
#include <string>
#include <string_view>

namespace kivo::zol {

// One property line: its raw value and what its parameters say about decoding it.
struct PropertyLine {
    std::string value;
    bool quoted_printable = false;
    std::string charset;
};

// The line's property when its name (compared without regard to case) is followed by ":" or by
// parameters; the value ends at the line end.
std::optional<PropertyLine> parse_property(std::string_view line, std::string_view name);
// The value as text: quoted-printable undone, then UTF-8 when the charset says so (or, without a
// charset, when the bytes are UTF-8), else ISO 8859-1.
std::u16string decode_property_value(const PropertyLine&);

// "NAME" separator value suffix CR LF; a value beyond printable ASCII goes as quoted-printable
// UTF-8 with its parameters after the name.
std::string property_line(std::string_view name, std::u16string_view value, std::string_view separator, std::string_view suffix);
// Appends the text and a zero byte after it when both fit the capacity; false (nothing written)
// otherwise.
bool append_text(char* buffer, int* length, int capacity, std::string_view text);

std::string decode_quoted_printable(std::string_view text);
// Every byte outside printable ASCII, and "=", as "=XX".
std::string encode_quoted_printable(std::string_view bytes);

} // namespace kivo::zol
