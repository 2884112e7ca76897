// Any bytes as what a Sharp handset gives the module's phonebook and calendar: a phonebook of
// vCards in either dialect, a calendar of vCalendar objects, a "+CPBS" reply and the calendar's
// "info.log". The readers stay within the text, keep the records' bounds, step forward on every
// entry, and what they read writes again as a vCard that reads.
#include "fuzz/FuzzDevice.h"
#include "handsets/sharp/SharpStatusTexts.h"
#include "handsets/sharp/SharpVCalendar.h"
#include "handsets/sharp/SharpVCard.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // A declared character set is read through the device's code pages.
    fuzz_device();
    // The first byte: the dialect (bits 0 to 2) and the phone's zone.
    SharpVCardDialect dialect { (data[0] & 1) != 0, (data[0] & 2) != 0, (data[0] & 4) != 0 };
    int zone = static_cast<int>(data[0] >> 3) - 16;
    // The text as the module holds a download: followed by two zero bytes.
    std::vector<char> text(data + 1, data + size);
    int length = static_cast<int>(text.size());
    text.insert(text.end(), 2, 0);

    auto entry = std::make_unique<PhonebookEntry>();
    auto again = std::make_unique<PhonebookEntry>();
    int position = 0;
    for (;;) {
        std::memset(entry.get(), 0, sizeof(PhonebookEntry));
        int before = position;
        int result = SharpReadVCard(text.data(), length, &position, entry.get(), dialect);
        if (position < before || position > length || entry->fieldCount < 0 || entry->fieldCount > PHONEBOOK_MAX_FIELDS
            || entry->location[sizeof(entry->location) - 1] != 0)
            std::abort();
        if (result != DRV_OK)
            break;
        // Whatever was read writes again in either dialect, and what is written reads.
        for (bool newer : { false, true }) {
            SharpVCardDialect writing { newer, dialect.fullNameOnly, dialect.addressOneField };
            std::string vcard;
            if (SharpWriteVCard(*entry, writing, &vcard) != DRV_OK)
                std::abort();
            std::memset(again.get(), 0, sizeof(PhonebookEntry));
            int at = 0;
            if (SharpReadVCard(vcard.c_str(), static_cast<int>(vcard.size()), &at, again.get(), writing) != DRV_OK)
                std::abort();
        }
    }

    auto event = std::make_unique<CalendarEntry>();
    position = 0;
    for (;;) {
        int before = position;
        int result = SharpReadVCalendar(text.data(), length, &position, zone, event.get());
        if (position < before || position > length || event->fieldCount < 0 || event->fieldCount > CALENDAR_MAX_FIELDS
            || event->location[sizeof(event->location) - 1] != 0)
            std::abort();
        if (result != DRV_OK)
            break;
        if (event->fieldCount == 0 || event->noteType != 5)
            std::abort();
    }

    std::string_view view(text.data(), static_cast<size_t>(length));
    if (auto counts = SharpReadMemoryCounts(view); counts && (counts->used < 0 || counts->free < 0))
        std::abort();
    if (SharpReadTotalRecords(view) < 0)
        std::abort();
    return 0;
}
