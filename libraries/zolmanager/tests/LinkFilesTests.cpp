// The folders and files of a phone without a handset module come over OBEX File Transfer on its
// link: a session with the folder-browsing Target, SETPATH down to the folder, a GET of its
// listing or of the file; the link back in AT mode after it.
#include "libraries/zolmanager/tests/ManagerFixture.h"

#include "libraries/obex/ObexHeader.h"
#include "libraries/phonedriver/PhoneDriver.h"
#include "libraries/zolmanager/LinkFiles.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>

using namespace kivo;
using namespace kivo::test;

namespace {

// Finds the first entry whose name matches, scanning linearly, or answers nullptr when none does.
FileEntry* named(FileEntry* list, int count, std::u16string_view name)
{
    auto* found = std::find_if(list, list + count, [&](FileEntry& entry) { return ReadRecordText(entry.name) == name; });
    return found == list + count ? nullptr : found;
}

} // namespace

// Each test starts with no progress reports and stop_at at 0, so a copy runs to its end unless the
// test sets stop_at.
class LinkFilesTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        progress_seen.clear();
        stop_at = 0;
    }

    // The operation codes of the OBEX frames sent since the given count.
    std::vector<int> obex_operations(size_t from = 0)
    {
        // Collects the types of the frames from index from onward, skipping AT frames; the
        // remaining types are compared with obex_connect, obex_get and the like as operation
        // codes.
        std::vector<int> codes;
        auto frames = record().frames();
        for (size_t i = from; i < frames.size(); ++i) {
            if (frames[i].type != FRAME_AT)
                codes.push_back(frames[i].type);
        }
        return codes;
    }
};

TEST_F(LinkFilesTest, AFolderIsListedThroughAFolderBrowsingSession)
{
    std::vector<int> listing_operations;
    run([&](Manager& manager) {
        connect(manager);
        FileEntry* root = nullptr;
        int count = 0;
        ASSERT_EQ(manager.FileTransferGetFileList(FileEntry {}, &root, &count), MANAGER_OK);
        FileEntry* pictures = named(root, count, u"Pictures");
        ASSERT_NE(pictures, nullptr);
        // Counting the frames before the second listing leaves the root listing's session out of
        // listing_operations.
        size_t before = record().frames().size();
        FileEntry* inside = nullptr;
        int inside_count = 0;
        ASSERT_EQ(manager.FileTransferGetFileList(*pictures, &inside, &inside_count), MANAGER_OK);
        listing_operations = obex_operations(before);
        EXPECT_EQ(phones().link_mode(), LinkMode::At) << "the link back in AT mode after the session";
        FileEntry* harbour = named(inside, inside_count, u"harbour.jpg");
        ASSERT_NE(harbour, nullptr);
        EXPECT_EQ(ReadRecordText(harbour->id), u"/Pictures/harbour.jpg");
        // One folder below the root gives level 2, and id carries the full path.
        EXPECT_EQ(harbour->level, 2);
        EXPECT_EQ(harbour->size, 48'213);
        for (void* buffer : { static_cast<void*>(root), static_cast<void*>(inside) })
            manager.ReleaseMemory(buffer);
    });
    // CONNECT, SETPATH into "Pictures", the listing's GET, DISCONNECT.
    EXPECT_EQ(listing_operations, (std::vector<int> { obex_connect, obex_setpath, obex_get | obex_final, obex_disconnect }));
    auto frames = record().frames();
    // The first CONNECT frame in the record belongs to the root listing's session.
    auto connect_frame = std::find_if(frames.begin(), frames.end(), [](const ZolFrame& frame) { return frame.type == obex_connect; });
    ASSERT_NE(connect_frame, frames.end());
    // std::search finds these sixteen bytes anywhere in the sent frame, so their position within
    // it is not checked.
    const std::vector<uint8_t> folder_browsing { 0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2, 0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09 };
    EXPECT_NE(std::search(connect_frame->sent.begin(), connect_frame->sent.end(), folder_browsing.begin(), folder_browsing.end()), connect_frame->sent.end());
}

TEST_F(LinkFilesTest, ARefusedSessionOrALinkLostDuringAListingIsReportedAndHandsOutNothing)
{
    struct Case {
        const char* what;
        bool lose; // the phone goes silent and then out of range; else it refuses the session
        int code;
    };
    // A refused session answers ZOL_NOT_SUPPORTED; a lost link answers MANAGER_NOT_CONNECTED.
    for (const Case& c : { Case { "refused", false, ZOL_NOT_SUPPORTED }, Case { "lost", true, MANAGER_NOT_CONNECTED } }) {
        SCOPED_TRACE(c.what);
        int result = 0;
        // Preset to values that are not empty, so the expectations below show the call writes
        // nullptr and 0 when it fails.
        FileEntry* root = reinterpret_cast<FileEntry*>(1);
        int count = -1;
        run([&](Manager& manager) {
            connect(manager);
            if (c.lose) {
                // The returned handle is closed at once without waiting; the phone goes away
                // during the listing that follows.
                HANDLE mover = lose_phone_in_a_second();
                CloseHandle(mover);
            } else {
                phones().set_scripted_obex_reply(dana, { obex_service_unavailable, {} });
            }
            result = manager.FileTransferGetFileList(FileEntry {}, &root, &count);
            manager.DisconnectMobile();
        });
        EXPECT_EQ(result, c.code);
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(count, 0);
        // Brings dana back in range and answering, so the next case starts from a working phone.
        phones().set_in_range(dana, true);
        phones().speak(dana);
    }
}

TEST_F(LinkFilesTest, AFileIsCopiedOverTheLinkAndAFailedCopyLeavesNothing)
{
    struct Case {
        const char* what;
        const char16_t* id;
        int code;
        std::vector<int> operations; // of the copy, when it gets that far
    };
    // Each case lists the OBEX shape of its copy after repeats are collapsed; "lost" gives no list
    // and skips the shape check.
    const Case cases[] = {
        { "whole", u"/Pictures/harbour.jpg", MANAGER_OK, { obex_connect, obex_setpath, obex_get | obex_final, obex_disconnect } },
        { "refused", u"/Pictures/harbour.jpg", ZOL_NOT_SUPPORTED, { obex_connect } },
        { "missing", u"/Pictures/gone.jpg", ZOL_NO_SUCH_FILE, { obex_connect, obex_setpath, obex_get | obex_final, obex_disconnect } },
        { "lost", u"/Music/tide.mp3", MANAGER_NOT_CONNECTED, {} },
        { "stalled", u"/Pictures/harbour.jpg", MANAGER_TIMEOUT, { obex_connect, obex_setpath, obex_get | obex_final, obex_abort, obex_disconnect } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int result = 0;
        std::vector<int> operations;
        run([&](Manager& manager) {
            // Removes any destination left by an earlier case, so the absent-file check below is
            // fair.
            DeleteFile(u"\\NAND\\copied.bin");
            connect(manager);
            GetFileRequest request {};
            WriteRecordText(request.file.id, c.id);
            // A size of -1 keeps the entry from giving a total; the progress check below expects
            // the phone's Length instead.
            request.file.size = -1;
            WriteRecordText(request.destination, u"\\NAND\\copied.bin");
            GetFileRequest* requests[] = { &request };
            if (std::string_view(c.what) == "refused")
                phones().set_scripted_obex_reply(dana, { obex_service_unavailable, {} });
            if (std::string_view(c.what) == "lost")
                CloseHandle(lose_phone_in_a_second());
            // A phone that answers Continue without a byte for ever is given up, not asked for ever.
            if (std::string_view(c.what) == "stalled")
                phones().set_stalled_gets(dana, 1000);
            size_t before = record().frames().size();
            progress_seen.clear();
            stop_at = 0;
            result = manager.FileTransferGetFile(requests, 1, on_progress);
            operations = obex_operations(before);
            manager.DisconnectMobile();
        });
        EXPECT_EQ(result, c.code);
        if (!c.operations.empty()) {
            // Each packet of the file asks with one GET: compare the session's shape.
            operations.erase(std::unique(operations.begin(), operations.end()), operations.end());
            EXPECT_EQ(operations, c.operations);
        }
        // The .part file is gone after every case, whether the copy succeeded or failed.
        EXPECT_EQ(GetFileAttributes(u"\\NAND\\copied.bin.part"), INVALID_FILE_ATTRIBUTES);
        if (c.code == MANAGER_OK) {
            auto phone = phones().phone(dana);
            auto expected = phone_file_content(*phone->find_file(c.id));
            EXPECT_TRUE(device_file(*device, "NAND/copied.bin") == std::string(expected.begin(), expected.end()));
            ASSERT_FALSE(progress_seen.empty());
            EXPECT_EQ(progress_seen.back().value, MANAGER_OK);
            EXPECT_EQ(progress_seen[progress_seen.size() - 2].total, static_cast<int>(expected.size())) << "the phone's Length is the total";
        } else {
            EXPECT_EQ(GetFileAttributes(u"\\NAND\\copied.bin"), INVALID_FILE_ATTRIBUTES);
        }
        // Clears the stall and range settings for the next case.
        phones().set_stalled_gets(dana, 0);
        phones().set_in_range(dana, true);
        phones().speak(dana);
    }
}

TEST(LinkFilesListing, EntriesKeepTheirNamesAndPassOverNamesThatAreNone)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<folder-listing version=\"1.0\">\n<parent-folder/>\n"
                      "<folder name=\"Holiday &amp; more\" modified=\"20261101T080000\"/>\n"
                      "<file name=\"harbour.jpg\" size=\"48213\" modified=\"20261102T140500\"/>\n"
                      "<file name=\"notes.txt\" modified=\"00000000T000000\"/>\n"
                      "<file name=\"\"/>\n<file size=\"1\"/>\n<file name=\"../up\" size=\"1\"/>\n";
    // The explicit length of 28 keeps the embedded NUL: 13 characters before it, the NUL, then 14
    // after it, through the newline.
    xml += std::string("<file name=\"a\0b\" size=\"1\"/>\n", 28);
    xml += "</folder-listing>\n";
    // Each id is the parent path "/Pictures" joined to the entry's name with a slash.
    auto entries = LinkFiles::entries_of(xml, u"/Pictures");
    struct Expected {
        const char16_t* name;
        int folder, size, no_time, year;
    };
    // An entry without a size attribute, folders included, gets -1. An all-zero timestamp gives
    // noTime 1 and year 0.
    const Expected expected[] = {
        { u"Holiday & more", 1, -1, 0, 2026 },
        { u"harbour.jpg", 0, 48'213, 0, 2026 },
        { u"notes.txt", 0, -1, 1, 0 },
    };
    // Only three of the seven entries survive: the empty name, the missing name, "../up" and the
    // name holding a NUL are passed over.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadRecordText(entries[i].name), expected[i].name);
        EXPECT_EQ(ReadRecordText(entries[i].id), u"/Pictures/" + std::u16string(expected[i].name));
        EXPECT_EQ(entries[i].isFolder, expected[i].folder);
        EXPECT_EQ(entries[i].size, expected[i].size);
        EXPECT_EQ(entries[i].level, 2);
        EXPECT_EQ(entries[i].noTime, expected[i].no_time);
        EXPECT_EQ(entries[i].modified.year, expected[i].year);
    }
}
