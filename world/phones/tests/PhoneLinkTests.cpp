#include "platform/kernel/tests/TestDevice.h"

#include "libraries/gsm/HexText.h"
#include "libraries/gsm/SmsPdu.h"
#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeaderWalk.h"
#include "libraries/obex/ObexPacket.h"
#include "platform/include/kernel/WideText.h"
#include "world/phones/PhoneLink.h"
#include "world/phones/SimulatedPhones.h"
#include "world/phones/data/MessagePlaces.h"
#include "world/phones/tests/TestBytes.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

using test::ascii;
using test::bytes;

constexpr PhoneAddress sharp = 0x0017E3000001ull;

struct Heard final : PhoneObserver {
    std::vector<uint64_t> outputs;
    void link_output(PhoneAddress, uint64_t due_ms) override { outputs.push_back(due_ms); }
};

class PhoneLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(phones().add_phone({ u"Sharp test", sharp, u"GXT300", {}, u"353000000000001" }), PhoneError::None);
        phones().pair(sharp);
        phones().set_radio_power(true);
        ASSERT_EQ(phones().connect(sharp), PhoneError::None);
        phones().subscribe(heard);
    }

    SimulatedPhones& phones() { return device->let_in<BluetoothPeers, SimulatedPhones>(); }

    // Writes the bytes and answers what the phone sent within the next two seconds.
    std::string exchange(std::string_view sent)
    {
        EXPECT_EQ(phones().link_write({ reinterpret_cast<const uint8_t*>(sent.data()), sent.size() }), PhoneError::None);
        device->advance(2000);
        auto bytes = phones().link_read();
        return { bytes.begin(), bytes.end() };
    }

    // Sends one request of the operation and its headers; answers the phone's response.
    std::vector<uint8_t> obex(uint8_t code, const ObexFrame& headers = {})
    {
        auto packet = ObexPacket::frame(code, headers.bytes()).value();
        auto answer = exchange({ reinterpret_cast<const char*>(packet.data()), packet.size() });
        return { answer.begin(), answer.end() };
    }

    void enter_obex()
    {
        ASSERT_EQ(exchange("AT+CPROT=0\r"), "AT+CPROT=0\r\r\nCONNECT\r\n");
        ASSERT_EQ(phones().link_mode(), LinkMode::Obex);
    }

    std::unique_ptr<Device> device = test::make_test_device();
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

ObexFrame connect_request(uint16_t max_packet, std::span<const uint8_t> target = {})
{
    ObexFrame frame;
    frame.add_connect_fields(max_packet);
    if (!target.empty())
        frame.add(obex_target, target);
    return frame;
}

ObexFrame named(std::u16string_view name)
{
    ObexFrame frame;
    frame.add_unicode(obex_name, name);
    return frame;
}

// A header of a whole response (its value lies in the response's bytes); none when there is none.
std::optional<ObexHeader> header_of(const std::vector<uint8_t>& response, uint8_t id)
{
    auto packet = ObexPacket::parse(response, false);
    return packet ? ObexHeaderWalk(packet->headers).find({ id }) : std::nullopt;
}

std::vector<uint8_t> value_of(const std::vector<uint8_t>& response, uint8_t id)
{
    auto header = header_of(response, id);
    return header ? std::vector<uint8_t>(header->value.begin(), header->value.end()) : std::vector<uint8_t> {};
}

} // namespace

TEST_F(PhoneLinkTest, TheModemAnswersFromThePhonesDataAsItsSettingsSay)
{
    struct Case {
        const char* sent;
        const char* answered;
    } cases[] {
        { "AT+CGMI\r", "AT+CGMI\r\r\nSHARP\r\n\r\nOK\r\n" },
        { "ATE0\r", "ATE0\r\r\nOK\r\n" },
        { "AT+CGMM\r", "\r\nGXT300\r\n\r\nOK\r\n" },
        { "ati\r", "\r\n0003 SHARP mdm Ver 1.05\r\n\r\nOK\r\n" },
        { "AT+CGSN;+CGMR\r", "\r\n353000000000001\r\n1.0\r\n\r\nOK\r\n" },
        { "AT+CSQ;+CBC\r", "\r\n+CSQ: 24,99\r\n+CBC: 0,100\r\n\r\nOK\r\n" },
        { "AT+CREG?;+COPS?\r", "\r\n+CREG: 0,1\r\n+COPS: 0,0,\"KIVO Mobile\"\r\n\r\nOK\r\n" },
        { "junk before AT+CPAS\r", "\r\n+CPAS: 0\r\n\r\nOK\r\n" },
        { "no command\r", "" },
        { "AT+XYZ\r", "\r\nERROR\r\n" },
        { "AT+CPBS=\"XX\"\r", "\r\nERROR\r\n" },
        { "AT+CMEE=1;+CPBS=\"XX\"\r", "\r\n+CME ERROR: 4\r\n" },
        { "AT+CMEE=2;+CPBR=600\r", "\r\n+CME ERROR: invalid index\r\n" },
        { "AT+CMGF=1\r", "\r\n+CMS ERROR: operation not supported\r\n" },
        { "AT+CSCS=?\r", "\r\n+CSCS: (\"IRA\",\"GSM\",\"UCS2\")\r\n\r\nOK\r\n" },
        { "AT+CSCS=\"UCS2\";+CPBS=\"SM\";+CPBR=1,2\r",
            "\r\n+CPBR: 1,\"+8613912345678\",145,\"004F00660066006900630065\"\r\n+CPBR: 2,\"10086\",129,\"0056006F006900630065006D00610069006C\"\r\n\r\nOK\r\n" },
        { "AT+CPBS?\r", "\r\n+CPBS: \"SM\",3,250\r\n\r\nOK\r\n" },
        { "AT+CSCS=\"IRA\";+CPBS=\"ME\";+CPBR=3\r", "\r\n+CPBR: 3,\"0912345678\",129,\"???\"\r\n\r\nOK\r\n" },
        { "AT+CPBS=\"MC\";+CPBR=1,30\r", "\r\n+CME ERROR: not found\r\n" },
        { "ATV0\r", "0\r" },
        { "AT+CPAS\r", "+CPAS: 0\r\n0\r" },
        { "AT+XYZ\r", "4\r" },
        { "ATQ1V1\r", "" },
        { "AT+CGMM\r", "\r\nGXT300\r\n" },
        { "ATQ0Z\r", "\r\nOK\r\n" },
        { "AT+CGMM\r", "AT+CGMM\r\r\nGXT300\r\n\r\nOK\r\n" },
    };
    for (auto& test : cases)
        EXPECT_EQ(exchange(test.sent), test.answered) << test.sent;
}

TEST_F(PhoneLinkTest, AnswersArriveAfterThePhonesLatencyAndTenBitsAByteAtTheLinksRate)
{
    uint64_t start = device->clock().now_ms();
    std::string sent = "AT+CGMM\r";
    phones().link_write({ reinterpret_cast<const uint8_t*>(sent.data()), sent.size() });
    // 8 bytes of echo and 16 of answer at 115,200 bit/s after 30 ms: 3 ms on the link.
    ASSERT_EQ(phones().link_next_output(), start + 30 + 3);
    device->advance(32);
    EXPECT_TRUE(phones().link_read().empty());
    device->advance(1);
    EXPECT_EQ(phones().link_read().size(), 24u);
}

TEST_F(PhoneLinkTest, CallsActAsThePhonesCommandsDo)
{
    exchange("ATE0\r");
    EXPECT_EQ(exchange("ATD13800138000\r"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(exchange("ATD13800138000;\r"), "\r\nOK\r\n");
    EXPECT_EQ(phones().world_of(sharp)->call.state, CallState::Outgoing);
    EXPECT_EQ(phones().world_of(sharp)->call.name, u"Mei Lin Wu");
    EXPECT_EQ(exchange("AT+CLCC\r"), "\r\n+CLCC: 1,0,2,0,0,\"13800138000\",129\r\n\r\nOK\r\n");
    EXPECT_EQ(exchange("ATH\r"), "\r\nOK\r\n");
    EXPECT_EQ(phones().world_of(sharp)->call.state, CallState::Idle);
    EXPECT_EQ(exchange("ATD>SM2;\r"), "\r\nOK\r\n");
    EXPECT_EQ(phones().world_of(sharp)->call.number, u"10086");
    phones().answer(sharp);
    EXPECT_EQ(exchange("AT+VTS=1;+VTS=#\r"), "\r\nOK\r\n");
    EXPECT_EQ(phones().world_of(sharp)->call.dtmf_heard, u"1#");
    EXPECT_EQ(exchange("AT+CHUP\r"), "\r\nOK\r\n");

    // A ring comes unasked, with the caller once +CLIP asked for it, and the device hears when.
    EXPECT_EQ(exchange("AT+CLIP=1\r"), "\r\nOK\r\n");
    heard->outputs.clear();
    phones().ring(sharp, u"+8613912345678");
    ASSERT_EQ(heard->outputs.size(), 1u);
    device->advance(100);
    auto ring = phones().link_read();
    EXPECT_EQ(std::string(ring.begin(), ring.end()), "\r\nRING\r\n\r\n+CLIP: \"+8613912345678\",145\r\n");
    EXPECT_EQ(exchange("ATA\r"), "\r\nOK\r\n");
    EXPECT_TRUE(phones().world_of(sharp)->call.audio_on_device);
    EXPECT_EQ(exchange("ATA\r"), "\r\nNO CARRIER\r\n");
}

TEST_F(PhoneLinkTest, MessagesGoInPduModeBothWays)
{
    exchange("ATE0\r");
    EXPECT_EQ(exchange("AT+CPMS?\r"), "\r\n+CPMS: \"ME\",3,200,\"ME\",3,200,\"ME\",3,200\r\n\r\nOK\r\n");
    // The sample's second message is unread: listing the unread ones gives it alone, and reads it.
    auto unread = exchange("AT+CMGL=0\r");
    auto lines_start = unread.find("+CMGL: 2,0,,");
    ASSERT_NE(lines_start, std::string::npos) << unread;
    auto pdu_start = unread.find("\r\n", lines_start) + 2;
    auto pdu_hex = unread.substr(pdu_start, unread.find("\r\n", pdu_start) - pdu_start);
    auto pdu = HexText::decode(pdu_hex);
    auto message = pdu ? SmsPdu::decode(*pdu) : std::nullopt;
    ASSERT_TRUE(message) << pdu_hex;
    EXPECT_EQ(message->text, u"明天見！");
    EXPECT_EQ(message->address, u"0912345678");
    ASSERT_TRUE(message->time);
    EXPECT_EQ(message->time->zone_quarters, 32);
    EXPECT_EQ(exchange("AT+CMGL=0\r"), "\r\nOK\r\n");

    // A message sent: the prompt, the PDU, Ctrl-Z; the phone keeps it as sent.
    EXPECT_EQ(exchange("AT+CMGS=23\r"), "\r\n> ");
    EXPECT_EQ(exchange("0011000B916407281553F80000AA0AE8329BFD4697D9EC37\x1A"), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    auto sent = phones().phone(sharp)->messages.back();
    EXPECT_FALSE(sent.received);
    EXPECT_EQ(sent.number, u"+46708251358");
    EXPECT_EQ(sent.text, u"hellohello");
    // A length that is not the PDU's, and Esc, send nothing.
    EXPECT_EQ(exchange("AT+CMGS=22\r"), "\r\n> ");
    EXPECT_EQ(exchange("0011000B916407281553F80000AA0AE8329BFD4697D9EC37\x1A"), "\r\n+CMS ERROR: 304\r\n");
    EXPECT_EQ(exchange("AT+CMGS=23\r"), "\r\n> ");
    EXPECT_EQ(exchange("0011\x1B"), "\r\nOK\r\n");
    EXPECT_EQ(phones().phone(sharp)->messages.size(), 4u);

    // A new message is announced while +CNMI asks for it, and deleted by its index.
    EXPECT_EQ(exchange("AT+CNMI=2,1\r"), "\r\nOK\r\n");
    phones().receive_sms(sharp, u"10086", u"Top-up done");
    device->advance(100);
    auto indication = phones().link_read();
    EXPECT_EQ(std::string(indication.begin(), indication.end()), "\r\n+CMTI: \"ME\",5\r\n");
    EXPECT_EQ(exchange("AT+CMGD=5\r"), "\r\nOK\r\n");
    EXPECT_EQ(exchange("AT+CMGR=5\r"), "\r\n+CMS ERROR: 321\r\n");

    // A received message is kept as the SMS-DELIVER it came as, with its time stamp; it cannot be
    // sent.
    const std::string received = "00040A81902143658700009021133295852302C834\x1A";
    EXPECT_EQ(exchange("AT+CMGS=20\r"), "\r\n> ");
    EXPECT_EQ(exchange(received), "\r\n+CMS ERROR: 304\r\n");
    EXPECT_EQ(exchange("AT+CMGW=20,1\r"), "\r\n> ");
    EXPECT_EQ(exchange(received), "\r\n+CMGW: 5\r\n\r\nOK\r\n");
    auto kept = phones().phone(sharp)->messages.back();
    EXPECT_EQ(kept, (PhoneSms { true, 5, { 2009, 12, 31, 23, 59, 58 }, u"0912345678", u"Hi", false }));
}

TEST_F(PhoneLinkTest, ALongMessageIsStoredAsTheParts)
{
    // The sample's three messages take places 1 to 3; the two parts of a long one take 4 and 5.
    exchange("ATE0\r");
    phones().receive_sms(sharp, u"10086", std::u16string(200, u'x'));
    auto listed = exchange("AT+CMGL=4\r");
    EXPECT_NE(listed.find("+CMGL: 4,0,,"), std::string::npos) << listed;
    EXPECT_NE(listed.find("+CMGL: 5,0,,"), std::string::npos) << listed;
    // +CMGD deletes one place: the first part stays in its own until it is deleted too.
    EXPECT_EQ(exchange("AT+CMGD=5\r"), "\r\nOK\r\n");
    EXPECT_EQ(phones().phone(sharp)->messages.size(), 4u);
    EXPECT_EQ(phones().phone(sharp)->messages.back().deleted_parts, std::vector<int> { 2 });
    listed = exchange("AT+CMGL=4\r");
    EXPECT_NE(listed.find("+CMGL: 4,1,,"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("+CMGL: 5,"), std::string::npos) << listed;
    EXPECT_EQ(exchange("AT+CMGD=5\r"), "\r\n+CMS ERROR: 321\r\n");
    // The place freed is the memory's again.
    EXPECT_EQ(next_sms_location(*phones().phone(sharp)), 5);
    EXPECT_EQ(exchange("AT+CMGD=4\r"), "\r\nOK\r\n");
    EXPECT_EQ(phones().phone(sharp)->messages.size(), 3u);
}

TEST_F(PhoneLinkTest, MessagesTakePlacesOfTheMemoryAndAFullMemoryTakesNoMore)
{
    exchange("ATE0\r");
    // A freed place is taken again: the memory's places never run past its size.
    EXPECT_EQ(exchange("AT+CMGD=2\r"), "\r\nOK\r\n");
    ASSERT_EQ(phones().receive_sms(sharp, u"10086", u"one"), PhoneError::None);
    EXPECT_EQ(phones().phone(sharp)->messages.back().location, 2);
    // A message of three parts needs three free places in a row: 198 to 200, then not 4 and 5
    // while 6 is taken, but 4 to 6 once it is free.
    for (int i = 0; i < 194; ++i)
        ASSERT_EQ(phones().receive_sms(sharp, u"10086", u"filler"), PhoneError::None) << i;
    EXPECT_EQ(phones().phone(sharp)->messages.back().location, 197);
    EXPECT_EQ(exchange("AT+CMGD=4\r"), "\r\nOK\r\n");
    EXPECT_EQ(exchange("AT+CMGD=5\r"), "\r\nOK\r\n");
    std::u16string three_parts(400, u'x');
    EXPECT_EQ(phones().receive_sms(sharp, u"10086", three_parts), PhoneError::None);
    EXPECT_EQ(phones().phone(sharp)->messages.back().location, 198);
    EXPECT_EQ(phones().receive_sms(sharp, u"10086", three_parts), PhoneError::MemoryFull);
    EXPECT_EQ(exchange("AT+CMGD=6\r"), "\r\nOK\r\n");
    EXPECT_EQ(phones().receive_sms(sharp, u"10086", three_parts), PhoneError::None);
    EXPECT_EQ(phones().phone(sharp)->messages.back().location, 4);
    auto listed = exchange("AT+CMGL=4\r");
    EXPECT_NE(listed.find("+CMGL: 200,"), std::string::npos);
    EXPECT_EQ(listed.find("+CMGL: 201,"), std::string::npos);
    // Full: a message written is refused; one sent still goes, with the phone's next reference.
    EXPECT_EQ(exchange("AT+CMGW=23\r"), "\r\n+CMS ERROR: 322\r\n");
    EXPECT_EQ(exchange("AT+CMGS=23\r"), "\r\n> ");
    EXPECT_EQ(exchange("0011000B916407281553F80000AA0AE8329BFD4697D9EC37\x1A"), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
}

TEST_F(PhoneLinkTest, TheMessageReferenceIsThePhonesOwnCounter)
{
    // Whatever reference the PDU carries (0, then 0x2A), the phone numbers what it sends one after
    // another, past 255 back to 0, and keeps its counter in its data.
    exchange("ATE0\r");
    const std::string with_zero = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37\x1A";
    const std::string with_42 = "00112A0B916407281553F80000AA0AE8329BFD4697D9EC37\x1A";
    std::vector<std::string> answers;
    for (auto* pdu : { &with_zero, &with_42, &with_zero }) {
        EXPECT_EQ(exchange("AT+CMGS=23\r"), "\r\n> ");
        answers.push_back(exchange(*pdu));
    }
    EXPECT_EQ(answers, (std::vector<std::string> { "\r\n+CMGS: 1\r\n\r\nOK\r\n", "\r\n+CMGS: 2\r\n\r\nOK\r\n", "\r\n+CMGS: 3\r\n\r\nOK\r\n" }));
    EXPECT_EQ(phones().phone(sharp)->message_reference, 3);
    for (int reference = 4; reference <= 255; ++reference) {
        exchange("AT+CMGS=23\r");
        exchange(with_zero);
    }
    EXPECT_EQ(exchange("AT+CMGS=23\r"), "\r\n> ");
    EXPECT_EQ(exchange(with_zero), "\r\n+CMGS: 0\r\n\r\nOK\r\n");
}

TEST_F(PhoneLinkTest, ACommandLineLongerThanThePhoneTakesIsAnsweredError)
{
    // The line is not run, not even its beginning (which alone would be a command that writes the
    // service centre); the next line is read afresh.
    const std::string centre_before = to_utf8(phones().phone(sharp)->service_centre);
    std::string line = "AT+CSCA=\"+123\";" + std::string(PhoneLink::max_line, 'E') + "\r";
    EXPECT_EQ(exchange("ATE0\r"), "ATE0\r\r\nOK\r\n");
    EXPECT_EQ(exchange(line), "\r\nERROR\r\n");
    EXPECT_EQ(to_utf8(phones().phone(sharp)->service_centre), centre_before);
    EXPECT_EQ(exchange("AT\r"), "\r\nOK\r\n");
    // A line of exactly the most the phone takes is run.
    std::string longest = "AT" + std::string(PhoneLink::max_line - 2, ' ') + "\r";
    EXPECT_EQ(exchange(longest), "\r\nOK\r\n");
    // Numeric results: the code 4.
    EXPECT_EQ(exchange("ATV0\r"), "0\r");
    EXPECT_EQ(exchange(line), "4\r");
}

TEST_F(PhoneLinkTest, ThePhonebooksAreWrittenInTheCharacterSetChosen)
{
    exchange("ATE0\r");
    EXPECT_EQ(exchange("AT+CSCS=\"UCS2\";+CPBS=\"SM\";+CPBW=7,\"123\",129,\"738B\"\r"), "\r\nOK\r\n");
    EXPECT_EQ(phones().phone(sharp)->sim.back(), (SimEntry { 7, u"123", u"王" }));
    EXPECT_EQ(exchange("AT+CPBS=\"ME\";+CPBW=2,\"+34915550000\",145,\"0054006F006D00E10073\"\r"), "\r\nOK\r\n");
    auto contact = phones().phone(sharp)->contacts[1];
    EXPECT_EQ(contact.display_name(), u"Tomás");
    // The other fields of the contact stay.
    EXPECT_EQ(contact.fields.size(), 11u);
    EXPECT_EQ(exchange("AT+CPBR=2\r"), "\r\n+CPBR: 2,\"+34915550000\",145,\"0054006F006D00E10073\"\r\n\r\nOK\r\n");
    // A character set the phone does not offer is refused.
    EXPECT_EQ(exchange("AT+CSCS=\"HEX\"\r"), "\r\nERROR\r\n");
    EXPECT_EQ(exchange("AT+CMEE=1;+CPBW=2,\"1\",129,\"XYZ\"\r"), "\r\n+CME ERROR: 25\r\n");
    EXPECT_EQ(exchange("AT+CPBW=2\r"), "\r\nOK\r\n");
    EXPECT_EQ(phones().phone(sharp)->contacts.size(), 4u);
    EXPECT_EQ(exchange("AT+CPBS=\"DC\";+CPBW=1,\"1\",129,\"41\"\r"), "\r\n+CME ERROR: 3\r\n");
    // Without a location the entry takes the first free one, which the answer names.
    EXPECT_EQ(exchange("AT+CPBS=\"SM\";+CPBW=,\"555\",129,\"0041\"\r"), "\r\n+CPBW: 4\r\n\r\nOK\r\n");
    EXPECT_EQ(phones().phone(sharp)->sim.back(), (SimEntry { 4, u"555", u"A" }));
}

TEST_F(PhoneLinkTest, HexCarriesTheDefaultAlphabetsCodesTwoDigitsEach)
{
    // A phone of a model without a make-up of its own offers every character set.
    phones().remove_phone(sharp);
    ASSERT_EQ(phones().add_phone({ u"Any phone", sharp, u"Z1", {}, {} }), PhoneError::None);
    phones().pair(sharp);
    phones().connect(sharp);
    exchange("ATE0\r");
    EXPECT_EQ(exchange("AT+CMEE=1;+CSCS=\"HEX\";+CPBS=\"SM\"\r"), "\r\nOK\r\n");
    struct Case {
        std::u16string text;
        std::string hex;
    } cases[] {
        { u"Office", "4F6666696365" },
        { u"@£$¥", "00010203" },
        { u"Δß\n", "101E0A" },
        { u"[€]", "1B3C1B651B3E" },
    };
    for (auto& test : cases) {
        EXPECT_EQ(exchange("AT+CPBW=20,\"123\",129,\"" + test.hex + "\"\r"), "\r\nOK\r\n") << test.hex;
        EXPECT_EQ(phones().phone(sharp)->sim.back(), (SimEntry { 20, u"123", test.text })) << test.hex;
        EXPECT_EQ(exchange("AT+CPBR=20\r"), "\r\n+CPBR: 20,\"123\",129,\"" + test.hex + "\"\r\n\r\nOK\r\n") << test.hex;
    }
    // Characters outside the alphabet read as '?'.
    EXPECT_EQ(exchange("AT+CSCS=\"UTF-8\";+CPBW=20,\"123\",129,\"Ñandú 王\";+CSCS=\"HEX\";+CPBR=20\r"),
        "\r\n+CPBR: 20,\"123\",129,\"5D616E643F203F\"\r\n\r\nOK\r\n");
    // Digits that are no codes of the alphabet are refused.
    for (const char* hex : { "4F6", "4G", "80" })
        EXPECT_EQ(exchange(std::string("AT+CPBW=20,\"1\",129,\"") + hex + "\"\r"), "\r\n+CME ERROR: 25\r\n") << hex;
}

TEST_F(PhoneLinkTest, TheClockCarriesItsZoneAndRunsOn)
{
    exchange("ATE0\r");
    EXPECT_EQ(exchange("AT+CCLK=\"26/12/31,23:59:50-20\"\r"), "\r\nOK\r\n");
    device->advance(15000);
    auto answer = exchange("AT+CCLK?\r");
    EXPECT_EQ(answer.substr(0, 26), "\r\n+CCLK: \"27/01/01,00:00:0") << answer;
    EXPECT_EQ(answer.substr(27), "-20\"\r\n\r\nOK\r\n") << answer;
    EXPECT_EQ(exchange("AT+CCLK=\"26/13/31,23:59:50+32\"\r"), "\r\nERROR\r\n");
}

TEST_F(PhoneLinkTest, ASilentPhoneAnswersNothingAndAScriptedAnswerTakesThePhonesPlace)
{
    phones().set_silent(sharp, 1);
    EXPECT_EQ(exchange("AT\r"), "");
    EXPECT_EQ(exchange("AT\r"), "AT\r\r\nOK\r\n");
    phones().set_silent(sharp, std::nullopt);
    EXPECT_EQ(exchange("AT\r"), "");
    EXPECT_EQ(exchange("AT\r"), "");
    phones().speak(sharp);
    phones().set_scripted_reply(sharp, u"+CME ERROR: 10");
    EXPECT_EQ(exchange("AT+CPBS?\r"), "AT+CPBS?\r\r\n+CME ERROR: 10\r\n");
    phones().set_scripted_reply(sharp, u">");
    EXPECT_EQ(exchange("AT+DDLW=1\r"), "AT+DDLW=1\r\r\n> ");
    EXPECT_EQ(exchange("AT\r"), "AT\r\r\nOK\r\n");
}

TEST_F(PhoneLinkTest, ObexConnectsToTheTargetsThePhoneOffersOnly)
{
    enter_obex();
    // Without a target: the object store, no connection id.
    EXPECT_EQ(obex(obex_connect, connect_request(800)), bytes({ 0xA0, 0x00, 0x07, 0x10, 0x00, 0x04, 0x00 }));
    // The GXT300 offers no folder browsing, nor SyncML.
    auto syncml = ascii("SYNCML-SYNC");
    EXPECT_EQ(obex(obex_connect, connect_request(800, syncml)), bytes({ 0xD3, 0x00, 0x07, 0x10, 0x00, 0x04, 0x00 }));
    // A phone that offers it answers Who and a connection id, a fresh one each time.
    phones().remove_phone(sharp);
    ASSERT_EQ(phones().add_phone({ u"SyncML test", sharp, u"SGH-G608", {}, {} }), PhoneError::None);
    phones().pair(sharp);
    phones().connect(sharp);
    enter_obex();
    for (int id = 1; id <= 2; ++id) {
        auto expected = bytes({ 0xA0, 0x00, 0x1A, 0x10, 0x00, 0x04, 0x00, 0x4A, 0x00, 0x0E });
        expected.insert(expected.end(), syncml.begin(), syncml.end());
        auto connection = bytes({ 0xCB, 0, 0, 0, id });
        expected.insert(expected.end(), connection.begin(), connection.end());
        EXPECT_EQ(obex(obex_connect, connect_request(0xFFFF, syncml)), expected) << id;
    }
}

TEST_F(PhoneLinkTest, ObjectsGoAndComeAcrossPacketsAndAnAbortDropsTheOperation)
{
    enter_obex();
    obex(obex_connect, connect_request(256));
    // PUT in two parts, then GET it back whole.
    ObexFrame first = named(u"notes.txt");
    first.add_text(obex_type, "text/plain");
    first.add(obex_body, ascii("part one, "));
    EXPECT_EQ(obex(obex_put, first), bytes({ 0x90, 0x00, 0x03 }));
    ObexFrame last;
    last.add(obex_end_of_body, ascii("part two"));
    EXPECT_EQ(obex(obex_put | obex_final, last), bytes({ 0xA0, 0x00, 0x03 }));
    auto got = obex(obex_get | obex_final, named(u"notes.txt"));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], obex_success);
    ASSERT_TRUE(header_of(got, obex_length));
    EXPECT_EQ(header_of(got, obex_length)->number(), 18u);
    EXPECT_EQ(value_of(got, obex_end_of_body), ascii("part one, part two"));

    // A file of the phone comes in packets no longer than the 256 bytes agreed.
    std::vector<uint8_t> body;
    auto answer = obex(obex_get | obex_final, named(u"/Picture/sunset.jpg"));
    int packets = 1;
    for (;; ++packets) {
        ASSERT_LE(answer.size(), 256u);
        ASSERT_TRUE(ObexPacket::parse(answer, false));
        auto chunk = header_of(answer, answer[0] == obex_success ? obex_end_of_body : obex_body);
        ASSERT_TRUE(chunk) << std::hex << int(answer[0]);
        body.insert(body.end(), chunk->value.begin(), chunk->value.end());
        if (answer[0] == obex_success)
            break;
        ASSERT_EQ(answer[0], obex_continue);
        answer = obex(obex_get | obex_final);
    }
    PhoneFileItem sunset = *phones().phone(sharp)->find_file(u"/Picture/sunset.jpg");
    EXPECT_EQ(body, phone_file_content(sunset));
    EXPECT_GT(packets, 200);

    // An abort mid-way; the next GET starts afresh.
    EXPECT_EQ(obex(obex_get | obex_final, named(u"/Picture/sunset.jpg"))[0], obex_continue);
    EXPECT_EQ(obex(obex_abort), bytes({ 0xA0, 0x00, 0x03 }));
    EXPECT_EQ(obex(obex_get | obex_final, named(u"notes.txt"))[0], obex_success);

    // A PUT without a body deletes; what is not there is not found.
    EXPECT_EQ(obex(obex_put | obex_final, named(u"notes.txt")), bytes({ 0xA0, 0x00, 0x03 }));
    EXPECT_EQ(obex(obex_get | obex_final, named(u"notes.txt")), bytes({ 0xC4, 0x00, 0x03 }));
    EXPECT_EQ(obex(obex_disconnect), bytes({ 0xA0, 0x00, 0x03 }));
}

TEST_F(PhoneLinkTest, AFolderListingNamesTheFilesWithTheirTypesAndNumbers)
{
    enter_obex();
    obex(obex_connect, connect_request(1024));
    ObexFrame request = named(u"Picture");
    request.add_text(obex_type, "x-obex/folder-listing");
    auto listing = obex(obex_get | obex_final, request);
    auto xml = value_of(listing, obex_end_of_body);
    std::string text(xml.begin(), xml.end());
    EXPECT_NE(text.find("<parent-folder/>\n<file name=\"sunset.jpg\" size=\"58312\" modified=\"20261103T182100\" type=\"image/jpeg\" regno=\"12\"/>\n"), std::string::npos) << text;
}

TEST_F(PhoneLinkTest, WhatCannotBeParsedGetsBadRequestAndTheLinkComesBackToAt)
{
    enter_obex();
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        uint8_t code;
    } cases[] {
        { "a length below the head", bytes({ 0x83, 0x00, 0x02 }), obex_bad_request },
        { "a header running past the packet", bytes({ 0x83, 0x00, 0x06, 0x01, 0x00, 0x09 }), obex_bad_request },
        { "a header length below 3", bytes({ 0x83, 0x00, 0x06, 0x42, 0x00, 0x01 }), obex_bad_request },
        { "an unknown operation", bytes({ 0x10, 0x00, 0x03 }), obex_bad_request },
        { "a SETPATH without its fields", bytes({ 0x85, 0x00, 0x04, 0x02 }), obex_bad_request },
    };
    phones().set_scripted_obex_reply(sharp, { 0xC3, u"Forbidden here" });
    auto forbidden = obex(obex_get | obex_final);
    ASSERT_FALSE(forbidden.empty());
    EXPECT_EQ(forbidden[0], 0xC3);
    ASSERT_TRUE(header_of(forbidden, obex_description));
    EXPECT_EQ(header_of(forbidden, obex_description)->unicode_text(), u"Forbidden here");
    for (auto& test : cases) {
        auto answer = exchange({ reinterpret_cast<const char*>(test.packet.data()), test.packet.size() });
        EXPECT_EQ(std::vector<uint8_t>(answer.begin(), answer.end()), bytes({ test.code, 0x00, 0x03 })) << test.name;
    }
    // A break ends the data mode (the GXT300 passes over a carriage return between packets).
    EXPECT_EQ(exchange("\r"), "");
    EXPECT_EQ(phones().link_mode(), LinkMode::Obex);
    EXPECT_EQ(phones().link_break(), PhoneError::None);
    EXPECT_EQ(phones().link_mode(), LinkMode::At);
    EXPECT_EQ(exchange("AT\r"), "AT\r\r\nOK\r\n");
    enter_obex();
    EXPECT_EQ(phones().link_break(), PhoneError::None);
    EXPECT_EQ(phones().link_mode(), LinkMode::At);
    // Out of range, the link goes; a new one starts in AT mode.
    enter_obex();
    phones().set_in_range(sharp, false);
    EXPECT_FALSE(phones().link_mode());
    EXPECT_EQ(phones().link_write(bytes({ 'A' })), PhoneError::NotConnected);
    phones().set_in_range(sharp, true);
    phones().connect(sharp);
    EXPECT_EQ(phones().link_mode(), LinkMode::At);
}
