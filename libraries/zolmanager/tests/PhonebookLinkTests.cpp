// A phone without a handset module that reads its phonebook: the manager reads the contacts and
// call lists over the link, through the phone's Phone Book Access service or its AT phonebooks,
// and what arrives is what the phone keeps; a phone that answers otherwise than its stored data is
// believed, and a link that fails fails the download.

#include "libraries/zolmanager/tests/ManagerFixture.h"

#include "libraries/obex/ObexHeader.h"
#include "libraries/phonedriver/PhoneDriver.h"
#include "libraries/zolmanager/PhoneDataRecords.h"
#include "phone/core/Contacts.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/tests/TestDevice.h"
#include "world/phones/obex/ScriptedObexService.h"

#include <algorithm>
#include <cstring>

using namespace kivo;
using namespace kivo::test;

namespace {

// Every kind of field a contact keeps: names in parts, numbers of each kind, e-mail, a note, an
// address in parts, numeric ids and a birthday; one contact in the SIM memory; an unknown caller.
PhoneData rich_data(PhoneData data)
{
    // A field that holds no text, only the date set on the next line, so a dated field must
    // survive the trip as well.
    ContactField born { 13, {} };
    born.date = PhoneTime { 1988, 4, 17, 0, 0, 0 };
    // Three contacts in memory type 1 and one in memory type 2 at "SM1". Entries with a third
    // value carry a number instead of text, and one address part is an empty string, so empty text
    // must come through too.
    data.contacts = {
        { 1, "1", { { 15, u"Mei Lin Wu" }, { 16, u"Wu" }, { 17, u"Mei Lin" }, { 2, u"13800138000" }, { 3, u"0755-2683-1100" }, { 48, u"meilin@example.net" }, { 14, {}, 2 }, { 33, {}, 4 }, born } },
        { 1, "2", { { 15, u"Tomás Ortega" }, { 5, u"+34 91 555 0134" }, { 8, u"Meets on Thursdays; bring the plans" }, { 22, u"Calle Mayor 5" }, { 23, u"Madrid" }, { 24, u"" }, { 25, u"28013" }, { 26, u"Spain" }, { 31, {}, 3 } } },
        { 1, "3", { { 15, u"王小明" }, { 17, u"小明" }, { 16, u"王" }, { 2, u"0912345678" } } },
        { 2, "SM1", { { 17, u"Bea" }, { 16, u"Moss" }, { 2, u"0911000003" } } },
    };
    // The received calls are not in time order (the 10th before the 9th), so a download that
    // sorted by time would fail the order check below. The dialled and missed calls have empty
    // names.
    data.calls = {
        { CallList::Received, { 2026, 12, 10, 18, 42, 0 }, u"13800138000", u"Mei Lin Wu" },
        { CallList::Received, { 2026, 12, 9, 8, 5, 7 }, u"0912345678", u"王小明" },
        { CallList::Dialled, { 2026, 12, 10, 19, 3, 0 }, u"10086", u"" },
        { CallList::Missed, { 2026, 12, 7, 21, 14, 0 }, u"02-2345-6789", u"" },
    };
    return data;
}

// A record's fields byte for byte, in no particular order.
std::vector<std::string> record_field_bytes(const PhonebookField* fields, size_t count)
{
    std::vector<std::string> described;
    for (size_t i = 0; i < count; ++i)
        described.emplace_back(reinterpret_cast<const char*>(&fields[i]), sizeof(PhonebookField));
    // Sorting the raw field bytes lets two records with the same fields in any order compare
    // equal, while any byte that differs, including unused text room, still shows.
    std::sort(described.begin(), described.end());
    return described;
}

// Returns the first field of that type among the entry's counted fields. An absent field and an
// empty text both give an empty string.
std::string field_text_of(const PhonebookEntry& entry, int type)
{
    for (int i = 0; i < entry.fieldCount; ++i) {
        if (entry.fields[i].type == type)
            return to_utf8(ReadRecordText(entry.fields[i].text));
    }
    return {};
}

// progress_seen gathers what on_progress reports. It and the stop and loss points are reset before
// each test so nothing carries over.
class PhonebookLinkTest : public ManagerTest {
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first, so the clearing below acts on a fresh manager
        // fixture.
        ManagerTest::SetUp();
        progress_seen.clear();
        stop_at = lose_at = 0;
    }

    // What a download gives, read in the program.
    struct Download {
        int result = 0;
        std::vector<PhonebookEntry> entries;
    };

    // On success the unpacked entries must number exactly the count the manager wrote back. On any
    // other result no entries may arrive, whatever count holds.
    static Download download(Manager& manager, const char* storage)
    {
        Download got;
        BYTE* entries = nullptr;
        // Starting at -1 means a manager that reports success without writing the count fails the
        // size check.
        int count = -1;
        got.result = manager.GetContactsEx(storage, &entries, &count, on_progress);
        // The buffer is unpacked by its LocalSize and then handed back through ReleaseMemory; a
        // null buffer leaves no entries.
        if (entries) {
            EXPECT_TRUE(UnpackContactRun(entries, LocalSize(entries), got.entries));
            manager.ReleaseMemory(entries);
        }
        EXPECT_EQ(static_cast<int>(got.entries.size()), got.result == MANAGER_OK ? count : 0) << storage;
        return got;
    }

    // Counts the recorded link frames of one type across the whole run.
    size_t frames_with(int type)
    {
        auto frames = record().frames();
        return static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [&](const ZolFrame& frame) { return frame.type == type; }));
    }

    // Matches text inside the bytes sent in a single frame; text split across two frames is not
    // found.
    bool sent_text(std::string_view text)
    {
        auto frames = record().frames();
        return std::any_of(frames.begin(), frames.end(), [&](const ZolFrame& frame) {
            return std::string_view(reinterpret_cast<const char*>(frame.sent.data()), frame.sent.size()).find(text) != std::string_view::npos;
        });
    }
};

} // namespace

TEST_F(PhonebookLinkTest, ContactsAndCallListsComeOverThePhonebookServiceAsThePhoneKeepsThem)
{
    // Starts from the phone's current data and replaces only its contacts and calls before storing
    // it back.
    auto data = rich_data(*phones().phone(dana));
    ASSERT_EQ(phones().set_data(dana, data), PhoneError::None);
    run([&](Manager& manager) {
        connect(manager);
        auto contacts = download(manager, "MT");
        ASSERT_EQ(contacts.result, MANAGER_OK);
        ASSERT_EQ(contacts.entries.size(), data.contacts.size());
        for (size_t i = 0; i < data.contacts.size(); ++i) {
            auto& contact = data.contacts[i];
            auto& entry = contacts.entries[i];
            SCOPED_TRACE(contact.location);
            EXPECT_EQ(entry.memoryType, contact.memory_type);
            EXPECT_EQ(std::string(entry.location), contact.location);
            // contact_fields gives the records a stored contact must become; the comparison
            // ignores field order but not content.
            auto expected = contact_fields(contact);
            EXPECT_EQ(record_field_bytes(entry.fields, static_cast<size_t>(entry.fieldCount)), record_field_bytes(expected.data(), expected.size()));
        }
        // The last progress report must be the final one and carry the download's result.
        ASSERT_FALSE(progress_seen.empty());
        EXPECT_EQ(progress_seen.back().final, 1);
        EXPECT_EQ(progress_seen.back().value, MANAGER_OK);

        for (auto list : { CallList::Received, CallList::Dialled, CallList::Missed }) {
            const char* storage = storage_name(list);
            SCOPED_TRACE(storage);
            std::vector<CallLogEntry> expected;
            // Expected calls keep the phone's order within each list, so entries are compared by
            // position.
            std::copy_if(data.calls.begin(), data.calls.end(), std::back_inserter(expected), [&](auto& call) { return call.list == list; });
            auto calls = download(manager, storage);
            ASSERT_EQ(calls.result, MANAGER_OK);
            ASSERT_EQ(calls.entries.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                auto& entry = calls.entries[i];
                EXPECT_EQ(entry.memoryType, list == CallList::Dialled ? PHONEBOOK_MEMORY_DIALLED : list == CallList::Received ? PHONEBOOK_MEMORY_RECEIVED
                                                                                                                              : PHONEBOOK_MEMORY_MISSED);
                // Locations are the storage name followed by the 1-based position, so the second
                // entry of a list named X is X2.
                EXPECT_EQ(std::string(entry.location), std::string(storage) + std::to_string(i + 1));
                // Unknown callers expect an empty name, which an absent field also satisfies.
                EXPECT_EQ(field_text_of(entry, PHONEBOOK_FIELD_OTHER_NAME), to_utf8(expected[i].name));
                EXPECT_EQ(field_text_of(entry, 1), to_utf8(expected[i].number));
                PhoneDateTime when {};
                // A result of 1 means the entry carries a time; each list must give every call's
                // time to the second.
                ASSERT_EQ(GetContactDateTime(&entry, &when), 1);
                auto& time = expected[i].time;
                EXPECT_EQ(std::tie(when.year, when.month, when.day, when.hour, when.minute, when.second),
                    std::tie(time.year, time.month, time.day, time.hour, time.minute, time.second));
            }
        }
    });
    // Each download was a session of the phone's own service, the link in AT mode again after it.
    EXPECT_EQ(frames_with(FRAME_CONNECT), 4u);
    // One contacts download and three call lists make four sessions, each opened and closed once.
    EXPECT_EQ(frames_with(FRAME_DISCONNECT), 4u);
    // The command that switches the link out of AT mode and the phonebook object type must both
    // appear in what was sent.
    EXPECT_TRUE(sent_text("AT+CPROT=0\r"));
    EXPECT_TRUE(sent_text("x-bt/phonebook"));
}

TEST_F(PhonebookLinkTest, WhatThePhonesServiceAnswersIsWhatArrivesInTheCharsetItDeclares)
{
    // The phone's service answers with cards of its own, not its stored data: a name in Latin-1
    // quoted-printable, one in UTF-8 with its place in the phone, a card of broken lines and a
    // contact without a field.
    auto service = std::make_shared<ScriptedObexService>();
    // The third card has no version and only a line of semicolons and is skipped. The fourth has
    // an empty name and arrives with no fields. The second gives its own place through
    // X-IRMC-LUID.
    std::string contacts = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\nTEL;CELL:+49 30 1234567\r\nEND:VCARD\r\n"
                           "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8:Zoë Ng\r\nTEL;WORK:0222000004\r\nX-IRMC-LUID:77\r\nEND:VCARD\r\n"
                           "BEGIN:VCARD\r\n;;;\r\nEND:VCARD\r\n"
                           "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\r\nEND:VCARD\r\n";
    // Only the first dialled call carries a time, which tests a call list entry without one.
    std::string dialled = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\r\nTEL:555 0101\r\nX-IRMC-CALL-DATETIME;DIALED:20250320T100501\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\r\nTEL:555 0102\r\nEND:VCARD\r\n";
    // Asked first how many cards each object has (PhonebookSize; no SIM), then for the cards.
    auto phonebook_size = [](int cards) { return std::vector<uint8_t> { obex_application_parameters, 0, 7, 0x08, 2, 0, static_cast<uint8_t>(cards) }; };
    // The phone memory reports four cards and the SIM query is answered not found, so the download
    // goes on with the phone memory alone.
    service->answer_next(obex_success, phonebook_size(4));
    service->answer_next(obex_not_found);
    service->serve({ contacts.begin(), contacts.end() });
    // Binding the scripted service under PBAP makes it answer in place of the phone's stored data.
    ASSERT_EQ(phones().bind_obex_service(dana, "PBAP", service), PhoneError::None);
    run([&](Manager& manager) {
        connect(manager);
        auto got = download(manager, "MT");
        ASSERT_EQ(got.result, MANAGER_OK);
        ASSERT_EQ(got.entries.size(), 3u);
        // The progress total is the phone's reported count, four, even though only three entries
        // arrive.
        EXPECT_EQ(progress_seen.front().total, 4) << "the phone's count";
        EXPECT_EQ(got.entries[2].fieldCount, 0);
        // The skipped card still takes a position, so the fourth card keeps location "4" rather
        // than "3".
        EXPECT_EQ(std::string(got.entries[2].location), "4");
        // Quoted-printable =FC in the Latin-1 name decodes to ü, giving Müller and Jürgen.
        EXPECT_EQ(field_text_of(got.entries[0], 16), "Müller");
        EXPECT_EQ(field_text_of(got.entries[0], 17), "Jürgen");
        EXPECT_EQ(field_text_of(got.entries[0], 2), "+49 30 1234567");
        EXPECT_EQ(std::string(got.entries[0].location), "1");
        EXPECT_EQ(field_text_of(got.entries[1], 15), "Zoë Ng");
        EXPECT_EQ(field_text_of(got.entries[1], 3), "0222000004");
        // The X-IRMC-LUID value 77 becomes the location in place of the card's position, 2.
        EXPECT_EQ(std::string(got.entries[1].location), "77");

        // A call list is asked only its own size before its cards are served.
        service->answer_next(obex_success, phonebook_size(2));
        service->serve({ dialled.begin(), dialled.end() });
        got = download(manager, "DC");
        ASSERT_EQ(got.result, MANAGER_OK);
        ASSERT_EQ(got.entries.size(), 2u);
        EXPECT_EQ(field_text_of(got.entries[0], 1), "555 0101");
        PhoneDateTime when {};
        ASSERT_EQ(GetContactDateTime(&got.entries[0], &when), 1);
        // 20250320T100501 splits into 2025-03-20 10:05:01.
        EXPECT_EQ(std::vector<int>({ when.year, when.month, when.day, when.hour, when.minute, when.second }), std::vector<int>({ 2025, 3, 20, 10, 5, 1 }));
        EXPECT_EQ(GetContactDateTime(&got.entries[1], &when), 0) << "a call the phone gives no time";
    });
    auto lines = debug_lines(*device);
    // The broken card is numbered by its position among the phone's cards.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.find("zol: card 3 of the phone skipped") != std::string::npos; }))
        << "the broken card is passed over, and said so";
}

TEST_F(PhonebookLinkTest, APhoneWithoutThePhonebookServiceGivesItsAtPhonebooksNameAndNumberEach)
{
    auto data = rich_data(*phones().phone(dana));
    ASSERT_EQ(phones().set_data(dana, data), PhoneError::None);
    // With folder browsing as its only OBEX target the phone offers no phonebook service, so the
    // manager must fall back to AT commands.
    ASSERT_EQ(phones().set_obex_targets(dana, { "FOLDER-BROWSING" }), PhoneError::None);
    run([&](Manager& manager) {
        connect(manager);
        // The phone memory by +CPBR: each contact's one name and first number, in UCS2.
        auto contacts = download(manager, "MT");
        ASSERT_EQ(contacts.result, MANAGER_OK);
        ASSERT_EQ(contacts.entries.size(), data.contacts.size());
        // A contact whose stored data includes a full name arrives with that name alone.
        EXPECT_EQ(field_text_of(contacts.entries[2], PHONEBOOK_FIELD_OTHER_NAME), "王小明");
        EXPECT_EQ(field_text_of(contacts.entries[2], 1), "0912345678");
        // Without a full name the given and family names are joined with a space, "Bea" and "Moss"
        // making "Bea Moss".
        EXPECT_EQ(field_text_of(contacts.entries[3], PHONEBOOK_FIELD_OTHER_NAME), "Bea Moss");
        // A call list has names and numbers but no times over AT.
        auto missed = download(manager, "MC");
        ASSERT_EQ(missed.result, MANAGER_OK);
        // The one missed call in the data arrives as a single entry.
        ASSERT_EQ(missed.entries.size(), 1u);
        EXPECT_EQ(missed.entries[0].memoryType, PHONEBOOK_MEMORY_MISSED);
        EXPECT_EQ(field_text_of(missed.entries[0], 1), "02-2345-6789");
    });
    // The list is chosen with +CPBS and text is read in UCS2, so the Chinese name arrives intact.
    EXPECT_TRUE(sent_text("AT+CPBS=\"MC\""));
    EXPECT_TRUE(sent_text("AT+CSCS=\"UCS2\""));
    // No OBEX session was opened at all.
    EXPECT_EQ(frames_with(FRAME_CONNECT), 0u);
}

TEST_F(PhonebookLinkTest, ALinkThatFailsFailsTheDownloadWithItsCode)
{
    struct Case {
        const char* what;
        std::function<void()> fail;
        int code;
    };
    // Each way of failing is paired with the code the download must return: a refused switch or
    // session means not supported, and silence or stalled GETs mean a timeout.
    const Case cases[] {
        { "the switch to OBEX refused with +CME ERROR: 4", [&] { phones().set_scripted_reply(dana, u"\r\n+CME ERROR: 4\r\n"); }, ZOL_NOT_SUPPORTED },
        { "the service's session refused", [&] { phones().set_scripted_obex_reply(dana, { obex_service_unavailable, {} }); }, ZOL_NOT_SUPPORTED },
        { "the phone silent", [&] { phones().set_silent(dana, std::nullopt); }, MANAGER_TIMEOUT },
        { "the phone's GETs stalled", [&] { phones().set_stalled_gets(dana, 1000); }, MANAGER_TIMEOUT },
    };
    // Each case runs in a session of its own, connected while the phone still answers normally.
    for (auto& failure : cases) {
        SCOPED_TRACE(failure.what);
        run([&](Manager& manager) {
            connect(manager);
            // Progress is cleared after connecting so only the download's own reports are checked.
            progress_seen.clear();
            failure.fail();
            auto got = download(manager, "RC");
            EXPECT_EQ(got.result, failure.code);
            EXPECT_TRUE(got.entries.empty());
            ASSERT_FALSE(progress_seen.empty());
            EXPECT_EQ(progress_seen.back().final, 1);
            EXPECT_EQ(progress_seen.back().value, failure.code);
            // The phone is made to speak again and its GETs unstalled so the next case starts from
            // a working link.
            phones().speak(dana);
            phones().set_stalled_gets(dana, 0);
        });
    }
}
