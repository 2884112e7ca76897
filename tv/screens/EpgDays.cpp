/*
 * Window-free guide logic: time shifting through the 64-bit file-time form, copying one local
 * day's events in start order, row and detail texts, breaking a description into pixel-limited
 * lines, and paging arithmetic.
 */
#include "tv/screens/EpgDays.h"

#include <algorithm>
#include <iterator>
#include <tuple>

namespace {

// File times count 100-nanosecond units: 60 seconds times 10,000,000 per second.
constexpr LONGLONG UNITS_PER_MINUTE = 600000000LL;

std::u16string TextOf(const WCHAR* text)
{
    return text ? std::u16string(text) : std::u16string();
}

} // namespace

bool ShiftTime(const SYSTEMTIME& time, LONGLONG minutes, SYSTEMTIME& out)
{
    FILETIME file {};
    if (!SystemTimeToFileTime(&time, &file))
        return false;
    LONGLONG units = static_cast<LONGLONG>(ULONGLONG(file.dwHighDateTime) << 32 | file.dwLowDateTime);
    // A file time is never negative; the shift is bounded so the sum cannot overflow either.
    if (minutes > 0x7FFFFFFFFFFFFFFFLL / UNITS_PER_MINUTE / 2 || minutes < -0x7FFFFFFFFFFFFFFFLL / UNITS_PER_MINUTE / 2)
        return false;
    units += minutes * UNITS_PER_MINUTE;
    if (units < 0)
        return false;
    file.dwLowDateTime = static_cast<DWORD>(units);
    file.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(units) >> 32);
    SYSTEMTIME result {};
    // Writing through result leaves out unchanged when this conversion fails; the conversion also
    // fills the day of the week.
    if (!FileTimeToSystemTime(&file, &result))
        return false;
    out = result;
    return true;
}

SYSTEMTIME EpgDayDate(const SYSTEMTIME& openedUtc, int day, int localOffsetMinutes)
{
    SYSTEMTIME date {};
    // Example: day 2 with offset 480 shifts by 2 × 1440 + 480 = 3360 minutes; only the year, month
    // and day are compared later.
    if (!ShiftTime(openedUtc, LONGLONG(day) * 1440 + localOffsetMinutes, date))
        return {};
    return date;
}

std::vector<EpgEvent> BuildEpgDay(const std::list<cEvent>& events, const SYSTEMTIME& dayDate, int localOffsetMinutes)
{
    std::vector<EpgEvent> day;
    for (const cEvent& handle : events) {
        const cEvent::EVENT* event = handle.m_pEvent;
        if (!event)
            continue;
        SYSTEMTIME local {};
        // An event late in the UTC day can land on the next local day.
        if (!ShiftTime(event->m_stStart, localOffsetMinutes, local))
            continue;
        if (local.wYear != dayDate.wYear || local.wMonth != dayDate.wMonth || local.wDay != dayDate.wDay)
            continue;
        EpgEvent copy;
        copy.start = event->m_stStart;
        copy.localStart = local;
        copy.duration = event->m_stDuration;
        copy.name = TextOf(event->m_pszName);
        copy.shortText = TextOf(event->m_pszShortText);
        copy.extendedText = TextOf(event->m_pszExtendedText);
        day.push_back(std::move(copy));
    }
    // Sorted by UTC start; the stable sort keeps the list order of events that start together.
    std::stable_sort(day.begin(), day.end(), [](const EpgEvent& a, const EpgEvent& b) { return CompareGuideTime(a.start, b.start) < 0; });
    return day;
}

std::u16string EpgRowText(const EpgEvent& event)
{
    return FormatGuideTimes(event.localStart, event.duration) + u"  " + event.name;
}

std::u16string EpgDateLine(const EpgEvent& event)
{
    WCHAR date[64] {};
    // At most 63 characters go into a zeroed 64-character buffer, so it stays terminated even when
    // cut short.
    _snwprintf(date, std::size(date) - 1, u"%04d/%02d/%02d ", static_cast<int>(event.localStart.wYear),
        static_cast<int>(event.localStart.wMonth), static_cast<int>(event.localStart.wDay));
    return date + FormatGuideTimes(event.localStart, event.duration);
}

std::u16string EpgDescription(const EpgEvent& event)
{
    return event.shortText + event.extendedText;
}

std::vector<EpgLine> BreakDescription(std::u16string_view text, const std::function<int(WCHAR)>& charWidth, int limit)
{
    std::vector<EpgLine> lines;
    const int length = static_cast<int>(text.size());
    if (length == 0)
        return lines;
    EpgLine line { 0, -1, 0 };
    long long sum = 0;
    for (int i = 0; i < length; ++i) {
        int width = charWidth(text[static_cast<size_t>(i)]);
        sum += width;
        if (sum > limit && i > line.first) {
            line.last = i - 1;
            lines.push_back(line);
            line = { i, -1, 0 };
            sum = 0;
        }
        line.width += width;
    }
    line.last = length - 1;
    lines.push_back(line);
    return lines;
}

int EpgPageCount(int count, int perPage)
{
    if (count <= 0 || perPage <= 0)
        return 0;
    // Rounds up: 11 items at 5 per page give 2 full pages plus 1, so 3.
    return count / perPage + (count % perPage ? 1 : 0);
}

int EpgItemsOnPage(int count, int perPage, int page)
{
    if (page < 0 || perPage <= 0)
        return 0;
    // 64 bits keep page × perPage from overflowing. Example: 11 items, 5 per page: page 2 holds 1;
    // page 3 gives -4, clamped to 0.
    long long left = static_cast<long long>(count) - static_cast<long long>(page) * perPage;
    return static_cast<int>(std::clamp<long long>(left, 0, perPage));
}
