/*
 * Tests of SyncmlSession, the phone's side of a SyncML conversation. Each server package is built
 * as a tree with the small helpers and encoded with the phone's own codec. It is then passed to
 * `session.answer` with the phone data and the fixture's clock, and the answer is decoded into
 * `reply`. `statuses`, `commands` and `changes` read that reply, so each send overwrites what the
 * previous one left. The phone data, the session and `msg_id` carry over from send to send, which
 * lets a test run whole sessions in order. Tests that loop over cases reset the model and the
 * session at the start of each case.
 */
#include "libraries/vobject/SyncmlItems.h"
#include "platform/include/kernel/WideText.h"
#include "world/phones/data/HandsetModels.h"
#include "world/phones/syncml/SyncmlSession.h"
#include "world/phones/syncml/SyncmlStores.h"
#include "world/phones/syncml/SyncmlWbxml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

using namespace kivo;

namespace {

// Server packages are written as SyncML trees and encoded with the phone's own codec; the phone's
// answers are decoded with it and read as trees, so the tests read as the packages do.

WbxmlElement node(std::string name, std::vector<WbxmlElement> children = {}, WbxmlPage page = WbxmlPage::SyncML)
{
    // A bare element on the SyncML page unless told otherwise. Its content stays None, so it
    // carries only children.
    WbxmlElement element;
    element.page = page;
    element.name = std::move(name);
    element.children = std::move(children);
    return element;
}

WbxmlElement text(std::string name, std::string value, WbxmlPage page = WbxmlPage::SyncML)
{
    // An element whose content is Text, so the encoder writes its value as an inline string.
    auto element = node(std::move(name), {}, page);
    element.content = WbxmlContent::Text;
    element.text = std::move(value);
    return element;
}

WbxmlElement uri(std::string name, std::string locuri)
{
    return node(std::move(name), { text("LocURI", std::move(locuri)) });
}

WbxmlElement meta_type(std::string type)
{
    // Type goes on the MetInf page inside a Meta element on the SyncML page. This gives the
    // encoder a page switch to write.
    return node("Meta", { text("Type", std::move(type), WbxmlPage::MetInf) });
}

// An Alert whose children come in the order CmdID, Data, Item. An empty `target` leaves out
// Target, an empty `type` leaves out Meta, and an empty `code` leaves out Data. Tests use these
// gaps for packages that lack those parts.
WbxmlElement alert(std::string cmd_id, std::string code, std::string target, std::string source, std::string type = {})
{
    auto item = node("Item");
    if (!target.empty())
        item.children.push_back(uri("Target", target));
    item.children.push_back(uri("Source", source));
    if (!type.empty())
        item.children.push_back(meta_type(type));
    auto element = node("Alert", { text("CmdID", cmd_id) });
    if (!code.empty())
        element.children.push_back(text("Data", code));
    element.children.push_back(item);
    return element;
}

WbxmlElement status(std::string cmd_id, std::string cmd_ref, std::string cmd, std::string target_ref, std::string code)
{
    // A Status with MsgRef always "1", whatever message it answers. The session tests never vary
    // it.
    return node("Status", { text("CmdID", cmd_id), text("MsgRef", "1"), text("CmdRef", cmd_ref), text("Cmd", cmd), text("TargetRef", target_ref), text("Data", code) });
}

WbxmlElement add(std::string cmd_id, std::string type, std::string server_id, std::string data)
{
    // The server's Add: the item's Source holds the server's own id ("1001"), which the phone's
    // Map pairs with the place the item takes on the phone.
    return node("Add", { text("CmdID", cmd_id), meta_type(type), node("Item", { uri("Source", server_id), text("Data", data) }) });
}

WbxmlElement remove(std::string cmd_id, std::string luid)
{
    // A Delete names the item by the phone's own id in Target.
    return node("Delete", { text("CmdID", cmd_id), node("Item", { uri("Target", luid) }) });
}

WbxmlElement sync(std::string cmd_id, std::string target, std::vector<WbxmlElement> commands)
{
    // Target and Source both get the same store name.
    auto element = node("Sync", { text("CmdID", cmd_id), uri("Target", target), uri("Source", target) });
    for (auto& command : commands)
        element.children.push_back(std::move(command));
    return element;
}

const std::string vcard_ann = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nTEL;CELL:555 0101\r\nEND:VCARD\r\n";
const std::string vcard_bo = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Chen;Bo\r\nTEL;HOME:555 0202\r\nEND:VCARD\r\n";

// One Status of the phone's reply, read from its Cmd, CmdRef, Data and SourceRef children. A
// missing child gives an empty string.
struct Entry {
    std::string cmd;
    std::string cmd_ref;
    std::string code;
    std::string source_ref;
};

class SyncmlSessionTest : public ::testing::Test {
protected:
    void use_model(std::u16string model)
    {
        // The optional is dereferenced, so the test needs a model that HandsetModels knows. The
        // phone data is replaced completely, which drops anchors and edits from earlier cases.
        phone = *HandsetModels::phone_of({ u"Test phone", 0x001A2B3C4D5E, std::move(model), {}, u"356000000000001" });
    }

    // Sends one server package and keeps the phone's answer.
    const WbxmlElement& send(std::vector<WbxmlElement> commands, bool final = true, std::vector<WbxmlElement> header_extra = {})
    {
        WbxmlDocument document;
        document.root = node("SyncML");
        // MsgID counts up from 1 with every send. Target is the phone's own IMEI, the same one the
        // fixture gives to the model.
        auto header = node("SyncHdr", { text("VerDTD", "1.1"), text("VerProto", "SyncML/1.1"), text("SessionID", "1"), text("MsgID", std::to_string(++msg_id)), uri("Target", "IMEI:356000000000001"), uri("Source", "PC Suite") });
        // Extra header children, such as Cred, go after Source.
        for (auto& extra : header_extra)
            header.children.push_back(std::move(extra));
        document.root.children.push_back(std::move(header));
        auto body = node("SyncBody", std::move(commands));
        // Without Final the package is unfinished, and the phone answers as to one message of a
        // longer package.
        if (final)
            body.children.push_back(node("Final"));
        document.root.children.push_back(std::move(body));
        auto bytes = SyncmlWbxml::encode(document);
        EXPECT_TRUE(bytes);
        auto answer = session.answer(*bytes, phone, now);
        EXPECT_TRUE(answer);
        // The size of the encoded answer, which the tests compare with the phone's MaxMsgSize
        // setting.
        last_size = answer->package.size();
        auto decoded = SyncmlWbxml::decode(answer->package);
        EXPECT_TRUE(decoded);
        // The returned reference is the fixture's `reply`, so the next send overwrites it.
        reply = decoded->root;
        return reply;
    }

    // The reply must have a SyncBody, because the child is dereferenced without a check.
    const WbxmlElement& body() const { return *reply.child("SyncBody"); }
    bool final() const { return body().child("Final") != nullptr; }

    std::vector<Entry> statuses() const
    {
        std::vector<Entry> entries;
        for (auto& command : body().children) {
            if (command.name == "Status")
                entries.push_back({ command.text_at("Cmd"), command.text_at("CmdRef"), command.text_at("Data"), command.text_at("SourceRef") });
        }
        return entries;
    }

    std::vector<const WbxmlElement*> commands(std::string_view name) const
    {
        std::vector<const WbxmlElement*> found;
        for (auto& command : body().children) {
            if (command.name == name)
                found.push_back(&command);
        }
        return found;
    }

    // The phone's changes in its Syncs: "Add 1", "Delete 2" …
    std::vector<std::string> changes() const
    {
        std::vector<std::string> found;
        for (auto* sync : commands("Sync")) {
            for (auto& command : sync->children) {
                for (auto& item : command.children) {
                    if (item.name == "Item")
                        found.push_back(command.name + " " + item.text_at("Source/LocURI"));
                }
            }
        }
        return found;
    }

    void open_contacts(std::string code = "206")
    {
        send({ alert("1", code, "CONTACTS", "CONTACTS", "text/x-vcard") });
    }

    // The server's answer to the phone's Alerts, with Final: the phone's changes follow.
    void accept_alerts(std::string code = "200")
    {
        std::vector<WbxmlElement> answers;
        // All the answers share CmdID "1". The phone's reply is read only for its own commands.
        for (auto* own : commands("Alert"))
            answers.push_back(status("1", own->text_at("CmdID"), "Alert", own->text_at("Item/Source/LocURI"), code));
        send(std::move(answers));
    }

    PhoneData phone;
    SyncmlSession session;
    PhoneTime now { 2026, 12, 13, 10, 0, 0 };
    WbxmlElement reply;
    size_t last_size = 0;
    int msg_id = 0;
};

TEST_F(SyncmlSessionTest, TheSessionStartGetsAnAlertPerStoreAndTheDeviceInformation)
{
    use_model(u"5500");
    // Pluvo's start: an Alert per store without its Target, and a Get of the device information.
    send({ alert("1", "206", "", "Contacts", "text/x-vcard"), alert("2", "206", "", "Calendar", "text/x-vcalendar"),
        node("Get", { text("CmdID", "3"), meta_type("application/vnd.syncml-devinf+wbxml"), node("Item", { uri("Target", "./devinf11") }) }) });
    auto entries = statuses();
    // Four statuses: the header, the two Alerts and the Get.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].cmd, "SyncHdr");
    EXPECT_EQ(entries[0].code, "200");
    EXPECT_EQ(entries[1].code, "200");
    EXPECT_EQ(entries[3].cmd, "Get");
    ASSERT_EQ(commands("Results").size(), 1u);
    // The device information comes as Results, tied to the Get by CmdRef 3.
    EXPECT_EQ(commands("Results")[0]->text_at("CmdRef"), "3");
    EXPECT_EQ(reply.text_at("SyncHdr/Source/LocURI"), "IMEI:356000000000001");
    EXPECT_FALSE(reply.text_at("SyncHdr/Meta/MaxMsgSize").empty());

    // Never synced with this server: slow (201), its Next anchor alone; Target the server's name.
    auto alerts = commands("Alert");
    ASSERT_EQ(alerts.size(), 2u);
    // No anchor is stored for this server yet, so the phone turns the 206 it was asked for into a
    // slow sync, 201.
    EXPECT_EQ(alerts[0]->text_at("Data"), "201");
    // The server's Alert had no Target, so the phone takes the store name from the server's
    // Source.
    EXPECT_EQ(alerts[0]->text_at("Item/Target/LocURI"), "Contacts");
    EXPECT_EQ(alerts[1]->text_at("Item/Source/LocURI"), "Calendar");
    EXPECT_EQ(alerts[0]->find("Item/Meta/Anchor/Last"), nullptr);
    EXPECT_EQ(alerts[0]->text_at("Item/Meta/Anchor/Next"), "20261213T100000Z");

    ASSERT_EQ(commands("Put").size(), 1u);
    auto* info = commands("Put")[0]->find("Item/Data/DevInf");
    ASSERT_NE(info, nullptr);
    std::vector<std::pair<std::string, std::string>> stores;
    for (auto& store : info->children) {
        if (store.name == "DataStore")
            stores.emplace_back(store.text_at("SourceRef"), store.text_at("DSMem/MaxID"));
    }
    // The phone lists SMS in its device information too, although only Contacts and Calendar were
    // alerted.
    EXPECT_EQ(stores, (std::vector<std::pair<std::string, std::string>> { { "Contacts", "500" }, { "Calendar", "500" }, { "SMS", "500" } }));
    EXPECT_TRUE(final());
}

TEST_F(SyncmlSessionTest, ASlowSyncSendsEveryItemAndATwoWaySyncOnlyTheChangesSinceTheAnchor)
{
    use_model(u"5500");
    open_contacts("201");
    accept_alerts();
    // The model starts with three contacts, and the slow sync sends each of them as an Add.
    EXPECT_EQ(changes(), (std::vector<std::string> { "Add 1", "Add 2", "Add 3" }));
    EXPECT_TRUE(final());
    // A Sync status in a package with Final commits the anchor under the server's name from the
    // header Source, and its Last becomes the Next that was sent.
    send({ status("1", "1", "Sync", "Contacts", "200") });
    ASSERT_EQ(phone.syncml.anchors.size(), 1u);
    auto committed = phone.syncml.anchors[0];
    EXPECT_EQ(committed.server, "PC Suite");
    EXPECT_EQ(committed.last, "20261213T100000Z");

    // Between sessions the phone loses one contact and gains one.
    SyncmlStores stores(phone, now);
    ASSERT_EQ(stores.remove("Contacts", "2"), SyncmlStores::Outcome::Deleted);
    std::string luid;
    ASSERT_EQ(stores.add("Contacts", vcard_ann, &luid), SyncmlStores::Outcome::Added);

    // One hour later the new Next anchor differs from the stored Last, so the two-way Alert
    // carries both.
    now.hour = 11;
    open_contacts();
    auto alerts = commands("Alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->text_at("Data"), "200");
    EXPECT_EQ(alerts[0]->text_at("Item/Meta/Anchor/Last"), "20261213T100000Z");
    EXPECT_EQ(alerts[0]->text_at("Item/Meta/Anchor/Next"), "20261213T110000Z");
    accept_alerts();
    // Only the changes since the anchor go: the contact added between the sessions, then the
    // deletion of contact 2.
    EXPECT_EQ(changes(), (std::vector<std::string> { "Add " + luid, "Delete 2" }));

    // The server's 508 for the Alert makes the same session slow.
    open_contacts();
    accept_alerts("508");
    // After the 508 the same session sends every contact again: contacts 1 and 3 and the added
    // one, three in all.
    EXPECT_EQ(changes().size(), 3u);
}

TEST_F(SyncmlSessionTest, ServerChangesGetStatusesAndAMapInTheSameAnswer)
{
    use_model(u"5500");
    open_contacts();
    accept_alerts();
    // The capacity is set after the Alerts, so it only limits what the server's Sync adds.
    phone.syncml.settings.capacity = 4;
    send({ sync("5", "./Contacts", { add("6", "text/x-vcard", "1001", vcard_ann), remove("7", "3"), remove("8", "99"), add("9", "text/x-vcard", "1002", vcard_bo), add("10", "text/x-vcard", "1003", vcard_bo) }) }, false);
    auto entries = statuses();
    std::vector<std::string> codes;
    for (auto& entry : entries)
        codes.push_back(entry.cmd + " " + entry.code);
    // Three contacts, one deleted, two added: the fifth fills the store.
    EXPECT_EQ(codes, (std::vector<std::string> { "SyncHdr 200", "Sync 200", "Add 201", "Delete 200", "Delete 211", "Add 201", "Add 420" }));
    auto maps = commands("Map");
    ASSERT_EQ(maps.size(), 1u);
    std::vector<std::string> mapped;
    for (auto& item : maps[0]->children) {
        if (item.name == "MapItem")
            mapped.push_back(item.text_at("Target/LocURI") + "->" + item.text_at("Source/LocURI"));
    }
    // Only the Adds that succeeded are mapped, each server id to the phone id it was given. Place
    // 4 is the first free number after 3, and place 5 follows it.
    EXPECT_EQ(mapped, (std::vector<std::string> { "1001->4", "1002->5" }));
    ASSERT_EQ(phone.contacts.size(), 4u);
    // The stored order after the edits is 1, 2, 4, 5, so index 2 holds place 4.
    EXPECT_EQ(phone.contacts[2].location, "4");
    EXPECT_EQ(phone.contacts[2].display_name(), u"Ann Lee");
    // Nothing more to say in the server's unfinished package: the phone asks for its next message.
    auto alerts = commands("Alert");
    ASSERT_EQ(alerts.size(), 1u);
    // The server's package had no Final, so the phone sends Alert 222 and leaves out Final itself.
    EXPECT_EQ(alerts[0]->text_at("Data"), "222");
    EXPECT_FALSE(final());
}

TEST_F(SyncmlSessionTest, ChangesSplitAtTheMaxMsgSizeAndAnchorsCommitOnlyAfterAFinalPackage)
{
    use_model(u"SGH-G608");
    // 700 bytes is too small for all three contacts in one message, so the phone must spread its
    // package over several messages.
    phone.syncml.settings.max_msg_size = 700;
    // This model refuses a session start without a credential (see the next test), so the Cred
    // goes in the header.
    send({ alert("1", "206", "CONTACTS", "CONTACTS", "text/x-vcard") }, true, { node("Cred", { text("Data", "a2l2bzpzeW5j") }) });
    accept_alerts();
    std::vector<std::string> sent = changes();
    EXPECT_LE(last_size, 700u);
    EXPECT_FALSE(final());
    // Fewer than three entries: at least one contact is left for a later message.
    EXPECT_LT(sent.size(), 3u);
    // The server's next message lacks Final: the phone goes on with its package all the same,
    // and later ones with Final (as Orbsync puts on every reply) commit nothing while changes wait.
    for (int round = 0; round < 5 && !final(); ++round) {
        // The first reply comes without Final and the later ones with it. Either way the phone
        // keeps sending its remaining changes and sends no 222 Alert, and no anchor is written
        // while changes are still waiting.
        send({ status("1", "1", "Sync", "Contacts", "200") }, round > 0);
        EXPECT_LE(last_size, 700u);
        EXPECT_TRUE(commands("Alert").empty());
        auto more = changes();
        sent.insert(sent.end(), more.begin(), more.end());
        EXPECT_TRUE(phone.syncml.anchors.empty());
    }
    // One Add carries several Items on this model, as far as they fit.
    EXPECT_EQ(sent, (std::vector<std::string> { "Add 1", "Add 2", "Add 3" }));
    EXPECT_TRUE(final());
    // After the phone's Final, a server message without Final still commits nothing. The next one,
    // with Final, commits the anchor.
    send({ status("1", "1", "Sync", "Contacts", "200") }, false);
    EXPECT_TRUE(phone.syncml.anchors.empty());
    send({ status("1", "1", "Sync", "Contacts", "200") });
    EXPECT_EQ(phone.syncml.anchors.size(), 1u);
}

TEST_F(SyncmlSessionTest, TheSghG608WantsACredentialAtTheSessionStart)
{
    use_model(u"SGH-G608");
    open_contacts();
    // Without Cred the only status is the header's 401, and the phone opens no store.
    EXPECT_EQ(statuses().size(), 1u);
    EXPECT_EQ(statuses()[0].code, "401");
    EXPECT_TRUE(commands("Alert").empty());

    phone.syncml.settings.credential = "c2VjcmV0OnB3";
    send({ alert("1", "206", "CONTACTS", "CONTACTS") }, true, { node("Cred", { text("Data", "a2l2bzpzeW5j") }) });
    // A credential that differs from the phone's setting is refused in the same way.
    EXPECT_EQ(statuses()[0].code, "401");

    send({ alert("1", "206", "CONTACTS", "CONTACTS") }, true, { node("Cred", { text("Data", "c2VjcmV0OnB3") }) });
    // A matching credential gives 212, and the phone sends its Alert.
    EXPECT_EQ(statuses()[0].code, "212");
    auto alerts = commands("Alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->text_at("Item/Meta/Mem/FreeID"), "497");
    // FreeMem is FreeID times 512 bytes.
    EXPECT_EQ(alerts[0]->text_at("Item/Meta/Mem/FreeMem"), std::to_string(497 * 512));

    // Its slow sync puts the three contacts as Items of one Add.
    accept_alerts("508");
    auto syncs = commands("Sync");
    ASSERT_EQ(syncs.size(), 1u);
    auto* only_add = syncs[0]->child("Add");
    ASSERT_NE(only_add, nullptr);
    // On this model the slow sync sends a single Add that holds all three contacts as Items.
    EXPECT_EQ(std::count_if(only_add->children.begin(), only_add->children.end(), [](const WbxmlElement& e) { return e.name == "Item"; }), 3);
}

// One malformed start: the package builder, the store names the phone's Alerts must carry, and how
// many Alerts the phone must acknowledge with 200.
struct Tolerance {
    const char* name;
    std::function<std::vector<WbxmlElement>()> package;
    std::vector<std::string> joined;
    size_t alert_statuses;
};

TEST_F(SyncmlSessionTest, ToleratesWhatThePlugInsWrite)
{
    const Tolerance cases[] {
        { "two Alerts with one CmdID", [] { return std::vector { alert("1", "206", "CONTACTS", "CONTACTS"), alert("1", "206", "TASKS", "TASKS") }; }, { "Contacts", "Tasks" }, 2 },
        { "a session Alert without Data", [] { return std::vector { alert("1", "", "CONTACTS", "CONTACTS") }; }, { "Contacts" }, 1 },
        { "Data after the Items", [] {
             auto element = alert("1", "", "AGENDA", "AGENDA");
             element.children.push_back(text("Data", "206"));
             return std::vector { element };
         },
            { "Agenda" }, 1 },
        { "a store found by a relative name", [] { return std::vector { alert("1", "206", "./contacts", "./Contacts") }; }, { "Contacts" }, 1 },
        { "a store found by its type", [] { return std::vector { alert("1", "206", "", "PhoneBook", "text/x-vcard") }; }, { "Contacts" }, 1 },
    };
    for (auto& tolerance : cases) {
        SCOPED_TRACE(tolerance.name);
        // Each case starts from fresh phone data and a fresh session, so no anchor or open store
        // carries over from the case before.
        use_model(u"SGH-G608");
        session = {};
        send(tolerance.package(), true, { node("Cred", { text("Data", "a2l2bzpzeW5j") }) });
        size_t alert_statuses = 0;
        for (auto& entry : statuses())
            alert_statuses += entry.cmd == "Alert" && entry.code == "200";
        EXPECT_EQ(alert_statuses, tolerance.alert_statuses);
        std::vector<std::string> joined;
        for (auto* own : commands("Alert"))
            joined.push_back(own->text_at("Item/Source/LocURI"));
        EXPECT_EQ(joined, tolerance.joined);
    }
}

TEST_F(SyncmlSessionTest, ALaterAlertForAnotherStoreIsAcknowledgedAndStartsNothing)
{
    use_model(u"SGH-G608");
    send({ alert("1", "206", "CONTACTS", "CONTACTS") }, true, { node("Cred", { text("Data", "a2l2bzpzeW5j") }) });
    // Orbsync's slow-sync answer: its store's Alert 201 and the to-do Alert, one CmdID.
    send({ status("1", "1", "Alert", "CONTACTS", "200"), alert("2", "201", "CONTACTS", "CONTACTS"), alert("2", "201", "TASKS", "TASKS") });
    auto entries = statuses();
    ASSERT_EQ(entries.size(), 3u);
    // The third status is the one for the late Alert, and it is acknowledged with 200.
    EXPECT_EQ(entries[2].code, "200");
    // Only the store opened at the start syncs, and since its Alert asked for 201 it sends all
    // three contacts.
    ASSERT_EQ(commands("Sync").size(), 1u);
    EXPECT_EQ(commands("Sync")[0]->text_at("Source/LocURI"), "Contacts");
    EXPECT_EQ(changes().size(), 3u);
}

TEST_F(SyncmlSessionTest, TheOrbsyncZCredentialWithLiteralValuesIsTaken)
{
    use_model(u"SGH-G608");
    using Bytes = std::vector<uint8_t>;
    // `chars` turns text into bytes without a terminator, and `join` puts byte strings together in
    // order.
    auto chars = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (auto& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    // An inline string element: the token with content, the text and its zero, END.
    auto inline_text = [&](uint8_t token, std::string_view text) { return join({ { token }, { 0x03 }, chars(text), { 0x00, 0x01 } }); };
    // A LocURI wrapper: the given token with content, an inline-text child, and END.
    auto locuri = [&](uint8_t token, std::string_view uri) { return join({ { token }, inline_text(0x57, uri), { 0x01 } }); };
    Bytes table = join({ chars("-//SYNCML//DTD SyncML 1.1//EN"), { 0 } });
    for (int pair = 0; pair < 3; ++pair)
        table = join({ table, chars("xmlns"), { 0 }, chars("syncml:metinf"), { 0 } });
    // 90 bytes: the public id is 29 characters plus its zero, and each of the three pairs adds 6
    // for "xmlns" and 14 for "syncml:metinf", both with their zeros. That makes 30 + 3 × 20.
    ASSERT_EQ(table.size(), 90u);
    // The start's Cred: Format and Type name their namespace by two LITERALs of the string table.
    Bytes cred = join({ { 0x4E, 0x5A, 0x00, 0x01, 0xC7, 0x04, 0x1E, 0x04, 0x24, 0x01, 0xC3, 0x03 }, chars("b64"), { 0x01, 0xD3, 0x04, 0x32, 0x04, 0x38, 0x01, 0xC3, 0x11 },
        chars("syncml:auth-basic"), { 0x01, 0x01, 0x00, 0x00, 0x4F, 0xC3, 0x0C }, chars("a2l2bzpzeW5j"), { 0x01, 0x01 } });
    // The package is built byte by byte instead of with the encoder, so it reaches the decoder in
    // a form the encoder does not write.
    Bytes package = join({ { 0x02, 0x00, 0x00, 0x6A, 0x5A }, table, { 0x6D, 0x6C }, inline_text(0x71, "1.1"), inline_text(0x72, "SyncML/1.1"),
        inline_text(0x65, "0"), inline_text(0x5B, "0"), locuri(0x6E, "IMEI:356000000000001"), locuri(0x67, "Teleca Desktop Synchronisation Server"), cred,
        { 0x01, 0x6B, 0x46 }, inline_text(0x4B, "1"), { 0x54 }, locuri(0x6E, "CONTACTS"), locuri(0x67, "CONTACTS"), { 0x01 }, inline_text(0x4F, "206"),
        { 0x01, 0x12, 0x01, 0x01 } });
    auto answer = session.answer(package, phone, now);
    ASSERT_TRUE(answer);
    auto decoded = SyncmlWbxml::decode(answer->package);
    ASSERT_TRUE(decoded);
    reply = decoded->root;
    // The credential is read correctly from this encoding, which is why the start gets 212 and not
    // 401.
    EXPECT_EQ(statuses()[0].code, "212");
    ASSERT_EQ(commands("Alert").size(), 1u);
    // The phone's Alert names the store as the server wrote it, and the header Target gives back
    // the server's Source name.
    EXPECT_EQ(commands("Alert")[0]->text_at("Item/Target/LocURI"), "CONTACTS");
    EXPECT_EQ(reply.text_at("SyncHdr/Target/LocURI"), "Teleca Desktop Synchronisation Server");
}

} // namespace

namespace {

const std::string vmessage_out = "BEGIN:VMSG\r\nVERSION:1.1\r\nX-IRMC-STATUS:UNREAD\r\nX-IRMC-BOX:INBOX\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nTEL:10086\r\n"
                                 "END:VCARD\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\nDate:20261212T080000\r\nMeet at the gate.\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n";

// Pluvo's message Add: Target the number (behind the folder when it has "./"), Source the number,
// then TargetParent or a Meta with the Mark.
WbxmlElement message_add(std::string cmd_id, std::string number, std::string folder, std::string mark, std::string data)
{
    // A folder with "./" gets the number appended to it in Target. Any other non-empty folder goes
    // into a TargetParent of its own, and Target is just the number.
    auto item = node("Item", { uri("Target", folder.find("./") != std::string::npos ? folder + number : number), uri("Source", number) });
    if (!folder.empty() && folder.find("./") == std::string::npos)
        item.children.push_back(uri("TargetParent", folder));
    // The Mark is wrapped in Meta on the MetInf page and comes before Data.
    if (!mark.empty())
        item.children.push_back(node("Meta", { text("Mark", mark, WbxmlPage::MetInf) }));
    item.children.push_back(text("Data", std::move(data)));
    return node("Add", { text("CmdID", cmd_id), meta_type("text/x-vMessage"), item });
}

std::vector<std::string> codes_of(const std::vector<Entry>& entries)
{
    std::vector<std::string> codes;
    for (auto& entry : entries)
        codes.push_back(entry.cmd + " " + entry.code);
    return codes;
}

} // namespace

TEST_F(SyncmlSessionTest, ThePhonesMessagesTravelAsEightBitOrBehindTheSwitchAsUtf16)
{
    // The same slow sync runs twice, once with 8-bit messages and once with the UTF-16 setting,
    // each time on fresh phone data and a fresh session.
    for (bool utf16 : { false, true }) {
        SCOPED_TRACE(utf16 ? "UTF-16" : "8-bit");
        use_model(u"5500");
        session = {};
        phone.syncml.settings.sms_utf16 = utf16;
        send({ alert("1", "201", "sms", "sms", "text/x-vMessage") });
        accept_alerts();
        ASSERT_EQ(commands("Sync").size(), 1u);
        std::vector<std::string> items;
        for (auto& command : commands("Sync")[0]->children) {
            if (command.name == "Add")
                items.push_back(command.text_at("Item/Data"));
        }
        // Every stored message goes out as one Add.
        ASSERT_EQ(items.size(), phone.messages.size());
        for (size_t i = 0; i < items.size(); ++i) {
            auto expected = SyncmlItems::write_sms(phone.messages[i]);
            // UTF-16LE without a byte order mark: its first ten characters are "BEGIN:VMSG".
            EXPECT_EQ(items[i], utf16 ? SyncmlItems::as_utf16(expected) : expected);
            // Either way the data converts back to the 8-bit text of the message.
            EXPECT_EQ(SyncmlItems::as_utf8(items[i]), expected);
        }
        if (utf16) {
            // The first three characters, each followed by a zero byte, show UTF-16LE with no byte
            // order mark in front.
            EXPECT_EQ(items[0].substr(0, 6), std::string("B\0E\0G\0", 6));
        }
    }
}

// One server Add: the folder and Mark it carries, its data, and which box and read state the
// stored message must end up with.
struct Filing {
    const char* name;
    std::string folder;
    std::string mark;
    std::string data;
    bool received;
    bool unread;
};

TEST_F(SyncmlSessionTest, AMessageTheServerAddsGoesIntoTheBoxItsFolderNames)
{
    const Filing cases[] {
        { "a ./ folder of sent messages with the send Mark", "./sent/", "send", vmessage_out, false, false },
        { "a ./ inbox with the read Mark", "./Inbox/", "read", vmessage_out, true, false },
        { "a TargetParent inbox: unread as the message says", "inbox", "", vmessage_out, true, true },
        { "a longer TargetParent path to the sent box", "telecom/msg/sent", "", vmessage_out, false, false },
        { "an unknown folder: the message's own box", "Drafts", "", vmessage_out, true, true },
        { "the send Mark without a box name: sent", "./", "send", vmessage_out, false, false },
        { "a UTF-16 message behind its byte order mark", "inbox", "", "\xFF\xFE" + SyncmlItems::as_utf16(vmessage_out), true, true },
    };
    for (auto& filing : cases) {
        SCOPED_TRACE(filing.name);
        use_model(u"5500");
        session = {};
        send({ alert("1", "206", "sms", "sms", "text/x-vMessage") });
        accept_alerts();
        auto before = phone.messages.size();
        send({ sync("3", "sms", { message_add("4", "12", filing.folder, filing.mark, filing.data) }) }, false);
        // Every case is accepted as one Add, whatever the folder.
        EXPECT_EQ(codes_of(statuses()), (std::vector<std::string> { "SyncHdr 200", "Sync 200", "Add 201" }));
        ASSERT_EQ(commands("Map").size(), 1u);
        EXPECT_EQ(commands("Map")[0]->text_at("MapItem/Target/LocURI"), "12");
        ASSERT_EQ(phone.messages.size(), before + 1);
        auto& filed = phone.messages.back();
        // The Map pairs the server's number "12" with the location the phone gave the message.
        EXPECT_EQ(std::to_string(filed.location), commands("Map")[0]->text_at("MapItem/Source/LocURI"));
        EXPECT_EQ(filed.text, u"Meet at the gate.");
        EXPECT_EQ(filed.number, u"10086");
        EXPECT_EQ(filed.received, filing.received);
        // The Mark or box name decides: "send" and sent folders give a message that is neither
        // received nor unread, and "read" clears unread. Without a known box, the state written in
        // the message itself holds.
        EXPECT_EQ(filed.unread, filing.unread);
    }
}

TEST_F(SyncmlSessionTest, AddsTheStoreCannotTakeGetNoMapAndChangeNothing)
{
    use_model(u"5500");
    send({ alert("1", "206", "sms", "sms", "text/x-vMessage"), alert("2", "206", "Contacts", "Contacts", "text/x-vcard") });
    accept_alerts();
    auto held = phone;
    // The manager gave a missing file (empty Data) or a wrong one (a vCard as a message, a message
    // as a contact).
    send({ sync("3", "sms", { message_add("4", "12", "./sent/", "send", ""), message_add("5", "13", "inbox", "", vcard_ann) }),
             sync("6", "Contacts", { add("7", "text/x-vcard", "14", vmessage_out) }) },
        false);
    // Each Add that cannot be read as its store's type gets 415. The Syncs themselves still get
    // 200.
    EXPECT_EQ(codes_of(statuses()), (std::vector<std::string> { "SyncHdr 200", "Sync 200", "Add 415", "Add 415", "Sync 200", "Add 415" }));
    EXPECT_TRUE(commands("Map").empty());
    // Refused Adds get no Map and leave messages and contacts as they were.
    EXPECT_EQ(phone.messages, held.messages);
    EXPECT_EQ(phone.contacts, held.contacts);

    // A Sync without commands is taken as it is.
    send({ node("Sync", { text("CmdID", "8"), uri("Target", "sms"), uri("Source", "sms"), text("NumberOfChanges", "0") }) }, false);
    // An empty Sync gets only its own status and changes nothing.
    EXPECT_EQ(codes_of(statuses()), (std::vector<std::string> { "SyncHdr 200", "Sync 200" }));
    EXPECT_EQ(phone, held);
}

TEST_F(SyncmlSessionTest, AStoreTheSessionDidNotOpenTakesNothing)
{
    // A contact added in a calendar session: the phone knows the store but the session's Alerts
    // did not open it.
    use_model(u"5500");
    send({ alert("1", "206", "Calendar", "Calendar", "text/x-vcalendar") });
    accept_alerts();
    auto held = phone.contacts;
    send({ sync("3", "Contacts", { add("4", "text/x-vcard", "1001", vcard_ann), remove("5", "1") }) }, false);
    // The Contacts store exists on the phone but was not opened in this session, so the Sync and
    // each command in it get 404 and nothing is mapped.
    EXPECT_EQ(codes_of(statuses()), (std::vector<std::string> { "SyncHdr 200", "Sync 404", "Add 404", "Delete 404" }));
    EXPECT_TRUE(commands("Map").empty());
    EXPECT_EQ(phone.contacts, held);
}

TEST_F(SyncmlSessionTest, WhatAPersonEditsOnTheHandsetTheNextSyncDelivers)
{
    use_model(u"SGH-G608");
    send({ alert("1", "206", "CONTACTS", "CONTACTS", "text/x-vcard"), alert("2", "206", "TASKS", "TASKS", "text/x-vcalendar") }, true,
        { node("Cred", { text("Data", "a2l2bzpzeW5j") }) });
    // The 508 makes both stores sync slowly. The following Sync status with Final then commits one
    // anchor for each store.
    accept_alerts("508");
    send({ status("1", "1", "Sync", "Contacts", "200") });
    ASSERT_EQ(phone.syncml.anchors.size(), 2u);

    using Op = SyncmlStores::Operation;
    using Outcome = SyncmlStores::Outcome;
    SyncmlStores stores(phone, now);
    // Handset edits go through SyncmlStores, which counts them as changes for the next sync.
    EXPECT_EQ(stores.edit(SyncmlKind::Contact, Op::Add, u"Zoe Park", u"5550123"), Outcome::Added);
    EXPECT_EQ(stores.edit(SyncmlKind::Contact, Op::Replace, u"mei lin wu", u"13911112222"), Outcome::Replaced);
    EXPECT_EQ(stores.edit(SyncmlKind::Contact, Op::Delete, u"Tomás Ortega", {}), Outcome::Deleted);
    EXPECT_EQ(stores.edit(SyncmlKind::Todo, Op::Replace, u"Renew the car insurance", u"done"), Outcome::Replaced);
    // Refused, changing nothing.
    auto held = phone;
    const std::tuple<SyncmlKind, Op, std::u16string, std::u16string, Outcome> refused[] {
        { SyncmlKind::Contact, Op::Delete, u"Nobody", u"", Outcome::NotFound },
        { SyncmlKind::Contact, Op::Add, u"Zoe Park", u"", Outcome::Unsupported },
        { SyncmlKind::Contact, Op::Replace, u"Zoe Park", u"", Outcome::Unsupported },
        { SyncmlKind::Contact, Op::Add, u"", u"5550123", Outcome::Unsupported },
        { SyncmlKind::Todo, Op::Replace, u"Call the plumber", u"soon", Outcome::Unsupported },
        { SyncmlKind::Event, Op::Replace, u"No such event", u"Hall", Outcome::NotFound },
        { SyncmlKind::Sms, Op::Add, u"Hello", u"", Outcome::Unsupported },
    };
    // Each refusal returns its outcome, and the equality check afterwards shows that none of them
    // changed the phone.
    for (auto& [kind, operation, name, value, outcome] : refused)
        EXPECT_EQ(stores.edit(kind, operation, name, value), outcome) << to_utf8(name);
    EXPECT_EQ(phone, held);

    now.hour = 11;
    send({ alert("1", "206", "CONTACTS", "CONTACTS", "text/x-vcard"), alert("2", "206", "TASKS", "TASKS", "text/x-vcalendar") }, true,
        { node("Cred", { text("Data", "a2l2bzpzeW5j") }) });
    accept_alerts();
    // Changes 1 (added), 3 (changed) and 2 (removed), then the to-do changed.
    EXPECT_EQ(changes(), (std::vector<std::string> { "Replace 1", "Add 4", "Delete 2", "Replace 21" }));
    auto* replaced = commands("Sync")[0]->find("Replace/Item/Data");
    ASSERT_NE(replaced, nullptr);
    // The replaced contact's data carries the number given in the edit.
    EXPECT_NE(replaced->text.find("13911112222"), std::string::npos);
}
