#pragma once

// The contacts and calls of a manager buffer as the phone link's lists hold them: pointers to the
// packed records where they lie, walked within the buffer, sorted by name and merged newest first.
// Each ordering key is computed once per record; unpacking a record costs a 13,732-byte entry.

#include "libraries/phonedriver/PhoneRecords.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The first `count` packed records of a buffer of `size` bytes, in buffer order. A record whose
// field count lies outside 0 to 26, or that runs past the end, ends the walk with the records
// before it; a null buffer or a count below 1 gives none.
std::vector<BYTE*> WalkPackedRecords(BYTE* buffer, size_t size, int count);

enum class ContactOrder {
    DisplayName, // GetContactDisplayName
    FirstLast,   // FormatNameFirstLast
    LastFirst,   // FormatNameLastFirst
};

// What the phonebook list shows for a contact in first- or last-name order: its name, or, for a
// contact without any name, its first number, so that it neither shows as a blank row nor sorts
// as one. In DisplayName order it is the display name alone, as the call screens show it.
std::u16string PhonebookListName(const PhonebookEntry& contact, ContactOrder order);

// Sorts packed contacts by the name the order gives (PhonebookListName), compared code unit by code unit, so "Bob"
// comes before "alice". Equal names keep their order.
void SortPackedContacts(std::vector<BYTE*>& contacts, ContactOrder order);

// A call's date and time as one number that orders as the time does (the device keeps no daylight
// saving); none when the call has no valid date or one the clock cannot hold (hour 24, minute or
// second 60, a day past its month's end, a year before 1970).
std::optional<int64_t> CallTimeKey(const PhonebookEntry& call);
// The same fields as the device's clock counts them (CTime), or none.
std::optional<int64_t> CallTime(const PhoneDateTime& fields);

// The call lists merged into one, newest first. Among equal times the call merged later stands
// first; a call without a time goes to the end as it comes, and a dated call older than every
// dated one in the list goes to the end behind it.
class CallLogMerge {
public:
    void MergeCallEntry(BYTE* packedCall);
    std::vector<BYTE*> Records() const;
    size_t size() const { return m_calls.size(); }

private:
    std::list<BYTE*> m_calls;
    // The dated calls, newest first, in list order among equal times.
    std::multimap<int64_t, std::list<BYTE*>::iterator, std::greater<>> m_dated;
    // Where each call is unpacked to read its time.
    std::unique_ptr<PhonebookEntry> m_unpacked = std::make_unique<PhonebookEntry>();
};

// The call detail's date: year, month and day joined by the three language texts, or "2009-1-8"
// when one of them is empty.
std::u16string FormatCallDate(const PhoneDateTime& fields, const std::u16string& yearText, const std::u16string& monthText,
    const std::u16string& dayText);
// The call detail's time, "01:05 PM", in the device's local time; empty for a time the clock
// cannot hold.
std::u16string FormatCallTime(const PhoneDateTime& fields);
