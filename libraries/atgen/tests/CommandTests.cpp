/*
 * Drives the ATgen commands against a scripted send function. For each call it checks the result,
 * the exact bytes sent, that every scripted answer was used, and what the call wrote to its
 * outputs. The fixture first creates a test device, then initialises the engine with two answers.
 * Each test lists its calls as Call rows that run feeds in order, so a row sees whatever state the
 * rows before it left. The cases cover device queries, clock reads and writes, frame metadata, and
 * call control, including dial strings refused before anything is sent.
 */
#include "libraries/atgen/ATgen.h"
#include "libraries/phonedriver/tests/ScriptedSend.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace handset::test;

namespace {

class CommandTest : public ::testing::Test {
protected:
    // A member initialiser runs before the constructor body, so the device exists when
    // ATGEN_Initialise is called.
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();

    CommandTest()
    {
        // There is one answer per initialisation frame, AT then AT+CMEE=1, and the first is
        // answered with its echo before OK.
        ScriptedSend::script({ { "AT\r\r\nOK\r\n" }, { "AT+CMEE=1\r\r\nOK\r\n" } });
        EXPECT_EQ(ATGEN_Initialise(nullptr, nullptr, ScriptedSend::send, 0), DRV_OK);
        EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "AT\r", "AT+CMEE=1\r" }));
    }
};

// One step of a test: the call, the answers it is given, the frames it must send, the result it
// must return, and an extra check of its outputs.
struct Call {
    const char* what;
    std::function<int()> call;
    std::vector<Answer> answers;
    std::vector<std::string> frames;
    int result;
    // Defaults to doing nothing, so rows that check only the result and the frames can leave it
    // out.
    std::function<void()> check = [] {};
};

void run(const std::vector<Call>& calls)
{
    for (auto& c : calls) {
        // Each row scripts its own answers, and unanswered() must be 0 after the call, so an
        // answer a call failed to use shows up in that row.
        ScriptedSend::script(c.answers);
        // The << c.what names the row in any failure message.
        EXPECT_EQ(c.call(), c.result) << c.what;
        EXPECT_EQ(ScriptedSend::sent_bytes(), c.frames) << c.what;
        EXPECT_EQ(ScriptedSend::unanswered(), 0u) << c.what;
        c.check();
    }
}

TEST_F(CommandTest, EachDeviceQuerySendsItsCommandAndReadsItsReply)
{
    char text[260];
    PhoneDateTime date {};
    NetworkInfoRecord network {};
    SignalQualityRecord signal {};
    BatteryChargeRecord battery {};
    PhoneActivityRecord activity {};
    auto send = ScriptedSend::send;
    // Rows cover echo on and off: "AT+CGMI\r\r\nSHARP..." is read past its echo, and +CGMM:
    // "GXT300" is read from the response form with its quotes taken off. An identity reply holding
    // only OK gives DRV_UNKNOWN and an empty text, and a silence() answer gives DRV_TIMEOUT and
    // also empties the text.
    run({
        { "manufacturer, echo on", [&] { return ATGEN_GetManufacturer(text, send, 0); }, { { "AT+CGMI\r\r\nSHARP\r\n\r\nOK\r\n" } },
            { "AT+CGMI\r" }, DRV_OK, [&] { EXPECT_STREQ(text, "SHARP"); } },
        { "model in the response form, echo off", [&] { return ATGEN_GetModel(text, send, 0); },
            { { "\r\n+CGMM: \"GXT300\"\r\n\r\nOK\r\n" } }, { "AT+CGMM\r" }, DRV_OK, [&] { EXPECT_STREQ(text, "GXT300"); } },
        { "modem identity", [&] { return ATGEN_GetModel2(text, send, 0); }, { { "ATI\r\r\nSHARP GX Mdm 4 Ver 2\r\n\r\nOK\r\n" } },
            { "ATI\r" }, DRV_OK, [&] { EXPECT_STREQ(text, "SHARP GX Mdm 4 Ver 2"); } },
        { "firmware", [&] { return ATGEN_GetFirmware(text, send, 0); }, { { "\r\nV1.02\r\n\r\nOK\r\n" } }, { "AT+CGMR\r" }, DRV_OK,
            [&] { EXPECT_STREQ(text, "V1.02"); } },
        { "IMEI", [&] { return ATGEN_GetIMEI(text, send, 0); }, { { "AT+CGSN\r\r\n351234567890123\r\n\r\nOK\r\n" } }, { "AT+CGSN\r" },
            DRV_OK, [&] { EXPECT_STREQ(text, "351234567890123"); } },
        { "identity without text", [&] { return ATGEN_GetIMEI(text, send, 0); }, { { "AT+CGSN\r\r\nOK\r\n" } }, { "AT+CGSN\r" },
            DRV_UNKNOWN, [&] { EXPECT_STREQ(text, ""); } },
        { "clock", [&] { return ATGEN_GetDateTime(&date, send, 0); }, { { "\r\n+CCLK: \"09/12/31,20:15:30+32\"\r\n\r\nOK\r\n" } },
            { "AT+CCLK?\r" }, DRV_OK,
            [&] {
                // "09/12/31,20:15:30+32" reads as year 2009 and zone 32. The next row gives -20
                // for a minus sign, and month 13 in the row after makes the read fail with
                // DRV_UNKNOWN.
                EXPECT_EQ(date.year, 2009);
                EXPECT_EQ(date.month, 12);
                EXPECT_EQ(date.day, 31);
                EXPECT_EQ(date.hour, 20);
                EXPECT_EQ(date.minute, 15);
                EXPECT_EQ(date.second, 30);
                EXPECT_EQ(date.zone, 32);
            } },
        { "clock west of Greenwich", [&] { return ATGEN_GetDateTime(&date, send, 0); }, { { "\r\n+CCLK: \"10/01/02,03:04:05-20\"\r\n\r\nOK\r\n" } },
            { "AT+CCLK?\r" }, DRV_OK, [&] { EXPECT_EQ(date.zone, -20); } },
        { "clock that makes no sense", [&] { return ATGEN_GetDateTime(&date, send, 0); }, { { "\r\n+CCLK: \"10/13/02,03:04:05\"\r\n\r\nOK\r\n" } },
            { "AT+CCLK?\r" }, DRV_UNKNOWN },
        { "set the clock",
            [&] {
                // The initialiser's order is zone, second, minute, hour, day, month, year, as the
                // expected frame "10/01/02,03:04:05-20" shows: zone -20, 5 s, 4 min, 3 h, day 2,
                // month 1, 2010.
                PhoneDateTime set { -20, 5, 4, 3, 2, 1, 2010 };
                return ATGEN_SetDateTime(&set, send, 0);
            },
            { { "\r\nOK\r\n" } }, { "AT+CCLK=\"10/01/02,03:04:05-20\"\r" }, DRV_OK },
        { "a year the phone cannot hold",
            [&] {
                // 1999 is refused with DRV_BAD_ARGUMENT before any frame is sent, so the row
                // scripts no answers and expects no frames.
                PhoneDateTime set { 0, 0, 0, 0, 1, 1, 1999 };
                return ATGEN_SetDateTime(&set, send, 0);
            },
            {}, {}, DRV_BAD_ARGUMENT },
        { "network", [&] { return ATGEN_GetNetworkInfo(&network, send, 0); },
            { { "\r\n+CREG: 2,1,\"2F1A\",\"0B3C\"\r\n\r\nOK\r\n" }, { "\r\n+COPS: 0,0,\"Chunghwa Telecom\"\r\n\r\nOK\r\n" } },
            { "AT+CREG?\r", "AT+COPS?\r" }, DRV_OK,
            [&] {
                // Two commands take two answers: +CREG? gives state 1 and the unquoted area code
                // and cell, and +COPS? gives the operator name.
                EXPECT_EQ(network.state, 1);
                EXPECT_STREQ(network.areaCode, "2F1A");
                EXPECT_STREQ(network.cellId, "0B3C");
                EXPECT_STREQ(network.operatorName, "Chunghwa Telecom");
            } },
        { "signal", [&] { return ATGEN_GetSignalQuality(&signal, send, 0); }, { { "\r\n+CSQ: 20,99\r\n\r\nOK\r\n" } }, { "AT+CSQ\r" }, DRV_OK,
            [&] {
                // rssi and bitError are taken as sent. percent is ATgen's derived value, expected
                // to be 64 here.
                EXPECT_EQ(signal.rssi, 20);
                EXPECT_EQ(signal.bitError, 99);
                EXPECT_EQ(signal.percent, 64);
            } },
        { "battery", [&] { return ATGEN_GetBatteryCharge(&battery, send, 0); }, { { "\r\n+CBC: 0,85\r\n\r\nOK\r\n" } }, { "AT+CBC\r" }, DRV_OK,
            [&] {
                EXPECT_EQ(battery.state, 0);
                EXPECT_EQ(battery.percent, 85);
            } },
        { "activity", [&] { return ATGEN_GetPhoneActivityStatus(&activity, send, 0); }, { { "\r\n+CPAS: 3\r\n\r\nOK\r\n" } }, { "AT+CPAS\r" },
            DRV_OK, [&] { EXPECT_EQ(activity.status, 3); } },
        { "activity refused", [&] { return ATGEN_GetPhoneActivityStatus(&activity, send, 0); }, { { "\r\n+CME ERROR: 4\r\n" } }, { "AT+CPAS\r" },
            DRV_NOT_SUPPORTED },
        { "reset", [&] { return ATGEN_Reset(0, send, 0); }, { { "\r\nOK\r\n" } }, { "AT+CFUN=1,1\r" }, DRV_OK },
        { "caller numbers", [&] { return ATGEN_EnableIncomingCall(1, send, 0); }, { { "\r\nOK\r\n" } }, { "AT+CLIP=1\r" }, DRV_OK },
        { "new message indications", [&] { return ATGEN_EnableIncomingSMS(1, send, 0); }, { { "\r\nOK\r\n" } }, { "AT+CNMI=2,1,0,0,0\r" },
            DRV_OK },
        { "a silent phone", [&] { return ATGEN_GetModel(text, send, 0); }, { silence() }, { "AT+CGMM\r" }, DRV_TIMEOUT,
            [&] { EXPECT_STREQ(text, ""); } },
    });
}

// Checks the frame's metadata rather than its bytes: an AT frame with the AT flag, a positive
// timeout, and a table holding only the command up to its equals sign.
TEST_F(CommandTest, EveryFrameIsAnAtFrameWhoseTableNamesItsCommand)
{
    ScriptedSend::script({ { "\r\nOK\r\n" } });
    // Zone 32, 12:00:00, 1 June 2009, in the order shown in the clock rows.
    PhoneDateTime set { 32, 0, 0, 12, 1, 6, 2009 };
    ASSERT_EQ(ATGEN_SetDateTime(&set, ScriptedSend::send, 0), DRV_OK);
    const SentFrame& frame = ScriptedSend::sent().at(0);
    EXPECT_EQ(frame.type, FRAME_AT);
    EXPECT_EQ(frame.flag, FRAME_FLAG_AT);
    EXPECT_GT(frame.timeout, 0);
    EXPECT_EQ(frame.table, (std::vector<std::string> { "AT+CCLK=" }));
}

TEST_F(CommandTest, CallsSendTheirCommandsAndRefuseWhatIsNoDialString)
{
    // These start values differ from the values the calls should write, so a field left untouched
    // shows.
    int count = -1, state = 0, direction = -1;
    char number[260];
    auto send = ScriptedSend::send;
    // Dial strings carrying ';' or a line end would start another command, so they are refused
    // with nothing sent, as is an empty number. DTMF sends one AT+VTS per tone. It refuses the
    // whole string if any character is not a tone, and it stops at the first refused tone; here
    // +CME ERROR: 3 gives DRV_NOT_SUPPORTED.
    run({
        { "dial", [&] { return ATGEN_DialVoice("+886912345678", send, 0); }, { { "\r\nOK\r\n" } }, { "ATD+886912345678;\r" }, DRV_OK },
        { "a number that would start another command", [&] { return ATGEN_DialVoice("123;+CFUN=0", send, 0); }, {}, {}, DRV_BAD_ARGUMENT },
        { "a number with a line end", [&] { return ATGEN_DialVoice("123\rATH", send, 0); }, {}, {}, DRV_BAD_ARGUMENT },
        { "an empty number", [&] { return ATGEN_DialVoice("", send, 0); }, {}, {}, DRV_BAD_ARGUMENT },
        { "tones", [&] { return ATGEN_DialDTMF("1#", send, 0); }, { { "\r\nOK\r\n" }, { "\r\nOK\r\n" } }, { "AT+VTS=1\r", "AT+VTS=#\r" }, DRV_OK },
        { "tones with a stranger", [&] { return ATGEN_DialDTMF("12x", send, 0); }, {}, {}, DRV_BAD_ARGUMENT },
        { "a tone refused stops the rest", [&] { return ATGEN_DialDTMF("12", send, 0); }, { { "\r\n+CME ERROR: 3\r\n" } }, { "AT+VTS=1\r" },
            DRV_NOT_SUPPORTED },
        { "memory dial", [&] { return ATGEN_MemoryDial(5, send, 0); }, { { "\r\nOK\r\n" } }, { "ATD>5;\r" }, DRV_OK },
        { "memory dial of no location", [&] { return ATGEN_MemoryDial(0, send, 0); }, {}, {}, DRV_BAD_ARGUMENT },
        { "call waiting", [&] { return ATGEN_CallWaiting(1, send, 0); }, { { "\r\nOK\r\n" } }, { "AT+CCWA=1,1\r" }, DRV_OK },
        { "hang up", [&] { return ATGEN_CancelCall(send, 0); }, { { "\r\nOK\r\n" } }, { "AT+CHUP\r" }, DRV_OK },
        { "answer", [&] { return ATGEN_AnswerCall(send, 0); }, { { "\r\nNO CARRIER\r\n" } }, { "ATA\r" }, DRV_UNKNOWN_RESPONSE },
        { "redial", [&] { return ATGEN_ReDial(send, 0); }, { { "\r\nOK\r\n" } }, { "ATDL;\r" }, DRV_OK },
        { "the current call",
            [&] { return ATGEN_QueryCurrentCall(&count, &state, &direction, number, send, 0); },
            { { "\r\n+CLCC: 1,1,4,0,0,\"0912345678\",129\r\n\r\nOK\r\n" } }, { "AT+CLCC\r" }, DRV_OK,
            [&] {
                // "+CLCC: 1,1,4,..." gives direction 1 from the second field and state 4 from the
                // third. count is 1 for the one call listed.
                EXPECT_EQ(count, 1);
                EXPECT_EQ(state, 4);
                EXPECT_EQ(direction, 1);
                EXPECT_STREQ(number, "0912345678");
            } },
        { "no call",
            [&] { return ATGEN_QueryCurrentCall(&count, &state, &direction, number, send, 0); }, { { "\r\nOK\r\n" } }, { "AT+CLCC\r" }, DRV_OK,
            [&] {
                // A bare OK means there is no call: count 0, state -1 and an empty number.
                // direction is not checked here.
                EXPECT_EQ(count, 0);
                EXPECT_EQ(state, -1);
                EXPECT_STREQ(number, "");
            } },
    });
}

} // namespace
