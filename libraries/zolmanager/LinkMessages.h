#pragma once

// The messages of a phone the manager reads itself, over the commands of 3GPP TS 27.005 in PDU
// mode on its link: +CMGF=0, then +CMGL=4 (every message, read or not, sent or not), each PDU
// decoded with the shared SMS codec and the parts of a long message joined into one record. A
// replies' error is classified by ATgen's one table of +CME and +CMS errors.

#include "libraries/gsm/SmsJoin.h"
#include "libraries/phonedriver/PhoneDriver.h"
#include "libraries/phonedriver/PhoneRecords.h"

#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// One command's answer: the send's result (ATgen's for the reply) and the reply's text.
struct AtAnswer {
    int result = DRV_TIMEOUT;
    std::string reply;
};

class LinkMessages {
public:
    static constexpr int timeout_seconds = 10;

    // Sends the command (without its carriage return) and waits for its final result.
    static AtAnswer command(SendFrameFn send, std::string_view command, int timeout = timeout_seconds);
    // The phone's messages as records: number, date "YYYY-MM-DD hh:mm:ss" (a sent message, read as
    // the SMS-SUBMIT it is kept as, carries no time and has an empty date), the text whole, received
    // 1 and store 1 for a received message, 0 and 2 for a sent one, the place of its first part
    // as `location` and those of a long message's further parts in `moreLocations`.
    static int read(SendFrameFn send, std::vector<SmsRecord>& records);
    // Deletes the message at the record's location, and each further part of a long one (+CMGD).
    static int remove(SendFrameFn send, const SmsRecord&);

    // The record of a listed message (long ones joined).
    static SmsRecord record_of(const JoinedSms&);
    // The stored PDUs of a +CMGL reply: "+CMGL: <index>,<stat>,[<alpha>],<length>" then the PDU.
    static std::vector<ListedPdu> listed(std::string_view reply);
};

} // namespace kivo
