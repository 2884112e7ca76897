// The phone link's lists over manager buffers: 2,000 five-field contacts sorted by display name,
// and three call lists of 500 calls merged newest first, each against the floor of unpacking every
// record once into one reused entry, which any ordering by a record's contents needs at least.
// Each should take at most three times its floor.
#include "phone/core/Contacts.h"
#include "phone/core/PackedRecords.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int contact_count = 2000;
constexpr int calls_per_list = 500;

std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

struct PackedBuffer {
    std::vector<BYTE> bytes;
    std::vector<BYTE*> records;
};

PackedBuffer pack(const std::vector<PhonebookEntry>& entries)
{
    PackedBuffer buffer;
    buffer.bytes.resize(entries.size() * PACKED_CONTACT_LARGEST);
    std::vector<size_t> offsets;
    size_t offset = 0;
    for (auto& entry : entries) {
        offsets.push_back(offset);
        offset += static_cast<size_t>(PackContact(&entry, buffer.bytes.data() + offset));
    }
    buffer.bytes.resize(offset);
    for (size_t at : offsets)
        buffer.records.push_back(buffer.bytes.data() + at);
    return buffer;
}

void add_field(PhonebookEntry& entry, int type, std::u16string_view text)
{
    auto& field = entry.fields[entry.fieldCount++];
    field.type = type;
    WriteRecordText(field.text, text);
}

// Contacts of five fields as the phone lists them, by location rather than by name: first and last
// name (a few share both), two numbers and an e-mail address.
PackedBuffer make_contacts()
{
    const char* first_names[] = { "Ann", "Bob", "Chen", "David", "Emma", "Fang", "George", "Hui", "Ivan", "Jia", "Kate", "Li",
        "Mary", "Nina", "Oscar", "Pei", "Quinn", "Rui", "Sara", "Tom", "Uma", "Victor", "Wei", "Xin", "Yan", "Zoe" };
    const char* last_names[] = { "Chang", "Chen", "Huang", "Kao", "Lee", "Lin", "Liu", "Wang", "Wu", "Yang", "Smith", "Jones",
        "Brown", "Taylor", "Wilson", "Evans", "Thomas", "Roberts", "Walker", "Wright", "Green", "Hall", "Wood", "Clark" };
    std::mt19937 random(2009);
    std::vector<PhonebookEntry> contacts(contact_count);
    for (int i = 0; i < contact_count; ++i) {
        auto& entry = contacts[static_cast<size_t>(i)];
        entry.memoryType = 1;
        add_field(entry, PHONEBOOK_FIELD_FIRST_NAME, wide(first_names[random() % std::size(first_names)]));
        add_field(entry, PHONEBOOK_FIELD_LAST_NAME, wide(last_names[random() % std::size(last_names)]));
        add_field(entry, 2, u"0912" + wide(std::to_string(100000 + i)));
        add_field(entry, 3, u"02" + wide(std::to_string(2000000 + i)));
        add_field(entry, 20, u"someone@example.org");
    }
    return pack(contacts);
}

// The three call lists as the phone gives them, each newest first over about four months: a
// caller's name, the number and the time, a few minutes to half a day apart, now and then two at
// the same second.
std::vector<PackedBuffer> make_call_lists()
{
    using namespace std::chrono;
    std::mt19937 random(8);
    std::vector<PackedBuffer> lists;
    for (int memory : { PHONEBOOK_MEMORY_RECEIVED, PHONEBOOK_MEMORY_DIALLED, PHONEBOOK_MEMORY_MISSED }) {
        std::vector<PhonebookEntry> calls(calls_per_list);
        sys_seconds moment = sys_days(2009y / June / 30) + hours(23);
        for (int i = 0; i < calls_per_list; ++i) {
            auto& entry = calls[static_cast<size_t>(i)];
            entry.memoryType = memory;
            add_field(entry, PHONEBOOK_FIELD_OTHER_NAME, u"Caller " + wide(std::to_string(random() % 200)));
            add_field(entry, 2, u"0912" + wide(std::to_string(100000 + random() % 200)));
            auto midnight = floor<days>(moment);
            year_month_day day(midnight);
            hh_mm_ss time(moment - midnight);
            PhoneDateTime date { 0, static_cast<int32_t>(time.seconds().count()), static_cast<int32_t>(time.minutes().count()),
                static_cast<int32_t>(time.hours().count()), static_cast<int32_t>(unsigned(day.day())),
                static_cast<int32_t>(unsigned(day.month())), static_cast<int32_t>(day.year()) };
            add_field(entry, PHONEBOOK_FIELD_DATETIME, u"");
            std::memcpy(reinterpret_cast<BYTE*>(entry.fields[2].text) + PHONEBOOK_DATETIME_OFFSET, &date, sizeof(date));
            if (random() % 50 != 0)
                moment -= seconds(120 + random() % 41000);
        }
        lists.push_back(pack(calls));
    }
    return lists;
}

void BM_SortPackedContactsByDisplayName(benchmark::State& state)
{
    auto buffer = make_contacts();
    for (auto _ : state) {
        auto records = buffer.records;
        SortPackedContacts(records, ContactOrder::DisplayName);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * contact_count);
}
BENCHMARK(BM_SortPackedContactsByDisplayName)->Unit(benchmark::kMicrosecond);

// The floor of the sort: each contact unpacked once.
void BM_UnpackEachContact(benchmark::State& state)
{
    auto buffer = make_contacts();
    auto entry = std::make_unique<PhonebookEntry>();
    for (auto _ : state) {
        for (BYTE* record : buffer.records) {
            UnpackContact(record, entry.get());
            benchmark::DoNotOptimize(entry.get());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * contact_count);
}
BENCHMARK(BM_UnpackEachContact)->Unit(benchmark::kMicrosecond);

// The call log's download: the received, dialled and missed lists merged as they arrive.
void BM_MergeThreeCallLists(benchmark::State& state)
{
    auto lists = make_call_lists();
    for (auto _ : state) {
        CallLogMerge merge;
        for (auto& list : lists) {
            for (BYTE* record : list.records)
                merge.MergeCallEntry(record);
        }
        benchmark::DoNotOptimize(merge.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3 * calls_per_list);
}
BENCHMARK(BM_MergeThreeCallLists)->Unit(benchmark::kMicrosecond);

// The floor of the merge: each call unpacked once.
void BM_UnpackEachCall(benchmark::State& state)
{
    auto lists = make_call_lists();
    auto entry = std::make_unique<PhonebookEntry>();
    for (auto _ : state) {
        for (auto& list : lists) {
            for (BYTE* record : list.records) {
                UnpackContact(record, entry.get());
                benchmark::DoNotOptimize(entry.get());
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3 * calls_per_list);
}
BENCHMARK(BM_UnpackEachCall)->Unit(benchmark::kMicrosecond);

} // namespace
