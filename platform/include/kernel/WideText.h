#pragma once

#include "platform/include/kernel/Types.h"
#include "platform/include/kernel/Utf8.h"

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// Bytes in a character set named as iconv names it (a declared CHARSET the device has no code page
// for); a byte that forms no character becomes '?'. Null when iconv does not know the set.
std::optional<std::u16string> named_set_to_utf16(const std::string& charset, std::string_view bytes);

// Case folding as the device compares names: ASCII and the Latin-1 letters.
char16_t fold_case(char16_t);
char16_t upper_case(char16_t);
bool equals_ignoring_case(std::u16string_view, std::u16string_view);
int compare_ignoring_case(std::u16string_view, std::u16string_view);

// printf-style formatting with the device's conventions: in a wide format %s and %c take wide
// text and %S, %hs and %hc narrow text; %ls and %lc are wide too. Widths, precisions, flags and
// the length prefixes h, l, ll, I64 and z are understood.
std::u16string vformat_wide(const char16_t* format, va_list);
std::u16string format_wide(const char16_t* format, ...);

} // namespace kivo
