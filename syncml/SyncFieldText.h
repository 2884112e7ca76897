#pragma once

// The engine's text fields: the 260-byte char fields of its own state and of the records it shares
// with the manager, each text cut to fit and ended by a zero.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

// Text into a field, cut to fit and ended; no text leaves the field empty. The bytes after the
// end stay as they were.
inline void CopyText(char (&field)[260], const char* text)
{
    size_t length = text ? strnlen(text, sizeof(field) - 1) : 0;
    if (length)
        std::memcpy(field, text, length);
    field[length] = 0;
}

// Text into a field of `size` bytes, cut to fit, with every byte after it zero.
inline void FillText(char* field, size_t size, std::string_view text)
{
    size_t length = std::min(text.size(), size - 1);
    std::fill(std::copy_n(text.data(), length, field), field + size, 0);
}

template<size_t N>
void FillText(char (&field)[N], std::string_view text)
{
    FillText(field, N, text);
}
