/*
 * Implements the run-time's file-opening and wide-character stream calls on top of the device's
 * CrtStreams component. Both fopen forms end in the local open(), which passes the narrow mode to
 * CrtStreams and stores the platform error with SetLastError. The wide calls wrap the FILE in a
 * WideStream that is told whether the stream was opened in text mode, so one FILE can be read or
 * written as wide text. Narrow paths are first widened with the device's code pages.
 */
#include "platform/include/storage/CrtFileApi.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/storage/CodePages.h"
#include "platform/storage/CrtStreams.h"
#include "platform/storage/WideScanner.h"

#include <cerrno>

using namespace kivo;

namespace {

CrtStreams& streams()
{
    return Device::current().component<CrtStreams>();
}

FILE* open(std::u16string_view path, std::string_view mode)
{
    // SetLastError runs on success as well, taking whatever open left in error, so a successful
    // open clears an older failure.
    DWORD error = 0;
    FILE* stream = streams().open(path, mode, error);
    SetLastError(error);
    return stream;
}

WideStream wide(FILE* stream)
{
    // A FILE that CrtStreams did not open is reported as binary by is_text.
    return WideStream(stream, streams().is_text(stream));
}

} // namespace

FILE* _wfopen(const WCHAR* path, const WCHAR* mode)
{
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    // The mode goes to UTF-8 because CrtStreams reads its letters from a narrow string.
    return open(path, to_utf8(mode));
}

FILE* kivo_fopen(const char* path, const char* mode)
{
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    auto& device = Device::current();
    // A path the code pages cannot convert fails as EINVAL before anything is opened.
    auto wide_path = device.component<CodePages>().to_wide(0, path);
    if (!wide_path) {
        errno = EINVAL;
        return nullptr;
    }
    return open(wide_path->text, mode);
}

int vfwprintf(FILE* stream, const WCHAR* format, va_list arguments)
{
    std::u16string text = vformat_wide(format, arguments);
    // The count returned is in UTF-16 code units, and -1 means the put failed.
    return wide(stream).put(text) ? static_cast<int>(text.size()) : -1;
}

int fwprintf(FILE* stream, const WCHAR* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int result = vfwprintf(stream, format, arguments);
    va_end(arguments);
    return result;
}

int fwscanf(FILE* stream, const WCHAR* format, ...)
{
    auto reader = wide(stream);
    va_list arguments;
    va_start(arguments, format);
    int result = WideScanner(reader).scan(format, arguments);
    va_end(arguments);
    return result;
}

WCHAR* fgetws(WCHAR* buffer, int count, FILE* stream)
{
    if (!buffer || count <= 0)
        return nullptr;
    auto reader = wide(stream);
    int length = 0;
    // Stops one short of count to leave room for the terminator. For example, count 4 and input
    // "ab\ncd" give "ab\n".
    while (length < count - 1) {
        auto c = reader.get();
        if (!c)
            break;
        buffer[length++] = *c;
        if (*c == u'\n')
            break;
    }
    // End of stream before any character gives null and leaves the buffer untouched.
    if (length == 0)
        return nullptr;
    buffer[length] = 0;
    return buffer;
}

int fputws(const WCHAR* text, FILE* stream)
{
    // A null text and a failed put both give -1.
    return text && wide(stream).put(text) ? 0 : -1;
}
