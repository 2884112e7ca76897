/*
 * Declares the two conversion calls and GetACP, together with the code-page identifiers (ANSI, OEM
 * and UTF-8), the flags those calls take, and the error code for text that a code page cannot
 * translate.
 */
#pragma once

// Conversions between the device's code pages and its UTF-16 text.

#include "platform/include/kernel/Errors.h"
#include "platform/include/kernel/Types.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr DWORD MB_PRECOMPOSED = 0x1;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
inline constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wide_length);
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int length, LPSTR narrow, int narrow_length,
    LPCSTR default_character, LPBOOL used_default);
UINT GetACP();
