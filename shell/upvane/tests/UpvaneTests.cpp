#include "platform/kernel/tests/TestDevice.h"

#include "platform/gdi/DrawLog.h"
#include "platform/gdi/Gdi.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"
#include "platform/kernel/Process.h"
#include "platform/storage/FileFaults.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/Volumes.h"
#include "platform/storage/tests/PowerCuts.h"
#include "shell/upvane/CUpvaneApp.h"
#include "shell/upvane/CUpvaneDlg.h"
#include "shell/upvane/UpdateCopy.h"
#include "shell/upvane/UpdateMaker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr DWORD launch_number = 40;

// The programs on flash before an update: one read-only, the updater's own settings beside the
// phone link, and a folder of the system's own that no update enters.
const std::map<std::u16string, std::string> old_programs = {
    { u"\\NAND\\App\\hubscreen.exe", "old home screen" },
    { u"\\NAND\\App\\Retired.dll", "a program the new set drops" },
    { u"\\NAND\\App\\BT\\Voxlane.exe", "old phone link" },
    { u"\\NAND\\App\\BT\\Upvane.ini", "the updater's own settings" },
    { u"\\NAND\\App\\.state\\kept.dat", "a folder no update enters" },
};
// Read-only programs are replaced like the others.
constexpr const char16_t* read_only_programs[] = { u"\\NAND\\App\\hubscreen.exe", u"\\NAND\\App\\Retired.dll" };

// The new set on the card: the updater's own files there are no part of it, "upvane.exe" in
// another case is (in another folder: one FAT folder cannot hold both), and nothing of a folder
// beginning with "." is.
const std::map<std::u16string, std::string> card_tree = {
    { u"\\SDMMC\\APP\\hubscreen.exe", "new home screen" },
    { u"\\SDMMC\\APP\\Telvix.exe", "new television" },
    { u"\\SDMMC\\APP\\BT\\Voxlane.exe", "new phone link" },
    { u"\\SDMMC\\APP\\BT\\skin\\panel.bmp", std::string("\xFF\xFF\x01", 3) },
    { u"\\SDMMC\\APP\\BT\\upvane.exe", "an ordinary file after all" },
    { u"\\SDMMC\\APP\\Upvane.exe", "the updater itself" },
    { u"\\SDMMC\\APP\\BT\\Upvane.ini", "the updater's settings" },
    { u"\\SDMMC\\APP\\.svn\\entries", "a maker's leftovers" },
};
// What the flash holds after the update.
const std::map<std::u16string, std::string> new_programs = {
    { u"\\NAND\\App\\hubscreen.exe", "new home screen" },
    { u"\\NAND\\App\\Telvix.exe", "new television" },
    { u"\\NAND\\App\\BT\\Voxlane.exe", "new phone link" },
    { u"\\NAND\\App\\BT\\skin\\panel.bmp", std::string("\xFF\xFF\x01", 3) },
    { u"\\NAND\\App\\BT\\upvane.exe", "an ordinary file after all" },
    { u"\\NAND\\App\\BT\\Upvane.ini", "the updater's own settings" },
    { u"\\NAND\\App\\.state\\kept.dat", "a folder no update enters" },
};

constexpr const char16_t* checking_error = u"Source file in SDMMC checking error !!!!";
constexpr const char16_t* update_error = u"Application file update ERROR ...";

struct UpvaneTest : ::testing::Test {
    UpvaneTest()
    {
        register_upvane(*device);
        device->component<Gdi>().draw_log().set_recording(true);
    }

    void put(const std::u16string& path, const std::string& bytes)
    {
        for (size_t at = 1; (at = path.find(u'\\', at)) != std::u16string::npos; ++at)
            CreateDirectory(path.substr(0, at).c_str(), nullptr);
        HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << to_utf8(path);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        ASSERT_TRUE(CloseHandle(file));
    }
    void put(const std::map<std::u16string, std::string>& files)
    {
        for (auto& [path, bytes] : files)
            put(path, bytes);
    }
    std::optional<std::string> read(const std::u16string& path)
    {
        HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return std::nullopt;
        std::string bytes(GetFileSize(file, nullptr), '\0');
        DWORD done = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
        CloseHandle(file);
        return bytes;
    }
    bool exists(const std::u16string& path) { return PathExists(path); }

    // Every file below a folder with its bytes.
    std::map<std::u16string, std::string> files_below(const std::u16string& folder)
    {
        std::map<std::u16string, std::string> files;
        std::vector<std::u16string> pending { folder };
        while (!pending.empty()) {
            std::u16string at = pending.back();
            pending.pop_back();
            for (auto& entry : ListDeviceFolder(at)) {
                std::u16string path = at + u"\\" + entry.name;
                if (entry.folder)
                    pending.push_back(path);
                else
                    files[path] = read(path).value_or("");
            }
        }
        return files;
    }

    // The flash with the old programs and the card with the new set and its checksum file.
    void prepare_update()
    {
        put(old_programs);
        for (auto* program : read_only_programs)
            ASSERT_TRUE(SetFileAttributes(program, FILE_ATTRIBUTE_READONLY));
        put(card_tree);
        ASSERT_EQ(WriteUpdateChecksumFile(), static_cast<DWORD>(ERROR_SUCCESS));
    }

    // Starts the updater as the boot launcher does and runs until it has ended.
    void run_updater()
    {
        DWORD error = 0;
        m_process = device->create_process(upvane_image_path, u"40", error);
        ASSERT_TRUE(m_process) << error;
        device->run_until([&] { return m_process->ended(); }, 60000);
        ASSERT_TRUE(m_process->ended());
    }
    bool signalled() { return device->boot_launcher().was_signalled(launch_number); }

    // The texts drawn on the screen, in order.
    std::vector<std::u16string> texts_shown()
    {
        std::vector<std::u16string> texts;
        for (auto& entry : device->component<Gdi>().draw_log().entries()) {
            if (!entry.text.empty() && entry.painted)
                texts.push_back(entry.text);
        }
        return texts;
    }
    bool shown(const std::u16string& text)
    {
        auto texts = texts_shown();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    std::unique_ptr<Device> device = make_test_device();
    std::shared_ptr<Process> m_process;
};

} // namespace

// Without a checksum file on the card the updater says so on the console, signals the launcher
// after its 2.5 s pause and ends, showing nothing.
TEST_F(UpvaneTest, WithoutAnUpdateTheLauncherIsSignalledAfterTwoAndAHalfSeconds)
{
    put(old_programs);
    DWORD error = 0;
    auto process = device->create_process(upvane_image_path, u"40", error);
    ASSERT_TRUE(process);
    device->advance(2499);
    EXPECT_FALSE(signalled());
    device->advance(1);
    EXPECT_TRUE(signalled());
    device->run_until_idle();
    EXPECT_TRUE(process->ended());
    EXPECT_TRUE(device->component<Gdi>().draw_log().entries().empty());
    std::vector<std::string> expected = {
        " =============================\r\n ",
        " CUpvaneApp run!!! 080919\r\n ",
        " =============================\r\n ",
        " file not found!!! 080919\r\n ",
    };
    std::vector<std::string> written;
    for (auto& line : device->debug_log().lines())
        written.push_back(line.text);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(files_below(u"\\NAND\\App"), old_programs);
}

// The whole update: the card's set is checked, copied and put in the application folder's place
// (its read-only program gone, the updater's own file and the folder no update enters kept, the
// folder's spelling kept), the checksum file is deleted and the launcher signalled once the
// dialog's first tick has run.
TEST_F(UpvaneTest, AnUpdateReplacesTheApplicationFolderAndRunsOnce)
{
    prepare_update();
    DWORD error = 0;
    m_process = device->create_process(upvane_image_path, u"40", error);
    device->advance(3499);
    EXPECT_FALSE(signalled());
    EXPECT_TRUE(shown(u"Check application file in the SDMMC"));
    EXPECT_TRUE(shown(u"check file in the SD card"));
    device->advance(1);
    device->run_until([&] { return m_process->ended(); }, 1000);
    ASSERT_TRUE(m_process->ended());
    EXPECT_TRUE(signalled());

    EXPECT_EQ(files_below(u"\\NAND\\App"), new_programs);
    WIN32_FIND_DATA found {};
    HANDLE search = FindFirstFile(u"\\NAND\\app", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(std::u16string(found.cFileName), u"App");
    EXPECT_FALSE(exists(u"\\NAND\\app.new"));
    EXPECT_FALSE(exists(u"\\NAND\\app.old"));
    EXPECT_FALSE(exists(CUpvaneDlg::checksum_file));
    EXPECT_TRUE(exists(u"\\SDMMC\\APP\\hubscreen.exe")); // the card keeps its set

    // The titles in order; each file is named as it is checked, then as it is copied.
    auto texts = texts_shown();
    auto position = [&](const std::u16string& text) { return std::find(texts.begin(), texts.end(), text) - texts.begin(); };
    const std::u16string titles[] = { u"Source file in SDMMC checking !!!!", u"SDMMC\\APP\\Telvix.exe", u"Application file updating.....",
        u"SDMMC\\app\\Telvix.exe", u"Remove all application files", u"Application file updated finished ,delete source files" };
    for (size_t i = 1; i < std::size(titles); ++i) {
        EXPECT_LT(position(titles[i]), static_cast<long>(texts.size())) << to_utf8(titles[i]);
        EXPECT_LT(position(titles[i - 1]), position(titles[i])) << to_utf8(titles[i]);
    }
    // The dialog has ended, and left the screen, before its last title comes.
    EXPECT_FALSE(shown(u"Source application file deleted"));
    EXPECT_FALSE(shown(u"SDMMC\\APP\\Upvane.exe"));
    EXPECT_FALSE(shown(u"SDMMC\\app\\Upvane.exe"));

    // The next boot finds nothing to do.
    run_updater();
    EXPECT_EQ(files_below(u"\\NAND\\App"), new_programs);
}

// Whatever fails leaves the old programs where the launcher finds them and the checksum file for
// the next boot, with the error title on the screen for a second (or the reason, for three, when
// the card would keep the checksum file); the launcher is signalled all the same. A check that
// fails changes nothing at all; a copy that fails leaves no staging folder.
TEST_F(UpvaneTest, AFailedUpdateKeepsTheOldProgramsAndTheChecksumFile)
{
    // A case changes the card's files, or plans a fault of the device's files (after the files
    // are taken as they stand, since reading them would meet it).
    struct Case {
        const char* what;
        std::function<void(UpvaneTest&)> change;
        std::function<void(FileFaults&, Volumes&)> fault;
        const char16_t* title;
        const char16_t* detail; // as the screen shows it: the line's closing blank is not drawn
    };
    const Case cases[] = {
        { "one file more than the checksums", [](UpvaneTest& t) { t.put(u"\\SDMMC\\APP\\extra.dll", "unlisted"); }, {}, checking_error, nullptr },
        { "one file fewer", [](UpvaneTest&) { DeleteFile(u"\\SDMMC\\APP\\Telvix.exe"); }, {}, checking_error, nullptr },
        { "a file that sums differently", [](UpvaneTest& t) { t.put(u"\\SDMMC\\APP\\Telvix.exe", "new televisioN"); }, {}, checking_error,
            u"SDMMC\\APP\\Telvix.exe check Sum error" },
        { "a checksum file under four bytes", [](UpvaneTest& t) { t.put(CUpvaneDlg::checksum_file, "abc"); }, {}, checking_error, nullptr },
        { "a file that cannot be read", {}, [](FileFaults& faults, Volumes&) { faults.fail_read(u"\\SDMMC\\APP\\Telvix.exe", 1, ERROR_GEN_FAILURE); },
            checking_error, u"SDMMC\\APP\\Telvix.exe check Sum error" },
        { "a file that can no longer be read for the copy", {},
            [](FileFaults& faults, Volumes&) { faults.fail_read(u"\\SDMMC\\APP\\Telvix.exe", 2, ERROR_GEN_FAILURE); }, update_error,
            u"SDMMC\\app\\Telvix.exe file copy err" },
        { "a full flash disk", {}, [](FileFaults&, Volumes& volumes) { volumes.set_free_bytes(VolumeId::Nand, 40); }, update_error,
            u"SDMMC\\app\\BT\\Voxlane.exe file copy err" },
        { "a copy whose close fails", {},
            [](FileFaults& faults, Volumes&) { faults.fail_close(u"\\NAND\\app.new\\Telvix.exe", ERROR_GEN_FAILURE); }, update_error,
            u"SDMMC\\app\\Telvix.exe file copy err" },
        // The checksum file could not be deleted afterwards: the update would run at every boot.
        { "a write-protected card", {}, [](FileFaults&, Volumes& volumes) { volumes.set_card_write_protected(true); },
            CUpvaneDlg::not_updated_title, CUpvaneDlg::card_protected_detail },
        { "a read-only checksum file",
            [](UpvaneTest&) { ASSERT_TRUE(SetFileAttributes(CUpvaneDlg::checksum_file, FILE_ATTRIBUTE_READONLY)); }, {},
            CUpvaneDlg::not_updated_title, CUpvaneDlg::checksum_kept_detail },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        device.reset();
        device = make_test_device();
        register_upvane(*device);
        device->component<Gdi>().draw_log().set_recording(true);
        prepare_update();
        if (c.change)
            c.change(*this);
        auto card = files_below(u"\\SDMMC\\APP");
        auto checksums = read(CUpvaneDlg::checksum_file);
        if (c.fault)
            c.fault(device->component<FileSystem>().file_faults(), device->component<Volumes>());
        run_updater();
        EXPECT_TRUE(signalled());
        EXPECT_TRUE(shown(c.title));
        if (c.detail) {
            EXPECT_TRUE(shown(c.detail));
        }
        EXPECT_EQ(files_below(u"\\NAND\\App"), old_programs);
        for (auto* program : read_only_programs)
            EXPECT_NE(GetFileAttributes(program) & FILE_ATTRIBUTE_READONLY, 0u);
        EXPECT_EQ(files_below(u"\\SDMMC\\APP"), card);
        EXPECT_EQ(read(CUpvaneDlg::checksum_file), checksums);
        EXPECT_FALSE(exists(u"\\NAND\\app.new"));
        EXPECT_FALSE(exists(u"\\NAND\\app.old"));
    }
}

// A checksum file's tail of 1 to 3 bytes counts no value: ten bytes check two files, and the
// update runs. The sums are of unsigned bytes: FF FF 01 is 511.
TEST_F(UpvaneTest, TenBytesOfChecksumsCountTwoFiles)
{
    put(old_programs);
    put(u"\\SDMMC\\APP\\hubscreen.exe", "new home screen");
    put(u"\\SDMMC\\APP\\panel.bmp", std::string("\xFF\xFF\x01", 3));
    DWORD sum = 0;
    ASSERT_EQ(ComputeByteSum(u"\\SDMMC\\APP\\panel.bmp", sum), 0);
    EXPECT_EQ(sum, 511u);
    EXPECT_EQ(ComputeByteSum(u"\\SDMMC\\APP\\missing.bmp", sum), -1);
    ASSERT_EQ(WriteUpdateChecksumFile(), static_cast<DWORD>(ERROR_SUCCESS));
    auto checksums = read(CUpvaneDlg::checksum_file);
    ASSERT_EQ(checksums->size(), 8u);
    EXPECT_EQ(checksums->substr(4), std::string("\xFF\x01\x00\x00", 4));
    put(CUpvaneDlg::checksum_file, *checksums + "\x7F\x7F");

    run_updater();

    EXPECT_FALSE(exists(CUpvaneDlg::checksum_file));
    EXPECT_EQ(files_below(u"\\NAND\\App"), (std::map<std::u16string, std::string> {
                                               { u"\\NAND\\App\\hubscreen.exe", "new home screen" },
                                               { u"\\NAND\\App\\panel.bmp", std::string("\xFF\xFF\x01", 3) },
                                               { u"\\NAND\\App\\BT\\Upvane.ini", "the updater's own settings" },
                                               { u"\\NAND\\App\\.state\\kept.dat", "a folder no update enters" },
                                           }));
}

// Each copy is summed again from the flash disk: against the checksum of its place in the list,
// or, without checksums (the dialog's own copy command), against the bytes it copied.
TEST_F(UpvaneTest, EveryCopyIsSummedAgainFromTheFlashDisk)
{
    put(u"\\SDMMC\\app1\\a.txt", "abc");
    put(u"\\SDMMC\\app1\\sub\\b.txt", "de");
    std::vector<int> results;
    ASSERT_TRUE(run_program_to_end(*device, u"\\copier.exe", [&] {
        CUpvaneDlg dialog;
        const DWORD right[] = { 0x61 + 0x62 + 0x63, 0x64 + 0x65 };
        const DWORD wrong[] = { 0x61 + 0x62 + 0x63, 0x64 + 0x65 + 1 };
        results.push_back(dialog.CopyTree(u"SDMMC\\app1", u"NAND\\app1"));
        results.push_back(dialog.CopyTree(u"SDMMC\\app1", u"NAND\\app2", right, 2));
        results.push_back(dialog.CopyTree(u"SDMMC\\app1", u"NAND\\app3", wrong, 2));
        results.push_back(dialog.CopyTree(u"SDMMC\\app1", u"NAND\\app4", right, 1));
    }));
    EXPECT_EQ(results, (std::vector<int> { 0, 0, -4, -1 }));
    for (auto* folder : { u"\\NAND\\app1", u"\\NAND\\app2" }) {
        EXPECT_EQ(files_below(folder), (std::map<std::u16string, std::string> {
                                           { std::u16string(folder) + u"\\a.txt", "abc" },
                                           { std::u16string(folder) + u"\\sub\\b.txt", "de" },
                                       }));
    }
}

// An update cut off between its two moves (the old folder aside, the new one not yet in its
// place) left no application folder; the checksum file is still there, so the next boot runs the
// update again: a new staging folder replaces the leftover one, and what the old folder spared
// comes along.
TEST_F(UpvaneTest, TheNextBootFinishesAnUpdateCutOffHalfWay)
{
    prepare_update();
    ASSERT_TRUE(MoveFile(u"\\NAND\\App", u"\\NAND\\app.old"));
    put(u"\\NAND\\app.new\\half.dll", "a copy cut off");

    run_updater();

    EXPECT_EQ(files_below(u"\\NAND\\App"), new_programs);
    EXPECT_FALSE(exists(u"\\NAND\\app.new"));
    EXPECT_FALSE(exists(u"\\NAND\\app.old"));
    EXPECT_FALSE(exists(CUpvaneDlg::checksum_file));
}

// The power goes before each change an update makes (each copy made and written, the folders moved
// aside and into place, the spared files carried over, the old folder and the checksum file
// removed): whatever the cut left, the next boot's update ends with the new programs alone in place,
// the spared files kept, and nothing of the update left behind.
TEST_F(UpvaneTest, APowerCutAnywhereInAnUpdateIsFinishedByTheNextBoot)
{
    prepare_update();
    const std::filesystem::path root = device->root();
    const std::filesystem::path saved = root.string() + "-before";
    auto boot = [&] {
        m_process.reset();
        device.reset();
        device = std::make_unique<Device>(Device::Options { root, {}, false });
        register_upvane(*device);
        device->component<Gdi>().draw_log().set_recording(true);
    };
    device.reset();
    std::filesystem::remove_all(saved);
    std::filesystem::copy(root, saved, std::filesystem::copy_options::recursive);
    unsigned cuts = for_each_power_cut([&](unsigned cut) {
        device.reset();
        std::filesystem::remove_all(root);
        std::filesystem::copy(saved, root, std::filesystem::copy_options::recursive);
        boot();
        plan_power_cut(*device, cut, { u"\\NAND", CUpvaneDlg::checksum_file });
        DWORD error = 0;
        m_process = device->create_process(upvane_image_path, u"40", error);
        EXPECT_TRUE(m_process) << error;
        device->run_until([&] { return power_was_cut(*device) || m_process->ended(); }, 60000);
        bool was_cut = power_was_cut(*device);
        cut_off(*device);
        boot();
        run_updater();
        EXPECT_EQ(files_below(u"\\NAND\\App"), new_programs) << "cut " << cut;
        EXPECT_FALSE(exists(u"\\NAND\\app.new")) << "cut " << cut;
        EXPECT_FALSE(exists(u"\\NAND\\app.old")) << "cut " << cut;
        EXPECT_FALSE(exists(CUpvaneDlg::checksum_file)) << "cut " << cut;
        EXPECT_TRUE(signalled()) << "cut " << cut;
        return was_cut;
    });
    // At least each new program copied and the folders moved.
    EXPECT_GE(cuts, new_programs.size() * 2);
    std::filesystem::remove_all(saved);
}

// The checksum file the maker writes on the card comes back as the old one or the new one, whole,
// wherever the power goes while it is written, and the set it sums is as it was.
TEST_F(UpvaneTest, APowerCutWhileTheChecksumFileIsWrittenLeavesTheOldOrTheNew)
{
    put(card_tree);
    ASSERT_EQ(WriteUpdateChecksumFile(), static_cast<DWORD>(ERROR_SUCCESS));
    const std::string older = read(CUpvaneDlg::checksum_file).value_or("");
    put(u"\\SDMMC\\APP\\Telvix.exe", "a newer television");
    ASSERT_EQ(WriteUpdateChecksumFile(), static_cast<DWORD>(ERROR_SUCCESS));
    const std::string newer = read(CUpvaneDlg::checksum_file).value_or("");
    ASSERT_NE(older, newer);
    const std::u16string checksums = CUpvaneDlg::checksum_file;
    const auto set = files_below(u"\\SDMMC\\APP");
    unsigned cuts = for_each_power_cut_in_place(
        *device, { checksums, checksums + u".tmp" }, [&] { put(checksums, older); },
        [&] { return WriteUpdateChecksumFile() == ERROR_SUCCESS; },
        [&](unsigned cut, bool was_cut, bool reported) {
            SCOPED_TRACE(cut);
            auto left = read(checksums);
            EXPECT_TRUE(left == older || left == newer);
            EXPECT_EQ(left == newer, reported);
            EXPECT_EQ(left == newer, !was_cut);
            ASSERT_EQ(WriteUpdateChecksumFile(), static_cast<DWORD>(ERROR_SUCCESS));
            EXPECT_EQ(files_below(u"\\SDMMC\\APP"), set);
        });
    // The temporary file made, written and put in place.
    EXPECT_GE(cuts, 3u);
}
