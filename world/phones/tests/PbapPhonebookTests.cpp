// The phone's Phone Book Access service on its link: a session beside a SyncML session, the
// phonebook and call histories as vCards (read back with libvformat, not with our reader), the
// window of a pull, and what the service refuses.

#include "libraries/obex/ObexHeader.h"
#include "libraries/obex/ObexPacket.h"
#include "world/phones/obex/PbapPhonebook.h"
#include "world/phones/tests/ObexSessionFixture.h"

#include <gtest/gtest.h>
#include <vf_iface.h>

#include <algorithm>
#include <variant>

using namespace kivo;

namespace {

// The address the phonebook phone is looked up and connected under.
constexpr PhoneAddress pb_phone = 0x001A2B3C4D5Eull;

using Bytes = std::vector<uint8_t>;
using test::ascii;
using test::bytes;
using test::obex_connection;
using test::obex_request;
using test::operator+;
using test::syncml_target;

// The Target value a Connect names to reach the phonebook service; the tests also look for it in
// the Connect answer.
const Bytes pb_service_target = bytes({ 0x79, 0x61, 0x35, 0xF0, 0xF0, 0xC5, 0x11, 0xD8, 0x09, 0x66, 0x08, 0x00, 0x20, 0x0C, 0x9A, 0x66 });

// An OBEX Connect: version 0x10, flags 0, maximum packet 0x2000, then a Target header (0x46) whose
// two-byte length counts its three header bytes plus the target.
Bytes pb_connect_to(const Bytes& target)
{
    return obex_request(0x80, bytes({ 0x10, 0x00, 0x20, 0x00, 0x46, 0x00, static_cast<int>(target.size() + 3) }) + target);
}

// A pull's Name (UTF-16, high byte first, with its zero) and Type headers.
Bytes pb_pull_headers(std::u16string_view name)
{
    // u"telecom/pb.vcf" is 14 units, or 28 bytes plus the 2-byte zero, so its Name header is 33
    // bytes long.
    Bytes text;
    for (char16_t unit : name)
        text = text + bytes({ unit >> 8, unit & 0xFF });
    text = text + bytes({ 0, 0 });
    // The Type text is sent with its terminating zero.
    Bytes type = ascii("x-bt/phonebook") + bytes({ 0 });
    return bytes({ 0x01, 0, static_cast<int>(text.size() + 3) }) + text + bytes({ 0x42, 0, static_cast<int>(type.size() + 3) }) + type;
}

// The properties of each card as libvformat reads them: "NAME;PARAM:value".
std::vector<std::vector<std::string>> pb_cards_read(const std::string& object)
{
    std::vector<std::vector<std::string>> cards;
    VF_PARSER_T* parser = nullptr;
    VF_OBJECT_T* first = nullptr;
    // If the parser cannot start, the result is empty, which the tests then see as a wrong card
    // count.
    if (!vf_parse_init(&parser, &first))
        return cards;
    std::string text = object;
    bool parsed = vf_parse_text(parser, text.data(), static_cast<int>(text.size()));
    // vf_parse_end stays on the left of && so it is called even when parsing the text failed.
    parsed = vf_parse_end(parser) && parsed;
    EXPECT_TRUE(parsed);
    VF_OBJECT_T* card = first;
    // Walks the parsed objects from the first one, one card each, until vf_get_next_object has no
    // next.
    for (bool more = card != nullptr; more; more = vf_get_next_object(&card)) {
        std::vector<std::string> properties;
        VF_PROP_T* property = nullptr;
        if (vf_get_property(&property, card, VFGP_FIND, nullptr, "*", nullptr)) {
            do {
                std::string text;
                // Name parts are joined with ';', so a phone number typed CELL reads "TEL;CELL".
                for (int i = 0; const char* part = vf_get_prop_name_string(property, i); ++i)
                    text += (i ? ";" : "") + std::string(part);
                // Only the first value is kept, and a missing one reads as empty.
                const char* value = vf_get_prop_value_string(property, 0);
                properties.push_back(text + ":" + (value ? value : ""));
            } while (vf_get_next_property(&property));
        }
        cards.push_back(properties);
    }
    // Frees the whole chain of objects from the first one.
    vf_delete_object(first, TRUE);
    return cards;
}

// An exact match of "NAME;PARAM:value", not a prefix.
bool pb_has(const std::vector<std::string>& properties, std::string_view wanted)
{
    return std::find(properties.begin(), properties.end(), wanted) != properties.end();
}

class PbapPhonebookTest : public test::ObexSessionTest {
protected:
    void SetUp() override
    {
        PhoneData data = *phones().phone(pb_phone);
        // Two dialled calls and one missed one, with the dialled ones given out of date order so
        // the histories must sort them newest first.
        data.calls = {
            { CallList::Dialled, { 2026, 12, 10, 19, 3, 0 }, u"10086", u"Voicemail" },
            { CallList::Missed, { 2026, 12, 10, 7, 58, 0 }, u"0912345678", u"陳美玲" },
            { CallList::Dialled, { 2026, 12, 8, 12, 30, 0 }, u"+34 91 555 0134", u"" },
        };
        ASSERT_EQ(phones().set_data(pb_phone, data), PhoneError::None);
        // The link is opened only after the call lists are set.
        open_obex_link(pb_phone);
    }

    // A whole GET: the object's bytes, or the failing response's code.
    std::variant<std::string, int> pull(int session, std::u16string_view name, const Bytes& parameters = {})
    {
        std::string object;
        // The first GET carries the Name, Type and any parameters; follow-up GETs carry only the
        // Connection Id.
        Bytes answer = write(obex_request(0x83, obex_connection(session) + pb_pull_headers(name) + parameters));
        for (;;) {
            auto parsed = ObexPacket::parse(answer, false);
            // 0x90 means more is to come and 0xA0 ends the object; any other code, or 0 for no
            // answer, is returned as the failure.
            if (!parsed || (answer[0] != 0x90 && answer[0] != 0xA0))
                return static_cast<int>(answer.empty() ? 0 : answer[0]);
            for (auto& header : parsed->read_headers().value_or(std::vector<ObexHeader> {})) {
                if (header.id == obex_body || header.id == obex_end_of_body)
                    object.append(header.value.begin(), header.value.end());
            }
            if (answer[0] == 0xA0)
                return object;
            answer = write(obex_request(0x83, obex_connection(session)));
        }
    }
};

} // namespace

TEST_F(PbapPhonebookTest, ASessionBesideTheSyncmlOneServesThePhonebookAndLeavesTheOtherOpen)
{
    // The SyncML session is opened first so the phonebook session has to stand beside it.
    EXPECT_EQ(write(pb_connect_to(syncml_target))[0], 0xA0);
    Bytes opened = write(pb_connect_to(pb_service_target));
    ASSERT_EQ(opened[0], 0xA0);
    EXPECT_NE(std::search(opened.begin(), opened.end(), pb_service_target.begin(), pb_service_target.end()), opened.end()) << "Who names the service";
    const Bytes second = obex_connection(2);
    // The phonebook session is given Connection Id 2, which every request below carries.
    EXPECT_NE(std::search(opened.begin(), opened.end(), second.begin(), second.end()), opened.end());

    auto contacts = pull(2, u"telecom/pb.vcf");
    ASSERT_TRUE(std::holds_alternative<std::string>(contacts));
    auto cards = pb_cards_read(std::get<std::string>(contacts));
    auto data = *phones().phone(pb_phone);
    ASSERT_EQ(cards.size(), data.contacts.size());
    EXPECT_TRUE(pb_has(cards[1], "FN:Bao Chen")) << ::testing::PrintToString(cards[1]);
    EXPECT_TRUE(pb_has(cards[1], "TEL;CELL:13912345678"));
    EXPECT_TRUE(pb_has(cards[1], "X-IRMC-LUID:" + data.contacts[1].location));

    // The call history newest first, each call's time with its list's word.
    auto dialled = pull(2, u"telecom/och.vcf");
    ASSERT_TRUE(std::holds_alternative<std::string>(dialled));
    cards = pb_cards_read(std::get<std::string>(dialled));
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_TRUE(pb_has(cards[0], "TEL:10086"));
    EXPECT_TRUE(pb_has(cards[0], "X-IRMC-CALL-DATETIME;DIALED:20261210T190300"));
    // Only the two dialled calls appear, the newer first.
    EXPECT_TRUE(pb_has(cards[1], "X-IRMC-CALL-DATETIME;DIALED:20261208T123000"));
    auto combined = pull(2, u"telecom/cch.vcf");
    ASSERT_TRUE(std::holds_alternative<std::string>(combined));
    cards = pb_cards_read(std::get<std::string>(combined));
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_TRUE(pb_has(cards[1], "X-IRMC-CALL-DATETIME;MISSED:20261210T075800"));

    // A window of two cards from the second: MaxListCount 2, ListStartOffset 1.
    auto window = pull(2, u"telecom/pb.vcf", bytes({ 0x4C, 0x00, 0x0B, 0x04, 0x02, 0x00, 0x02, 0x05, 0x02, 0x00, 0x01 }));
    ASSERT_TRUE(std::holds_alternative<std::string>(window));
    cards = pb_cards_read(std::get<std::string>(window));
    ASSERT_EQ(cards.size(), 2u);
    // Offset 1 starts at the second card, the same card as cards[1] of the full listing.
    EXPECT_TRUE(pb_has(cards[0], "FN:Bao Chen"));

    // A pull of none answers the number of cards, without a body.
    Bytes size = write(obex_request(0x83, obex_connection(2) + pb_pull_headers(u"telecom/och.vcf") + bytes({ 0x4C, 0x00, 0x07, 0x04, 0x02, 0x00, 0x00 })));
    // MaxListCount 0 answers with tag 8 holding the count 2, the two dialled calls, in a 10-byte
    // Success packet.
    EXPECT_EQ(size, bytes({ 0xA0, 0x00, 0x0A, 0x4C, 0x00, 0x07, 0x08, 0x02, 0x00, 0x02 }));

    // What the service does not have or take.
    EXPECT_EQ(std::get<int>(pull(2, u"telecom/spd.vcf")), 0xC4);
    // A PUT is answered 0xC3, Forbidden.
    EXPECT_EQ(write(obex_request(0x82, obex_connection(2) + bytes({ 0x01, 0x00, 0x05, 0x00, 0x61 }) + bytes({ 0x49, 0x00, 0x04, 'x' })))[0], 0xC3);
    // A SETPATH is refused the same way.
    EXPECT_EQ(write(obex_request(0x85, bytes({ 0x02, 0x00 }) + obex_connection(2)))[0], 0xC3);
    // An id no session has reaches nothing.
    EXPECT_EQ(write(obex_request(0x83, obex_connection(9)))[0], 0xD3);

    // Ending our session goes back to the SyncML one, which a packet without an id reaches.
    EXPECT_EQ(write(obex_request(0x81, obex_connection(2))), bytes({ 0xA0, 0x00, 0x03 }));
    size_t before = service->requests().size();
    // A PUT with no Connection Id goes to the scripted SyncML service, which records it.
    EXPECT_EQ(write(obex_request(0x82, bytes({ 0x49, 0x00, 0x03 })))[0], 0xA0);
    EXPECT_EQ(service->requests().size(), before + 1);
}

// Which services the phone offers follows its target list; an unknown target name is a BadValue.
TEST_F(PbapPhonebookTest, TheServiceIsOfferedByAPhoneWhoseProfileHasItOnly)
{
    ASSERT_EQ(phones().set_obex_targets(pb_phone, { "FOLDER-BROWSING", "PBAP" }), PhoneError::None);
    EXPECT_EQ(write(pb_connect_to(pb_service_target))[0], 0xA0);
    ASSERT_EQ(phones().set_obex_targets(pb_phone, { "FOLDER-BROWSING" }), PhoneError::None);
    EXPECT_EQ(write(pb_connect_to(pb_service_target))[0], 0xD3);
    EXPECT_EQ(phones().set_obex_targets(pb_phone, { "TELEPORT" }), PhoneError::BadValue);
}
