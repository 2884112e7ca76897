#pragma once

// The text helpers behind ZolCommon's exports, for the library itself and for ATgen and Edgekit,
// which link it: reading and writing the big-endian Unicode form and 8-bit text within their room.

#include "platform/include/kernel/Types.h"

#include <string>
#include <string_view>
#include <vector>

namespace kivo::zol {

// Units of a Unicode text up to its zero unit.
size_t unicode_units(const unsigned char* text);
std::u16string read_unicode(const unsigned char* text);
// The same for text in a record's field of `room` units, which may fill it without a zero unit.
std::u16string read_unicode(const unsigned char* text, size_t room);
// Writes the text and a zero unit into `capacity` units, cut to fit (never after the first half
// of a surrogate pair); answers the units written. Nothing is written when capacity < 1.
int write_unicode(unsigned char* destination, int capacity, std::u16string_view text);

// The same for host-order text and for 8-bit text (bytes and a zero byte).
int write_wide(WCHAR* destination, int capacity, std::u16string_view text);
int write_bytes(char* destination, int capacity, std::string_view text);

// 8-bit text as ISO 8859-1, both ways; a unit past 0xFF becomes "?".
std::u16string latin1_to_utf16(std::string_view text);
std::string utf16_to_latin1(std::u16string_view text);

// The longest prefix of at most `units` units that does not end in the first half of a pair.
std::u16string_view cut_units(std::u16string_view text, size_t units);
// The longest prefix of at most `bytes` bytes that does not end inside a UTF-8 sequence.
std::string_view cut_utf8(std::string_view text, size_t bytes);

// The non-empty runs of text between any of the separator bytes.
std::vector<std::string_view> split_lines(std::string_view text, std::string_view separators);

// Whether every byte lies from "!" to "~" or is a space.
bool is_printable_ascii(std::string_view text);

} // namespace kivo::zol
