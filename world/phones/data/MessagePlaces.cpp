/*
 * Finds room in a phone's message memory, where a message sent as several SMS parts holds
 * consecutive places starting at its location.
 */
#include "world/phones/data/MessagePlaces.h"

#include "libraries/gsm/SmsPdu.h"

#include <algorithm>
#include <vector>

namespace kivo {

int sms_parts(std::u16string_view text)
{
    SmsPduMessage message;
    message.text = text;
    // An empty text still takes one place.
    return std::max<int>(1, static_cast<int>(SmsPdu::split(message, 0).size()));
}

int next_sms_location(const PhoneData& phone, int parts)
{
    std::vector<bool> taken(phone_sms_store_size + 1);
    for (auto& message : phone.messages) {
        int count = sms_parts(message.text);
        // Places below 1 and past the store are skipped, and a deleted part frees its place; part
        // numbers count from 1.
        for (int place = std::max(message.location, 1); place < message.location + count && place <= phone_sms_store_size; ++place) {
            if (!message.part_deleted(place - message.location + 1))
                taken[place] = true;
        }
    }
    // Counts free places in a row. With messages at 1 (one part) and 3 (two parts), a one-part
    // message goes to 2 and a two-part message to 5.
    int run = 0;
    for (int place = 1; place <= phone_sms_store_size; ++place) {
        run = taken[place] ? 0 : run + 1;
        if (run == parts)
            return place - parts + 1;
    }
    return 0;
}

} // namespace kivo
