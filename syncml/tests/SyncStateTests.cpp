/*
 * Checks the sync-engine state that the Orbsync and Pluvo app classes share, on a test device the
 * fixture creates before each test body. One test covers what each build holds right after
 * construction. Another covers how MakePaths turns a temp folder into index paths and an item
 * folder, and a third checks that the item folder resolves against the root. The last feeds raw
 * index files, update entries and map items into an app, then checks which files CleanUp deletes
 * and which it keeps.
 */
#include "platform/kernel/tests/TestDevice.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/pluvo/CPluvoApp.h"
#include "syncml/tests/SyncTestFiles.h"

#include "platform/kernel/Device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace kivo::test;

// Wraps a wide member as std::u16string, so EXPECT_EQ compares the text and not the pointers.
std::u16string text_of(const WCHAR* text)
{
    return text;
}

// An index file: the phone's identifier field, the count, then the numbers.
std::string index_file(int32_t count, std::vector<int32_t> numbers)
{
    // Twenty filler bytes fill the identifier field; the count and each number follow as 4
    // host-order bytes, so index_file(1, { 6 }) is 28 bytes long.
    std::string bytes(20, 'x');
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (int32_t n : numbers)
        bytes.append(reinterpret_cast<const char*>(&n), 4);
    return bytes;
}

UpdateEntry update(const std::u16string& path)
{
    UpdateEntry entry {};
    std::copy(path.begin(), path.end(), entry.path);
    // An empty path marks the entry deleted, so an update can name no file at all.
    entry.change = path.empty() ? UPDATE_DELETED : UPDATE_NEW;
    return entry;
}

void add_item(ItemMap& map, int number)
{
    auto value = std::make_unique<ItemMapValue>();
    // For number 2 this gives the number "2", the luid "L2" and the map key u"2"; the key's ASCII
    // digits widen one character each.
    snprintf(value->number, sizeof(value->number), "%d", number);
    snprintf(value->luid, sizeof(value->luid), "L%d", number);
    std::string key = std::to_string(number);
    map[std::u16string(key.begin(), key.end())] = std::move(value);
}

class SyncState : public ::testing::Test {
protected:
    // A member initializer, so the device exists before any app or file call in the test body.
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();
};

} // namespace

TEST_F(SyncState, EachBuildStartsWithItsOwnValues)
{
    COrbsyncApp orbsync;
    // Find is expected to return the app built last; the Pluvo app built below takes its place.
    EXPECT_EQ(CSyncEngineApp::Find(), &orbsync);
    EXPECT_FALSE(orbsync.m_policy.pluvo);
    EXPECT_EQ(orbsync.m_msgId, 0);
    EXPECT_STREQ(orbsync.m_localName, "PC Suite");
    EXPECT_STREQ(orbsync.m_contactsRemoteStore, "CONTACTS");
    EXPECT_STREQ(orbsync.m_calendarRemoteStore, "AGENDA");
    EXPECT_STREQ(orbsync.m_todoRemoteStore, "TASKS");
    EXPECT_STREQ(orbsync.m_smsRemoteStore, "");
    EXPECT_EQ(text_of(orbsync.m_contactsIndexPath), u"\\Temp\\zolsyncmlPhk.db");
    EXPECT_EQ(text_of(orbsync.m_calendarIndexPath), u"\\Temp\\zolsyncmlcal.db");
    EXPECT_EQ(text_of(orbsync.m_todoIndexPath), u"\\Temp\\zolsyncmltodo.db");
    EXPECT_EQ(text_of(orbsync.m_smsIndexPath), u"");
    EXPECT_EQ(text_of(orbsync.m_itemFolder), u"Temp\\");

    CPluvoApp pluvo;
    EXPECT_EQ(CSyncEngineApp::Find(), &pluvo);
    EXPECT_TRUE(pluvo.m_policy.pluvo);
    EXPECT_EQ(pluvo.m_msgId, 1);
    EXPECT_STREQ(pluvo.m_contactsRemoteStore, "Contacts");
    EXPECT_STREQ(pluvo.m_calendarRemoteStore, "Calendar");
    EXPECT_STREQ(pluvo.m_todoRemoteStore, "");
    EXPECT_STREQ(pluvo.m_smsRemoteStore, "sms");
    EXPECT_EQ(text_of(pluvo.m_smsIndexPath), u"\\Temp\\zolsyncmlSMS.db");

    // Defaults that both builds share, read through the base class so one loop covers both.
    for (CSyncEngineApp* app : { static_cast<CSyncEngineApp*>(&orbsync), static_cast<CSyncEngineApp*>(&pluvo) }) {
        SCOPED_TRACE(app->m_policy.pluvo ? "Pluvo" : "Orbsync");
        EXPECT_EQ(app->m_noSession, 1);
        EXPECT_EQ(app->m_indexWritable, 1);
        EXPECT_EQ(app->m_nextContactNumber, 1);
        EXPECT_EQ(app->m_nextCalendarNumber, 1);
        EXPECT_EQ(app->m_nextTodoNumber, 1);
        EXPECT_EQ(app->m_nextSmsNumber, 1);
        EXPECT_EQ(app->m_currentStore, SYNC_KIND_CONTACTS);
        EXPECT_EQ(app->m_sessionStores, 0);
        EXPECT_EQ(app->m_send, nullptr);
        EXPECT_EQ(app->m_phoneInfo, nullptr);
        EXPECT_EQ(app->m_getRecord, nullptr);
        EXPECT_EQ(app->m_phoneXml.file.length, 0);
        EXPECT_STREQ(app->m_targetLocUri, "");
        EXPECT_STREQ(app->m_contactsLocalStore, "");
        EXPECT_TRUE(app->m_contactMap.empty() && app->m_contactUpdates.empty() && app->m_confirmedDeletes.empty());
    }
}

TEST_F(SyncState, IndexPathsTakeTheTempFolderWithOrWithoutItsBackslash)
{
    struct Case {
        const char16_t* folder;
        const char16_t* contacts;
        const char16_t* sms;
        const char16_t* itemFolder;
    };
    // With or without its trailing backslash, a folder gives the same paths; the item folder drops
    // the leading backslash and ends with one.
    const Case cases[] = {
        { u"\\Temp\\", u"\\Temp\\zolsyncmlPhk.db", u"\\Temp\\zolsyncmlSMS.db", u"Temp\\" },
        { u"\\Temp", u"\\Temp\\zolsyncmlPhk.db", u"\\Temp\\zolsyncmlSMS.db", u"Temp\\" },
        { u"\\NAND\\Sync\\Work", u"\\NAND\\Sync\\Work\\zolsyncmlPhk.db", u"\\NAND\\Sync\\Work\\zolsyncmlSMS.db", u"NAND\\Sync\\Work\\" },
    };
    // One app is reused, so each MakePaths call has to replace every path the previous case set.
    CPluvoApp app;
    for (const Case& c : cases) {
        SCOPED_TRACE(kivo::to_utf8(c.folder));
        app.MakePaths(c.folder);
        EXPECT_EQ(text_of(app.m_contactsIndexPath), c.contacts);
        EXPECT_EQ(text_of(app.m_smsIndexPath), c.sms);
        EXPECT_EQ(text_of(app.m_itemFolder), c.itemFolder);
    }
}

TEST_F(SyncState, TheItemFolderWithoutItsLeadingBackslashNamesTheFolderUnderTheRoot)
{
    COrbsyncApp app;
    // The folder may already exist; the result is not checked.
    CreateDirectory(u"\\Temp", nullptr);
    write_file(text_of(app.m_itemFolder) + u"1.vcf", "BEGIN:VCARD");
    EXPECT_EQ(read_file(u"\\Temp\\1.vcf").value_or(""), "BEGIN:VCARD");
    // Deleting under an upper-case name succeeds, so these file names are matched without regard
    // to case.
    EXPECT_TRUE(DeleteFile(u"\\TEMP\\1.VCF"));
    EXPECT_FALSE(file_exists(u"Temp\\1.vcf"));
}

// What the unload deletes: the files the update lists name, the contacts items of the map, the
// items the contacts index (and Pluvo's SMS index) lists with the index itself; what it leaves: the
// calendar and to-do items that only their maps or index files name.
TEST_F(SyncState, TheCleanUpDeletesTheListedFilesAndLeavesCalendarAndToDoItems)
{
    // The same files and lists go to both builds; only the SMS outcome differs between them.
    for (bool pluvo : { false, true }) {
        SCOPED_TRACE(pluvo ? "Pluvo" : "Orbsync");
        std::unique_ptr<CSyncEngineApp> app;
        if (pluvo)
            app = std::make_unique<CPluvoApp>();
        else
            app = std::make_unique<COrbsyncApp>();
        CreateDirectory(u"\\Temp", nullptr);
        const std::vector<std::u16string> deleted = {
            u"\\Temp\\UPDATE_7.vcf",
            u"\\Temp\\UPDATE_8.vcs",
            u"\\Temp\\9.vtodo",
            u"\\Temp\\2.vcf",
            u"\\Temp\\3.vcf",
            u"\\Temp\\4.vcf",
            u"\\Temp\\zolsyncmlPhk.db",
        };
        // Kept: calendar and to-do items that only a map or an index names, the calendar index,
        // and 5.vcf, which nothing names.
        std::vector<std::u16string> kept = { u"\\Temp\\1.vcs", u"\\Temp\\1.vtodo", u"\\Temp\\zolsyncmlcal.db", u"\\Temp\\5.vcf" };
        for (auto& path : deleted)
            write_file(path, "x");
        for (auto& path : kept)
            write_file(path, "x");
        write_file(u"\\Temp\\6.vSMS", "x");
        // SMS item 6, named by both the SMS index and the SMS map: Pluvo removes it, Orbsync
        // leaves it.
        write_file(u"\\Temp\\zolsyncmlSMS.db", index_file(1, { 6 }));
        // Count 5 with three numbers: only the numbers the file holds are read.
        write_file(u"\\Temp\\zolsyncmlPhk.db", index_file(5, { 3, 4, 3 }));
        write_file(u"\\Temp\\zolsyncmlcal.db", index_file(1, { 1 }));
        app->m_contactUpdates.push_back(update(u"\\Temp\\UPDATE_7.vcf"));
        // A deleted update with an empty path gives CleanUp nothing to delete and must not fail.
        app->m_contactUpdates.push_back(update(u""));
        app->m_calendarUpdates.push_back(update(u"\\Temp\\UPDATE_8.vcs"));
        app->m_todoUpdates.push_back(update(u"\\Temp\\9.vtodo"));
        add_item(app->m_contactMap, 2);
        add_item(app->m_calendarMap, 1);
        add_item(app->m_todoMap, 1);
        add_item(app->m_smsMap, 6);

        // All files and lists are in place before this single call; the checks below read only its
        // effects.
        app->CleanUp();
        for (auto& path : deleted)
            EXPECT_FALSE(file_exists(path)) << kivo::to_utf8(path);
        for (auto& path : kept)
            EXPECT_TRUE(file_exists(path)) << kivo::to_utf8(path);
        EXPECT_EQ(file_exists(u"\\Temp\\6.vSMS"), !pluvo);
        EXPECT_EQ(file_exists(u"\\Temp\\zolsyncmlSMS.db"), !pluvo);
        EXPECT_TRUE(app->m_contactMap.empty() && app->m_calendarMap.empty() && app->m_todoMap.empty());
        EXPECT_TRUE(app->m_contactUpdates.empty() && app->m_calendarUpdates.empty() && app->m_todoUpdates.empty());
        // Pluvo empties its SMS map as well, while Orbsync leaves it filled.
        EXPECT_EQ(app->m_smsMap.empty(), pluvo);
        // Removes what survived, so the Pluvo pass and later tests do not find the Orbsync pass's
        // files.
        for (auto& path : kept)
            DeleteFile(path.c_str());
        DeleteFile(u"\\Temp\\6.vSMS");
        DeleteFile(u"\\Temp\\zolsyncmlSMS.db");
    }
}
