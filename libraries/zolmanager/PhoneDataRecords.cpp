/*
 * Packs the phone's contacts, times and messages into the driver's fixed-size records.
 */
#include "libraries/zolmanager/PhoneDataRecords.h"

#include "platform/include/kernel/WideText.h"

#include <cstring>

namespace kivo {

PhoneDateTime phone_date_time(const PhoneTime& time)
{
    // The first member is set to 0, and the rest run from second up to year, in the order of
    // PhoneDateTime's members.
    return { 0, time.second, time.minute, time.hour, time.day, time.month, time.year };
}

PhonebookField contact_field(const ContactField& field)
{
    PhonebookField out { field.type, {} };
    // A value wins over a date, and a date over text. A date is copied as raw bytes at
    // PHONEBOOK_DATETIME_OFFSET bytes into the text room.
    if (field.value) {
        SetFieldValue(out, *field.value);
    } else if (field.date) {
        PhoneDateTime when = phone_date_time(*field.date);
        std::memcpy(reinterpret_cast<uint8_t*>(out.text) + PHONEBOOK_DATETIME_OFFSET, &when, sizeof(when));
    } else {
        WriteRecordText(out.text, field.text);
    }
    return out;
}

std::vector<PhonebookField> contact_fields(const PhoneContact& contact)
{
    std::vector<PhonebookField> fields;
    for (auto& field : contact.fields)
        fields.push_back(contact_field(field));
    return fields;
}

SmsRecord sms_record(const PhoneSms& message)
{
    // Zero-initialised, so any unit that WriteRecordText does not write stays zero.
    SmsRecord record {};
    WriteRecordText(record.number, message.number);
    WriteRecordText(record.date, to_utf16(time_text(message.time)));
    WriteRecordText(record.text, message.text);
    record.location = message.location;
    record.received = message.received ? 1 : 0;
    record.store = message.received ? 1 : 2; // inbox or sent
    return record;
}

} // namespace kivo
