// The simulated phone's item reader over any text: it gives an item or none and never reads past
// the text; a contact, event or to-do it reads is written by the phone in a form that reads back
// to the same item, and a message it reads writes and reads again.

#include "SyncmlItems.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <tuple>

using namespace kivo;

namespace {

kivo::PhoneContact sorted(kivo::PhoneContact contact)
{
    std::sort(contact.fields.begin(), contact.fields.end(), [](const ContactField& a, const ContactField& b) {
        auto date = [](const ContactField& field) {
            auto time = field.date.value_or(PhoneTime {});
            return std::make_tuple(field.date.has_value(), time.year, time.month, time.day, time.hour, time.minute, time.second);
        };
        return std::tie(a.type, a.text, a.value) < std::tie(b.type, b.text, b.value) || (std::tie(a.type, a.text, a.value) == std::tie(b.type, b.text, b.value) && date(a) < date(b));
    });
    return contact;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    SyncmlItems::kind_of(text);
    if (auto contact = SyncmlItems::read_contact(text)) {
        auto again = SyncmlItems::read_contact(SyncmlItems::write_contact(*contact));
        if (!again || !(sorted(*again) == sorted(*contact)))
            std::abort();
    }
    if (auto event = SyncmlItems::read_event(text)) {
        auto again = SyncmlItems::read_event(SyncmlItems::write_event(*event));
        if (!again || !(*again == *event))
            std::abort();
    }
    if (auto todo = SyncmlItems::read_todo(text)) {
        auto again = SyncmlItems::read_todo(SyncmlItems::write_todo(*todo));
        if (!again || !(*again == *todo))
            std::abort();
    }
    if (auto sms = SyncmlItems::read_sms(text)) {
        if (!SyncmlItems::read_sms(SyncmlItems::write_sms(*sms)))
            std::abort();
    }
    return 0;
}
