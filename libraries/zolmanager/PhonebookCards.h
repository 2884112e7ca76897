#pragma once

#include "libraries/phonedriver/PhoneDriver.h"

#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// The records of the phonebook objects a phone's Phone Book Access service gives: runs of vCards,
// each read with the item reader the SyncML plug-ins' items go through (libvformat, charsets as the
// cards declare them) and its X-IRMC properties with ZolCommon's vObject reading.
class PhonebookCards {
public:
    // A record as the manager packs it.
    struct Record {
        int memory_type = 0;
        std::string location;
        std::vector<PhonebookField> fields;
    };

    // The cards of a phonebook object, in their order: each card's fields (at most a record's 26),
    // its location (X-IRMC-LUID, else its place in the object counted from `first_place`) and the
    // memory type given. A card that does not read gives no record; `skipped` says why.
    static std::vector<Record> contacts(std::string_view object, int memory_type, int first_place, std::vector<std::string>& skipped);
    // The cards of a call history: each its name (when the phone gives one), its number and its
    // X-IRMC-CALL-DATETIME as a date field, located "<storage><n>" from 1 in their order.
    static std::vector<Record> calls(std::string_view object, std::string_view storage, int memory_type, std::vector<std::string>& skipped);
    // The cards of an object, each whole from its BEGIN:VCARD line to its END:VCARD line.
    static std::vector<std::string_view> cards(std::string_view object);

    // Counts the whole cards of an object as it grows, reading each line once: as many as cards()
    // finds in what has come.
    class Counter {
    public:
        int feed(std::string_view object);

    private:
        size_t m_at = 0;
        int m_depth = 0;
        int m_cards = 0;
    };
};

} // namespace kivo
