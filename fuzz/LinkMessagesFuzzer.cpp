// Any bytes as a phone's answer to the manager's message commands ("AT+CMGF=0", "AT+CMGL=4"): the
// listing becomes records, the parts of a long message joined, never more records than the listing
// named messages, every text within its room, and a long message's further places each a storage
// index, ended by a zero.
#include "fuzz/FuzzReply.h"
#include "fuzz/FuzzStartUp.h"
#include "libraries/zolmanager/LinkMessages.h"

#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_start_up();
    fuzz_reply().assign(reinterpret_cast<const char*>(data), size);
    std::vector<SmsRecord> records;
    if (kivo::LinkMessages::read(answer_with_fuzz_reply, records) != DRV_OK)
        return 0;
    if (records.size() > listed_messages(fuzz_reply()))
        std::abort();
    for (auto& sms : records) {
        if (sms.text[std::size(sms.text) - 1] != 0 || sms.number[std::size(sms.number) - 1] != 0 || sms.date[std::size(sms.date) - 1] != 0)
            std::abort();
        if (sms.location < 1)
            std::abort();
        bool ended = false;
        for (BYTE place : sms.moreLocations) {
            if (ended && place)
                std::abort();
            ended = ended || !place;
        }
    }
    return 0;
}
