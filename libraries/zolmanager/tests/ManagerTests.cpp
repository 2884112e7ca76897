/*
 * Tests the manager library as a program loaded beside it sees it. Each test runs its body inside
 * a simulated program through the fixture, drives the manager's entry points against the simulated
 * phones, and afterwards checks what the callbacks heard, the call and buffer record the manager
 * keeps, its debug lines, the files under the device root and the registry. A program body and its
 * callbacks share state only through namespace-scope globals (heard, progress_seen, stop_at and
 * those declared below), so each test clears the ones it uses before relying on them. Power-cut
 * tests rebuild the device from a saved copy of its root between runs.
 */
#include "libraries/zolmanager/tests/ManagerFixture.h"
#include "platform/storage/tests/PowerCuts.h"

#include "libraries/skinkit/Skinkit.h"
#include "libraries/zolmanager/DeviceFiles.h"
#include "libraries/zolmanager/MobileSettings.h"
#include "phone/core/Contacts.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"
#include "platform/storage/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace kivo;
using namespace kivo::test;

namespace {

// The default phone as the registry holds it (its address in hex), empty when it names none.
std::u16string default_phone_text()
{
    // Returns empty both when the key cannot be opened and when the value cannot be read, so a
    // caller cannot tell either failure apart from a registry that names no phone.
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\ZOLSOFT\\ZolManager", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    WCHAR text[32] = {};
    // The size given leaves one WCHAR unused, so even a value that fills the buffer keeps the zero
    // the array was initialised with: at most 31 characters are read.
    DWORD size = sizeof(text) - sizeof(WCHAR);
    LONG read = RegQueryValueEx(key, u"DefaultPhone", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    // The string is built from the pointer and stops at the first zero, which the reserved last
    // WCHAR guarantees.
    return read == ERROR_SUCCESS ? std::u16string(text) : std::u16string();
}

// Reads the file from the host directory behind the device root rather than through the simulated
// file system, so a check sees what actually reached the disk. A missing file gives an empty
// string, because nothing is copied from a stream that failed to open.
std::string device_file(Device& device, const std::string& path)
{
    std::ifstream in(device.root() / path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts the threads of one process that have not reached Finished. Every process is walked, and
// only the one with a matching id contributes.
DWORD threads_running(Device& device, DWORD process_id)
{
    DWORD running = 0;
    for (auto& process : device.processes()) {
        if (process->id() != process_id)
            continue;
        // The scheduler lock is held while the thread list is walked, so thread states cannot
        // change partway through the count.
        auto guard = device.scheduler().lock();
        for (auto& thread : process->threads())
            running += thread->state() != SimThread::State::Finished;
    }
    return running;
}

} // namespace

// Every exported name resolves, an entry that is not offered says so, and a call made before any
// connection fails, is written to the debug log and is kept in the record.
TEST_F(ManagerTest, EveryNameIsExportedAndTheOnesNotOfferedSaySo)
{
    run([&](Manager& manager) {
        for (const WCHAR* name : ZOL_ENTRY_NAMES)
            EXPECT_NE(GetProcAddress(manager.module, name), nullptr) << to_utf8(name);
        // This entry is called through a raw pointer because the wrapper has no method for it; the
        // fixture keeps the module handle for exactly this kind of lookup.
        EXPECT_EQ(reinterpret_cast<int (*)()>(GetProcAddress(manager.module, u"ZOL_GetCalendars"))(), ZOL_ENTRY_NOT_SUPPORTED);
        EXPECT_EQ(manager.Dial(u"10086"), MANAGER_NOT_CONNECTED);
    });
    // Both lines must match exactly, so a change to the log format breaks this check.
    auto lines = debug_lines(*device);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "zol: ZOL_GetCalendars is not supported"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "zol: ZOL_Dial(10086) = 2002"), lines.end());
    // The record keeps each entry's arguments as text and its result as the code the entry
    // returned.
    auto dial = record().calls_of("ZOL_Dial");
    ASSERT_EQ(dial.size(), 1u);
    EXPECT_EQ(dial[0].arguments, "10086");
    EXPECT_EQ(dial[0].result, MANAGER_NOT_CONNECTED);
}

// Connection reports reach the status callback on one thread of the manager's, never on the
// program's thread, while every entry call is recorded on the program's own thread.
TEST_F(ManagerTest, ConnectionsAndALinkLostOutOfRangeReachTheProgramOnTheManagersThread)
{
    DWORD program_thread = 0;
    DWORD process_id = 0;
    run([&](Manager& manager) {
        program_thread = GetCurrentThreadId();
        process_id = GetCurrentProcessId();
        manager.SetConnectStatusCallBack(on_status);
        // Nothing to connect to before a phone is activated, nor with the radio off.
        EXPECT_EQ(manager.ConnectMobile(), ZOL_NO_DEFAULT_PHONE);
        EXPECT_EQ(manager.ActivateMobile(dana_low, dana_high), MANAGER_OK);
        EXPECT_EQ(manager.ConnectMobile(), ZOL_RADIO_OFF);
        EXPECT_EQ(manager.SetBTPower(1), MANAGER_OK);
        EXPECT_EQ(manager.GetBTPower(), 1);
        // Connecting takes at least ZOL_CONNECT_MS of device time, so the tick difference checks
        // the simulated delay.
        DWORD before = GetTickCount();
        EXPECT_EQ(manager.ConnectMobile(), MANAGER_OK);
        EXPECT_GE(GetTickCount() - before, ZOL_CONNECT_MS);
        PhoneSupportFun support {};
        EXPECT_EQ(manager.GetPhoneSupportFun(&support), MANAGER_OK);
        EXPECT_EQ(support.functions[PHONE_SUPPORT_DIAL_UP], 1);
        // Only the dial-up slot is checked as offered, and slot 0 as not offered.
        EXPECT_EQ(support.functions[0], 0);
        // The phone's dial-up link, and a phone without one.
        EXPECT_EQ(manager.GPRSConnection(), MANAGER_OK);
        EXPECT_TRUE(phones().dial_up_open());
        EXPECT_EQ(manager.GPRSDisconnection(), MANAGER_OK);
        // A second disconnect with no dial-up link open is refused with ZOL_NO_DIAL_UP. After the
        // phone is made to lack dial-up, a new connection gets ZOL_NOT_SUPPORTED.
        EXPECT_EQ(manager.GPRSDisconnection(), ZOL_NO_DIAL_UP);
        phones().set_lacks(dana, PhoneFunction::DialUp);
        EXPECT_EQ(manager.GPRSConnection(), ZOL_NOT_SUPPORTED);
        // The short sleeps give the manager time to see each change of the link before the next
        // one is made.
        Sleep(10);
        phones().set_in_range(dana, false);
        Sleep(10);
        // While the phone is out of range, a connect fails with ZOL_OUT_OF_RANGE; once it is back
        // in range, the connect succeeds.
        EXPECT_EQ(manager.ConnectMobile(), ZOL_OUT_OF_RANGE);
        phones().set_in_range(dana, true);
        EXPECT_EQ(manager.ConnectMobile(), MANAGER_OK);
        // Switching the radio off while linked brings the last report, ZOL_RADIO_OFF. The sleep
        // lets that report arrive before the body returns and the manager is unloaded.
        manager.SetBTPower(0);
        Sleep(10);
    });
    // Four reports: OK for the first connect, NOT_CONNECTED when the phone leaves range, OK for
    // the reconnect and RADIO_OFF at power-off. The failed connects add nothing.
    ASSERT_EQ(heard.statuses.size(), 4u);
    std::vector<int> statuses;
    for (auto& [status, thread] : heard.statuses) {
        statuses.push_back(status);
        // Every report comes from the same thread as the first one, and that thread is never the
        // program's.
        EXPECT_NE(thread, program_thread);
        EXPECT_EQ(thread, heard.statuses[0].second);
    }
    EXPECT_EQ(statuses, (std::vector<int> { MANAGER_OK, MANAGER_NOT_CONNECTED, MANAGER_OK, ZOL_RADIO_OFF }));
    // The record must place every entry call on the program's process and thread, and every status
    // callback on the callback thread with the 0 that on_status returns.
    for (auto& call : record().calls()) {
        EXPECT_EQ(call.process, process_id) << call.entry;
        EXPECT_EQ(call.thread, program_thread) << call.entry;
    }
    for (auto& callback : record().callbacks_of("ConnectStatusFn")) {
        EXPECT_EQ(callback.process, process_id);
        EXPECT_EQ(callback.thread, heard.statuses[0].second);
        EXPECT_EQ(callback.answer, 0);
    }
}

// A phone that leaves range and comes back is linked again on its own, unless the user
// disconnected it or removed it as the default while it was away.
TEST_F(ManagerTest, APhoneLostOutOfRangeIsLinkedAgainWhenItComesBackUnlessTheUserLetItGo)
{
    struct Case {
        const char* what;
        std::function<void(Manager&)> meanwhile; // while the phone is away
        bool linked_again;
    };
    // linked_again is true only in the case where nothing is done while the phone is away.
    const Case cases[] = {
        { "lost and back", [](Manager&) {}, true },
        { "disconnected by the user", [](Manager& manager) { manager.DisconnectMobile(); }, false },
        { "forgotten as the default", [](Manager& manager) { manager.DeleteDefaultPhone(dana_low, dana_high); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard = {};
        run([&](Manager& manager) {
            manager.SetConnectStatusCallBack(on_status);
            manager.SetBTPower(1);
            ASSERT_EQ(manager.ActivateMobile(dana_low, dana_high), MANAGER_OK);
            ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
            Sleep(10);
            phones().set_in_range(dana, false);
            Sleep(10);
            c.meanwhile(manager);
            phones().set_in_range(dana, true);
            // The wait exceeds ZOL_CONNECT_MS, so an automatic reconnect has had time to finish
            // before the link is checked.
            Sleep(ZOL_CONNECT_MS + 100);
            EXPECT_EQ(phones().connected_phone() == dana, c.linked_again);
            PhoneSupportFun support {};
            EXPECT_EQ(manager.GetPhoneSupportFun(&support), c.linked_again ? MANAGER_OK : MANAGER_NOT_CONNECTED);
            manager.SetBTPower(0);
            Sleep(10);
        });
        std::vector<int> statuses;
        for (auto& [status, thread] : heard.statuses)
            statuses.push_back(status);
        // Every case reports OK and then NOT_CONNECTED. Only a relinked phone adds OK and
        // RADIO_OFF; switching the radio off with no link reports nothing.
        std::vector<int> expected { MANAGER_OK, MANAGER_NOT_CONNECTED };
        if (c.linked_again)
            expected.insert(expected.end(), { MANAGER_OK, ZOL_RADIO_OFF });
        EXPECT_EQ(statuses, expected);
    }
}

// A second connect while the phone is already linked reports the link again, and setting the call
// callback afterwards delivers the call that is already under way.
TEST_F(ManagerTest, AProgramConnectingThePhoneLinkedAlreadyHearsTheLinkAndTheCallUnderWay)
{
    run([&](Manager& manager) {
        manager.SetBTPower(1);
        ASSERT_EQ(manager.ActivateMobile(dana_low, dana_high), MANAGER_OK);
        ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
        // The call is dialled and answered from the phone's side before the program has set any
        // call callback.
        ASSERT_EQ(phones().dial(dana, u"10086"), PhoneError::None);
        ASSERT_EQ(phones().answer(dana), PhoneError::None);
        Sleep(10);
        // As a program started again finds it: its callbacks new, the phone still linked.
        manager.SetConnectStatusCallBack(on_status);
        // heard is cleared after the status callback is replaced, so only the reports from the
        // second connect are counted.
        heard = {};
        EXPECT_EQ(manager.ConnectMobile(), MANAGER_OK);
        manager.SetIncomingframeCallBack(on_call, nullptr);
        Sleep(10);
    });
    ASSERT_EQ(heard.statuses.size(), 1u);
    EXPECT_EQ(heard.statuses[0].first, MANAGER_OK);
    ASSERT_EQ(heard.calls.size(), 1u);
    // The call already under way arrives once, with state 2 and the number that was dialled.
    EXPECT_EQ(heard.calls[0].state, 2);
    EXPECT_EQ(heard.calls[0].number, u"10086");
}

// Calls in each direction reach the call callback with their state and a party entry that carries
// the number and a name.
TEST_F(ManagerTest, CallsInAndOutReachTheProgramWithTheirParty)
{
    std::u16string tones;
    DWORD program_thread = 0;
    run([&](Manager& manager) {
        program_thread = GetCurrentThreadId();
        connect(manager);
        manager.SetIncomingframeCallBack(on_call, on_sms);
        // A ring, its repeat 5 s on, answered on the device, ended by the far side.
        phones().ring(dana, u"10086");
        // Waiting past the ring interval lets the repeated ring arrive, which gives two state-1
        // reports for one incoming call.
        Sleep(SimulatedPhones::ring_interval_ms + 100);
        EXPECT_EQ(manager.AnswerCall(), MANAGER_OK);
        EXPECT_EQ(manager.DialDTMF(u"12#"), MANAGER_OK);
        // These are the DTMF digits as the far side heard them, read from the phone's world while
        // the call is still up.
        tones = phones().world_of(dana)->call.dtmf_heard;
        phones().hang_up(dana);
        Sleep(10);
        // Dialled on the device, picked up, hung up on the device.
        EXPECT_EQ(manager.Dial(u"13912345678"), MANAGER_OK);
        Sleep(10);
        phones().answer(dana);
        Sleep(10);
        // audio starts at 7, so reading 1 afterwards shows that GetHFStatus wrote the value.
        BYTE audio = 7;
        EXPECT_EQ(manager.GetHFStatus(&audio), MANAGER_OK);
        EXPECT_EQ(audio, 1);
        EXPECT_EQ(manager.HangupCall(), MANAGER_OK);
        // A second hang-up with no call left is refused with ZOL_NO_CALL.
        EXPECT_EQ(manager.HangupCall(), ZOL_NO_CALL);
        Sleep(10);
    });
    EXPECT_EQ(tones, u"12#");
    // Every callback came from the callbacks' one thread, none from the thread that caused it.
    auto callbacks = record().callbacks();
    ASSERT_FALSE(callbacks.empty());
    for (auto& callback : callbacks) {
        EXPECT_EQ(callback.thread, callbacks[0].thread) << callback.callback;
        EXPECT_NE(callback.thread, program_thread) << callback.callback;
    }
    std::vector<int> states;
    for (auto& call : heard.calls)
        states.push_back(call.state);
    // The trace is: 1 and 1 for the ring and its repeat, 2 for the answer, 0 for the far side
    // hanging up; then 3 for the outgoing dial, 2 for the pickup, 0 for the hang-up on the device.
    EXPECT_EQ(states, (std::vector<int> { 1, 1, 2, 0, 3, 2, 0 }));
    ASSERT_EQ(heard.calls.size(), 7u);
    // The name comes from the party entry's other-name field, and the number from its field of
    // type 1, as on_call reads them.
    EXPECT_EQ(heard.calls[0].number, u"10086");
    EXPECT_EQ(heard.calls[0].name, u"Voicemail");
    EXPECT_EQ(heard.calls[4].number, u"13912345678");
    EXPECT_EQ(heard.calls[4].name, u"Bao Chen");
}

// An incoming SMS reaches the SMS callback as a record holding the number, the text, a date and
// the received flag, on a thread other than the program's.
TEST_F(ManagerTest, IncomingMessagesReachTheProgramAsRecords)
{
    DWORD program_thread = 0;
    run([&](Manager& manager) {
        program_thread = GetCurrentThreadId();
        connect(manager);
        manager.SetIncomingframeCallBack(on_call, on_sms);
        phones().receive_sms(dana, u"13800138000", u"On my way");
        Sleep(10);
    });
    ASSERT_EQ(heard.messages.size(), 1u);
    auto& message = heard.messages[0];
    EXPECT_EQ(ReadRecordText(message.number), u"13800138000");
    EXPECT_EQ(ReadRecordText(message.text), u"On my way");
    // Only the date's length of 19 and the dash at index 4 are checked, not its value.
    EXPECT_EQ(ReadRecordText(message.date).size(), 19u);
    EXPECT_EQ(ReadRecordText(message.date).substr(4, 1), u"-");
    EXPECT_EQ(message.received, 1);
    EXPECT_NE(heard.sms_threads[0], program_thread);
}

// Contacts, call lists and messages each come back in a buffer the manager allocates and the
// program hands back through ReleaseMemory.
TEST_F(ManagerTest, ContactsCallListsAndMessagesArriveInBuffersTheProgramReleases)
{
    // The phone's data is copied before the run, so the expected counts, sizes and texts come from
    // what the phone holds.
    auto phone = *phones().phone(dana);
    run([&](Manager& manager) {
        connect(manager);
        progress_seen.clear();
        stop_at = 0;
        BYTE* entries = nullptr;
        // count starts at -1, so a call that never wrote it cannot pass the check.
        int count = -1;
        ASSERT_EQ(manager.GetContactsEx("MT", &entries, &count, on_progress), MANAGER_OK);
        ASSERT_EQ(count, static_cast<int>(phone.contacts.size()));
        size_t length = 0;
        // Each packed contact takes PACKED_CONTACT_HEAD plus one PhonebookField per field; a
        // contact with 3 fields takes PACKED_CONTACT_HEAD + 3 * sizeof(PhonebookField). The sum is
        // the whole buffer's length.
        for (int i = 0; i < count; ++i)
            length += PACKED_CONTACT_HEAD + phone.contacts[i].fields.size() * sizeof(PhonebookField);
        std::vector<PhonebookEntry> contacts;
        ASSERT_TRUE(UnpackContactRun(entries, length, contacts));
        ASSERT_EQ(contacts.size(), phone.contacts.size());
        std::u16string name;
        // Indexes 1 and 4 depend on the order of the default phone's contacts.
        GetContactDisplayName(&contacts[1], &name);
        EXPECT_EQ(name, u"Bao Chen");
        std::u16string number;
        GetFirstNumber(&contacts[4], &number);
        EXPECT_EQ(number, u"10086");
        ASSERT_FALSE(progress_seen.empty());
        EXPECT_EQ(progress_seen.back().final, 1);
        EXPECT_EQ(progress_seen.back().value, MANAGER_OK);
        // One progress report per contact plus one last report, which has final set to 1 and value
        // set to MANAGER_OK.
        EXPECT_EQ(progress_seen.size(), phone.contacts.size() + 1);
        // The buffer is a local block of the program, as long as the record says it handed out,
        // so a program walks its records within LocalSize; a released one is no block any more.
        auto handed = record().buffer_events();
        ASSERT_FALSE(handed.empty());
        EXPECT_EQ(handed.back().address, reinterpret_cast<uintptr_t>(entries));
        // LocalSize shows the buffer is a local block of exactly the size the record logged and
        // the packing adds up to.
        EXPECT_EQ(LocalSize(entries), handed.back().bytes);
        EXPECT_EQ(LocalSize(entries), length);
        EXPECT_EQ(manager.ReleaseMemory(entries), MANAGER_OK);
        // After release, LocalSize gives 0 and sets ERROR_INVALID_HANDLE, as it does for a handle
        // that is no longer a block.
        EXPECT_EQ(LocalSize(entries), 0u);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        // Released twice: the manager refuses, the wrapper answers 1 all the same.
        EXPECT_EQ(manager.ReleaseMemory(entries), MANAGER_OK);
        EXPECT_EQ(manager.ReleaseMemory(nullptr), MANAGER_OK);

        // Each call list, with its entries' memory type and date.
        struct ListCase {
            const char* storage;
            CallList list;
            int memory_type;
        };
        // The storage codes RC, DC and MC select the received, dialled and missed lists. Each
        // list's count must match the phone's calls on that list, and its entries carry the
        // matching memory type.
        for (auto [storage, list, memory_type] : { ListCase { "RC", CallList::Received, PHONEBOOK_MEMORY_RECEIVED },
                 ListCase { "DC", CallList::Dialled, PHONEBOOK_MEMORY_DIALLED }, ListCase { "MC", CallList::Missed, PHONEBOOK_MEMORY_MISSED } }) {
            size_t expected = std::count_if(phone.calls.begin(), phone.calls.end(), [&](auto& call) { return call.list == list; });
            ASSERT_EQ(manager.GetContactsEx(storage, &entries, &count, nullptr), MANAGER_OK) << storage;
            ASSERT_EQ(count, static_cast<int>(expected)) << storage;
            PhonebookEntry first;
            // Only the first entry of each list is unpacked; its date must be readable and its
            // year is checked.
            UnpackContact(entries, &first);
            EXPECT_EQ(first.memoryType, memory_type) << storage;
            PhoneDateTime when {};
            EXPECT_EQ(GetContactDateTime(&first, &when), 1) << storage;
            EXPECT_EQ(when.year, 2026);
            manager.ReleaseMemory(entries);
        }
        // An unknown storage code is refused with ZOL_BAD_ARGUMENT.
        EXPECT_EQ(manager.GetContactsEx("XX", &entries, &count, nullptr), ZOL_BAD_ARGUMENT);

        // The program stops a download: the call returns what came, without a last report.
        progress_seen.clear();
        // With stop_at at 2, on_progress returns 0 on its second report. GetSMSs still returns
        // MANAGER_OK with the 2 messages it had, and no last report follows.
        stop_at = 2;
        SmsRecord* messages = nullptr;
        ASSERT_EQ(manager.GetSMSs(&messages, &count, nullptr, on_progress), MANAGER_OK);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(progress_seen.size(), 2u);
        EXPECT_EQ(progress_seen[0].kind, ZOL_PROGRESS_SMS);
        EXPECT_EQ(ReadRecordText(messages[1].text), phone.messages[1].text);
        EXPECT_EQ(ReadRecordText(messages[0].date), u"2026-12-10 09:12:00");
        manager.ReleaseMemory(messages);
        stop_at = 0;
    });
    // After the run no buffer is live. Exactly one release was refused, the double release
    // recorded ZOL_UNKNOWN_BUFFER, and the null release recorded MANAGER_OK.
    EXPECT_EQ(record().live_buffers(), 0u);
    auto events = record().buffer_events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](auto& event) { return event.kind == ZolBufferEvent::Kind::ReleaseRefused; }), 1);
    auto releases = record().calls_of("ZOL_ReleaseMemory");
    ASSERT_GE(releases.size(), 3u);
    EXPECT_EQ(releases[1].result, ZOL_UNKNOWN_BUFFER);
    EXPECT_EQ(releases[2].result, MANAGER_OK) << "a null buffer is accepted";
}

// File lists are fetched level by level, a file is copied with progress reports, a copy stopped at
// its first report leaves no file behind, and an entry with an unknown id is refused.
TEST_F(ManagerTest, FileListsAndCopiesWithProgressAndAStop)
{
    run([&](Manager& manager) {
        connect(manager);
        FileEntry* root = nullptr;
        int count = 0;
        // An empty FileEntry asks for the root. Its entries have level 1, and the entries of a
        // folder one level down have level 2.
        ASSERT_EQ(manager.FileTransferGetFileList(FileEntry {}, &root, &count), MANAGER_OK);
        auto named = [](FileEntry* list, int count, std::u16string_view name) -> FileEntry* {
            auto* found = std::find_if(list, list + count, [&](FileEntry& entry) { return ReadRecordText(entry.name) == name; });
            return found == list + count ? nullptr : found;
        };
        FileEntry* pictures = named(root, count, u"Pictures");
        ASSERT_NE(pictures, nullptr);
        EXPECT_EQ(pictures->isFolder, 1);
        EXPECT_EQ(pictures->level, 1);
        // A delivered folder asks for its own entries.
        FileEntry* inside = nullptr;
        int inside_count = 0;
        ASSERT_EQ(manager.FileTransferGetFileList(*pictures, &inside, &inside_count), MANAGER_OK);
        FileEntry* harbour = named(inside, inside_count, u"harbour.jpg");
        ASSERT_NE(harbour, nullptr);
        EXPECT_EQ(harbour->size, 48'213);
        EXPECT_EQ(harbour->level, 2);

        GetFileRequest request {};
        WriteRecordText(request.destination, u"\\NAND\\harbour.jpg");
        request.file = *harbour;
        // FileTransferGetFile takes an array of request pointers and a count, here a single
        // request.
        GetFileRequest* requests[] = { &request };
        progress_seen.clear();
        stop_at = 0;
        EXPECT_EQ(manager.FileTransferGetFile(requests, 1, on_progress), MANAGER_OK);
        ASSERT_GE(progress_seen.size(), 3u);
        // The report just before the last one has done equal to the file's size, and the last
        // report is final with MANAGER_OK.
        EXPECT_EQ(progress_seen[progress_seen.size() - 2].done, 48'213);
        EXPECT_EQ(progress_seen.back().final, 1);
        EXPECT_EQ(progress_seen.back().value, MANAGER_OK);

        // Stopped at the first report: no file, no last report.
        FileEntry* music = named(root, count, u"Music");
        FileEntry* songs = nullptr;
        int song_count = 0;
        ASSERT_EQ(manager.FileTransferGetFileList(*music, &songs, &song_count), MANAGER_OK);
        request.file = songs[0];
        WriteRecordText(request.destination, u"\\NAND\\tide.mp3");
        progress_seen.clear();
        // Stopping at the first report still returns MANAGER_OK, but neither the destination nor
        // its .part file is left on the device.
        stop_at = 1;
        EXPECT_EQ(manager.FileTransferGetFile(requests, 1, on_progress), MANAGER_OK);
        EXPECT_EQ(progress_seen.size(), 1u);
        EXPECT_EQ(GetFileAttributes(u"\\NAND\\tide.mp3"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributes(u"\\NAND\\tide.mp3.part"), INVALID_FILE_ATTRIBUTES);
        stop_at = 0;

        // An entry that names nothing on the phone.
        FileEntry gone = *harbour;
        WriteRecordText(gone.id, u"/Pictures/gone");
        FileEntry* none = nullptr;
        EXPECT_EQ(manager.FileTransferGetFileList(gone, &none, &count), ZOL_NO_SUCH_FILE);
        EXPECT_EQ(none, nullptr);
        // Every listing buffer is released, so the live-buffer check after the run must find none.
        for (void* buffer : { static_cast<void*>(root), static_cast<void*>(inside), static_cast<void*>(songs) })
            EXPECT_EQ(manager.ReleaseMemory(buffer), MANAGER_OK);
    });
    auto phone = phones().phone(dana);
    auto item = phone->find_file(u"/Pictures/harbour.jpg");
    ASSERT_NE(item, nullptr);
    // The copied bytes are compared with the content the phone holds for that file, in size and in
    // every byte.
    auto expected = phone_file_content(*item);
    std::string copied = device_file(*device, "NAND/harbour.jpg");
    EXPECT_EQ(copied.size(), expected.size());
    EXPECT_TRUE(copied == std::string(expected.begin(), expected.end()));
    EXPECT_EQ(record().live_buffers(), 0u);
}

// When the program's call callback ran, device ms.
std::vector<DWORD> call_ticks;
// Set only after ConnectMobile returns. The status callback records its value, so a report
// delivered before the call returned would show false.
bool connect_returned = false;
std::vector<bool> status_after_connect;

// A call that rings during a long copy reaches the call callback within a short delay, even though
// the copy's own progress reports hold that transfer until the program's callback returns.
TEST_F(ManagerTest, ARingReachesTheProgramDuringALongCopyWhileAnEntrysOwnReportsWaitForItsReturn)
{
    // The thread fills in ring_tick, and the test reads it only after the run, by which time the
    // thread has been waited for inside the body.
    struct Caller {
        SimulatedPhones* phones;
        DWORD ring_tick = 0;
    } far_side { &phones() };
    call_ticks.clear();
    status_after_connect.clear();
    connect_returned = false;
    run([&](Manager& manager) {
        manager.SetBTPower(1);
        ASSERT_EQ(manager.ActivateMobile(dana_low, dana_high), MANAGER_OK);
        // Captureless lambdas convert to plain function pointers, which is why they work only
        // through globals.
        manager.SetConnectStatusCallBack([](int) {
            status_after_connect.push_back(connect_returned);
            return 0;
        });
        ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
        connect_returned = true;
        Sleep(10);
        manager.SetIncomingframeCallBack(
            [](PhonebookEntry, int) {
                call_ticks.push_back(GetTickCount());
                return 0;
            },
            on_sms);
        FileEntry* root = nullptr;
        FileEntry* songs = nullptr;
        int count = 0;
        ASSERT_EQ(manager.FileTransferGetFileList(FileEntry {}, &root, &count), MANAGER_OK);
        auto* music = std::find_if(root, root + count, [](FileEntry& entry) { return ReadRecordText(entry.name) == u"Music"; });
        ASSERT_NE(music, root + count);
        ASSERT_EQ(manager.FileTransferGetFileList(*music, &songs, &count), MANAGER_OK);
        GetFileRequest request {};
        request.file = songs[0];
        WriteRecordText(request.destination, u"\\NAND\\tide.mp3");
        GetFileRequest* requests[] = { &request };
        // The phone rings 9 s into the copy; the caller gives up 11 s later.
        HANDLE caller = CreateThread(
            nullptr, 0, [](LPVOID context) -> DWORD {
                auto* far_side = static_cast<Caller*>(context);
                Sleep(9000);
                far_side->ring_tick = GetTickCount();
                far_side->phones->ring(dana, u"10086");
                Sleep(11'000);
                far_side->phones->hang_up(dana);
                return 0;
            },
            &far_side, 0, nullptr);
        // The 3,000,000-byte copy takes more than 60 s of device time, so a ring at 9 s and a
        // hang-up 11 s later both fall inside it.
        DWORD started = GetTickCount();
        progress_seen.clear();
        stop_at = 0;
        EXPECT_EQ(manager.FileTransferGetFile(requests, 1, on_progress), MANAGER_OK);
        EXPECT_GT(GetTickCount() - started, 60'000u) << "the copy outlasts the call";
        WaitForSingleObject(caller, INFINITE);
        CloseHandle(caller);
        for (void* buffer : { static_cast<void*>(root), static_cast<void*>(songs) })
            manager.ReleaseMemory(buffer);
    });
    // The connection's report came after ConnectMobile returned.
    EXPECT_EQ(status_after_connect, std::vector<bool> { true });
    ASSERT_GE(call_ticks.size(), 2u) << "the ring and the hang-up";
    // The first call report must come within 300 ms of the ring, and the last within 11,300 ms,
    // which is the 11 s before the hang-up plus the same 300 ms.
    EXPECT_LE(call_ticks[0] - far_side.ring_tick, 300u);
    EXPECT_LE(call_ticks.back() - far_side.ring_tick, 11'300u);
    // The copy finishes whole despite the call that came during it.
    EXPECT_EQ(device_file(*device, "NAND/tide.mp3").size(), 3'000'000u);
}

// Unusual file names, a name that fills its field, and a file listed without a size are all listed
// and copied as they are.
TEST_F(ManagerTest, FileNamesOfAnyFormAndAFileListedWithoutItsSize)
{
    PhoneData data;
    // This name is exactly phone_max_file_name_chars long, so it fills the entry's name field with
    // no room for a terminating zero.
    std::u16string longest(phone_max_file_name_chars, u'n');
    ASSERT_TRUE(data.add_file({ u"/odd/..", true, 0, {} }));
    ASSERT_TRUE(data.add_file({ u"/odd/" + longest, false, 10, {} }));
    ASSERT_TRUE(data.add_file({ u"/odd/unsized.bin", false, 2048, {}, false }));
    ASSERT_EQ(phones().set_data(dana, data), PhoneError::None);
    run([&](Manager& manager) {
        connect(manager);
        FileEntry* root = nullptr;
        int count = 0;
        ASSERT_EQ(manager.FileTransferGetFileList(FileEntry {}, &root, &count), MANAGER_OK);
        // The root holds the single folder, and that folder holds the three added entries in the
        // order they were added.
        ASSERT_EQ(count, 1);
        FileEntry* odd = nullptr;
        ASSERT_EQ(manager.FileTransferGetFileList(root[0], &odd, &count), MANAGER_OK);
        ASSERT_EQ(count, 3);
        EXPECT_EQ(ReadRecordText(odd[0].name), u"..");
        EXPECT_EQ(odd[0].isFolder, 1);
        // A name as long as its field fills it, with no zero after it.
        EXPECT_EQ(std::u16string(odd[1].name, std::size(odd[1].name)), longest);
        // A file listed without a size reports -1.
        EXPECT_EQ(odd[2].size, -1);
        // Listed without a size, the file still has its bytes.
        GetFileRequest request {};
        WriteRecordText(request.destination, u"\\NAND\\unsized.bin");
        request.file = odd[2];
        GetFileRequest* requests[] = { &request };
        stop_at = 0;
        EXPECT_EQ(manager.FileTransferGetFile(requests, 1, on_progress), MANAGER_OK);
        manager.ReleaseMemory(root);
        manager.ReleaseMemory(odd);
    });
    // Even without a listed size, all 2048 bytes are copied.
    EXPECT_EQ(device_file(*device, "NAND/unsized.bin").size(), 2048u);
}

namespace {

// When null, on_found returns at once. When it holds an event, each device report blocks until the
// event is set.
HANDLE callback_may_return = nullptr;
std::vector<std::u16string> found_devices;
int finished_calls = 0;

// Finished reports are only counted; every other report adds the device's name.
int on_found(DeviceRecord device, int, int finished)
{
    if (finished) {
        ++finished_calls;
        return 0;
    }
    found_devices.push_back(ReadRecordText(device.name));
    if (callback_may_return)
        WaitForSingleObject(callback_may_return, INFINITE);
    return 0;
}

} // namespace

// A search reports each phone in range and then one finished report, and stopping a search returns
// even while a callback is blocked.
TEST_F(ManagerTest, ASearchReportsThePhonesInRangeAndItsStopNeverWaitsForACallback)
{
    run([&](Manager& manager) {
        // With the radio off, the search is refused with ZOL_RADIO_OFF before anything is
        // reported.
        EXPECT_EQ(manager.DeviceInquiry(on_found), ZOL_RADIO_OFF);
        manager.SetBTPower(1);
        found_devices.clear();
        finished_calls = 0;
        callback_may_return = nullptr;
        EXPECT_EQ(manager.DeviceInquiry(on_found), MANAGER_OK);
        // Three inquiry steps give time for both devices and the finished report.
        Sleep(3 * ZOL_INQUIRY_STEP_MS + 100);
        EXPECT_EQ(found_devices, (std::vector<std::u16string> { u"Dana's Lumo", u"Office Kestrel" }));
        EXPECT_EQ(finished_calls, 1);

        // The first report blocks until this thread has stopped the search.
        found_devices.clear();
        finished_calls = 0;
        // A manual-reset event that starts unsignalled, so the first device report blocks.
        callback_may_return = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        EXPECT_EQ(manager.DeviceInquiry(on_found), MANAGER_OK);
        Sleep(ZOL_INQUIRY_STEP_MS + 100);
        EXPECT_EQ(found_devices.size(), 1u);
        // The stop returns while on_found is still blocked on the callback thread. After the
        // callback is released, no further device and no finished report follow.
        EXPECT_EQ(manager.DeviceInquiryStop(), MANAGER_OK);
        SetEvent(callback_may_return);
        Sleep(5 * ZOL_INQUIRY_STEP_MS);
        EXPECT_EQ(found_devices.size(), 1u);
        EXPECT_EQ(finished_calls, 0);
        CloseHandle(callback_may_return);
        callback_may_return = nullptr;
    });
}

// Pairing takes the right PIN and at least ZOL_PAIR_MS. Activating the paired phone rewrites only
// the mobile section of the settings file, and a failed write leaves the file and the registry as
// they were.
TEST_F(ManagerTest, PairingAndActivationWriteTheSettingsFileKeepingItsOtherKeys)
{
    // Another section, an extra key inside the mobile section and a blank line before the last
    // section test what the rewrite must keep.
    const char* before = "[other]\r\nkey=1\r\n[mobile]\r\nname=old\r\nextra=keep\r\n\r\n[last]\r\nz=9\r\n";
    {
        std::ofstream out(device->root() / "NAND/App/BT/mobile_setting.ini", std::ios::binary);
        out << before;
    }
    // The 64-bit address is split into halves: for the kestrel constant, low is 0x4466880A and
    // high is 0x0022.
    int kestrel_low = static_cast<int>(kestrel & 0xFFFFFFFF);
    int kestrel_high = static_cast<int>(kestrel >> 32);
    run([&](Manager& manager) {
        manager.SetBTPower(1);
        // Before pairing, activation is refused with ZOL_NOT_PAIRED, and a wrong PIN is refused
        // with ZOL_WRONG_PIN.
        EXPECT_EQ(manager.ActivateMobile(kestrel_low, kestrel_high), ZOL_NOT_PAIRED);
        BYTE out = 0;
        EXPECT_EQ(manager.DevicePair(kestrel_low, kestrel_high, u"0000", &out), ZOL_WRONG_PIN);
        DWORD start = GetTickCount();
        EXPECT_EQ(manager.DevicePair(kestrel_low, kestrel_high, u"6158", &out), MANAGER_OK);
        EXPECT_GE(GetTickCount() - start, ZOL_PAIR_MS);
        EXPECT_EQ(manager.ActivateMobile(kestrel_low, kestrel_high), MANAGER_OK);
    });
    // The name is replaced where it stood and the extra key is kept. The phone, company and IMEI
    // keys are added at the end of the mobile section, before its blank line, and the other
    // sections are left untouched.
    EXPECT_EQ(device_file(*device, "NAND/App/BT/mobile_setting.ini"),
        "[other]\r\nkey=1\r\n[mobile]\r\nname=Office Kestrel\r\nextra=keep\r\nphone=Kestrel 3\r\ncompany=Nuvo\r\nIMEI=490154203237518\r\n\r\n"
        "[last]\r\nz=9\r\n");
    EXPECT_TRUE(phones().phone(kestrel)->paired);

    // A write that fails keeps the old file whole, and the old default phone: neither now nor after
    // a later flush does the registry name the phone that was refused.
    std::string kept = device_file(*device, "NAND/App/BT/mobile_setting.ini");
    // Only the first write to the .part file fails with a full disk, the temporary file the
    // settings pass through before they replace the real one.
    device->component<FileSystem>().file_faults().fail_write(u"\\NAND\\App\\BT\\mobile_setting.ini.part", 1, ERROR_DISK_FULL);
    run([&](Manager& manager) { EXPECT_EQ(manager.ActivateMobile(dana_low, dana_high), ZOL_SETTINGS_NOT_WRITTEN); });
    EXPECT_EQ(device_file(*device, "NAND/App/BT/mobile_setting.ini"), kept);
    // The registry still holds the kestrel phone's address in hex from the first run, not the
    // phone that was refused.
    EXPECT_EQ(default_phone_text(), u"00224466880A");
}

// Choosing another default phone writes the registry and the settings file. Wherever the power goes
// between and during those writes, the manager's next start leaves the two naming one phone, so the
// phone link never stamps one phone's files with the other's identity.
TEST_F(ManagerTest, ChoosingADefaultPhoneIsWholeWhereverThePowerGoes)
{
    // Only the kestrel phone is chosen under the cuts; the first run makes the other phone the
    // default and pairs this one.
    int kestrel_low = static_cast<int>(kestrel & 0xFFFFFFFF);
    int kestrel_high = static_cast<int>(kestrel >> 32);
    run([&](Manager& manager) {
        manager.SetBTPower(1);
        ASSERT_EQ(manager.ActivateMobile(dana_low, dana_high), MANAGER_OK);
        BYTE out = 0;
        ASSERT_EQ(manager.DevicePair(kestrel_low, kestrel_high, u"6158", &out), MANAGER_OK);
    });
    // Maps each registry text to the IMEI line the settings file must hold for that phone.
    const std::map<std::u16string, std::string> imei_of {
        { u"001A2B3C4D5E", "IMEI=" + to_utf8(phones().phone(dana)->identity.imei) },
        { u"00224466880A", "IMEI=" + to_utf8(phones().phone(kestrel)->identity.imei) },
    };
    const std::filesystem::path root = device->root();
    const std::filesystem::path saved = root.string() + "-before";
    // The device is torn down before copying, so its state is on disk when the root is saved.
    device.reset();
    std::filesystem::remove_all(saved);
    std::filesystem::copy(root, saved, std::filesystem::copy_options::recursive);
    // Rebuilds the device on the same root and repeats what SetUp does: the phones, then the
    // program images.
    auto boot = [&] {
        device = std::make_unique<Device>(Device::Options { root, {}, false });
        phones();
        device->component<ProgramImages>().install();
    };
    // The lambda reports whether its cut actually happened, and the returned count is checked
    // against the writes expected.
    unsigned cuts = for_each_power_cut([&](unsigned cut) {
        device.reset();
        std::filesystem::remove_all(root);
        std::filesystem::copy(saved, root, std::filesystem::copy_options::recursive);
        boot();
        // The cut is planned among the writes to the settings file, its part file and the
        // registry.
        plan_power_cut(*device, cut, { u"\\NAND\\App\\BT\\mobile_setting.ini", u"\\NAND\\App\\BT\\mobile_setting.ini.part", std::u16string(FileFaults::registry_place) });
        int result = 0;
        // start_program is used rather than run, so the program can be stopped by the cut;
        // run_until_idle lets it go as far as it can.
        CloseHandle(start_program(program, [&] {
            Manager manager;
            manager.Load(false);
            result = manager.ActivateMobile(kestrel_low, kestrel_high);
        }));
        device->run_until_idle();
        bool was_cut = power_was_cut(*device);
        // The power is cut and the device rebuilt. ManagerInitial in the next program start is
        // what must bring the registry and the settings file back to naming one phone.
        cut_off(*device);
        device.reset();
        boot();
        run([&](Manager& manager) { manager.ManagerInitial([] { return 0; }); });
        auto chosen = default_phone_text();
        EXPECT_TRUE(imei_of.contains(chosen)) << "cut " << cut;
        if (!was_cut) {
            // Without a cut, the change must have taken effect completely.
            EXPECT_EQ(chosen, u"00224466880A") << result;
        }
        if (imei_of.contains(chosen)) {
            // Whichever phone the registry names, the settings file must hold that phone's IMEI
            // line.
            EXPECT_NE(device_file(*device, "NAND/App/BT/mobile_setting.ini").find(imei_of.at(chosen)), std::string::npos)
                << "cut " << cut << ": the settings file names another phone than " << to_utf8(chosen);
        }
        return was_cut;
    });
    // At least the registry's new file and its rename, and the settings file's part made, written and
    // put in place.
    EXPECT_GE(cuts, 5u);
    std::filesystem::remove_all(saved);
}

// The settings writer keeps a file in the device code page while every name fits it, and otherwise
// rewrites the whole file in UTF-8 with a byte-order mark; reading back gives the same text either
// way.
TEST_F(ManagerTest, TheSettingsFileStaysInTheCodePageUntilANameNeedsUtf8AndReadsBackWhole)
{
    // On the Big5 device: 備註 is B3C6 B5F9 in Big5 and E58299 E8A8BB in UTF-8.
    const std::string mark = "\xEF\xBB\xBF\r\n";
    const std::string old_big5 = "[other]\r\nnote=\xB3\xC6\xB5\xF9\r\n[mobile]\r\nname=old\r\n";
    const std::string tail = "phone=Lumo\r\ncompany=Maker\r\nIMEI=1\r\n";
    struct Case {
        const char* what;
        std::u16string name;
        std::string old_text; // none: no file before
        std::string written;
    };
    // The four cases cover a name that fits the code page, a name that does not (the whole file,
    // old note included, becomes UTF-8), an accented Latin name written with no file before, which
    // the case expects in UTF-8, and a file already in UTF-8 that stays so even for a plain name.
    const Case cases[] = {
        { "a name of the code page", u"王小明的手機", old_big5,
            "[other]\r\nnote=\xB3\xC6\xB5\xF9\r\n[mobile]\r\nname=\xA4\xFD\xA4\x70\xA9\xFA\xAA\xBA\xA4\xE2\xBE\xF7\r\n" + tail },
        { "a simplified Chinese name", u"张伟的手机", old_big5,
            mark + "[other]\r\nnote=\xE5\x82\x99\xE8\xA8\xBB\r\n[mobile]\r\nname=\xE5\xBC\xA0\xE4\xBC\x9F\xE7\x9A\x84\xE6\x89\x8B\xE6\x9C\xBA\r\n"
                + tail },
        { "a Latin name with an accent", u"Renée", "", mark + "[mobile]\r\nname=Ren\xC3\xA9" + "e\r\n" + tail },
        { "a UTF-8 file stays so", u"Dana", mark + "[other]\r\nnote=\xE5\x82\x99\xE8\xA8\xBB\r\n[mobile]\r\nname=Ren\xC3\xA9" + "e\r\n",
            mark + "[other]\r\nnote=\xE5\x82\x99\xE8\xA8\xBB\r\n[mobile]\r\nname=Dana\r\n" + tail },
    };
    run([&](Manager&) {
        int n = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Each case writes its own numbered file, so no case sees another's output.
            std::u16string path = u"\\NAND\\App\\BT\\settings" + to_utf16(std::to_string(++n)) + u".ini";
            if (!c.old_text.empty()) {
                // An empty old_text means the case starts with no file.
                ASSERT_TRUE(write_device_file(path, std::span(reinterpret_cast<const uint8_t*>(c.old_text.data()), c.old_text.size())));
            }
            // The IMEI, phone and company given here match the keys in tail.
            ASSERT_TRUE(write_mobile_settings(path, { c.name, 0, u"Lumo", u"Maker", u"1" }));
            auto bytes = read_device_file(path);
            ASSERT_TRUE(bytes);
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.written);
            // Read back as the phone link reads it, the other keys too.
            WCHAR text[MAX_PATH] = {};
            // The phone link's reader must return the name and the old note unchanged, whichever
            // encoding the file ended up in.
            EXPECT_TRUE(al_GetSettingString(u"mobile", u"name", path.c_str(), text, MAX_PATH));
            EXPECT_EQ(std::u16string(text), c.name);
            if (c.old_text.find("note") != std::string::npos) {
                EXPECT_TRUE(al_GetSettingString(u"other", u"note", path.c_str(), text, MAX_PATH));
                EXPECT_EQ(std::u16string(text), u"備註");
            }
        }
    });
}

// Unloading the manager ends its threads and frees any buffer the program never released, and the
// record marks that buffer as dropped.
TEST_F(ManagerTest, DetachEndsTheThreadAndDropsTheBuffersLeft)
{
    DWORD process_id = 0;
    DWORD with_manager = 0;
    DWORD after_free = 0;
    SIZE_T held_size = 0;
    // Starts at 1, so a LocalSize that was never read cannot pass as 0.
    SIZE_T size_after_free = 1;
    ASSERT_TRUE(run_program(program, [&] {
        process_id = GetCurrentProcessId();
        CZolManagerAPI manager;
        manager.Load(false);
        connect(manager);
        BYTE* entries = nullptr;
        int count = 0;
        manager.GetContactsEx("MT", &entries, &count, nullptr);
        // The thread count is taken with the manager loaded and again after Unload; the check
        // after the run expects it to drop from 3 to 1.
        with_manager = threads_running(*device, process_id);
        held_size = LocalSize(entries);
        manager.Unload();
        after_free = threads_running(*device, process_id);
        size_after_free = LocalSize(entries);
    }));
    EXPECT_GT(held_size, 0u);
    // The buffer that was never released is no longer a local block once the manager has unloaded.
    EXPECT_EQ(size_after_free, 0u) << "the detach frees the local block";
    EXPECT_EQ(with_manager, 3u);
    EXPECT_EQ(after_free, 1u);
    EXPECT_EQ(record().live_buffers(), 0u);
    auto events = record().buffer_events();
    ASSERT_FALSE(events.empty());
    // The last buffer event is DroppedAtDetach, the drop of the buffer left behind.
    EXPECT_EQ(events.back().kind, ZolBufferEvent::Kind::DroppedAtDetach);
}
