#pragma once

#include "libraries/gsm/SmsPdu.h"

#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// One stored PDU as a phone's message listing (+CMGL) gives it: its storage index, its 27.005
// <stat> and the PDU as hexadecimal text.
struct ListedPdu {
    int index = 0;
    int stat = 0;
    std::string pdu;
};

// One message as the listing's reader hands it out: a whole one, or the parts of a long
// (concatenated) one that came, joined in the order of their numbers.
struct JoinedSms {
    int index = 0; // the storage index of its part of the lowest number
    int stat = 0;
    SmsPduMessage message; // its part of the lowest number (address, time, reference)
    // Each part that came: its number and text, by number.
    std::vector<std::pair<int, std::u16string>> parts;
    // The storage index of every part that came, that of the lowest number first: deleting the
    // message deletes each of them.
    std::vector<int> indexes;
    bool concatenated = false;
    // The part numbers a long message lacks.
    std::vector<int> missing;

    std::u16string text() const;
};

class SmsJoin {
public:
    // The listed messages as they are handed out: the parts of a long message joined into one, in
    // the place of its first part listed. A PDU that does not decode is passed over; a long message
    // that lacks parts keeps those that came (`missing` names the others).
    static std::vector<JoinedSms> join(const std::vector<ListedPdu>&);
    // Whether a 27.005 <stat> is a received message's (0 unread, 1 read).
    static bool is_received(int stat) { return stat == 0 || stat == 1; }
};

} // namespace kivo
