#include "platform/kernel/tests/TestDevice.h"
#include "platform/storage/Volumes.h"
#include "platform/storage/tests/DeviceFileFixtures.h"
#include "platform/storage/tests/PowerCuts.h"
#include "syncml/SyncItemFiles.h"
#include "syncml/SyncItemQueries.h"
#include "syncml/SyncItemStore.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/pluvo/CPluvoApp.h"
#include "syncml/tests/SyncTestFiles.h"

#include "platform/kernel/Device.h"
#include "platform/storage/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kivo::test;

using namespace std::string_literals;

// The files of the temp folder, by name.
std::vector<std::string> temp_files()
{
    std::vector<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE search = FindFirstFile(u"\\Temp\\*", &data);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(kivo::to_utf8(data.cFileName));
    while (FindNextFile(search, &data));
    FindClose(search);
    return names;
}

std::string little_endian(std::vector<int32_t> values)
{
    std::string bytes;
    for (int32_t value : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>(static_cast<uint32_t>(value) >> shift);
    return bytes;
}

// A Data section as the converter writes it: its start tag and a line end, the item, a line end
// and its end tag.
std::string data_section(const std::string& item)
{
    return "<Data>\n" + item + "\n</Data>";
}

// An Item of a command: its Source LocURI and, unless empty, its Data.
std::string item(const std::string& luid, const std::string& text)
{
    std::string xml = "<Item>\n<Source>\n<LocURI>\n" + luid + "\n</LocURI>\n</Source>\n";
    if (!text.empty())
        xml += data_section(text) + "\n";
    return xml + "</Item>\n";
}

std::string command(const std::string& name, int cmdId, const std::vector<std::string>& items)
{
    std::string xml = "<" + name + ">\n<CmdID>\n" + std::to_string(cmdId) + "\n</CmdID>\n";
    xml += "<Meta>\n<Type xmlns=\"syncml:metinf\">\ntext/x-vcard\n</Type>\n</Meta>\n";
    for (auto& each : items)
        xml += each;
    return xml + "</" + name + ">\n";
}

// A Sync with its own Target and Source (the first Target and Source of the section).
std::string sync(const std::string& target, const std::string& source, const std::vector<std::string>& commands)
{
    std::string xml = "<Sync>\n<CmdID>\n9\n</CmdID>\n<Target>\n<LocURI>\n" + target + "\n</LocURI>\n</Target>\n<Source>\n<LocURI>\n"
        + source + "\n</LocURI>\n</Source>\n";
    for (auto& each : commands)
        xml += each;
    return xml + "</Sync>\n";
}

std::string package_of(const std::vector<std::string>& syncs)
{
    std::string xml = "<SyncML>\n<SyncHdr>\n<MsgID>\n2\n</MsgID>\n</SyncHdr>\n<SyncBody>\n";
    for (auto& each : syncs)
        xml += each;
    return xml + "<Final>\n</Final>\n</SyncBody>\n</SyncML>\n";
}

const std::string vcard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lind;Anna\r\nTEL:+4612345\r\nEND:VCARD\r\n";
const std::string vevent = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Meet\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
const std::string vtodo = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VTODO\r\nSUMMARY:Call\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
const std::string vmessage = "BEGIN:VMSG\r\nVERSION:1.1\r\nBEGIN:VCARD\r\nTEL:+4612345\r\nEND:VCARD\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\n"
                             "Hello\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n";

std::string utf16(const std::string& text)
{
    std::string bytes;
    for (char c : text)
        bytes += std::string { c, '\0' };
    return bytes;
}

class SyncItemStore : public ::testing::Test {
protected:
    void SetUp() override { CreateDirectory(u"\\Temp", nullptr); }

    std::unique_ptr<CSyncEngineApp> make_app(bool pluvo)
    {
        if (pluvo)
            return std::make_unique<CPluvoApp>();
        return std::make_unique<COrbsyncApp>();
    }

    void set_temp_free(uint64_t bytes) { device->component<kivo::Volumes>().set_free_bytes(kivo::VolumeId::Temp, bytes); }

    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();
};

} // namespace

// One item per row (a split item as its two sections), stored from inside a package text that
// must come out unchanged: the file it gives, the map it lands in and the counter after it.
TEST_F(SyncItemStore, ItemsGoToTheirKindsFileAndMapAndThePackageTextStaysAsItWas)
{
    struct Case {
        const char* name;
        bool pluvo;
        std::vector<std::string> sections;
        bool addToUpdates;
        const char16_t* file; // null: no file
        std::string bytes;
        int kind;
        size_t entries; // in the kind's map
        int nextNumber;
    };
    const std::string firstHalf = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lind;";
    const std::string secondHalf = "Anna\r\nEND:VCARD\r\n";
    const Case cases[] = {
        { "vCard", false, { data_section(vcard) }, false, u"\\Temp\\1.vcf", vcard, SYNC_KIND_CONTACTS, 1, 2 },
        { "vCard in two Data sections", false, { data_section(firstHalf), data_section(secondHalf) }, false, u"\\Temp\\1.vcf",
            firstHalf + secondHalf, SYNC_KIND_CONTACTS, 1, 2 },
        // The shortest Data sections: an empty item, never a negative length. Orbsync takes a text
        // without BEGIN and END lines for an item's first part: written, not yet listed.
        { "15-byte Data", false, { "<Data>\n\n</Data>" }, false, u"\\Temp\\1.vcf", "", SYNC_KIND_CONTACTS, 0, 1 },
        { "14-byte Data", false, { "<Data>\n</Data>" }, false, u"\\Temp\\1.vcf", "", SYNC_KIND_CONTACTS, 0, 1 },
        { "VEVENT", false, { data_section(vevent) }, false, u"\\Temp\\1.vcs", vevent, SYNC_KIND_CALENDAR, 1, 2 },
        { "VTODO", false, { data_section(vtodo) }, false, u"\\Temp\\1.vtodo", vtodo, SYNC_KIND_TODO, 1, 2 },
        { "Pluvo vCard as change", true, { data_section(vcard) }, true, u"\\Temp\\UPDATE_1.vcf", vcard, SYNC_KIND_CONTACTS, 1, 2 },
        { "Pluvo VEVENT", true, { data_section(vevent) }, false, u"\\Temp\\1.vcs", vevent, SYNC_KIND_CALENDAR, 1, 2 },
        // The originator's VCARD inside the vMessage does not make it a contact.
        { "Pluvo 8-bit vMessage", true, { data_section(vmessage) }, false, u"\\Temp\\1.vSMS", vmessage, SYNC_KIND_SMS, 1, 2 },
        { "Pluvo UTF-16 vMessage", true, { data_section(utf16(vmessage)) }, false, u"\\Temp\\1.vSMS", "\xFF\xFE" + utf16(vmessage),
            SYNC_KIND_SMS, 1, 2 },
        { "Pluvo other text", true, { data_section("NOTE:hello") }, false, nullptr, "", SYNC_KIND_CONTACTS, 0, 1 },
        { "Pluvo 14-byte Data", true, { "<Data>\n</Data>" }, false, nullptr, "", SYNC_KIND_CONTACTS, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = make_app(c.pluvo);
        for (auto& section : c.sections) {
            const std::string text = "<Item>\n" + section + "\n</Item>\n";
            std::string buffer = text;
            EXPECT_EQ(StoreItem(*app, buffer.data() + 7, static_cast<int>(section.size()), "L7", c.addToUpdates, true), DRV_OK);
            EXPECT_EQ(buffer, text);
        }
        SyncItemKind kind = ItemKindOf(*app, c.kind);
        EXPECT_EQ(kind.map.size(), c.entries);
        EXPECT_EQ(kind.nextNumber, c.nextNumber);
        if (c.entries) {
            EXPECT_STREQ(kind.map.at(u"1")->luid, "L7");
            EXPECT_STREQ(kind.map.at(u"1")->number, "1");
        }
        EXPECT_EQ(kind.updates.size(), c.addToUpdates ? 1u : 0u);
        std::vector<std::string> expected;
        if (c.file) {
            EXPECT_EQ(read_file(c.file), c.bytes);
            expected.push_back(kivo::to_utf8(std::u16string(c.file).substr(6)));
        }
        EXPECT_EQ(temp_files(), expected);
        for (auto& name : temp_files())
            DeleteFile((u"\\Temp\\" + std::u16string(name.begin(), name.end())).c_str());
    }
}

// A full read takes every item of every Add of every Sync, listed in the maps but not as changes;
// a Replace, an Add without CmdID and an Item without Source are passed over.
TEST_F(SyncItemStore, TheFullReadTakesEveryItemOfEveryAddOfEverySync)
{
    COrbsyncApp app;
    const std::string text = package_of({
        sync("./C/Contacts", "CONTACTS",
            { command("Add", 3, { item("11", vcard), item("12", vcard) }), command("Replace", 4, { item("13", vcard) }),
                "<Add>\n<CmdID>\n</CmdID>\n" + item("14", vcard) + "</Add>\n", command("Add", 5, { item("", vcard) }) }),
        sync("./C/Calendar", "AGENDA", { command("Add", 6, { item("21", vevent) }), command("Add", 7, { item("22", vtodo) }) }),
    });
    std::string buffer = text;
    EXPECT_EQ(StoreReadItems(app, buffer), DRV_OK);
    EXPECT_EQ(buffer, text);
    ASSERT_EQ(app.m_contactMap.size(), 2u);
    EXPECT_STREQ(app.m_contactMap.at(u"1")->luid, "11");
    EXPECT_STREQ(app.m_contactMap.at(u"2")->luid, "12");
    ASSERT_EQ(app.m_calendarMap.size(), 1u);
    EXPECT_STREQ(app.m_calendarMap.at(u"1")->luid, "21");
    ASSERT_EQ(app.m_todoMap.size(), 1u);
    EXPECT_STREQ(app.m_todoMap.at(u"1")->luid, "22");
    EXPECT_TRUE(app.m_contactUpdates.empty() && app.m_calendarUpdates.empty() && app.m_todoUpdates.empty());
    EXPECT_EQ(read_file(u"\\Temp\\2.vcf"), vcard);
}

// A change read lists what the phone changed: new and replaced items with their files, and the
// deletions on the list of their Sync's store (a calendar's on both the calendar and the to-do
// list). The per-item variant stores Replaces as new.
TEST_F(SyncItemStore, ChangesGoOnTheUpdateListsOfTheirKinds)
{
    struct Change {
        std::string number;
        std::string luid;
        std::u16string path;
        int change;
        bool operator==(const Change&) const = default;
    };
    auto changes = [](const std::list<UpdateEntry>& list) {
        std::vector<Change> result;
        for (auto& entry : list)
            result.push_back({ entry.number, entry.luid, entry.path, entry.change });
        return result;
    };
    for (bool perItem : { false, true }) {
        SCOPED_TRACE(perItem ? "per item" : "per command");
        COrbsyncApp app;
        strcpy(app.m_contactsLocalStore, "./C/Telecom/pb");
        strcpy(app.m_calendarLocalStore, "./C/Telecom/cal");
        app.m_currentStore = SYNC_KIND_TODO;
        const std::string text = package_of({
            // No store named: the kind of the current operation (to-do counts as calendar).
            sync("elsewhere", "elsewhere", { command("Delete", 2, { item("90", "") }) }),
            // The phone's store name by Source, without regard to case.
            sync("x", "./c/telecom/PB",
                { command("Delete", 3, { item("31", "") }), command("Add", 4, { item("32", vcard) }),
                    command("Replace", 5, { item("33", vcard) }) }),
            // The own store name by Target; the deletion keeps its place after the Adds.
            sync("AGENDA", "y", { command("Delete", 6, { item("41", ""), item("42", "") }), command("Add", 7, { item("43", vevent) }) }),
        });
        std::string buffer = text;
        EXPECT_EQ((perItem ? StoreSyncChangesPerItem : StoreSyncChanges)(app, buffer), DRV_OK);
        EXPECT_EQ(buffer, text);
        EXPECT_EQ(changes(app.m_contactUpdates), (std::vector<Change> {
                                                     { "1", "32", u"Temp\\1.vcf", UPDATE_NEW },
                                                     { "2", "33", u"Temp\\2.vcf", perItem ? UPDATE_NEW : UPDATE_REPLACED },
                                                     { "", "31", u"", UPDATE_DELETED },
                                                 }));
        const std::vector<Change> calendarDeletions = {
            { "", "90", u"", UPDATE_DELETED },
            { "", "41", u"", UPDATE_DELETED },
            { "", "42", u"", UPDATE_DELETED },
        };
        std::vector<Change> calendar = calendarDeletions;
        calendar.insert(calendar.begin() + 1, { "1", "43", u"Temp\\1.vcs", UPDATE_NEW });
        EXPECT_EQ(changes(app.m_calendarUpdates), calendar);
        EXPECT_EQ(changes(app.m_todoUpdates), calendarDeletions);
        EXPECT_EQ(app.m_contactMap.size(), 2u);
        app.CleanUp();
        for (auto& name : temp_files())
            DeleteFile((u"\\Temp\\" + std::u16string(name.begin(), name.end())).c_str());
    }
}

// Pluvo names a change "UPDATE_<n>", knows the SMS store and lists its deletions; its GetMemory
// answers the plain name all the same, so the manager takes a change read's files from GetUpdate*.
TEST_F(SyncItemStore, PluvoKeepsChangesUnderTheirOwnNamesAndTheSmsStore)
{
    CPluvoApp app;
    strcpy(app.m_smsLocalStore, "./C/Messages");
    const std::string text = package_of({
        sync("Contacts", "c", { command("Add", 3, { item("11", vcard) }) }),
        sync("sms", "s", { command("Add", 4, { item("51", vmessage) }), command("Delete", 5, { item("52", "") }) }),
        sync("z", "./c/messages", { command("Delete", 6, { item("53", "") }) }),
    });
    EXPECT_EQ(StoreSyncChanges(app, text), DRV_OK);
    EXPECT_EQ(read_file(u"\\Temp\\UPDATE_1.vcf"), vcard);
    EXPECT_EQ(read_file(u"\\Temp\\UPDATE_1.vSMS"), vmessage);
    ASSERT_EQ(app.m_smsUpdates.size(), 3u);
    EXPECT_STREQ(app.m_smsUpdates.back().luid, "53");
    EXPECT_EQ(app.m_smsUpdates.back().change, UPDATE_DELETED);

    WCHAR path[MAX_PATH] = {};
    EXPECT_EQ(SyncGetItemPath(app, SYNC_KIND_CONTACTS, 1, path), DRV_OK);
    EXPECT_EQ(std::u16string(path), u"Temp\\1.vcf");
    EXPECT_FALSE(file_exists(path));
    int index = 1;
    char luid[260] = {};
    int change = 0;
    EXPECT_EQ(SyncGetUpdate(app, SYNC_KIND_CONTACTS, &index, path, luid, &change), DRV_OK);
    EXPECT_EQ(std::u16string(path), u"Temp\\UPDATE_1.vcf");
    EXPECT_EQ(SyncGetItemPath(app, SYNC_KIND_SMS, 0, path), DRV_OK);
    EXPECT_EQ(std::u16string(path), u"Temp\\1.vSMS");
    app.CleanUp();
}

// No room for an item: 26 in both builds, no file, no temporary, nothing listed and the number
// still free; a split item's first part keeps waiting for its rest.
TEST_F(SyncItemStore, AnItemWithoutRoomIsRefusedAndNothingIsRegistered)
{
    for (bool pluvo : { false, true }) {
        SCOPED_TRACE(pluvo ? "Pluvo" : "Orbsync");
        auto app = make_app(pluvo);
        std::string section = data_section(vcard);
        set_temp_free(vcard.size() - 1);
        EXPECT_EQ(StoreItem(*app, section.data(), static_cast<int>(section.size()), "L1", true, true), DRV_FULL);
        EXPECT_TRUE(app->m_contactMap.empty());
        EXPECT_TRUE(app->m_contactUpdates.empty());
        EXPECT_EQ(app->m_nextContactNumber, 1);
        EXPECT_EQ(temp_files(), std::vector<std::string> {});
        set_temp_free(vcard.size());
        EXPECT_EQ(StoreItem(*app, section.data(), static_cast<int>(section.size()), "L1", true, true), DRV_OK);
        EXPECT_EQ(app->m_contactMap.size(), 1u);
        app->CleanUp();
        set_temp_free(1 << 20);
    }

    COrbsyncApp app;
    const std::string first = data_section("BEGIN:VCARD\r\nN:A");
    const std::string rest = data_section("nna\r\nEND:VCARD\r\n");
    ASSERT_EQ(StoreItem(app, first.data(), static_cast<int>(first.size()), "L1", false, true), DRV_OK);
    set_temp_free(20);
    EXPECT_EQ(StoreItem(app, rest.data(), static_cast<int>(rest.size()), "L1", false, true), DRV_FULL);
    EXPECT_EQ(app.m_itemContinued, 1);
    set_temp_free(1 << 20);
    EXPECT_EQ(StoreItem(app, rest.data(), static_cast<int>(rest.size()), "L1", false, true), DRV_OK);
    EXPECT_EQ(read_file(u"\\Temp\\1.vcf"), "BEGIN:VCARD\r\nN:Anna\r\nEND:VCARD\r\n");
    EXPECT_EQ(app.m_contactMap.size(), 1u);

    // A write or a close that fails leaves the file as it was and lists nothing.
    auto& faults = device->component<kivo::FileSystem>().file_faults();
    for (bool close : { false, true }) {
        SCOPED_TRACE(close ? "close" : "write");
        const std::string more = data_section("BEGIN:VCARD\r\nN:B");
        if (close)
            faults.fail_close(u"\\Temp\\2.vcf.part", ERROR_DISK_FULL);
        else
            faults.fail_write(u"\\Temp\\2.vcf.part", 1, ERROR_DISK_FULL);
        write_file(u"\\Temp\\2.vcf", "old");
        EXPECT_EQ(StoreItem(app, more.data(), static_cast<int>(more.size()), "L2", false, true), DRV_WRITE_ERROR);
        EXPECT_EQ(read_file(u"\\Temp\\2.vcf"), "old");
        EXPECT_FALSE(file_exists(u"\\Temp\\2.vcf.part"));
        EXPECT_EQ(app.m_itemContinued, 0);
    }

    // The full read stops at the item that finds no room and says so.
    set_temp_free(0);
    EXPECT_EQ(StoreReadItems(app, package_of({ sync("a", "b", { command("Add", 3, { item("11", vcard) }) }) })), DRV_FULL);
    EXPECT_EQ(app.m_contactMap.size(), 1u);
}

// The index file: the first 20 bytes of the phone's identifier field, the count and the numbers,
// written only when allowed; without room the kind's item files go instead and the old index stays.
TEST_F(SyncItemStore, IndexFilesListTheKindsItemsOrTheItemsGo)
{
    COrbsyncApp app;
    strcpy(app.m_targetLocUri, "IMEI:350123451234560");
    for (const std::string& each : { vevent, vevent })
        ASSERT_EQ(StoreItem(app, data_section(each).data(), static_cast<int>(data_section(each).size()), "L", false, true), DRV_OK);
    WriteIndexFile(app, SYNC_KIND_CALENDAR);
    EXPECT_EQ(read_file(u"\\Temp\\zolsyncmlcal.db"), "IMEI:350123451234560"s + little_endian({ 2, 1, 2 }));

    app.m_indexWritable = 0;
    WriteIndexFile(app, SYNC_KIND_CONTACTS);
    EXPECT_FALSE(file_exists(u"\\Temp\\zolsyncmlPhk.db"));
    app.m_indexWritable = 1;

    set_temp_free(31);
    WriteIndexFile(app, SYNC_KIND_CALENDAR);
    EXPECT_EQ(read_file(u"\\Temp\\zolsyncmlcal.db"), "IMEI:350123451234560"s + little_endian({ 2, 1, 2 }));
    EXPECT_FALSE(file_exists(u"\\Temp\\1.vcs"));
    EXPECT_FALSE(file_exists(u"\\Temp\\2.vcs"));
    EXPECT_EQ(app.m_calendarMap.size(), 2u);
    EXPECT_EQ(temp_files(), std::vector<std::string> { "zolsyncmlcal.db" });

    // An empty map and a short identifier field: its zero bytes go as they are held.
    CPluvoApp pluvo;
    strcpy(pluvo.m_targetLocUri, "IMEI:1");
    set_temp_free(1 << 20);
    WriteIndexFile(pluvo, SYNC_KIND_SMS);
    EXPECT_EQ(read_file(u"\\Temp\\zolsyncmlSMS.db"), "IMEI:1"s + std::string(14, '\0') + little_endian({ 0 }));
}

// The index is trusted only as far as its length: the count is cut to the numbers it holds, a file
// under 28 bytes holds none; the index itself always goes.
TEST_F(SyncItemStore, AnIndexFileIsReadOnlyAsFarAsItHoldsNumbers)
{
    struct Case {
        const char* name;
        std::string index; // null: no index file
        std::vector<const char16_t*> deleted;
    };
    const std::string identifier(20, 'x');
    const Case cases[] = {
        { "count 5, 8 bytes of numbers", identifier + little_endian({ 5, 1, 2 }), { u"\\Temp\\1.vcf", u"\\Temp\\2.vcf" } },
        { "count 1 of 2", identifier + little_endian({ 1, 3, 1 }), { u"\\Temp\\3.vcf" } },
        { "27 bytes", identifier + little_endian({ 1 }) + "\x01\x00\x00"s, {} },
        { "negative count", identifier + little_endian({ -1, 1 }), {} },
        { "a number with no file", identifier + little_endian({ 2, -7, 4 }), { u"\\Temp\\4.vcf" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COrbsyncApp app;
        for (const char16_t* name : { u"\\Temp\\1.vcf", u"\\Temp\\2.vcf", u"\\Temp\\3.vcf", u"\\Temp\\4.vcf" })
            write_file(name, "x");
        write_file(u"\\Temp\\zolsyncmlPhk.db", c.index);
        DeleteIndexedItemFiles(app, app.m_contactsIndexPath, u".vcf");
        EXPECT_FALSE(file_exists(u"\\Temp\\zolsyncmlPhk.db"));
        for (const char16_t* name : { u"\\Temp\\1.vcf", u"\\Temp\\2.vcf", u"\\Temp\\3.vcf", u"\\Temp\\4.vcf" }) {
            bool deleted = std::find(c.deleted.begin(), c.deleted.end(), std::u16string_view(name)) != c.deleted.end();
            EXPECT_EQ(file_exists(name), !deleted) << kivo::to_utf8(name);
            DeleteFile(name);
        }
    }
}

// The Get queries: contacts look number 0 up as it is, the other kinds take it for 1; the luid
// queries answer 21 for a missing number; an update entry by its position from 1 (a Sync's Adds
// come before its Deletes), 22 before the first and after the last; a deletion gives number 0 and
// an empty path.
TEST_F(SyncItemStore, TheGetQueriesAnswerByNumberAndByPosition)
{
    COrbsyncApp app;
    strcpy(app.m_contactsLocalStore, "pb");
    const std::string text = package_of({
        sync("x", "pb", { command("Delete", 2, { item("31", "") }), command("Add", 3, { item("32", vcard) }) }),
        sync("AGENDA", "y", { command("Add", 4, { item("41", vevent), item("42", vtodo) }) }),
    });
    ASSERT_EQ(StoreSyncChangesPerItem(app, text), DRV_OK);

    WCHAR path[MAX_PATH] = {};
    EXPECT_EQ(SyncGetItemPath(app, SYNC_KIND_CONTACTS, 0, path), DRV_EMPTY);
    EXPECT_EQ(SyncGetItemPath(app, SYNC_KIND_CONTACTS, 1, path), DRV_OK);
    EXPECT_EQ(std::u16string(path), u"Temp\\1.vcf");
    for (int kind : { SYNC_KIND_CALENDAR, SYNC_KIND_TODO }) {
        EXPECT_EQ(SyncGetItemPath(app, kind, 0, path), DRV_OK);
        EXPECT_EQ(std::u16string(path), kind == SYNC_KIND_CALENDAR ? u"Temp\\1.vcs" : u"Temp\\1.vtodo");
        EXPECT_EQ(SyncGetItemPath(app, kind, 2, path), DRV_EMPTY);
    }

    char luid[260] = {};
    EXPECT_EQ(SyncGetItemLuid(app, SYNC_KIND_CONTACTS, 1, luid), DRV_OK);
    EXPECT_STREQ(luid, "32");
    EXPECT_EQ(SyncGetItemLuid(app, SYNC_KIND_CALENDAR, 2, luid), SYNC_NO_SUCH_LUID);
    EXPECT_EQ(SyncGetToDoLuid(app, "1", luid), DRV_OK);
    EXPECT_STREQ(luid, "42");
    EXPECT_EQ(SyncGetToDoLuid(app, "01", luid), SYNC_NO_SUCH_LUID);

    struct Case {
        int index;
        int result;
        int number;
        const char16_t* path;
        const char* luid;
        int change;
    };
    const Case cases[] = {
        { 1, DRV_OK, 1, u"Temp\\1.vcf", "32", UPDATE_NEW },
        { 2, DRV_OK, 0, u"", "31", UPDATE_DELETED },
        { 3, DRV_EMPTY, 3, u"unchanged", "unchanged", -5 },
        { 0, DRV_EMPTY, 0, u"unchanged", "unchanged", -5 },
        { -1, DRV_EMPTY, -1, u"unchanged", "unchanged", -5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        int index = c.index;
        std::u16string out = u"unchanged";
        std::copy(out.begin(), out.end() + 1, path);
        strcpy(luid, "unchanged");
        int change = -5;
        EXPECT_EQ(SyncGetUpdate(app, SYNC_KIND_CONTACTS, &index, path, luid, &change), c.result);
        EXPECT_EQ(index, c.number);
        EXPECT_EQ(std::u16string(path), c.path);
        EXPECT_STREQ(luid, c.luid);
        EXPECT_EQ(change, c.change);
    }

    char number[260] = "unchanged";
    int change = 0;
    EXPECT_EQ(SyncGetUpdateToDo(app, 1, number, path, luid, &change), DRV_OK);
    EXPECT_STREQ(number, "1");
    EXPECT_EQ(std::u16string(path), u"Temp\\1.vtodo");
    EXPECT_STREQ(luid, "42");
    EXPECT_EQ(SyncGetUpdateToDo(app, 0, number, path, luid, &change), DRV_EMPTY);
    EXPECT_EQ(SyncGetUpdateToDo(app, 2, number, path, luid, &change), DRV_EMPTY);
    app.CleanUp();
}

// The power goes before each change a write of the store makes (the file beside it made, or copied
// when appending, each write, putting it in place): the file then reads as it was or as written,
// whole, and the file beside it is as it was.
TEST_F(SyncItemStore, APowerCutAtAnyStepOfAWriteLeavesTheOldFileOrTheNew)
{
    const std::u16string path = u"\\Temp\\7.vcf";
    const std::u16string beside = u"\\Temp\\8.vcf";
    const std::string older = "BEGIN:VCARD\r\nN:Old\r\nEND:VCARD\r\n";
    struct Case {
        const char* what;
        std::function<bool()> write;
        std::string written;
    };
    const Case cases[] = {
        { "an item replaced", [&] { return PutItemFile(path, "head\r\n", "BEGIN:VCARD\r\nN:New\r\nEND:VCARD\r\n", false) == DRV_OK; },
            "head\r\nBEGIN:VCARD\r\nN:New\r\nEND:VCARD\r\n" },
        { "an item appended", [&] { return PutItemFile(path, "head\r\n", "more", true) == DRV_OK; }, older + "head\r\nmore" },
        { "an index", [&] { return PutIndexFile(path.c_str(), std::string("\x01\0\0\0\x02\0\0\0", 8)); }, std::string("\x01\0\0\0\x02\0\0\0", 8) },
    };
    ASSERT_EQ(kivo::test::write_device_file(beside, "the next item"), 0u);
    for (auto& each : cases) {
        SCOPED_TRACE(each.what);
        unsigned cuts = kivo::test::for_each_power_cut_in_place(
            *device, { path, path + u".part" }, [&] { ASSERT_EQ(kivo::test::write_device_file(path, older), 0u); }, each.write,
            [&](unsigned cut, bool was_cut, bool reported) {
                SCOPED_TRACE(cut);
                auto left = kivo::test::read_device_file(path);
                EXPECT_TRUE(left == older || left == each.written);
                EXPECT_EQ(left == each.written, reported);
                EXPECT_EQ(left == each.written, !was_cut);
                EXPECT_EQ(kivo::test::read_device_file(beside), "the next item");
            });
        // The file beside it made, written and put in place.
        EXPECT_GE(cuts, 3u);
    }
}
