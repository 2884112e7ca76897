// A manager buffer of packed records, whatever it holds and whatever count comes with it, through
// what the phonebook and the call log make of it: the walk, the contacts sorted by each order, the
// call lists merged, and each record's captions and call date and time. The walk takes whole
// records back to back from the start and stops only at one it must refuse; every sort and the
// merge keep each walked record exactly once; names come out in order, equal ones as they came;
// dated calls come out newest first; a call's time reads as its own hour and minute.
//
// Input: the list's name ("MT" contacts; "RC", "DC", "MC" calls), the count as a 16-bit signed
// little-endian number, then the buffer.

#include "fuzz/FuzzDevice.h"

#include "phone/core/Contacts.h"
#include "phone/core/PackedRecords.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The length of the whole record at `record`, or 0 when it has no valid count or does not fit.
size_t whole_record(const BYTE* record, const BYTE* end)
{
    if (end - record < static_cast<ptrdiff_t>(PACKED_CONTACT_HEAD))
        return 0;
    uint32_t fields = record[0] | record[1] << 8 | record[2] << 16 | static_cast<uint32_t>(record[3]) << 24;
    if (fields > static_cast<uint32_t>(PHONEBOOK_MAX_FIELDS))
        return 0;
    size_t length = PACKED_CONTACT_HEAD + fields * sizeof(PhonebookField);
    return static_cast<size_t>(end - record) >= length ? length : 0;
}

bool same_records(std::vector<BYTE*> a, std::vector<BYTE*> b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

std::u16string name_in(const PhonebookEntry& entry, ContactOrder order)
{
    std::u16string name;
    if (order == ContactOrder::DisplayName)
        GetContactDisplayName(&entry, &name);
    else if (order == ContactOrder::FirstLast)
        FormatNameFirstLast(&entry, &name);
    else
        FormatNameLastFirst(&entry, &name);
    // The list shows a contact without a name by its first number.
    if (name.empty() && order != ContactOrder::DisplayName)
        GetFirstNumber(&entry, &name);
    return name;
}

void check_sorted(const std::vector<BYTE*>& records, ContactOrder order, PhonebookEntry& entry)
{
    auto sorted = records;
    SortPackedContacts(sorted, order);
    if (!same_records(sorted, records))
        std::abort();
    std::u16string previous_name;
    const BYTE* previous = nullptr;
    for (BYTE* record : sorted) {
        UnpackContact(record, &entry);
        std::u16string name = name_in(entry, order);
        // The walk gives records in buffer order, so among equal names the addresses rise.
        if (previous && (name < previous_name || (name == previous_name && record < previous)))
            std::abort();
        previous_name = std::move(name);
        previous = record;
    }
}

void check_merged(const std::vector<BYTE*>& records, PhonebookEntry& entry)
{
    CallLogMerge merge;
    for (BYTE* record : records)
        merge.MergeCallEntry(record);
    auto merged = merge.Records();
    if (merge.size() != records.size() || !same_records(merged, records))
        std::abort();
    std::optional<int64_t> newest;
    for (BYTE* record : merged) {
        UnpackContact(record, &entry);
        std::optional<int64_t> key = CallTimeKey(entry);
        if (key && newest && *key > *newest)
            std::abort();
        if (key)
            newest = key;

        // The call detail's date and time.
        PhoneDateTime fields {};
        if (!GetContactDateTime(&entry, &fields))
            continue;
        if (FormatCallDate(fields, u"年", u"月", u"日").empty() || FormatCallDate(fields, u"", u"", u"").empty())
            std::abort();
        std::u16string time = FormatCallTime(fields);
        if (!key && !time.empty())
            std::abort();
        if (!time.empty()) {
            char expected[16];
            std::snprintf(expected, sizeof(expected), "%02d:%02d %s", (fields.hour + 11) % 12 + 1, fields.minute, fields.hour < 12 ? "AM" : "PM");
            if (time != std::u16string(expected, expected + std::strlen(expected)))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_device();
    if (size < 4)
        return 0;
    std::string_view list(reinterpret_cast<const char*>(data), 2);
    bool contacts = list == "MT";
    if (!contacts && list != "RC" && list != "DC" && list != "MC")
        return 0;
    int count = static_cast<int16_t>(data[2] | data[3] << 8);

    // The manager's buffer, exactly as long as its bytes, so that a read past it is caught.
    size_t length = size - 4;
    std::unique_ptr<BYTE[]> buffer(new BYTE[length]);
    std::memcpy(buffer.get(), data + 4, length);
    BYTE* const end = buffer.get() + length;

    auto records = WalkPackedRecords(buffer.get(), length, count);
    if (records.size() > static_cast<size_t>(std::max(count, 0)))
        std::abort();
    BYTE* next = buffer.get();
    for (BYTE* record : records) {
        size_t whole = whole_record(record, end);
        if (record != next || whole == 0)
            std::abort();
        next = record + whole;
    }
    if (records.size() < static_cast<size_t>(std::max(count, 0)) && whole_record(next, end) != 0)
        std::abort();

    auto entry = std::make_unique<PhonebookEntry>();
    if (contacts) {
        for (auto order : { ContactOrder::DisplayName, ContactOrder::FirstLast, ContactOrder::LastFirst })
            check_sorted(records, order, *entry);
    } else {
        check_merged(records, *entry);
    }
    // The captions of the list buttons and the detail.
    for (BYTE* record : records) {
        UnpackContact(record, entry.get());
        std::u16string text;
        GetFirstNumber(entry.get(), &text);
        FormatNameFirstLast(entry.get(), &text);
        GetContactDisplayName(entry.get(), &text);
    }
    return 0;
}
