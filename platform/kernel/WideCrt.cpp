/*
 * Implements the device's wide-character C run-time on char16_t text, with `long` kept at 32 bits
 * as on the device. String copy, compare and search work on 16-bit units, and case mapping goes
 * through the kivo helpers. The integer readers share parse_unsigned, which reports sign and
 * overflow so that each caller can clamp or wrap as the device's run-time does. The printf family
 * formats with vformat_wide. _localtime64 converts through the kernel's FileTimeToLocalFileTime so
 * its fields match the kernel's view. Its result lives in a per-thread buffer that the next call
 * on the same thread overwrites.
 */
#include "platform/include/kernel/WideCrt.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <locale.h>
#include <time.h>

size_t wcslen(const WCHAR* text)
{
    return std::char_traits<char16_t>::length(text);
}

WCHAR* wcscpy(WCHAR* destination, const WCHAR* source)
{
    // The +1 copies the terminator as well. char_traits::copy needs the two ranges not to overlap.
    std::char_traits<char16_t>::copy(destination, source, wcslen(source) + 1);
    return destination;
}

WCHAR* wcsncpy(WCHAR* destination, const WCHAR* source, size_t count)
{
    size_t i = 0;
    // Copies at most count units and fills the rest with zeros. A source of count or more units
    // leaves the destination unterminated, as in the C run-time.
    for (; i < count && source[i]; ++i)
        destination[i] = source[i];
    for (; i < count; ++i)
        destination[i] = 0;
    return destination;
}

WCHAR* wcscat(WCHAR* destination, const WCHAR* source)
{
    wcscpy(destination + wcslen(destination), source);
    return destination;
}

WCHAR* wcsncat(WCHAR* destination, const WCHAR* source, size_t count)
{
    WCHAR* end = destination + wcslen(destination);
    size_t i = 0;
    for (; i < count && source[i]; ++i)
        end[i] = source[i];
    // A terminator is always written after the appended units, so destination needs room for count
    // + 1 more units.
    end[i] = 0;
    return destination;
}

int wcscmp(const WCHAR* a, const WCHAR* b)
{
    for (; *a && *a == *b; ++a, ++b) { }
    // Units are compared as unsigned 16-bit values, so the order is by code unit and not by any
    // locale.
    return *a == *b ? 0 : (*a < *b ? -1 : 1);
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count)
{
    // Stops at the first difference or at a terminator both strings share. A count of 0 answers 0.
    for (size_t i = 0; i < count; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (!a[i])
            return 0;
    }
    return 0;
}

int _wcsicmp(const WCHAR* a, const WCHAR* b)
{
    return kivo::compare_ignoring_case(a, b);
}

int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count)
{
    // Each side is first cut to count units, so "abcd" and "ABCx" compare equal with a count of 3.
    std::u16string_view x(a, std::min(wcslen(a), count));
    std::u16string_view y(b, std::min(wcslen(b), count));
    return kivo::compare_ignoring_case(x, y);
}

const WCHAR* wcschr(const WCHAR* text, WCHAR c)
{
    // The terminator itself can be found: searching for 0 returns a pointer to the end of the
    // string.
    for (;; ++text) {
        if (*text == c)
            return text;
        if (!*text)
            return nullptr;
    }
}

WCHAR* wcschr(WCHAR* text, WCHAR c)
{
    return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(text), c));
}

const WCHAR* wcsrchr(const WCHAR* text, WCHAR c)
{
    const WCHAR* found = nullptr;
    // Keeps the last match seen before the terminator. Searching for 0 returns the terminator.
    for (;; ++text) {
        if (*text == c)
            found = text;
        if (!*text)
            return found;
    }
}

WCHAR* wcsrchr(WCHAR* text, WCHAR c)
{
    return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(text), c));
}

const WCHAR* wcsstr(const WCHAR* haystack, const WCHAR* needle)
{
    // An empty needle is found at position 0, so the haystack itself is returned.
    auto position = std::u16string_view(haystack).find(needle);
    return position == std::u16string_view::npos ? nullptr : haystack + position;
}

WCHAR* wcsstr(WCHAR* haystack, const WCHAR* needle)
{
    return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(haystack), needle));
}

WCHAR* _wcsupr(WCHAR* text)
{
    for (WCHAR* p = text; *p; ++p)
        *p = kivo::upper_case(*p);
    return text;
}

WCHAR* _wcslwr(WCHAR* text)
{
    // fold_case maps only ASCII and Latin-1 capitals, so other scripts pass through unchanged.
    for (WCHAR* p = text; *p; ++p)
        *p = kivo::fold_case(*p);
    return text;
}

WCHAR towupper(WCHAR c)
{
    return kivo::upper_case(c);
}

WCHAR towlower(WCHAR c)
{
    return kivo::fold_case(c);
}

int iswdigit(WCHAR c)
{
    return c >= u'0' && c <= u'9';
}

int iswspace(WCHAR c)
{
    // Counts the space, tab through carriage return (0x09 to 0x0D) and the ideographic space
    // U+3000.
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x3000;
}

int iswalpha(WCHAR c)
{
    // Besides ASCII, counts letters from 0xC0 to 0x24F, leaving out the multiplication and
    // division signs at 0xD7 and 0xF7.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

namespace {

int digit_value(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    // 99 is above every base, so any non-digit ends the digit loop whatever the base.
    return 99;
}

// Parses like the C run-time: blanks, a sign, an optional 0x for base 16 (or base 0), digits.
unsigned long long parse_unsigned(const WCHAR* text, WCHAR** end, int base, bool& negative, bool& overflow)
{
    const WCHAR* p = text;
    while (iswspace(*p))
        ++p;
    negative = false;
    overflow = false;
    if (*p == u'+' || *p == u'-')
        negative = *p++ == u'-';
    // The 0x prefix is only taken when a hex digit follows it. "0xg" in base 16 parses as 0 and
    // stops at the 'x'.
    if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && digit_value(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        // With base 0, a leading 0 selects octal. A lone "0" is then read as one octal digit with
        // the value 0.
        base = p[0] == u'0' ? 8 : 10;
    }
    unsigned long long value = 0;
    const WCHAR* digits = p;
    for (; digit_value(*p) < base; ++p) {
        unsigned long long next = value * base + digit_value(*p);
        // Dividing back gives value only when value * base + digit did not wrap in 64 bits. Once
        // set, overflow stays set while the remaining digits are still consumed.
        if (next / base != value)
            overflow = true;
        value = next;
    }
    if (end)
        *end = const_cast<WCHAR*>(p == digits ? text : p);
    return value;
}

} // namespace

long wcstol(const WCHAR* text, WCHAR** end, int base)
{
    bool negative;
    bool overflow;
    unsigned long long magnitude = parse_unsigned(text, end, base, negative, overflow);
    // long is 32 bits on the device.
    if (overflow || magnitude > (negative ? 0x80000000ULL : 0x7FFFFFFFULL))
        return negative ? INT32_MIN : INT32_MAX;
    // For negatives, magnitude 0x80000000 becomes -2147483648, the smallest 32-bit value.
    return negative ? -static_cast<long long>(magnitude) : static_cast<long>(magnitude);
}

unsigned long wcstoul(const WCHAR* text, WCHAR** end, int base)
{
    bool negative;
    bool overflow;
    unsigned long long magnitude = parse_unsigned(text, end, base, negative, overflow);
    // Anything past 32 bits clamps to 0xFFFFFFFF.
    if (overflow || magnitude > 0xFFFFFFFFULL)
        return 0xFFFFFFFFUL;
    auto value = static_cast<uint32_t>(magnitude);
    // A minus sign negates in 32 bits, as strtoul does, so "-1" gives 0xFFFFFFFF.
    return negative ? static_cast<uint32_t>(0U - value) : value;
}

int _wtoi(const WCHAR* text)
{
    // Like the device's: no overflow clamping, the value wraps in 32 bits.
    bool negative;
    bool overflow;
    unsigned long long magnitude = parse_unsigned(text, nullptr, 10, negative, overflow);
    // Keeps only the low 32 bits, so "4294967297" (0x100000001) gives 1.
    auto value = static_cast<uint32_t>(magnitude);
    return static_cast<int>(negative ? 0U - value : value);
}

long _wtol(const WCHAR* text)
{
    // int and long are both 32 bits on the device, so _wtol shares _wtoi's wrapping.
    return _wtoi(text);
}

WCHAR* _ltow(long value, WCHAR* buffer, int radix)
{
    std::u16string text;
    // Only radix 10 shows a minus sign. Other radices show the 32-bit pattern, so -1 in radix 16
    // gives "ffffffff".
    bool negative = radix == 10 && value < 0;
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<uint32_t>(value);
    do {
        // Each remainder picks a digit from the table, least significant first, and the digit is
        // inserted at the front.
        text.insert(text.begin(), static_cast<WCHAR>("0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % radix]));
        magnitude /= radix;
    } while (magnitude);
    if (negative)
        text.insert(text.begin(), u'-');
    // buffer must hold the digits, any sign and the terminator: up to 33 units for 0xFFFFFFFF in
    // radix 2.
    wcscpy(buffer, text.c_str());
    return buffer;
}

WCHAR* _itow(int value, WCHAR* buffer, int radix)
{
    return _ltow(value, buffer, radix);
}

int vswprintf(WCHAR* buffer, const WCHAR* format, va_list args)
{
    // No buffer size is given, so the whole text and its terminator are written. The count
    // returned leaves out the terminator.
    std::u16string text = kivo::vformat_wide(format, args);
    wcscpy(buffer, text.c_str());
    return static_cast<int>(text.size());
}

int swprintf(WCHAR* buffer, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = vswprintf(buffer, format, args);
    va_end(args);
    return result;
}

int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args)
{
    std::u16string text = kivo::vformat_wide(format, args);
    // When the text is too long, exactly count units are copied with no terminator, and -1 is
    // returned.
    if (text.size() > count) {
        std::char_traits<char16_t>::copy(buffer, text.data(), count);
        return -1;
    }
    std::char_traits<char16_t>::copy(buffer, text.data(), text.size());
    // An exact fit (size equal to count) writes no terminator and returns count.
    if (text.size() < count)
        buffer[text.size()] = 0;
    return static_cast<int>(text.size());
}

int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = _vsnwprintf(buffer, count, format, args);
    va_end(args);
    return result;
}

int wsprintf(WCHAR* buffer, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = vswprintf(buffer, format, args);
    va_end(args);
    return result;
}

namespace {

// The device's run-time converts moments from 1970 to the last second of 3000, UTC.
constexpr __time64_t last_convertible_time = 32535215999;
constexpr int64_t seconds_from_1601_to_1970 = 11644473600LL;
constexpr int64_t filetime_per_second = 10'000'000LL;

// The device's time zone as the run-time names it (the zone's standard name) and its offset
// east of UTC in seconds.
struct DeviceZone {
    std::string name;
    long offset;
};

DeviceZone device_zone()
{
    // Bias is in minutes west of UTC, so it is negated and multiplied by 60: a Bias of -480 gives
    // 28800 seconds (UTC+8).
    TIME_ZONE_INFORMATION zone {};
    GetTimeZoneInformation(&zone);
    return { kivo::to_utf8(zone.StandardName), -static_cast<long>(zone.Bias) * 60 };
}

// Each simulated thread runs on a host thread of its own, so this is the thread's own result.
struct LocalTimeResult {
    struct tm fields { };
    std::string zone;
};
thread_local LocalTimeResult t_local_time;

int day_of_year(const SYSTEMTIME& fields)
{
    static constexpr int before_month[] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 };
    int year = fields.wYear;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // tm_yday counts from 0. For 2008-03-01 it is 59 + 1 (leap year, past February) + 1 - 1 = 60.
    return before_month[fields.wMonth - 1] + (leap && fields.wMonth > 2 ? 1 : 0) + fields.wDay - 1;
}

locale_t c_locale()
{
    // Created once on the first call and then shared. strftime_l uses it so that the host's locale
    // does not change day and month names.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

} // namespace

struct tm* _localtime64(const __time64_t* time)
{
    // A null pointer, a negative time or a moment past the last convertible second gives nullptr.
    if (!time || *time < 0 || *time > last_convertible_time)
        return nullptr;
    // Through the kernel's own conversion to local time, as CTime reads its fields.
    auto ticks = static_cast<uint64_t>((*time + seconds_from_1601_to_1970) * filetime_per_second);
    FILETIME universal { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
    FILETIME local {};
    SYSTEMTIME fields {};
    if (!FileTimeToLocalFileTime(&universal, &local) || !FileTimeToSystemTime(&local, &fields))
        return nullptr;
    auto zone = device_zone();
    auto& result = t_local_time;
    // The name moves into the thread's buffer so that tm_zone, set below, points at storage that
    // lasts until this thread's next call.
    result.zone = std::move(zone.name);
    result.fields = {};
    result.fields.tm_sec = fields.wSecond;
    result.fields.tm_min = fields.wMinute;
    result.fields.tm_hour = fields.wHour;
    result.fields.tm_mday = fields.wDay;
    result.fields.tm_mon = fields.wMonth - 1;
    result.fields.tm_year = fields.wYear - 1900;
    result.fields.tm_wday = fields.wDayOfWeek;
    result.fields.tm_yday = day_of_year(fields);
    // The device's zone has no daylight saving time.
    result.fields.tm_isdst = 0;
    // tm_gmtoff and tm_zone are glibc fields of struct tm.
    result.fields.tm_gmtoff = zone.offset;
    result.fields.tm_zone = result.zone.c_str();
    return &result.fields;
}

size_t wcsftime(WCHAR* out, size_t max, const WCHAR* format, const struct tm* time)
{
    if (!out || !max || !format || !time)
        return 0;
    // glibc names the zone from the fields it is given, else from the host's: the device's zone
    // is the run-time's, whatever fields the caller built.
    auto zone = device_zone();
    // Works on a copy, so the caller's struct tm keeps its own zone fields.
    struct tm fields = *time;
    fields.tm_gmtoff = zone.offset;
    fields.tm_zone = zone.name.c_str();
    // A mark after the format tells an empty text from one that did not fit, since strftime
    // answers 0 for both. A text that fits in max - 1 units is at most three bytes a unit.
    std::string pattern = kivo::to_utf8(format) + "|";
    size_t room = max - 1;
    // The text is built from whole characters, so each unit of room takes at most three UTF-8
    // bytes. Two more bytes cover the mark and the terminator. The test against SIZE_MAX keeps the
    // product from overflowing. Example: max 10 gives room 9 and limit 29.
    size_t limit = room > (SIZE_MAX - 2) / 3 ? SIZE_MAX : room * 3 + 2;
    std::string bytes;
    size_t written = 0;
    // The buffer starts at 256 bytes, or at the limit if that is smaller, and doubles each round
    // until strftime fits or the limit is reached.
    for (size_t size = std::min<size_t>(limit, 256);; size = std::min(limit, size * 2)) {
        bytes.resize(size);
        written = strftime_l(bytes.data(), size, pattern.c_str(), &fields, c_locale());
        if (written || size == limit)
            break;
    }
    // written - 1 drops the '|' mark before the bytes are decoded.
    std::u16string text = written ? kivo::to_utf16(std::string_view(bytes.data(), written - 1)) : std::u16string();
    // A text that does not fit, or that did not fit even at the limit, leaves an empty string and
    // answers 0.
    if (!written || text.size() > room) {
        out[0] = 0;
        return 0;
    }
    std::char_traits<char16_t>::copy(out, text.data(), text.size());
    out[text.size()] = 0;
    return text.size();
}
