// The item operations against the simulated handset's SyncML service: an engine of either build
// run on the manager's thread reads whole stores and the phone's changes, adds and deletes single
// items and SMS; the packages the phone received are read back from the manager's frames, the
// item files from the device's temp folder, the phone's data from the simulated phones, and the
// pauses from the device's clock.

#include "syncml/tests/SyncSessionFixture.h"
#include "syncml/tests/SyncTestFiles.h"

#include "libraries/vobject/SyncmlItems.h"
#include "syncml/SyncItemKind.h"
#include "syncml/SyncItemOperations.h"
#include "syncml/SyncItemQueries.h"

#include <map>
#include <set>

using namespace kivo;
using namespace kivo::test;

namespace {

std::u16string write_temp(const std::u16string& name, const std::string& bytes)
{
    std::u16string path = u"\\Temp\\" + name;
    write_file(path, bytes);
    return path;
}

std::string contact_text(const std::string& name, const std::string& number)
{
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + name + ";\r\nTEL;CELL:" + number + "\r\nEND:VCARD\r\n";
}

std::string event_text(const std::string& summary)
{
    return "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDTSTART:20240105T090000\r\nDTEND:20240105T100000\r\nSUMMARY:" + summary
        + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

std::string sms_text(const std::string& number, const std::string& text)
{
    PhoneSms sms;
    sms.received = false;
    sms.number = to_utf16(number);
    sms.text = to_utf16(text);
    return SyncmlItems::write_sms(sms);
}

std::u16string item_path(int number, const char16_t* extension)
{
    return u"\\Temp\\" + to_utf16(std::to_string(number)) + extension;
}

// The manager's send with a budget: after `limit` frames every frame times out.
SendFrameFn g_real_send = nullptr;
int g_frames = 0;
int g_frame_limit = -1;
int limited_send(const BYTE* data, int length, int type, int timeout, int flag, int reserved, const ReplyTable* table, ReplyHandlerFn handler)
{
    if (g_frame_limit >= 0 && g_frames >= g_frame_limit)
        return DRV_TIMEOUT;
    ++g_frames;
    return g_real_send(data, length, type, timeout, flag, reserved, table, handler);
}

class ItemOperationTest : public SyncSessionTest {
protected:
    // The phone of the model (its module decides the build) connected, then the work on an engine.
    void on_phone(const std::u16string& model, bool pluvo, const std::function<void(CSyncEngineApp&)>& work,
        const std::function<void()>& prepare = {})
    {
        connect_phone(
            model, pluvo ? nokia : samsung, [&](Manager&) { with_engine(pluvo, work, model); }, prepare);
    }

    void fresh_device()
    {
        device.reset();
        device = make_test_device();
        SetUp();
    }

    PhoneData phone_data() { return *phones().phone(m_phone); }

    // A sync start of the stores given, by the build's own call.
    static DriverResult start_sync(CSyncEngineApp& app, bool pluvo, StoreInfoRecord* contacts, StoreInfoRecord* calendar = nullptr,
        StoreInfoRecord* todo = nullptr)
    {
        return pluvo ? PluvoInitSyncPIM(app, contacts, calendar, todo) : InitSyncPIM(app, contacts, calendar, todo, nullptr, nullptr);
    }

    // The work on a "5500" of each build, each on a fresh device. An Orbsync run uses Orbsync's
    // module for a model other than the "SGH-G608", whose change read always asks for a slow sync.
    void on_5500_of_each_build(const std::function<void(CSyncEngineApp&, bool pluvo)>& work);

    // The anchor the phone last committed for its contacts.
    std::string committed_contacts_anchor()
    {
        for (auto& anchor : phone_data().syncml.anchors) {
            if (anchor.store == "Contacts")
                return anchor.last;
        }
        return {};
    }

    // A Pluvo change read of the contacts from the manager's anchor, which it then keeps; two
    // seconds on, since anchors count seconds.
    static StoreInfoRecord pluvo_contacts_change_read(CSyncEngineApp& app, std::string& anchor)
    {
        Sleep(2000);
        StoreInfoRecord contacts {};
        std::strcpy(contacts.anchorOut, anchor.c_str());
        EXPECT_EQ(PluvoInitSyncPIM(app, &contacts, nullptr, nullptr), DRV_OK);
        EXPECT_EQ(ReadSyncChanges(app, &contacts, nullptr, nullptr, nullptr), DRV_OK);
        EXPECT_EQ(TerminateSession(app), DRV_OK);
        anchor = contacts.anchorOut;
        return contacts;
    }

    // The Syncs' commands of the packages the phone received since the mark, "Add", "Delete" or
    // "NumberOfChanges 0".
    std::vector<std::string> sync_commands(size_t from)
    {
        std::vector<std::string> commands;
        for (auto& package : packages_put(from)) {
            const WbxmlElement* sync = package.root.find("SyncBody/Sync");
            if (!sync)
                continue;
            for (auto& child : sync->children) {
                if (child.name == "Add" || child.name == "Delete")
                    commands.push_back(child.name);
                else if (child.name == "NumberOfChanges")
                    commands.push_back("NumberOfChanges " + child.text);
            }
        }
        return commands;
    }
};

const std::vector<std::pair<const char*, bool>> both_builds { { "Orbsync", false }, { "Pluvo", true } };

void ItemOperationTest::on_5500_of_each_build(const std::function<void(CSyncEngineApp&, bool pluvo)>& work)
{
    for (auto [build, pluvo] : both_builds) {
        SCOPED_TRACE(build);
        fresh_device();
        auto orbsync_module = [&] { ASSERT_EQ(phones().set_module(samsung, u"Orbsync.dll", false), PhoneError::None); };
        on_phone(
            u"5500", pluvo, [&](CSyncEngineApp& app) { work(app, pluvo); }, pluvo ? std::function<void()> {} : orbsync_module);
    }
}

std::u16string model_of(bool pluvo)
{
    return pluvo ? u"5500" : u"SGH-G608";
}

} // namespace

TEST_F(ItemOperationTest, AContactsReadKeepsThePhonesVCardsAsNumberedFilesListsThemAndLeavesTheSessionOpen)
{
    on_phone(u"SGH-G608", false, [&](CSyncEngineApp& app) {
        std::multiset<std::string> vcards;
        for (auto& contact : phone_data().contacts)
            vcards.insert(SyncmlItems::write_contact(contact));
        ASSERT_GE(vcards.size(), 2u);
        int count = -1;
        ASSERT_EQ(ReadWholeStore(app, SYNC_KIND_CONTACTS, &count, nullptr), DRV_OK);
        ASSERT_EQ(count, static_cast<int>(vcards.size()));
        std::multiset<std::string> files;
        for (int n = 1; n <= count; ++n)
            files.insert(read_file(item_path(n, u".vcf")).value_or("missing"));
        EXPECT_EQ(files, vcards);
        auto index = read_file(u"\\Temp\\zolsyncmlPhk.db");
        ASSERT_TRUE(index);
        EXPECT_EQ(index->size(), 24u + 4u * static_cast<size_t>(count));
        EXPECT_EQ(app.m_noSession, 0);

        // The next read finishes the open session first (its one package with Final, nothing
        // fetched), numbers from 1 again, and deletes what the last read's index lists beyond.
        std::string removed = to_utf8(phone_data().contacts.back().display_name());
        ASSERT_EQ(phones().edit_item(m_phone, SyncmlKind::Contact, SyncmlStores::Operation::Delete, to_utf16(removed), u""), PhoneError::None);
        size_t from = mark();
        int again = -1;
        ASSERT_EQ(ReadWholeStore(app, SYNC_KIND_CONTACTS, &again, nullptr), DRV_OK);
        EXPECT_EQ(again, count - 1);
        auto put = packages_put(from);
        ASSERT_GE(put.size(), 2u);
        EXPECT_NE(put[0].root.find("SyncBody/Final"), nullptr);
        EXPECT_NE(put[1].root.find("SyncBody/Alert"), nullptr);
        EXPECT_TRUE(ItemKindOf(app, SYNC_KIND_CONTACTS).map.count(u"1"));
        EXPECT_FALSE(file_exists(item_path(count, u".vcf")));
        EXPECT_EQ(app.m_nextContactNumber, count);
        EXPECT_EQ(TerminateSession(app), DRV_OK);
    });
}

TEST_F(ItemOperationTest, ACalendarReadFillsTheCalendarAndToDoMapsFromOneOrTwoSyncsOverSeveralMessages)
{
    for (auto [build, pluvo] : both_builds) {
        SCOPED_TRACE(build);
        fresh_device();
        // Orbsync's phone keeps events and to-dos in two stores, Pluvo's in one.
        on_phone(
            model_of(pluvo), pluvo,
            [&](CSyncEngineApp& app) {
                PhoneData data = phone_data();
                ASSERT_FALSE(data.events.empty());
                ASSERT_FALSE(data.todos.empty());
                size_t from = mark();
                int events = -1;
                int todos = -1;
                ASSERT_EQ(ReadWholeStore(app, SYNC_KIND_CALENDAR, &events, &todos), DRV_OK);
                EXPECT_EQ(events, static_cast<int>(data.events.size()));
                EXPECT_EQ(todos, static_cast<int>(data.todos.size()));
                EXPECT_GE(packages_put(from).size(), 3u) << "the phone's items came in one message";
                EXPECT_TRUE(file_exists(item_path(1, u".vcs")));
                EXPECT_TRUE(file_exists(item_path(1, u".vtodo")));
                EXPECT_TRUE(file_exists(u"\\Temp\\zolsyncmlcal.db"));
                EXPECT_TRUE(file_exists(u"\\Temp\\zolsyncmltodo.db"));
                EXPECT_EQ(TerminateSession(app), DRV_OK);
            },
            [&] { ASSERT_EQ(phones().set_syncml(pluvo ? nokia : samsung, "max-msg-size", "1000"), PhoneError::None); });
    }
}

TEST_F(ItemOperationTest, AReadWhoseStartFailsLeavesTheCountsZeroAndOneWithoutFinalEndsAfterAThousandPackages)
{
    on_phone(u"SGH-G608", false, [&](CSyncEngineApp& app) {
        ASSERT_EQ(phones().set_silent(m_phone, 1000), PhoneError::None);
        int events = -1;
        int todos = -1;
        EXPECT_EQ(ReadWholeStore(app, SYNC_KIND_CALENDAR, &events, &todos), DRV_TIMEOUT);
        EXPECT_EQ(events, 0);
        EXPECT_EQ(todos, 0);
        ASSERT_EQ(phones().speak(m_phone), PhoneError::None);
        ASSERT_EQ(phones().set_syncml(m_phone, "never-final", "yes"), PhoneError::None);
        int msgId = app.m_msgId;
        int count = -1;
        EXPECT_EQ(ReadWholeStore(app, SYNC_KIND_CONTACTS, &count, nullptr), DRV_UNKNOWN_RESPONSE);
        // The start, the slow-sync Alert, then the answers of the read's loop.
        EXPECT_EQ(app.m_msgId - msgId, 2 + kMaxReadPackages);
        EXPECT_EQ(count, static_cast<int>(phone_data().contacts.size()));
        EXPECT_TRUE(temp_files().empty());
    });
}

TEST_F(ItemOperationTest, PluvosSmsReadKeepsEightBitAndUtf16VMessagesTheLatterBehindItsByteOrderMark)
{
    for (bool utf16 : { false, true }) {
        SCOPED_TRACE(utf16 ? "UTF-16" : "8-bit");
        fresh_device();
        on_phone(
            u"5500", true,
            [&](CSyncEngineApp& app) {
                PhoneData data = phone_data();
                ASSERT_FALSE(data.messages.empty());
                int count = -1;
                ASSERT_EQ(ReadWholeStore(app, SYNC_KIND_SMS, &count, nullptr), DRV_OK);
                EXPECT_EQ(count, static_cast<int>(data.messages.size()));
                EXPECT_TRUE(file_exists(u"\\Temp\\zolsyncmlSMS.db"));
                WCHAR path[MAX_PATH] = {};
                ASSERT_EQ(SyncGetItemPath(app, SYNC_KIND_SMS, 0, path), DRV_OK);
                EXPECT_EQ(std::u16string(path), u"Temp\\1.vSMS");
                auto bytes = read_file(item_path(1, u".vSMS"));
                ASSERT_TRUE(bytes);
                if (utf16) {
                    EXPECT_EQ(bytes->substr(0, 22), std::string("\xFF\xFE"
                                                                "B\0E\0G\0I\0N\0:\0V\0M\0S\0G\0",
                                                        22));
                } else {
                    EXPECT_EQ(bytes->rfind("BEGIN:VMSG", 0), 0u);
                }
                EXPECT_EQ(TerminateSession(app), DRV_OK);
            },
            [&] {
                if (utf16) {
                    ASSERT_EQ(phones().set_syncml(nokia, "sms-utf16", "yes"), PhoneError::None);
                }
            });
    }
}

TEST_F(ItemOperationTest, TheChangeReadNeedsASessionAndStopsWhereTheProgressAnswers0)
{
    static int calls = 0;
    static int answers_until_cancel = 0;
    ProgressCallbackFn progress = [](int done, int total) {
        EXPECT_EQ(done, -1);
        EXPECT_EQ(total, -1);
        return ++calls > answers_until_cancel ? 0 : 1;
    };
    on_phone(
        u"SGH-G608", false,
        [&](CSyncEngineApp& app) {
            StoreInfoRecord contacts {};
            EXPECT_EQ(ReadSyncChanges(app, &contacts, nullptr, nullptr, progress), DRV_BAD_PACKAGE);
            EXPECT_EQ(calls, 0);
            ASSERT_EQ(InitSyncPIM(app, &contacts, nullptr, nullptr, nullptr, nullptr), DRV_OK);
            // At once: nothing sent.
            size_t from = mark();
            EXPECT_EQ(ReadSyncChanges(app, &contacts, nullptr, nullptr, progress), DRV_CANCELED);
            EXPECT_EQ(mark(), from);
            // The phone's first package of changes lacks Final: asked again before the loop.
            calls = 0;
            answers_until_cancel = 1;
            EXPECT_EQ(ReadSyncChanges(app, &contacts, nullptr, nullptr, progress), DRV_CANCELED);
            EXPECT_EQ(calls, 2);
            EXPECT_EQ(packages_put(from).size(), 1u);
            EXPECT_FALSE(app.m_contactUpdates.empty());
        },
        [&] { ASSERT_EQ(phones().set_syncml(samsung, "max-msg-size", "800"), PhoneError::None); });
}

TEST_F(ItemOperationTest, TheChangeReadListsWhatThePhonesUserAddedChangedAndRemovedWithTheStoresAnchors)
{
    on_5500_of_each_build([&](CSyncEngineApp& app, bool pluvo) {
        // The first sync with this server is slow: every contact comes as new, flag 1.
        StoreInfoRecord contacts {};
        ASSERT_EQ(start_sync(app, pluvo, &contacts), DRV_OK);
        ASSERT_EQ(ReadSyncChanges(app, &contacts, nullptr, nullptr, nullptr), DRV_OK);
        size_t held = phone_data().contacts.size();
        EXPECT_EQ(contacts.flag, 1);
        EXPECT_EQ(contacts.count, static_cast<int>(held));
        EXPECT_EQ(app.m_contactMap.size(), held);
        EXPECT_STREQ(contacts.remoteStore, pluvo ? "Contacts" : "CONTACTS");
        ASSERT_EQ(TerminateSession(app), DRV_OK);
        // The anchor-out is the phone's Next, which the phone keeps as its Last once the
        // session ended well.
        std::string committed;
        for (auto& anchor : phone_data().syncml.anchors) {
            if (anchor.store == "Contacts")
                committed = anchor.last;
        }
        ASSERT_FALSE(committed.empty());
        EXPECT_EQ(contacts.anchorOut, committed);

        // On the handset: one added, one changed, one removed.
        auto names = phone_data().contacts;
        std::u16string changed = names[0].display_name();
        std::u16string removed = names[1].display_name();
        ASSERT_EQ(phones().edit_item(m_phone, SyncmlKind::Contact, SyncmlStores::Operation::Add, u"Nora Added", u"+4911122233"), PhoneError::None);
        ASSERT_EQ(phones().edit_item(m_phone, SyncmlKind::Contact, SyncmlStores::Operation::Replace, changed, u"+4999988877"), PhoneError::None);
        ASSERT_EQ(phones().edit_item(m_phone, SyncmlKind::Contact, SyncmlStores::Operation::Delete, removed, u""), PhoneError::None);

        // The next sync gives the anchor the phone sent last: the phone's Last matches, flag 0.
        StoreInfoRecord next {};
        std::strcpy(next.anchorOut, committed.c_str());
        ASSERT_EQ(start_sync(app, pluvo, &next), DRV_OK);
        ASSERT_EQ(ReadSyncChanges(app, &next, nullptr, nullptr, nullptr), DRV_OK);
        EXPECT_EQ(next.flag, 0);
        EXPECT_STREQ(next.anchorOut, app.m_contactsPhoneNext);
        EXPECT_NE(next.anchorOut[0], 0);
        EXPECT_EQ(next.count, 3);
        std::multiset<int> changes;
        for (int index = 1; index <= next.count; ++index) {
            int number = index;
            WCHAR path[MAX_PATH] = {};
            char luid[260] = {};
            int change = 0;
            ASSERT_EQ(SyncGetUpdate(app, SYNC_KIND_CONTACTS, &number, path, luid, &change), DRV_OK);
            changes.insert(change);
            EXPECT_NE(luid[0], 0);
            if (change == UPDATE_DELETED) {
                EXPECT_EQ(path[0], 0);
                continue;
            }
            std::u16string file(path);
            EXPECT_EQ(file.find(u"UPDATE_") != std::u16string::npos, pluvo) << to_utf8(file);
            auto text = read_file(file);
            ASSERT_TRUE(text);
            EXPECT_NE(text->find(change == UPDATE_NEW ? "Nora" : "+4999988877"), std::string::npos);
        }
        EXPECT_EQ(changes, (std::multiset<int> { UPDATE_NEW, UPDATE_DELETED, UPDATE_REPLACED }));
        ASSERT_EQ(TerminateSession(app), DRV_OK);

        // A phone that forgot its anchors syncs slowly again: every item, flag 1.
        ASSERT_EQ(phones().set_syncml(m_phone, "forget-anchors", "yes"), PhoneError::None);
        StoreInfoRecord slow {};
        std::strcpy(slow.anchorOut, next.anchorOut);
        ASSERT_EQ(start_sync(app, pluvo, &slow), DRV_OK);
        ASSERT_EQ(ReadSyncChanges(app, &slow, nullptr, nullptr, nullptr), DRV_OK);
        EXPECT_EQ(slow.flag, 1);
        EXPECT_EQ(slow.count, static_cast<int>(phone_data().contacts.size()));
        EXPECT_EQ(TerminateSession(app), DRV_OK);
    });
}

TEST_F(ItemOperationTest, ItemsWrittenOutsideAChangeReadLeaveThePhonesAnchorsSoTheNextReadBringsOnlyTheChanges)
{
    on_5500_of_each_build([&](CSyncEngineApp& app, bool pluvo) {
        StoreInfoRecord first {};
        ASSERT_EQ(start_sync(app, pluvo, &first), DRV_OK);
        ASSERT_EQ(ReadSyncChanges(app, &first, nullptr, nullptr, nullptr), DRV_OK);
        ASSERT_EQ(TerminateSession(app), DRV_OK);
        std::string anchor = committed_contacts_anchor();
        ASSERT_FALSE(anchor.empty());

        // The handset's user changes a contact; then one is added and one deleted from here,
        // each in a session of its own.
        auto names = phone_data().contacts;
        ASSERT_GE(names.size(), 2u);
        ASSERT_EQ(phones().edit_item(m_phone, SyncmlKind::Contact, SyncmlStores::Operation::Replace, names[0].display_name(), u"+4955544433"),
            PhoneError::None);
        int number = 0;
        ASSERT_EQ(AddItem(app, SYNC_KIND_CONTACTS, write_temp(u"given.vcf", contact_text("Given Here", "+4970000")).c_str(), &number, BATCH_FIRST),
            DRV_OK);
        ASSERT_EQ(TerminateSession(app), DRV_OK);
        ASSERT_EQ(DeleteItem(app, SYNC_KIND_CONTACTS, nullptr, names[1].location.c_str(), BATCH_FIRST), DRV_OK);
        ASSERT_EQ(TerminateSession(app), DRV_OK);
        // The phone sent nothing of its own in them, so it moved its anchor on for none.
        EXPECT_EQ(committed_contacts_anchor(), anchor);

        // The next change read agrees on the anchor and brings the user's edit alone: the add and
        // the delete from here are the manager's own, which the phone mapped and confirmed, and
        // which would come back as a contact stored twice and a deletion sent again.
        StoreInfoRecord next {};
        std::strcpy(next.anchorOut, anchor.c_str());
        ASSERT_EQ(start_sync(app, pluvo, &next), DRV_OK);
        ASSERT_EQ(ReadSyncChanges(app, &next, nullptr, nullptr, nullptr), DRV_OK);
        EXPECT_EQ(next.flag, 0);
        std::multiset<int> changes;
        bool edit_seen = false;
        for (int index = 1; index <= next.count; ++index) {
            int item = index;
            WCHAR path[MAX_PATH] = {};
            char luid[260] = {};
            int change = 0;
            ASSERT_EQ(SyncGetUpdate(app, SYNC_KIND_CONTACTS, &item, path, luid, &change), DRV_OK);
            changes.insert(change);
            if (change != UPDATE_DELETED) {
                auto text = read_file(path);
                edit_seen = edit_seen || (text && text->find("+4955544433") != std::string::npos);
            }
        }
        EXPECT_EQ(changes, (std::multiset<int> { UPDATE_REPLACED }));
        EXPECT_TRUE(edit_seen);
        ASSERT_EQ(TerminateSession(app), DRV_OK);
        ASSERT_EQ(committed_contacts_anchor(), next.anchorOut);

        // An add whose session the next start finishes leaves them too, and is no change of the
        // phone's either.
        int later = 0;
        ASSERT_EQ(AddItem(app, SYNC_KIND_CONTACTS, write_temp(u"given.vcf", contact_text("Later Here", "+4970001")).c_str(), &later, BATCH_FIRST),
            DRV_OK);
        StoreInfoRecord after {};
        std::strcpy(after.anchorOut, next.anchorOut);
        ASSERT_EQ(start_sync(app, pluvo, &after), DRV_OK);
        ASSERT_EQ(ReadSyncChanges(app, &after, nullptr, nullptr, nullptr), DRV_OK);
        EXPECT_EQ(after.flag, 0);
        EXPECT_EQ(after.count, 0);
        ASSERT_EQ(TerminateSession(app), DRV_OK);
    });
}

// The phone keeps the Next of every session it committed as its Last. A change read agrees with it
// (flag 0, nothing sent again) after a full read, which the phone committed at the read's finish,
// whatever anchor the manager kept from before.
TEST_F(ItemOperationTest, AChangeReadAfterAFullReadAgreesWithThePhoneAndBringsOnlyWhatChangedSince)
{
    on_5500_of_each_build([&](CSyncEngineApp& app, bool pluvo) {
        struct Records {
            StoreInfoRecord contacts {};
            StoreInfoRecord calendar {};
            StoreInfoRecord todo {};
        };
        // A sync start and change read of both stores with the anchors the last one gave.
        auto change_read = [&](Records& records, const Records* before) {
            if (before) {
                std::strcpy(records.contacts.anchorOut, before->contacts.anchorOut);
                std::strcpy(records.calendar.anchorOut, before->calendar.anchorOut);
                std::strcpy(records.todo.anchorOut, before->todo.anchorOut);
            }
            // The anchors are the phone's time in seconds: each session in a second of its own.
            Sleep(2000);
            ASSERT_EQ(start_sync(app, pluvo, &records.contacts, &records.calendar, &records.todo), DRV_OK);
            ASSERT_EQ(ReadSyncChanges(app, &records.contacts, &records.calendar, &records.todo, nullptr), DRV_OK);
            ASSERT_EQ(TerminateSession(app), DRV_OK);
        };
        int contacts = 0;
        int events = 0;
        int todos = 0;
        ASSERT_EQ(ReadWholeStore(app, SYNC_KIND_CONTACTS, &contacts, nullptr), DRV_OK);
        ASSERT_EQ(contacts, static_cast<int>(phone_data().contacts.size()));
        Sleep(2000);
        ASSERT_EQ(ReadWholeStore(app, SYNC_KIND_CALENDAR, &events, &todos), DRV_OK);
        ASSERT_GT(events + todos, 0);

        // The manager holds no anchor of the phone yet: the reads stand for it.
        Records first;
        change_read(first, nullptr);
        for (auto* record : { &first.contacts, &first.calendar, &first.todo }) {
            EXPECT_EQ(record->flag, 0);
            EXPECT_EQ(record->count, 0);
            EXPECT_NE(record->anchorOut[0], 0);
        }

        // What the handset's user does afterwards comes alone; a read right after brings nothing.
        ASSERT_EQ(phones().edit_item(m_phone, SyncmlKind::Contact, SyncmlStores::Operation::Add, u"Nora Added", u"+4911122233"),
            PhoneError::None);
        Records second;
        change_read(second, &first);
        EXPECT_EQ(second.contacts.flag, 0);
        EXPECT_EQ(second.contacts.count, 1);
        EXPECT_EQ(second.calendar.flag, 0);
        EXPECT_EQ(second.calendar.count, 0);
        Records third;
        change_read(third, &second);
        EXPECT_EQ(third.contacts.flag, 0);
        EXPECT_EQ(third.contacts.count, 0);
        EXPECT_EQ(third.calendar.flag, 0);
        EXPECT_EQ(third.calendar.count, 0);
    });
}

// Pluvo's S40 end finishes a single-item session whole: the phone commits it and moves its anchor
// on. The next change read still agrees with it (flag 0) and brings at most what the phone counts
// as changed since; one right after brings nothing. An S40 end the phone never got moves nothing.
TEST_F(ItemOperationTest, ASessionPluvosS40EndFinishedLeavesTheNextChangeReadAgreeingWithThePhone)
{
    on_phone(u"5500", true, [&](CSyncEngineApp& app) {
        std::string anchor;
        auto change_read = [&] { return pluvo_contacts_change_read(app, anchor); };
        // A first, slow read gives the manager the phone's anchor.
        EXPECT_EQ(change_read().flag, 1);
        ASSERT_EQ(committed_contacts_anchor(), anchor);

        auto luid = [&](std::u16string_view number) {
            for (auto& contact : phone_data().contacts) {
                if (contact.has_number(number))
                    return contact.location;
            }
            return std::string();
        };
        struct Write {
            const char* what;
            std::function<int()> run;
        };
        const Write writes[] = {
            { "add",
                [&] {
                    int number = 0;
                    return AddItem(app, SYNC_KIND_CONTACTS, write_temp(u"given.vcf", contact_text("Given;Here", "+4970000")).c_str(), &number,
                        BATCH_FIRST);
                } },
            { "delete", [&] { return DeleteItem(app, SYNC_KIND_CONTACTS, nullptr, luid(u"+4970000").c_str(), BATCH_FIRST); } },
        };
        for (auto& write : writes) {
            SCOPED_TRACE(write.what);
            std::string before = anchor;
            Sleep(2000);
            ASSERT_EQ(write.run(), DRV_OK);
            ASSERT_EQ(TerminateSessionS40(app), DRV_OK);
            ASSERT_NE(committed_contacts_anchor(), before);
            // The phone counts the manager's write, made before it committed, as known.
            StoreInfoRecord next = change_read();
            EXPECT_EQ(next.flag, 0);
            EXPECT_EQ(next.count, 0);
            StoreInfoRecord again = change_read();
            EXPECT_EQ(again.flag, 0);
            EXPECT_EQ(again.count, 0);
        }

        // An S40 end whose frames never reach the phone: the session stays uncommitted, and a plain
        // end later commits nothing either.
        std::string before = committed_contacts_anchor();
        Sleep(2000);
        int number = 0;
        ASSERT_EQ(AddItem(app, SYNC_KIND_CONTACTS, write_temp(u"given.vcf", contact_text("Lost;End", "+4970002")).c_str(), &number, BATCH_FIRST),
            DRV_OK);
        g_real_send = app.m_send;
        app.m_send = limited_send;
        g_frames = 0;
        g_frame_limit = 0;
        EXPECT_EQ(TerminateSessionS40(app), DRV_OK);
        g_frame_limit = -1;
        app.m_send = g_real_send;
        EXPECT_EQ(TerminateSession(app), DRV_OK);
        ASSERT_EQ(committed_contacts_anchor(), before);
        StoreInfoRecord after = change_read();
        EXPECT_EQ(after.flag, 0);
        EXPECT_EQ(after.count, 0);
    });
}

// The handset's user edits the store after a change read; then a Pluvo single-item session, which
// the S40 end finishes whole, lets the phone commit a new anchor and drop its count of that edit.
// The phone's package at that end carried the edit, which the end does not store, so the next
// change read must not agree with the phone: it is a slow one, every item with the edit among
// them, and one right after brings nothing. Also when the session comes on a later connection
// than the change read, where the phone's Alert is answered 508 and it sends its whole store, in
// which no deletion shows.
TEST_F(ItemOperationTest, AHandsetEditBeforeASessionPluvosS40EndFinishedComesWithTheNextChangeRead)
{
    using Operation = SyncmlStores::Operation;
    struct Case {
        const char* what;
        Operation edit;
        bool laterConnection;
    };
    const Case cases[] = {
        { "a contact changed", Operation::Replace, false },
        { "a contact added", Operation::Add, false },
        { "a contact changed, the session on a later connection", Operation::Replace, true },
        // The whole store the phone then sends holds the session's own item alone.
        { "every contact removed, the session on a later connection", Operation::Delete, true },
    };
    const std::u16string edited = u"+4955544433";
    for (auto& each : cases) {
        SCOPED_TRACE(each.what);
        fresh_device();
        std::string anchor;
        auto change_read = [&](CSyncEngineApp& app) { return pluvo_contacts_change_read(app, anchor); };
        auto edit_seen = [&](CSyncEngineApp& app, int count) {
            bool seen = false;
            for (int index = 1; index <= count; ++index) {
                int item = index;
                WCHAR path[MAX_PATH] = {};
                char luid[260] = {};
                int change = 0;
                EXPECT_EQ(SyncGetUpdate(app, SYNC_KIND_CONTACTS, &item, path, luid, &change), DRV_OK);
                auto text = change == UPDATE_DELETED ? std::nullopt : read_file(path);
                seen = seen || (text && text->find(to_utf8(edited)) != std::string::npos);
            }
            return seen;
        };
        // The code the phone's first Alert since the mark, that of its store, was answered with.
        auto store_alert_code = [&](size_t from) {
            for (auto& package : packages_put(from)) {
                const WbxmlElement* body = package.root.find("SyncBody");
                for (auto& child : body ? body->children : std::vector<WbxmlElement> {}) {
                    if (child.name == "Status" && child.text_at("Cmd") == "Alert")
                        return child.text_at("Data");
                }
            }
            return std::string("none");
        };
        auto add_and_read = [&](CSyncEngineApp& app) {
            Sleep(2000);
            size_t from = mark();
            int number = 0;
            ASSERT_EQ(AddItem(app, SYNC_KIND_CONTACTS, write_temp(u"given.vcf", contact_text("Given;Here", "+4970000")).c_str(), &number, BATCH_FIRST),
                DRV_OK);
            ASSERT_EQ(TerminateSessionS40(app), DRV_OK);
            // In step with the change read of this connection the phone is asked for its changes
            // alone; on a new connection the engine knows no anchor of the phone and asks for all.
            EXPECT_EQ(store_alert_code(from), each.laterConnection ? "508" : "200");
            StoreInfoRecord next = change_read(app);
            EXPECT_EQ(next.flag, 1);
            EXPECT_EQ(next.count, static_cast<int>(phone_data().contacts.size()));
            if (each.edit != Operation::Delete) {
                EXPECT_TRUE(edit_seen(app, next.count));
            }
            StoreInfoRecord again = change_read(app);
            EXPECT_EQ(again.flag, 0);
            EXPECT_EQ(again.count, 0);
        };
        connect_phone(u"5500", nokia, [&](Manager&) {
            with_engine(
                true, [&](CSyncEngineApp& app) {
                    EXPECT_EQ(change_read(app).flag, 1);
                    // Agreeing with the phone from here on: flag 0, nothing.
                    StoreInfoRecord agreed = change_read(app);
                    EXPECT_EQ(agreed.flag, 0);
                    EXPECT_EQ(agreed.count, 0);
                    if (each.edit == Operation::Delete) {
                        for (auto& contact : phone_data().contacts)
                            ASSERT_EQ(phones().edit_item(m_phone, SyncmlKind::Contact, each.edit, contact.display_name(), u""), PhoneError::None);
                    } else {
                        std::u16string name = each.edit == Operation::Add ? u"Nora Added" : phone_data().contacts.front().display_name();
                        ASSERT_EQ(phones().edit_item(m_phone, SyncmlKind::Contact, each.edit, name, edited), PhoneError::None);
                    }
                    if (!each.laterConnection)
                        add_and_read(app);
                },
                u"5500");
            if (each.laterConnection)
                with_engine(true, add_and_read, u"5500");
        });
    }
}

TEST_F(ItemOperationTest, TheG608sSeveralItemsToOneAddAreAllKept)
{
    on_phone(u"SGH-G608", false, [&](CSyncEngineApp& app) {
        size_t held = phone_data().contacts.size();
        ASSERT_GE(held, 2u);
        StoreInfoRecord contacts {};
        ASSERT_EQ(InitSyncPIM(app, &contacts, nullptr, nullptr, nullptr, nullptr), DRV_OK);
        ASSERT_EQ(ReadSyncChanges(app, &contacts, nullptr, nullptr, nullptr), DRV_OK);
        EXPECT_EQ(contacts.count, static_cast<int>(held));
        EXPECT_EQ(app.m_contactMap.size(), held);
        EXPECT_EQ(TerminateSession(app), DRV_OK);
    });
}

// The plug-in asks the "SGH-G608" for a slow sync in every change read, so the phone sends its
// whole phonebook even where the anchors agree: the flag must say so, or the manager would take
// the whole phonebook for the phone's changes.
TEST_F(ItemOperationTest, TheG608sChangeReadIsSlowEveryTimeAndItsFlagSaysSo)
{
    on_phone(u"SGH-G608", false, [&](CSyncEngineApp& app) {
        int held = static_cast<int>(phone_data().contacts.size());
        StoreInfoRecord first {};
        ASSERT_EQ(InitSyncPIM(app, &first, nullptr, nullptr, nullptr, nullptr), DRV_OK);
        ASSERT_EQ(ReadSyncChanges(app, &first, nullptr, nullptr, nullptr), DRV_OK);
        ASSERT_EQ(TerminateSession(app), DRV_OK);
        std::string anchor = committed_contacts_anchor();
        ASSERT_FALSE(anchor.empty());
        ASSERT_EQ(anchor, first.anchorOut);

        StoreInfoRecord next {};
        std::strcpy(next.anchorOut, anchor.c_str());
        ASSERT_EQ(InitSyncPIM(app, &next, nullptr, nullptr, nullptr, nullptr), DRV_OK);
        ASSERT_EQ(ReadSyncChanges(app, &next, nullptr, nullptr, nullptr), DRV_OK);
        EXPECT_EQ(next.count, held);
        EXPECT_EQ(next.flag, 1);
        EXPECT_EQ(TerminateSession(app), DRV_OK);
    });
}

TEST_F(ItemOperationTest, AChangeReadWithOnlyAToDoRecordFillsOnlyThatRecord)
{
    on_phone(u"SGH-G608", false, [&](CSyncEngineApp& app) {
        StoreInfoRecord calendar {};
        StoreInfoRecord todo {};
        ASSERT_EQ(InitSyncPIM(app, nullptr, &calendar, &todo, nullptr, nullptr), DRV_OK);
        StoreInfoRecord untouched {};
        std::memset(&untouched, 0x5A, sizeof(untouched));
        StoreInfoRecord calendar_copy = untouched;
        todo.count = -1;
        ASSERT_EQ(ReadSyncChanges(app, nullptr, nullptr, &todo, nullptr), DRV_OK);
        EXPECT_EQ(todo.count, static_cast<int>(phone_data().todos.size()));
        EXPECT_STREQ(todo.remoteStore, "TASKS");
        EXPECT_STREQ(todo.anchorOut, app.m_todoPhoneNext);
        EXPECT_EQ(std::memcmp(&calendar_copy, &untouched, sizeof(untouched)), 0);
        EXPECT_EQ(TerminateSession(app), DRV_OK);
    });
}

TEST_F(ItemOperationTest, AddsNumberTheirItemsAndThePhonesMapMovesTheFileIntoTheItemFolder)
{
    for (auto [build, pluvo] : both_builds) {
        SCOPED_TRACE(build);
        fresh_device();
        on_phone(model_of(pluvo), pluvo, [&](CSyncEngineApp& app) {
            size_t held = phone_data().contacts.size();
            std::vector<int> numbers;
            for (int i = 0; i < 2; ++i) {
                std::string text = contact_text("Added" + std::to_string(i), "+4970000" + std::to_string(i));
                std::u16string given = write_temp(u"given.vcf", text);
                // A contact's number is the counter's, whatever was given.
                int number = 9;
                ASSERT_EQ(AddItem(app, SYNC_KIND_CONTACTS, given.c_str(), &number, BATCH_FIRST), DRV_OK);
                numbers.push_back(number);
                EXPECT_FALSE(file_exists(given));
                EXPECT_EQ(read_file(item_path(number, u".vcf")), text);
                char luid[260] = {};
                EXPECT_EQ(SyncGetItemLuid(app, SYNC_KIND_CONTACTS, number, luid), DRV_OK);
            }
            // Orbsync's contacts counter moves on by two.
            EXPECT_EQ(numbers[1] - numbers[0], pluvo ? 1 : 2);
            auto contacts = phone_data().contacts;
            EXPECT_EQ(contacts.size(), held + 2);
            EXPECT_TRUE(std::any_of(contacts.begin(), contacts.end(), [](auto& c) { return c.has_number(u"+49700001"); }));

            // A calendar entry keeps a number given, and takes the counter for 0 (in a calendar
            // session: the contacts session took no calendar entry).
            ASSERT_EQ(TerminateSession(app), DRV_OK);
            int counter = app.m_nextCalendarNumber;
            int five = 5;
            ASSERT_EQ(AddItem(app, SYNC_KIND_CALENDAR, write_temp(u"e.vcs", event_text("Five")).c_str(), &five, BATCH_NEXT), DRV_OK);
            EXPECT_EQ(five, 5);
            EXPECT_EQ(app.m_nextCalendarNumber, counter);
            EXPECT_TRUE(file_exists(item_path(5, u".vcs")));
            int zero = 0;
            ASSERT_EQ(AddItem(app, SYNC_KIND_CALENDAR, write_temp(u"e.vcs", event_text("Zero")).c_str(), &zero, BATCH_NEXT), DRV_OK);
            EXPECT_EQ(zero, counter);
            EXPECT_EQ(app.m_nextCalendarNumber, counter + 1);
            EXPECT_EQ(TerminateSession(app), DRV_OK);
        });
    }
}

TEST_F(ItemOperationTest, AnAddThePhoneDidNotMapGives37And26OnlyForAnAddRefusedAsFull)
{
    struct Case {
        const char* what;
        int kind;
        std::string text;
        int number;
        bool full;
        int result;
    };
    const Case cases[] = {
        { "a full store (420)", SYNC_KIND_CONTACTS, contact_text("Full", "+491"), 0, true, DRV_FULL },
        // Its Status names the item 420 in its references: no store full for that.
        { "420 only as the item's number", SYNC_KIND_CALENDAR, "not an item", 420, false, DRV_BAD_ARGUMENT },
        { "an item the phone refuses (415)", SYNC_KIND_CONTACTS, "BEGIN:VCARD\r\nEND:VCARD\r\n", 0, false, DRV_BAD_ARGUMENT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_device();
        on_phone(
            u"SGH-G608", false,
            [&](CSyncEngineApp& app) {
                std::u16string given = write_temp(u"given.item", c.text);
                int number = c.number;
                EXPECT_EQ(AddItem(app, c.kind, given.c_str(), &number, BATCH_FIRST), c.result);
                EXPECT_TRUE(ItemKindOf(app, c.kind).map.empty());
                // Once the session is open the given file goes, taken or not.
                EXPECT_FALSE(file_exists(given));
                EXPECT_EQ(TerminateSession(app), DRV_OK);
            },
            [&] {
                if (c.full) {
                    ASSERT_EQ(phones().set_syncml(samsung, "capacity", std::to_string(phones().phone(samsung)->contacts.size())), PhoneError::None);
                }
            });
    }
}

TEST_F(ItemOperationTest, AnAddOfTheItemsOwnFileInTheItemFolderKeepsIt)
{
    on_phone(u"SGH-G608", false, [&](CSyncEngineApp& app) {
        // The counter gives 1: the manager hands the file that is already item 1's.
        std::string text = contact_text("Own", "+4955");
        write_temp(u"1.vcf", text);
        int number = 0;
        ASSERT_EQ(AddItem(app, SYNC_KIND_CONTACTS, u"Temp\\1.vcf", &number, BATCH_FIRST), DRV_OK);
        EXPECT_EQ(number, 1);
        EXPECT_EQ(read_file(item_path(1, u".vcf")), text);
        EXPECT_EQ(TerminateSession(app), DRV_OK);
    });
}

TEST_F(ItemOperationTest, AnAddKeepsTheFileWhenTheSessionCannotOpenAndReturnsTheStoreAlertsFailure)
{
    on_phone(u"SGH-G608", false, [&](CSyncEngineApp& app) {
        std::u16string given = write_temp(u"given.vcf", contact_text("Kept", "+4966"));
        ASSERT_EQ(phones().set_silent(m_phone, 1000), PhoneError::None);
        int number = 0;
        EXPECT_EQ(AddItem(app, SYNC_KIND_CONTACTS, given.c_str(), &number, BATCH_FIRST), DRV_TIMEOUT);
        EXPECT_TRUE(file_exists(given));
        ASSERT_EQ(phones().speak(m_phone), PhoneError::None);

        // The start goes through, the store Alert's exchange times out: 14, not a bad package.
        g_real_send = app.m_send;
        app.m_send = limited_send;
        g_frames = 0;
        g_frame_limit = -1;
        MessageRecord answer {};
        ASSERT_EQ(StartSession(app, &answer, SYNC_STORE_CONTACTS), DRV_OK);
        ReleasePackage(&answer);
        g_frame_limit = g_frames;
        g_frames = 0;
        EXPECT_EQ(OpenItemSession(app, SYNC_KIND_CONTACTS), DRV_TIMEOUT);
        PhonebookEntry entry {};
        std::strcpy(entry.location, "1");
        g_frames = 0;
        EXPECT_EQ(DeleteItem(app, SYNC_KIND_CONTACTS, entry.location, nullptr, BATCH_FIRST), DRV_TIMEOUT);
        EXPECT_EQ(app.m_noSession, 1);
        g_frame_limit = -1;
        app.m_send = g_real_send;
    });
}

TEST_F(ItemOperationTest, AContactAddedInACalendarOnlySessionGoesToAStoreTheSessionLacksAndGives37)
{
    on_phone(u"SGH-G608", false, [&](CSyncEngineApp& app) {
        size_t held = phone_data().contacts.size();
        StoreInfoRecord calendar {};
        StoreInfoRecord todo {};
        ASSERT_EQ(InitSyncPIM(app, nullptr, &calendar, &todo, nullptr, nullptr), DRV_OK);
        int number = 0;
        EXPECT_EQ(AddItem(app, SYNC_KIND_CONTACTS, write_temp(u"c.vcf", contact_text("Lost", "+4977")).c_str(), &number, BATCH_FIRST),
            DRV_BAD_ARGUMENT);
        EXPECT_EQ(phone_data().contacts.size(), held);
        EXPECT_EQ(TerminateSession(app), DRV_OK);
    });
}

TEST_F(ItemOperationTest, DeletesByNumberAndByLuidAreConfirmedBy200And211)
{
    for (auto [build, pluvo] : both_builds) {
        SCOPED_TRACE(build);
        fresh_device();
        on_phone(model_of(pluvo), pluvo, [&](CSyncEngineApp& app) {
            int count = 0;
            ASSERT_EQ(ReadWholeStore(app, SYNC_KIND_CONTACTS, &count, nullptr), DRV_OK);
            ASSERT_GE(count, 2);
            char first[260] = {};
            char second[260] = {};
            ASSERT_EQ(SyncGetItemLuid(app, SYNC_KIND_CONTACTS, 1, first), DRV_OK);
            ASSERT_EQ(SyncGetItemLuid(app, SYNC_KIND_CONTACTS, 2, second), DRV_OK);
            auto held = [&](const char* luid) {
                auto contacts = phone_data().contacts;
                return std::any_of(contacts.begin(), contacts.end(), [&](auto& contact) { return contact.location == luid; });
            };

            PhonebookEntry entry {};
            std::strcpy(entry.location, "1");
            EXPECT_EQ(DeleteItem(app, SYNC_KIND_CONTACTS, entry.location, nullptr, BATCH_FIRST), DRV_OK);
            EXPECT_FALSE(held(first));
            EXPECT_FALSE(app.m_contactMap.count(u"1"));
            EXPECT_FALSE(file_exists(item_path(1, u".vcf")));

            EXPECT_EQ(DeleteItem(app, SYNC_KIND_CONTACTS, nullptr, second, BATCH_NEXT), DRV_OK);
            EXPECT_FALSE(held(second));
            EXPECT_FALSE(app.m_contactMap.count(u"2"));
            // An identifier the phone does not know: 211, a confirmed delete all the same.
            EXPECT_EQ(DeleteItem(app, SYNC_KIND_CONTACTS, nullptr, "no-such-item", BATCH_NEXT), DRV_OK);

            // A number the map lacks: a Sync without commands, and 1.
            size_t from = mark();
            std::strcpy(entry.location, "99");
            EXPECT_EQ(DeleteItem(app, SYNC_KIND_CONTACTS, entry.location, nullptr, BATCH_NEXT), DRV_OK);
            EXPECT_EQ(sync_commands(from), (std::vector<std::string> { "NumberOfChanges 0" }));
            EXPECT_EQ(TerminateSession(app), DRV_OK);
        });
    }
}

TEST_F(ItemOperationTest, ALocationFillingItsHundredBytesIsReadWithinThem)
{
    on_phone(u"SGH-G608", false, [&](CSyncEngineApp& app) {
        struct Case {
            const char* what;
            int kind;
            char* location;
        };
        PhonebookEntry contact;
        CalendarEntry event;
        ToDoEntry todo;
        // Every byte after the location is a digit too.
        std::memset(&contact, '7', sizeof(contact));
        std::memset(&event, '7', sizeof(event));
        std::memset(&todo, '7', sizeof(todo));
        for (const Case& c : { Case { "contact", SYNC_KIND_CONTACTS, contact.location }, Case { "event", SYNC_KIND_CALENDAR, event.location },
                 Case { "to-do", SYNC_KIND_TODO, todo.location } }) {
            SCOPED_TRACE(c.what);
            // An item numbered by the hundred sevens: its Delete goes out by its identifier.
            auto value = std::make_unique<ItemMapValue>();
            std::strcpy(value->luid, "L7");
            ItemKindOf(app, c.kind).map[std::u16string(100, u'7')] = std::move(value);
            size_t from = mark();
            DeleteItem(app, c.kind, c.location, nullptr, BATCH_FIRST);
            std::vector<std::string> targets;
            for (auto& package : packages_put(from)) {
                if (auto* sync = package.root.find("SyncBody/Sync")) {
                    for (auto& command : sync->children) {
                        if (command.name == "Delete")
                            targets.push_back(command.text_at("Item/Target/LocURI"));
                    }
                }
            }
            EXPECT_EQ(targets, (std::vector<std::string> { "L7" }));
        }
        EXPECT_EQ(TerminateSession(app), DRV_OK);
    });
}

TEST_F(ItemOperationTest, ADeleteThatFitsNoPackageEndsWith26)
{
    on_phone(
        u"SGH-G608", false,
        [&](CSyncEngineApp& app) {
            std::string luid(259, 'L');
            EXPECT_EQ(DeleteItem(app, SYNC_KIND_CONTACTS, nullptr, luid.c_str(), BATCH_FIRST), DRV_FULL);
            // The package with the owed answer went, and the session goes on.
            EXPECT_EQ(app.m_noSession, 0);
            EXPECT_GT(app.m_phoneXml.file.length, 0);
            EXPECT_EQ(TerminateSession(app), DRV_OK);
        },
        [&] { ASSERT_EQ(phones().set_syncml(samsung, "max-msg-size", "400"), PhoneError::None); });
}

TEST_F(ItemOperationTest, PluvoRetriesAFailedContactAddFiveTimesASecondApartWithAFreshNumberEachRun)
{
    on_phone(u"5500", true, [&](CSyncEngineApp& app) {
        std::u16string given = write_temp(u"given.vcf", "not a contact");
        int number = 0;
        DWORD before = GetTickCount();
        EXPECT_EQ(AddItem(app, SYNC_KIND_CONTACTS, given.c_str(), &number, BATCH_FIRST), DRV_BAD_ARGUMENT);
        DWORD elapsed = GetTickCount() - before;
        EXPECT_GE(elapsed, 5000u);
        EXPECT_LT(elapsed, 6000u);
        EXPECT_EQ(number, 6);
        EXPECT_EQ(app.m_nextContactNumber, 7);
        EXPECT_FALSE(file_exists(given));
        // Argument errors come back at once, and leave the file.
        std::u16string kept = write_temp(u"kept.vcf", "x");
        EXPECT_EQ(AddItem(app, SYNC_KIND_CONTACTS, kept.c_str(), nullptr, BATCH_FIRST), DRV_BAD_ARGUMENT);
        EXPECT_TRUE(file_exists(kept));
        EXPECT_EQ(TerminateSession(app), DRV_OK);
    });
}

TEST_F(ItemOperationTest, PluvoRetriesTheContactDeleteByNumberAndNotItsSisters)
{
    on_phone(u"5500", true, [&](CSyncEngineApp& app) {
        StoreInfoRecord calendar {};
        ASSERT_EQ(PluvoInitSyncPIM(app, nullptr, &calendar, nullptr), DRV_OK);
        auto value = [] {
            auto made = std::make_unique<ItemMapValue>();
            std::strcpy(made->luid, "L1");
            std::strcpy(made->number, "1");
            return made;
        };
        app.m_contactMap[u"1"] = value();
        app.m_calendarMap[u"1"] = value();
        struct Case {
            const char* what;
            int kind;
            const char* location;
            const char* luid;
            size_t deletes;
        };
        for (const Case& c : { Case { "DeleteMemory", SYNC_KIND_CONTACTS, "1", nullptr, 6 }, Case { "DeleteMemoryEx", SYNC_KIND_CONTACTS, nullptr, "L1", 1 },
                 Case { "DelCalendar", SYNC_KIND_CALENDAR, "1", nullptr, 1 } }) {
            SCOPED_TRACE(c.what);
            // Stores the phone does not know (the phone's Alerts name its own only once): it
            // answers every Delete 404, so the item stays.
            for (char* name : { app.m_contactsLocalStore, app.m_contactsRemoteStore, app.m_calendarLocalStore, app.m_calendarRemoteStore })
                std::strcpy(name, "Nowhere");
            size_t from = mark();
            DWORD before = GetTickCount();
            EXPECT_EQ(DeleteItem(app, c.kind, c.location, c.luid, BATCH_FIRST), DRV_BAD_ARGUMENT);
            DWORD elapsed = GetTickCount() - before;
            EXPECT_EQ(sync_commands(from), std::vector<std::string>(c.deletes, "Delete"));
            EXPECT_GE(elapsed, (c.deletes - 1) * 1000);
            EXPECT_LT(elapsed, (c.deletes - 1) * 1000 + 1000);
        }
        EXPECT_EQ(TerminateSession(app), DRV_OK);
    });
}

TEST_F(ItemOperationTest, PluvoAddsAnSmsWithItsFolderAndMarkAndThePhoneFilesItInThatBox)
{
    struct Case {
        const char* folder;
        int sent;
        // What the Add's item carries.
        std::string target_prefix;
        std::string mark;
        std::string target_parent;
        bool received;
    };
    const Case cases[] = {
        { "./sent/", 1, "./sent/", "send", "", false },
        { "inbox", 0, "", "", "inbox", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        fresh_device();
        on_phone(u"5500", true, [&](CSyncEngineApp& app) {
            size_t held = phone_data().messages.size();
            std::u16string given = write_temp(u"given.vSMS", sms_text("+4912340", std::string("Box ") + c.folder));
            int number = 0;
            size_t from = mark();
            ASSERT_EQ(AddSms(app, given.c_str(), &number, c.folder, c.sent), DRV_OK);
            EXPECT_FALSE(file_exists(given));
            EXPECT_TRUE(file_exists(item_path(number, u".vSMS")));
            size_t adds = 0;
            for (auto& package : packages_put(from)) {
                if (package.root.find("SyncBody/Sync/Add")) {
                    ++adds;
                    const WbxmlElement& found = *package.root.find("SyncBody/Sync/Add");
                    EXPECT_EQ(found.text_at("Meta/Type"), "text/x-vMessage");
                    EXPECT_EQ(found.text_at("Item/Target/LocURI"), c.target_prefix + std::to_string(number));
                    EXPECT_EQ(found.text_at("Item/Meta/Mark"), c.mark);
                    EXPECT_EQ(found.text_at("Item/TargetParent/LocURI"), c.target_parent);
                }
            }
            EXPECT_EQ(adds, 1u);
            auto messages = phone_data().messages;
            ASSERT_EQ(messages.size(), held + 1);
            auto added = std::find_if(messages.begin(), messages.end(), [&](auto& m) { return m.text == to_utf16(std::string("Box ") + c.folder); });
            ASSERT_NE(added, messages.end());
            EXPECT_EQ(added->received, c.received);
            EXPECT_EQ(TerminateSession(app), DRV_OK);
        });
    }
}

TEST_F(ItemOperationTest, ASentSmsPausesThirtySecondsOnAFiveThousandFiveHundredOnly)
{
    struct Case {
        std::u16string model;
        int sent;
        DWORD pause;
    };
    const Case cases[] = { { u"5500", 1, 30000 }, { u"5500", 0, 0 }, { u"5500 sport", 1, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(to_utf8(c.model) + (c.sent ? " sent" : " read"));
        fresh_device();
        on_phone(u"5500", true, [&](CSyncEngineApp& app) {
            // The manager's record of the phone, as PLUVO_InitialiseEx keeps it.
            PhoneInfoRecord record {};
            WriteRecordText(record.model, c.model);
            app.m_phoneInfo = &record;
            // A session already open: the add's own exchanges only.
            int count = 0;
            ASSERT_EQ(ReadWholeStore(app, SYNC_KIND_SMS, &count, nullptr), DRV_OK);
            std::u16string given = write_temp(u"given.vSMS", sms_text("+4912341", "Pause"));
            int number = 0;
            DWORD before = GetTickCount();
            ASSERT_EQ(AddSms(app, given.c_str(), &number, "./sent/", c.sent), DRV_OK);
            DWORD elapsed = GetTickCount() - before;
            EXPECT_GE(elapsed, c.pause);
            EXPECT_LT(elapsed, c.pause + 1000);
            EXPECT_EQ(TerminateSession(app), DRV_OK);
            app.m_phoneInfo = nullptr;
        });
    }
}

TEST_F(ItemOperationTest, PluvoDeletesTheSmsWhoseNumberTheRecordHoldsAtByte560)
{
    on_phone(u"5500", true, [&](CSyncEngineApp& app) {
        int count = 0;
        ASSERT_EQ(ReadWholeStore(app, SYNC_KIND_SMS, &count, nullptr), DRV_OK);
        ASSERT_GE(count, 1);
        size_t held = phone_data().messages.size();
        auto record_for = [](int32_t number) {
            auto record = std::make_unique<SmsRecord>();
            std::memset(record.get(), 0, sizeof(SmsRecord));
            std::memcpy(reinterpret_cast<BYTE*>(record.get()) + 560, &number, sizeof(number));
            return record;
        };
        EXPECT_EQ(DeleteSms(app, record_for(1).get()), DRV_OK);
        EXPECT_EQ(phone_data().messages.size(), held - 1);
        EXPECT_FALSE(app.m_smsMap.count(u"1"));
        // An unknown number: a Sync without commands gives 1, so no run again.
        size_t from = mark();
        DWORD before = GetTickCount();
        EXPECT_EQ(DeleteSms(app, record_for(99).get()), DRV_OK);
        EXPECT_LT(GetTickCount() - before, 1000u);
        EXPECT_EQ(sync_commands(from), (std::vector<std::string> { "NumberOfChanges 0" }));
        EXPECT_EQ(DeleteSms(app, nullptr), DRV_BAD_ARGUMENT);
        EXPECT_EQ(TerminateSession(app), DRV_OK);
    });
}

// The exports in the plug-ins: null records and identifiers give 37 before anything is sent,
// phase 3 gives 1.
TEST_F(ItemOperationTest, TheItemExportsRefuseNullArgumentsAndSendNothing)
{
    ASSERT_TRUE(run_program(program, [&] {
        HMODULE orbsync = LoadLibrary(u"\\NAND\\App\\BT\\Orbsync.dll");
        HMODULE pluvo = LoadLibrary(u"\\NAND\\App\\BT\\Pluvo.dll");
        ASSERT_TRUE(orbsync && pluvo);
        for (auto [module, prefix] : { std::pair { orbsync, std::string("Orbsync_") }, std::pair { pluvo, std::string("PLUVO_") } }) {
            SCOPED_TRACE(prefix);
            auto find = [&](const char* name) {
                FARPROC found = GetProcAddress(module, (prefix + name).c_str());
                EXPECT_TRUE(found) << name;
                return found;
            };
            for (const char* name : { "DeleteMemory", "DelCalendar", "DelToDo" }) {
                auto remove = reinterpret_cast<int (*)(void*, int)>(find(name));
                EXPECT_EQ(remove(nullptr, BATCH_FIRST), DRV_BAD_ARGUMENT) << name;
                EXPECT_EQ(remove(nullptr, BATCH_NEXT), DRV_BAD_ARGUMENT) << name;
                EXPECT_EQ(remove(nullptr, BATCH_END), DRV_OK) << name;
            }
            for (const char* name : { "DeleteMemoryEx", "DelCalendarEx", "DelToDoEx" }) {
                auto remove = reinterpret_cast<int (*)(int, int, const char*)>(find(name));
                EXPECT_EQ(remove(0, BATCH_FIRST, nullptr), DRV_BAD_ARGUMENT) << name;
                EXPECT_EQ(remove(0, BATCH_NEXT, ""), DRV_BAD_ARGUMENT) << name;
            }
            for (const char* name : { "SetMemory", "AddCalendar", "AddToDo" }) {
                auto add = reinterpret_cast<int (*)(const WCHAR*, int*, int)>(find(name));
                int number = 0;
                EXPECT_EQ(add(nullptr, &number, BATCH_END), DRV_OK) << name;
                EXPECT_EQ(add(nullptr, &number, BATCH_FIRST), DRV_BAD_ARGUMENT) << name;
                EXPECT_EQ(add(u"\\Temp\\x.vcf", nullptr, BATCH_FIRST), DRV_BAD_ARGUMENT) << name;
            }
        }
        int number = 0;
        EXPECT_EQ(reinterpret_cast<int (*)(SmsRecord*)>(GetProcAddress(pluvo, "PLUVO_DeleteSMS"))(nullptr), DRV_BAD_ARGUMENT);
        auto add_sms = reinterpret_cast<int (*)(const WCHAR*, int*, const char*, int)>(GetProcAddress(pluvo, "PLUVO_AddSMS"));
        EXPECT_EQ(add_sms(u"\\Temp\\x.vSMS", nullptr, "inbox", 0), DRV_BAD_ARGUMENT);
        number = -1;
        EXPECT_EQ(add_sms(u"\\Temp\\x.vSMS", &number, "inbox", 0), DRV_BAD_ARGUMENT);
        FreeLibrary(pluvo);
        FreeLibrary(orbsync);
    }));
    EXPECT_TRUE(record().frames().empty());
}
