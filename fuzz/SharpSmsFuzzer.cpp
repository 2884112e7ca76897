// Any bytes as a Sharp handset's answer to "AT+CMGL=4": the listing is handed out message by
// message, the parts of a long message joined, every record's text within its room, and never more
// records than the listing named messages; a long message's further places end with a zero.
#include "fuzz/FuzzReply.h"
#include "fuzz/FuzzStartUp.h"
#include "libraries/edgekit/Edgekit.h"
#include "libraries/zolcommon/ZolCommon.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_start_up();
    fuzz_reply().assign(reinterpret_cast<const char*>(data), size);
    auto sms = std::make_unique<SmsRecord>();
    size_t records = 0;
    for (int start = 1;; start = 0) {
        if (SHARPAT_GetNextSMS(nullptr, sms.get(), start, answer_with_fuzz_reply, 0) != DRV_OK)
            break;
        ++records;
        if (records > listed_messages(fuzz_reply()) || sms->text[std::size(sms->text) - 1] != 0 || sms->number[std::size(sms->number) - 1] != 0
            || sms->date[std::size(sms->date) - 1] != 0)
            std::abort();
        bool ended = false;
        for (BYTE place : sms->moreLocations) {
            if (ended && place)
                std::abort();
            ended = ended || !place;
        }
    }
    return 0;
}
