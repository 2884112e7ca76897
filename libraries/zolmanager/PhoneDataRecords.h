#pragma once

// The phone link's records as every read path of the manager gives them, from the phone's data: a
// contact's fields (a number field keeps its number after the text's room, a date field its date
// inside it) and a message's SmsRecord (date "YYYY-MM-DD hh:mm:ss", store 1 received, 2 sent).

#include "libraries/phonedriver/PhoneRecords.h"
#include "platform/bluetooth/PhoneData.h"

#include <vector>

namespace kivo {

PhoneDateTime phone_date_time(const PhoneTime&);
PhonebookField contact_field(const ContactField&);
std::vector<PhonebookField> contact_fields(const PhoneContact&);
SmsRecord sms_record(const PhoneSms&);

} // namespace kivo
