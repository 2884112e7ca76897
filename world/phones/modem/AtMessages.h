#pragma once

#include "world/phones/modem/AtCall.h"

#include <string_view>

namespace kivo {

// The phone's messages on its AT link, in PDU mode: each message is stored at its location, a
// message too long for one PDU as the parts of a concatenated message at its location and the
// places after it, all within the memory's 200 places. Received messages read as SMS-DELIVER,
// sent ones as SMS-SUBMIT; a message sent gets the phone's own message reference. +CMGD deletes one
// place, as 27.005 says: a long message's other parts stay until each is deleted.
class AtMessages {
public:
    static AtResult format(const AtCall&, AtContext&);         // +CMGF
    static AtResult service_centre(const AtCall&, AtContext&); // +CSCA
    static AtResult storage(const AtCall&, AtContext&);        // +CPMS
    static AtResult indications(const AtCall&, AtContext&);    // +CNMI
    static AtResult list(const AtCall&, AtContext&);           // +CMGL
    static AtResult read(const AtCall&, AtContext&);           // +CMGR
    static AtResult remove(const AtCall&, AtContext&);         // +CMGD
    static AtResult write(const AtCall&, AtContext&);          // +CMGW
    static AtResult send(const AtCall&, AtContext&);           // +CMGS
    // The PDU entered after +CMGS or +CMGW's prompt, as hexadecimal text.
    static AtResult store_pdu(std::string_view hex, const PendingPdu&, PhoneLinkHost&);
    // The storage index of a message's part.
    static int message_index(const PhoneSms&, int part = 0);
};

} // namespace kivo
