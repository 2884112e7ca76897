// The simulated phone's item reader over any text: it gives an item or none and never reads past
// the text; a contact, event or to-do it reads is written by the phone in a form that reads back
// to the same item, and a message it reads writes and reads again, in UTF-16LE as well.

#include "libraries/vobject/SyncmlItems.h"
#include "platform/include/kernel/WideText.h"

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
        auto written = SyncmlItems::write_sms(*sms);
        auto again = SyncmlItems::read_sms(written);
        if (!again || SyncmlItems::as_utf8(SyncmlItems::as_utf16(written)) != written)
            std::abort();
        auto wide = SyncmlItems::read_sms(SyncmlItems::as_utf8(SyncmlItems::as_utf16(written)));
        if (!wide || !(*wide == *again))
            std::abort();
    }
    // Any bytes taken as an item's text: UTF-8 comes out of a UTF-16 text, the rest as it came.
    auto utf8 = SyncmlItems::as_utf8(text);
    bool wide = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] != 0 && data[0] < 0x80 && data[1] == 0));
    if (wide ? !is_utf8(utf8) : utf8 != text)
        std::abort();
    return 0;
}
