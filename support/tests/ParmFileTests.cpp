/*
 * Checks CParmFileRW, which stores a record behind a header holding the record's byte count and a
 * signed-byte checksum. The tests write and read real files through the test file system. Damaged
 * or mismatched files are refused with one debug line each, and a failed write leaves the previous
 * file whole. A good write goes through a temporary file beside the target, which is gone
 * afterwards. The last test cuts the power at each step of a write and checks that the next read
 * finds the old or the new record.
 */
#include "support/tests/SupportTest.h"

#include "platform/storage/tests/PowerCuts.h"
#include "support/CParmFileRW.h"
#include "support/CSettingHolder.h"
#include "support/SettingRecord.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// The file the tests read back after writing through SETTING_FILE_NAME.
constexpr const char16_t* setting_file = u"\\NAND\\SETTING.PAR";

std::string bytes_of(const void* data, size_t size)
{
    // Keeps every byte, zeros included, so records and headers compare whole.
    return std::string(static_cast<const char*>(data), size);
}

// A parameter file with the given header fields and record bytes.
std::string parameter_file(int32_t sum, int32_t size, std::string_view record)
{
    // Zeroing first leaves every other header field 0, so a test controls only the sum and the
    // size.
    ParmFileHeader header {};
    header.chkSum = sum;
    header.dateBytes = size;
    return bytes_of(&header, sizeof(header)) + std::string(record);
}

class ParmFileTest : public SupportTest { };

TEST_F(ParmFileTest, DefaultsWriteTheExactFortyFourByteFileHidden)
{
    SettingRecord record = SettingRecord::defaults();
    CParmFileRW file;
    ASSERT_EQ(file.Write(SETTING_FILE_NAME, &record, sizeof(record)), 0);

    // 44 bytes: the header followed by the 28-byte record.
    const std::string golden("\x06\0\0\0\x1c\0\0\0\0\0\0\0\0\0\0\0"
                             "\x03\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0",
        44);
    EXPECT_EQ(read_file(setting_file), golden);
    EXPECT_TRUE(GetFileAttributes(setting_file) & FILE_ATTRIBUTE_HIDDEN);

    SettingRecord back {};
    CParmFileRW reader;
    // Max and wanted bytes both equal the record size, as for a normal read.
    EXPECT_EQ(reader.Read(SETTING_FILE_NAME, &back, sizeof(back), sizeof(back)), 0);
    EXPECT_EQ(bytes_of(&back, sizeof(back)), bytes_of(&record, sizeof(record)));
}

TEST_F(ParmFileTest, ChecksumCountsBytesAsSigned)
{
    struct Case {
        std::string bytes;
        int sum;
    };
    // Bytes are summed as signed: 0x7f + 0x80 + 0x01 is 127 − 128 + 1 = 0, and three 0xff with
    // 0x05 is −3 + 5 = 2.
    const Case cases[] = {
        { "", 0 },
        { "\xff", -1 },
        { "\x80", -128 },
        { "\x7f\x80\x01", 0 },
        { std::string(3, '\xff') + "\x05", 2 },
    };
    for (auto& c : cases)
        EXPECT_EQ(CParmFileRW::CheckSum(c.bytes.data(), static_cast<int>(c.bytes.size())), c.sum) << c.bytes.size();
    // A negative length sums nothing.
    EXPECT_EQ(CParmFileRW::CheckSum("\x01", -4), 0);
}

TEST_F(ParmFileTest, DamagedFilesAreRefusedWithTheirMessage)
{
    SettingRecord record = SettingRecord::defaults();
    std::string good_record = bytes_of(&record, sizeof(record));
    struct Case {
        const char* what;
        std::string file;
        int max_bytes;
        int want_bytes;
        const char* message;
    };
    // 6 and 28 are the defaults record's sum and size, so each case spoils one thing. A size field
    // of 27 or 44 against the wanted 28 gives the size message, even with a matching sum. A want
    // above the buffer or below 0 gives the sz message.
    const Case cases[] = {
        { "header says 27", parameter_file(CParmFileRW::CheckSum(good_record.data(), 27), 27, good_record.substr(0, 27)), 28, 28,
            "CParmFileRW: hdr.dateBytes != readCount " },
        { "wrong size field", parameter_file(6, 44, good_record), 28, 28, "CParmFileRW: hdr.dateBytes != readCount " },
        { "wrong checksum", parameter_file(7, 28, good_record), 28, 28, "CParmFileRW: read chkSum error" },
        // The missing tail of the record sums to zero, so only the short read gives it away.
        { "truncated", parameter_file(6, 28, good_record.substr(0, 16)), 28, 28, "CParmFileRW: read chkSum error" },
        { "truncated header", parameter_file(6, 28, "").substr(0, 10), 28, 28, "CParmFileRW: read chkSum error" },
        { "wanted above the buffer", parameter_file(6, 28, good_record), 27, 28, "CParmFileRW: read sz error" },
        { "negative want", parameter_file(0, 0, ""), 28, -1, "CParmFileRW: read sz error" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file(setting_file, c.file));
        // Only lines logged after this mark are compared, so each case must log exactly its one
        // message.
        mark_debug();
        SettingRecord buffer {};
        CParmFileRW file;
        EXPECT_EQ(file.Read(SETTING_FILE_NAME, &buffer, c.max_bytes, c.want_bytes), -1);
        EXPECT_EQ(debug(), std::vector<std::string> { c.message });
    }
}

TEST_F(ParmFileTest, MissingFileNamesItInTheMessageCutToTheBuffer)
{
    SettingRecord buffer {};
    CParmFileRW file;
    EXPECT_EQ(file.Read(u"\\NAND\\NONE.PAR", &buffer, 28, 28), -1);
    std::u16string long_name = u"\\NAND\\" + std::u16string(200, u'x');
    EXPECT_EQ(file.Read(long_name.c_str(), &buffer, 28, 28), -1);
    auto lines = debug();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "CParmFileRW: read fine name error \\NAND\\NONE.PAR");
    // The 206-character name shows only its first 127 characters.
    EXPECT_EQ(lines[1], "CParmFileRW: read fine name error " + to_utf8(long_name.substr(0, 127)));
}

TEST_F(ParmFileTest, FailedWritesLeaveThePreviousFile)
{
    SettingRecord old_record = SettingRecord::defaults();
    SettingRecord new_record = { { 5, 5, 0, 0, 3, 1, 1 } };
    auto write_old = [&] {
        // The attributes an earlier write or this test set are cleared before the old record is
        // written again.
        SetFileAttributes(setting_file, FILE_ATTRIBUTE_NORMAL);
        CParmFileRW file;
        ASSERT_EQ(file.Write(SETTING_FILE_NAME, &old_record, sizeof(old_record)), 0);
    };

    write_old();
    std::string before = *read_file(setting_file);
    // 20 free bytes are too few for the file; the old file must survive and no temporary file may
    // remain.
    volumes.set_free_bytes(VolumeId::Nand, 20);
    mark_debug();
    CParmFileRW full;
    EXPECT_EQ(full.Write(SETTING_FILE_NAME, &new_record, sizeof(new_record)), -1);
    EXPECT_EQ(debug(), std::vector<std::string> { "CParmFileRW: write error" });
    EXPECT_EQ(read_file(setting_file), before);
    EXPECT_EQ(GetFileAttributes(u"\\NAND\\SETTING.PAR.tmp"), INVALID_FILE_ATTRIBUTES);
    // Space is given back so the next write_old succeeds.
    volumes.set_free_bytes(VolumeId::Nand, 1 << 20);

    write_old();
    // A read-only target gives a different message from a full volume.
    SetFileAttributes(setting_file, FILE_ATTRIBUTE_READONLY);
    mark_debug();
    CParmFileRW read_only;
    EXPECT_EQ(read_only.Write(SETTING_FILE_NAME, &new_record, sizeof(new_record)), -1);
    EXPECT_EQ(debug(), std::vector<std::string> { "CParmFileRW: write fine name error" });
    EXPECT_EQ(read_file(setting_file), before);
}

TEST_F(ParmFileTest, WriteKeepsAttributesAddsHiddenAndClearsAStaleTemporary)
{
    // A read-only temporary file left from before must not stop the write, and is gone afterwards.
    ASSERT_TRUE(write_file(u"\\SDMMC\\bmkAud.rom.tmp", "stale"));
    SetFileAttributes(u"\\SDMMC\\bmkAud.rom.tmp", FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(write_file(u"\\SDMMC\\bmkAud.rom", "old"));
    SetFileAttributes(u"\\SDMMC\\bmkAud.rom", FILE_ATTRIBUTE_SYSTEM);

    std::string bookmark(544, '\x11');
    CParmFileRW writer;
    ASSERT_EQ(writer.Write(u"\\SDMMC\\bmkAud.rom", bookmark.data(), 544), 0);
    EXPECT_EQ(GetFileAttributes(u"\\SDMMC\\bmkAud.rom.tmp"), INVALID_FILE_ATTRIBUTES);
    DWORD attributes = GetFileAttributes(u"\\SDMMC\\bmkAud.rom");
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_SYSTEM);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);

    // A second object sees the write at once: nothing is cached.
    std::string back(544, '\0');
    CParmFileRW reader;
    // The path without its leading backslash still finds the file.
    EXPECT_EQ(reader.Read(u"SDMMC\\bmkAud.rom", back.data(), 544, 544), 0);
    EXPECT_EQ(back, bookmark);
}

} // namespace

namespace {

// The power goes before each change a write makes (its temporary file made, the header and the
// record written, putting it in place): the next read finds the old record or the new one, whole,
// the other files as they were, and the next write leaves no temporary file behind. The stored
// files written this way differ in their volume and size: the settings program's and the home
// screen's record and the television's settings on the flash, a player's bookmark and a play list
// on the card.
TEST_F(ParmFileTest, APowerCutAtAnyStepOfAWriteLeavesTheOldRecordOrTheNew)
{
    struct Case {
        const char* what;
        std::u16string path;
        size_t size;
    };
    const Case cases[] = {
        { "settings", u"\\NAND\\SETTING.PAR", sizeof(SettingRecord) },
        { "television's settings", u"\\NAND\\DTV.PAR", 44 },
        { "bookmark", u"\\SDMMC\\bmkAud.rom", 544 },
        { "play list", u"\\SDMMC\\listAud.lst", 40000 },
    };
    // A file on the card that no write touches, checked after every cut.
    const std::u16string beside = u"\\SDMMC\\bmkVid.rom";
    for (auto& each : cases) {
        SCOPED_TRACE(each.what);
        const std::string older(each.size, '\x11');
        const std::string newer(each.size, '\x22');
        ASSERT_TRUE(write_file(beside, "the other player's"));
        // The callbacks are, in order: the setup writing the old record, the interrupted write of
        // the new one reporting success, and the check run after each cut with whether the power
        // went and what the write reported.
        unsigned cuts = for_each_power_cut_in_place(
            *device, { each.path, each.path + u".tmp" },
            [&] {
                // Attributes are cleared first, as the previous round's write left the file
                // hidden.
                SetFileAttributes(each.path.c_str(), FILE_ATTRIBUTE_NORMAL);
                ASSERT_EQ(CParmFileRW().Write(each.path.c_str(), older.data(), static_cast<int>(older.size())), 0);
            },
            [&] { return CParmFileRW().Write(each.path.c_str(), newer.data(), static_cast<int>(newer.size())) == 0; },
            [&](unsigned cut, bool was_cut, bool reported) {
                SCOPED_TRACE(cut);
                std::string back(each.size, '\0');
                ASSERT_EQ(CParmFileRW().Read(each.path.c_str(), back.data(), static_cast<int>(back.size()), static_cast<int>(back.size())), 0);
                EXPECT_TRUE(back == older || back == newer);
                // The new record must appear exactly when the write reported success and was not
                // cut.
                EXPECT_EQ(back == newer, reported);
                EXPECT_EQ(back == newer, !was_cut);
                EXPECT_EQ(read_file(beside), "the other player's");
                // Writing again after the cut must clear any temporary file the cut left.
                ASSERT_EQ(CParmFileRW().Write(each.path.c_str(), newer.data(), static_cast<int>(newer.size())), 0);
                EXPECT_EQ(GetFileAttributes((each.path + u".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
            });
        // The temporary file made, its two writes and the rename over the old file.
        EXPECT_GE(cuts, 4u);
    }
}

} // namespace
