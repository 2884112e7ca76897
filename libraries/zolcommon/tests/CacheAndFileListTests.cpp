/*
 * Checks the phonebook cache file and the file-list helpers on a test device. Each cache test gets
 * a fresh device from its fixture, builds entries with contact, appends them with
 * ZOLWriteMemoeyEntryToFile, and reads them back with ZOLReadMemoeyEntryFromFile at the offsets
 * the writer gave. The raw file is inspected through cache_bytes. Every size checked follows one
 * rule: a record is a 108-byte head plus 524 bytes for each field it holds, so its length is 108 +
 * 524 x fieldCount.
 */
#include "libraries/zolcommon/ZolCommon.h"
#include "libraries/zolcommon/tests/ZolTestText.h"
#include "platform/kernel/tests/TestDevice.h"
#include "platform/storage/Volumes.h"
#include "platform/storage/tests/DeviceFileFixtures.h"
#include "platform/storage/tests/PowerCuts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace zol::test;

namespace {

constexpr const WCHAR* cache = u"\\Temp\\zolPhk.tmp";

class PhonebookCacheTest : public ::testing::Test {
protected:
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();

    // Builds an entry of memory type 1 whose fields fill from index 0 in the order given.
    // make_unique value-initializes the entry, so the fields past the count stay zero; the memcmp
    // comparisons below expect the reader to give them back that way. The location must fit its
    // room, because strcpy does not check.
    static std::unique_ptr<PhonebookEntry> contact(const char* location, std::initializer_list<std::pair<int, std::u16string>> fields)
    {
        auto entry = std::make_unique<PhonebookEntry>();
        entry->memoryType = 1;
        std::strcpy(entry->location, location);
        for (auto& [type, text] : fields) {
            PhonebookField& field = entry->fields[entry->fieldCount++];
            field.type = type;
            auto bytes = unicode(text);
            std::memcpy(field.text, bytes.data(), bytes.size());
        }
        return entry;
    }

    // A missing file reads as empty.
    static std::string cache_bytes() { return kivo::test::read_device_file(cache).value_or(""); }
};

TEST_F(PhonebookCacheTest, EntriesAppendAsPackedContactsAndReadBackByOffset)
{
    // The three entries hold two fields, none, and one field with text past ISO 8859-1, so their
    // records are 108 + 2 x 524 = 1156, 108 and 108 + 524 = 632 bytes.
    auto first = contact("1", { { 15, u"John Smith" }, { 2, u"0912345678" } });
    auto second = contact("7", {});
    auto third = contact("12", { { 8, u"\x4E2D\x6587" } });
    int offsets[3] = { -1, -1, -1 };
    ASSERT_NE(ZOLWriteMemoeyEntryToFile(cache, first.get(), &offsets[0]), 0);
    ASSERT_NE(ZOLWriteMemoeyEntryToFile(cache, second.get(), &offsets[1]), 0);
    ASSERT_NE(ZOLWriteMemoeyEntryToFile(cache, third.get(), &offsets[2]), 0);
    // The packed form: a 108-byte head and the fields that are there, back to back.
    EXPECT_EQ(offsets[0], 0);
    EXPECT_EQ(offsets[1], 108 + 2 * 524);
    EXPECT_EQ(offsets[2], offsets[1] + 108);
    // The file ends right after the third record, at 1156 + 108 + 632 = 1896 bytes.
    EXPECT_EQ(cache_bytes().size(), static_cast<size_t>(offsets[2] + 108 + 524));

    // Reading in a different order from the writes shows that a read depends only on its offset.
    for (auto [entry, offset] : { std::pair { third.get(), offsets[2] }, { first.get(), offsets[0] }, { second.get(), offsets[1] } }) {
        auto read = std::make_unique<PhonebookEntry>();
        // The 0xAA fill shows that the reader sets every byte of the entry, the unused fields
        // included.
        std::memset(read.get(), 0xAA, sizeof(*read));
        ASSERT_EQ(ZOLReadMemoeyEntryFromFile(cache, read.get(), offset), 1);
        EXPECT_EQ(std::memcmp(read.get(), entry, sizeof(*entry)), 0) << offset;
    }
}

TEST_F(PhonebookCacheTest, ARecordOutsideTheFileOrItsFieldCountReadsAsAbsent)
{
    auto entry = contact("3", { { 15, u"Ann" } });
    int offset = 0;
    ASSERT_NE(ZOLWriteMemoeyEntryToFile(cache, entry.get(), &offset), 0);
    std::string good = cache_bytes();

    // Overwrites the head's first 32 bits, which these cases treat as the field count, with the
    // count given.
    auto with_count = [&](int32_t count) {
        std::string bytes = good;
        std::memcpy(bytes.data(), &count, sizeof(count));
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        int offset;
    };
    // 27 and -1 lie just outside 0 to 26. One record is a byte short in its field and another
    // keeps only 100 of its head's 108 bytes. An offset at the file's end, or before its start,
    // finds no record.
    const Case cases[] = {
        { "field count 27", with_count(27), 0 },
        { "field count -1", with_count(-1), 0 },
        { "fields cut short", good.substr(0, good.size() - 1), 0 },
        { "head cut short", good.substr(0, 100), 0 },
        { "offset past the end", good, static_cast<int>(good.size()) },
        { "negative offset", good, -108 },
    };
    for (auto& c : cases) {
        // Each case rewrites the file, so a read that cuts a short record off does not carry into
        // the next case.
        ASSERT_EQ(kivo::test::write_device_file(cache, c.bytes), 0u);
        auto read = std::make_unique<PhonebookEntry>();
        std::memset(read.get(), 0xAA, sizeof(*read));
        EXPECT_EQ(ZOLReadMemoeyEntryFromFile(cache, read.get(), c.offset), 0) << c.what;
        // A failed read still clears the entry over the 0xAA fill.
        EXPECT_EQ(read->fieldCount, 0) << c.what;
        EXPECT_EQ(read->location[0], 0) << c.what;
    }
    // With no file at all, the read also answers 0.
    DeleteFile(cache);
    auto read = std::make_unique<PhonebookEntry>();
    EXPECT_EQ(ZOLReadMemoeyEntryFromFile(cache, read.get(), 0), 0);
}

TEST_F(PhonebookCacheTest, ALocationThatFillsItsRoomStaysTerminated)
{
    auto entry = contact("", {});
    // The location's whole room is '9' with no zero byte. The entry read back holds 99 of them,
    // ended by a zero in the last byte.
    std::memset(entry->location, '9', sizeof(entry->location));
    int offset = 0;
    ASSERT_NE(ZOLWriteMemoeyEntryToFile(cache, entry.get(), &offset), 0);
    auto read = std::make_unique<PhonebookEntry>();
    ASSERT_EQ(ZOLReadMemoeyEntryFromFile(cache, read.get(), offset), 1);
    EXPECT_EQ(std::string(read->location), std::string(99, '9'));
}

TEST_F(PhonebookCacheTest, AnEntryThatCannotBeWrittenWholeLeavesTheFileAsItWas)
{
    auto entry = contact("1", { { 15, u"John" }, { 2, u"1" }, { 3, u"2" } });
    int offset = 0;
    ASSERT_NE(ZOLWriteMemoeyEntryToFile(cache, entry.get(), &offset), 0);
    std::string before = cache_bytes();

    // Room for the head and one field, not for three.
    device->component<kivo::Volumes>().set_free_bytes(kivo::VolumeId::Temp, 108 + 524);
    // The offset starts at -1 so that a failed write can be seen to leave it alone. The record
    // needs 108 + 3 x 524 = 1680 bytes, but only 632 are free.
    offset = -1;
    EXPECT_EQ(ZOLWriteMemoeyEntryToFile(cache, entry.get(), &offset), 0);
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(cache_bytes(), before);

    // The writer also refuses a count past 26, and the file stays unchanged.
    entry->fieldCount = 27;
    EXPECT_EQ(ZOLWriteMemoeyEntryToFile(cache, entry.get(), &offset), 0);
    EXPECT_EQ(cache_bytes(), before);
}

// The power goes before each change an append makes (the cache made, the record written): the cache
// then holds the records before it, whole, or those and the new one.
TEST_F(PhonebookCacheTest, APowerCutAtAnyStepOfAnAppendLeavesTheRecordsBeforeItOrThoseAndTheNewOne)
{
    auto first = contact("1", { { 15, u"Ann" } });
    auto added = contact("2", { { 15, u"Bob" }, { 2, u"0912" } });
    int offset = 0;
    // Runs once with no cache, so the append must create it, and once after one record, so the
    // append only adds to it.
    for (bool made_before : { false, true }) {
        SCOPED_TRACE(made_before ? "appended" : "the first record");
        std::string before;
        // The first callback rebuilds the state before each run and the second is the append. The
        // third gets the cut's number, whether the power went, and what the append answered.
        unsigned cuts = kivo::test::for_each_power_cut_in_place(
            *device, { cache },
            [&] {
                DeleteFile(cache);
                if (made_before) {
                    ASSERT_NE(ZOLWriteMemoeyEntryToFile(cache, first.get(), &offset), 0);
                }
                before = cache_bytes();
            },
            [&] { return ZOLWriteMemoeyEntryToFile(cache, added.get(), &offset) != 0; },
            [&](unsigned cut, bool was_cut, bool reported) {
                SCOPED_TRACE(cut);
                std::string after = cache_bytes();
                // A two-field record adds 108 + 2 x 524 = 1156 bytes, and only when the append
                // reported success; otherwise the file is exactly as before.
                EXPECT_EQ(after.size(), before.size() + (reported ? 108 + 2 * 524 : 0));
                EXPECT_EQ(after.substr(0, before.size()), before);
                // An append stopped by the cut never reports success, and one that ran through
                // always does.
                EXPECT_EQ(reported, !was_cut);
                auto read = std::make_unique<PhonebookEntry>();
                if (reported) {
                    // The new record starts where the old file ended.
                    ASSERT_EQ(ZOLReadMemoeyEntryFromFile(cache, read.get(), static_cast<int>(before.size())), 1);
                    EXPECT_EQ(std::memcmp(read.get(), added.get(), sizeof(*read)), 0);
                }
            });
        // The record's write, and the cache made when there was none.
        EXPECT_GE(cuts, made_before ? 1u : 2u);
    }
}

TEST_F(PhonebookCacheTest, APartialTailLeftByAnInterruptedAppendIsCutOffAtTheNextRead)
{
    // What an append stopped by a kill or a power cut leaves after the whole records: its head
    // alone, part of its fields, or part of its head.
    auto first = contact("1", { { 15, u"Ann" } });
    auto interrupted = contact("2", { { 15, u"Bob" }, { 2, u"0912" } });
    auto next = contact("3", { { 15, u"Cy" } });
    int offset = 0;
    ASSERT_NE(ZOLWriteMemoeyEntryToFile(cache, first.get(), &offset), 0);
    const std::string whole = cache_bytes();
    ASSERT_NE(ZOLWriteMemoeyEntryToFile(cache, interrupted.get(), &offset), 0);
    const std::string with_interrupted = cache_bytes();
    // The interrupted record starts where the first one ends, at 108 + 524 = 632.
    const int tail = static_cast<int>(whole.size());

    struct Case {
        const char* what;
        size_t kept;
    };
    // The kept lengths are 740, 1040 and 682 bytes: a head alone, a head plus 300 of the field's
    // 524 bytes, and 50 of the head's 108.
    const Case cases[] = {
        { "head without fields", whole.size() + 108 },
        { "head and part of a field", whole.size() + 108 + 300 },
        { "part of the head", whole.size() + 50 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(kivo::test::write_device_file(cache, with_interrupted.substr(0, c.kept)), 0u);
        auto read = std::make_unique<PhonebookEntry>();
        // The read at the tail finds no whole record and answers 0. It cuts the file back to the
        // first record and logs the offset.
        EXPECT_EQ(ZOLReadMemoeyEntryFromFile(cache, read.get(), tail), 0);
        EXPECT_EQ(cache_bytes(), whole) << "the tail stays";
        EXPECT_TRUE(device->debug_log().contains("ended in part of a record at " + std::to_string(tail)));

        // The next append follows the last whole record, and a walk from the start meets both.
        ASSERT_NE(ZOLWriteMemoeyEntryToFile(cache, next.get(), &offset), 0);
        // The next append lands at 632, where the tail was.
        EXPECT_EQ(offset, tail);
        int at = 0;
        for (auto* expected : { first.get(), next.get() }) {
            ASSERT_EQ(ZOLReadMemoeyEntryFromFile(cache, read.get(), at), 1);
            EXPECT_EQ(std::memcmp(read.get(), expected, sizeof(*expected)), 0) << at;
            // Stepping by each record's own length (632, then 1264) must end exactly at the file's
            // size, so no byte of the tail remains.
            at += static_cast<int>(108 + 524 * read->fieldCount);
        }
        EXPECT_EQ(static_cast<size_t>(at), cache_bytes().size());
    }

    // A head whose count is impossible is not an append's tail: the bytes stay for what they are.
    std::string damaged = whole + with_interrupted.substr(whole.size(), 200);
    // 40 lies outside 0 to 26, so the 200 bytes after the first record are read as a damaged
    // record rather than a tail. The read answers 0 and leaves the file as written.
    int32_t count = 40;
    std::memcpy(damaged.data() + whole.size(), &count, sizeof(count));
    ASSERT_EQ(kivo::test::write_device_file(cache, damaged), 0u);
    auto read = std::make_unique<PhonebookEntry>();
    EXPECT_EQ(ZOLReadMemoeyEntryFromFile(cache, read.get(), tail), 0);
    EXPECT_EQ(cache_bytes(), damaged);
}

TEST(FileList, GivesEntriesByIndexAndDeletesThemWhenEmptied)
{
    // The list owns its records: they are made with new here and deleted by FreeGSMFileList.
    GSM_FileList list;
    for (int size : { 0, 10, 20 }) {
        auto* entry = new FileEntry {};
        entry->length = size;
        list.AddTail(entry);
    }
    EXPECT_EQ(GetGSMFileByIndex(&list, 0)->length, 0);
    EXPECT_EQ(GetGSMFileByIndex(&list, 2)->length, 20);
    // Index 3 is one past the last entry and -1 lies before the first, so both answer null.
    EXPECT_EQ(GetGSMFileByIndex(&list, 3), nullptr);
    EXPECT_EQ(GetGSMFileByIndex(&list, -1), nullptr);
    FreeGSMFileList(&list);
    EXPECT_TRUE(list.IsEmpty());
    // After the list is emptied, even index 0 answers null.
    EXPECT_EQ(GetGSMFileByIndex(&list, 0), nullptr);
}

} // namespace
