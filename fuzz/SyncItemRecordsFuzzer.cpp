// Any bytes as an item file of a SyncML handset's store, turned by the manager into the phone
// link's record: a contact's fields or a message's SmsRecord. The first byte chooses: bit 0 a
// message, bit 1 the rest sent as UTF-16LE behind FF FE (when it is UTF-8). A record or a failure
// that says why, never both; every text of a record ends inside its field; a message's location is
// its item number and its store follows its box; the UTF-16 form of an item gives what its 8-bit
// form gives.
#include "libraries/vobject/SyncmlItems.h"
#include "libraries/zolmanager/SyncItemRecords.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace kivo;

namespace {

template<size_t N>
void ends_inside(const WCHAR (&field)[N])
{
    if (std::find(field, field + N, 0) == field + N)
        std::abort();
}

// The record or the failure, compared whole.
std::string contact_of(std::string_view item)
{
    std::string failure;
    auto fields = SyncItemRecords::contact(item, failure);
    if (fields.has_value() == !failure.empty())
        std::abort();
    if (!fields)
        return failure;
    if (fields->size() > static_cast<size_t>(PHONEBOOK_MAX_FIELDS))
        std::abort();
    for (auto& field : *fields)
        ends_inside(field.text);
    return std::string(reinterpret_cast<const char*>(fields->data()), fields->size() * sizeof(PhonebookField));
}

std::string message_of(std::string_view item, int number)
{
    std::string failure;
    auto record = SyncItemRecords::message(item, number, failure);
    if (record.has_value() == !failure.empty())
        std::abort();
    if (!record)
        return failure;
    ends_inside(record->number);
    ends_inside(record->date);
    ends_inside(record->text);
    if (record->location != number || (record->store != 1 && record->store != 2) || (record->store == 1) != (record->received == 1))
        std::abort();
    return std::string(reinterpret_cast<const char*>(&*record), sizeof(SmsRecord));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    uint8_t choice = data[0];
    std::string_view item(reinterpret_cast<const char*>(data + 1), size - 1);
    bool message = choice & 1;
    int number = 1 + choice / 4;
    auto convert = [&](std::string_view bytes) { return message ? message_of(bytes, number) : contact_of(bytes); };
    std::string eight_bit = convert(item);
    // The same text as the plug-in writes a UTF-16 item: only whole UTF-8 without zero bytes reads
    // back as the same text, and only while it stays within the size an item may have.
    if ((choice & 2) && is_utf8(item) && item.find('\0') == std::string_view::npos) {
        std::string wide = "\xFF\xFE" + SyncmlItems::as_utf16(item);
        if (wide.size() <= SyncItemRecords::max_item_bytes && !item.empty() && convert(wide) != eight_bit)
            std::abort();
    }
    return 0;
}
