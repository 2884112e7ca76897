// An LG phone through the manager and the real Jexa library: the words and character set it
// negotiates, its file list and a copy to the card, its contacts and call lists, checked against
// the phone's data.

#include "libraries/zolmanager/tests/ManagerFixture.h"

#include "phone/core/Contacts.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr PhoneAddress lg = 0x0022A9000002ull;

std::string card_file(Device& device, const std::string& path)
{
    std::ifstream in(device.root() / path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class JexaManagerTest : public ManagerTest {
protected:
    void add(std::u16string model)
    {
        ASSERT_EQ(phones().add_phone({ u"LG phone", lg, model, {}, u"354000000000002" }), PhoneError::None);
        phones().pair(lg);
    }

    static void connect_lg(CZolManagerAPI& manager)
    {
        manager.SetBTPower(1);
        ASSERT_EQ(manager.ActivateMobile(static_cast<int>(lg & 0xFFFF'FFFF), static_cast<int>(lg >> 32)), MANAGER_OK);
        ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
    }

    // Whether a debug line holds the text; the manager's lines, to show when none does.
    ::testing::AssertionResult logged(std::string_view text)
    {
        auto lines = debug_lines(*device);
        if (std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }))
            return ::testing::AssertionSuccess();
        std::string zol;
        for (auto& line : lines)
            zol += line.starts_with("zol: Jexa") ? line + "\n" : "";
        return ::testing::AssertionFailure() << zol;
    }

    // Lists the root and a folder, copies its first file to the card with progress, and answers
    // the copy's bytes.
    std::string copy_first(Manager& manager, std::u16string_view folder, std::vector<std::u16string>& names)
    {
        FileEntry* root = nullptr;
        int count = 0;
        EXPECT_EQ(manager.FileTransferGetFileList(FileEntry {}, &root, &count), MANAGER_OK);
        for (int i = 0; i < count; ++i)
            names.push_back(ReadRecordText(root[i].name) + u" " + ReadRecordText(root[i].id));
        auto* images = std::find_if(root, root + count, [&](FileEntry& entry) { return ReadRecordText(entry.name) == folder; });
        if (images == root + count) {
            ADD_FAILURE() << "no such folder";
            return {};
        }
        EXPECT_EQ(images->isFolder, 1);
        FileEntry* files = nullptr;
        int file_count = 0;
        EXPECT_EQ(manager.FileTransferGetFileList(*images, &files, &file_count), MANAGER_OK);
        for (int i = 0; i < file_count; ++i)
            names.push_back(ReadRecordText(files[i].name) + u" " + ReadRecordText(files[i].id) + u" " + to_utf16(std::to_string(files[i].size)));
        GetFileRequest request {};
        GetFileRequest* requests[] = { &request };
        if (file_count > 0) {
            request.file = files[0];
            WriteRecordText(request.destination, u"\\SDMMC\\copy");
            progress_seen.clear();
            EXPECT_EQ(manager.FileTransferGetFile(requests, 1, on_progress), MANAGER_OK);
        }
        EXPECT_EQ(manager.ReleaseMemory(root), MANAGER_OK);
        EXPECT_EQ(manager.ReleaseMemory(files), MANAGER_OK);
        return card_file(*device, "SDMMC/copy");
    }

    std::string content(std::u16string_view path)
    {
        auto bytes = phone_file_content(*phones().phone(lg)->find_file(path));
        return { bytes.begin(), bytes.end() };
    }
};

} // namespace

TEST_F(JexaManagerTest, AKg290ListsItsFoldersAndCopiesAFileWithProgressAfterItsWordsAndCharset)
{
    add(u"KG290");
    std::vector<std::u16string> names;
    std::string copied;
    run([&](Manager& manager) {
        connect_lg(manager);
        BYTE* entries = nullptr;
        int count = 0;
        ASSERT_EQ(manager.GetContactsEx("MT", &entries, &count, nullptr), MANAGER_OK);
        manager.ReleaseMemory(entries);
        copied = copy_first(manager, u"Images", names);
    });
    // The KG290 keeps silent on its words: the library's own for it.
    EXPECT_TRUE(logged("zol: Jexa words +SBEG +SEND UTF-8"));
    EXPECT_TRUE(logged("zol: Jexa charset UTF-8 (mode 3) = 1"));
    EXPECT_EQ(names, (std::vector<std::u16string> { u"Images 1", u"Sounds 2", u"sunset.jpg 1,1 58312" }));
    EXPECT_TRUE(copied == content(u"/Images/sunset.jpg"));
    // Progress across the file's two chunks, then the end.
    ASSERT_GE(progress_seen.size(), 3u);
    EXPECT_EQ(progress_seen[0].kind, ZOL_PROGRESS_FILE);
    EXPECT_EQ(progress_seen[0].total, 58312);
    EXPECT_EQ(progress_seen[0].done, 50000);
    EXPECT_EQ(progress_seen[progress_seen.size() - 2].done, 58312);
    EXPECT_EQ(progress_seen.back().final, 1);
    EXPECT_EQ(progress_seen.back().value, MANAGER_OK);
    EXPECT_EQ(phones().link_transfer_mode(), false);
}

TEST_F(JexaManagerTest, AG7050GivesTheFileInBase64AndSettlesOnHex)
{
    add(u"G7050");
    std::vector<std::u16string> names;
    std::string copied;
    run([&](Manager& manager) {
        connect_lg(manager);
        BYTE* entries = nullptr;
        int count = 0;
        ASSERT_EQ(manager.GetContactsEx("DC", &entries, &count, nullptr), MANAGER_OK);
        manager.ReleaseMemory(entries);
        // The whole file comes in one reply, which a slow link must bring within its time.
        copied = copy_first(manager, u"Sounds", names);
    });
    EXPECT_TRUE(logged("zol: Jexa words +SBEG +SEND UTF-8"));
    // It refuses UTF-8 both as its word and by name.
    EXPECT_TRUE(logged("zol: Jexa charset HEX (mode 1) = 1"));
    EXPECT_EQ(names, (std::vector<std::u16string> { u"Images 1", u"Sounds 2", u"bell.mid 2,1 2104", u"song.mp3 2,2 1850000" }));
    EXPECT_TRUE(copied == content(u"/Sounds/bell.mid"));
    // The library's steps of the one reply, then the end.
    ASSERT_EQ(progress_seen.size(), 4u);
    EXPECT_EQ(progress_seen[0].done, 1);
    EXPECT_EQ(progress_seen[0].total, 4);
    EXPECT_EQ(progress_seen[2].done, 4);
    EXPECT_EQ(progress_seen.back().final, 1);
    EXPECT_EQ(progress_seen.back().value, MANAGER_OK);
}

TEST_F(JexaManagerTest, AStoppedCopyLeavesNoFileAndTheHandsetOutOfTransferMode)
{
    add(u"KG290");
    std::vector<std::u16string> names;
    stop_at = 1;
    std::string copied;
    run([&](Manager& manager) {
        connect_lg(manager);
        copied = copy_first(manager, u"Images", names);
    });
    stop_at = 0;
    EXPECT_EQ(progress_seen.size(), 1u);
    EXPECT_TRUE(copied.empty());
    EXPECT_EQ(GetFileAttributes(u"\\SDMMC\\copy.part"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(phones().link_transfer_mode(), false);
    EXPECT_EQ(phones().link_echo(), true);
}

// The phonebook and a call list come through ATgen over the link, in the set Jexa settled on:
// texts that went out in UTF-8 or as hexadecimal GSM come back in host order as they were.
struct CharsetCase {
    const char16_t* model;
    const char* charset;
    std::vector<std::u16string> names; // phone memory, then SIM
};

void PrintTo(const CharsetCase& test, std::ostream* out)
{
    *out << test.charset;
}

class JexaPhonebookTest : public JexaManagerTest
    , public ::testing::WithParamInterface<CharsetCase> { };

INSTANTIATE_TEST_SUITE_P(Models, JexaPhonebookTest,
    ::testing::Values(CharsetCase { u"KG290", "UTF-8", { u"Mei Lin Wu", u"Tomás Ortega", u"王小明", u"Office", u"Voicemail", u"小明" } },
        // The GSM alphabet has neither the acute a nor Chinese: the handset sends what it holds of them.
        CharsetCase { u"G7050", "HEX", { u"Mei Lin Wu", u"Tom?s Ortega", u"???", u"Office", u"Voicemail", u"??" } }),
    [](const auto& info) { return to_utf8(info.param.model); });

TEST_P(JexaPhonebookTest, ContactsAndDialledCallsComeThroughAtgenInTheSettledCharset)
{
    auto& test = GetParam();
    add(test.model);
    PhoneData data = *phones().phone(lg);
    data.calls = { { CallList::Dialled, { 2026, 12, 12, 9, 30, 0 }, u"+8613912345678", u"Office" },
        { CallList::Received, { 2026, 12, 12, 10, 0, 0 }, u"10086", u"Voicemail" },
        { CallList::Dialled, { 2026, 12, 12, 11, 0, 0 }, u"0912345678", u"Ünal" } };
    ASSERT_EQ(phones().set_data(lg, data), PhoneError::None);
    std::vector<PhonebookEntry> contacts, dialled;
    run([&](Manager& manager) {
        connect_lg(manager);
        for (auto [storage, out] : { std::pair { "MT", &contacts }, std::pair { "DC", &dialled } }) {
            BYTE* entries = nullptr;
            int count = 0;
            ASSERT_EQ(manager.GetContactsEx(storage, &entries, &count, nullptr), MANAGER_OK) << storage;
            ASSERT_TRUE(UnpackContactRun(entries, LocalSize(entries), *out)) << storage;
            EXPECT_EQ(count, static_cast<int>(out->size())) << storage;
            manager.ReleaseMemory(entries);
        }
    });
    EXPECT_TRUE(logged(std::string("zol: Jexa charset ") + test.charset));
    std::vector<std::u16string> names, numbers;
    std::vector<int> memories;
    for (auto& contact : contacts) {
        GetContactDisplayName(&contact, &names.emplace_back());
        memories.push_back(contact.memoryType);
    }
    EXPECT_EQ(names, test.names);
    EXPECT_EQ(memories, (std::vector<int> { 1, 1, 1, 2, 2, 2 }));
    ASSERT_EQ(contacts.size(), 6u);
    GetFirstNumber(&contacts[2], &numbers.emplace_back());
    EXPECT_EQ(numbers.back(), u"0912345678");

    names.clear();
    numbers.clear();
    for (auto& call : dialled) {
        GetContactDisplayName(&call, &names.emplace_back());
        GetFirstNumber(&call, &numbers.emplace_back());
        EXPECT_EQ(call.memoryType, PHONEBOOK_MEMORY_DIALLED);
    }
    EXPECT_EQ(names, (std::vector<std::u16string> { u"Office", u"Ünal" }));
    EXPECT_EQ(numbers, (std::vector<std::u16string> { u"+8613912345678", u"0912345678" }));

    // The records were read off the link: the set, then each memory selected and read.
    std::vector<std::string> sent;
    for (auto& frame : record().frames()) {
        std::string text(frame.sent.begin(), frame.sent.end());
        if (text.starts_with("AT+CPB") || text.starts_with("AT+CSCS"))
            sent.push_back(text.substr(0, text.find('\r')));
    }
    auto at = [&](std::string_view command) { return std::find(sent.begin(), sent.end(), command) - sent.begin(); };
    auto end = static_cast<std::ptrdiff_t>(sent.size());
    EXPECT_LT(at(std::string("AT+CSCS=\"") + test.charset + "\""), at("AT+CPBS=\"ME\""));
    EXPECT_LT(at("AT+CPBS=\"ME\""), at("AT+CPBR=1,20"));
    EXPECT_LT(at("AT+CPBS=\"SM\""), end);
    EXPECT_LT(at("AT+CPBS=\"DC\""), end);
}

// ATgen keeps the set per process: after a KG290 left it at UTF-8, a G7050 read in the same
// process still decodes its hexadecimal names.
TEST_F(JexaManagerTest, APhoneReadAfterAnotherIsReadInItsOwnCharset)
{
    constexpr PhoneAddress g7050 = 0x0022A9000003ull;
    add(u"KG290");
    ASSERT_EQ(phones().add_phone({ u"Second LG", g7050, u"G7050", {}, u"354000000000003" }), PhoneError::None);
    phones().pair(g7050);
    std::vector<std::u16string> names;
    run([&](Manager& manager) {
        connect_lg(manager);
        BYTE* entries = nullptr;
        int count = 0;
        ASSERT_EQ(manager.GetContactsEx("MT", &entries, &count, nullptr), MANAGER_OK);
        manager.ReleaseMemory(entries);
        ASSERT_EQ(manager.DisconnectMobile(), MANAGER_OK);
        ASSERT_EQ(manager.ActivateMobile(static_cast<int>(g7050 & 0xFFFF'FFFF), static_cast<int>(g7050 >> 32)), MANAGER_OK);
        ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
        ASSERT_EQ(manager.GetContactsEx("MT", &entries, &count, nullptr), MANAGER_OK);
        std::vector<PhonebookEntry> contacts;
        ASSERT_TRUE(UnpackContactRun(entries, LocalSize(entries), contacts));
        manager.ReleaseMemory(entries);
        for (auto& contact : contacts)
            GetContactDisplayName(&contact, &names.emplace_back());
    });
    EXPECT_TRUE(logged("zol: Jexa charset HEX (mode 1) = 1"));
    EXPECT_EQ(names, (std::vector<std::u16string> { u"Mei Lin Wu", u"Tom?s Ortega", u"???", u"Office", u"Voicemail", u"??" }));
}
