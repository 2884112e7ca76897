#pragma once

#include "platform/bluetooth/PhoneData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// The phone's Phone Book Access service: the phonebook objects a session opened with the PBAP
// Target GETs by their names with Type "x-bt/phonebook", each a run of vCard 2.1 cards made from the
// phone's data. "telecom/pb.vcf" holds the phone memory's contacts and "SIM1/telecom/pb.vcf" the
// SIM memory's, each card with its place in the phone as X-IRMC-LUID; "telecom/ich.vcf",
// "telecom/och.vcf" and "telecom/mch.vcf" hold the received, dialled and missed calls and
// "telecom/cch.vcf" all three, newest first, each card with its number, the caller's name when the
// phone knows it, and X-IRMC-CALL-DATETIME with the list's word (RECEIVED, DIALED, MISSED) and the
// phone's local time. A pull of no cards (MaxListCount 0) is answered with the number of cards the
// object has (PhonebookSize) and no body.
// The cards of a pull that are given: at most max_count (0xFFFF: all) from the start'th on.
struct PbapWindow {
    uint16_t max_count = 0xFFFF;
    uint16_t start = 0;
};

class PbapPhonebook {
public:
    static constexpr std::string_view phonebook_type = "x-bt/phonebook";
    // Application Parameters of a pull: the most cards to give (0xFFFF: all) and the first to give.
    static constexpr uint8_t tag_max_list_count = 0x04;
    static constexpr uint8_t tag_list_start_offset = 0x05;
    // What the answer to a pull of no cards (MaxListCount 0) carries: the number the object has.
    static constexpr uint8_t tag_phonebook_size = 0x08;

    using Window = PbapWindow;

    // The cards of a name, each whole; none for a name the service does not know.
    static std::optional<std::vector<std::string>> cards(const PhoneData&, std::u16string_view name);
    // The object of a name: the cards of its window one after the other.
    static std::optional<std::string> object(const PhoneData&, std::u16string_view name, Window = {});
    static std::string contact_card(const PhoneContact&);
    static std::string call_card(const CallLogEntry&);
};

} // namespace kivo
