/*
 * Compares guide times field by field and prints an event's start and end as clock text, working
 * on the SYSTEMTIME fields alone.
 */
#include "tv/screens/GuideTime.h"

#include <iterator>
#include <tuple>

int CompareGuideTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    auto key = [](const SYSTEMTIME& t) { return std::make_tuple(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond); };
    auto left = key(a), right = key(b);
    return left < right ? -1 : (right < left ? 1 : 0);
}

std::u16string FormatGuideTimes(const SYSTEMTIME& localStart, const SYSTEMTIME& duration)
{
    // Example: 10:50 for 0 h 20 min gives endMinute 70 and endHour 11, so "10:50 - 11:10".
    int endMinute = localStart.wMinute + duration.wMinute;
    int endHour = localStart.wHour + duration.wHour + endMinute / 60;
    WCHAR text[64] {};
    _snwprintf(text, std::size(text) - 1, u"%02d:%02d - %02d:%02d", static_cast<int>(localStart.wHour),
        static_cast<int>(localStart.wMinute), endHour % 24, endMinute % 60);
    return text;
}
