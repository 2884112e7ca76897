#pragma once

#include "platform/bluetooth/PhoneData.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// The vObjects of a Sharp handset's object store, as the handset writes and reads them. Contacts
// go as vCard 2.1 in one of two dialects: the older ("TEL;HOME;VOICE", "EMAIL;WORK;INTERNET",
// "ADR;WORK" in parts, non-ASCII values as quoted-printable UTF-8) and the newer of the GXT300
// ("TEL;TYPE=CELL,VOICE", e-mails and addresses typed by "X-EMAIL-ICON" and "X-ADR-ICON" lines
// in order, values as plain UTF-8). Calendar entries go as vCalendar 1.0 objects, one per
// VCALENDAR with the entry's id on the line after "BEGIN:VCALENDAR", times in UTC. The readers
// take either dialect, stop at the end of the first object and never read past the text.
class SharpVObjects {
public:
    struct CalendarObject {
        std::optional<PhoneEvent> event;
        std::optional<PhoneTodo> todo;
    };

    static std::string write_contact(const PhoneContact&, bool newer_dialect);
    // The fields of the first vCard of the text; none when it has no vCard with a field.
    static std::optional<std::vector<ContactField>> read_contact(std::string_view text);

    // The zone is the phone's, in quarters of an hour east of UTC.
    static std::string write_event(const PhoneEvent&, int zone_quarters);
    static std::string write_todo(const PhoneTodo&, int zone_quarters);
    // The first event or to-do of the text, its times in the phone's zone (a time without "Z" is
    // taken as the phone's own); none when there is none, or an event has no start.
    static std::optional<CalendarObject> read_calendar(std::string_view text, int zone_quarters);

    // The time moved by the minutes, carrying into the date.
    static PhoneTime shifted(PhoneTime, int minutes);
};

} // namespace kivo
