/*
 * Drives SHARPOBEX_Connect and SHARPOBEX_Disconnect against ScriptedSend, which replays scripted
 * answers and records the frames sent since the last script. It also checks the OBEX header
 * builders and the library's exported names. The fixture calls SHARPOBEX_Initialise, so each test
 * starts from a cleared session even though that state lives on between calls. After a connect
 * attempt, calling Disconnect shows whether a session was kept: when it sends nothing, none was.
 */
#include "libraries/edgekit/Edgekit.h"
#include "libraries/obex/ObexHeaderWalk.h"
#include "libraries/phonedriver/tests/ScriptedSend.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace handset::test;
using namespace std::string_literals;

namespace {

// The CONNECT fields the Sharp module hands over: version 1.0, no flags, packets of 800 bytes,
// in a buffer of 200 bytes of which the length says 4.
const std::vector<BYTE> connect_fields = [] {
    // The bytes past the given length of 4 must never be sent.
    std::vector<BYTE> fields(200, 0);
    fields[0] = 0x10;
    fields[2] = 0x03;
    fields[3] = 0x20;
    return fields;
}();

class ObexSessionTest : public ::testing::Test {
protected:
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();

    ObexSessionTest() { SHARPOBEX_Initialise(0, 0); }

    static int connect(BYTE (&id)[4]) { return SHARPOBEX_Connect(connect_fields.data(), 4, 0, id, ScriptedSend::send, 0); }
};

TEST_F(ObexSessionTest, ConnectSendsTheFieldsAloneAndKeepsTheConnectionId)
{
    BYTE id[4] = { 9, 9, 9, 9 };
    // A success reply, 0xA0, with the four fixed fields and a Connection Id header (0xCB) whose
    // value is 00 00 00 07.
    ScriptedSend::script({ { "\x10\x00\x03\x20\xCB\x00\x00\x00\x07"s, 0xA0 } });
    EXPECT_EQ(connect(id), DRV_OK);
    const SentFrame& frame = ScriptedSend::sent().at(0);
    EXPECT_EQ(frame.bytes, "\x10\x00\x03\x20"s);
    EXPECT_EQ(frame.type, FRAME_CONNECT);
    EXPECT_EQ(frame.flag, FRAME_FLAG_OBEX);
    // Pins the size of the reply table handed to send.
    EXPECT_EQ(frame.table.size(), 39u);
    EXPECT_EQ(std::vector<BYTE>(id, id + 4), (std::vector<BYTE> { 0, 0, 0, 7 }));

    // The disconnect names the connection; a second one has nothing to end.
    ScriptedSend::script({ { "", 0xA0 } });
    EXPECT_EQ(SHARPOBEX_Disconnect(0, ScriptedSend::send, 0), DRV_OK);
    ScriptedSend::script({});
    EXPECT_EQ(SHARPOBEX_Disconnect(0, ScriptedSend::send, 0), DRV_OK);
    EXPECT_TRUE(ScriptedSend::sent().empty());
}

TEST_F(ObexSessionTest, ThePhoneMayGiveNoConnectionId)
{
    BYTE id[4] = { 9, 9, 9, 9 };
    // A max packet of 0x0100 and one Unicode header (id 0x05, length 5, text "A"), but no
    // Connection Id.
    ScriptedSend::script({ { "\x10\x00\x01\x00\x05\x00\x05\x00\x41"s, 0xA0 } });
    EXPECT_EQ(connect(id), DRV_OK);
    // Zeros overwrite the caller's nines, meaning no id was given.
    EXPECT_EQ(std::vector<BYTE>(id, id + 4), (std::vector<BYTE> { 0, 0, 0, 0 }));
    // Without an id to name, the DISCONNECT goes without headers; a second has nothing to end.
    ScriptedSend::script({ { "", 0xA0 } });
    EXPECT_EQ(SHARPOBEX_Disconnect(0, ScriptedSend::send, 0), DRV_OK);
    ASSERT_EQ(ScriptedSend::sent().size(), 1u);
    EXPECT_EQ(ScriptedSend::sent()[0].type, FRAME_DISCONNECT);
    EXPECT_EQ(ScriptedSend::sent()[0].bytes, "");
    ScriptedSend::script({});
    EXPECT_EQ(SHARPOBEX_Disconnect(0, ScriptedSend::send, 0), DRV_OK);
    EXPECT_TRUE(ScriptedSend::sent().empty());
}

TEST_F(ObexSessionTest, ARefusedOrUnreadableAnswerConnectsNothing)
{
    struct Case {
        Answer answer;
        int result;
    };
    // 0xC3 and 0xD3 are refusals, and 0x90 is not success. The next two answers are too short to
    // read.
    const Case cases[] = {
        { { "", 0xC3 }, DRV_NOT_SUPPORTED },
        { { "", 0xD3 }, DRV_NOT_SUPPORTED },
        { { "\x10\x00\x03\x20"s, 0x90 }, DRV_UNKNOWN_RESPONSE },
        { { "\x10\x00"s, 0xA0 }, DRV_UNKNOWN_RESPONSE },
        // A header whose length is below 3, and one that runs past the answer.
        { { "\x10\x00\x03\x20\x01\x00\x02"s, 0xA0 }, DRV_UNKNOWN_RESPONSE },
        { { "\x10\x00\x03\x20\xCB\x00\x00"s, 0xA0 }, DRV_UNKNOWN_RESPONSE },
        { silence(), DRV_TIMEOUT },
    };
    for (auto& c : cases) {
        // The nines must survive, because a failed connect writes nothing back.
        BYTE id[4] = { 9, 9, 9, 9 };
        ScriptedSend::script({ c.answer });
        EXPECT_EQ(connect(id), c.result);
        EXPECT_EQ(std::vector<BYTE>(id, id + 4), (std::vector<BYTE> { 9, 9, 9, 9 }));
        // Nothing connected: nothing to disconnect.
        ScriptedSend::script({});
        EXPECT_EQ(SHARPOBEX_Disconnect(0, ScriptedSend::send, 0), DRV_OK);
        EXPECT_TRUE(ScriptedSend::sent().empty());
    }
}

TEST_F(ObexSessionTest, HeaderBuildersAppendNameAndLengthInTheirEncodings)
{
    BYTE frame[64] = {};
    int length = 0;
    // Big-endian UTF-16 "pb" with its two-byte terminator.
    const unsigned char name[] = { 0, 'p', 0, 'b', 0, 0 };
    EXPECT_EQ(OBEXHEADER_Name(frame, &length, name), DRV_OK);
    EXPECT_EQ(OBEXHEADER_Length(frame, &length, 0x01020304), DRV_OK);
    const char type[] = "text/x-vCard";
    // sizeof counts the NUL, so the value is 13 bytes and the header is 3 + 13 = 16, 0x10.
    EXPECT_EQ(OBEXAddBlock(frame, &length, 0x42, type, sizeof(type)), DRV_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(frame), length),
        "\x01\x00\x09\x00p\x00\x62\x00\x00"
        "\xC3\x01\x02\x03\x04"
        "\x42\x00\x10text/x-vCard\x00"s);

    // The walk that handlers use reads them back.
    kivo::ObexHeaderWalk walk(std::span<const uint8_t>(frame, static_cast<size_t>(length)));
    auto first = walk.next();
    auto second = walk.next();
    auto third = walk.next();
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->unicode_text(), u"pb");
    EXPECT_EQ(second->number(), 0x01020304u);
    EXPECT_EQ(third->byte_text(), "text/x-vCard");
    // There is no fourth header and no malformed flag, so the three header lengths add up to
    // exactly length.
    EXPECT_FALSE(walk.next());
    EXPECT_FALSE(walk.malformed());
}

TEST_F(ObexSessionTest, EveryExportIsFoundUnderItsOwnName)
{
    // RTLD_NOLOAD returns the library only if the test binary already has it loaded, so nothing
    // new is mapped.
    void* library = dlopen("libEdgekit.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    for (const char* name : { "SHARPOBEX_Initialise", "SHARPOBEX_Connect", "SHARPOBEX_Disconnect", "SHARPAT_Initialise", "SHARPAT_GetSMSStatus",
             "SHARPAT_GetSMS", "SHARPAT_GetNextSMS", "SHARPAT_DeleteSMS", "SHARPAT_AddSMS", "SHARPAT_SendSMS", "OBEXAddBlock", "OBEXHEADER_Name",
             "OBEXHEADER_Length" })
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // Drops the reference that dlopen took.
    dlclose(library);
}

} // namespace
