#pragma once

// UTF-8 as the whole system reads and writes it: strictly (RFC 3629). An overlong form, an encoded
// surrogate, a value past U+10FFFF or a cut-short sequence is never taken for a character, so no
// line break, path separator or lone surrogate can be smuggled in as one. Kept apart from the rest
// of the kernel so that a library that needs only this links only this (kivo_utf8); the kernel's
// text header (WideText.h) hands it on to its many includers.

#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// Decodes strictly: every malformed sequence (overlong, surrogate, past U+10FFFF, cut short)
// becomes one U+FFFD.
std::u16string to_utf16(std::string_view utf8);
// The code points of well-formed UTF-8; none when any sequence is malformed.
std::optional<std::u32string> utf8_code_points(std::string_view utf8);
// Whether the bytes are well-formed UTF-8 throughout.
bool is_utf8(std::string_view bytes);

// Encodes UTF-16; a lone surrogate becomes U+FFFD.
std::string to_utf8(std::u16string_view);
// Appends one code point; a surrogate or a value past U+10FFFF, which no UTF-8 can carry, becomes
// U+FFFD.
void append_utf8(std::string& out, char32_t code);
std::string utf8_of(char32_t code);

} // namespace kivo
