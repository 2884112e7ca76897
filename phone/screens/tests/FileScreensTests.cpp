// The file manager and the file copy over the simulated phone's file tree: the root listed under the
// progress dialog, folders walked down and up (the phone's own "." and ".." never shown), the
// selection and what drops it, the card and its free space, the names a copy refuses, and the copy
// itself: its bar, a cancel, a card taken out, a manager's failure, a copy that replaces an older
// file only when it is whole, and what copies stopped by a power cut or a kill leave.

#include "phone/screens/FileManagerDlg.h"
#include "phone/screens/FileProgDlg.h"
#include "phone/screens/PhoneFiles.h"
#include "phone/screens/PhoneScreenResources.h"
#include "phone/screens/tests/ScreensTest.h"
#include "platform/gwes/WindowManager.h"
#include "platform/include/kernel/WideText.h"
#include "platform/storage/Volumes.h"
#include "platform/storage/tests/PowerCuts.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace dialdeck::test;

namespace {

const std::u16string documents = u"\\SDMMC\\My Documents\\";

kivo::PhoneFileItem file(std::u16string path, uint32_t size = 1000)
{
    return { std::move(path), false, size, { 2009, 1, 8, 10, 0, 0 } };
}

kivo::PhoneFileItem folder(std::u16string path)
{
    return { std::move(path), true, 0, { 2009, 1, 8, 10, 0, 0 } };
}

FileEntry entry_named(const std::u16string& name, int32_t size = 10)
{
    FileEntry entry {};
    std::copy_n(name.begin(), std::min(name.size(), std::size(entry.name)), entry.name);
    entry.size = size;
    return entry;
}

std::string read_file(const std::u16string& path)
{
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(none)";
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

void write_file(const std::u16string& path, const std::string& bytes)
{
    HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

// The names of the files in the card's document folder.
std::vector<std::u16string> documents_held()
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATA found {};
    HANDLE search = FindFirstFile((documents + u"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(found.cFileName);
    while (FindNextFile(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// What the walk and the copy make of names and sizes, without a screen.
TEST(PhoneFiles, ADestinationIsBuiltOnlyFromANameThatCanBeAFileOfTheFolder)
{
    // 20 units: 239 more reach 259, the last path a request holds.
    ASSERT_EQ(documents.size(), 20u);
    struct Case {
        std::u16string name;
        bool accepted;
    };
    const Case cases[] = {
        { u"notes.txt", true },
        { u"..notes", true },
        { u"曲.mp3", true },
        { std::u16string(239, u'n'), true },
        { u"", false },
        { u".", false },
        { u"..", false },
        { u"a\\b", false },
        { u"..\\..\\NAND\\App\\BT\\Voxlane.exe", false },
        { u"a/b", false },
        { u"x:y", false },
        { u"what?", false },
        { u"*.*", false },
        { u"\"quoted\"", false },
        { u"<in>", false },
        { u"a|b", false },
        { u"line\nbreak", false },
        { std::u16string(240, u'n'), false },
        { std::u16string(400, u'n'), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kivo::to_utf8(c.name.substr(0, 40)));
        std::u16string destination = u"unchanged";
        EXPECT_EQ(CopyDestination(documents, entry_named(c.name), &destination), c.accepted);
        EXPECT_EQ(destination, c.accepted ? documents + c.name : u"unchanged");
    }
}

TEST(PhoneFiles, OnlyASizeTheCardCannotHoldIsTooLarge)
{
    struct Case {
        DWORD free;
        int32_t size;
        bool tooLarge;
    };
    const Case cases[] = {
        { 500 * 1024, 1 << 20, true },
        { 500 * 1024, -1, false }, // the phone gave no size
        { 100, 100, false },
        { 100, 101, true },
        { 0xC0000000, 1 << 20, false }, // 3 GiB free: above any signed size
        { 0xFFFFFFFF, 0x7FFFFFFF, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TooLargeForCard(c.free, entry_named(u"f", c.size)), c.tooLarge) << c.free << " " << c.size;
}

TEST(PhoneFiles, TheWalkShowsNoDotsOfThePhonesAndNeverLeavesTheRoot)
{
    auto listing = [](std::initializer_list<const char16_t*> names) {
        FileList listed;
        for (const char16_t* name : names) {
            listed.push_back(std::make_unique<FileEntry>(entry_named(name)));
            listed.back()->isFolder = 1;
        }
        return listed;
    };
    auto names = [](const CFolderWalk& walk) {
        std::vector<std::u16string> shown;
        for (auto& entry : walk.Entries())
            shown.push_back(ReadRecordText(entry->name));
        return shown;
    };
    std::vector<std::u16string> asked;
    auto lister = [&](const FileEntry& folder, FileList& listed) {
        asked.push_back(ReadRecordText(folder.name));
        listed = listing({ u"..", u"inner", u"." });
        return 1;
    };
    CFolderWalk walk;
    walk.ShowRoot(listing({ u".", u"A", u"..", u"B" }));
    EXPECT_EQ(names(walk), (std::vector<std::u16string> { u"A", u"B" }));
    // Down twice: the walk's own ".." first, the phone's gone.
    walk.Enter(*walk.Entries().front(), lister);
    walk.Enter(*walk.Entries().back(), lister);
    EXPECT_EQ(names(walk), (std::vector<std::u16string> { u"..", u"inner" }));
    EXPECT_EQ(walk.Depth(), 2u);
    EXPECT_EQ(ReadRecordText(walk.Shown().name), u"inner");
    // Up twice: the root, listed as a zeroed entry, shows no "..".
    walk.Enter(*walk.Entries().front(), lister);
    EXPECT_EQ(ReadRecordText(walk.Shown().name), u"A");
    walk.Enter(*walk.Entries().front(), lister);
    EXPECT_EQ(walk.Depth(), 0u);
    EXPECT_EQ(asked.back(), u"");
    EXPECT_EQ(names(walk), (std::vector<std::u16string> { u"inner" }));
    // A ".." at the root takes the walk nowhere and asks nothing.
    size_t asks = asked.size();
    walk.Enter(entry_named(u".."), lister);
    EXPECT_EQ(walk.Depth(), 0u);
    EXPECT_EQ(asked.size(), asks);
    // A folder whose listing fails shows the way back alone; the way up to it, nothing.
    auto failing = [](const FileEntry&, FileList&) { return 2015; };
    walk.Enter(entry_named(u"A"), failing);
    EXPECT_EQ(names(walk), (std::vector<std::u16string> { u".." }));
    walk.Enter(*walk.Entries().front(), failing);
    EXPECT_TRUE(walk.Entries().empty());
}

class FileTest : public RunningLinkTest {
public:
    kivo::Volumes& volumes() { return device->component<kivo::Volumes>(); }

    void phone_has(std::initializer_list<kivo::PhoneFileItem> items)
    {
        kivo::PhoneData data;
        for (auto& item : items)
            ASSERT_TRUE(data.add_file(item)) << kivo::to_utf8(item.path);
        ASSERT_EQ(phones().set_data(dana, data), kivo::PhoneError::None);
    }
    // Three folders and four files at the root, in the phone's order.
    void seven_at_the_root()
    {
        phone_has({ folder(u"/Alpha"), file(u"/b.txt"), folder(u"/Gamma"), file(u"/d.txt"), file(u"/e.txt"), folder(u"/Zeta"),
            file(u"/g.txt"), file(u"/Alpha/inside.txt") });
    }
    CFileManagerDlg* open_files()
    {
        tap_panel(*process, u"File");
        device->advance(1000);
        return find_screen<CFileManagerDlg>();
    }
    // The toggle values of the rows: 1 marks the selected file.
    std::vector<int> row_values()
    {
        std::vector<int> values;
        for (int n = 1; CLayoutBtn* row = button(u"data", n); ++n)
            values.push_back(row->m_nValue);
        return values;
    }
    size_t copies() { return record().calls_of("ZOL_FileTransferGetFile").size(); }
    std::string phone_content(const char16_t* path)
    {
        auto bytes = kivo::phone_file_content(*phones().phone(dana)->find_file(path));
        return std::string(bytes.begin(), bytes.end());
    }
    HWND copy_window() { return front_as<CFileProgDlg>() ? front() : nullptr; }
    int bar_position(HWND dialog) { return static_cast<int>(SendMessage(GetDlgItem(dialog, IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0)); }
    // The copy's progress callback as the manager calls it, on a thread of the phone link.
    int report(int done, int total, int final = 0)
    {
        int answer = -1;
        device->create_thread(*process, [&] {
            answer = CFileProgDlg::OnFileGetProgress(2, done, total, 0, final);
            return DWORD { 0 };
        });
        device->run_until_idle();
        return answer;
    }
    // Taps a folder's row: the screen lists it on its own thread, which takes the manager's time.
    void enter(int row)
    {
        tap_button(u"data", row);
        device->advance(500);
    }
    // Selects the file on that row, unless it is selected already, and asks for its copy.
    void get(int row)
    {
        if (button(u"data", row)->m_nValue != 1)
            tap_button(u"data", row);
        ASSERT_TRUE(enabled(u"get"));
        tap_button(u"get");
    }
    // Runs until the copy's dialog has gone.
    void until_copied()
    {
        device->run_until([&] { return !copy_window(); }, 60000);
    }
    void tap_cancel(HWND dialog)
    {
        RECT rect {};
        GetWindowRect(GetDlgItem(dialog, IDCANCEL), &rect);
        tap_at({ (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
    }
};

TEST_F(FileTest, TheRootShowsInThePhonesOrderAndFoldersAreWalkedThroughTheirOwnParentEntry)
{
    seven_at_the_root();
    ASSERT_NE(open_files(), nullptr);
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"Alpha", u"b.txt", u"Gamma", u"d.txt", u"e.txt" }));
    EXPECT_EQ(last_page_text(), u"1/2");
    EXPECT_FALSE(enabled(u"get"));
    tap_button(u"pagedn");
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"Zeta", u"g.txt", u"", u"", u"" }));
    EXPECT_EQ(last_page_text(), u"2/2");
    tap_button(u"pageup");

    // Into a folder, listed on the screen's own thread with the wait cursor meanwhile.
    auto& windows = device->component<kivo::WindowManager>();
    size_t cursors = windows.cursor_history().size();
    // A file selected first: the walk drops the selection.
    tap_button(u"data", 2);
    ASSERT_TRUE(enabled(u"get"));
    enter(1);
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"..", u"inside.txt", u"", u"", u"" }));
    EXPECT_EQ(last_page_text(), u"1/1");
    EXPECT_FALSE(enabled(u"get"));
    EXPECT_EQ(row_values(), (std::vector<int> { 0, 0, 0, 0, 0 }));
    auto history = windows.cursor_history();
    ASSERT_GE(history.size(), cursors + 2);
    EXPECT_EQ(history[history.size() - 2], LoadCursor(nullptr, IDC_WAIT));
    EXPECT_EQ(history.back(), LoadCursor(nullptr, IDC_ARROW));
    auto calls = manager_calls(*process);
    EXPECT_NE(std::find_if(calls.begin(), calls.end(), [](auto& call) { return call.rfind("ZOL_FileTransferGetFileList(/Alpha,", 0) == 0; }), calls.end());

    // Back up: the root again, without a "..".
    enter(1);
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"Alpha", u"b.txt", u"Gamma", u"d.txt", u"e.txt" }));
    EXPECT_EQ(find_screen<CFileManagerDlg>()->Walk().Depth(), 0u);
    EXPECT_EQ(record().live_buffers(), 0u);
}

TEST_F(FileTest, ThePhonesOwnDotEntriesAreNeverShownNorFollowed)
{
    phone_has({ folder(u"/."), folder(u"/.."), folder(u"/Music"), folder(u"/Music/.."), folder(u"/Music/."), file(u"/Music/song.mp3") });
    ASSERT_NE(open_files(), nullptr);
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"Music", u"", u"", u"", u"" }));
    enter(1);
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"..", u"song.mp3", u"", u"", u"" }));
    // Up, and down and up again after a refresh: the root stays where it is.
    enter(1);
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"Music", u"", u"", u"", u"" }));
    tap_button(u"refresh");
    device->advance(1000);
    enter(1);
    enter(1);
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"Music", u"", u"", u"", u"" }));
    EXPECT_EQ(find_screen<CFileManagerDlg>()->Walk().Depth(), 0u);
}

TEST_F(FileTest, OneFileIsSelectedAtATimeAndAPageChangeOrARefreshDropsIt)
{
    seven_at_the_root();
    ASSERT_NE(open_files(), nullptr);
    tap_button(u"data", 2);
    EXPECT_EQ(row_values(), (std::vector<int> { 0, 1, 0, 0, 0 }));
    EXPECT_TRUE(enabled(u"get"));
    // Twice unselects.
    tap_button(u"data", 2);
    EXPECT_EQ(row_values(), (std::vector<int> { 0, 0, 0, 0, 0 }));
    EXPECT_FALSE(enabled(u"get"));
    // Another file takes the selection over.
    tap_button(u"data", 2);
    tap_button(u"data", 4);
    EXPECT_EQ(row_values(), (std::vector<int> { 0, 0, 0, 1, 0 }));
    EXPECT_TRUE(enabled(u"get"));

    tap_button(u"pagedn");
    EXPECT_FALSE(enabled(u"get"));
    tap_button(u"pageup");
    EXPECT_EQ(row_values(), (std::vector<int> { 0, 0, 0, 0, 0 }));

    // A refresh lists the root again; the selection does not survive onto whatever lands there.
    tap_button(u"data", 4);
    tap_button(u"refresh");
    device->advance(1000);
    EXPECT_FALSE(enabled(u"get"));
    EXPECT_EQ(row_values(), (std::vector<int> { 0, 0, 0, 0, 0 }));
    EXPECT_EQ(find_screen<CFileManagerDlg>()->Selected(), nullptr);
    EXPECT_EQ(captions()[3], u"d.txt");
}

TEST_F(FileTest, ListingsThatFailShowTheirErrorAtTheRootAndTheWayBackInAFolder)
{
    seven_at_the_root();
    record().fail("ZOL_FileTransferGetFileList", 2015, 1);
    open_files();
    EXPECT_TRUE(asking(u"errmessagebox.ini"));
    EXPECT_TRUE(shown(u"File or folder not found"));
    tap_button(u"OK");
    ASSERT_NE(front_as<CFileManagerDlg>(), nullptr);
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"", u"", u"", u"", u"" }));
    EXPECT_EQ(last_page_text(), u"0/0");

    tap_button(u"refresh");
    device->advance(1000);
    record().fail("ZOL_FileTransferGetFileList", 2015, 1);
    enter(1);
    EXPECT_FALSE(asking(u"errmessagebox.ini"));
    EXPECT_EQ(captions(), (std::vector<std::u16string> { u"..", u"", u"", u"", u"" }));
    EXPECT_EQ(last_page_text(), u"1/1");
    EXPECT_EQ(record().live_buffers(), 0u);
}

TEST_F(FileTest, GetNeedsTheCardAndRoomForASizeTheFileHas)
{
    phone_has({ file(u"/big.bin", 40 << 10), file(u"/unsized.bin", 2048) });
    kivo::PhoneData data = *phones().phone(dana);
    data.files.back().size_listed = false;
    ASSERT_EQ(phones().set_data(dana, data), kivo::PhoneError::None);
    ASSERT_NE(open_files(), nullptr);

    // No card.
    PostMessage(panel_window(), WM_SD_REMOVED, 0, 0);
    device->run_until_idle();
    get(1);
    EXPECT_TRUE(asking(u"errmessagebox.ini"));
    EXPECT_TRUE(shown(u"No storage card"));
    tap_button(u"OK");
    PostMessage(panel_window(), WM_SD_INSERTED, 0, 0);
    device->run_until_idle();

    struct Case {
        uint64_t free;
        int row;
        bool copied;
    };
    const Case cases[] = {
        { 20 * 1024, 1, false },
        { 3ull << 30, 1, true },
        { 20 * 1024, 2, true }, // listed without a size: never refused for room
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        volumes().set_free_bytes(kivo::VolumeId::Card, c.free);
        size_t before = copies();
        get(c.row);
        if (!c.copied) {
            EXPECT_TRUE(asking(u"errmessagebox.ini"));
            EXPECT_TRUE(shown(u"Storage card full"));
            tap_button(u"OK");
            EXPECT_EQ(copies(), before);
            continue;
        }
        until_copied();
        EXPECT_FALSE(asking(u"errmessagebox.ini"));
        EXPECT_EQ(copies(), before + 1);
    }
    EXPECT_TRUE(read_file(documents + u"big.bin") == phone_content(u"/big.bin"));
    EXPECT_EQ(read_file(documents + u"unsized.bin").size(), 2048u);
}

TEST_F(FileTest, NamesThatCannotBeACardFileAreRefusedBeforeAnythingIsWritten)
{
    const std::u16string names[] = { u"..", u"a\\b", u"x:y", std::u16string(400, u'n'), std::u16string(240, u'n') };
    auto held = documents_held();
    size_t before = copies();
    for (const auto& name : names) {
        SCOPED_TRACE(kivo::to_utf8(name.substr(0, 20)));
        FileEntry entry = entry_named(name, 10);
        int result = 0;
        run_on_panel_thread([&] {
            CFileProgDlg copy(&panel(*process));
            copy.SetFile(0, &entry);
            copy.DoModal();
            result = copy.Result();
        });
        device->advance(100);
        EXPECT_EQ(result, MANAGER_COPY_FAILED);
    }
    EXPECT_EQ(copies(), before);
    EXPECT_EQ(documents_held(), held);
}

TEST_F(FileTest, TheBarFollowsTheCopyAndAReportTestsTheCancelMarkFirst)
{
    phone_has({ file(u"/song.mp3", 1 << 20) });
    record().delay("ZOL_FileTransferGetFile", 5000);
    ASSERT_NE(open_files(), nullptr);
    get(1);
    device->advance(100);
    HWND dialog = copy_window();
    ASSERT_NE(dialog, nullptr);
    struct Case {
        int done, total, final;
        int position;
    };
    const Case cases[] = {
        { 512, 1024, 0, 50 },
        { 900, 0, 0, 50 },     // no total
        { 1024, 1024, 1, 50 }, // the final report
        { 256, 1024, 0, 25 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(report(c.done, c.total, c.final), 1);
        EXPECT_EQ(bar_position(dialog), c.position) << c.done << " of " << c.total;
    }
    // Once cancelled, a report answers 0 and leaves the bar, even with the card gone.
    tap_cancel(dialog);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
    app(*process).m_cardState = 0;
    EXPECT_EQ(report(768, 1024), 0);
    EXPECT_EQ(bar_position(dialog), 25);
    app(*process).m_cardState = 1;
    until_copied();
    // A stopped copy says nothing and leaves nothing.
    EXPECT_FALSE(asking(u"errmessagebox.ini"));
    EXPECT_EQ(documents_held(), std::vector<std::u16string> {});
}

TEST_F(FileTest, ACopyReplacesAnOlderFileOnlyWhenItIsWhole)
{
    // About four seconds on the link.
    phone_has({ file(u"/notes.txt", 40 << 10) });
    const std::string older = "the user's own notes";
    CreateDirectory(documents.c_str(), nullptr);
    write_file(documents + u"notes.txt", older);
    ASSERT_NE(open_files(), nullptr);

    // Cancelled at 30 %: the manager is stopped at its next report, the part copied goes, and the
    // older file stays byte for byte.
    get(1);
    HWND dialog = copy_window();
    ASSERT_NE(dialog, nullptr);
    device->run_until([&] { return bar_position(dialog) >= 30; }, 5000);
    uint64_t cancelled_at = device->clock().now_ms();
    tap_cancel(dialog);
    until_copied();
    auto copy = record().calls_of("ZOL_FileTransferGetFile").back();
    EXPECT_EQ(copy.result, MANAGER_OK);
    // A report comes with each packet, about 110 ms apart on the link.
    EXPECT_LT(copy.ended_ms - cancelled_at, 250u) << "stopped at the next report, not at the end";
    EXPECT_FALSE(asking(u"errmessagebox.ini"));
    EXPECT_EQ(read_file(documents + u"notes.txt"), older);
    EXPECT_EQ(documents_held(), std::vector<std::u16string> { u"notes.txt" });

    // A manager's failure shows its text, once, and keeps the older file.
    record().fail("ZOL_FileTransferGetFile", 2015, 1);
    get(1);
    until_copied();
    EXPECT_TRUE(asking(u"errmessagebox.ini"));
    EXPECT_TRUE(shown(u"File or folder not found"));
    tap_button(u"OK");
    EXPECT_FALSE(asking(u"errmessagebox.ini"));
    EXPECT_EQ(read_file(documents + u"notes.txt"), older);

    // A whole copy takes the older file's place.
    get(1);
    until_copied();
    EXPECT_FALSE(asking(u"errmessagebox.ini"));
    EXPECT_TRUE(read_file(documents + u"notes.txt") == phone_content(u"/notes.txt"));
    EXPECT_EQ(documents_held(), std::vector<std::u16string> { u"notes.txt" });
}

// What copies stopped by a power cut or a kill leave in the card's folder (a whole copy under its
// temporary name, the manager's part of one) goes when the file manager opens and when a copy
// starts, so that a copy never runs out of temporary names; a user's file of a like name stays.
TEST_F(FileTest, LeftoversOfStoppedCopiesGoAndNeverUseUpTheTemporaryNames)
{
    phone_has({ file(u"/notes.txt", 4 << 10) });
    CreateDirectory(documents.c_str(), nullptr);
    auto leave_copies = [] {
        for (int number = 0; number < 1000; ++number) {
            char name[16];
            std::snprintf(name, sizeof(name), "~copy%03d.tmp", number);
            write_file(documents + kivo::to_utf16(name), "a whole copy");
        }
        write_file(documents + u"~copy1000.tmp.part", "part of a copy");
    };
    leave_copies();
    write_file(documents + u"~copyright.tmp", "the user's");
    ASSERT_NE(open_files(), nullptr);
    EXPECT_EQ(documents_held(), std::vector<std::u16string> { u"~copyright.tmp" });

    // Left while the screen was open, by a copy that another program's stop cut short.
    leave_copies();
    get(1);
    until_copied();
    EXPECT_FALSE(asking(u"errmessagebox.ini"));
    EXPECT_TRUE(read_file(documents + u"notes.txt") == phone_content(u"/notes.txt"));
    EXPECT_EQ(documents_held(), (std::vector<std::u16string> { u"notes.txt", u"~copyright.tmp" }));
}

// The power goes before each change the copy makes on the card (the manager's part made and each
// of its writes, the part named as the copy's temporary file, that put over the older file): the
// device comes back with the older file or the phone's, whole, the other files as they were, and
// nothing of the copy left once the file manager opens again.
TEST_F(FileTest, APowerCutAnywhereInACopyLeavesTheOlderFileOrTheNewAndNothingOfTheCopy)
{
    phone_has({ file(u"/notes.txt", 4 << 10) });
    const std::string older = "the user's own notes";
    const std::string diary = "kept as it was";
    CreateDirectory(documents.c_str(), nullptr);
    write_file(documents + u"notes.txt", older);
    write_file(documents + u"diary.txt", diary);
    const std::string copied = phone_content(u"/notes.txt");
    const std::filesystem::path root = device->root();
    const std::filesystem::path saved = root.string() + "-before";
    process.reset();
    device.reset();
    std::filesystem::remove_all(saved);
    std::filesystem::copy(root, saved, std::filesystem::copy_options::recursive);
    unsigned cuts = kivo::test::for_each_power_cut([&](unsigned cut) {
        process.reset();
        device.reset();
        std::filesystem::remove_all(root);
        std::filesystem::copy(saved, root, std::filesystem::copy_options::recursive);
        boot_again();
        process = start_shown();
        EXPECT_NE(open_files(), nullptr);
        kivo::test::plan_power_cut(*device, cut, { documents });
        get(1);
        device->run_until([&] { return kivo::test::power_was_cut(*device) || !copy_window(); }, 60000);
        bool was_cut = kivo::test::power_was_cut(*device);
        kivo::test::cut_off(*device);
        process.reset();
        boot_again();
        process = start_shown();
        EXPECT_NE(open_files(), nullptr) << "cut " << cut;
        EXPECT_EQ(documents_held(), (std::vector<std::u16string> { u"diary.txt", u"notes.txt" })) << "cut " << cut;
        std::string notes = read_file(documents + u"notes.txt");
        EXPECT_TRUE(notes == older || notes == copied) << "cut " << cut;
        EXPECT_EQ(notes == copied, !was_cut) << "cut " << cut;
        EXPECT_EQ(read_file(documents + u"diary.txt"), diary) << "cut " << cut;
        return was_cut;
    });
    // The part made, its writes, its rename to the temporary name and the one over the older file.
    EXPECT_GE(cuts, 4u);
    std::filesystem::remove_all(saved);
}

TEST_F(FileTest, ACardTakenOutDuringTheCopyStopsItAndIsToldOnce)
{
    phone_has({ file(u"/song.mp3", 40 << 10) });
    const std::string older = "an older song";
    CreateDirectory(documents.c_str(), nullptr);
    write_file(documents + u"song.mp3", older);
    ASSERT_NE(open_files(), nullptr);
    get(1);
    HWND dialog = copy_window();
    ASSERT_NE(dialog, nullptr);
    device->run_until([&] { return bar_position(dialog) >= 30; }, 5000);
    volumes().set_card_present(false);
    PostMessage(panel_window(), WM_SD_REMOVED, 0, 0);
    uint64_t removed_at = device->clock().now_ms();
    device->run_until([&] { return asking(u"errmessagebox.ini"); }, 5000);
    EXPECT_TRUE(shown(u"No storage card"));
    EXPECT_EQ(copy_window(), nullptr);
    // The next packet's write fails, about 110 ms later on the link.
    EXPECT_LT(record().calls_of("ZOL_FileTransferGetFile").back().ended_ms - removed_at, 250u);
    tap_button(u"OK");
    device->advance(1000);
    EXPECT_FALSE(asking(u"errmessagebox.ini"));
    EXPECT_NE(find_screen<CFileManagerDlg>(), nullptr);
    // The card back: what it held is there as it was.
    volumes().set_card_present(true);
    EXPECT_EQ(read_file(documents + u"song.mp3"), older);
}

TEST_F(FileTest, ACardGoneBeforeTheProgramHearsOfItIsStillToldAsNoCard)
{
    // The manager's writes fail as soon as the card goes; the removal message may come later.
    phone_has({ file(u"/song.mp3", 40 << 10) });
    ASSERT_NE(open_files(), nullptr);
    get(1);
    HWND dialog = copy_window();
    ASSERT_NE(dialog, nullptr);
    device->run_until([&] { return bar_position(dialog) >= 30; }, 5000);
    volumes().set_card_present(false);
    device->run_until([&] { return asking(u"errmessagebox.ini"); }, 5000);
    EXPECT_TRUE(shown(u"No storage card"));
    EXPECT_FALSE(shown(u"File copy failed"));
}

TEST_F(FileTest, ClosingTheProgramDuringACopyEndsItWithoutAHang)
{
    phone_has({ file(u"/song.mp3", 4 << 20) });
    ASSERT_NE(open_files(), nullptr);
    get(1);
    device->advance(300);
    ASSERT_NE(copy_window(), nullptr);
    PostMessage(panel_window(), WM_CLOSE, 0, 0);
    device->run_until([&] { return process->ended(); }, 30000);
    EXPECT_TRUE(process->ended());
    EXPECT_EQ(documents_held(), std::vector<std::u16string> {});
}
