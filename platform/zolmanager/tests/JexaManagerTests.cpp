// An LG phone through the manager and the real Jexa library: the words and character set it
// negotiates, its file list and a copy to the card, checked against the phone's data.

#include "ManagerFixture.h"

#include "WideText.h"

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

struct Progress {
    int kind, done, total, value, final;
};
std::vector<Progress> seen;
int stop_at = 0; // 0: never

int on_progress(int kind, int done, int total, int value, int final)
{
    seen.push_back({ kind, done, total, value, final });
    return stop_at && static_cast<int>(seen.size()) >= stop_at ? 0 : 1;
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
            seen.clear();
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
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, ZOL_PROGRESS_FILE);
    EXPECT_EQ(seen[0].total, 58312);
    EXPECT_EQ(seen[0].done, 50000);
    EXPECT_EQ(seen[seen.size() - 2].done, 58312);
    EXPECT_EQ(seen.back().final, 1);
    EXPECT_EQ(seen.back().value, MANAGER_OK);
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
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].done, 1);
    EXPECT_EQ(seen[0].total, 4);
    EXPECT_EQ(seen[2].done, 4);
    EXPECT_EQ(seen.back().final, 1);
    EXPECT_EQ(seen.back().value, MANAGER_OK);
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
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(copied.empty());
    EXPECT_EQ(GetFileAttributes(u"\\SDMMC\\copy.part"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(phones().link_transfer_mode(), false);
    EXPECT_EQ(phones().link_echo(), true);
}
