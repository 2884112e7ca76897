/*
 * Tests CAppUtil's folder listing, file search, path splitting, size texts, file times, version
 * lookup, store queries and card formatting against a simulated device. The fixture builds a card
 * with music in nested folders, dot-named folders, and files whose endings differ in case or by a
 * trailing space. Each test reads CStringArray results back as UTF-16 strings through entries. The
 * store tests steer the simulated StorageManager and volumes through combinations of flags, write
 * protection, presence and injected call failures.
 */
#include "support/tests/SupportTest.h"

#include "platform/kernel/Clock.h"
#include "platform/storage/LibraryLoader.h"
#include "platform/storage/ProgramImages.h"
#include "platform/storage/StorageManager.h"
#include "support/CAppUtil.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// Passed with a count of 2. The expectations show matching ignores case (z.MP3, top.Mp3) and lists
// "XMP3", which has no dot.
LPCWSTR const audio_types[] = { u"MP3", u"WMA" };

std::vector<std::u16string> entries(const CStringArray& list)
{
    std::vector<std::u16string> result;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        result.push_back(list[i].str());
    return result;
}

// A card with music in folders, a hidden-style folder and files of other kinds.
class AppUtilTest : public SupportTest {
protected:
    CAppUtil util;

    AppUtilTest()
    {
        // Parents are listed before their children, so each CreateDirectory finds its parent.
        for (auto folder : { u"\\SDMMC\\Music", u"\\SDMMC\\Music\\A", u"\\SDMMC\\Music\\sub", u"\\SDMMC\\Music\\sub\\Zoo",
                 u"\\SDMMC\\.hidden", u"\\SDMMC\\.x" })
            CreateDirectory(folder, nullptr);
        for (auto file : { u"\\SDMMC\\Music\\b.mp3", u"\\SDMMC\\Music\\a.wma", u"\\SDMMC\\Music\\notes.txt",
                 u"\\SDMMC\\Music\\sub\\1.mp3", u"\\SDMMC\\Music\\sub\\Zoo\\z.MP3", u"\\SDMMC\\.hidden\\h.mp3",
                 u"\\SDMMC\\top.Mp3", u"\\SDMMC\\XMP3", u"\\SDMMC\\blank.mp3 " })
            write_file(file, "x");
    }
};

TEST_F(AppUtilTest, FolderListingsPutParentThenFoldersThenFiles)
{
    struct Case {
        std::u16string folder;
        int files;
        std::vector<std::u16string> listed;
    };
    // A listing puts "<..>" first, then folders in angle brackets, then matching files in name
    // order; the count is only the matching files. A trailing backslash changes nothing, and a
    // missing folder gives "<..>" and 0.
    const Case cases[] = {
        { u"\\SDMMC\\Music", 2, { u"<..>", u"<A>", u"<sub>", u"a.wma", u"b.mp3" } },
        { u"\\SDMMC\\Music\\", 2, { u"<..>", u"<A>", u"<sub>", u"a.wma", u"b.mp3" } },
        { u"\\SDMMC\\Music\\sub", 1, { u"<..>", u"<Zoo>", u"1.mp3" } },
        // No parent at the card's top; ".x" is skipped, ".hidden" is listed; "blank.mp3 " does not match.
        { u"\\SDMMC\\", 2, { u"<.hidden>", u"<Music>", u"top.Mp3", u"XMP3" } },
        { u"\\SDMMC\\None", 0, { u"<..>" } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(to_utf8(c.folder));
        CStringArray plain;
        EXPECT_EQ(util.ListFolder(c.folder.c_str(), plain, audio_types, 2), c.files);
        EXPECT_EQ(entries(plain), c.listed);
        CStringArray limited;
        // A depth of 8 and a count of 999 are wide enough that the limited listing must equal the
        // plain one.
        EXPECT_EQ(util.ListFolderLimited(c.folder.c_str(), limited, audio_types, 2, 8, 999), c.files);
        EXPECT_EQ(entries(limited), c.listed);
    }
}

TEST_F(AppUtilTest, LimitedListingKeepsDepthAndCount)
{
    CStringArray list;
    // With depth 1, a folder two levels below the card is refused with -1, and the list holds only
    // the parent entry.
    EXPECT_EQ(util.ListFolderLimited(u"\\SDMMC\\Music\\sub\\", list, audio_types, 2, 1, 999), -1);
    EXPECT_EQ(entries(list), std::vector<std::u16string> { u"<..>" });

    list.RemoveAll();
    EXPECT_EQ(util.ListFolderLimited(u"\\SDMMC\\Music\\", list, audio_types, 2, 1, 999), 2);
    list.RemoveAll();
    // A count of 2 gives three entries: the parent plus two.
    util.ListFolderLimited(u"\\SDMMC\\Music", list, audio_types, 2, 8, 2);
    EXPECT_EQ(list.GetSize(), 3);

    EXPECT_EQ(util.CheckFolderDepth(u"\\SDMMC\\a\\b\\", 1), -1);
    EXPECT_EQ(util.CheckFolderDepth(u"\\SDMMC\\a\\", 1), 0);
}

TEST_F(AppUtilTest, FileListingAndSearchGiveFullPaths)
{
    CStringArray files;
    EXPECT_EQ(util.ListFiles(u"\\SDMMC\\Music\\", files, audio_types, 2), 2);
    EXPECT_EQ(entries(files), (std::vector<std::u16string> { u"\\SDMMC\\Music\\a.wma", u"\\SDMMC\\Music\\b.mp3" }));
    CStringArray none;
    // A missing folder gives -1 here, unlike ListFolder's 0.
    EXPECT_EQ(util.ListFiles(u"\\SDMMC\\None\\", none, audio_types, 2), -1);

    CStringArray found;
    // The six expected paths leave out .hidden\h.mp3, so the search skips that folder even though
    // ListFolder shows it. The paths are sorted because the test does not fix the search order.
    EXPECT_EQ(util.SearchFiles(u"\\SDMMC", found, audio_types, 2), 6);
    auto paths = entries(found);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::u16string> { u"\\SDMMC\\Music\\a.wma", u"\\SDMMC\\Music\\b.mp3", u"\\SDMMC\\Music\\sub\\1.mp3", u"\\SDMMC\\Music\\sub\\Zoo\\z.MP3", u"\\SDMMC\\XMP3", u"\\SDMMC\\top.Mp3" }));
}

TEST_F(AppUtilTest, PathOperations)
{
    struct Case {
        std::u16string path;
        std::u16string title;
        int name_pos;
    };
    // The title drops the folders and only the last extension, and a dot in a folder name is not
    // taken for one. name_pos is the index after the last backslash: "\SDMMC\a.b\" is 11
    // characters.
    const Case cases[] = {
        { u"\\SDMMC\\a.b\\song.mp3", u"song", 11 },
        { u"\\SDMMC\\a.b\\song", u"song", 11 },
        { u"song.tar.gz", u"song.tar", 0 },
        { u"\\x\\", u"", 3 },
    };
    for (auto& c : cases) {
        WCHAR buffer[MAX_PATH] = {};
        std::copy(c.path.begin(), c.path.end(), buffer);
        EXPECT_EQ(util.GetFileTitle(buffer), 0);
        EXPECT_EQ(std::u16string(buffer), c.title);
        EXPECT_EQ(util.GetFileNamePos(CString(c.path)), c.name_pos);
    }
    // A 300-character path with no backslash answers its length, 300, unlike the short
    // "song.tar.gz" which answers 0.
    EXPECT_EQ(util.GetFileNamePos(CString(std::u16string(300, u'a'))), 300);

    // The card's root and the relative "x\" both reduce to an empty name; "\SDMMC\Music\" gives
    // "Music".
    for (auto [folder, name] : { std::pair { u"\\SDMMC\\", u"" }, std::pair { u"\\SDMMC\\Music\\", u"Music" }, std::pair { u"x\\", u"" } }) {
        WCHAR buffer[MAX_PATH] = {};
        std::u16string text = folder;
        std::copy(text.begin(), text.end(), buffer);
        util.GetFolderName(buffer);
        EXPECT_EQ(std::u16string(buffer), name);
    }
}

TEST_F(AppUtilTest, SizeTexts)
{
    // Below 1024 the size is in bytes, then whole KB cut down (1048575 gives 1023KB), then MB with
    // two decimals rounded (1073741823 gives 1024.00MB), then GB. 0x180000000 is 6 × 2^30.
    const std::pair<ULONGLONG, std::u16string> cases[] = {
        { 0, u"0Bytes" },
        { 1023, u"1023Bytes" },
        { 1024, u"1KB" },
        { 1048575, u"1023KB" },
        { 1048576, u"1.00MB" },
        { 1073741823, u"1024.00MB" },
        { 1073741824, u"1.00GB" },
        { 0xFFFFFFFF, u"4.00GB" },
        // Past 32 bits: cards of 4 GiB and more.
        { 0x100000000ull, u"4.00GB" },
        { 0x180000000ull, u"6.00GB" },
        { 32ull << 30, u"32.00GB" },
    };
    for (auto& [size, text] : cases) {
        CString out;
        EXPECT_EQ(util.FormatFileSize(out, size), 0);
        EXPECT_EQ(out.str(), text) << size;
    }
}

TEST_F(AppUtilTest, FileTimesAreLocalAndLeaveTheUnusedSlots)
{
    // The fields in order are year, month, day of week, day, hour, minute, second and
    // milliseconds; the time is set as UTC.
    SYSTEMTIME when { 2021, 3, 0, 4, 23, 30, 15, 0 };
    SetSystemTime(&when);
    write_file(u"\\SDMMC\\photo.jpg", std::string(1234, 'p'));
    FileTimes times;
    // Filling with 0x55 shows which fields the call leaves unwritten: day of week and milliseconds
    // stay 0x5555.
    std::memset(&times, 0x55, sizeof(times));
    ASSERT_EQ(util.GetFileTimes(u"\\SDMMC\\photo.jpg", &times), 0);
    EXPECT_EQ(times.Size, 1234u);
    // UTC+8: 23:30 on the 4th is 07:30 on the 5th.
    EXPECT_EQ(times.LastWrite.wYear, 2021);
    EXPECT_EQ(times.LastWrite.wMonth, 3);
    EXPECT_EQ(times.LastWrite.wDay, 5);
    EXPECT_EQ(times.LastWrite.wHour, 7);
    EXPECT_EQ(times.LastWrite.wMinute, 30);
    EXPECT_EQ(times.LastWrite.wSecond, 15);
    EXPECT_EQ(times.LastWrite.wDayOfWeek, 0x5555);
    EXPECT_EQ(times.LastWrite.wMilliseconds, 0x5555);
    EXPECT_EQ(times.Creation.wDay, 5);
    EXPECT_EQ(times.Creation.wDayOfWeek, 0x5555);
    EXPECT_EQ(util.GetFileTimes(u"\\SDMMC\\none.jpg", &times), -1);
}

TEST_F(AppUtilTest, VersionsComeFromTheVersionTable)
{
    // The version is registered in the simulated image table; plain.exe has no entry and answers
    // 0.
    device->component<ProgramImages>().set_version(u"\\NAND\\app\\setting.exe", { 3, 0, 1, 7 });
    CreateDirectory(u"\\NAND\\app", nullptr);
    write_file(u"\\NAND\\app\\setting.exe", "image");
    write_file(u"\\NAND\\app\\plain.exe", "image");
    int major = -1, minor = -1, build = -1, revision = -1;
    EXPECT_EQ(util.GetFileVersion(u"\\NAND\\app\\setting.exe", major, minor, build, revision), 1);
    EXPECT_EQ(std::vector<int>({ major, minor, build, revision }), std::vector<int>({ 3, 0, 1, 7 }));
    EXPECT_EQ(util.GetFileVersion(u"\\NAND\\app\\plain.exe", major, minor, build, revision), 0);
}

TEST_F(AppUtilTest, StoresAreFoundByExactNameAndReadOnlyByTheirFlags)
{
    auto& manager = device->component<StorageManager>();
    // The name must match exactly, case included: 0 when found, -1 otherwise.
    EXPECT_EQ(util.FindStore(u"SD Memory Card"), 0);
    EXPECT_EQ(util.FindStore(u"sd memory card"), -1);
    EXPECT_EQ(util.CheckStoreFormat(u"SD Memory Card"), 0);

    // A later store is read-only when its flags carry the read-only bit (2), also beside other
    // bits; the first store listed only when its flags are exactly that bit.
    constexpr DWORD media_sense = 0x8;
    struct Case {
        bool card_first;
        std::optional<DWORD> flags; // none: the flags of a card as write-protected says
        bool protected_card;
        int result;
    };
    // A flags value of none lets the card's write-protect switch alone decide the result.
    const Case cases[] = {
        { false, std::nullopt, false, -1 },
        { false, std::nullopt, true, 0 },
        { true, std::nullopt, false, -1 },
        { true, std::nullopt, true, 0 },
        { false, STORAGE_DEVICE_FLAG_READONLY | media_sense, false, 0 },
        { true, STORAGE_DEVICE_FLAG_READONLY | media_sense, false, -1 },
        { true, STORAGE_DEVICE_FLAG_READWRITE | media_sense, true, -1 },
        { true, media_sense, true, -1 },
    };
    for (auto& c : cases) {
        // Not listing the flash store makes the card the first store.
        manager.set_flash_store_listed(!c.card_first);
        manager.set_device_flags(VolumeId::Card, c.flags);
        volumes.set_card_write_protected(c.protected_card);
        EXPECT_EQ(util.IsStoreReadOnly(u"SD Memory Card"), c.result)
            << c.card_first << " " << c.flags.value_or(~0u) << " " << c.protected_card;
    }
    // The card flags and store order are restored so the FlashDisk checks start from the defaults.
    manager.set_device_flags(VolumeId::Card, std::nullopt);
    manager.set_flash_store_listed(true);
    EXPECT_EQ(util.IsStoreReadOnly(u"FlashDisk"), -1);
    manager.set_device_flags(VolumeId::Nand, STORAGE_DEVICE_FLAG_READONLY);
    EXPECT_EQ(util.IsStoreReadOnly(u"FlashDisk"), 0);
    manager.set_device_flags(VolumeId::Nand, std::nullopt);

    volumes.set_card_write_protected(false);
    // With the card's partition type set to 0x07, CheckStoreFormat answers -1.
    volumes.set_card_partition_type(0x07);
    EXPECT_EQ(util.CheckStoreFormat(u"SD Memory Card"), -1);
    volumes.set_card_present(false);
    EXPECT_EQ(util.FindStore(u"SD Memory Card"), -1);
}

TEST_F(AppUtilTest, FormatEmptiesTheCardAndAlwaysMountsItAgain)
{
    auto& manager = device->component<StorageManager>();
    // The name buffer is in and out: even a failed call leaves the device name "DSK2:" in it.
    WCHAR name[STORENAMESIZE] = u"SD Memory Card";
    // Debug recording starts here, so only this call's messages are compared.
    mark_debug();
    manager.set_failure(StorageManager::Call::Format, ERROR_GEN_FAILURE);
    EXPECT_EQ(util.StoreDeviceFormat(name), -1);
    EXPECT_EQ(std::u16string(name), u"DSK2:");
    EXPECT_EQ(debug(), std::vector<std::string> { "Error pfnFormatVolumeEx" });
    // After a failed format the card is mounted again and its files are still there.
    EXPECT_TRUE(volumes.card_mounted());
    EXPECT_NE(GetFileAttributes(u"\\SDMMC\\Music\\b.mp3"), INVALID_FILE_ATTRIBUTES);

    manager.set_failure(StorageManager::Call::Format, 0);
    WCHAR again[STORENAMESIZE] = u"SD Memory Card";
    EXPECT_EQ(util.StoreDeviceFormat(again), 0);
    EXPECT_TRUE(volumes.card_mounted());
    // A successful format removes the card's folders and leaves the store in the expected format.
    EXPECT_EQ(GetFileAttributes(u"\\SDMMC\\Music"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(util.CheckStoreFormat(u"SD Memory Card"), 0);

    mark_debug();
    // When the dismount fails, nothing is formatted and -1 comes with its own message; an unknown
    // store also gives -1.
    manager.set_failure(StorageManager::Call::Dismount, ERROR_ACCESS_DENIED);
    WCHAR third[STORENAMESIZE] = u"SD Memory Card";
    EXPECT_EQ(util.StoreDeviceFormat(third), -1);
    EXPECT_EQ(debug(), std::vector<std::string> { "Error DismountStore" });
    WCHAR missing[STORENAMESIZE] = u"No Card";
    EXPECT_EQ(util.StoreDeviceFormat(missing), -1);
}

} // namespace
