// Dates of the handsets: the device's clock, vCalendar date texts and shifts by a zone.

#include "libraries/zolcommon/ZolCommon.h"

#include <cctype>
#include <optional>

namespace {

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool is_leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// Month is checked before day, so days_in_month only sees months 1..12 and never indexes outside
// its table. Seconds stop at 59, with no leap second.
bool holds_date(const PhoneDateTime& date)
{
    return date.year >= 1 && date.year <= 9999 && date.month >= 1 && date.month <= 12 && date.day >= 1
        && date.day <= days_in_month(date.year, date.month) && date.hour >= 0 && date.hour <= 23 && date.minute >= 0
        && date.minute <= 59 && date.second >= 0 && date.second <= 59;
}

// Days since 1 March of year 0 of the proleptic Gregorian calendar, and back (Howard Hinnant's
// civil-date algorithms), so that shifts carry through month ends, leap days and year ends.
int64_t days_from_civil(int64_t year, int month, int day)
{
    // Years are counted from March, so January and February belong to the year before. This puts
    // 29 February at the end of its year. Example: 2024-02-29 is counted as day 365 of year 2023.
    year -= month <= 2;
    // Rounds down for negative years, so every era spans 400 whole years.
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t year_of_era = year - era * 400;
    // The month is mapped to March=0 through February=11, and the formula gives the days before
    // it: March 0, April (153+2)/5 = 31.
    int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era;
}

void civil_from_days(int64_t days, int64_t& year, int& month, int& day)
{
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t day_of_era = days - era * 146097;
    // Removes the leap days of the era before dividing by 365, so the last day of a leap year
    // stays in its own year.
    int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    int64_t month_index = (5 * day_of_year + 2) / 153;
    day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
    year = year_of_era + era * 400 + (month <= 2);
}

// Reads `count` digits (an extended form's "-" or ":" before them is passed over).
std::optional<int> read_number(const char*& at, int count, char separator)
{
    // The separator is optional, so both "20270105" and "2027-01-05" read. On a failure `at` is
    // left among the digits, and the caller drops the result.
    if (separator != 0 && *at == separator)
        ++at;
    int value = 0;
    for (int i = 0; i < count; ++i, ++at) {
        if (!std::isdigit(static_cast<unsigned char>(*at)))
            return std::nullopt;
        value = value * 10 + (*at - '0');
    }
    return value;
}

// Accepts leading blanks, a date in either form, an optional "T" time whose three parts must all
// be present, and a "Z" that is passed over without any shift. Trailing blanks and line ends are
// allowed, but nothing else may follow. Example: "20270105T083000Z" gives 2027-01-05 08:30:00; a
// date alone gives 00:00:00.
std::optional<PhoneDateTime> parse_vcal_date(const char* text)
{
    const char* at = text;
    while (*at == ' ')
        ++at;
    PhoneDateTime date {};
    auto year = read_number(at, 4, 0);
    auto month = year ? read_number(at, 2, '-') : std::nullopt;
    auto day = month ? read_number(at, 2, '-') : std::nullopt;
    if (!day)
        return std::nullopt;
    date.year = *year;
    date.month = *month;
    date.day = *day;
    if (*at == 'T' || *at == 't') {
        ++at;
        auto hour = read_number(at, 2, 0);
        auto minute = hour ? read_number(at, 2, ':') : std::nullopt;
        auto second = minute ? read_number(at, 2, ':') : std::nullopt;
        if (!second)
            return std::nullopt;
        date.hour = *hour;
        date.minute = *minute;
        date.second = *second;
    }
    if (*at == 'Z' || *at == 'z')
        ++at;
    while (*at == ' ' || *at == '\r' || *at == '\n')
        ++at;
    if (*at != 0 || !holds_date(date))
        return std::nullopt;
    return date;
}

// The date is always written, zeroed on failure, and the result is 1 or 0.
int fill(PhoneDateTime* date, std::optional<PhoneDateTime> parsed)
{
    *date = parsed.value_or(PhoneDateTime {});
    return parsed ? 1 : 0;
}

} // namespace

int GSM_GetCurrentDateTime(PhoneDateTime* now)
{
    SYSTEMTIME local {};
    GetLocalTime(&local);
    *now = PhoneDateTime { 0, local.wSecond, local.wMinute, local.wHour, local.wDay, local.wMonth, local.wYear };
    return 1;
}

int ReadVCALDateTime(const char* text, PhoneDateTime* date)
{
    return fill(date, parse_vcal_date(text));
}

// Any text is taken as UTC, whether or not it carries "Z", and turned into local time. If any
// conversion step fails, the result is 0 and the date is zeroed.
int ReadVCALDateTime_GMT(const char* text, PhoneDateTime* date)
{
    auto parsed = parse_vcal_date(text);
    if (parsed) {
        SYSTEMTIME universal {};
        universal.wYear = static_cast<WORD>(parsed->year);
        universal.wMonth = static_cast<WORD>(parsed->month);
        universal.wDay = static_cast<WORD>(parsed->day);
        universal.wHour = static_cast<WORD>(parsed->hour);
        universal.wMinute = static_cast<WORD>(parsed->minute);
        universal.wSecond = static_cast<WORD>(parsed->second);
        FILETIME utc {};
        FILETIME local_file {};
        SYSTEMTIME local {};
        if (SystemTimeToFileTime(&universal, &utc) && FileTimeToLocalFileTime(&utc, &local_file) && FileTimeToSystemTime(&local_file, &local))
            parsed = PhoneDateTime { 0, local.wSecond, local.wMinute, local.wHour, local.wDay, local.wMonth, local.wYear };
        else
            parsed.reset();
    }
    return fill(date, parsed);
}

// Moves the date by amount×unit seconds, forwards when `later` is set. A year 0, an invalid date,
// or a result outside years 1..9999 leaves the date unchanged. Example: 2026-12-31 23:30:00 with
// amount 60, unit 60, later gives 2027-01-01 00:30:00.
void GetTimeDifference(int amount, PhoneDateTime* date, int later, int unit)
{
    if (date->year == 0 || !holds_date(*date))
        return;
    int64_t shift = static_cast<int64_t>(amount) * unit * (later ? 1 : -1);
    // 64 bits are needed: days since year 0 times 86400 exceeds 32 bits.
    int64_t seconds = days_from_civil(date->year, date->month, date->day) * 86400 + date->hour * 3600 + date->minute * 60 + date->second + shift;
    // Rounds down for negative totals, so the time within the day stays within 0..86399.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t in_day = seconds - days * 86400;
    int64_t year = 0;
    int month = 0;
    int day = 0;
    civil_from_days(days, year, month, day);
    if (year < 1 || year > 9999)
        return;
    date->year = static_cast<int>(year);
    date->month = month;
    date->day = day;
    date->hour = static_cast<int>(in_day / 3600);
    date->minute = static_cast<int>(in_day / 60 % 60);
    date->second = static_cast<int>(in_day % 60);
}
