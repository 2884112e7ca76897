#pragma once

// A SyncML handset's plug-in hands its items over as files: a vCard for a contact, an IrMC
// vMessage for a message, 8-bit or UTF-16LE behind FF FE. They become the phone link's records
// (PhoneDataRecords.h), read with the phone side's item reader (libvformat); an item that is not
// one of its kind, or is damaged, gives a failure that says why and no record.

#include "libraries/phonedriver/PhoneRecords.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

class SyncItemRecords {
public:
    // The most bytes an item file may hold; a longer one is refused, not read.
    static constexpr size_t max_item_bytes = 128 * 1024;

    // A contact's fields from its vCard (at most the 26 a record holds); none, with the reason in
    // `failure`, for an item that is not a readable vCard with a field.
    static std::optional<std::vector<PhonebookField>> contact(std::string_view item, std::string& failure);
    // A message from its vMessage, its item number in `location`; its text whole (it is never cut
    // to make room for anything else). None, with the reason in `failure`, for an item that is not
    // a readable vMessage.
    static std::optional<SmsRecord> message(std::string_view item, int number, std::string& failure);
};

} // namespace kivo
