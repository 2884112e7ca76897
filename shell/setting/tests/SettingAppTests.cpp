// The program's start and end as the home screen sees them, and its settings file: one instance,
// the defaults for a missing or damaged file, and the files a factory reset deletes.

#include "shell/setting/tests/SettingTest.h"

#include "platform/kernel/Process.h"
#include "platform/storage/Volumes.h"

namespace kivo::test {
namespace {

using SettingApp = SettingTest;

// Seven values written as a well-formed file, which the program must take as they are instead of
// falling back to the defaults.
constexpr SettingRecord user_record { { 5, 3, 0, 0, 2, 1, 1 } };

// The second process starts while the first is still running. It must end on its own, and since
// the file, the readiness list and the notify list stay as the first copy left them, it neither
// wrote, showed nor reported anything.
TEST_F(SettingApp, ASecondStartEndsSilentlyAndLeavesTheFile)
{
    write_settings(user_record);
    start_home();
    start();
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(g_home.ready, std::vector<UINT> { MSG_SETTING_READY });

    DWORD error = 0;
    // On failure, error holds the reason and is printed with the assertion.
    auto second = device->create_process(setting_image_path, u"", error);
    ASSERT_NE(second, nullptr) << error;
    let_end();
    EXPECT_TRUE(second->ended());
    EXPECT_TRUE(running()) << "the first copy runs on";
    EXPECT_EQ(settings_bytes(), settings_file_of(user_record)) << "the second copy never read the file, so it writes nothing";
    EXPECT_EQ(g_home.ready.size(), 1u) << "the second copy shows nothing";
    EXPECT_TRUE(g_home.notifies.empty()) << "the second copy reports no close";
}

TEST_F(SettingApp, AMissingOrDamagedFileGivesTheDefaultsWrittenAtStart)
{
    SettingRecord bad_sum = user_record;
    std::string bad_sum_file = settings_file_of(bad_sum);
    // Alters one byte of an otherwise well-formed file; this row stands for a checksum that no
    // longer matches.
    bad_sum_file[16] = 4;
    // Keeps only the first 40 bytes of a well-formed file.
    std::string short_file = settings_file_of(user_record).substr(0, 40);
    SettingRecord other_length = user_record;
    std::string other_length_file = settings_file_of(other_length);
    // Alters one header byte; this row stands for a stored length other than the record's size.
    other_length_file[4] = 27;
    const std::pair<const char*, std::string> cases[] = {
        { "missing", "" },
        { "checksum", bad_sum_file },
        { "short", short_file },
        { "length", other_length_file },
    };
    for (auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        start_over();
        // An empty entry means no file at all, so the program finds none.
        if (!file.empty())
            write_settings(file);
        start();
        ASSERT_NE(page(), nullptr);
        EXPECT_EQ(settings_bytes(), settings_file_of(SettingRecord::defaults())) << "written as soon as the program runs";
        EXPECT_EQ(std::memcmp(app().m_setting.value, SettingRecord::defaults().value, sizeof(SettingRecord)), 0);
        EXPECT_TRUE(wrote_debug("read fail"));
        DWORD attributes = GetFileAttributes(SETTING_FILE_NAME);
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN));
    }
}

TEST_F(SettingApp, ASoundFileIsTheRecordThePagesEdit)
{
    // A file built by settings_file_of is taken as it is. The program then allows backlight-off
    // and auto power-off once each, with the value 1.
    write_settings(user_record);
    start();
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(std::memcmp(app().m_setting.value, user_record.value, sizeof(SettingRecord)), 0);
    EXPECT_FALSE(wrote_debug("read fail"));
    // Idle power-off and backlight-off may run again while the settings are shown.
    EXPECT_EQ(backlight_calls(BacklightDriver::allow_backlight_off_code), std::vector<DWORD> { 1 });
    EXPECT_EQ(backlight_calls(BacklightDriver::allow_auto_off_code), std::vector<DWORD> { 1 });
}

// The five files a factory reset deletes, in its order.
const char16_t* const user_files[] = {
    u"\\SDMMC\\bmkAud.rom",
    u"\\NAND\\DTV.PAR",
    u"\\NAND\\DVBTChannelList.lst",
    u"\\SDMMC\\bmkVid.rom",
    u"\\NAND\\SETTING.PAR",
};

// Creates or truncates an empty hidden file. The message copies each UTF-16 unit into a char,
// which is enough for these ASCII paths.
void make_file(const char16_t* path)
{
    HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << std::string(path, path + std::char_traits<char16_t>::length(path));
    CloseHandle(file);
}

// True for any path GetFileAttributes can see, whether a file or a directory.
bool exists(const char16_t* path)
{
    return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(SettingApp, DeleteUserDataDeletesTheListedFilesThatExistAndNothingElse)
{
    // Each case: which of the five files exist (bit i for file i).
    for (unsigned present : { 0u, 0b11111u, 0b10101u, 0b01010u }) {
        SCOPED_TRACE(present);
        start_over();
        for (size_t i = 0; i < std::size(user_files); ++i) {
            if (present & (1u << i))
                make_file(user_files[i]);
        }
        make_file(u"\\SDMMC\\listAud.lst");
        make_file(u"\\NAND\\Keep.par");
        // A bare application object, used directly without starting the program.
        CSettingApp app;
        app.DeleteUserData();
        for (const char16_t* path : user_files)
            EXPECT_FALSE(exists(path));
        EXPECT_TRUE(exists(u"\\SDMMC\\listAud.lst")) << "the play list is not the reset's";
        EXPECT_TRUE(exists(u"\\NAND\\Keep.par"));
        for (auto& line : debug_lines(*device))
            EXPECT_EQ(line.find("setting: cannot delete"), std::string::npos) << line;
    }
}

TEST_F(SettingApp, AFileThatCannotGoLeavesTheRestToBeDeletedAndTheResetWritesTheDefaultsAfter)
{
    // With the card write-protected, the two card files stay. The deletion still goes on to the
    // flash files after the first failure and logs the failure with its error number.
    for (const char16_t* path : user_files)
        make_file(path);
    // A write-protected card keeps its bookmarks; the files on flash still go.
    device->component<Volumes>().set_card_write_protected(true);
    CSettingApp app;
    // A record other than the defaults in memory, so that ResetSettings visibly replaces it.
    app.m_setting = user_record;
    app.DeleteUserData();
    EXPECT_TRUE(exists(u"\\SDMMC\\bmkAud.rom"));
    EXPECT_TRUE(exists(u"\\SDMMC\\bmkVid.rom"));
    EXPECT_FALSE(exists(u"\\NAND\\DTV.PAR"));
    EXPECT_FALSE(exists(u"\\NAND\\DVBTChannelList.lst"));
    EXPECT_FALSE(exists(SETTING_FILE_NAME));
    EXPECT_TRUE(wrote_debug("setting: cannot delete \\SDMMC\\bmkAud.rom (error 19)"));

    // The factory reset deletes first and resets after, so the settings file is there again.
    app.ResetSettings();
    EXPECT_EQ(settings_bytes(), settings_file_of(SettingRecord::defaults()));
    EXPECT_EQ(std::memcmp(app.m_setting.value, SettingRecord::defaults().value, sizeof(SettingRecord)), 0);
}

} // namespace
} // namespace kivo::test
