// What ZolCommon gives the modules of the device: log lines, the temporary folder, free space and
// the phone's features.

#include "libraries/phonedriver/PhoneDriver.h"
#include "libraries/zolcommon/ZolCommon.h"
#include "libraries/zolcommon/ZolText.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

std::string format_line(const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    // The debug output keeps lines; the formats of the modules end theirs with a line end.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

void write_line(const std::string& line)
{
    OutputDebugString(kivo::zol::latin1_to_utf16(line).c_str());
}

// The folder of the path: the text up to its last backslash (the path itself when it has none).
std::u16string folder_of(const WCHAR* path)
{
    std::u16string text(path);
    size_t slash = text.find_last_of(u"\\/");
    return slash == std::u16string::npos ? text : text.substr(0, slash + 1);
}

bool free_bytes(const std::u16string& path, ULONGLONG& bytes)
{
    ULARGE_INTEGER available {};
    if (!GetDiskFreeSpaceEx(path.c_str(), &available, nullptr, nullptr))
        return false;
    bytes = available.QuadPart;
    return true;
}

} // namespace

void smprintf(int logContext, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = format_line(format, args);
    va_end(args);
    std::string_view module = LogContextModule(logContext);
    write_line(module.empty() ? text : std::string(module) + ": " + text);
}

void dbgprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = format_line(format, args);
    va_end(args);
    write_line(text);
}

DWORD ZOLGetTempPath(DWORD capacity, WCHAR* buffer)
{
    static constexpr std::u16string_view folder = u"\\Temp\\";
    if (capacity <= folder.size())
        return static_cast<DWORD>(folder.size() + 1);
    folder.copy(buffer, folder.size());
    buffer[folder.size()] = 0;
    return static_cast<DWORD>(folder.size());
}

int IsPhoneFeatureAvailable(const PhoneInfoRecord* phone, int feature)
{
    if (!phone || feature < 0 || feature >= PHONE_FEATURE_COUNT)
        return 0;
    return phone->features[feature] != 0 ? 1 : 0;
}

int CheckDiskSpace(const WCHAR* path, DWORD bytes, int isFile)
{
    ULONGLONG available = 0;
    return free_bytes(isFile ? folder_of(path) : std::u16string(path), available) && available >= bytes ? 1 : 0;
}

int GetDiskFreeSize(const WCHAR* path, DWORD* high, DWORD* low)
{
    ULONGLONG available = 0;
    bool known = free_bytes(path, available);
    *high = static_cast<DWORD>(available >> 32);
    *low = static_cast<DWORD>(available);
    return known ? 1 : 0;
}
