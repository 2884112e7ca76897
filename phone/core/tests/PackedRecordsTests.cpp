/*
 * Tests how packed phonebook records are walked, sorted by name, merged into one newest-first call
 * log, checked for valid call dates and formatted for display. Entries are built as PhonebookEntry
 * values, then packed back to back with PackContact into a buffer that starts one byte off
 * alignment. The functions under test return record pointers, and these are mapped back to
 * positions, so each expectation reads as a list of indices. Where a rule can be stated, such as
 * the merge order or the range of dates, the test also works it out independently with std::list
 * or std::chrono and compares the two over seeded random input.
 */
#include "phone/core/Contacts.h"
#include "phone/core/PackedRecords.h"

#include "platform/kernel/tests/TestDevice.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <list>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Fills PhoneDateTime in its member order, second before year, with the first member set to 0.
PhoneDateTime at(int year, int month, int day, int hour, int minute, int second = 0)
{
    return { 0, second, minute, hour, day, month, year };
}

// Fields are appended in the order given, and fieldCount counts them. memoryType starts at 1,
// which call overrides.
PhonebookEntry entry_of(std::initializer_list<std::pair<int, std::u16string_view>> fields)
{
    PhonebookEntry entry {};
    entry.memoryType = 1;
    for (auto& [type, text] : fields) {
        auto& field = entry.fields[entry.fieldCount++];
        field.type = type;
        WriteRecordText(field.text, text);
    }
    return entry;
}

// A call-list entry: its number, then its date field unless it has none.
PhonebookEntry call(int memoryType, std::u16string_view number, std::optional<PhoneDateTime> date)
{
    auto entry = entry_of({ { 2, number } });
    entry.memoryType = memoryType;
    if (date) {
        auto& field = entry.fields[entry.fieldCount++];
        // The date field's text holds the raw PhoneDateTime bytes at PHONEBOOK_DATETIME_OFFSET.
        // They are copied with memcpy because those bytes need not be aligned for the struct.
        field.type = PHONEBOOK_FIELD_DATETIME;
        std::memcpy(reinterpret_cast<BYTE*>(field.text) + PHONEBOOK_DATETIME_OFFSET, &*date, sizeof(*date));
    }
    return entry;
}

PhonebookEntry dated_call(PhoneDateTime date)
{
    return call(PHONEBOOK_MEMORY_RECEIVED, u"0912", date);
}

// Packed records back to back as the manager hands them over, starting one byte into the storage
// so that no record is aligned.
struct PackedBuffer {
    // One byte longer than the records, with the leading byte unused.
    Bytes storage;
    std::vector<size_t> offsets;

    // Skips the leading byte, so every record starts at an unaligned address.
    BYTE* data() { return storage.data() + 1; }
    size_t size() const { return storage.size() - 1; }
    BYTE* record(size_t index) { return data() + offsets[index]; }

    // The index of each record, in the order given; -1 for a pointer to none.
    std::vector<int> indices(const std::vector<BYTE*>& records)
    {
        std::vector<int> result;
        for (BYTE* record : records) {
            // A pointer is matched by its offset from data(). A pointer that matches no record
            // start gives -1.
            auto it = std::find(offsets.begin(), offsets.end(), static_cast<size_t>(record - data()));
            result.push_back(it == offsets.end() ? -1 : static_cast<int>(it - offsets.begin()));
        }
        return result;
    }

    std::vector<BYTE*> all()
    {
        std::vector<BYTE*> records;
        for (size_t offset : offsets)
            records.push_back(data() + offset);
        return records;
    }
};

PackedBuffer pack(const std::vector<PhonebookEntry>& entries)
{
    PackedBuffer buffer;
    // Room for every entry at its largest size; trimmed below to what PackContact wrote.
    buffer.storage.resize(1 + entries.size() * PACKED_CONTACT_LARGEST);
    size_t offset = 0;
    for (auto& entry : entries) {
        buffer.offsets.push_back(offset);
        // PackContact returns the number of bytes it used, and that number gives the next record's
        // offset.
        int length = PackContact(&entry, buffer.data() + offset);
        EXPECT_GT(length, 0);
        offset += static_cast<size_t>(length);
    }
    buffer.storage.resize(1 + offset);
    return buffer;
}

std::vector<int> merged(PackedBuffer& buffer)
{
    CallLogMerge merge;
    for (size_t i = 0; i < buffer.offsets.size(); ++i)
        merge.MergeCallEntry(buffer.record(i));
    // The merge must keep every record it is given.
    EXPECT_EQ(merge.size(), buffer.offsets.size());
    return buffer.indices(merge.Records());
}

} // namespace

TEST(WalkPackedRecords, WalksWholeRecordsUpToTheCount)
{
    // Records of 2, 0 and 1 fields: 1,156, 108 and 632 bytes. Behind them lies room enough for
    // the second to have 27 fields, so that only its count can end the walk there.
    auto buffer = pack({ entry_of({ { 17, u"Ann" }, { 2, u"0912" } }), entry_of({}), entry_of({ { 2, u"110" } }) });
    const size_t whole = buffer.size();
    // These sizes imply 108 bytes of head and 524 bytes per field: 108 + 2 × 524 = 1,156 and 108 +
    // 524 = 632, for 1,896 in all.
    ASSERT_EQ(whole, 1156u + 108u + 632u);
    buffer.storage.resize(buffer.storage.size() + PACKED_CONTACT_LARGEST + sizeof(PhonebookField));
    const size_t roomy = buffer.size();
    struct Case {
        const char* name;
        int count;
        size_t size;
        std::vector<int> second_head; // the second record's field count bytes, when replaced
        std::vector<int> walked;
    };
    // The count and the buffer size each cap the walk, while a record's field count decides
    // whether that record fits. With the second record at offset 1,156, claiming 3 fields needs
    // 108 + 3 × 524 = 1,680 bytes where only 740 remain. The count's first byte is its lowest, as
    // the 27 case shows. 0x40000000 fields make 131 × 2^32 bytes, which wraps to 0 in 32 bits, so
    // only a walk that bounds the count stops there.
    const Case cases[] = {
        { "all counted", 3, whole, {}, { 0, 1, 2 } },
        { "fewer counted than there are", 2, whole, {}, { 0, 1 } },
        { "more counted than there are", 9, whole, {}, { 0, 1, 2 } },
        { "none counted", 0, whole, {}, {} },
        { "a negative count", -1, whole, {}, {} },
        { "27 fields", 3, roomy, { 27, 0, 0, 0 }, { 0 } },
        { "a negative field count", 3, roomy, { 0xFF, 0xFF, 0xFF, 0xFF }, { 0 } },
        { "a field count whose length wraps in 32 bits", 3, roomy, { 0, 0, 0, 0x40 }, { 0 } },
        { "the second claims more fields than the buffer holds", 3, whole, { 3, 0, 0, 0 }, { 0 } },
        { "the last runs one byte past the end", 3, whole - 1, {}, { 0, 1 } },
        { "the last has no whole head", 3, buffer.offsets[2] + PACKED_CONTACT_HEAD - 1, {}, { 0, 1 } },
        { "an empty buffer", 3, 0, {}, {} },
    };
    for (auto& c : cases) {
        // Each case edits its own copy, so a replaced head does not reach later cases.
        PackedBuffer copy = buffer;
        for (size_t i = 0; i < c.second_head.size(); ++i)
            copy.record(1)[i] = static_cast<BYTE>(c.second_head[i]);
        EXPECT_EQ(copy.indices(WalkPackedRecords(copy.data(), c.size, c.count)), c.walked) << c.name;
    }
    // A null buffer yields nothing, whatever size and count are passed.
    EXPECT_TRUE(WalkPackedRecords(nullptr, whole, 3).empty());
}

TEST(SortPackedContacts, EachOrderSortsByItsNameCodeUnitByCodeUnit)
{
    auto buffer = pack({
        entry_of({ { 17, u"Dan" }, { 16, u"Abel" } }),
        entry_of({ { 15, u"Carl Xu" } }),
        entry_of({ { 17, u"Bea" }, { 16, u"Young" }, { 15, u"Zoe" } }),
        entry_of({ { 16, u"Ma" } }),
    });
    struct Case {
        ContactOrder order;
        const char* name;
        std::vector<int> sorted;
    };
    const Case cases[] = {
        { ContactOrder::DisplayName, "display name", { 1, 0, 3, 2 } }, // Carl Xu, Dan Abel, Ma, Zoe
        { ContactOrder::FirstLast, "first last", { 2, 1, 0, 3 } },     // Bea Young, Carl Xu, Dan Abel, Ma
        { ContactOrder::LastFirst, "last first", { 0, 3, 1, 2 } },     // Abel,Dan, Ma, Xu,Carl, Young,Bea
    };
    // Each order sorts a fresh list of the same pointers.
    for (auto& c : cases) {
        auto records = buffer.all();
        SortPackedContacts(records, c.order);
        EXPECT_EQ(buffer.indices(records), c.sorted) << c.name;
    }

    // By code unit, not by letter or code point: upper case before lower case, and a character
    // beyond the basic plane (its surrogates) before one near the plane's end. No name is least.
    auto units = pack({
        entry_of({ { 15, u"alice" } }),
        entry_of({ { 15, u"Ａ" } }),
        entry_of({ { 15, u"\U0001F600" } }),
        entry_of({ { 15, u"Bob" } }),
        entry_of({ { 2, u"0912" } }),
    });
    for (auto order : { ContactOrder::DisplayName, ContactOrder::FirstLast, ContactOrder::LastFirst }) {
        auto records = units.all();
        SortPackedContacts(records, order);
        // Comparison is by code unit. "Bob" starts with 0x42, which sorts before 0x61 in "alice".
        // U+1F600 is stored as 0xD83D 0xDE00, which sorts below U+FF21 "Ａ" although its code point
        // is higher. The record holding only a number has no name and comes first in every order.
        EXPECT_EQ(units.indices(records), (std::vector<int> { 4, 3, 0, 2, 1 })) << static_cast<int>(order);
    }
}

TEST(SortPackedContacts, EqualNamesKeepTheirOrder)
{
    // Each kind of contact gives one name per order, some from different fields.
    struct Kind {
        PhonebookEntry entry;
        int rank[3]; // the name's place in display-name, first-last and last-first order
    };
    // Kinds that share a rank give equal names, sometimes from different fields, so only a stable
    // sort keeps those records in their input order.
    const Kind kinds[] = {
        { entry_of({ { 17, u"Ann" }, { 16, u"Lee" } }), { 0, 0, 2 } }, // Ann Lee, Ann Lee, Lee,Ann
        { entry_of({ { 15, u"Ann Lee" } }), { 0, 0, 2 } },
        { entry_of({ { 15, u"Kim" } }), { 1, 1, 0 } },
        { entry_of({ { 15, u"Lee" } }), { 2, 2, 1 } },
        { entry_of({ { 16, u"Lee" } }), { 2, 2, 1 } },
    };
    // The fixed seed gives the same 60 picks on every run.
    std::mt19937 random(11);
    std::vector<PhonebookEntry> entries;
    std::vector<int> kind_of;
    for (int i = 0; i < 60; ++i) {
        kind_of.push_back(static_cast<int>(random() % std::size(kinds)));
        entries.push_back(kinds[kind_of.back()].entry);
    }
    auto buffer = pack(entries);
    const ContactOrder orders[] = { ContactOrder::DisplayName, ContactOrder::FirstLast, ContactOrder::LastFirst };
    for (int o = 0; o < 3; ++o) {
        std::vector<int> expected;
        // The expected order is by rank, and within a rank by input position, which is what a
        // stable sort produces.
        for (int rank = 0; rank < 3; ++rank) {
            for (size_t i = 0; i < entries.size(); ++i) {
                if (kinds[kind_of[i]].rank[o] == rank)
                    expected.push_back(static_cast<int>(i));
            }
        }
        auto records = buffer.all();
        SortPackedContacts(records, orders[o]);
        EXPECT_EQ(buffer.indices(records), expected) << o;
    }
}

TEST(CallLogMerge, NewestFirstWithUndatedCallsWhereTheyCame)
{
    const auto t1 = at(2009, 1, 8, 9, 0);
    const auto t2 = at(2009, 1, 8, 13, 5);
    const auto t3 = at(2009, 2, 1, 0, 0);
    const std::optional<PhoneDateTime> none;
    struct Case {
        const char* name;
        std::vector<std::optional<PhoneDateTime>> calls; // in merge order
        std::vector<int> merged;
    };
    // Each call goes before the first dated node that is not newer than it. For t2 t2 t1 t2: [0];
    // the second t2 ties 0 and goes before it, [1,0]; t1 is older than both and goes last,
    // [1,0,2]; the last t2 ties 1 at the head, [3,1,0,2].
    const Case cases[] = {
        { "newest first", { t2, t1, t3 }, { 2, 0, 1 } },
        { "of equal times the later merged first", { t2, t2, t1, t2 }, { 3, 1, 0, 2 } },
        { "an undated call is appended", { t1, none, t2 }, { 2, 0, 1 } },
        { "older than every dated call: behind the undated one", { t2, none, t1 }, { 0, 1, 2 } },
        { "an undated call is no place to insert at", { t3, none, t1, t2 }, { 0, 1, 3, 2 } },
        { "undated calls only", { none, none }, { 0, 1 } },
    };
    // Trace for t3 none t1 t2: t1 passes t3, skips the undated call and goes last; t2 passes t3,
    // skips the undated call and stops at t1, giving 0,1,3,2.
    for (auto& c : cases) {
        std::vector<PhonebookEntry> entries;
        for (auto& date : c.calls)
            entries.push_back(call(PHONEBOOK_MEMORY_RECEIVED, u"0912", date));
        auto buffer = pack(entries);
        EXPECT_EQ(merged(buffer), c.merged) << c.name;
    }

    // The received list is merged before the dialled one: of a received and a dialled call at
    // the same time, the dialled call stands first.
    auto lists = pack({ call(PHONEBOOK_MEMORY_RECEIVED, u"1", t1), call(PHONEBOOK_MEMORY_RECEIVED, u"2", t2),
        call(PHONEBOOK_MEMORY_DIALLED, u"3", t2), call(PHONEBOOK_MEMORY_MISSED, u"4", t3) });
    // The records are merged in buffer order: received, received, dialled, missed. The dialled
    // call at t2 ties the received one at t2 and goes before it, and the missed call at t3 goes to
    // the head.
    EXPECT_EQ(merged(lists), (std::vector<int> { 3, 2, 1, 0 }));
}

TEST(CallLogMerge, ADateTheClockCannotHoldCountsAsNone)
{
    auto device = kivo::test::make_test_device();
    // The unheld dates are an out-of-range hour, minute or second, 31 February, 29 February in
    // 2009 and in 2100, and years outside 1970 to 3000. 2100 is a century year not divisible by
    // 400, so it is not a leap year.
    const PhoneDateTime unheld[] = {
        at(2009, 1, 8, 24, 0),
        at(2009, 1, 8, 12, 60),
        at(2009, 1, 8, 12, 0, 60),
        at(2009, 2, 31, 12, 0),
        at(2009, 2, 29, 12, 0),
        at(2100, 2, 29, 12, 0),
        at(1969, 12, 31, 23, 59, 59),
        at(3001, 1, 1, 0, 0),
    };
    for (auto& date : unheld) {
        std::string label = std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day) + " "
            + std::to_string(date.hour) + ":" + std::to_string(date.minute) + ":" + std::to_string(date.second);
        auto entry = dated_call(date);
        PhoneDateTime read {};
        // Reading the field does not validate the date; only CallTimeKey and CallTime reject these
        // dates.
        ASSERT_EQ(GetContactDateTime(&entry, &read), 1) << label << ": the phone's own bounds let it through";
        EXPECT_FALSE(CallTimeKey(entry)) << label;
        EXPECT_FALSE(CallTime(date)) << label;
        // Were it dated it would stand first, or for 1969 last; undated it stays where it came.
        auto buffer = pack({ dated_call(at(2009, 1, 8, 12, 0)), dated_call(date), dated_call(at(2009, 1, 8, 11, 0)) });
        EXPECT_EQ(merged(buffer), (std::vector<int> { 0, 1, 2 })) << label;
    }

    // The edges that must pass: leap days in 2008 and in 2000, which is divisible by 400, and both
    // ends of the 1970 to 3000 range.
    for (auto& date : { at(2008, 2, 29, 12, 0), at(2000, 2, 29, 0, 0), at(1970, 1, 1, 0, 0), at(3000, 12, 31, 23, 59, 59) })
        EXPECT_TRUE(CallTimeKey(dated_call(date))) << date.year << "-" << date.month << "-" << date.day;
    auto no_date_field = entry_of({ { 2, u"0912" } });
    EXPECT_FALSE(CallTimeKey(no_date_field));
}

namespace {

// The moment of a call as the merge rule reads it, worked out by the calendar; none when it has no
// date or one the clock cannot hold.
std::optional<std::chrono::sys_seconds> moment_of(const BYTE* packed)
{
    auto entry = std::make_unique<PhonebookEntry>();
    UnpackContact(packed, entry.get());
    PhoneDateTime t {};
    // A record without a date field has no moment.
    if (!GetContactDateTime(entry.get(), &t))
        return std::nullopt;
    std::chrono::year_month_day day { std::chrono::year(t.year), std::chrono::month(static_cast<unsigned>(t.month)),
        std::chrono::day(static_cast<unsigned>(t.day)) };
    // The same bounds the unheld-date test uses: a valid calendar day, a year from 1970 to 3000,
    // and hour, minute and second in range.
    if (!day.ok() || t.year < 1970 || t.year > 3000 || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return std::chrono::sys_days(day) + std::chrono::hours(t.hour) + std::chrono::minutes(t.minute) + std::chrono::seconds(t.second);
}

// The rule as stated: from the head, the first node that has a time and is not newer than the new
// call is where it goes, before that node; with none, at the tail. Undated nodes and calls skip it.
std::vector<BYTE*> merge_by_the_rule(const std::vector<BYTE*>& calls)
{
    // A std::list, so inserting before any node leaves the other nodes in place.
    std::list<std::pair<BYTE*, std::optional<std::chrono::sys_seconds>>> list;
    for (BYTE* packed : calls) {
        auto time = moment_of(packed);
        auto it = list.begin();
        for (; it != list.end(); ++it) {
            // The >= test puts a call of equal time before the one merged earlier.
            if (time && it->second && *time >= *it->second)
                break;
        }
        // When no node qualifies, it is end() and the call is appended.
        list.insert(it, { packed, time });
    }
    std::vector<BYTE*> result;
    for (auto& node : list)
        result.push_back(node.first);
    return result;
}

} // namespace

TEST(CallLogMerge, AgreesWithTheRuleOverRandomLists)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        // A small pool of times, so that many calls share one.
        std::vector<PhoneDateTime> pool;
        for (int i = 0; i < 40; ++i)
            pool.push_back(at(pick(2008, 2010), pick(1, 12), pick(1, 28), pick(0, 23), pick(0, 59), pick(0, 59)));
        const PhoneDateTime unheld[] = { at(2009, 1, 8, 24, 0), at(2009, 2, 30, 1, 0), at(1969, 5, 5, 5, 5), at(2009, 1, 8, 1, 1, 60) };
        std::vector<std::vector<PhonebookEntry>> lists(3);
        for (int i = 0; i < 300; ++i) {
            std::optional<PhoneDateTime> date;
            // One call in twenty gets an unheld date, one gets year 0, and one gets no date field
            // because date stays empty. The other seventeen take a time from the pool.
            int kind = pick(0, 19);
            if (kind == 0)
                date = unheld[pick(0, 3)];
            else if (kind == 1)
                date = at(0, 1, 1, 0, 0); // year 0: no date
            else if (kind > 2)
                date = pool[static_cast<size_t>(pick(0, 39))];
            size_t list = static_cast<size_t>(pick(0, 2));
            lists[list].push_back(call(PHONEBOOK_MEMORY_DIALLED + static_cast<int>(list), u"0912", date));
        }
        // Half the seeds bring each list newest first, as phones do; the rest in any order.
        if (seed % 2 == 0) {
            for (auto& list : lists) {
                // Even seeds sort each list newest first by its raw date fields. stable_sort keeps
                // ties in the order they were generated.
                std::stable_sort(list.begin(), list.end(), [](const PhonebookEntry& a, const PhonebookEntry& b) {
                    PhoneDateTime x {};
                    PhoneDateTime y {};
                    GetContactDateTime(&a, &x);
                    GetContactDateTime(&b, &y);
                    return std::tie(x.year, x.month, x.day, x.hour, x.minute, x.second) > std::tie(y.year, y.month, y.day, y.hour, y.minute, y.second);
                });
            }
        }
        std::vector<PhonebookEntry> all;
        // The lists are joined in list order, which is the order the merge takes them.
        for (auto& list : lists)
            all.insert(all.end(), list.begin(), list.end());
        auto buffer = pack(all);
        CallLogMerge merge;
        for (BYTE* record : buffer.all())
            merge.MergeCallEntry(record);
        // Both results are turned into indices, so a mismatch shows positions.
        EXPECT_EQ(buffer.indices(merge.Records()), buffer.indices(merge_by_the_rule(buffer.all()))) << "seed " << seed;
    }
}

namespace {

int sign(int64_t value)
{
    // Gives -1, 0 or 1, so two results can be compared by direction alone.
    return (value > 0) - (value < 0);
}

} // namespace

TEST(CallTimeKey, OrdersAsTheDevicesClock)
{
    auto device = kivo::test::make_test_device();
    std::mt19937 random(5);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // year/month/last gives the month's final day, so every generated day is valid.
    auto last_day = [](int year, int month) {
        return static_cast<int>(unsigned((std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) / std::chrono::last).day()));
    };
    auto any_date = [&] {
        int year = pick(1970, 3000);
        int month = pick(1, 12);
        return at(year, month, pick(1, last_day(year, month)), pick(0, 23), pick(0, 59), pick(0, 59));
    };
    // A date near another, seconds to years away, across the ends of minutes, days and months.
    auto near = [&](PhoneDateTime date) {
        using namespace std::chrono;
        sys_seconds moment = sys_days(year_month_day { year(date.year), month(static_cast<unsigned>(date.month)), day(static_cast<unsigned>(date.day)) })
            + hours(date.hour) + minutes(date.minute) + seconds(date.second);
        // Offsets reach up to 2^28 seconds, about eight and a half years. The exponent is picked
        // uniformly, so small steps are as common as large ones.
        int64_t reach = int64_t { 1 } << pick(0, 28);
        moment += seconds(std::uniform_int_distribution<int64_t>(-reach, reach)(random));
        // Splitting at the floor of the day gives the calendar date and a time of day that is
        // never negative, even for moments just before midnight.
        auto midnight = floor<days>(moment);
        year_month_day ymd(midnight);
        hh_mm_ss time(moment - midnight);
        PhoneDateTime result = at(static_cast<int>(ymd.year()), static_cast<int>(unsigned(ymd.month())), static_cast<int>(unsigned(ymd.day())),
            static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
        // A moved date that leaves the years 1970 to 3000 is replaced by the original, which makes
        // the pair equal.
        return result.year >= 1970 && result.year <= 3000 ? result : date;
    };
    for (int i = 0; i < 3000; ++i) {
        PhoneDateTime a = any_date();
        // One pair in three is two unrelated dates; the rest lie near each other.
        PhoneDateTime b = i % 3 == 0 ? any_date() : near(a);
        auto key_a = CallTimeKey(dated_call(a));
        auto key_b = CallTimeKey(dated_call(b));
        auto time_a = CallTime(a);
        auto time_b = CallTime(b);
        // Every generated date is valid, so all four values must be present.
        ASSERT_TRUE(key_a && key_b && time_a && time_b) << i;
        // Only the direction is compared, because the key and CallTime need not share units or
        // origin.
        EXPECT_EQ(sign(*key_a - *key_b), sign(*time_a - *time_b))
            << a.year << "-" << a.month << "-" << a.day << " " << a.hour << ":" << a.minute << ":" << a.second << " against " << b.year
            << "-" << b.month << "-" << b.day << " " << b.hour << ":" << b.minute << ":" << b.second;
    }
}

TEST(CallDetailText, TheDateJoinsTheLanguagesTextsOrReadsWithDashes)
{
    struct Case {
        PhoneDateTime date;
        std::u16string year;
        std::u16string month;
        std::u16string day;
        std::u16string text;
    };
    // The year, month and day texts follow their numbers. If any of the three is empty, the date
    // reads with dashes instead.
    const Case cases[] = {
        { at(2009, 1, 8, 13, 5), u"年", u"月", u"日", u"2009年1月8日" },
        { at(2023, 12, 31, 0, 0), u"年", u"月", u"日", u"2023年12月31日" },
        { at(2009, 1, 8, 13, 5), u"", u"", u"", u"2009-1-8" },
        { at(2009, 1, 8, 13, 5), u"", u"月", u"日", u"2009-1-8" },
        { at(2009, 1, 8, 13, 5), u"年", u"", u"日", u"2009-1-8" },
        { at(2009, 1, 8, 13, 5), u"年", u"月", u"", u"2009-1-8" },
    };
    for (auto& c : cases)
        EXPECT_EQ(kivo::to_utf8(FormatCallDate(c.date, c.year, c.month, c.day)), kivo::to_utf8(c.text));
}

TEST(CallDetailText, TheTimeIsTheWallClockInAnyZone)
{
    auto device = kivo::test::make_test_device();
    struct Case {
        PhoneDateTime time;
        std::u16string text;
    };
    const Case cases[] = {
        { at(2009, 1, 8, 13, 5, 9), u"01:05 PM" },
        { at(2009, 1, 8, 0, 30), u"12:30 AM" },
        { at(2009, 1, 8, 12, 0), u"12:00 PM" },
        { at(2024, 2, 29, 23, 59, 59), u"11:59 PM" },
    };
    // The device's own zone (UTC+8), UTC, and zones west and half an hour off.
    for (LONG bias : { -480, 0, 300, -330 }) {
        TIME_ZONE_INFORMATION zone {};
        // Bias is the number of minutes added to local time to get UTC, so -480 is UTC+8 and 300
        // is five hours west.
        zone.Bias = bias;
        ASSERT_TRUE(SetTimeZoneInformation(&zone));
        // The text must not change with the zone. The stored hour is shown as it stands, in
        // 12-hour form with a two-digit hour and no seconds, with 0 shown as 12 AM and 12 as 12
        // PM.
        for (auto& c : cases)
            EXPECT_EQ(kivo::to_utf8(FormatCallTime(c.time)), kivo::to_utf8(c.text)) << "bias " << bias << ", " << c.time.hour;
    }

    // An invalid date gives an empty text.
    for (auto& date : { at(2009, 1, 8, 24, 0), at(2009, 1, 8, 12, 60), at(2009, 2, 29, 12, 0), at(1969, 12, 31, 12, 0) })
        EXPECT_EQ(FormatCallTime(date), u"") << date.year << "-" << date.month << "-" << date.day << " " << date.hour << ":" << date.minute;
}
