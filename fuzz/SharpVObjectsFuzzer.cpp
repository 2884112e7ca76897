// What a Sharp handset is given to put: any bytes as a vCard or a vCalendar object. The readers
// must stay within the text, keep the phone's bounds, give only valid times, and what they read
// must write again as an object that reads back to the same.

#include "world/phones/vobject/SharpVObjects.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check_time(const kivo::PhoneTime& time)
{
    if (time.year < 1 || time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 || time.hour > 23 || time.minute > 59 || time.second > 59)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte: the dialect to write back in and the phone's zone.
    bool newer = data[0] & 1;
    int zone = static_cast<int>(data[0] >> 1) - 64;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    if (auto fields = kivo::SharpVObjects::read_contact(text)) {
        if (fields->empty() || fields->size() > kivo::phone_max_contact_fields)
            std::abort();
        for (auto& field : *fields) {
            if (field.text.size() > kivo::phone_max_field_chars)
                std::abort();
        }
        kivo::PhoneContact contact { 1, "7", *fields };
        if (!kivo::SharpVObjects::read_contact(kivo::SharpVObjects::write_contact(contact, newer)))
            std::abort();
    }

    if (auto object = kivo::SharpVObjects::read_calendar(text, zone)) {
        if (object->event.has_value() == object->todo.has_value())
            std::abort();
        if (object->event) {
            check_time(object->event->start);
            check_time(object->event->end);
            if (object->event->alarm)
                check_time(*object->event->alarm);
            if (object->event->description.size() > kivo::phone_max_calendar_chars || object->event->location.size() > kivo::phone_max_calendar_chars)
                std::abort();
            // Written in UTC and read back in the same zone, the event is the same.
            object->event->id = "7";
            auto again = kivo::SharpVObjects::read_calendar(kivo::SharpVObjects::write_event(*object->event, zone), zone);
            if (!again || !again->event || again->event->start != object->event->start || again->event->end != object->event->end
                || again->event->description != object->event->description)
                std::abort();
        }
        if (object->todo && object->todo->due)
            check_time(*object->todo->due);
    }
    return 0;
}
