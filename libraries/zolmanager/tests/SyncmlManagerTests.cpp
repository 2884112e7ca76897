// A SyncML handset's contacts and messages through the manager: its plug-in's full read and item
// files turned into the phone link's records, checked against what the manager gives for the same
// data without a plug-in and against the phone's data; and the item conversion alone over a table
// of items.

#include "libraries/zolmanager/tests/ManagerFixture.h"

#include "libraries/phonedriver/PhoneDriver.h"
#include "libraries/vobject/SyncmlItems.h"
#include "libraries/zolmanager/SyncItemRecords.h"
#include "phone/core/Contacts.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <cstring>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr PhoneAddress samsung = 0x0012FB000077ull;
constexpr PhoneAddress nokia = 0x0012FB000088ull;

// A record's text fields as "type:text", sorted: what the phone link reads of them.
std::vector<std::string> text_fields(const PhonebookField* fields, size_t count)
{
    std::vector<std::string> described;
    for (size_t i = 0; i < count; ++i)
        described.push_back(std::to_string(fields[i].type) + ":" + to_utf8(ReadRecordText(fields[i].text)));
    std::sort(described.begin(), described.end());
    return described;
}

// What the phone link shows of a contact: its names in both orders and its numbers with their types.
std::string shown(const PhonebookEntry& entry)
{
    std::u16string display, first_last;
    GetContactDisplayName(&entry, &display);
    FormatNameFirstLast(&entry, &first_last);
    std::string text = to_utf8(display) + " | " + to_utf8(first_last);
    std::vector<std::unique_ptr<PhonebookField>> numbers;
    CollectNumbers(&entry, numbers);
    for (auto& number : numbers)
        text += " | " + std::to_string(number->type) + ":" + to_utf8(ReadRecordText(number->text));
    return text;
}

std::string utf16_item(std::string_view utf8)
{
    return "\xFF\xFE" + SyncmlItems::as_utf16(utf8);
}

class SyncmlManagerTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        progress_seen.clear();
        stop_at = lose_at = 0;
    }

    void add(PhoneAddress address, std::u16string model)
    {
        ASSERT_EQ(phones().add_phone({ u"Sync " + model, address, model, {}, u"353000000000009" }), PhoneError::None);
        ASSERT_EQ(phones().pair(address), PhoneError::None);
    }

    static void connect_to(CZolManagerAPI& manager, PhoneAddress address)
    {
        manager.SetBTPower(1);
        ASSERT_EQ(manager.ActivateMobile(static_cast<int>(address & 0xFFFF'FFFF), static_cast<int>(address >> 32)), MANAGER_OK);
        ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
    }

    // The contacts "MT" gives, each as the phone link shows it, with their locations.
    static std::vector<PhonebookEntry> read_contacts(CZolManagerAPI& manager)
    {
        BYTE* entries = nullptr;
        int count = -1;
        EXPECT_EQ(manager.GetContactsEx("MT", &entries, &count, nullptr), MANAGER_OK);
        std::vector<PhonebookEntry> contacts;
        EXPECT_TRUE(UnpackContactRun(entries, entries ? LocalSize(entries) : 0, contacts));
        EXPECT_EQ(static_cast<int>(contacts.size()), count);
        manager.ReleaseMemory(entries);
        return contacts;
    }

    // Whether the manager's last OBEX exchange was a package put to the phone, with nothing
    // fetched after it: the plug-in's session was ended, not left open for the phone's answer.
    bool session_ended()
    {
        auto frames = record().frames();
        auto last = std::find_if(frames.rbegin(), frames.rend(), [](const ZolFrame& frame) {
            return frame.flag == FRAME_FLAG_OBEX && frame.type != FRAME_DISCONNECT;
        });
        return last != frames.rend() && (last->type == FRAME_PUT || last->type == FRAME_PUT_FINAL);
    }

    size_t obex_frames()
    {
        auto frames = record().frames();
        return static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [](const ZolFrame& frame) { return frame.flag == FRAME_FLAG_OBEX; }));
    }

    bool logged(std::string_view text)
    {
        auto lines = debug_lines(*device);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

} // namespace

TEST(SyncItemRecordsTest, AVCardBecomesItsNamesAndTypedNumbers)
{
    struct Case {
        const char* what;
        std::string item;
        std::vector<std::string> fields;
    };
    const std::string whole = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nFN:Ann Lee\r\nTEL;CELL:+447700900123\r\nTEL;WORK:020 7946 0000\r\n"
                              "TEL;HOME:01632 960001\r\nTEL;FAX:01632 960002\r\nTEL;TYPE=VOICE:555\r\nTEL:112\r\nEMAIL;INTERNET:ann@example.org\r\nEND:VCARD\r\n";
    const Case cases[] = {
        { "names and every kind of number", whole,
            { "1:555", "10:ann@example.org", "15:Ann Lee", "16:Lee", "17:Ann", "2:+447700900123", "3:020 7946 0000", "4:01632 960002",
                "5:01632 960001", "7:112" } },
        { "a number without a name", "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL;CELL:0700\r\nEND:VCARD\r\n", { "2:0700" } },
        { "a name without a number", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;Prince\r\nEND:VCARD\r\n", { "17:Prince" } },
        { "UTF-16 behind FF FE, quoted-printable UTF-8 inside",
            utf16_item("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=B1=B1=E7=94=B0;=E8=8A=B1\r\nTEL;CELL:090\r\nEND:VCARD\r\n"),
            { "16:山田", "17:花", "2:090" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string failure = "left over";
        auto fields = SyncItemRecords::contact(c.item, failure);
        ASSERT_TRUE(fields) << failure;
        EXPECT_EQ(failure, "");
        auto expected = c.fields;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(text_fields(fields->data(), fields->size()), expected);
    }

    // More fields than a record holds: the first 26 are kept.
    std::string crowded = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    for (int i = 0; i < 30; ++i)
        crowded += "TEL:" + std::to_string(1000 + i) + "\r\n";
    std::string failure;
    auto fields = SyncItemRecords::contact(crowded + "END:VCARD\r\n", failure);
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), static_cast<size_t>(PHONEBOOK_MAX_FIELDS));
    EXPECT_EQ(to_utf8(ReadRecordText(fields->back().text)), "1025");
}

TEST(SyncItemRecordsTest, AVMessageBecomesAnSmsRecordWithItsTextWholeAndItsNumberAsLocation)
{
    struct Case {
        const char* what;
        PhoneSms sms;
        bool utf16;
    };
    std::u16string long_text;
    for (int i = 0; long_text.size() < 300; ++i)
        long_text += u"word" + to_utf16(std::to_string(i)) + u" ";
    const Case cases[] = {
        { "received, 8-bit", { true, 0, { 2026, 3, 4, 5, 6, 7 }, u"+447700900123", u"See you at 6" }, false },
        { "sent, longer than the record's first 183 units", { false, 0, { 2025, 12, 31, 23, 59, 58 }, u"112", long_text }, false },
        { "received, UTF-16", { true, 0, { 2026, 1, 2, 3, 4, 5 }, u"090", u"Grüße aus 東京\r\nzweite Zeile" }, true },
        { "without a date", { true, 0, {}, u"5", u"no date" }, false },
    };
    int number = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string item = SyncmlItems::write_sms(c.sms);
        if (c.utf16)
            item = utf16_item(item);
        std::string failure;
        auto record = SyncItemRecords::message(item, ++number, failure);
        ASSERT_TRUE(record) << failure;
        EXPECT_EQ(ReadRecordText(record->text), c.sms.text);
        EXPECT_EQ(ReadRecordText(record->number), c.sms.number);
        EXPECT_EQ(to_utf8(ReadRecordText(record->date)), time_text(c.sms.time));
        EXPECT_EQ(record->location, number);
        EXPECT_EQ(record->received, c.sms.received ? 1 : 0);
        EXPECT_EQ(record->store, c.sms.received ? 1 : 2);
    }
}

TEST(SyncItemRecordsTest, AnItemThatIsNotOneOfItsKindOrIsDamagedGivesItsReasonAndNoRecord)
{
    const std::string message = SyncmlItems::write_sms({ true, 0, { 2026, 3, 4, 5, 6, 7 }, u"1", u"hi" });
    const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL:1\r\nEND:VCARD\r\n";
    struct Case {
        const char* what;
        std::string item;
        bool as_contact;
        const char* failure;
    };
    const Case cases[] = {
        { "an empty file", "", true, "an empty item" },
        { "an oversized file", card + std::string(SyncItemRecords::max_item_bytes, 'x'), true, "more than" },
        { "a message read as a contact", message, true, "not a vCard" },
        { "a contact read as a message", card, false, "not a vMessage" },
        { "binary bytes", std::string("\x00\x01\xFF\x80 BEGIN:VCARD", 16), true, "not a vCard" },
        { "a vCard left open", "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL:1\r\n", true, "a damaged vCard" },
        { "a vCard without a field", "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n", true, "a damaged vCard" },
        { "a vCard of broken property lines", "BEGIN:VCARD\r\n;;;\r\nEND:VCARD\r\n", true, "a damaged vCard" },
        { "a vMessage whose body never ends", message.substr(0, message.find("END:VBODY")), false, "a damaged vMessage" },
        { "a UTF-16 vMessage cut in its envelope", utf16_item(message.substr(0, 30)), false, "a damaged vMessage" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string failure;
        bool made = c.as_contact ? SyncItemRecords::contact(c.item, failure).has_value() : SyncItemRecords::message(c.item, 1, failure).has_value();
        EXPECT_FALSE(made);
        EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    }
}

TEST_F(SyncmlManagerTest, ContactsThroughEitherPlugInShowAsTheSamePhonesContactsWithoutOne)
{
    struct Case {
        std::u16string model;
        PhoneAddress address;
        const char* module;
    };
    for (const Case& c : { Case { u"SGH-G608", samsung, "Orbsync.dll" }, Case { u"5500", nokia, "Pluvo.dll" } }) {
        SCOPED_TRACE(c.module);
        add(c.address, c.model);
        auto data = *phones().phone(c.address);
        ASSERT_EQ(to_utf8(data.module), c.module);
        ASSERT_GE(data.contacts.size(), 3u);
        // The default phone gets the same contacts and keeps its module unset: the manager reads it
        // as it reads any phone without one.
        ASSERT_EQ(phones().set_data(dana, data), PhoneError::None);
        ASSERT_TRUE(phones().phone(dana)->module.empty());
        std::vector<PhonebookEntry> through_plugin, without;
        size_t frames_before = 0, frames_after = 0;
        run([&](Manager& manager) {
            connect_to(manager, c.address);
            frames_before = obex_frames();
            through_plugin = read_contacts(manager);
            frames_after = obex_frames();
            EXPECT_TRUE(session_ended());
            ASSERT_EQ(manager.DisconnectMobile(), MANAGER_OK);
            connect_to(manager, dana);
            without = read_contacts(manager);
        });
        EXPECT_GT(frames_after, frames_before) << "read over the phone's SyncML service";
        ASSERT_EQ(through_plugin.size(), data.contacts.size());
        ASSERT_EQ(without.size(), data.contacts.size());
        std::vector<std::string> plugin_shown, plain_shown;
        for (size_t i = 0; i < through_plugin.size(); ++i) {
            plugin_shown.push_back(shown(through_plugin[i]));
            plain_shown.push_back(shown(without[i]));
            // Each one's location is its item number, which the plug-in's delete exports read.
            EXPECT_EQ(std::string(through_plugin[i].location), std::to_string(i + 1));
        }
        std::sort(plugin_shown.begin(), plugin_shown.end());
        std::sort(plain_shown.begin(), plain_shown.end());
        EXPECT_EQ(plugin_shown, plain_shown);
        device.reset();
        device = make_test_device();
        SetUp();
    }
}

TEST_F(SyncmlManagerTest, AnOrbsyncPhonesMessagesAndCallListsComeFromThePhoneItself)
{
    add(samsung, u"SGH-G608");
    auto data = *phones().phone(samsung);
    data.calls = {
        { CallList::Dialled, { 2026, 12, 10, 19, 3, 0 }, u"10086", u"Voicemail" },
        { CallList::Received, { 2026, 12, 10, 18, 42, 0 }, u"13800138000", u"" },
        { CallList::Dialled, { 2026, 12, 8, 12, 30, 59 }, u"+34 91 555 0134", u"Carlos Ruiz" },
    };
    ASSERT_EQ(phones().set_data(samsung, data), PhoneError::None);
    ASSERT_FALSE(data.messages.empty());
    std::vector<std::string> at_lines;
    run([&](Manager& manager) {
        connect_to(manager, samsung);
        ASSERT_EQ(phones().link_mode(), LinkMode::Obex);
        size_t before = obex_frames();
        size_t frames_before = record().frames().size();
        SmsRecord* messages = nullptr;
        int count = 0;
        // Orbsync keeps no messages: they come over the link's message commands, the link brought
        // back to AT for them (a break) and over to OBEX again after them.
        ASSERT_EQ(manager.GetSMSs(&messages, &count, nullptr, nullptr), MANAGER_OK);
        ASSERT_EQ(count, static_cast<int>(data.messages.size()));
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ReadRecordText(messages[i].text), data.messages[i].text);
            EXPECT_EQ(messages[i].location, data.messages[i].location);
            EXPECT_EQ(messages[i].received, data.messages[i].received ? 1 : 0);
            // A sent message, kept as an SMS-SUBMIT, carries no time.
            EXPECT_EQ(ReadRecordText(messages[i].date), data.messages[i].received ? to_utf16(time_text(data.messages[i].time)) : u"");
        }
        manager.ReleaseMemory(messages);
        EXPECT_EQ(phones().link_mode(), LinkMode::Obex);
        auto frames = record().frames();
        for (size_t i = frames_before; i < frames.size(); ++i) {
            if (frames[i].type == FRAME_AT && !frames[i].sent.empty())
                at_lines.emplace_back(frames[i].sent.begin(), frames[i].sent.end());
        }
        EXPECT_EQ(obex_frames(), before + 1) << "one break, and nothing asked of the plug-in";
        before = obex_frames();
        // The dialled calls come over the link in OBEX mode, in a session of the phone's phonebook
        // service beside the plug-in's, newest first with their times.
        BYTE* entries = nullptr;
        ASSERT_EQ(manager.GetContactsEx("DC", &entries, &count, nullptr), MANAGER_OK);
        EXPECT_GT(obex_frames(), before) << "asked of the phone over the link";
        std::vector<PhonebookEntry> calls;
        ASSERT_TRUE(UnpackContactRun(entries, entries ? LocalSize(entries) : 0, calls));
        manager.ReleaseMemory(entries);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(ReadRecordText(calls[1].fields[0].text), u"Carlos Ruiz");
        PhoneDateTime when {};
        ASSERT_EQ(GetContactDateTime(&calls[1], &when), 1);
        EXPECT_EQ(std::vector<int>({ when.year, when.month, when.day, when.hour, when.minute, when.second }), std::vector<int>({ 2026, 12, 8, 12, 30, 59 }));
        EXPECT_EQ(phones().link_mode(), LinkMode::Obex);
        // The plug-in's own session goes on: its contacts still come through it.
        size_t after_calls = obex_frames();
        EXPECT_EQ(read_contacts(manager).size(), data.contacts.size());
        EXPECT_GT(obex_frames(), after_calls);
    });
    EXPECT_EQ(at_lines, (std::vector<std::string> { "AT+CMGF=0\r", "AT+CMGL=4\r", "AT+CPROT=0\r" }));
}

TEST_F(SyncmlManagerTest, APluvoPhonesInboxAndSentMessagesComeWholeInEightBitAndUtf16)
{
    std::u16string long_text;
    for (int i = 0; long_text.size() < 260; ++i)
        long_text += u"part " + to_utf16(std::to_string(i)) + u", ";
    const std::vector<PhoneSms> messages {
        { true, 1, { 2026, 5, 1, 8, 30, 0 }, u"+447700900123", u"Landed. Grüße aus 東京!" },
        { false, 2, { 2026, 5, 1, 9, 0, 15 }, u"112", long_text },
        { true, 3, { 2026, 5, 2, 18, 45, 59 }, u"090-1234-5678", u"short" },
    };
    for (bool utf16 : { false, true }) {
        SCOPED_TRACE(utf16 ? "UTF-16" : "8-bit");
        add(nokia, u"5500");
        auto data = *phones().phone(nokia);
        data.messages = messages;
        ASSERT_EQ(phones().set_data(nokia, data), PhoneError::None);
        ASSERT_EQ(phones().set_syncml(nokia, "sms-utf16", utf16 ? "yes" : "no"), PhoneError::None);
        std::vector<SmsRecord> read;
        run([&](Manager& manager) {
            connect_to(manager, nokia);
            SmsRecord* records = nullptr;
            int count = 0;
            ASSERT_EQ(manager.GetSMSs(&records, &count, nullptr, on_progress), MANAGER_OK);
            read.assign(records, records + count);
            manager.ReleaseMemory(records);
            EXPECT_TRUE(session_ended());
        });
        ASSERT_EQ(read.size(), messages.size());
        std::vector<int> locations;
        for (auto& message : messages) {
            SCOPED_TRACE(to_utf8(message.text).substr(0, 20));
            auto found = std::find_if(read.begin(), read.end(), [&](const SmsRecord& record) { return ReadRecordText(record.text) == message.text; });
            ASSERT_NE(found, read.end()) << "the text whole";
            EXPECT_EQ(ReadRecordText(found->number), message.number);
            EXPECT_EQ(to_utf8(ReadRecordText(found->date)), time_text(message.time));
            EXPECT_EQ(found->received, message.received ? 1 : 0);
            EXPECT_EQ(found->store, message.received ? 1 : 2);
            locations.push_back(found->location);
        }
        std::sort(locations.begin(), locations.end());
        EXPECT_EQ(locations, (std::vector<int> { 1, 2, 3 })) << "the item numbers";
        ASSERT_EQ(progress_seen.size(), messages.size() + 1);
        EXPECT_EQ(progress_seen[0].kind, ZOL_PROGRESS_SMS);
        EXPECT_EQ(progress_seen[0].total, 3);
        EXPECT_EQ(progress_seen.back().final, 1);
        EXPECT_EQ(progress_seen.back().value, MANAGER_OK);
        device.reset();
        device = make_test_device();
        SetUp();
    }
}

TEST_F(SyncmlManagerTest, AStopKeepsWhatCameAndALostLinkEndsTheReadWith2002)
{
    add(nokia, u"5500");
    auto data = *phones().phone(nokia);
    ASSERT_GE(data.messages.size(), 3u);
    ASSERT_GE(data.contacts.size(), 3u);
    lose_phone = [this] { phones().set_in_range(nokia, false); };
    run([&](Manager& manager) {
        connect_to(manager, nokia);
        // The program stops after the second record: the call gives those two, with no last report,
        // and the session is ended all the same.
        stop_at = 2;
        SmsRecord* records = nullptr;
        int count = 0;
        ASSERT_EQ(manager.GetSMSs(&records, &count, nullptr, on_progress), MANAGER_OK);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(progress_seen.size(), 2u);
        EXPECT_EQ(progress_seen.back().final, 0);
        EXPECT_TRUE(session_ended());
        manager.ReleaseMemory(records);

        // The phone goes out of range after the first contact.
        stop_at = 0;
        lose_at = 1;
        progress_seen.clear();
        BYTE* entries = reinterpret_cast<BYTE*>(1);
        EXPECT_EQ(manager.GetContactsEx("MT", &entries, &count, on_progress), MANAGER_NOT_CONNECTED);
        EXPECT_EQ(entries, nullptr);
        EXPECT_EQ(count, 0);
        ASSERT_EQ(progress_seen.size(), 2u);
        EXPECT_EQ(progress_seen.back().final, 1);
        EXPECT_EQ(progress_seen.back().value, MANAGER_NOT_CONNECTED);
    });
    EXPECT_EQ(record().live_buffers(), 0u);
}
