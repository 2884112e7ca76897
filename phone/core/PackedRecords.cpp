/*
 * Works on packed contact and call records where they lie in a buffer: it walks them into
 * pointers, sorts contact pointers by a name key and merges call pointers newest first, unpacking
 * each record once into a reused heap entry. Call fields get an ordering key from CallTimeKey,
 * while CallTime and FormatCallTime turn the same fields into a clock time and its text.
 * clock_holds guards both conversions, so only real calendar times reach the key or CTime.
 */
#include "phone/core/PackedRecords.h"

#include "phone/core/Contacts.h"
#include "platform/include/platform.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

namespace {

// Unsigned, so a negative count in a corrupt record reads as a huge value and fails the
// PHONEBOOK_MAX_FIELDS check in WalkPackedRecords.
uint32_t read_count(const BYTE* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16
        | static_cast<uint32_t>(bytes[3]) << 24;
}

bool is_leap(int year)
{
    // The Gregorian rule: 2000 is a leap year, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in(int year, int month)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // month must be 1 to 12; clock_holds checks that before calling, since && stops at the first
    // false test.
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// Whether the device's clock can hold the fields as a time (CTime refuses the rest).
bool clock_holds(const PhoneDateTime& t)
{
    return t.year >= 1970 && t.year <= 3000 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= days_in(t.year, t.month)
        && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

} // namespace

std::u16string PhonebookListName(const PhonebookEntry& contact, ContactOrder order)
{
    std::u16string name;
    if (order == ContactOrder::LastFirst)
        FormatNameLastFirst(&contact, &name);
    else if (order == ContactOrder::FirstLast)
        FormatNameFirstLast(&contact, &name);
    else
        GetContactDisplayName(&contact, &name);
    // The number fallback applies only to the name orders, so in DisplayName order a nameless
    // contact stays empty.
    if (name.empty() && order != ContactOrder::DisplayName)
        GetFirstNumber(&contact, &name);
    return name;
}

std::vector<BYTE*> WalkPackedRecords(BYTE* buffer, size_t size, int count)
{
    std::vector<BYTE*> records;
    if (!buffer || count < 1)
        return records;
    size_t offset = 0;
    for (int i = 0; i < count; ++i) {
        // offset never exceeds size, because each accepted length fits in size - offset, so this
        // subtraction cannot wrap.
        if (size - offset < PACKED_CONTACT_HEAD)
            break;
        uint32_t fields = read_count(buffer + offset);
        if (fields > static_cast<uint32_t>(PHONEBOOK_MAX_FIELDS))
            break;
        // fields is at most PHONEBOOK_MAX_FIELDS here, so the length cannot overflow.
        size_t length = PACKED_CONTACT_HEAD + fields * sizeof(PhonebookField);
        if (length > size - offset)
            break;
        records.push_back(buffer + offset);
        offset += length;
    }
    return records;
}

void SortPackedContacts(std::vector<BYTE*>& contacts, ContactOrder order)
{
    std::vector<std::pair<std::u16string, BYTE*>> keyed;
    keyed.reserve(contacts.size());
    // One heap entry is reused for every record and each key is built once, so the sort compares
    // only strings.
    auto entry = std::make_unique<PhonebookEntry>();
    for (BYTE* contact : contacts) {
        UnpackContact(contact, entry.get());
        keyed.emplace_back(PhonebookListName(*entry, order), contact);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Writes the pointers back in key order; the records themselves never move.
    for (size_t i = 0; i < keyed.size(); ++i)
        contacts[i] = keyed[i].second;
}

std::optional<int64_t> CallTimeKey(const PhonebookEntry& call)
{
    PhoneDateTime t {};
    if (!GetContactDateTime(&call, &t) || !clock_holds(t))
        return std::nullopt;
    // A mixed-radix number, not seconds: each field stays below its radix (month below 13, day
    // below 32, and so on), so keys order as times do. 2009-1-8 10:05:30 gives 72211773930.
    return ((((static_cast<int64_t>(t.year) * 13 + t.month) * 32 + t.day) * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

std::optional<int64_t> CallTime(const PhoneDateTime& t)
{
    if (!clock_holds(t))
        return std::nullopt;
    // The -1 leaves CTime to decide daylight saving itself.
    return CTime(t.year, t.month, t.day, t.hour, t.minute, t.second, -1).GetTime();
}

void CallLogMerge::MergeCallEntry(BYTE* packedCall)
{
    // m_unpacked is reused for every call, so no entry is allocated per merge.
    UnpackContact(packedCall, m_unpacked.get());
    std::optional<int64_t> key = CallTimeKey(*m_unpacked);
    if (!key) {
        m_calls.push_back(packedCall);
        return;
    }
    // The newest dated call not newer than this one; before it, or at the end when there is none.
    auto at = m_dated.lower_bound(*key);
    // m_dated holds iterators into m_calls, which std::list keeps valid across later inserts.
    // Merging 09:30 into dated 10:00, 09:00 finds 09:00 and goes before it; the hint at the first
    // equal key keeps m_dated in list order.
    auto place = at == m_dated.end() ? m_calls.end() : at->second;
    m_dated.emplace_hint(at, *key, m_calls.insert(place, packedCall));
}

std::vector<BYTE*> CallLogMerge::Records() const
{
    return { m_calls.begin(), m_calls.end() };
}

std::u16string FormatCallDate(const PhoneDateTime& fields, const std::u16string& yearText, const std::u16string& monthText,
    const std::u16string& dayText)
{
    // to_string yields only ASCII digits and a minus sign, so widening each char gives the same
    // text in UTF-16.
    auto number = [](int32_t value) {
        std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    };
    if (yearText.empty() || monthText.empty() || dayText.empty())
        return number(fields.year) + u"-" + number(fields.month) + u"-" + number(fields.day);
    return number(fields.year) + yearText + number(fields.month) + monthText + number(fields.day) + dayText;
}

std::u16string FormatCallTime(const PhoneDateTime& fields)
{
    std::optional<int64_t> time = CallTime(fields);
    if (!time)
        return {};
    __time64_t moment = *time;
    const struct tm* local = _localtime64(&moment);
    WCHAR text[128] = {};
    // A null local time, or text too long for the buffer (wcsftime answers 0), gives empty text
    // rather than a partial one.
    if (!local || wcsftime(text, std::size(text), u"%I:%M %p", local) == 0)
        return {};
    return text;
}
