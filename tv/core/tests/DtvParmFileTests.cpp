/*
 * Checks that the DTV.PAR settings file is refused, leaving the defaults, unless its header's
 * signed byte sum and size match the 44-byte record that follows, and that saving writes exactly
 * that layout to a hidden file. Helpers build headers and whole files from raw record bytes, so
 * each refusal can be staged exactly. Records are compared byte by byte. Range checks are tried
 * one field at a time through member pointers. A save onto a nearly full volume must leave the
 * earlier file as it was.
 */
#include "platform/kernel/tests/TestDevice.h"
#include "platform/storage/tests/DeviceFileFixtures.h"

#include "platform/storage/Volumes.h"
#include "tv/core/CDtvParmFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr const char16_t* dtv_file = u"\\NAND\\DTV.PAR";

// Copies the record's raw bytes in memory order, so two records compare equal only when every
// field, and any padding, matches.
std::string bytes_of(const DtvParm& parm)
{
    return std::string(reinterpret_cast<const char*>(&parm), sizeof(parm));
}

// Builds a header with only the sum and size set; every other header byte stays zero.
std::string header_of(int32_t sum, int32_t size)
{
    ParmFileHeader header {};
    header.chkSum = sum;
    header.dateBytes = size;
    return std::string(reinterpret_cast<const char*>(&header), sizeof(header));
}

// A well-formed file of the record's bytes.
std::string file_of(std::string_view record)
{
    // The size written is the given record's own length, so files of wrong lengths still carry a
    // matching sum and only the size check can refuse them.
    return header_of(CDtvParmFile::CheckSum(record.data(), static_cast<int>(record.size())), static_cast<int32_t>(record.size())) + std::string(record);
}

bool same(const DtvParm& a, const DtvParm& b)
{
    return bytes_of(a) == bytes_of(b);
}

class DtvParmFileTest : public ::testing::Test {
protected:
    std::unique_ptr<Device> device = make_test_device();

    // An ASSERT inside this helper ends only the helper, not the calling test, so a failed write
    // is reported but the test body goes on.
    void put(std::string_view bytes) { ASSERT_EQ(write_device_file(dtv_file, bytes), 0u); }
};

TEST_F(DtvParmFileTest, RefusedFilesGiveTheDefaults)
{
    // Every byte of the tail past the time zone is zero, so a file cut there still has the
    // right sum: only the short read gives it away.
    DtvParm tail_zero = DtvParm::defaults();
    tail_zero.timeZone = 0;
    std::string good = bytes_of(tail_zero);
    std::string changed = bytes_of(DtvParm::defaults());
    changed[16] = 13; // volume 13 under the sum of volume 12

    struct Case {
        const char* what;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        { "missing", std::nullopt },
        { "empty", std::string() },
        { "the settings file's 28-byte record", file_of(good.substr(0, 28)) },
        { "cut inside the header", file_of(good).substr(0, 10) },
        { "cut after the time zone", file_of(good).substr(0, 16 + 36) },
        // Read into a zeroed record, this would pass as all-zero settings.
        { "header alone", header_of(0, 44) },
        { "one byte changed", header_of(CDtvParmFile::CheckSum(bytes_of(DtvParm::defaults()).data(), 44), 44) + changed },
        { "longer record", file_of(good + std::string(4, '\0')) },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting first makes the missing case start with no file; every other case then writes
        // its own bytes.
        DeleteFile(dtv_file);
        if (c.file)
            put(*c.file);
        DtvParm parm {};
        EXPECT_EQ(LoadDtvParmFile(parm), -1);
        // A refused load still fills the record: it ends as the defaults, not as the zeroed start.
        EXPECT_TRUE(same(parm, DtvParm::defaults()));
    }
}

TEST_F(DtvParmFileTest, SavedFileHasTheSignedByteSumAndIsHidden)
{
    // 200 and -1 are the bytes 0xC8 and 0xFF, which the sum counts as -56 and -1.
    DtvParm parm = { 2, 200, -1, 16, 25, 5, 1, 2, 1, 31, 1 };
    // Traced: 2 − 56, then − 4 for the four 0xFF bytes, then + 16 + 25 + 5 + 1 + 2 + 1 + 31 + 1,
    // gives 24.
    EXPECT_EQ(CDtvParmFile::CheckSum(&parm, sizeof(parm)), 24);
    ASSERT_EQ(SaveDtvParmFile(parm), 0);

    // The 60 bytes the save must write exactly, header first, then the record.
    const std::string golden("\x18\0\0\0\x2c\0\0\0\0\0\0\0\0\0\0\0"
                             "\x02\0\0\0\xc8\0\0\0\xff\xff\xff\xff\x10\0\0\0\x19\0\0\0\x05\0\0\0"
                             "\x01\0\0\0\x02\0\0\0\x01\0\0\0\x1f\0\0\0\x01\0\0\0",
        60);
    EXPECT_EQ(read_device_file(dtv_file), golden);
    EXPECT_TRUE(GetFileAttributes(dtv_file) & FILE_ATTRIBUTE_HIDDEN);

    // A second save replaces the hidden file.
    parm.volume = 0;
    ASSERT_EQ(SaveDtvParmFile(parm), 0);
    DtvParm back {};
    EXPECT_EQ(LoadDtvParmFile(back), 0);
    EXPECT_TRUE(same(back, parm));
}

TEST_F(DtvParmFileTest, ValuesAtTheEdgesOfTheirRangesReadBackAsSaved)
{
    // Mode 0 stays 0 so the player can take it as TV and save 1.
    const DtvParm records[] = {
        { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
        { 2, 7, -1, 16, 25, 5, 1, 2, 1, 31, 1 },
        { 1, INT_MAX, INT_MIN, 4, 12, 3, 0, 1, 1, 9, 0 },
    };
    for (auto& record : records) {
        ASSERT_EQ(SaveDtvParmFile(record), 0);
        // Starting from the defaults rather than zeros means the all-zero record only matches if
        // the load really wrote it.
        DtvParm back = DtvParm::defaults();
        EXPECT_EQ(LoadDtvParmFile(back), 0);
        EXPECT_TRUE(same(back, record)) << record.mode << " " << record.area;
    }
}

TEST_F(DtvParmFileTest, FieldsOutOfRangeTakeTheirOwnDefaults)
{
    struct Case {
        int32_t DtvParm::*field;
        int32_t value;
        int32_t taken;
    };
    // Each row stores one field at value and expects the load to put taken there while the other
    // fields keep base's values; taken is that field's default, so volume 26 or -1 becomes 12.
    const Case cases[] = {
        { &DtvParm::mode, 3, 1 },
        { &DtvParm::mode, -1, 1 },
        { &DtvParm::area, 17, 0 },
        { &DtvParm::area, INT_MIN, 0 },
        { &DtvParm::volume, 26, 12 },
        { &DtvParm::volume, -1, 12 },
        { &DtvParm::brightness, 6, 3 },
        { &DtvParm::antenna, 2, 0 },
        { &DtvParm::audioChannelMode, 3, 0 },
        { &DtvParm::language, 2, 0 },
        { &DtvParm::language, -1, 0 },
        { &DtvParm::timeZone, 32, 13 },
        { &DtvParm::timeZone, -1, 13 },
        { &DtvParm::mute, 2, 0 },
    };
    // In range but not the defaults, so a field reset by mistake shows.
    const DtvParm base = { 2, 3, 4, 16, 25, 5, 1, 2, 1, 31, 1 };
    for (auto& c : cases) {
        DtvParm stored = base;
        // A pointer to member lets one loop write and check any of the int32 fields.
        stored.*c.field = c.value;
        put(file_of(bytes_of(stored)));
        DtvParm parm {};
        // An out-of-range field does not refuse the file: the load still returns 0 and only that
        // field is replaced.
        EXPECT_EQ(LoadDtvParmFile(parm), 0);
        DtvParm expected = base;
        expected.*c.field = c.taken;
        EXPECT_TRUE(same(parm, expected)) << "value " << c.value << " at offset "
                                          << reinterpret_cast<const char*>(&(stored.*c.field)) - reinterpret_cast<const char*>(&stored);
    }

    DtvParm all_out = { 9, -5, -5, 99, 99, 99, 99, 99, 99, 99, 99 };
    // Nine fields are reset and counted, every one but the two positions, whose -5 is kept, so the
    // positions have no range check here.
    EXPECT_EQ(DefaultOutOfRangeFields(all_out), 9);
    DtvParm expected = DtvParm::defaults();
    expected.firstTvPosition = expected.firstRadioPosition = -5;
    EXPECT_TRUE(same(all_out, expected));
    auto lines = debug_lines(*device);
    // Each reset is logged with the field's name, the value read and the default taken.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[DTV] DTV.PAR timeZone 99 out of range, 13 taken"), lines.end());
}

TEST_F(DtvParmFileTest, FailedSaveKeepsTheOldFile)
{
    ASSERT_EQ(SaveDtvParmFile(DtvParm::defaults()), 0);
    std::string before = *read_device_file(dtv_file);

    DtvParm changed = DtvParm::defaults();
    changed.volume = 20;
    // Twenty free bytes cannot hold the 60-byte file, so the save fails and the first file's bytes
    // must stay untouched.
    device->component<Volumes>().set_free_bytes(VolumeId::Nand, 20);
    EXPECT_EQ(SaveDtvParmFile(changed), -1);
    EXPECT_EQ(read_device_file(dtv_file), before);

    // With space restored, loading the kept file must give back the defaults saved first.
    device->component<Volumes>().set_free_bytes(VolumeId::Nand, 1 << 20);
    DtvParm back {};
    EXPECT_EQ(LoadDtvParmFile(back), 0);
    EXPECT_TRUE(same(back, DtvParm::defaults()));
}

TEST_F(DtvParmFileTest, ReadFillsTheBufferBeforeRefusingAndGuardsItsSize)
{
    DtvParm stored = DtvParm::defaults();
    stored.volume = 20;
    std::string file = file_of(bytes_of(stored));
    // Flipping the low bit of the first header byte breaks only the sum; the record bytes stay
    // whole.
    file[0] ^= 1;
    put(file);
    DtvParm buffer {};
    CDtvParmFile reader;
    EXPECT_EQ(reader.Read(dtv_file, &buffer, sizeof(buffer), sizeof(buffer)), -1);
    // Read has already copied the record when the sum check fails, so the buffer holds the stored
    // bytes despite the -1.
    EXPECT_TRUE(same(buffer, stored));

    char small[8] = {};
    // Asking for 44 bytes into an 8-byte buffer is refused before anything is copied, so small
    // stays all zero.
    EXPECT_EQ(reader.Read(dtv_file, small, sizeof(small), 44), -1);
    EXPECT_EQ(std::string(small, 8), std::string(8, '\0'));
}

} // namespace
