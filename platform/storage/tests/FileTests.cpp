/*
 * Tests of the device's file calls: path spellings and their errors, attributes that outlast the
 * device, sharing, exact free space, temporary names, planned failures, positions and times, moves
 * and folders, searches, the memory status, and reads and writes seen through several handles.
 * Each test drives the platform calls directly and checks both the result and GetLastError, using
 * the fixture's write_file, read_file, attributes and find_all as shortcuts.
 */
#include "platform/storage/tests/StorageTest.h"

#include "platform/include/storage/CrtFileApi.h"
#include "platform/storage/AttributeStore.h"
#include "platform/storage/FileSystem.h"

#include "platform/include/kernel/WideText.h"

#include <cerrno>
#include <filesystem>

using namespace kivo;
using namespace kivo::test;

namespace {

using FileTest = StorageTest;

} // namespace

TEST_F(FileTest, SpellingsOfOnePathReachOneFileKeepingItsStoredCase)
{
    ASSERT_TRUE(CreateDirectory(u"\\NAND\\Music\\", nullptr));
    ASSERT_EQ(write_file(u"\\NAND\\Music\\Song.Mp3", "abc"), 0u);
    // A leading separator is optional, and doubled separators, forward slashes and any case all
    // lead to the one stored file.
    for (auto spelling : { u"\\NAND\\Music\\Song.Mp3", u"NAND\\music\\SONG.MP3", u"\\\\nand\\\\MUSIC\\song.mp3",
             u"/NAND/Music/Song.Mp3", u"nand\\Music\\\\song.MP3" }) {
        SCOPED_TRACE(to_utf8(spelling));
        EXPECT_EQ(read_file(spelling), "abc");
    }
    // Writing through another spelling replaces the same file rather than making a second one.
    ASSERT_EQ(write_file(u"nand\\MUSIC\\SONG.mp3", "xyz"), 0u);
    // The listing still holds one entry in the first spelling: a write in another case reuses the
    // stored name.
    EXPECT_EQ(find_all(u"\\NAND\\Music\\*.*"), std::vector<std::u16string> { u"Song.Mp3" });
    EXPECT_EQ(read_file(u"\\NAND\\Music\\Song.Mp3"), "xyz");
}

TEST_F(FileTest, MalformedPathsAreRefusedWithThePlatformsErrors)
{
    struct Case {
        std::u16string path;
        DWORD error;
    };
    // A file on the way is no folder, and the layer's own record of attributes beside the files is
    // none of the device's files, even spelled exactly as stored.
    ASSERT_EQ(write_file(u"\\NAND\\stored.txt", "s"), 0u);
    ASSERT_TRUE(SetFileAttributes(u"\\NAND\\stored.txt", FILE_ATTRIBUTE_READONLY));
    // The attribute change has made the layer's record on the host, so the sidecar case below
    // names a file that really exists there.
    ASSERT_TRUE(std::filesystem::exists(device->root() / "NAND" / AttributeStore::sidecar_name));
    const Case cases[] = {
        { u"\\NAND\\stored.txt\\inside", ERROR_PATH_NOT_FOUND },
        { u"\\NAND\\" + to_utf16(AttributeStore::sidecar_name), ERROR_FILE_NOT_FOUND },
        { u"", ERROR_PATH_NOT_FOUND },
        { u"\\NAND\\..\\secret", ERROR_INVALID_NAME },
        { u"\\NAND\\a*b.txt", ERROR_INVALID_NAME },
        { u"\\NAND\\a:b", ERROR_INVALID_NAME },
        { u"\\NAND\\" + std::u16string(260, u'x'), ERROR_FILENAME_EXCED_RANGE },
        { u"\\NAND\\missing\\file.txt", ERROR_PATH_NOT_FOUND },
        { u"\\NAND\\absent.txt", ERROR_FILE_NOT_FOUND },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(to_utf8(each.path));
        // OPEN_EXISTING for reading, so each case fails on its path alone and creates nothing.
        HANDLE file = CreateFile(each.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), each.error);
    }
    // The longest path the device takes is 260 characters.
    std::u16string longest = u"\\NAND\\" + std::u16string(254, u'y');
    ASSERT_EQ(longest.size(), 260u);
    EXPECT_EQ(write_file(longest, "ok"), 0u);
}

// A Chinese character takes three bytes on the host, whose names end at 255 bytes: 85 of them make
// a name, 86 do not, though the path is far from the device's 260 characters.
TEST_F(FileTest, ANameLongerThanTheHostAllowsIsRefusedAsTooLong)
{
    const std::u16string fits = u"\\NAND\\" + std::u16string(85, u'歌');
    const std::u16string too_long = u"\\NAND\\" + std::u16string(86, u'歌');
    EXPECT_EQ(write_file(fits, "ok"), 0u);
    // A file to move onto the overlong name.
    ASSERT_EQ(write_file(u"\\NAND\\short.txt", "s"), 0u);

    // Each call that makes a name gives the same error, whether it creates a file, creates a
    // folder or renames one.
    HANDLE file = CreateFile(too_long.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_FALSE(CreateDirectory(too_long.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_FALSE(MoveFile(u"\\NAND\\short.txt", too_long.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_NE(attributes(u"\\NAND\\short.txt"), INVALID_FILE_ATTRIBUTES) << "the file stays where it was";
}

TEST_F(FileTest, AttributesSurviveANewDeviceOnTheSameRoot)
{
    ASSERT_EQ(write_file(u"\\NAND\\SETTING.PAR", "p"), 0u);
    ASSERT_TRUE(CreateDirectory(u"\\NAND\\Hidden", nullptr));
    ASSERT_TRUE(SetFileAttributes(u"\\NAND\\SETTING.PAR", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributes(u"\\NAND\\Hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    auto root = device->root();
    // The first device is gone before the second is made, so the attributes can only come from
    // what lies under the root.
    device.reset();

    Device again(Device::Options { root, {}, false });
    // Looked up in another case; the folder also carries FILE_ATTRIBUTE_DIRECTORY beside what was
    // set.
    EXPECT_EQ(attributes(u"nand\\setting.par"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(attributes(u"\\NAND\\HIDDEN"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    // The layer's record of them is never a device file.
    EXPECT_EQ(find_all(u"\\NAND\\*"), (std::vector<std::u16string> { u"Hidden", u"SETTING.PAR" }));
}

TEST_F(FileTest, ReadOnlyFilesStayUntilClearedAndHiddenOnesMayBeOverwritten)
{
    ASSERT_EQ(write_file(u"\\NAND\\ro.txt", "keep"), 0u);
    ASSERT_TRUE(SetFileAttributes(u"\\NAND\\ro.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(DeleteFile(u"\\NAND\\ro.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // CREATE_ALWAYS over a read-only file is refused too, so its bytes stay.
    EXPECT_EQ(write_file(u"\\NAND\\ro.txt", "lost"), ERROR_ACCESS_DENIED);
    // Opening it for reading is still allowed.
    HANDLE reader = CreateFile(u"\\NAND\\ro.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    EXPECT_EQ(read_file(u"\\NAND\\ro.txt"), "keep");
    // FILE_ATTRIBUTE_NORMAL clears read-only, after which the delete goes through.
    ASSERT_TRUE(SetFileAttributes(u"\\NAND\\ro.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFile(u"\\NAND\\ro.txt"));

    ASSERT_EQ(write_file(u"\\NAND\\list.lst", "old"), 0u);
    ASSERT_TRUE(SetFileAttributes(u"\\NAND\\list.lst", FILE_ATTRIBUTE_HIDDEN));
    // Created over a hidden file with FILE_ATTRIBUTE_NORMAL: the call succeeds while reporting
    // ERROR_ALREADY_EXISTS, empties the file and leaves only ARCHIVE, so hidden is dropped.
    HANDLE file = CreateFile(u"\\NAND\\list.lst", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(file);
    EXPECT_EQ(read_file(u"\\NAND\\list.lst"), "");
    EXPECT_EQ(attributes(u"\\NAND\\list.lst"), FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(FileTest, DeleteAndRenameFileReplacesAHiddenFileInOneStep)
{
    ASSERT_EQ(write_file(u"\\NAND\\SETTING.PAR", "old settings"), 0u);
    ASSERT_TRUE(SetFileAttributes(u"\\NAND\\SETTING.PAR", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_EQ(write_file(u"\\NAND\\SETTING.TMP", "new settings"), 0u);
    // The destination comes first and the source second; the hidden destination is spelled in
    // another case.
    ASSERT_TRUE(DeleteAndRenameFile(u"\\NAND\\setting.par", u"\\NAND\\SETTING.TMP"));
    EXPECT_EQ(read_file(u"\\NAND\\SETTING.PAR"), "new settings");
    EXPECT_EQ(attributes(u"\\NAND\\SETTING.TMP"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // Nothing changes when the source is missing or the destination is read-only.
    EXPECT_FALSE(DeleteAndRenameFile(u"\\NAND\\SETTING.PAR", u"\\NAND\\none.tmp"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(write_file(u"\\NAND\\other.tmp", "other"), 0u);
    ASSERT_TRUE(SetFileAttributes(u"\\NAND\\SETTING.PAR", FILE_ATTRIBUTE_READONLY));
    // A read-only destination is refused, and both files keep their contents.
    EXPECT_FALSE(DeleteAndRenameFile(u"\\NAND\\SETTING.PAR", u"\\NAND\\other.tmp"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(read_file(u"\\NAND\\SETTING.PAR"), "new settings");
    EXPECT_EQ(read_file(u"\\NAND\\other.tmp"), "other");
}

TEST_F(FileTest, ASecondHandleMustAgreeWithTheSharingOfTheHandlesOpen)
{
    ASSERT_EQ(write_file(u"\\SDMMC\\song.mp3", "sound"), 0u);
    struct Case {
        DWORD first_access, first_share, second_access, second_share;
        bool second_opens;
    };
    const DWORD read = GENERIC_READ, write = GENERIC_WRITE, both = GENERIC_READ | GENERIC_WRITE;
    const DWORD share_read = FILE_SHARE_READ, share_all = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // The second handle opens only if its access fits what the first shares and the first's access
    // fits what it shares: the second case fails because the first shares no writing, the fifth
    // because the newcomer shares no reading.
    const Case cases[] = {
        { read, share_read, read, share_read, true },  // two players of one file
        { read, share_read, write, share_all, false }, // a writer while it plays
        { read, share_all, write, share_all, true },
        { write, 0, read, share_all, false }, // exclusive
        { read, share_read, read, 0, false }, // the newcomer would shut out the reader
        { both, share_all, 0, 0, true },      // no access: attributes only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first_access << "/" << c.first_share << " then " << c.second_access << "/" << c.second_share);
        HANDLE first = CreateFile(u"\\SDMMC\\song.mp3", c.first_access, c.first_share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        // Opened in another case, so the sharing check sees the same file.
        HANDLE second = CreateFile(u"\\SDMMC\\SONG.MP3", c.second_access, c.second_share, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.second_opens);
        if (second == INVALID_HANDLE_VALUE)
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        else
            CloseHandle(second);
        CloseHandle(first);
    }
    // A refused create truncates nothing, and the file opens again once the holder is gone.
    HANDLE holder = CreateFile(u"\\SDMMC\\song.mp3", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // A CREATE_ALWAYS refused for sharing must not truncate the held file.
    EXPECT_EQ(CreateFile(u"\\SDMMC\\song.mp3", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    CloseHandle(holder);
    EXPECT_EQ(read_file(u"\\SDMMC\\song.mp3"), "sound");
    EXPECT_EQ(write_file(u"\\SDMMC\\song.mp3", "new"), 0u);
}

TEST_F(FileTest, FreeSpaceIsExactAndAWriteThatDoesNotFitWritesNothing)
{
    const std::string megabyte(1'048'576, 'm');
    struct Case {
        uint64_t free;
        bool fits;
    };
    // Exactly one megabyte free fits a one-megabyte write; one byte fewer makes the whole write
    // fail.
    for (auto each : { Case { 1'048'576, true }, Case { 1'048'575, false } }) {
        SCOPED_TRACE(each.free);
        // The 10 bytes of prefix.bin are all the card uses here, so after set_free_bytes the total
        // is the free space plus 10.
        ASSERT_EQ(write_file(u"\\SDMMC\\prefix.bin", "0123456789"), 0u);
        volumes.set_free_bytes(VolumeId::Card, each.free);
        ULARGE_INTEGER free {};
        ULARGE_INTEGER total {};
        ASSERT_TRUE(GetDiskFreeSpaceEx(u"\\SDMMC\\", &free, &total, nullptr));
        EXPECT_EQ(free.QuadPart, each.free);
        EXPECT_EQ(total.QuadPart, each.free + 10);

        HANDLE file = CreateFile(u"\\SDMMC\\big.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Preset to a nonzero value, so the check shows that a failed write sets it to 0.
        DWORD written = 12345;
        EXPECT_EQ(WriteFile(file, megabyte.data(), static_cast<DWORD>(megabyte.size()), &written, nullptr), each.fits ? TRUE : FALSE);
        EXPECT_EQ(written, each.fits ? megabyte.size() : 0u);
        if (!each.fits) {
            EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
        }
        // The failed write leaves the file empty, and free space falls by exactly what was
        // written: 1 MiB in the first case, 0 in the second.
        EXPECT_EQ(GetFileSize(file, nullptr), written);
        CloseHandle(file);
        ASSERT_TRUE(GetDiskFreeSpaceEx(u"\\SDMMC", &free, nullptr, nullptr));
        EXPECT_EQ(free.QuadPart, each.free - written);
        ASSERT_TRUE(DeleteFile(u"\\SDMMC\\big.bin"));
    }
    // Growing a file by moving its end counts as well.
    volumes.set_free_bytes(VolumeId::Nand, 100);
    HANDLE file = CreateFile(u"\\NAND\\sparse.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    // Moving the pointer past the end takes no space; the 101 bytes are only asked for by
    // SetEndOfFile, one more than the 100 free.
    EXPECT_EQ(SetFilePointer(file, 101, nullptr, FILE_BEGIN), 101u);
    EXPECT_FALSE(SetEndOfFile(file));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    // Back by one to 100, which fits exactly.
    EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_CURRENT), 100u);
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(GetFileSize(file, nullptr), 100u);
    CloseHandle(file);
}

TEST_F(FileTest, TemporaryFileNamesComeFromTheDevicesCounterAndTheFirstFreeOneIsCreated)
{
    WCHAR name[MAX_PATH] = {};
    // Numbered from 1, skipping a name already taken; the prefix keeps three characters.
    ASSERT_EQ(write_file(u"\\Temp\\zol2.tmp", "taken"), 0u);
    // Number 1 is free, so that file is made empty; the next call skips the taken 2 and gives 3.
    EXPECT_EQ(GetTempFileName(u"\\Temp", u"zol", 0, name), 1u);
    EXPECT_EQ(std::u16string(name), u"\\Temp\\zol1.tmp");
    EXPECT_EQ(read_file(name), "");
    // The prefix zolsync is cut to zol, and a trailing backslash on the folder makes no
    // difference.
    EXPECT_EQ(GetTempFileName(u"\\Temp\\", u"zolsync", 0, name), 3u);
    EXPECT_EQ(std::u16string(name), u"\\Temp\\zol3.tmp");
    EXPECT_EQ(read_file(u"\\Temp\\zol2.tmp"), "taken");
    // The files made for the names are closed again.
    EXPECT_EQ(device->component<FileSystem>().open_file_count(), 0u);

    // A given number only makes the name, in hexadecimal.
    EXPECT_EQ(GetTempFileName(u"\\Temp", u"ab", 0x2BC, name), 0x2BCu);
    EXPECT_EQ(std::u16string(name), u"\\Temp\\ab2BC.tmp");
    EXPECT_EQ(attributes(name), INVALID_FILE_ATTRIBUTES);

    // A folder that cannot take the file gives 0 and its error.
    EXPECT_EQ(GetTempFileName(u"\\NoSuchFolder", u"zol", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // An empty folder is a bad parameter rather than a missing path.
    EXPECT_EQ(GetTempFileName(u"", u"zol", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FileTest, PlannedReadWriteAndCloseFailuresHitTheirFileOnlyAndWatchedSizesAreRecorded)
{
    auto& faults = device->component<FileSystem>().file_faults();
    // The watch and both plans name the file in three spellings, all reaching watched.bin, as do
    // the lookups further down.
    faults.watch(u"\\NAND\\Watched.BIN");
    // The 2 picks the second write to the file: 12345 passes, 678 fails, 9 passes.
    faults.fail_write(u"nand/watched.bin", 2, ERROR_GEN_FAILURE);
    faults.fail_close(u"\\NAND\\watched.bin", ERROR_DISK_FULL);

    // Another file meets none of it.
    ASSERT_EQ(write_file(u"\\NAND\\other.bin", "abc"), 0u);

    HANDLE file = CreateFile(u"\\NAND\\watched.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "12345", 5, &written, nullptr));
    // Set to 99, so the check shows that a failed write reports 0 written.
    written = 99;
    EXPECT_FALSE(WriteFile(file, "678", 3, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(WriteFile(file, "9", 1, &written, nullptr));
    // The close returns its planned error even though the writes before it stood.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    // The handle is gone all the same, and the failed write left nothing.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // 9 follows 12345 directly, and the sizes record every write asked for, the failed one
    // included.
    EXPECT_EQ(read_file(u"\\NAND\\watched.bin"), "123459");
    EXPECT_EQ(faults.watched_sizes(u"\\nand\\WATCHED.bin"), (std::vector<DWORD> { 5, 3, 1 }));

    // Each plan is used once; a handle that only reads never fails its close.
    file = CreateFile(u"\\NAND\\watched.bin", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_TRUE(WriteFile(file, "x", 1, &written, nullptr));
    EXPECT_TRUE(CloseHandle(file));
    faults.fail_close(u"\\NAND\\watched.bin", ERROR_DISK_FULL);
    file = CreateFile(u"\\NAND\\watched.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_TRUE(CloseHandle(file));

    // A planned read failure reads nothing; the next read goes on where the file stood.
    faults.fail_read(u"\\NAND\\watched.bin", 2, ERROR_GEN_FAILURE);
    // The file now holds x23459: the first read gets x2, the second is the planned failure and
    // moves nothing, and the third gets 34.
    file = CreateFile(u"\\NAND\\watched.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    char bytes[4] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, bytes, 2, &read, nullptr));
    read = 99;
    EXPECT_FALSE(ReadFile(file, bytes, 2, &read, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(ReadFile(file, bytes, 2, &read, nullptr));
    EXPECT_EQ(std::string(bytes, read), "34");
    CloseHandle(file);

    // A run-time stream meets a planned close failure in its fclose, after its last write.
    faults.fail_close(u"\\NAND\\watched.bin", ERROR_DISK_FULL);
    // wb truncates, and fputws writes the wide z as two bytes, z and 0.
    FILE* stream = _wfopen(u"\\NAND\\watched.bin", u"wb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(fputws(u"z", stream), 0);
    errno = 0;
    // The planned ERROR_DISK_FULL reaches the run-time as EOF with errno ENOSPC, yet the bytes
    // were written before it.
    EXPECT_EQ(fclose(stream), EOF);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(read_file(u"\\NAND\\watched.bin"), std::string("z\0", 2));

    // clear also drops what the watch recorded.
    faults.clear();
    EXPECT_TRUE(faults.watched_sizes(u"\\NAND\\watched.bin").empty());
}

TEST_F(FileTest, PositionsSizesAndTimesFollowTheDevice)
{
    HANDLE file = CreateFile(u"\\Temp\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "abcdef", 6, &done, nullptr));
    // Two before the end of six bytes is 4.
    EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_END), 4u);
    char tail[8] = {};
    ASSERT_TRUE(ReadFile(file, tail, sizeof tail, &done, nullptr));
    EXPECT_EQ(std::string(tail, done), "ef");
    // At the end a read succeeds with nothing.
    ASSERT_TRUE(ReadFile(file, tail, sizeof tail, &done, nullptr));
    EXPECT_EQ(done, 0u);
    // Seven before the end of six would be -1, refused with ERROR_NEGATIVE_SEEK.
    EXPECT_EQ(SetFilePointer(file, -7, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_BEGIN), 3u);
    // Cut to 3 bytes; the high size word comes back 0 over the 7 put in.
    ASSERT_TRUE(SetEndOfFile(file));
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 3u);
    EXPECT_EQ(high, 0u);

    // Times are the device's: the write an hour after start carries that time.
    uint64_t created = device->clock().system_time();
    // 3,600,000 ms is one hour; the write then makes the file 4 bytes, abc plus x.
    device->advance(3'600'000);
    ASSERT_TRUE(WriteFile(file, "x", 1, &done, nullptr));
    FILETIME creation {};
    FILETIME last_write {};
    ASSERT_TRUE(GetFileTime(file, &creation, nullptr, &last_write));
    // Joins FILETIME's two halves into one 64-bit value to compare with the clock.
    auto value = [](FILETIME time) { return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; };
    EXPECT_EQ(value(creation), created);
    EXPECT_EQ(value(last_write), device->clock().system_time());
    BY_HANDLE_FILE_INFORMATION info {};
    ASSERT_TRUE(GetFileInformationByHandle(file, &info));
    EXPECT_EQ(info.nFileSizeLow, 4u);
    // A new file carries ARCHIVE alone.
    EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(value(info.ftLastWriteTime), value(last_write));
    CloseHandle(file);

    HANDLE reader = CreateFile(u"\\Temp\\data.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // A handle opened for reading alone refuses writes.
    EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(reader);
    // After CloseHandle the value no longer names a handle.
    EXPECT_FALSE(ReadFile(reader, tail, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileTest, MovesCopiesAndFoldersKeepTheirRules)
{
    ASSERT_EQ(write_file(u"\\NAND\\a.txt", "A"), 0u);
    ASSERT_EQ(write_file(u"\\NAND\\b.txt", "B"), 0u);
    // A move onto an existing name, here spelled in another case, fails with ERROR_ALREADY_EXISTS
    // and replaces nothing.
    EXPECT_FALSE(MoveFile(u"\\NAND\\a.txt", u"\\NAND\\B.TXT"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(SetFileAttributes(u"\\NAND\\a.txt", FILE_ATTRIBUTE_HIDDEN));
    // A move from NAND to the card carries the hidden attribute with it.
    EXPECT_TRUE(MoveFile(u"\\NAND\\a.txt", u"\\SDMMC\\moved.txt"));
    EXPECT_EQ(attributes(u"\\SDMMC\\moved.txt"), FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(attributes(u"\\NAND\\a.txt"), INVALID_FILE_ATTRIBUTES);
    // A change of case alone renames the file.
    EXPECT_TRUE(MoveFile(u"\\SDMMC\\moved.txt", u"\\SDMMC\\Moved.TXT"));
    // The listing shows one entry, in the new case only.
    EXPECT_EQ(find_all(u"\\SDMMC\\m*"), std::vector<std::u16string> { u"Moved.TXT" });

    // TRUE forbids replacing and is refused with ERROR_FILE_EXISTS; FALSE replaces the content,
    // found again under another case.
    EXPECT_FALSE(CopyFile(u"\\NAND\\b.txt", u"\\SDMMC\\moved.txt", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_TRUE(CopyFile(u"\\NAND\\b.txt", u"\\SDMMC\\moved.txt", FALSE));
    EXPECT_EQ(read_file(u"\\SDMMC\\Moved.TXT"), "B");
    // A copy onto itself is refused and loses nothing.
    EXPECT_FALSE(CopyFile(u"\\NAND\\b.txt", u"nand\\B.TXT", FALSE));
    EXPECT_EQ(read_file(u"\\NAND\\b.txt"), "B");
    // An open file cannot be deleted from under its handle.
    HANDLE open = CreateFile(u"\\NAND\\b.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Refused even though the open handle shares reading.
    EXPECT_FALSE(DeleteFile(u"\\NAND\\b.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(open);
    EXPECT_TRUE(DeleteFile(u"\\NAND\\b.txt"));

    EXPECT_TRUE(CreateDirectory(u"\\NAND\\app\\", nullptr));
    // The folder exists under another case, and a volume root counts as an existing folder.
    EXPECT_FALSE(CreateDirectory(u"NAND\\APP", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectory(u"\\NAND", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // CreateDirectory makes one level: a missing parent gives ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(CreateDirectory(u"\\NAND\\none\\deeper", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(write_file(u"\\NAND\\app\\x.exe", "x"), 0u);
    ASSERT_TRUE(SetFileAttributes(u"\\NAND\\app\\x.exe", FILE_ATTRIBUTE_READONLY));
    // The folder still holds x.exe, so removing it gives ERROR_DIR_NOT_EMPTY.
    EXPECT_FALSE(RemoveDirectory(u"\\NAND\\app"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // Attributes of 0 clear read-only, so the file can be deleted.
    ASSERT_TRUE(SetFileAttributes(u"\\NAND\\app\\x.exe", 0));
    ASSERT_TRUE(DeleteFile(u"\\NAND\\app\\x.exe"));
    // Removed through another case with a trailing separator.
    EXPECT_TRUE(RemoveDirectory(u"\\NAND\\APP\\"));
    EXPECT_EQ(attributes(u"\\NAND\\app"), INVALID_FILE_ATTRIBUTES);
    // A volume root cannot be removed: ERROR_ACCESS_DENIED.
    EXPECT_FALSE(RemoveDirectory(u"\\NAND"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FileTest, SearchesListInNameOrderWithoutRegardToCase)
{
    ASSERT_TRUE(CreateDirectory(u"\\SDMMC\\Music", nullptr));
    ASSERT_TRUE(CreateDirectory(u"\\SDMMC\\Music\\zoo", nullptr));
    for (auto name : { u"b.mp3", u"A.wma", u"c.MP3", u"a.mp3", u"readme" })
        ASSERT_EQ(write_file(u"\\SDMMC\\Music\\" + std::u16string(name), "x"), 0u);
    // Sorted without regard to case: a.mp3 comes before A.wma at m against w, and the folder zoo
    // is listed with the files.
    EXPECT_EQ(find_all(u"\\SDMMC\\Music\\*.*"),
        (std::vector<std::u16string> { u"a.mp3", u"A.wma", u"b.mp3", u"c.MP3", u"readme", u"zoo" }));
    // *.mp3 matches c.MP3 as well, and ? stands for exactly one character.
    EXPECT_EQ(find_all(u"\\SDMMC\\Music\\*.mp3"), (std::vector<std::u16string> { u"a.mp3", u"b.mp3", u"c.MP3" }));
    EXPECT_EQ(find_all(u"\\SDMMC\\Music\\?.wma"), (std::vector<std::u16string> { u"A.wma" }));
    // An exact name works as an existence test.
    EXPECT_EQ(find_all(u"\\sdmmc\\music\\README"), (std::vector<std::u16string> { u"readme" }));

    WIN32_FIND_DATA data;
    // No match in an existing folder gives ERROR_FILE_NOT_FOUND; a missing folder gives
    // ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(FindFirstFile(u"\\SDMMC\\Music\\*.ogg", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFile(u"\\SDMMC\\Films\\*.*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A pattern without wildcards names the folder itself, not its contents.
    HANDLE search = FindFirstFile(u"\\SDMMC\\Music\\zoo", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(search);

    // The root shows the volumes beside the object store's own entries.
    ASSERT_EQ(write_file(u"\\readme.txt", "root"), 0u);
    // NAND, SDMMC, Temp and Windows come from the volumes and readme.txt from the object store,
    // all in one case-blind order.
    EXPECT_EQ(find_all(u"\\*"), (std::vector<std::u16string> { u"NAND", u"readme.txt", u"SDMMC", u"Temp", u"Windows" }));
    // The card's root shows FILE_ATTRIBUTE_TEMPORARY beside DIRECTORY.
    EXPECT_EQ(attributes(u"\\SDMMC"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
}

TEST_F(FileTest, MemoryStatusIsSettable)
{
    // 64 MiB total and 5 MiB available are read back as set, and dwLength is filled in by the
    // call.
    volumes.set_memory(64u << 20, 5u << 20);
    MEMORYSTATUS status {};
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
    EXPECT_EQ(status.dwTotalPhys, 64u << 20);
    EXPECT_EQ(status.dwAvailPhys, 5u << 20);
}

TEST_F(FileTest, SmallReadsGiveTheFilesBytesWhereverTheyStartAndEnd)
{
    // 10,000 bytes, each its offset's low byte: a read shows at once where its bytes came from.
    std::string bytes(10'000, '\0');
    // Byte i is i*7 + i/256 cut to 8 bits, so each 256-byte page has its own pattern: byte 300 is
    // 2101 mod 256, which is 53.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 256);
    ASSERT_EQ(write_file(u"\\NAND\\song.mp3", bytes), 0u);
    HANDLE file = CreateFile(u"\\NAND\\song.mp3", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    struct Read {
        LONG offset;
        DWORD size;
    } reads[] = {
        { 0, 64 },
        { 0, 1024 },
        { 10, 4000 },
        { 4000, 97 }, // one past the block read at 0
        { 4090, 100 },
        { 4000, 4095 },
        { 9'872, 128 },
        { 9'990, 64 }, // past the end
        { 10'000, 16 },
        { 12'000, 16 },
        { 100, 4096 }, // not through the block
        { 5000, 5000 },
        { 0, 0 },
    };
    // 8192 holds the largest read, 5000 bytes.
    std::vector<char> buffer(8192);
    for (const Read& read : reads) {
        SCOPED_TRACE(std::to_string(read.offset) + " + " + std::to_string(read.size));
        ASSERT_EQ(SetFilePointer(file, read.offset, nullptr, FILE_BEGIN), DWORD(read.offset));
        DWORD done = 99;
        ASSERT_TRUE(ReadFile(file, buffer.data(), read.size, &done, nullptr));
        // The bytes left from the offset, capped by the size: 9990 + 64 gives 10, and offsets at
        // or past 10,000 give 0 while the read still succeeds.
        size_t expected = std::min<size_t>(read.size, bytes.size() - std::min<size_t>(bytes.size(), size_t(read.offset)));
        ASSERT_EQ(done, expected);
        EXPECT_EQ(std::string(buffer.data(), done), bytes.substr(std::min<size_t>(bytes.size(), size_t(read.offset)), expected));
        // The pointer moves by exactly what was read, even when it stood past the end at 12,000.
        EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), DWORD(read.offset) + done);
    }
    CloseHandle(file);
}

TEST_F(FileTest, AHandleReadsAndSizesEveryChangeMadeThroughAnyHandleOfItsFile)
{
    ASSERT_EQ(write_file(u"\\NAND\\list.txt", "0123456789"), 0u);
    // Every handle shares reading and writing, so the reader and the writers can be open together.
    auto open = [](DWORD access, DWORD disposition) {
        return CreateFile(u"\\NAND\\list.txt", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, 0, nullptr);
    };
    HANDLE reader = open(GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Rewinds the reader before each read, so every check sees the file from its start.
    auto read_all = [&] {
        char bytes[32] = {};
        DWORD done = 0;
        SetFilePointer(reader, 0, nullptr, FILE_BEGIN);
        EXPECT_TRUE(ReadFile(reader, bytes, sizeof bytes, &done, nullptr));
        return std::string(bytes, done);
    };
    auto size = [&] { return GetFileSize(reader, nullptr); };
    ASSERT_EQ(read_all(), "0123456789");
    ASSERT_EQ(size(), 10u);

    // Written, grown and cut short through another handle.
    HANDLE writer = open(GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    SetFilePointer(writer, 4, nullptr, FILE_BEGIN);
    ASSERT_TRUE(WriteFile(writer, "abc", 3, &done, nullptr));
    EXPECT_EQ(read_all(), "0123abc789");
    SetFilePointer(writer, 0, nullptr, FILE_END);
    ASSERT_TRUE(WriteFile(writer, "XY", 2, &done, nullptr));
    EXPECT_EQ(size(), 12u);
    EXPECT_EQ(read_all(), "0123abc789XY");
    SetFilePointer(writer, 5, nullptr, FILE_BEGIN);
    // Cut at 5; the reader's end moves with it.
    ASSERT_TRUE(SetEndOfFile(writer));
    EXPECT_EQ(size(), 5u);
    EXPECT_EQ(SetFilePointer(reader, 0, nullptr, FILE_END), 5u);
    EXPECT_EQ(read_all(), "0123a");
    // The writer sees its own changes too.
    char own[8] = {};
    SetFilePointer(writer, 0, nullptr, FILE_BEGIN);
    ASSERT_TRUE(ReadFile(writer, own, 3, &done, nullptr));
    // After reading 3 the writer stands at 3, so Z replaces the fourth byte: 012Za.
    ASSERT_TRUE(WriteFile(writer, "Z", 1, &done, nullptr));
    SetFilePointer(writer, 0, nullptr, FILE_BEGIN);
    ASSERT_TRUE(ReadFile(writer, own, sizeof own, &done, nullptr));
    EXPECT_EQ(std::string(own, done), "012Za");
    CloseHandle(writer);

    // Emptied by a create over it, and written by a run-time stream.
    HANDLE created = open(GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    EXPECT_EQ(size(), 0u);
    EXPECT_EQ(read_all(), "");
    CloseHandle(created);
    // ab appends, and because the file is empty, tail becomes its whole content.
    FILE* stream = _wfopen(u"\\NAND\\list.txt", u"ab");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(fwrite("tail", 1, 4, stream), 4u);
    EXPECT_EQ(fclose(stream), 0);
    EXPECT_EQ(size(), 4u);
    EXPECT_EQ(read_all(), "tail");
    CloseHandle(reader);
}

TEST_F(FileTest, APulledCardOrAPlannedFailureStopsReadsTheHandleReadAhead)
{
    ASSERT_EQ(write_file(u"\\SDMMC\\song.mp3", std::string(3000, 's')), 0u);
    HANDLE file = CreateFile(u"\\SDMMC\\song.mp3", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char bytes[64] = {};
    DWORD done = 0;
    // The following reads continue from byte 16 of 3000, yet the planned failure and the pulled
    // card must still refuse them.
    ASSERT_TRUE(ReadFile(file, bytes, 16, &done, nullptr));

    // A count of 1 fails the very next read; the read after it succeeds with 16 bytes.
    device->component<FileSystem>().file_faults().fail_read(u"\\SDMMC\\song.mp3", 1, ERROR_GEN_FAILURE);
    EXPECT_FALSE(ReadFile(file, bytes, 16, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    ASSERT_TRUE(ReadFile(file, bytes, 16, &done, nullptr));
    EXPECT_EQ(done, 16u);

    // Pulling the card makes the open handle's reads fail with ERROR_NOT_READY.
    volumes.set_card_present(false);
    EXPECT_FALSE(ReadFile(file, bytes, 16, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
    CloseHandle(file);
}
