/*
 * Checks how the builder answers phone SyncML packages. Each package is written either as text in
 * the converted form, one tag or text per line, or as a WbxmlDocument that SyncmlWbxml encodes and
 * WbxmlDecoder turns back into that text. The package goes through AnswerPackage,
 * EncodeSyncResponse, AnswerAlertsByAnchor or a plug-in export, which write into a SyncmlEncoder
 * or a caller's buffer. answered() wraps those bytes into a whole document, decodes it with the
 * phone's decoder and reduces each command to one line, so expectations compare codes, references
 * and echoed anchors as strings. ReadReplyHead is checked on its own.
 */
#include "libraries/tagcodec/WbxmlDecoder.h"
#include "platform/kernel/tests/TestDevice.h"
#include "syncml/SyncResponseBuilder.h"
#include "syncml/SyncmlEncoder.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/pluvo/CPluvoApp.h"
#include "world/phones/syncml/SyncmlWbxml.h"

#include "platform/kernel/Device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using kivo::WbxmlContent;
using kivo::WbxmlDocument;
using kivo::WbxmlElement;
using kivo::WbxmlPage;

// The converted-package form, piece by piece: every tag and every text on a line of its own.
std::string text(const std::string& name, const std::string& value)
{
    // text("MsgID", "7") gives "<MsgID>\n7\n</MsgID>\n"; an empty value leaves an empty line
    // between the two tags.
    return "<" + name + ">\n" + value + "\n</" + name + ">\n";
}

// A start tag may carry an attribute; its end tag is the plain name.
std::string box(const std::string& name, const std::string& inner)
{
    // find returns npos for a name without a space and substr then takes the whole name;
    // box("Anchor xmlns=...", x) ends with "</Anchor>".
    return "<" + name + ">\n" + inner + "</" + name.substr(0, name.find(' ')) + ">\n";
}

std::string loc(const std::string& name, const std::string& uri)
{
    return box(name, text("LocURI", uri));
}

std::string package(const std::string& msgId, const std::string& body)
{
    // Every package has the same header apart from MsgID, which the answers echo as MsgRef, and a
    // Final after the body.
    return box("SyncML",
        box("SyncHdr",
            text("VerDTD", "1.1") + text("VerProto", "SyncML/1.1") + text("SessionID", "1") + text("MsgID", msgId)
                + loc("Target", "PC Suite") + loc("Source", "IMEI:3540"))
            + box("SyncBody", body + "<Final>\n</Final>\n"));
}

// The defaults give an Alert with CmdID 2 and Data 200; fields left empty are left out as alert()
// decides.
struct PhoneAlert {
    std::string cmdId = "2";
    std::string data = "200";
    std::string target {};
    std::string source {};
    std::string last {};
    std::string next {};
    std::string freeMem {};
    std::string freeId {};
};

std::string alert(const PhoneAlert& a)
{
    // Anchor is written when Last or Next is set, and then both are written, so an empty Last
    // becomes an empty element; Mem follows the same rule with FreeMem and FreeID.
    std::string anchor;
    if (!a.last.empty() || !a.next.empty())
        anchor = box("Anchor xmlns=\"syncml:metinf\"", text("Last", a.last) + text("Next", a.next));
    std::string mem;
    if (!a.freeMem.empty() || !a.freeId.empty())
        mem = box("Mem xmlns=\"syncml:metinf\"", text("FreeMem", a.freeMem) + text("FreeID", a.freeId));
    // Target is left out when empty, but Source is always written, even empty.
    std::string item = (a.target.empty() ? "" : loc("Target", a.target)) + loc("Source", a.source) + box("Meta", anchor + mem);
    // An empty cmdId drops the CmdID element, giving an Alert the builder must skip.
    return box("Alert", (a.cmdId.empty() ? "" : text("CmdID", a.cmdId)) + text("Data", a.data) + box("Item", item));
}

// The builder's output read back by the phone's decoder, one line per command:
// "Status <CmdID> <MsgRef>/<CmdRef> <Cmd> [T=] [S=] <code> [Last= Next=] [Mem ...]" or
// "Results <CmdID> <MsgRef>/<CmdRef> T=<ref> stores=<SourceRefs>".
std::vector<std::string> answered(const std::vector<BYTE>& bytes)
{
    // Fixed bytes go before and after the builder's fragment so the decoder reads a complete
    // document; the commands then sit under the root's first child.
    std::vector<BYTE> document = { 0x02, 0x9F, 0x53, 0x6A, 0x00, 0x6D, 0x6B };
    document.insert(document.end(), bytes.begin(), bytes.end());
    document.insert(document.end(), { 0x01, 0x01 });
    std::string error;
    auto decoded = kivo::SyncmlWbxml::decode(document, &error);
    EXPECT_TRUE(decoded) << error;
    std::vector<std::string> lines;
    if (!decoded)
        return lines;
    // at(0) throws when the decoded root has no child, which gtest reports as a failure instead of
    // reading past the end.
    for (const WbxmlElement& command : decoded->root.children.at(0).children) {
        std::string line = command.name + " " + command.text_at("CmdID") + " " + command.text_at("MsgRef") + "/" + command.text_at("CmdRef");
        if (command.name == "Status") {
            line += " " + command.text_at("Cmd");
            if (command.child("TargetRef"))
                line += " T=" + command.text_at("TargetRef");
            if (command.child("SourceRef"))
                line += " S=" + command.text_at("SourceRef");
            line += " " + command.text_at("Data");
            // The children of Item/Data are the echoed meta blocks such as Anchor and Mem, each
            // followed by its values as name=text.
            if (const WbxmlElement* data = command.find("Item/Data")) {
                for (const WbxmlElement& meta : data->children) {
                    line += " " + meta.name;
                    for (const WbxmlElement& value : meta.children)
                        line += " " + value.name + "=" + value.text;
                }
            }
        } else {
            // A Results line lists the SourceRef of each DataStore in its DevInf, each followed by
            // a comma.
            line += " T=" + command.text_at("TargetRef") + " stores=";
            if (const WbxmlElement* devinf = command.find("Item/Data/DevInf")) {
                for (const WbxmlElement& store : devinf->children) {
                    if (store.name == "DataStore")
                        line += store.text_at("SourceRef") + ",";
                }
            }
        }
        lines.push_back(line);
    }
    return lines;
}

PhoneInfoRecord phone_of(std::u16string_view model)
{
    PhoneInfoRecord phone {};
    WriteRecordText(phone.model, model);
    return phone;
}

void set(char (&field)[260], const char* value)
{
    // snprintf writes at most 259 characters and always ends the 260-byte field with a terminator.
    snprintf(field, sizeof(field), "%s", value);
}

std::unique_ptr<CSyncEngineApp> make_app(bool pluvo)
{
    if (pluvo)
        return std::make_unique<CPluvoApp>();
    return std::make_unique<COrbsyncApp>();
}

class SyncResponseBuilder : public ::testing::Test {
protected:
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();
};

// A package as the phone's own codec writes it, then as Tagcodec converts it.
std::string converted(const WbxmlDocument& document)
{
    // A failed step is reported but does not stop the test; the result is then an empty string.
    std::string error;
    auto wbxml = kivo::SyncmlWbxml::encode(document, &error);
    EXPECT_TRUE(wbxml) << error;
    auto xml = kivo::WbxmlDecoder::decode(*wbxml);
    EXPECT_TRUE(xml);
    return xml.value_or("");
}

WbxmlElement& command(WbxmlElement& parent, const char* name, const char* cmdId)
{
    // add returns a reference to the new child, so callers chain further children onto it.
    WbxmlElement& element = parent.add(WbxmlPage::SyncML, name);
    element.add_text(WbxmlPage::SyncML, "CmdID", cmdId);
    return element;
}

void item(WbxmlElement& parent, const char* target, const char* source, const char* data)
{
    WbxmlElement& element = parent.add(WbxmlPage::SyncML, "Item");
    if (target)
        element.add(WbxmlPage::SyncML, "Target").add_text(WbxmlPage::SyncML, "LocURI", target);
    if (source)
        element.add(WbxmlPage::SyncML, "Source").add_text(WbxmlPage::SyncML, "LocURI", source);
    if (data) {
        WbxmlElement& d = element.add(WbxmlPage::SyncML, "Data");
        // The item's data is written as opaque content rather than as an inline string.
        d.content = WbxmlContent::Opaque;
        d.text = data;
    }
}

} // namespace

// One package with every kind of command the builder answers, some of them lacking what an answer
// needs: the Statuses come in the builder's order, numbered on from the caller's id without gaps.
TEST_F(SyncResponseBuilder, AnswersEachCommandInOrderWithGaplessIdsAndSkipsIncompleteOnes)
{
    // Read against the expected list: the Add without Source, the Replace without any Data and the
    // Delete with an empty CmdID get no Status, while the Add without Data and the Replace with an
    // empty Data are answered.
    const std::string body = alert({ .cmdId = "2", .target = "CONTACTS", .source = "./C/Contacts", .last = "L1", .next = "N1" })
        + box("Results", text("CmdID", "3") + text("MsgRef", "1") + text("CmdRef", "9"))
        + box("Sync",
            text("CmdID", "4") + loc("Target", "CONTACTS") + loc("Source", "./C/Contacts")
                + box("Add", text("CmdID", "5") + box("Item", loc("Source", "11") + text("Data", "BEGIN:VCARD")))
                + box("Add", text("CmdID", "6") + box("Item", loc("Source", "12")))
                + box("Add", text("CmdID", "7") + box("Item", text("Data", "no source")))
                + box("Replace", text("CmdID", "8") + box("Item", loc("Source", "13") + text("Data", "BEGIN:VCARD")))
                + box("Replace", text("CmdID", "9") + box("Item", loc("Source", "14")))
                + box("Replace", text("CmdID", "10") + box("Item", loc("Source", "15") + "<Data>\n</Data>\n"))
                + box("Delete", "<CmdID>\n</CmdID>\n" + box("Item", loc("Source", "16")))
                + box("Delete", text("CmdID", "11") + box("Item", loc("Source", "17"))))
        + box("Map", text("CmdID", "12") + loc("Target", "PC"))
        + box("Put", text("CmdID", "13") + box("Item", loc("Source", "./devinf11") + box("Data", "<DevInf>\n</DevInf>\n")))
        + box("Get", text("CmdID", "14") + box("Item", loc("Target", "./devinf11")));
    const std::string phone = package("7", body);

    for (bool pluvo : { false, true }) {
        SCOPED_TRACE(pluvo ? "Pluvo" : "Orbsync");
        auto app = make_app(pluvo);
        // Only the contacts store is set for the session; the Results to the Get list one
        // DataStore, whose name differs by plug-in.
        app->m_sessionStores = SYNC_STORE_CONTACTS;
        // A Replace is answered 201 by Orbsync and 200 by Pluvo.
        std::string replaced = pluvo ? "200" : "201";
        SyncmlEncoder out(*app);
        // The header's Status takes 4 and the thirteen answers in all run to 16, leaving 17 for
        // the caller.
        int nextCmdId = 4;
        // No anchors are passed, so the Alert is answered 508 with its Anchor echoed.
        ASSERT_EQ(AnswerPackage(*app, out, nextCmdId, phone, {}), DRV_OK);
        std::string devinfStores = pluvo ? "Contacts," : "CONTACTS,";
        const std::vector<std::string> expected = {
            "Status 4 7/0 SyncHdr T=PC Suite S=IMEI:3540 200",
            "Status 5 7/2 Alert T=CONTACTS S=./C/Contacts 508 Anchor Last=L1 Next=N1",
            "Status 6 7/3 Results 200",
            "Status 7 7/4 Sync T=CONTACTS S=./C/Contacts 200",
            "Status 8 7/5 Add S=11 201",
            "Status 9 7/6 Add S=12 201",
            "Status 10 7/8 Replace S=13 " + replaced,
            "Status 11 7/10 Replace S=15 " + replaced,
            "Status 12 7/11 Delete S=17 200",
            "Status 13 7/12 Map 200",
            "Status 14 7/13 Put T=./devinf11 200",
            "Status 15 7/14 Get T=./devinf11 200",
            "Results 16 7/14 T=./devinf11 stores=" + devinfStores,
        };
        EXPECT_EQ(answered(out.Bytes()), expected);
        EXPECT_EQ(nextCmdId, 17);
    }
}

// Two Syncs, as the phone's own codec writes them and Tagcodec converts them: each Sync's Status
// comes before those of its own commands; an Add of several items is answered by its first.
TEST_F(SyncResponseBuilder, TwoSyncsOfAConvertedPackageAreAnsweredEachWithItsCommands)
{
    // Built as the phone's codec writes it and then converted, so the builder reads Tagcodec's
    // text rather than the hand-written form.
    WbxmlDocument document;
    document.root.name = "SyncML";
    WbxmlElement& header = document.root.add(WbxmlPage::SyncML, "SyncHdr");
    header.add_text(WbxmlPage::SyncML, "VerDTD", "1.1");
    header.add_text(WbxmlPage::SyncML, "VerProto", "SyncML/1.1");
    header.add_text(WbxmlPage::SyncML, "SessionID", "0001");
    header.add_text(WbxmlPage::SyncML, "MsgID", "3");
    header.add(WbxmlPage::SyncML, "Target").add_text(WbxmlPage::SyncML, "LocURI", "PC Suite");
    header.add(WbxmlPage::SyncML, "Source").add_text(WbxmlPage::SyncML, "LocURI", "IMEI:3540");
    WbxmlElement& body = document.root.add(WbxmlPage::SyncML, "SyncBody");
    WbxmlElement& contacts = command(body, "Sync", "1");
    contacts.add(WbxmlPage::SyncML, "Target").add_text(WbxmlPage::SyncML, "LocURI", "CONTACTS");
    contacts.add(WbxmlPage::SyncML, "Source").add_text(WbxmlPage::SyncML, "LocURI", "Contacts");
    WbxmlElement& add = command(contacts, "Add", "2");
    // An Add with two items: only the first, source 21, gets a Status.
    item(add, nullptr, "21", "BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\n");
    item(add, nullptr, "22", "BEGIN:VCARD\r\nN:B\r\nEND:VCARD\r\n");
    item(command(contacts, "Replace", "3"), nullptr, "23", "BEGIN:VCARD\r\nN:C\r\nEND:VCARD\r\n");
    WbxmlElement& calendar = command(body, "Sync", "4");
    calendar.add(WbxmlPage::SyncML, "Target").add_text(WbxmlPage::SyncML, "LocURI", "AGENDA");
    calendar.add(WbxmlPage::SyncML, "Source").add_text(WbxmlPage::SyncML, "LocURI", "Calendar");
    item(command(calendar, "Add", "5"), nullptr, "31", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    item(command(calendar, "Delete", "6"), nullptr, "32", nullptr);
    body.add(WbxmlPage::SyncML, "Final");
    const std::string phone = converted(document);

    auto app = make_app(false);
    SyncmlEncoder out(*app);
    // The seven answers take ids 1 to 7, leaving 8.
    int nextCmdId = 1;
    ASSERT_EQ(AnswerPackage(*app, out, nextCmdId, phone, {}), DRV_OK);
    const std::vector<std::string> expected = {
        "Status 1 3/0 SyncHdr T=PC Suite S=IMEI:3540 200",
        "Status 2 3/1 Sync T=CONTACTS S=Contacts 200",
        "Status 3 3/2 Add S=21 201",
        "Status 4 3/3 Replace S=23 201",
        "Status 5 3/4 Sync T=AGENDA S=Calendar 200",
        "Status 6 3/5 Add S=31 201",
        "Status 7 3/6 Delete S=32 200",
    };
    EXPECT_EQ(answered(out.Bytes()), expected);
    EXPECT_EQ(nextCmdId, 8);

    // The Syncs alone, numbered on from another id.
    SyncmlEncoder syncs(*app);
    int syncId = 10;
    // Only the Syncs and their commands are answered, with no SyncHdr Status: six Statuses take 10
    // to 15, leaving 16; the 3 passed equals the package's MsgID and MsgRef 3 appears in the
    // answer.
    EXPECT_EQ(EncodeSyncResponse(*app, syncs, syncId, phone, 3), DRV_OK);
    EXPECT_EQ(answered(syncs.Bytes()).front(), "Status 10 3/1 Sync T=CONTACTS S=Contacts 200");
    EXPECT_EQ(syncId, 16);
}

// One Alert with the caller's contacts, calendar and sms anchors; the three flags are the values
// each flag must hold afterwards, and code is the Alert's expected Status.
struct AlertCase {
    const char* what;
    bool pluvo;
    BYTE variant; // m_useAlertVariant: 1 Accept, 0 ByAnchor
    PhoneAlert phone;
    const char* contactsAnchor;
    const char* calendarAnchor;
    const char* smsAnchor;
    const char* calendarPhoneLast; // stored from an earlier Alert
    const char* code;
    BYTE contactsFlag, calendarFlag, smsFlag;
    // Which store took the Alert's names and anchors: "contacts", "calendar", "todo", "sms" or "".
    const char* store;
};

TEST_F(SyncResponseBuilder, AlertsAreAnsweredByTheirStoresAnchors)
{
    // Some anchors match though their letter case differs ("ABC" against "abc", "Cal" against
    // "cal"), while Pluvo takes only "Contacts", not "CONTACTS", as its contacts store. A to-do
    // Alert is judged by m_calendarPhoneLast against the calendar anchor, not by its own Last.
    const AlertCase cases[] = {
        { "ByAnchor: the contacts anchor in another case matches", false, 0, { .target = "CONTACTS", .source = "C", .last = "ABC", .next = "N" },
            "abc", "cal", "", "", "200", 0, 1, 1, "contacts" },
        { "ByAnchor: another contacts anchor asks for a refresh", false, 0, { .target = "CONTACTS", .source = "C", .last = "xyz", .next = "N" },
            "abc", "cal", "", "", "508", 1, 1, 1, "contacts" },
        { "Accept: another anchor is still accepted", false, 1, { .target = "CONTACTS", .source = "C", .last = "xyz", .next = "N" }, "abc",
            "cal", "", "", "200", 1, 1, 1, "contacts" },
        { "ByAnchor: ./Contacts is the contacts store", false, 0, { .target = "./Contacts", .source = "C", .last = "abc", .next = "N" }, "abc",
            "cal", "", "", "200", 0, 1, 1, "contacts" },
        { "Accept: ./Contacts is no store", false, 1, { .target = "./Contacts", .source = "C", .last = "abc", .next = "N" }, "abc", "cal", "",
            "", "200", 1, 1, 1, "" },
        { "ByAnchor: the calendar anchor matches", false, 0, { .target = "AGENDA", .source = "A", .last = "Cal", .next = "N" }, "abc", "cal",
            "", "", "200", 1, 0, 1, "calendar" },
        { "ByAnchor: the to-do Alert goes by the calendar Last stored so far", false, 0,
            { .target = "TASKS", .source = "T", .last = "other", .next = "N" }, "abc", "cal", "", "cal", "200", 1, 0, 1, "todo" },
        { "ByAnchor: the to-do Alert's own Last is not compared", false, 0, { .target = "TASKS", .source = "T", .last = "cal", .next = "N" },
            "abc", "cal", "", "old", "508", 1, 1, 1, "todo" },
        { "ByAnchor: no manager anchor never matches", false, 0, { .target = "AGENDA", .source = "A", .last = "", .next = "N" }, "", "", "",
            "", "508", 1, 1, 1, "calendar" },
        { "ByAnchor: an Alert without Target is no store", false, 0, { .source = "A", .last = "abc", .next = "N" }, "abc", "", "", "", "508",
            1, 1, 1, "" },
        { "Orbsync answers 222 by its anchors", false, 0,
            { .data = "222", .target = "CONTACTS", .source = "C", .last = "abc", .next = "N" }, "abc", "", "", "", "200", 0, 1, 1,
            "contacts" },
        { "Pluvo: Contacts matches", true, 0, { .target = "Contacts", .source = "C", .last = "abc", .next = "N" }, "ABC", "cal", "sms1", "",
            "200", 0, 1, 1, "contacts" },
        { "Pluvo: Contacts differs", true, 0, { .target = "Contacts", .source = "C", .last = "abd", .next = "N" }, "abc", "cal", "sms1", "",
            "508", 1, 1, 1, "contacts" },
        { "Pluvo: Calendar matches", true, 0, { .target = "./Calendar", .source = "K", .last = "cal", .next = "N" }, "abc", "cal", "sms1", "",
            "200", 1, 0, 1, "calendar" },
        { "Pluvo: sms matches", true, 0, { .target = "./sms", .source = "S", .last = "sms1", .next = "N" }, "abc", "cal", "sms1", "", "200", 1,
            1, 0, "sms" },
        { "Pluvo: CONTACTS in capitals is no store", true, 0, { .target = "CONTACTS", .source = "C", .last = "abc", .next = "N" }, "abc", "cal",
            "sms1", "", "508", 1, 1, 1, "" },
        { "Pluvo: 222 is answered 508 and looks at no store", true, 0,
            { .data = "222", .target = "Contacts", .source = "C", .last = "abc", .next = "N" }, "abc", "cal", "sms1", "", "508", 1, 1, 1,
            "" },
    };
    for (const AlertCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto app = make_app(c.pluvo);
        app->m_useAlertVariant = c.variant;
        set(app->m_calendarPhoneLast, c.calendarPhoneLast);
        // Each flag starts at 7 so the checks show it was written: the table expects 0 only for a
        // store matched under ByAnchor and 1 for every other flag.
        BYTE contactsFlag = 7, calendarFlag = 7, smsFlag = 7;
        // Aggregate order: contacts anchor, calendar anchor, their two flags, then the sms anchor
        // and its flag.
        SyncAlertAnchors anchors { c.contactsAnchor, c.calendarAnchor, &contactsFlag, &calendarFlag, c.smsAnchor, &smsFlag };
        SyncmlEncoder out(*app);
        int nextCmdId = 2;
        // Starting at 2, the header's Status takes id 2 and the Alert's takes 3, hence "Status 3
        // 1/2".
        ASSERT_EQ(AnswerPackage(*app, out, nextCmdId, package("1", alert(c.phone)), anchors), DRV_OK);
        auto lines = answered(out.Bytes());
        ASSERT_EQ(lines.size(), 2u);
        std::string expected = "Status 3 1/2 Alert";
        if (!c.phone.target.empty())
            expected += " T=" + c.phone.target;
        // An empty Last is left out of the answer's anchors.
        expected += " S=" + c.phone.source + " " + c.code + " Anchor" + (c.phone.last.empty() ? "" : " Last=" + c.phone.last) + " Next=" + c.phone.next;
        EXPECT_EQ(lines[1], expected);
        EXPECT_EQ(contactsFlag, c.contactsFlag);
        EXPECT_EQ(calendarFlag, c.calendarFlag);
        // Orbsync leaves the sms flag at 1 in every case, whatever the table says.
        EXPECT_EQ(smsFlag, c.pluvo ? c.smsFlag : 1);

        struct Kept {
            const char* name;
            const char* local;
            const char* remote;
            const char* last;
            const char* next;
        };
        const Kept kept[] = {
            { "contacts", app->m_contactsLocalStore, app->m_contactsRemoteStore, app->m_contactsPhoneLast, app->m_contactsPhoneNext },
            { "calendar", app->m_calendarLocalStore, app->m_calendarRemoteStore, app->m_calendarPhoneLast, app->m_calendarPhoneNext },
            { "todo", app->m_todoLocalStore, app->m_todoRemoteStore, app->m_todoPhoneLast, app->m_todoPhoneNext },
            { "sms", app->m_smsLocalStore, app->m_smsRemoteStore, app->m_smsPhoneLast, app->m_smsPhoneNext },
        };
        for (const Kept& k : kept) {
            // Each of the four stores must hold the Alert's Source and Target only if the case
            // names it; that one must also hold the Alert's Last and Next.
            bool taken = std::string(k.name) == c.store;
            EXPECT_EQ(std::string(k.local) == c.phone.source && std::string(k.remote) == c.phone.target, taken) << k.name;
            if (taken) {
                EXPECT_EQ(k.last, c.phone.last) << k.name;
                EXPECT_EQ(k.next, c.phone.next) << k.name;
            }
        }
    }
}

// ByAnchor's code follows the Alert's own comparison, not the flag an earlier Alert cleared; an
// Alert without CmdID is not answered and takes no id.
TEST_F(SyncResponseBuilder, AToDoAlertAfterAMatchingCalendarAlertIsAnsweredByItsOwnComparison)
{
    auto app = make_app(false);
    // Starts at 0; the matching calendar Alert leaves it at 0.
    BYTE calendarFlag = 0;
    SyncAlertAnchors anchors { .calendar = "cal", .calendarFlag = &calendarFlag };
    // The middle Alert has no CmdID, so it is skipped: the to-do Alert's Status takes id 3 with
    // CmdRef 3.
    std::string body = alert({ .cmdId = "2", .target = "AGENDA", .source = "A", .last = "cal", .next = "c2" })
        + alert({ .cmdId = "", .target = "CONTACTS", .source = "C", .last = "x", .next = "y" })
        + alert({ .cmdId = "3", .target = "TASKS", .source = "T", .last = "t1", .next = "t2" });
    // The to-do comparison reads the calendar Last the calendar Alert just stored: it matches too.
    SyncmlEncoder out(*app);
    int nextCmdId = 1;
    ASSERT_EQ(AnswerPackage(*app, out, nextCmdId, package("1", body), anchors), DRV_OK);
    EXPECT_EQ(answered(out.Bytes()),
        (std::vector<std::string> { "Status 1 1/0 SyncHdr T=PC Suite S=IMEI:3540 200", "Status 2 1/2 Alert T=AGENDA S=A 200 Anchor Last=cal Next=c2",
            "Status 3 1/3 Alert T=TASKS S=T 200 Anchor Last=t1 Next=t2" }));
    EXPECT_EQ(calendarFlag, 0);
    // The skipped contacts Alert stored no names either.
    EXPECT_STREQ(app->m_contactsLocalStore, "");

    // With a calendar Alert that does not match, the flag stays set by the entry and the to-do
    // Alert, compared against that other Last, is refused as well.
    auto other = make_app(false);
    body = alert({ .cmdId = "2", .target = "AGENDA", .source = "A", .last = "old", .next = "c2" })
        + alert({ .cmdId = "3", .target = "TASKS", .source = "T", .last = "cal", .next = "t2" });
    SyncmlEncoder refused(*other);
    nextCmdId = 1;
    ASSERT_EQ(AnswerPackage(*other, refused, nextCmdId, package("1", body), anchors), DRV_OK);
    auto lines = answered(refused.Bytes());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Status 2 1/2 Alert T=AGENDA S=A 508 Anchor Last=old Next=c2");
    EXPECT_EQ(lines[2], "Status 3 1/3 Alert T=TASKS S=T 508 Anchor Last=cal Next=t2");
    // The calendar Alert that did not match wrote 1 into the caller's flag.
    EXPECT_EQ(calendarFlag, 1);
}

// The model "SGH-G608" gets its header answered 212 and its free memory back after the Anchor; an
// Alert without anchors gets the plain Status, its code intact. Pluvo echoes nothing.
TEST_F(SyncResponseBuilder, TheG608GetsItsFreeMemoryBackAfterTheAnchorOnly)
{
    // Static, so the record outlives every app that points at it through m_phoneInfo.
    static PhoneInfoRecord g608 = phone_of(u"SGH-G608");
    struct Case {
        const char* what;
        bool pluvo;
        PhoneAlert phone;
        const char* expected;
    };
    // Mem is echoed only after an Anchor, with only the values the Alert had; without anchors the
    // Status stays plain and still carries 508, as no anchors are passed.
    const Case cases[] = {
        { "anchors and free memory", false, { .target = "CONTACTS", .source = "C", .last = "L", .next = "N", .freeMem = "8192", .freeId = "500" },
            "Status 3 1/2 Alert T=CONTACTS S=C 508 Anchor Last=L Next=N Mem FreeMem=8192 FreeID=500" },
        { "only a FreeID", false, { .target = "CONTACTS", .source = "C", .last = "L", .next = "N", .freeId = "12" },
            "Status 3 1/2 Alert T=CONTACTS S=C 508 Anchor Last=L Next=N Mem FreeID=12" },
        { "anchors alone", false, { .target = "CONTACTS", .source = "C", .last = "L", .next = "N" },
            "Status 3 1/2 Alert T=CONTACTS S=C 508 Anchor Last=L Next=N" },
        { "free memory without anchors", false, { .target = "CONTACTS", .source = "C", .freeMem = "8192", .freeId = "500" },
            "Status 3 1/2 Alert T=CONTACTS S=C 508" },
        { "Pluvo with the same model", true, { .target = "Contacts", .source = "C", .last = "L", .next = "N", .freeMem = "8192", .freeId = "500" },
            "Status 3 1/2 Alert T=Contacts S=C 508 Anchor Last=L Next=N" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto app = make_app(c.pluvo);
        app->m_phoneInfo = &g608;
        SyncmlEncoder out(*app);
        int nextCmdId = 2;
        ASSERT_EQ(AnswerPackage(*app, out, nextCmdId, package("1", alert(c.phone)), {}), DRV_OK);
        auto lines = answered(out.Bytes());
        ASSERT_EQ(lines.size(), 2u);
        // The model changes the header's code only for Orbsync: 212 there, 200 for Pluvo.
        EXPECT_EQ(lines[0], std::string("Status 2 1/0 SyncHdr T=PC Suite S=IMEI:3540 ") + (c.pluvo ? "200" : "212"));
        EXPECT_EQ(lines[1], c.expected);
    }

    // The same Alert as the phone's codec writes it and Tagcodec converts it.
    {
        WbxmlDocument document;
        document.root.name = "SyncML";
        WbxmlElement& header = document.root.add(WbxmlPage::SyncML, "SyncHdr");
        header.add_text(WbxmlPage::SyncML, "MsgID", "1");
        WbxmlElement& body = document.root.add(WbxmlPage::SyncML, "SyncBody");
        WbxmlElement& phoneAlert = command(body, "Alert", "2");
        phoneAlert.add_text(WbxmlPage::SyncML, "Data", "200");
        WbxmlElement& alertItem = phoneAlert.add(WbxmlPage::SyncML, "Item");
        alertItem.add(WbxmlPage::SyncML, "Target").add_text(WbxmlPage::SyncML, "LocURI", "CONTACTS");
        alertItem.add(WbxmlPage::SyncML, "Source").add_text(WbxmlPage::SyncML, "LocURI", "C");
        WbxmlElement& meta = alertItem.add(WbxmlPage::SyncML, "Meta");
        WbxmlElement& anchor = meta.add(WbxmlPage::MetInf, "Anchor");
        anchor.add_text(WbxmlPage::MetInf, "Last", "L");
        anchor.add_text(WbxmlPage::MetInf, "Next", "N");
        WbxmlElement& mem = meta.add(WbxmlPage::MetInf, "Mem");
        mem.add_text(WbxmlPage::MetInf, "FreeMem", "8192");
        mem.add_text(WbxmlPage::MetInf, "FreeID", "500");
        auto app = make_app(false);
        app->m_phoneInfo = &g608;
        SyncmlEncoder out(*app);
        int nextCmdId = 2;
        // The converted form must give the same echo as the hand-written text above.
        ASSERT_EQ(AnswerPackage(*app, out, nextCmdId, converted(document), {}), DRV_OK);
        auto lines = answered(out.Bytes());
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], "Status 3 1/2 Alert T=CONTACTS S=C 508 Anchor Last=L Next=N Mem FreeMem=8192 FreeID=500");
    }

    // The echo's bytes: Mem and its values on the MetInf page, then the Status's own ending.
    auto app = make_app(false);
    app->m_phoneInfo = &g608;
    SyncmlEncoder out(*app);
    int nextCmdId = 1;
    // Called directly with an Alert that has Next and FreeMem but no Last; only the end of the
    // encoder's output is compared below.
    AnswerAlertsByAnchor(*app, out, nextCmdId, alert({ .target = "CONTACTS", .source = "C", .next = "N", .freeMem = "9" }), 1, {});
    const std::vector<BYTE> tail = { 0x4F, 0xC3, 0x01, 'N', 0x01, 0x01, 0x4D, 0x49, 0xC3, 0x01, '9', 0x01, 0x01, 0x00, 0x00, 0x01, 0x01, 0x01 };
    ASSERT_GE(out.Size(), tail.size());
    // Only the last tail.size() bytes are compared, so nothing before them matters.
    EXPECT_EQ(std::vector<BYTE>(out.Bytes().end() - static_cast<ptrdiff_t>(tail.size()), out.Bytes().end()), tail);
}

// A package without MsgID (none, or an empty one, or a record that names no bytes) is not answered:
// 16, nothing written, no id taken, no flag touched.
TEST_F(SyncResponseBuilder, APackageWithoutMsgIdGetsNothing)
{
    // Two packages: one whose header has no MsgID at all, one whose MsgID element is empty.
    const std::string without = box("SyncML", box("SyncHdr", loc("Target", "PC")) + box("SyncBody", alert({ .target = "CONTACTS" })));
    std::string empty = package("1", alert({ .target = "CONTACTS" }));
    // Ten characters, "<MsgID>" plus two line breaks and the "1", become "<MsgID>\n", so the
    // element stays but is empty.
    empty.replace(empty.find("<MsgID>\n1\n"), 10, "<MsgID>\n");
    for (bool pluvo : { false, true }) {
        for (const std::string& phone : { without, empty }) {
            auto app = make_app(pluvo);
            SyncmlEncoder out(*app);
            int nextCmdId = 5;
            // A value other than 0 or 1, so an unchanged 9 shows the flag was not touched.
            BYTE flag = 9;
            EXPECT_EQ(AnswerPackage(*app, out, nextCmdId, phone, { .contactsFlag = &flag }), DRV_UNKNOWN_RESPONSE);
            EXPECT_EQ(out.Size(), 0u);
            EXPECT_EQ(nextCmdId, 5);
            EXPECT_EQ(flag, 9);
        }
        auto app = make_app(pluvo);
        SyncmlEncoder out(*app);
        int nextCmdId = 5;
        MessageRecord nothing {};
        // A length of 40 but no data token: the record names no bytes and must be refused like the
        // text packages.
        nothing.file.length = 40;
        EXPECT_EQ(AnswerPackage(*app, out, nextCmdId, nothing, {}), DRV_UNKNOWN_RESPONSE);
        EXPECT_EQ(out.Size(), 0u);
    }
}

// What the reply's SyncHdr echoes: the SessionID as the phone wrote it; a MaxMsgSize that is no
// number above 100 makes the package bad.
TEST_F(SyncResponseBuilder, TheReplyHeadTakesTheSessionTextAndASensibleMaxMsgSize)
{
    // Builds only a SyncHdr, leaving out SessionID or MaxMsgSize when it is given empty.
    auto head_of = [](const std::string& sessionId, const std::string& maxMsgSize) {
        std::string phone = box("SyncHdr",
            (sessionId.empty() ? "" : text("SessionID", sessionId)) + text("MsgID", "1")
                + (maxMsgSize.empty() ? "" : box("Meta", text("MaxMsgSize xmlns=\"syncml:metinf\"", maxMsgSize))));
        return phone;
    };
    struct Case {
        const char* sessionId;
        const char* maxMsgSize;
        int result;
    };
    // MaxMsgSize must read as a number above 100: 101 passes, while 100, 0, a negative, "4k", a
    // value beyond int and a missing one fail, as does a missing SessionID.
    const Case cases[] = {
        { "0001", "4000", DRV_OK },
        { "ab12", "101", DRV_OK },
        { "1", "100", DRV_BAD_PACKAGE },
        { "1", "0", DRV_BAD_PACKAGE },
        { "1", "-4000", DRV_BAD_PACKAGE },
        { "1", "4k", DRV_BAD_PACKAGE },
        { "1", "99999999999", DRV_BAD_PACKAGE },
        { "1", "", DRV_BAD_PACKAGE },
        { "", "4000", DRV_BAD_PACKAGE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sessionId) + " " + c.maxMsgSize);
        // Preset values that a failing read must leave as they are.
        SyncReplyHead head { "kept", 7 };
        std::string phone = head_of(c.sessionId, c.maxMsgSize);
        EXPECT_EQ(ReadReplyHead(phone, head), c.result);
        if (c.result == DRV_OK) {
            EXPECT_EQ(head.sessionId, c.sessionId);
            // atoi suffices here because only clean numbers reach this branch.
            EXPECT_EQ(head.maxMsgSize, atoi(c.maxMsgSize));
        } else {
            EXPECT_EQ(head.sessionId, "kept");
            EXPECT_EQ(head.maxMsgSize, 7);
        }
    }

    // The SyncHdr echoes that text as it came.
    auto app = make_app(false);
    SyncmlEncoder out(*app);
    // The session id is passed as text, so "0001" must come out with its leading zeros.
    out.SyncHdr("1.1", "SyncML/1.1", "0001", 2, 0);
    std::string bytes(out.Bytes().begin(), out.Bytes().end());
    // The literal is split so that the hex escape \x04 does not swallow the digits after it; the
    // explicit length 8 is the 3 leading bytes, "0001" and the final byte.
    EXPECT_NE(bytes.find(std::string("\x65\xC3\x04"
                                     "0001\x01",
                  8)),
        std::string::npos);
}

// Each plug-in exports the Syncs' answer in the device's form: into the caller's buffer at its
// position, the command id running on; the converted package comes as a record naming its bytes.
TEST_F(SyncResponseBuilder, TheExportsAppendTheSyncsAnswerAtTheCallersPosition)
{
    using EncodeSyncResponseFn = int (*)(BYTE*, int*, int*, FileEntryEx, int);
    // MsgID 4 with one Sync holding an Add and a Replace, so three Statuses are due.
    std::string phone = package("4",
        box("Sync",
            text("CmdID", "1") + loc("Target", "Contacts") + loc("Source", "C") + box("Add", text("CmdID", "2") + box("Item", loc("Source", "5")))
                + box("Replace", text("CmdID", "3") + box("Item", loc("Source", "6") + text("Data", "x")))));
    MessageRecord record {};
    record.file.length = static_cast<int32_t>(phone.size());
    // The record's data is a token issued over phone's bytes and revoked at the end of the test.
    record.file.data = kivo::issue_block_token(phone.data(), phone.size());

    struct Build {
        const char16_t* image;
        const char* name;
        const char* replaced;
    };
    // Each plug-in is loaded from its device path and its export found by name; the Replace code
    // differs between them as in AnswerPackage.
    for (const Build& build : { Build { u"\\NAND\\App\\BT\\Orbsync.dll", "Orbsync_EncodeSyncResponse", "201" },
             Build { u"\\NAND\\App\\BT\\Pluvo.dll", "PLUVO_EncodeSyncResponse", "200" } }) {
        SCOPED_TRACE(build.name);
        HMODULE module = LoadLibrary(build.image);
        ASSERT_NE(module, nullptr);
        auto encode = reinterpret_cast<EncodeSyncResponseFn>(GetProcAddress(module, build.name));
        ASSERT_NE(encode, nullptr);
        // 0xEE marks bytes not written: output starts at the caller's position 3 and ends before
        // the returned position, and both neighbours are checked.
        std::vector<BYTE> buffer(1000, 0xEE);
        int position = 3;
        int nextCmdId = 7;
        EXPECT_EQ(encode(buffer.data(), &position, &nextCmdId, record, 4), DRV_OK);
        // Three Statuses take ids 7 to 9.
        EXPECT_EQ(nextCmdId, 10);
        EXPECT_EQ(buffer[2], 0xEE);
        EXPECT_EQ(buffer[static_cast<size_t>(position)], 0xEE);
        EXPECT_EQ(answered(std::vector<BYTE>(buffer.begin() + 3, buffer.begin() + position)),
            (std::vector<std::string> { "Status 7 4/1 Sync T=Contacts S=C 200", "Status 8 4/2 Add S=5 201",
                std::string("Status 9 4/3 Replace S=6 ") + build.replaced }));

        int untouched = 3;
        int id = 7;
        // A null buffer or a null id pointer still returns DRV_OK, and neither the position nor
        // the id changes.
        EXPECT_EQ(encode(nullptr, &untouched, &id, record, 4), DRV_OK);
        EXPECT_EQ(encode(buffer.data(), &untouched, nullptr, record, 4), DRV_OK);
        EXPECT_EQ(untouched, 3);
        EXPECT_EQ(id, 7);
        EXPECT_TRUE(FreeLibrary(module));
    }
    // Revoked only after both plug-ins have read the record.
    kivo::revoke_block_token(record.file.data);
}
