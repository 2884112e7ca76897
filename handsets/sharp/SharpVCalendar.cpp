#include "handsets/sharp/SharpVCalendar.h"

#include "handsets/sharp/SharpLines.h"

#include "libraries/zolcommon/ZolCommon.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kNoteTypeEvent = 5;

enum class State {
    Outside,
    Header, // the line after "BEGIN:VCALENDAR", where the handsets write the entry's id
    Event,
    ToDo,
};

// The value of the property when the line is it (its name followed by ":" or by parameters).
bool PropertyValue(std::string_view line, std::string_view name, std::string_view* value)
{
    if (line.size() <= name.size() || !line.starts_with(name) || (line[name.size()] != ':' && line[name.size()] != ';'))
        return false;
    size_t colon = line.find(':', name.size());
    if (colon == std::string_view::npos)
        return false;
    *value = line.substr(colon + 1);
    return true;
}

CalendarField* NewField(CalendarEntry* event, int type)
{
    if (event->fieldCount < 0 || event->fieldCount >= CALENDAR_MAX_FIELDS)
        return nullptr;
    CalendarField* field = &event->fields[event->fieldCount];
    std::memset(field, 0, sizeof(*field));
    field->fieldType = type;
    return field;
}

// A date and time in UTC, moved into the phone's zone; text that is no date gives no field.
void AddTime(CalendarEntry* event, int type, std::string_view value, int timezone)
{
    PhoneDateTime date {};
    // An alarm's value goes on after its time with the snooze and repeat parts.
    std::string text(value.substr(0, value.find(';')));
    if (!ReadVCALDateTime(text.c_str(), &date))
        return;
    GetTimeDifference(std::abs(timezone) * 15, &date, timezone > 0 ? 1 : 0, 60);
    CalendarField* field = NewField(event, type);
    if (!field)
        return;
    field->dateTime = date;
    ++event->fieldCount;
}

void AddText(CalendarEntry* event, int type, const char* line, const char* name)
{
    unsigned char value[2 * ZOL_VALUE_UNITS] = {};
    if (!ReadVCALText(line, name, value, 1) || (value[0] == 0 && value[1] == 0))
        return;
    CalendarField* field = NewField(event, type);
    if (!field)
        return;
    static_assert(ZOL_VALUE_UNITS <= CALENDAR_TEXT_CHARS);
    std::memcpy(field->text, value, sizeof(value));
    ++event->fieldCount;
}

void SetLocation(CalendarEntry* event, std::string_view id)
{
    std::memset(event->location, 0, sizeof(event->location));
    std::memcpy(event->location, id.data(), std::min(id.size(), sizeof(event->location) - 1));
}

} // namespace

DriverResult SharpReadVCalendar(const char* text, int length, int* position, int timezone, CalendarEntry* event)
{
    std::memset(event, 0, sizeof(*event));
    std::string buffer;
    State state = State::Outside;
    std::string id;
    // A long value comes folded over several lines: each is read whole.
    while (SharpNextLine(text, length, position, &buffer)) {
        const char* line = buffer.c_str();
        std::string_view view(buffer);
        std::string_view value;
        if (state == State::Header) {
            state = State::Outside;
            if (PropertyValue(view, "X-INDEX", &value)) {
                id = value;
                continue;
            }
        }
        if (state == State::Outside) {
            if (view.find("BEGIN:VCALENDAR") != std::string_view::npos) {
                // An id counts only for the events of its own VCALENDAR.
                id.clear();
                state = State::Header;
            } else if (view.find("BEGIN:VEVENT") != std::string_view::npos) {
                std::memset(event, 0, sizeof(*event));
                event->noteType = kNoteTypeEvent;
                SetLocation(event, id);
                id.clear();
                state = State::Event;
            } else if (view.find("BEGIN:VTODO") != std::string_view::npos) {
                state = State::ToDo;
            }
        } else if (state == State::ToDo) {
            if (view.find("END:VTODO") != std::string_view::npos)
                state = State::Outside;
        } else if (view.find("END:VEVENT") != std::string_view::npos) {
            if (event->fieldCount > 0)
                return DRV_OK;
            std::memset(event, 0, sizeof(*event));
            state = State::Outside;
        } else if (PropertyValue(view, "DTSTART", &value)) {
            AddTime(event, CALENDAR_FIELD_START, value, timezone);
        } else if (PropertyValue(view, "DTEND", &value)) {
            AddTime(event, CALENDAR_FIELD_END, value, timezone);
        } else if (PropertyValue(view, "AALARM", &value)) {
            AddTime(event, CALENDAR_FIELD_ALARM, value, timezone);
        } else if (PropertyValue(view, "LOCATION", &value)) {
            AddText(event, CALENDAR_FIELD_LOCATION, line, "LOCATION");
        } else if (PropertyValue(view, "DESCRIPTION", &value)) {
            AddText(event, CALENDAR_FIELD_DESCRIPTION, line, "DESCRIPTION");
        }
    }
    // An event the text cut short gives what it held.
    if (state == State::Event && event->fieldCount > 0)
        return DRV_OK;
    std::memset(event, 0, sizeof(*event));
    return DRV_EMPTY;
}
