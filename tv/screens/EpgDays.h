#pragma once

// The programme guide's work that needs no window: which events fall on a local date, the texts
// of a guide row and of the detail's date line, the detail's description and its line breaking.
// The guide copies a day's events out of the library (whose parser thread replaces them while the
// guide is open) and works on the copies alone.

#include "dvbt/cEvent.h"
#include "platform/include/platform.h"
#include "tv/screens/GuideTime.h"

#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <vector>

// A guide event copied out of the library, owning its texts.
struct EpgEvent {
    SYSTEMTIME start {};      // UTC, as broadcast
    SYSTEMTIME localStart {}; // the start in local time, taken when the day was built
    SYSTEMTIME duration {};   // hours and minutes in the hour and minute fields
    std::u16string name;
    std::u16string shortText;
    std::u16string extendedText;
};

// One line of a broken text: its first and last character and its width in pixels.
struct EpgLine {
    int first = 0;
    int last = -1;
    int width = 0;
};

inline constexpr int EPG_ROWS_PER_PAGE = 5;
inline constexpr int EPG_LINES_PER_PAGE = 5;
inline constexpr int EPG_DAYS = 7;
// The detail breaks its description when the summed widths pass this.
inline constexpr int EPG_LINE_LIMIT = 340;

// The time `minutes` later (earlier when negative), through the file-time form, so the day of the
// week is right. False, with `out` left alone, when `time` is no valid date or the result would
// fall outside the calendar.
bool ShiftTime(const SYSTEMTIME& time, LONGLONG minutes, SYSTEMTIME& out);

// The local date of a day tab: the opening time (UTC) plus `day` days, in local time. All zero
// (a date no event has) when the opening time is no valid date.
SYSTEMTIME EpgDayDate(const SYSTEMTIME& openedUtc, int day, int localOffsetMinutes);

// Copies of the events whose start, in local time, falls on the year, month and day of
// `dayDate`, in start order. An event whose start is no valid time falls on no day.
std::vector<EpgEvent> BuildEpgDay(const std::list<cEvent>& events, const SYSTEMTIME& dayDate, int localOffsetMinutes);

// "HH:MM - HH:MM  name" of a guide row, from the local start.
std::u16string EpgRowText(const EpgEvent& event);
// "YYYY/MM/DD HH:MM - HH:MM" of the detail, from the local start.
std::u16string EpgDateLine(const EpgEvent& event);
// The short text followed directly by the extended text.
std::u16string EpgDescription(const EpgEvent& event);

// Breaks the text into lines by the widths of its characters, one by one: when the sum passes
// `limit`, the line ends before the character that made it pass, the next line starts with that
// character and the sum starts again from 0 without it (so a line may pass the limit by that one
// character). A line always holds a character, so one character wider than the limit stands on
// its own. An empty text has no line.
std::vector<EpgLine> BreakDescription(std::u16string_view text, const std::function<int(WCHAR)>& charWidth,
    int limit = EPG_LINE_LIMIT);

// The pages that `count` items fill, `perPage` to a page.
int EpgPageCount(int count, int perPage);
// How many rows of page `page` hold an item.
int EpgItemsOnPage(int count, int perPage, int page);
