/*
 * Tests a simulated handset of one maker over its serial link: the AT dialogue, the AT+XLNK switch
 * into OBEX, and the object store's GETs and PUTs for device information, phonebook, calendar,
 * folder listings and files, then the SharpVObjects reader and writer on their own. Each test
 * builds a fresh test device; add() puts a model on the link at one address and sets the phone's
 * clock, and open_store() must run before any OBEX call. Every exchange writes bytes, advances the
 * device's clock and reads back what the phone queued. Results are checked twice: in the live
 * phone data, and in the text form the phones write to the host's file tree.
 */
#include "platform/kernel/tests/TestDevice.h"

#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeaderWalk.h"
#include "libraries/obex/ObexPacket.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/HostFiles.h"
#include "world/phones/PhoneTextForm.h"
#include "world/phones/SimulatedPhones.h"
#include "world/phones/obex/SharpStore.h"
#include "world/phones/vobject/SharpVObjects.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// The one address every test uses; add() registers it, and stored() builds the name of the phone's
// text-form file from it.
constexpr PhoneAddress handset = 0x0017E3000015ull;
// The phone's zone after the tests set its clock: 8 hours east of UTC.
constexpr int zone = 32;

// Copies the characters byte for byte with no change of encoding, so UTF-8 literals go out as
// written.
std::vector<uint8_t> bytes_of(std::string_view text)
{
    return { text.begin(), text.end() };
}

// A contact's fields in the order of their types: the readers type e-mails at the vCard's end.
std::vector<ContactField> by_type(std::vector<ContactField> fields)
{
    // Only the type is compared, and the sort is stable, so fields of the same type keep their
    // relative order; two e-mails therefore still compare in sequence.
    std::stable_sort(fields.begin(), fields.end(), [](const ContactField& a, const ContactField& b) { return a.type < b.type; });
    return fields;
}

// The inverse of bytes_of: each byte becomes one char, with no decoding.
std::string text_of(const std::vector<uint8_t>& bytes)
{
    return { bytes.begin(), bytes.end() };
}

// The fixed-id block and a registration number, as Application Parameters (tag 0, four bytes).
std::vector<uint8_t> tag0(uint32_t value)
{
    // Tag, length, then the value big-endian; tag0(6) is 00 04 00 00 00 06 and tag0(0xFFFFFFFF) is
    // 00 04 FF FF FF FF.
    return { 0x00, 0x04, static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value) };
}

// Each header is added only when its argument is non-empty, so a listing GET with an empty name
// carries a Type alone, and leaving out parameters leaves out the header.
ObexFrame request(std::u16string_view name, std::string_view type, std::vector<uint8_t> parameters = {})
{
    ObexFrame frame;
    if (!name.empty())
        frame.add_unicode(obex_name, name);
    if (!type.empty())
        frame.add_text(obex_type, type);
    if (!parameters.empty())
        frame.add(obex_application_parameters, parameters);
    return frame;
}

// The phone's answer kept whole; code is its first byte, or 0 when nothing came back.
struct Response {
    uint8_t code = 0;
    std::vector<uint8_t> packet;

    std::optional<ObexHeader> header(uint8_t id) const
    {
        // The false flag reads the packet as a response other than to CONNECT; obex() sets it only
        // for CONNECT, whose response carries version, flags and packet size ahead of the headers.
        // An answer that does not parse gives no header, the same as a header that is absent.
        auto parsed = ObexPacket::parse(packet, false);
        return parsed ? ObexHeaderWalk(parsed->headers).find({ id }) : std::nullopt;
    }
    std::u16string description() const
    {
        auto found = header(obex_description);
        // A response without a Description header reads as empty text, so a test that expects a
        // message fails on the text and does not crash.
        return found ? found->unicode_text() : u"";
    }
};

// Fixture for one simulated handset; each instance owns its own device, and the loops remove the
// phone at the end of a case so the next model can take the same address.
class SharpHandsetTest : public ::testing::Test {
protected:
    // The command line comes back echoed before its OK because echo was still on when the line
    // arrived; ATE0 turns it off, so later exchanges return only the answers.
    void add(std::u16string_view model)
    {
        ASSERT_EQ(phones().add_phone({ u"Sharp", handset, std::u16string(model), {}, {} }), PhoneError::None);
        phones().pair(handset);
        phones().set_radio_power(true);
        ASSERT_EQ(phones().connect(handset), PhoneError::None);
        ASSERT_EQ(exchange("ATE0;+CCLK=\"26/12/13,10:00:00+32\"\r"), "ATE0;+CCLK=\"26/12/13,10:00:00+32\"\r\r\nOK\r\n");
    }

    // The simulated phones are reached through the device's Bluetooth peers.
    SimulatedPhones& phones() { return device->let_in<BluetoothPeers, SimulatedPhones>(); }
    PhoneData phone() { return *phones().phone(handset); }

    // Returns whatever the phone queued within the advanced time, as raw bytes in a string; an
    // empty string means no answer.
    std::string exchange(std::string_view sent)
    {
        EXPECT_EQ(phones().link_write({ reinterpret_cast<const uint8_t*>(sent.data()), sent.size() }), PhoneError::None);
        // Advancing the device's clock lets the simulated phone answer before the read; without it
        // the read could come back empty.
        device->advance(2000);
        auto bytes = phones().link_read();
        return { bytes.begin(), bytes.end() };
    }

    Response obex(uint8_t code, const ObexFrame& headers = {})
    {
        auto packet = ObexPacket::frame(code, headers.bytes()).value();
        auto answer = exchange({ reinterpret_cast<const char*>(packet.data()), packet.size() });
        // An empty answer gives code 0, which no OBEX response code matches.
        Response response { answer.empty() ? uint8_t(0) : static_cast<uint8_t>(answer[0]), { answer.begin(), answer.end() } };
        // Any answer that does come must parse as OBEX, with the CONNECT flag set only when the
        // request was a CONNECT.
        EXPECT_TRUE(answer.empty() || ObexPacket::parse(response.packet, code == obex_connect)) << "a response that does not read";
        return response;
    }

    // The handset's way into its object store: the link switch, then a CONNECT without a Target.
    void open_store()
    {
        // The answer to the switch is left unchecked because it differs by model (the GXT300 sends
        // nothing); only the link mode is checked.
        exchange("AT+XLNK\r");
        ASSERT_EQ(phones().link_mode(), LinkMode::Obex);
        ObexFrame fields;
        // The 800-byte packet size asked for here is the limit get() later holds each continuing
        // response to.
        fields.add_connect_fields(800);
        ASSERT_EQ(obex(obex_connect, fields).code, obex_success);
    }

    // A GET and the empty GETs after it until the final response; the object's bytes.
    std::pair<uint8_t, std::vector<uint8_t>> get(const ObexFrame& headers)
    {
        // The first GET carries the request headers with the final bit set; each following GET is
        // empty.
        std::vector<uint8_t> object;
        Response response = obex(obex_get | obex_final, headers);
        for (int parts = 0; parts < 10000; ++parts) {
            // A continuing part carries its data as Body and the last part as End-of-Body, so the
            // header sought depends on the response code.
            auto body = response.header(response.code == obex_continue ? obex_body : obex_end_of_body);
            if (body)
                object.insert(object.end(), body->value.begin(), body->value.end());
            // Any code other than Continue ends the loop, so an error comes back with whatever
            // bytes came before it; the 10000-part cap only stops a phone that never finishes.
            if (response.code != obex_continue)
                break;
            // Every part of a multi-part answer has to fit the packet size agreed in open_store().
            EXPECT_LE(response.packet.size(), 800u);
            response = obex(obex_get | obex_final);
        }
        return { response.code, object };
    }

    std::string got_text(std::u16string_view name, std::string_view type, std::vector<uint8_t> parameters = {})
    {
        // Fails the test on any code but Success, and still returns the bytes that came.
        auto [code, object] = get(request(name, type, std::move(parameters)));
        EXPECT_EQ(code, obex_success) << to_utf8(name);
        return text_of(object);
    }

    // A PUT in one packet, with its body as End-of-Body (none: a delete).
    Response put(ObexFrame headers, std::optional<std::string_view> body)
    {
        // Without a body no End-of-Body header is added at all, which is what makes the PUT a
        // delete.
        if (body)
            headers.add(obex_end_of_body, bytes_of(*body));
        return obex(obex_put | obex_final, headers);
    }

    // The phone as its stored text form reads back.
    PhoneData stored()
    {
        // A missing file fails the expectation and parses as empty text, so the checks after it
        // fail instead of throwing.
        PhoneData read;
        auto text = read_host_file(device->root() / "phones" / (address_text(handset) + ".phone"));
        EXPECT_TRUE(text);
        PhoneTextForm::read(text.value_or(""), read);
        return read;
    }

    // A fresh device for each test, so nothing a test writes to the phone or its files carries
    // into the next.
    std::unique_ptr<Device> device = test::make_test_device();
};

// Per model: the ATI identity, the IMEI, the answer to the switch, and whether a lone carriage
// return leaves OBEX.
TEST_F(SharpHandsetTest, EachModelNamesItselfAndSwitchesToObexItsOwnWay)
{
    struct Case {
        std::u16string_view model;
        const char* identity;
        const char* imei;
        const char* xlnk_answer;
        bool carriage_return_leaves;
    } cases[] {
        { u"GXT15", "SHARP GX Mdm 4 Ver 2.10", "353710010015003", "\r\nOK\r\n", true },
        { u"GXT25", "SHARP GX Mdm 4 Ver 2.31", "353710010025002", "\r\nOK\r\n", true },
        { u"GXT300", "0003 SHARP mdm Ver 1.05", "354012030003005", "", false },
        { u"GX31", "SHARP GX mdm 3 Ver 1.20", "353710010031000", "\r\nOK\r\n", true },
    };
    // Each case ends by removing the phone so the next add() can use the same address.
    for (auto& test : cases) {
        SCOPED_TRACE(to_utf8(test.model));
        add(test.model);
        EXPECT_EQ(exchange("ATI\r"), std::string("\r\n") + test.identity + "\r\n\r\nOK\r\n");
        EXPECT_EQ(exchange("AT+CGSN\r"), std::string("\r\n") + test.imei + "\r\n\r\nOK\r\n");
        // The switch; the driver counts the zero after the carriage return, which the manager drops.
        EXPECT_EQ(exchange("AT+XLNK\r"), test.xlnk_answer);
        EXPECT_EQ(phones().link_mode(), LinkMode::Obex);
        // A lone carriage return gets no answer; on every model but the GXT300 it drops the link
        // back to AT mode.
        EXPECT_EQ(exchange("\r"), "");
        EXPECT_EQ(phones().link_mode(), test.carriage_return_leaves ? LinkMode::At : LinkMode::Obex);
        // A break always ends the data mode.
        phones().link_break();
        EXPECT_EQ(phones().link_mode(), LinkMode::At);
        EXPECT_EQ(exchange("AT\r"), "\r\nOK\r\n");
        phones().remove_phone(handset);
    }
    // Other makers' phones know no such command.
    add(u"KG290");
    EXPECT_EQ(exchange("AT+XLNK\r"), "\r\nERROR\r\n");
}

// Writing location 6 four times keeps one contact: /M, /W and /H become field types 2, 3 and 5,
// and the second mobile, 0912, replaces 0911.
TEST_F(SharpHandsetTest, TheGx31TakesTheKindOfANumberAfterItsSlash)
{
    add(u"GX31");
    EXPECT_EQ(exchange("AT+CPBS=\"ME\";+CPBW=6,\"0911/M\",129,\"Aki\"\r"), "\r\nOK\r\n");
    EXPECT_EQ(exchange("AT+CPBW=6,\"0322/W\",129,\"Aki\";+CPBW=6,\"0455/H\",129,\"Aki\";+CPBW=6,\"0912/M\",129,\"Aki\"\r"), "\r\nOK\r\n");
    auto stored_contact = stored().contacts.back();
    EXPECT_EQ(stored_contact, (PhoneContact { 1, "6", { { 15, u"Aki" }, { 2, u"0912" }, { 3, u"0322" }, { 5, u"0455" } } }));
    // Read back, the number carries its kind again.
    EXPECT_EQ(exchange("AT+CSCS=\"IRA\";+CPBR=6\r"), "\r\n+CPBR: 6,\"0912/M\",129,\"Aki\"\r\n\r\nOK\r\n");
    // A phone without the feature keeps the number as written.
    phones().remove_phone(handset);
    add(u"GXT25");
    EXPECT_EQ(exchange("AT+CPBS=\"ME\";+CPBW=6,\"0911/M\",129,\"Aki\"\r"), "\r\nOK\r\n");
    // On the GXT25 the slash and kind stay inside the type-2 number.
    EXPECT_EQ(phone().contacts.back(), (PhoneContact { 1, "6", { { 15, u"Aki" }, { 2, u"0911/M" } } }));
}

TEST_F(SharpHandsetTest, TheDeviceInformationNamesTheSeriesTheDriverLooksFor)
{
    struct Case {
        std::u16string_view model;
        const char* line;
    } cases[] { { u"GXT15", "MOD:GX5 Series\r\n" }, { u"GXT25", "MOD:GX25 Series\r\n" }, { u"GXT300", "MOD:GXT300\r\n" } };
    for (auto& test : cases) {
        SCOPED_TRACE(to_utf8(test.model));
        add(test.model);
        open_store();
        // Application Parameters with tag 1, length 4 and the value 1, unlike tag0(), which builds
        // tag 0.
        auto text = got_text(u"telecom/devinfo.txt", "text/x-vCard", { 0x01, 0x04, 0, 0, 0, 1 });
        EXPECT_TRUE(text.starts_with("MANU:SHARP\r\n")) << text;
        EXPECT_NE(text.find(test.line), std::string::npos) << text;
        EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos) << "an empty line ends the text for the driver";
        phones().link_break();
        phones().remove_phone(handset);
    }
}

// The same data comes out in two vCard dialects: the GXT15's HOME/WORK parameters, CATEGORIES and
// quoted-printable names, and the GXT300's TYPE= lists, X-GROUP and plain UTF-8 names.
TEST_F(SharpHandsetTest, ThePhonebookComesInTheDialectOfTheModel)
{
    struct Case {
        std::u16string_view model;
        std::vector<const char*> lines;
    } cases[] {
        { u"GXT15",
            { "BEGIN:VCARD\r\nVERSION:2.1\r\nX-INDEX:1\r\nN:Wu;Mei Lin\r\nTEL;HOME;CELL;VOICE:13800138000\r\nTEL;WORK;VOICE:0755-2683-1100\r\nEMAIL;HOME;INTERNET:meilin@example.net\r\n"
              "CATEGORIES:2\r\nX-GROUP-ID:2\r\nX-PHOTO-ID:4\r\nX-MELODY-ID;TYPE=PRESET:7\r\nEND:VCARD\r\n",
                "ADR;WORK:;Calle Mayor 5;Madrid;;28013;Spain\r\n", "X-MELODY-ID;TYPE=MYMELODY:3\r\n",
                "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B;=E5=B0=8F=E6=98=8E\r\n", "X-PHOTO-ID:65535\r\n" } },
        { u"GXT300",
            { "BEGIN:VCARD\r\nVERSION:2.1\r\nX-INDEX:1\r\nN:Wu;Mei Lin\r\nTEL;TYPE=CELL,VOICE:13800138000\r\nTEL;TYPE=WORK,VOICE:0755-2683-1100\r\nEMAIL;TYPE=INTERNET:meilin@example.net\r\n"
              "X-GROUP:2\r\nX-EMAIL-ICON:2\r\nX-THUMBNAIL-ID:4\r\nX-MELODY-ID;TYPE=PRESET:7\r\nX-VIBSET:0\r\nX-LIGHT:0\r\nEND:VCARD\r\n",
                "N:王;小明\r\n", "N:山田;ハナコ\r\n", "N:ＴＡＫＡＨＡＳＨＩ;Ｋｅｎ\r\n", "ADR:Calle Mayor 5;Madrid;;28013;Spain\r\nX-GROUP:1\r\nX-EMAIL-ICON:3\r\nX-ADR-ICON:0\r\n",
                "X-MELODY-ID;TYPE=OFF:0\r\n" } },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(to_utf8(test.model));
        add(test.model);
        open_store();
        auto text = got_text(u"telecom/pb.vcf", "text/x-vCard");
        // Each expected line is looked for as a substring of the whole phonebook, so the order of
        // contacts is not checked.
        for (auto* line : test.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n"
                                                          << text;
        // Each object alone, by its number; a number the phone does not have is not found.
        EXPECT_EQ(got_text(u"telecom/pb/3.vcf", "text/x-vCard"), SharpVObjects::write_contact(phone().contacts[2], test.model == u"GXT300"));
        EXPECT_EQ(get(request(u"telecom/pb/99.vcf", "text/x-vCard")).first, obex_not_found);
        phones().link_break();
        phones().remove_phone(handset);
    }
}

// The two dialects' vCards must yield the same six fields: name parts 16 and 17, mobile 2, e-mail
// 49, note 8, and group 14 with the number 3.
TEST_F(SharpHandsetTest, APhonebookPutAddsChangesAndDeletesTheContactInTheDataAndItsTextForm)
{
    struct Case {
        std::u16string_view model;
        const char* vcard;
    } cases[] {
        { u"GXT15", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Sato;Yuki\r\nTEL;HOME;CELL;VOICE:09011112222\r\nEMAIL;WORK;INTERNET:yuki@example.jp\r\n"
                    "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E3=81=8A=E5=85=83=E6=B0=97\r\nCATEGORIES:3\r\nX-GROUP-ID:3\r\nX-PHOTO-ID:65535\r\nEND:VCARD\r\n" },
        { u"GXT300", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Sato;Yuki\r\nTEL;TYPE=CELL,VOICE:09011112222\r\nEMAIL;TYPE=INTERNET:yuki@example.jp\r\nNOTE:お元気\r\n"
                     "X-GROUP:3\r\nX-EMAIL-ICON:3\r\nX-MELODY-ID;TYPE=OFF:0\r\nEND:VCARD\r\n" },
    };
    const std::vector<ContactField> expected { { 16, u"Sato" }, { 17, u"Yuki" }, { 2, u"09011112222" }, { 49, u"yuki@example.jp" }, { 8, u"お元気" }, { 14, {}, 3 } };
    for (auto& test : cases) {
        SCOPED_TRACE(to_utf8(test.model));
        add(test.model);
        open_store();
        // The phone starts with five contacts, so the new one lands at location 6.
        auto added = put(request(u"telecom/pb/new.vcf", "text/x-vCard", tag0(0xFFFFFFFF)), test.vcard);
        ASSERT_EQ(added.code, obex_success);
        // The newer handset names the new object, the older gives its number.
        if (test.model == u"GXT300") {
            ASSERT_TRUE(added.header(obex_name));
            EXPECT_EQ(added.header(obex_name)->unicode_text(), u"telecom/pb/6.vcf");
        } else {
            ASSERT_TRUE(added.header(obex_application_parameters));
            auto value = added.header(obex_application_parameters)->value;
            EXPECT_EQ(std::vector<uint8_t>(value.begin(), value.end()), tag0(6));
        }
        // Both the live data and the text form written to the host must hold the new contact.
        for (auto& kept : { phone(), stored() }) {
            ASSERT_EQ(kept.contacts.size(), 6u);
            EXPECT_EQ(kept.contacts.back().location, "6");
            EXPECT_EQ(by_type(kept.contacts.back().fields), by_type(expected));
        }
        // A put to the object's own name changes it; a put without a body deletes it.
        EXPECT_EQ(put(request(u"telecom/pb/6.vcf", "text/x-vCard"), "BEGIN:VCARD\r\nN:Sato;Yumi\r\nEND:VCARD\r\n").code, obex_success);
        EXPECT_EQ(stored().contacts.back(), (PhoneContact { 1, "6", { { 16, u"Sato" }, { 17, u"Yumi" } } }));
        // Deleting by name works once; the second identical PUT finds no object and returns Not
        // Found.
        EXPECT_EQ(put(request(u"telecom/pb/6.vcf", "text/x-vCard", tag0(0xFFFFFFFF)), std::nullopt).code, obex_success);
        EXPECT_EQ(stored().contacts.size(), 5u);
        EXPECT_EQ(put(request(u"telecom/pb/6.vcf", "text/x-vCard", tag0(0xFFFFFFFF)), std::nullopt).code, obex_not_found);
        phones().link_break();
        phones().remove_phone(handset);
    }
}

// Five records: three events and two to-dos, which fits the three events left after the new event
// is deleted and the one to-do left after 21 goes.
TEST_F(SharpHandsetTest, TheCalendarGoesInUtcWithItsIdsAndToDosAmongTheEvents)
{
    add(u"GXT15");
    open_store();
    // Application Parameters tag 1 with the value 0 asks for the calendar's info log.
    EXPECT_TRUE(got_text(u"telecom/cal/info.log", "text/x-vCalendar", { 0x01, 0x04, 0, 0, 0, 0 }).starts_with("Total-Records:5\r\n"));
    auto text = got_text(u"telecom/cal.vcs", "text/x-vCalendar");
    // Local 09:30 at +8 h is 01:30 UTC; the to-do due on the 20th lies between the events of the
    // 18th and the 31st; each object's id is on the line after BEGIN:VCALENDAR.
    EXPECT_TRUE(text.starts_with("BEGIN:VCALENDAR\r\nX-INDEX:11\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDTSTART:20261214T013000Z\r\nDTEND:20261214T023000Z\r\n"
                                 "AALARM:20261214T011500Z\r\nLOCATION:Room 4\r\nDESCRIPTION:Project review\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"))
        << text;
    auto dinner = text.find("X-INDEX:12\r\n"), todo = text.find("X-INDEX:21\r\nVERSION:1.0\r\nBEGIN:VTODO\r\nDUE:20261220T100000Z\r\n"), new_year = text.find("X-INDEX:13\r\n");
    EXPECT_LT(dinner, todo);
    EXPECT_LT(todo, new_year);
    EXPECT_NE(new_year, std::string::npos);
    EXPECT_NE(text.find("DTSTART:20261231T150000Z\r\nDTEND:20261231T170000Z\r\n"), std::string::npos) << "a day back across the zone";
    EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);

    // An event put in UTC is kept in the phone's time under a new id, then deleted by its id.
    auto added = put(request(u"telecom/cal/new.vcs", "text/x-vCalendar", tag0(0xFFFFFFFF)),
        "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDTSTART:20261231T200000Z\r\nDTEND:20261231T210000Z\r\n"
        "LOCATION;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=8F=B0=E5=8C=97\r\nDESCRIPTION:Fireworks\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(added.code, obex_success);
    ASSERT_TRUE(added.header(obex_application_parameters));
    auto value = added.header(obex_application_parameters)->value;
    EXPECT_EQ(std::vector<uint8_t>(value.begin(), value.end()), tag0(23));
    // 20:00 UTC on 2026-12-31 plus the zone's 8 hours is 04:00 on 2027-01-01; the event is stored
    // as that local time, and its end at 21:00 UTC becomes 05:00.
    PhoneEvent fireworks { "23", { 2027, 1, 1, 4, 0, 0 }, { 2027, 1, 1, 5, 0, 0 }, std::nullopt, u"台北", u"Fireworks" };
    EXPECT_EQ(phone().events.back(), fireworks);
    EXPECT_EQ(stored().events.back(), fireworks);
    // The single object read by its new id must match the writer's output for the stored event in
    // the phone's zone.
    EXPECT_EQ(got_text(u"telecom/cal/23.vcs", "text/x-vCalendar"), SharpVObjects::write_event(fireworks, zone));
    EXPECT_EQ(put(request(u"telecom/cal/23.vcs", "text/x-vCalendar", tag0(0xFFFFFFFF)), std::nullopt).code, obex_success);
    EXPECT_EQ(stored().events.size(), 3u);
    // The to-do goes by its id too.
    EXPECT_EQ(put(request(u"telecom/cal/21.vcs", "text/x-vCalendar"), std::nullopt).code, obex_success);
    EXPECT_EQ(stored().todos.size(), 1u);
}

TEST_F(SharpHandsetTest, ListingsNameTheFilesOfAFolderByItsTypeWord)
{
    struct Case {
        std::u16string_view model;
        const char* type;
        const char* entries;
    } cases[] {
        { u"GXT15", "image/*",
            "<file name=\"sunset.jpg\" size=\"58312\" modified=\"20261103T182100\" type=\"image/jpeg\" regno=\"12\"/>\n"
            "<file name=\"garden.jpg\" size=\"44007\" modified=\"20261109T075500\" type=\"image/jpeg\" regno=\"13\"/>\n"
            "<file name=\"Tom &amp; Jerry.gif\" size=\"9410\" modified=\"20261112T123000\" type=\"image/gif\" regno=\"14\"/>\n</folder-listing>" },
        { u"GXT300", "picture/*",
            "<file name=\"sunset.jpg\" size=\"58312\" modified=\"20261103T102100Z\" type=\"image/jpeg\" regno=\"12\"/>\n"
            "<file name=\"Tom &amp; Jerry.gif\" size=\"9410\" modified=\"20261112T043000Z\" type=\"image/gif\" regno=\"14\"/>\n</folder-listing>" },
        { u"GXT300", "sound/*", "<file name=\"bell.mid\" size=\"2104\" modified=\"20261001T000000Z\" type=\"audio/x-midi\" regno=\"21\"/>\n</folder-listing>" },
    };
    // The GXT15 gives modification times in local time with no Z, and the GXT300 gives them in
    // UTC: 18:21 local is 10:21Z and 12:30 is 04:30Z, 8 hours back; an & in a file name is escaped
    // as &amp;.
    for (auto& test : cases) {
        SCOPED_TRACE(test.type);
        add(test.model);
        open_store();
        // Only the folder's listing Type: no Name.
        auto listing = got_text({}, test.type);
        EXPECT_TRUE(listing.starts_with("<?xml version=\"1.0\"?>\n")) << listing;
        EXPECT_NE(listing.find(test.entries), std::string::npos) << listing;
        EXPECT_EQ(get(request({}, "ringtone/*")).first, obex_not_found);
        phones().link_break();
        phones().remove_phone(handset);
    }
}

// On the GXT15 the bare name goes to the folder of its type (/Image); on the GXT300 the folder
// comes from the name's path (/Photo). Either way the new file gets registration number 32.
TEST_F(SharpHandsetTest, FilesGoByTheirNumbersIntoTheFolderOfTheirPathOrType)
{
    struct Case {
        std::u16string_view model;
        std::u16string_view put_name;
        std::u16string_view path;
        std::u16string_view delete_name;
    } cases[] {
        { u"GXT15", u"beach.jpg", u"/Image/beach.jpg", u"beach.jpg" },
        { u"GXT300", u"Photo/beach.jpg", u"/Photo/beach.jpg", u"Photo/beach.jpg" },
    };
    std::string content = "not quite a JPEG, but the phone keeps what it gets";
    for (auto& test : cases) {
        SCOPED_TRACE(to_utf8(test.model));
        add(test.model);
        open_store();
        ObexFrame headers = request(test.put_name, "image/jpeg");
        // The Length header gives the file's size, checked against file->size after the PUT.
        headers.add_number(obex_length, static_cast<uint32_t>(content.size()));
        headers.add(obex_application_parameters, tag0(0xFFFFFFFF));
        auto added = put(headers, content);
        ASSERT_EQ(added.code, obex_success);
        auto value = added.header(obex_application_parameters)->value;
        EXPECT_EQ(std::vector<uint8_t>(value.begin(), value.end()), tag0(32));
        for (auto& kept : { phone(), stored() }) {
            auto* file = kept.find_file(test.path);
            ASSERT_TRUE(file);
            EXPECT_EQ(file->regno, 32);
            EXPECT_EQ(file->size, content.size());
            EXPECT_EQ(file->mime, "image/jpeg");
        }
        // The file is read back by its number with a bare name, even on the GXT300, where it was
        // put under Photo/.
        EXPECT_EQ(got_text(u"beach.jpg", "image/jpeg", tag0(32)), content);
        // A file of the phone's own by its number.
        auto [code, bell] = get(request(u"bell.mid", "audio/x-midi", tag0(21)));
        EXPECT_EQ(code, obex_success);
        EXPECT_EQ(bell.size(), 2104u);
        // The delete: a put without a body, with the number (and, on the GXT300, the size).
        ObexFrame gone = request(test.delete_name, "image/jpeg");
        gone.add_number(obex_length, static_cast<uint32_t>(content.size()));
        gone.add(obex_application_parameters, tag0(32));
        EXPECT_EQ(put(gone, std::nullopt).code, obex_success);
        EXPECT_FALSE(stored().find_file(test.path));
        // After the delete, the same number is no longer found.
        EXPECT_EQ(get(request(u"beach.jpg", "image/jpeg", tag0(32))).first, obex_not_found);
        phones().link_break();
        phones().remove_phone(handset);
    }
}

// Each refusal is Forbidden with the handset's own message as the Description.
TEST_F(SharpHandsetTest, ARefusedPutCarriesTheHandsetsTextAsItsDescription)
{
    add(u"GXT300");
    open_store();
    // Every file PUT carries a 5-byte body, while the Length header gives whatever size the case
    // declares.
    auto file_put = [&](std::u16string_view name, std::string_view type, uint32_t length) {
        ObexFrame headers = request(name, type);
        headers.add_number(obex_length, length);
        headers.add(obex_application_parameters, tag0(0xFFFFFFFF));
        return put(headers, "12345");
    };
    // The array's initializers run in order, so these PUTs reach the phone one after another
    // before the checks.
    struct Case {
        const char* what;
        Response response;
        std::u16string_view text;
    } cases[] {
        { "the name taken", file_put(u"Picture/sunset.jpg", "image/jpeg", 5), u"File write error (File Already exist)." },
        { "a type it does not keep", file_put(u"Picture/notes.txt", "text/plain", 5), u"Unsupported file type." },
        { "a type the folder does not take", file_put(u"Music/sunset2.jpg", "image/jpeg", 5), u"Unsupported file type." },
        { "more than the room left", file_put(u"Picture/huge.jpg", "image/jpeg", 20u << 20), u"Object too large." },
        { "a vCard without fields", put(request(u"telecom/pb/new.vcf", "text/x-vCard", tag0(0xFFFFFFFF)), "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n"),
            u"Failed to parse LM structure." },
        { "an event without a start", put(request(u"telecom/cal/new.vcs", "text/x-vCalendar"), "BEGIN:VEVENT\r\nDESCRIPTION:x\r\nEND:VEVENT\r\n"),
            u"Failed to parse LM structure." },
    };
    for (auto& test : cases) {
        EXPECT_EQ(test.response.code, obex_forbidden) << test.what;
        EXPECT_EQ(test.response.description(), test.text) << test.what;
    }
    // A full phonebook.
    auto data = phone();
    // The phonebook is filled up to the store's maximum with copies of the first contact, so a new
    // contact has no free record.
    data.contacts.resize(SharpStore::max_contacts, data.contacts.front());
    phones().set_data(handset, data);
    auto full = put(request(u"telecom/pb/new.vcf", "text/x-vCard", tag0(0xFFFFFFFF)), "BEGIN:VCARD\r\nN:A;B\r\nEND:VCARD\r\n");
    EXPECT_EQ(full.code, obex_forbidden);
    EXPECT_EQ(full.description(), u"Empty records in the handset less than dial count.");
    // Nothing of it reached the phone.
    EXPECT_FALSE(phone().find_file(u"/Picture/notes.txt"));
    EXPECT_FALSE(phone().find_file(u"/Picture/huge.jpg"));
    EXPECT_EQ(phone().events.size(), 3u);
}

} // namespace

// Each case is wrapped in BEGIN, VERSION and END lines, and the fields must come out in exactly
// the listed order and types.
TEST(SharpVObjectsTest, TheReaderTypesThePropertiesOfEitherDialect)
{
    struct Case {
        const char* what;
        const char* lines;
        std::vector<ContactField> fields;
    } cases[] {
        { "e-mails and addresses by their icons in order, the rest without", "EMAIL;TYPE=INTERNET:a@x\r\nEMAIL;TYPE=INTERNET:b@x\r\nADR:Main St\r\nX-EMAIL-ICON:1\r\n",
            { { 62, u"a@x" }, { 10, u"b@x" }, { 9, u"Main St" } } },
        { "an older address in one field, and in parts", "ADR;WORK:;;Main St 1;;;\r\nADR;WORK:;Calle 5;Madrid;;28013;Spain\r\n",
            { { 9, u"Main St 1" }, { 22, u"Calle 5" }, { 23, u"Madrid" }, { 25, u"28013" }, { 26, u"Spain" } } },
        { "a semicolon in a name, and a name alone", "N:O\\;Neil;Pat\r\nN:Pat\r\n", { { 16, u"O;Neil" }, { 17, u"Pat" }, { 15, u"Pat" } } },
        { "numbers, no picture and the group once", "CATEGORIES:4\r\nX-GROUP-ID:5\r\nX-PHOTO-ID:65535\r\nX-MELODY-ID;TYPE=MYMELODY:9\r\n", { { 14, {}, 4 }, { 31, {}, 9 } } },
        { "quoted-printable across a soft line break, parameters in any case", "note;charset=utf-8;encoding=quoted-printable:=E5=\r\n=8F=B0\r\n", { { 8, u"台" } } },
    };
    for (auto& test : cases) {
        auto fields = SharpVObjects::read_contact(std::string("BEGIN:VCARD\r\nVERSION:2.1\r\n") + test.lines + "END:VCARD\r\n");
        ASSERT_TRUE(fields) << test.what;
        EXPECT_EQ(*fields, test.fields) << test.what;
    }
    // Without END:VCARD, or with nothing the handset keeps, there is no contact.
    EXPECT_FALSE(SharpVObjects::read_contact("BEGIN:VCARD\r\nN:A;B\r\n"));
    EXPECT_FALSE(SharpVObjects::read_contact("BEGIN:VCARD\r\nX-VIBSET:0\r\nEND:VCARD\r\n"));
}

// Zone units are quarter hours: 32 is +8 h, -20 is -5 h and -4 is -1 h.
TEST(SharpVObjectsTest, CalendarTimesInUtcBecomeThePhonesAndBadDatesAreRefused)
{
    struct Case {
        const char* start;
        int zone;
        std::optional<PhoneTime> read;
    } cases[] {
        { "20261231T200000Z", 32, PhoneTime { 2027, 1, 1, 4, 0, 0 } },
        { "20270101T020000Z", -20, PhoneTime { 2026, 12, 31, 21, 0, 0 } },
        { "20261231T200000", -20, PhoneTime { 2026, 12, 31, 20, 0, 0 } },
        { "20280229", 0, PhoneTime { 2028, 2, 29, 0, 0, 0 } },
        { "20270229", 0, std::nullopt },
        { "20261231T246000Z", 0, std::nullopt },
        { "00010101T000000Z", -4, std::nullopt },
    };
    for (auto& test : cases) {
        auto object = SharpVObjects::read_calendar(std::string("BEGIN:VEVENT\r\nDTSTART:") + test.start + "\r\nEND:VEVENT\r\n", test.zone);
        ASSERT_EQ(object.has_value(), test.read.has_value()) << test.start;
        if (object) {
            EXPECT_EQ(object->event->start, *test.read) << test.start;
            EXPECT_EQ(object->event->end, *test.read) << "an event without an end ends as it starts";
        }
    }
}

// Ten two-byte-wide characters, a 100-character note and an 80-character address are long enough
// to force folding in both dialects and in the calendar.
TEST(SharpVObjectsTest, LongValuesGoFoldedInLinesOf76AndReadBackWhole)
{
    std::u16string name;
    for (int i = 0; i < 10; ++i)
        name += u"張";
    const std::u16string note(100, u'a');
    const std::u16string address = u"12 Harbour Road, Kowloon City, Kowloon, Hong Kong Special Administrative Region";
    PhoneContact contact { 1, "7", { { phone_field_other_name, name }, { phone_field_note, note }, { 9, address } } };
    PhoneEvent event { "3", PhoneTime { 2026, 12, 18, 19, 0, 0 }, PhoneTime { 2026, 12, 18, 22, 0, 0 }, std::nullopt, address, name + note };
    // Every line, the last included, has to end in CRLF and hold at most 76 characters before it;
    // text that does not end in CRLF fails.
    auto lines_fit = [](const std::string& text) {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos || end - start > 76)
                return false;
            start = end + 2;
        }
        return true;
    };
    // Both dialects must read back with each written field's type present and its text unchanged.
    for (bool newer : { false, true }) {
        std::string text = SharpVObjects::write_contact(contact, newer);
        EXPECT_TRUE(lines_fit(text)) << text;
        auto fields = SharpVObjects::read_contact(text);
        ASSERT_TRUE(fields) << text;
        for (auto& field : contact.fields) {
            auto found = std::find_if(fields->begin(), fields->end(), [&](const ContactField& read) { return read.type == field.type; });
            ASSERT_NE(found, fields->end()) << field.type << "\n"
                                            << text;
            EXPECT_TRUE(found->text == field.text) << field.type << "\n"
                                                   << text;
        }
    }
    // The older dialect's name: 42 characters of name and parameters, then ten "=E5=BC=B5"; the
    // eleventh escape ends at the 75th character, and a soft line break follows it.
    EXPECT_NE(SharpVObjects::write_contact(contact, false).find(":=E5=BC=B5=E5=BC=B5=E5=BC=B5=E5=BC=\r\n=B5=E5"), std::string::npos);
    // The newer dialect's note: 76 characters, then the rest after a blank.
    EXPECT_NE(SharpVObjects::write_contact(contact, true).find("NOTE:" + std::string(71, 'a') + "\r\n " + std::string(29, 'a') + "\r\n"),
        std::string::npos);
    // Zone 0, so the times are written without a shift and read back the same.
    std::string calendar = SharpVObjects::write_event(event, 0);
    EXPECT_TRUE(lines_fit(calendar)) << calendar;
    auto read = SharpVObjects::read_calendar(calendar, 0);
    ASSERT_TRUE(read && read->event) << calendar;
    EXPECT_EQ(read->event->description, event.description);
    EXPECT_EQ(read->event->location, event.location);
}
