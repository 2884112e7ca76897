// One vCalendar 1.0 object written from a calendar entry.

#include "libraries/phonedriver/PhoneDriver.h"
#include "libraries/zolcommon/VObjectText.h"
#include "libraries/zolcommon/ZolCommon.h"
#include "libraries/zolcommon/ZolText.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Bits of `form`, which can be combined: the first shifts a date from local time by the zone, the
// second only appends "Z" to the written time.
inline constexpr int FORM_TO_UTC = 1;
inline constexpr int FORM_MARK_UTC = 2;

// A null result tells the caller the field is no date, so it then tries it as a text.
const char* date_property(int fieldType)
{
    switch (fieldType) {
    case CALENDAR_FIELD_START:
        return "DTSTART";
    case CALENDAR_FIELD_END:
        return "DTEND";
    case CALENDAR_FIELD_ALARM:
        return "AALARM";
    }
    return nullptr;
}

const char* text_property(int fieldType)
{
    switch (fieldType) {
    case CALENDAR_FIELD_DESCRIPTION:
        return "DESCRIPTION";
    case CALENDAR_FIELD_LOCATION:
        return "LOCATION";
    }
    return nullptr;
}

// Example: timezone 8 (UTC+2) and 10:00 local gives an amount of 120 minutes backwards, so the
// line reads 08:00. A date that GetTimeDifference cannot shift is written as it came.
std::string date_line(const char* name, PhoneDateTime date, int form, int timezone)
{
    // The zone is in quarters of an hour; local time less the zone is UTC.
    if (form & FORM_TO_UTC)
        GetTimeDifference(std::abs(timezone) * 15, &date, timezone < 0 ? 1 : 0, 60);
    char text[64];
    std::snprintf(text, sizeof(text), "%s:%04d%02d%02dT%02d%02d%02d%s\r\n", name, date.year, date.month, date.day, date.hour, date.minute,
        date.second, form & FORM_MARK_UTC ? "Z" : "");
    return text;
}

} // namespace

using namespace kivo::zol;

// The entry becomes a VTODO or a VEVENT by its note type, wrapped in a VCALENDAR only when
// `header` is nonzero. Fields are written in their stored order, their count clamped to
// 0..CALENDAR_MAX_FIELDS.
int SONYERIC_EncodeVCALENDAR(char* buffer, int* length, const CalendarEntry* entry, int header, int form, int timezone,
    int capacity)
{
    const char* kind = entry->noteType == NOTE_TYPE_TODO ? "VTODO" : "VEVENT";
    std::string text;
    if (header)
        text += "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n";
    text.append("BEGIN:").append(kind).append("\r\n");
    for (int i = 0; i < std::clamp(entry->fieldCount, 0, CALENDAR_MAX_FIELDS); ++i) {
        const CalendarField& field = entry->fields[i];
        // A date field with year 0 writes nothing: text_property gives null for date types, so the
        // else branch adds no line either.
        if (const char* name = date_property(field.fieldType); name && field.dateTime.year != 0) {
            text += date_line(name, field.dateTime, form, timezone);
        } else if (const char* name = text_property(field.fieldType)) {
            // An empty text, or one that reads as empty, adds no property line.
            std::u16string value = read_unicode(reinterpret_cast<const unsigned char*>(field.text), CALENDAR_TEXT_CHARS);
            if (!value.empty())
                text += property_line(name, value, ":", "");
        }
    }
    text.append("END:").append(kind).append("\r\n");
    if (header)
        text += "END:VCALENDAR\r\n";
    *length = 0;
    // The length is reset on failure as well, so a DRV_FULL result never reports a partly written
    // object.
    if (!append_text(buffer, length, capacity, text)) {
        *length = 0;
        return DRV_FULL;
    }
    return DRV_OK;
}
