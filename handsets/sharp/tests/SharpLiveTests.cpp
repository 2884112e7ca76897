// The plug-in as the manager drives it: loaded by name for a Sharp phone, bound and asked its
// model at the connection, called for the phone link's calls and messages, and checking the link
// while idle; every byte goes through the manager's own send callback to a simulated handset on
// the device's clock.

#include "libraries/zolmanager/tests/ManagerFixture.h"

#include "handsets/sharp/tests/SharpLiveHandsets.h"
#include "libraries/zolmanager/HandsetSessions.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>

using namespace kivo;
using namespace kivo::test;

namespace {

// Fixture for these tests: each test adds a simulated Sharp handset, drives the manager inside
// run(), and afterwards checks the frames the manager sent and the device's debug lines.
class SharpLiveTest : public ManagerTest {
protected:
    void add_phone(PhoneAddress address, std::u16string_view model)
    {
        ASSERT_EQ(phones().add_phone({ u"Sharp", address, std::u16string(model), {}, u"353000000000009" }), PhoneError::None);
        ASSERT_EQ(phones().pair(address), PhoneError::None);
    }

    // Bluetooth power goes on first, then the phone is picked by its 48-bit address split into two
    // ints (the low 32 bits, then the bits above them), and only then is it connected; each step
    // must return MANAGER_OK.
    static void connect_phone(Manager& manager, PhoneAddress address)
    {
        manager.SetBTPower(1);
        ASSERT_EQ(manager.ActivateMobile(static_cast<int>(address & 0xFFFF'FFFF), static_cast<int>(address >> 32)), MANAGER_OK);
        ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
    }

    // The whole debug log is searched for an exact match, so a line must be given in full with its
    // prefix, such as "zol: ".
    bool has_line(std::string_view line)
    {
        auto lines = debug_lines(*device);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // The text of each frame the manager sent, in order.
    std::vector<std::string> sent_texts()
    {
        std::vector<std::string> texts;
        // Each frame's sent bytes become text byte for byte, so the "\r" that ends each command
        // stays part of the text.
        for (auto& frame : record().frames())
            texts.emplace_back(frame.sent.begin(), frame.sent.end());
        return texts;
    }

    // Compares whole frames, wherever they fall in the order, so a true result shows that a
    // command went out but not when it went.
    bool sent(std::string_view text)
    {
        auto texts = sent_texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

} // namespace

// One connection dials, hangs up, lists messages and runs the link check, then answers a ring,
// sends a tone, hangs up and redials; the results are checked once run() has returned.
TEST_F(SharpLiveTest, AGxt300IsBoundAndNamedAtTheConnectionAndTakesTheCallsAndMessages)
{
    add_phone(gxt300, u"GXT300");
    auto phone = phones().phone(gxt300);
    ASSERT_TRUE(phone);
    std::vector<SmsRecord> messages;
    int listed = 0;
    // Each state is read right after its call, because the HangupCall that follows changes the
    // simulated call; it is compared once run() has returned.
    CallState dialled = CallState::Idle;
    CallState answered = CallState::Idle;
    CallState redialled = CallState::Idle;
    run([&](Manager& manager) {
        connect_phone(manager, gxt300);
        auto session = device->component<HandsetSessions>().holder();
        ASSERT_TRUE(session);
        EXPECT_EQ(session->handset_module(), u"Sharp.dll");
        // The number goes out as "ATD0912345678;\r", which is checked after run().
        EXPECT_EQ(manager.Dial(u"0912345678"), MANAGER_OK);
        dialled = phones().world_of(gxt300)->call.state;
        EXPECT_EQ(manager.HangupCall(), MANAGER_OK);
        SmsRecord* records = nullptr;
        EXPECT_EQ(manager.GetSMSs(&records, &listed, nullptr, nullptr), MANAGER_OK);
        // The records are copied before ReleaseMemory frees the manager's buffer; listed gives the
        // number of records in it.
        messages.assign(records, records + listed);
        manager.ReleaseMemory(records);
        // The link check is run by hand here; its debug line "handset: check = 1 (1)" is checked
        // after run().
        EXPECT_EQ(session->operation("check", {}), DRV_OK);
        // The module registered ATgen's handler of rings with the manager; the call is answered,
        // takes tones and ends through the module, and the last number is dialled again.
        phones().ring(gxt300, u"10086");
        // Device time passes here, so the ring has reached the module before AnswerCall.
        Sleep(100);
        EXPECT_EQ(manager.AnswerCall(), MANAGER_OK);
        answered = phones().world_of(gxt300)->call.state;
        EXPECT_EQ(manager.DialDTMF(u"5"), MANAGER_OK);
        EXPECT_EQ(manager.HangupCall(), MANAGER_OK);
        // ReDial sends "ATDL;\r" and leaves the simulated call Outgoing.
        EXPECT_EQ(manager.ReDial(), MANAGER_OK);
        redialled = phones().world_of(gxt300)->call.state;
        EXPECT_EQ(manager.HangupCall(), MANAGER_OK);
        EXPECT_EQ(manager.DisconnectMobile(), MANAGER_OK);
    });
    EXPECT_EQ(answered, CallState::Active);
    EXPECT_EQ(redialled, CallState::Outgoing);
    // Each command's text is named in the failure message, so a failure shows which of the three
    // frames was not sent.
    for (const char* frame : { "ATA\r", "AT+VTS=5\r", "ATDL;\r" })
        EXPECT_TRUE(sent(frame)) << frame;
    EXPECT_TRUE(has_line("Sharp: Incoming call 10086"));
    EXPECT_TRUE(has_line("zol: Sharp model GXT300"));
    EXPECT_TRUE(has_line("handset: check = 1 (1)"));
    // The calls went as AT commands of the module's.
    EXPECT_EQ(dialled, CallState::Outgoing);
    EXPECT_TRUE(sent("ATD0912345678;\r"));
    EXPECT_TRUE(sent("AT+CHUP\r"));
    EXPECT_TRUE(sent("AT+CMGL=4\r"));
    // The messages are the phone's, in the phone link's form.
    ASSERT_EQ(static_cast<size_t>(listed), phone->messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(ReadRecordText(messages[i].text), phone->messages[i].text) << i;
        EXPECT_EQ(ReadRecordText(messages[i].number), phone->messages[i].number) << i;
    }
}

// GXT15 gets its model from the device information ("AT+XLNK" must be among the frames), and once
// the session ends the link goes back to AT mode.
TEST_F(SharpLiveTest, AGxt15NamesItsModelThroughTheDeviceInformationAndTheLinkComesBackToAt)
{
    add_phone(gxt15, u"GXT15");
    phones().set_link_log(true);
    run([&](Manager& manager) {
        connect_phone(manager, gxt15);
        EXPECT_EQ(phones().link_mode(), LinkMode::At);
        auto session = device->component<HandsetSessions>().holder();
        ASSERT_TRUE(session);
        // Known now for this connection: only the identity is asked.
        size_t before = record().frames().size();
        EXPECT_EQ(session->operation("model", {}), DRV_OK);
        // Exactly one more frame: the model operation sent one command and nothing else.
        EXPECT_EQ(record().frames().size(), before + 1);
        EXPECT_EQ(manager.DisconnectMobile(), MANAGER_OK);
    });
    EXPECT_TRUE(has_line("zol: Sharp model GXT15"));
    EXPECT_TRUE(has_line("handset: | GXT15"));
    auto texts = sent_texts();
    auto xlnk = std::find(texts.begin(), texts.end(), "AT+XLNK\r");
    ASSERT_NE(xlnk, texts.end());
    // After the device information: the session's end, the carriage return, the AT check.
    auto frames = record().frames();
    // The first FRAME_DISCONNECT frame marks where the session ends; the two frames after it are
    // checked.
    auto disconnect = std::find_if(frames.begin(), frames.end(), [](const ZolFrame& frame) { return frame.type == FRAME_DISCONNECT; });
    ASSERT_NE(disconnect, frames.end());
    // Both frames after the disconnect must exist before disconnect + 1 and disconnect + 2 are
    // dereferenced.
    ASSERT_LT(disconnect + 2, frames.end());
    EXPECT_EQ(std::string((disconnect + 1)->sent.begin(), (disconnect + 1)->sent.end()), "\r");
    EXPECT_EQ(std::string((disconnect + 2)->sent.begin(), (disconnect + 2)->sent.end()), "AT\r");
    // The plain AT check came back DRV_OK, so the handset was answering in AT mode again.
    EXPECT_EQ((disconnect + 2)->result, DRV_OK);
}

// Timing is on the device's clock: no frame in the first 19 s, a check within 45 s, and after the
// phone falls silent the session is gone within a further 70 s.
TEST_F(SharpLiveTest, WhileIdleTheLinkIsCheckedEveryTwentySecondsAndTwoFailuresLoseIt)
{
    add_phone(gxt300, u"GXT300");
    run([&](Manager& manager) {
        // on_status records every connection status in heard, which the end of the test reads.
        manager.SetConnectStatusCallBack(on_status);
        connect_phone(manager, gxt300);
        // Counted after the connection, so only the frames sent while idle are measured.
        size_t frames = record().frames().size();
        // Nothing before 20 s; then the IMEI, then the activity status.
        Sleep(19000);
        EXPECT_EQ(record().frames().size(), frames);
        Sleep(26000);
        auto texts = sent_texts();
        // At 45 s at least one check (two frames) must have gone: the IMEI query first, then the
        // activity status.
        ASSERT_GE(texts.size(), frames + 2);
        EXPECT_EQ(texts[frames], "AT+CGSN\r");
        EXPECT_EQ(texts[frames + 1], "AT+CPAS\r");
        EXPECT_TRUE(device->component<HandsetSessions>().holder());
        // Counts MANAGER_NOT_CONNECTED reports; while the phone still answers there must be none.
        auto lost = [] { return std::count_if(heard.statuses.begin(), heard.statuses.end(), [](auto& status) { return status.first == MANAGER_NOT_CONNECTED; }); };
        EXPECT_EQ(lost(), 0);
        // A phone that stops answering is lost at the second failure in a row.
        phones().set_silent(gxt300, std::nullopt);
        // 70 s leaves room for two checks 20 s apart, each failing, after which the session must
        // be gone.
        Sleep(70000);
        EXPECT_FALSE(device->component<HandsetSessions>().holder());
    });
    EXPECT_TRUE(has_line("zol: Sharp.dll lost the phone: 14 (2002)"));
    ASSERT_FALSE(heard.statuses.empty());
    // The last status the manager reported must be MANAGER_NOT_CONNECTED.
    EXPECT_EQ(heard.statuses.back().first, MANAGER_NOT_CONNECTED);
}

namespace {

// One report to on_file_progress: bytes done, total bytes, and whether it is the last report.
struct FileProgress {
    int done;
    int total;
    int final;
};
// Kept as globals because on_file_progress is passed as a plain function pointer and cannot
// capture; each test clears them before run().
std::vector<FileProgress> g_file_progress;
// Zero means no phone is put out of range; any other value is the address the callback drops.
PhoneAddress g_lose_range_of = 0;

// Records each report, which must be of kind ZOL_PROGRESS_FILE. The size is 2 at only one moment,
// so the phone goes out of range at most once: at the second report, and only if that report is
// not the last.
int on_file_progress(int kind, int done, int total, int, int final)
{
    EXPECT_EQ(kind, ZOL_PROGRESS_FILE);
    g_file_progress.push_back({ done, total, final });
    // The phone goes out of range in the middle of the download.
    if (g_lose_range_of && !final && g_file_progress.size() == 2) {
        auto& phones = Device::current().let_in<BluetoothPeers, SimulatedPhones>();
        EXPECT_EQ(phones.set_in_range(g_lose_range_of, false), PhoneError::None);
    }
    return 1;
}

// Linear search by decoded name; returns nullptr when no entry of count has it, or a pointer into
// list, which is valid only while list is.
FileEntry* entry_named(FileEntry* list, int count, std::u16string_view name)
{
    auto* found = std::find_if(list, list + count, [&](FileEntry& entry) { return ReadRecordText(entry.name) == name; });
    return found == list + count ? nullptr : found;
}

} // namespace

TEST_F(SharpLiveTest, AGxt300ListsItsFoldersAndFilesAndAFileIsCopiedWithProgress)
{
    add_phone(gxt300, u"GXT300");
    // A copy of the phone's data taken before connecting, so the expected content comes from the
    // files as they were added.
    auto phone = *phones().phone(gxt300);
    auto sunset = std::find_if(phone.files.begin(), phone.files.end(), [](auto& item) { return item.path == u"/Picture/sunset.jpg"; });
    ASSERT_NE(sunset, phone.files.end());
    auto expected = phone_file_content(*sunset);
    g_file_progress.clear();
    g_lose_range_of = 0;
    std::vector<std::u16string> folders;
    std::vector<std::u16string> files;
    run([&](Manager& manager) {
        connect_phone(manager, gxt300);
        FileEntry* root = nullptr;
        int count = 0;
        // An empty FileEntry asks for the root list; every root entry must be a folder.
        ASSERT_EQ(manager.FileTransferGetFileList(FileEntry {}, &root, &count), MANAGER_OK);
        for (int i = 0; i < count; ++i) {
            folders.push_back(ReadRecordText(root[i].name));
            EXPECT_EQ(root[i].isFolder, 1);
        }
        FileEntry* picture = entry_named(root, count, u"Picture");
        ASSERT_NE(picture, nullptr);
        FileEntry* inside = nullptr;
        int inside_count = 0;
        ASSERT_EQ(manager.FileTransferGetFileList(*picture, &inside, &inside_count), MANAGER_OK);
        for (int i = 0; i < inside_count; ++i)
            files.push_back(ReadRecordText(inside[i].name));
        FileEntry* file = entry_named(inside, inside_count, u"sunset.jpg");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->size, 58'312);
        EXPECT_EQ(file->level, 2);
        EXPECT_EQ(ReadRecordText(file->id), u"12");

        // The request pairs a path on the device's storage with the entry exactly as it was
        // listed.
        GetFileRequest request {};
        WriteRecordText(request.destination, u"\\NAND\\sunset.jpg");
        request.file = *file;
        GetFileRequest* requests[] = { &request };
        EXPECT_EQ(manager.FileTransferGetFile(requests, 1, on_file_progress), MANAGER_OK);
        // root and inside are freed only after the download, because file points into inside.
        manager.ReleaseMemory(root);
        manager.ReleaseMemory(inside);
        EXPECT_EQ(manager.DisconnectMobile(), MANAGER_OK);
    });
    EXPECT_EQ(folders, (std::vector<std::u16string> { u"Picture", u"Photo", u"Music", u"Sound", u"Video" }));
    EXPECT_EQ(files, (std::vector<std::u16string> { u"sunset.jpg", u"Tom & Jerry.gif" }));
    // Reports as the parts came, then the last one.
    ASSERT_GE(g_file_progress.size(), 3u);
    EXPECT_EQ(g_file_progress[g_file_progress.size() - 2].done, 58'312);
    EXPECT_EQ(g_file_progress.front().total, 58'312);
    EXPECT_EQ(g_file_progress.back().final, 1);
    HANDLE copy = CreateFile(u"\\NAND\\sunset.jpg", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(copy, INVALID_HANDLE_VALUE);
    // The buffer is 16 bytes larger than expected, so a copy that is too long reads the extra
    // bytes and fails the comparison instead of being cut to size.
    std::vector<uint8_t> bytes(expected.size() + 16);
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(copy, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr));
    CloseHandle(copy);
    bytes.resize(read);
    EXPECT_EQ(bytes, expected);
    // The download went over OBEX in the module's frames.
    auto frames = record().frames();
    // The 58,312 bytes took more than ten FRAME_GET_FINAL frames.
    EXPECT_GT(std::count_if(frames.begin(), frames.end(), [](const ZolFrame& frame) { return frame.type == FRAME_GET_FINAL; }), 10);
}

TEST_F(SharpLiveTest, ARangeLostInADownloadLeavesTheNextConnectionInAtMode)
{
    add_phone(gxt300, u"GXT300");
    g_file_progress.clear();
    // The callback puts gxt300 out of range at the second progress report, in the middle of the
    // copy.
    g_lose_range_of = gxt300;
    int copied = MANAGER_OK;
    run([&](Manager& manager) {
        connect_phone(manager, gxt300);
        FileEntry* root = nullptr;
        int count = 0;
        ASSERT_EQ(manager.FileTransferGetFileList(FileEntry {}, &root, &count), MANAGER_OK);
        FileEntry* listed_video = entry_named(root, count, u"Video");
        ASSERT_NE(listed_video, nullptr);
        // Copied by value because listed_video points into root, which is freed before the folder
        // is listed again.
        FileEntry video = *listed_video;
        FileEntry* inside = nullptr;
        int inside_count = 0;
        ASSERT_EQ(manager.FileTransferGetFileList(video, &inside, &inside_count), MANAGER_OK);
        ASSERT_EQ(inside_count, 1);
        GetFileRequest request {};
        WriteRecordText(request.destination, u"\\NAND\\bay.3gp");
        request.file = inside[0];
        GetFileRequest* requests[] = { &request };
        // The result is kept and checked after run(); the copy must fail.
        copied = manager.FileTransferGetFile(requests, 1, on_file_progress);
        manager.ReleaseMemory(root);
        manager.ReleaseMemory(inside);
        // The result goes unchecked here, because the phone is out of range at this point.
        manager.DisconnectMobile();
        // Cleared before the phone comes back, so no later progress report drops it again.
        g_lose_range_of = 0;
        ASSERT_EQ(phones().set_in_range(gxt300, true), PhoneError::None);
        // Frames are counted first, so frames[before] is the first frame of the new connection.
        size_t before = record().frames().size();
        ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
        EXPECT_EQ(phones().link_mode(), LinkMode::At);
        // The model is asked in AT mode and answered.
        auto frames = record().frames();
        ASSERT_GT(frames.size(), before);
        EXPECT_EQ(std::string(frames[before].sent.begin(), frames[before].sent.end()).substr(0, 2), "AT");
        EXPECT_EQ(frames[before].result, DRV_OK);
        FileEntry* again = nullptr;
        // The same Video entry lists its one file again on the new connection.
        ASSERT_EQ(manager.FileTransferGetFileList(video, &again, &inside_count), MANAGER_OK);
        EXPECT_EQ(inside_count, 1);
        manager.ReleaseMemory(again);
        EXPECT_EQ(manager.DisconnectMobile(), MANAGER_OK);
    });
    EXPECT_NE(copied, MANAGER_OK);
    // The failed copy must leave no file at its destination.
    EXPECT_EQ(GetFileAttributes(u"\\NAND\\bay.3gp"), INVALID_FILE_ATTRIBUTES);
    auto lines = debug_lines(*device);
    // One model line for each of the two connections.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "zol: Sharp model GXT300"), 2);
}
