/*
 * Provides the Win32 calls MultiByteToWideChar, WideCharToMultiByte and GetACP on top of the
 * current device's CodePages component. Each call checks its arguments, converts the whole input
 * in one go, and then hands the result to deliver, which either reports the size needed or copies
 * the result out. Every failure returns 0 and sets the last error; every success sets
 * ERROR_SUCCESS.
 */
#include "platform/include/storage/CodePageApi.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideCrt.h"
#include "platform/kernel/Device.h"
#include "platform/storage/CodePages.h"

#include <algorithm>
#include <cstring>

using namespace kivo;

namespace {

// Looked up on each call, so a page set through set_ansi_code_page applies to the very next
// conversion.
CodePages& pages()
{
    return Device::current().component<CodePages>();
}

int fail_zero(DWORD error)
{
    SetLastError(error);
    return 0;
}

// Hands the result to the caller: its size when asked with no room, else the copy when it fits.
template<typename Char>
int deliver(std::basic_string_view<Char> result, Char* output, int room)
{
    // Counts code units of the whole result: with a length of -1 the terminating zero is included,
    // so "ab" gives 3.
    int size = static_cast<int>(result.size());
    // A room of 0 is a size query, and the output pointer is not looked at.
    if (room == 0) {
        SetLastError(ERROR_SUCCESS);
        return size;
    }
    // Nothing is copied in part: a result of 5 units with room for 4 gives 0 and
    // ERROR_INSUFFICIENT_BUFFER, and the output is left untouched.
    if (!output || size > room)
        return fail_zero(ERROR_INSUFFICIENT_BUFFER);
    std::copy(result.begin(), result.end(), output);
    SetLastError(ERROR_SUCCESS);
    return size;
}

} // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wide_length)
{
    // A length of 0 is refused just as one below -1 is.
    if (!text || length == 0 || length < -1 || wide_length < 0)
        return fail_zero(ERROR_INVALID_PARAMETER);
    // A length of -1 takes the text with its terminating zero.
    size_t size = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    auto converted = pages().to_wide(code_page, std::string_view(text, size));
    // Null when the page has no iconv name or its converter could not be opened.
    if (!converted)
        return fail_zero(ERROR_INVALID_PARAMETER);
    // Without the flag, undecodable bytes simply come out as '?'.
    if (converted->replaced && (flags & MB_ERR_INVALID_CHARS))
        return fail_zero(ERROR_NO_UNICODE_TRANSLATION);
    return deliver(std::u16string_view(converted->text), wide, wide_length);
}

// The flags argument is ignored.
int WideCharToMultiByte(UINT code_page, DWORD, LPCWSTR text, int length, LPSTR narrow, int narrow_length,
    LPCSTR default_character, LPBOOL used_default)
{
    if (!text || length == 0 || length < -1 || narrow_length < 0)
        return fail_zero(ERROR_INVALID_PARAMETER);
    // UTF-8 holds every character: it takes no default character, as on the device.
    if (pages().actual(code_page) == CP_UTF8 && (default_character || used_default))
        return fail_zero(ERROR_INVALID_PARAMETER);
    size_t size = length == -1 ? wcslen(text) + 1 : static_cast<size_t>(length);
    // Only the first character of a given default is used.
    auto converted = pages().to_narrow(code_page, std::u16string_view(text, size), default_character ? *default_character : '?');
    if (!converted)
        return fail_zero(ERROR_INVALID_PARAMETER);
    // Set before delivery, so it is written even when the buffer then proves too small.
    if (used_default)
        *used_default = converted->replaced ? TRUE : FALSE;
    return deliver(std::string_view(converted->text), narrow, narrow_length);
}

UINT GetACP()
{
    return pages().ansi_code_page();
}
