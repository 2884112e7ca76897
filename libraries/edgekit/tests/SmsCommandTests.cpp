/*
 * Exercises the SHARPAT functions against ScriptedSend. Each test scripts the phone's answers,
 * calls one function, then checks the AT lines sent, their timeouts and reply tables, and the
 * SmsRecord fields. The fixture switches the phone to PDU mode first, which also empties the
 * listing kept between SHARPAT_GetNextSMS calls. PDUs are hex TS 23.040 strings. long_part builds
 * the parts of long messages, which differ only in reference, part count, part number and UCS2
 * text.
 */
#include "libraries/edgekit/Edgekit.h"
#include "libraries/phonedriver/tests/ScriptedSend.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <tuple>

using namespace handset::test;

namespace {

const Answer ok { "\r\nOK\r\n" };
// Received "hellohello" and sent "Hi" (TS 23.040 form, as +CMGR and +CMGL give them).
const std::string received_pdu = "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37";
// Fifteen bytes, the first of which (00) is the empty service centre, so the TPDU is 14 bytes, as
// AT+CMGW=14 later names.
const std::string sent_pdu = "0001000A8190214365870000"
                             "02C834";

// The callback is a plain function, so its calls are kept here, and the fixture empties the list.
std::vector<std::tuple<int, int, int>> s_status_calls;

void record_status(int a, int b, int c)
{
    s_status_calls.emplace_back(a, b, c);
}

class SmsCommandTest : public ::testing::Test {
protected:
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();
    std::unique_ptr<SmsRecord> sms = std::make_unique<SmsRecord>();

    SmsCommandTest()
    {
        ScriptedSend::script({ ok });
        EXPECT_EQ(SHARPAT_Initialise(nullptr, nullptr, ScriptedSend::send, 0), DRV_OK);
        EXPECT_EQ(ScriptedSend::sent_bytes(), std::vector<std::string> { "AT+CMGF=0\r" });
        s_status_calls.clear();
    }

    static std::tuple<std::u16string, std::u16string, std::u16string, int, int, int> fields(const SmsRecord& record)
    {
        return { ReadRecordText(record.number), ReadRecordText(record.date), ReadRecordText(record.text), record.location, record.received,
            record.store };
    }
};

TEST_F(SmsCommandTest, TheStoreStatusIsThatOfTheFirstMemory)
{
    SmsStatusRecord status {};
    // Used and total come from the first of the three memories.
    ScriptedSend::script({ { "\r\n+CPMS: \"SM\",3,20,\"SM\",3,20,\"SM\",3,20\r\n\r\nOK\r\n" } });
    EXPECT_EQ(SHARPAT_GetSMSStatus(&status, ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), std::vector<std::string> { "AT+CPMS?\r" });
    EXPECT_EQ(status.used, 3);
    EXPECT_EQ(status.total, 20);
    ScriptedSend::script({ ok });
    // OK with no +CPMS line gives DRV_UNKNOWN.
    EXPECT_EQ(SHARPAT_GetSMSStatus(&status, ScriptedSend::send, 0), DRV_UNKNOWN);
}

TEST_F(SmsCommandTest, AMessageReadsIntoThePhoneLinksForm)
{
    sms->location = 2;
    // The echoed command line comes first, and read_messages skips any line not starting with
    // +CMGR:.
    ScriptedSend::script({ { "AT+CMGR=2\r\r\n+CMGR: 1,,32\r\n" + received_pdu + "\r\n\r\nOK\r\n" } });
    EXPECT_EQ(SHARPAT_GetSMS(nullptr, sms.get(), 0, ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), std::vector<std::string> { "AT+CMGR=2\r" });
    // Stat 1 is received-read, which gives received 1 and store 1.
    EXPECT_EQ(fields(*sms), std::make_tuple(std::u16string(u"27838890001"), std::u16string(u"1999-03-29 15:16:59"), std::u16string(u"hellohello"), 2, 1, 1));

    ScriptedSend::script({ ok });
    // OK without a +CMGR line means nothing is stored at that location.
    EXPECT_EQ(SHARPAT_GetSMS(nullptr, sms.get(), 0, ScriptedSend::send, 0), DRV_EMPTY);
    ScriptedSend::script({ { "\r\n+CMS ERROR: 321\r\n" } });
    EXPECT_EQ(SHARPAT_GetSMS(nullptr, sms.get(), 0, ScriptedSend::send, 0), DRV_INVALID_LOCATION);
    ScriptedSend::script({ { "\r\n+CMGR: 1,,32\r\nNOT A PDU\r\n\r\nOK\r\n" } });
    // A line that is not hex fails to decode, giving DRV_UNKNOWN.
    EXPECT_EQ(SHARPAT_GetSMS(nullptr, sms.get(), 0, ScriptedSend::send, 0), DRV_UNKNOWN);
}

TEST_F(SmsCommandTest, TheStoreIsListedOnceAndHandedOutMessageByMessage)
{
    // Location 7's PDU "ZZ" is not hex, and location 4 has stat 3, stored sent.
    ScriptedSend::script({ { "\r\n+CMGL: 1,1,,32\r\n" + received_pdu + "\r\n+CMGL: 7,1,,3\r\nZZ\r\n+CMGL: 4,3,,11\r\n" + sent_pdu + "\r\n\r\nOK\r\n" } });
    EXPECT_EQ(SHARPAT_GetNextSMS(nullptr, sms.get(), 1, ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), std::vector<std::string> { "AT+CMGL=4\r" });
    EXPECT_EQ(sms->location, 1);
    EXPECT_EQ(sms->received, 1);

    // The message whose PDU does not decode is passed over.
    ScriptedSend::script({});
    // With an empty script, the following calls hand out messages from the kept listing without
    // sending.
    EXPECT_EQ(SHARPAT_GetNextSMS(nullptr, sms.get(), 0, ScriptedSend::send, 0), DRV_OK);
    // A stored-sent SMS-SUBMIT has no time stamp, so the date stays empty. Stat 3 gives received 0
    // and store 2.
    EXPECT_EQ(fields(*sms), std::make_tuple(std::u16string(u"0912345678"), std::u16string(), std::u16string(u"Hi"), 4, 0, 2));
    EXPECT_EQ(SHARPAT_GetNextSMS(nullptr, sms.get(), 0, ScriptedSend::send, 0), DRV_EMPTY);
    EXPECT_TRUE(ScriptedSend::sent().empty());
}

// A part of a long message from 0912345678 (SMS-DELIVER, no service centre, UCS2, stamped
// 2026-12-14 12:34:00 +08:00): its user data header names the reference, the count and the part.
std::string long_part(const char* reference, const char* count, const char* part, const char* ucs2)
{
    std::string text = ucs2;
    char length[3];
    // The user data length in octets is six for the header plus one per two hex digits:
    // "00480065006C" gives 6 + 6 = 12, "0C".
    std::snprintf(length, sizeof(length), "%02X", static_cast<unsigned>(6 + text.size() / 2));
    // First octet 0x40 sets TP-UDHI. Then come the 10-digit address, PID 00, DCS 08 (UCS2), the
    // stamp, the length, and a header of 05 octets: element 00 of 03 octets carrying reference,
    // count and part.
    return std::string("00400A81902143658700086221412143002") + "3" + length + "050003" + reference + count + part + text;
}

TEST_F(SmsCommandTest, ThePartsOfALongMessageComeAsOneInTheOrderOfTheirNumbers)
{
    // Message 2A in three parts ("Hel", "lo ", "you"), listed out of order around a whole message;
    // message 2B lacks its second part; message 2C's reference was used again for another message.
    const std::string hel = "00480065006C", lo = "006C006F0020", you = "0079006F0075";
    // The listing holds 2A part 2 at 5, part 1 at 3, a whole message at 4, and 2A part 3 at 9. It
    // also holds 2B parts 3 and 1 at 11 and 10, and two 2C messages, both numbered part 1 of 2, at
    // 12 and 13.
    ScriptedSend::script({ { "\r\n+CMGL: 5,1,,24\r\n" + long_part("2A", "03", "02", lo.c_str()) + "\r\n+CMGL: 3,1,,24\r\n"
        + long_part("2A", "03", "01", hel.c_str()) + "\r\n+CMGL: 4,1,,32\r\n" + received_pdu + "\r\n+CMGL: 9,1,,24\r\n"
        + long_part("2A", "03", "03", you.c_str()) + "\r\n+CMGL: 11,1,,24\r\n" + long_part("2B", "03", "03", you.c_str())
        + "\r\n+CMGL: 10,1,,24\r\n" + long_part("2B", "03", "01", hel.c_str()) + "\r\n+CMGL: 12,1,,24\r\n"
        + long_part("2C", "02", "01", hel.c_str()) + "\r\n+CMGL: 13,1,,24\r\n" + long_part("2C", "02", "01", you.c_str())
        + "\r\n\r\nOK\r\n" } });
    const auto date = std::u16string(u"2026-12-14 12:34:00");
    // A joined message takes the location of its first part (3 for 2A, 10 for 2B) and is handed
    // out in that order, whatever order its parts were listed in. 2B's missing middle part leaves
    // "Helyou".
    const std::tuple<std::u16string, std::u16string, std::u16string, int, int, int> expected[] = {
        { u"0912345678", date, u"Hello you", 3, 1, 1 },
        { u"27838890001", u"1999-03-29 15:16:59", u"hellohello", 4, 1, 1 },
        { u"0912345678", date, u"Helyou", 10, 1, 1 },
        { u"0912345678", date, u"Hel", 12, 1, 1 },
        { u"0912345678", date, u"you", 13, 1, 1 },
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        ASSERT_EQ(SHARPAT_GetNextSMS(nullptr, sms.get(), i == 0 ? 1 : 0, ScriptedSend::send, 0), DRV_OK) << i;
        EXPECT_EQ(fields(*sms), expected[i]) << i;
    }
    EXPECT_EQ(SHARPAT_GetNextSMS(nullptr, sms.get(), 0, ScriptedSend::send, 0), DRV_EMPTY);
    // The long message that lacks a part names it; 2C's two messages each lack their second.
    EXPECT_TRUE(device->debug_log().contains("Long message 43 of 3 parts lacks part 2"));
    // The reference is logged in decimal, so 0x2C appears as 44.
    EXPECT_TRUE(device->debug_log().contains("Long message 44 of 2 parts lacks part 2"));
    // 2A, which is 42, is complete and so is not logged.
    EXPECT_FALSE(device->debug_log().contains("Long message 42"));
}

TEST_F(SmsCommandTest, ADeleteNamesTheLocation)
{
    sms->location = 4;
    ScriptedSend::script({ ok });
    EXPECT_EQ(SHARPAT_DeleteSMS(nullptr, sms.get(), ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), std::vector<std::string> { "AT+CMGD=4\r" });
    // A negative location is refused before anything is sent.
    sms->location = -1;
    ScriptedSend::script({});
    EXPECT_EQ(SHARPAT_DeleteSMS(nullptr, sms.get(), ScriptedSend::send, 0), DRV_INVALID_LOCATION);
    EXPECT_TRUE(ScriptedSend::sent().empty());
}

TEST_F(SmsCommandTest, ALongMessageIsDeletedFromEachOfItsPlacesAndARefusalStopsTheRest)
{
    // Message 2A's three parts listed out of order at 5, 3 and 9, around a whole message at 4.
    const std::string hel = "00480065006C", lo = "006C006F0020", you = "0079006F0075";
    const std::string listing = "\r\n+CMGL: 5,1,,24\r\n" + long_part("2A", "03", "02", lo.c_str()) + "\r\n+CMGL: 4,1,,32\r\n" + received_pdu
        + "\r\n+CMGL: 3,1,,24\r\n" + long_part("2A", "03", "01", hel.c_str()) + "\r\n+CMGL: 9,1,,24\r\n" + long_part("2A", "03", "03", you.c_str())
        + "\r\n\r\nOK\r\n";
    ScriptedSend::script({ { listing } });
    ASSERT_EQ(SHARPAT_GetNextSMS(nullptr, sms.get(), 1, ScriptedSend::send, 0), DRV_OK);
    ASSERT_EQ(ReadRecordText(sms->text), u"Hello you");
    // The joined record carries 5 and 9, the places of its further parts, in moreLocations.
    SmsRecord long_one = *sms;
    ASSERT_EQ(SHARPAT_GetNextSMS(nullptr, sms.get(), 0, ScriptedSend::send, 0), DRV_OK);
    SmsRecord whole = *sms;
    EXPECT_EQ(whole.moreLocations[0], 0) << "a whole message has no further places";

    ScriptedSend::script({ ok, ok, ok });
    EXPECT_EQ(SHARPAT_DeleteSMS(nullptr, &long_one, ScriptedSend::send, 0), DRV_OK);
    // The first part's place is deleted first, then each entry of moreLocations in order until a
    // zero.
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "AT+CMGD=3\r", "AT+CMGD=5\r", "AT+CMGD=9\r" }));
    // A place the phone refuses ends the deletion there.
    ScriptedSend::script({ ok, { "\r\n+CMS ERROR: 321\r\n" } });
    // Place 5 is refused, so 9 is never tried and the error is returned.
    EXPECT_EQ(SHARPAT_DeleteSMS(nullptr, &long_one, ScriptedSend::send, 0), DRV_INVALID_LOCATION);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "AT+CMGD=3\r", "AT+CMGD=5\r" }));
}

TEST_F(SmsCommandTest, AnAddedMessageGoesAfterThePromptAndTakesItsNewLocation)
{
    WriteRecordText(sms->number, u"0912345678");
    WriteRecordText(sms->text, u"Hi");
    WriteRecordText(sms->date, u"2009-12-31 23:59:58");
    sms->received = 1;
    // The first answer is the echo plus the prompt, and the second answers the PDU with the new
    // index.
    ScriptedSend::script({ { "AT+CMGW=20,1\r\r\n> " }, { "\r\n+CMGW: 9\r\n\r\nOK\r\n" } });
    EXPECT_EQ(SHARPAT_AddSMS(nullptr, sms.get(), record_status, ScriptedSend::send, 0), DRV_OK);
    // The record's date has no zone: the time stamp says zone 0.
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "AT+CMGW=20,1\r", "00040A81902143658700009021133295850002C834\x1A" }));
    // The prompt wait expects ">" and names the request by the command up to and including its
    // '='.
    EXPECT_EQ(ScriptedSend::sent()[0].table, (std::vector<std::string> { "AT+CMGW=", ">" }));
    EXPECT_EQ(sms->location, 9);
    // The status callback hears 1 before the prompt wait and 0 after it.
    EXPECT_EQ(s_status_calls, (std::vector<std::tuple<int, int, int>> { { 1, 1, 1 }, { 0, 1, 1 } }));

    // A sent message is stored as sent, without a time stamp.
    sms->received = 0;
    ScriptedSend::script({ { "\r\n> " }, { "\r\n+CMGW: 10\r\n\r\nOK\r\n" } });
    EXPECT_EQ(SHARPAT_AddSMS(nullptr, sms.get(), nullptr, ScriptedSend::send, 0), DRV_OK);
    // Stat 3 with an SMS-SUBMIT, byte for byte the "Hi" listed earlier.
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "AT+CMGW=14,3\r", sent_pdu + "\x1A" }));
    EXPECT_EQ(sms->location, 10);
}

TEST_F(SmsCommandTest, WithoutThePromptNoMessageIsSent)
{
    WriteRecordText(sms->number, u"0912345678");
    WriteRecordText(sms->text, u"Hi");
    sms->location = 3;
    // +CMS ERROR: 322 maps to DRV_FULL. No prompt follows, so the PDU is never sent.
    ScriptedSend::script({ { "\r\n+CMS ERROR: 322\r\n" } });
    EXPECT_EQ(SHARPAT_AddSMS(nullptr, sms.get(), record_status, ScriptedSend::send, 0), DRV_FULL);
    EXPECT_EQ(ScriptedSend::sent().size(), 1u);
    // The location is written only from a +CMGW answer.
    EXPECT_EQ(sms->location, 3);
    // The status callback hears the end of the wait all the same.
    EXPECT_EQ(s_status_calls.size(), 2u);

    ScriptedSend::script({ silence() });
    EXPECT_EQ(SHARPAT_SendSMS(sms.get(), nullptr, ScriptedSend::send, 0), DRV_TIMEOUT);
    // Only the command went out before the timeout.
    EXPECT_EQ(ScriptedSend::sent().size(), 1u);
}

TEST_F(SmsCommandTest, ASentMessageGoesToTheNetworkAfterThePrompt)
{
    WriteRecordText(sms->number, u"+46708251358");
    WriteRecordText(sms->text, u"hellohello");
    ScriptedSend::script({ { "\r\n> " }, { "\r\n+CMGS: 12\r\n\r\nOK\r\n" } });
    EXPECT_EQ(SHARPAT_SendSMS(sms.get(), nullptr, ScriptedSend::send, 0), DRV_OK);
    // The international "+46…" number takes type 91. The PDU's 23 bytes less one give the 22 in
    // the command.
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "AT+CMGS=22\r", "0001000B916407281553F800000AE8329BFD4697D9EC37\x1A" }));
    // The PDU's own send names the request "AT+CMGS=" and waits for no prompt.
    EXPECT_EQ(ScriptedSend::sent()[1].table, std::vector<std::string> { "AT+CMGS=" });
    // Sending uses the network timeout of 30 instead of the store timeout.
    EXPECT_EQ(ScriptedSend::sent()[1].timeout, 30);

    // Nothing goes for a number that is none, or a text longer than one message.
    ScriptedSend::script({});
    // An empty number, a bare "+", a letter, a ';' and 21 digits all fail the number check.
    for (std::u16string_view number : { u"", u"+", u"12a", u"0912;ATH", u"123456789012345678901" }) {
        WriteRecordText(sms->number, number);
        EXPECT_EQ(SHARPAT_SendSMS(sms.get(), nullptr, ScriptedSend::send, 0), DRV_BAD_ARGUMENT) << std::string(number.begin(), number.end());
    }
    WriteRecordText(sms->number, u"0912345678");
    // 161 characters exceed one message, so encoding fails.
    WriteRecordText(sms->text, std::u16string(161, u'x'));
    EXPECT_EQ(SHARPAT_SendSMS(sms.get(), nullptr, ScriptedSend::send, 0), DRV_BAD_ARGUMENT);
    // None of these cases reached the phone.
    EXPECT_TRUE(ScriptedSend::sent().empty());
}

} // namespace
