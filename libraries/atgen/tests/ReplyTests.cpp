/*
 * Tests the AT reply layer by handing it hand-built replies and checking what it returns. The
 * fixture's two helpers wrap a string in a ReplyMessage whose buffer is a block token issued over
 * the string, call the parser or the generic handler, then revoke the token. The tests cover how
 * the last non-empty line sets a reply's kind, code and text, how CME and CMS numbers map to
 * driver results, how the incoming call and SMS handlers accept or reject replies before and after
 * the callback is cleared, and that every export resolves by name in the loaded library.
 */
#include "libraries/atgen/ATgen.h"
#include "libraries/phonedriver/tests/ScriptedSend.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace handset::test;

namespace {

class ReplyTest : public ::testing::Test {
protected:
    // A fresh test device for each test; the last test reads its debug lines to see what the
    // incoming handlers logged.
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();

    // Parses one reply and returns its status record. The token is revoked once the call returns,
    // so the status must not point into the reply's buffer after this.
    static ATGEN_ReplyStatus classify(const std::string& text)
    {
        ReplyMessage reply {};
        reply.length = static_cast<int>(text.size());
        reply.buffer = kivo::issue_block_token(const_cast<char*>(text.data()), text.size());
        ATGEN_ReplyStatus status {};
        // A kind no case expects, so a parse that left the record untouched fails every case
        // instead of passing by chance as zero.
        status.kind = -5;
        EXPECT_EQ(ATGEN_GetReplyStatue(&reply, &status), DRV_OK);
        kivo::revoke_block_token(reply.buffer);
        return status;
    }

    static int generic(const std::string& text, BYTE type = 0)
    {
        ReplyMessage reply {};
        reply.length = static_cast<int>(text.size());
        reply.type = type;
        reply.buffer = kivo::issue_block_token(const_cast<char*>(text.data()), text.size());
        // ReplyMessage is passed by value, but the buffer is still the token over `text`, so the
        // token stays live until the handler returns.
        int result = ATGEN_GenericReply(reply);
        kivo::revoke_block_token(reply.buffer);
        return result;
    }
};

TEST_F(ReplyTest, ARepliesKindComesFromItsLastNonEmptyLine)
{
    struct Case {
        std::string reply;
        int kind;
        int code;
        std::string text;
    };
    // Textual CME and CMS errors also get a number. "SIM busy" becomes 14, and "something odd" has
    // no match, so it becomes -1 with its text kept. A prompt after an OK still counts as a prompt
    // because only the last non-empty line is read. The empty reply falls through to
    // AT_REPLY_OTHER with empty text.
    const Case cases[] = {
        { "AT+CGMM\r\r\nGXT300\r\n\r\nOK\r\n", AT_REPLY_OK, 0, "OK" },
        { "\r\nOK\r\n", AT_REPLY_OK, 0, "OK" },
        { "AT+CPBW=5\r\r\n+CME ERROR: 21\r\n", AT_REPLY_CME_ERROR, 21, "invalid index" },
        { "\r\n+CME ERROR: SIM busy\r\n", AT_REPLY_CME_ERROR, 14, "SIM busy" },
        { "\r\n+CME ERROR: Memory Full\r\n", AT_REPLY_CME_ERROR, 20, "memory full" },
        { "\r\n+CME ERROR: something odd\r\n", AT_REPLY_CME_ERROR, -1, "something odd" },
        { "\r\n+CMS ERROR: 322\r\n", AT_REPLY_CMS_ERROR, 322, "memory full" },
        { "\r\n+CMS ERROR: 513\r\n", AT_REPLY_CMS_ERROR, 513, "513" }, // a maker's own number keeps its text
        // The network's causes, and the handsets' wordings, come from the table Jexa shares.
        { "\r\n+CMS ERROR: 42\r\n", AT_REPLY_CMS_ERROR, 42, "Congestion" },
        { "\r\n+CMS ERROR: memory capacity exceeded\r\n", AT_REPLY_CMS_ERROR, 211, "Memory Capacity Exceede" },
        { "AT+CMGS=20\r\r\n> ", AT_REPLY_PROMPT, 0, "> " },
        { "\r\nOK\r\n\r\n> ", AT_REPLY_PROMPT, 0, "> " },
        { "\r\nCONNECT 9600\r\n", AT_REPLY_CONNECT, 0, "CONNECT 9600" },
        { "ATE0\r\r\nERROR\r\n", AT_REPLY_ERROR, 0, "ERROR" },
        { "\r\n+CPBR: 1,\"123\",129,\"A\"\r\n", AT_REPLY_DATA, 0, "+CPBR: 1,\"123\",129,\"A\"" },
        { "\r\nENTERED\r\n", AT_REPLY_ENTERED, 0, "ENTERED" },
        { "\r\nNO CARRIER\r\n", AT_REPLY_OTHER, 0, "NO CARRIER" },
        { "", AT_REPLY_OTHER, 0, "" },
    };
    for (auto& c : cases) {
        ATGEN_ReplyStatus status = classify(c.reply);
        EXPECT_EQ(status.kind, c.kind) << c.reply;
        EXPECT_EQ(status.code, c.code) << c.reply;
        EXPECT_EQ(std::string(status.text), c.text) << c.reply;
    }
}

TEST_F(ReplyTest, TheLastLineKeepsItsTextWithinTheRecord)
{
    // A 1000-character single line checks the text is cut to the record's space rather than
    // written past it.
    ATGEN_ReplyStatus status = classify("\r\n" + std::string(1000, 'x') + "\r\n");
    EXPECT_EQ(status.kind, AT_REPLY_OTHER);
    // Only the first 259 characters come back.
    EXPECT_EQ(std::string(status.text), std::string(259, 'x'));
}

// Each number is checked against both tables, because they differ. 20 is DRV_FULL as a CME error
// but unknown as a CMS error, while 322 is full only as CMS. Numbers outside a table, such as 10,
// 500 and -1, give DRV_UNKNOWN.
TEST_F(ReplyTest, ErrorNumbersGiveTheResultsOfTheTable)
{
    struct Case {
        int code;
        int cme;
        int cms;
    };
    const Case cases[] = {
        { 3, DRV_NOT_SUPPORTED, DRV_UNKNOWN },
        { 4, DRV_NOT_SUPPORTED, DRV_UNKNOWN },
        { 20, DRV_FULL, DRV_UNKNOWN },
        { 21, DRV_INVALID_LOCATION, DRV_UNKNOWN },
        { 22, DRV_NOT_FOUND, DRV_UNKNOWN },
        { 31, DRV_TIMEOUT, DRV_UNKNOWN },
        { 10, DRV_UNKNOWN, DRV_UNKNOWN },
        { 208, DRV_UNKNOWN, DRV_FULL },
        { 211, DRV_UNKNOWN, DRV_FULL },
        { 302, DRV_UNKNOWN, DRV_NOT_SUPPORTED },
        { 303, DRV_UNKNOWN, DRV_NOT_SUPPORTED },
        { 321, DRV_UNKNOWN, DRV_INVALID_LOCATION },
        { 322, DRV_UNKNOWN, DRV_FULL },
        { 332, DRV_UNKNOWN, DRV_TIMEOUT },
        { 500, DRV_UNKNOWN, DRV_UNKNOWN },
        { -1, DRV_UNKNOWN, DRV_UNKNOWN },
    };
    for (auto& c : cases) {
        ATGEN_ReplyStatus status {};
        status.code = c.code;
        EXPECT_EQ(ATGEN_HandleCMEError(status), c.cme) << c.code;
        EXPECT_EQ(ATGEN_HandleCMSError(status), c.cms) << c.code;
    }
}

TEST_F(ReplyTest, TheGenericHandlerJudgesByKindAndTheTables)
{
    // OK and CONNECT both succeed. A bare ERROR carries no number, so it is only DRV_UNKNOWN.
    EXPECT_EQ(generic("AT\r\r\nOK\r\n"), DRV_OK);
    EXPECT_EQ(generic("\r\nCONNECT\r\n"), DRV_OK);
    EXPECT_EQ(generic("\r\nERROR\r\n"), DRV_UNKNOWN);
    EXPECT_EQ(generic("\r\n+CME ERROR: 22\r\n"), DRV_NOT_FOUND);
    // A CME error given as text maps like its number: "invalid index" gives the same result as 21.
    EXPECT_EQ(generic("\r\n+CME ERROR: invalid index\r\n"), DRV_INVALID_LOCATION);
    EXPECT_EQ(generic("\r\n+CMS ERROR: 321\r\n"), DRV_INVALID_LOCATION);
    EXPECT_EQ(generic("\r\nNO CARRIER\r\n"), DRV_UNKNOWN_RESPONSE);
    // A prompt is not a final result for the generic handler, so it counts as an unknown response.
    EXPECT_EQ(generic("\r\n> "), DRV_UNKNOWN_RESPONSE);
    // An OBEX reply is not one it expects.
    EXPECT_EQ(generic("\r\nOK\r\n", 0xA0), DRV_UNKNOWN_RESPONSE);
}

TEST_F(ReplyTest, IncomingIndicationsAreTakenUnlessSwitchedOff)
{
    // Initialise is given two scripted OK answers to the commands it sends.
    ScriptedSend::script({ { "\r\nOK\r\n" }, { "\r\nOK\r\n" } });
    ASSERT_EQ(ATGEN_Initialise(nullptr, nullptr, ScriptedSend::send, 0), DRV_OK);
    auto handle = [](ReplyHandlerFn handler, const std::string& text, BYTE type = 0) {
        ReplyMessage reply {};
        reply.length = static_cast<int>(text.size());
        reply.type = type;
        reply.buffer = kivo::issue_block_token(const_cast<char*>(text.data()), text.size());
        int result = handler(reply);
        kivo::revoke_block_token(reply.buffer);
        return result;
    };
    EXPECT_EQ(handle(ATGEN_ReplyIncomingCall, "\r\nRING\r\n\r\n+CLIP: \"0912345678\",129\r\n"), DRV_OK);
    EXPECT_EQ(handle(ATGEN_ReplyIncomingSMS, "\r\n+CMTI: \"SM\",3\r\n"), DRV_OK);
    // Each handler rejects the other's indication, an SMS indication without its index, and any
    // reply whose type is not 0.
    EXPECT_EQ(handle(ATGEN_ReplyIncomingCall, "\r\n+CMTI: \"SM\",3\r\n"), DRV_UNKNOWN_RESPONSE);
    EXPECT_EQ(handle(ATGEN_ReplyIncomingSMS, "\r\n+CMTI: \"SM\"\r\n"), DRV_UNKNOWN_RESPONSE);
    EXPECT_EQ(handle(ATGEN_ReplyIncomingCall, "\r\nRING\r\n", 0x90), DRV_UNKNOWN_RESPONSE);
    ATGEN_SetIncomingCallBack(0, 0, 0);
    EXPECT_EQ(handle(ATGEN_ReplyIncomingCall, "\r\nRING\r\n\r\n+CLIP: \"0222\",129\r\n"), DRV_OK);
    EXPECT_EQ(handle(ATGEN_ReplyIncomingSMS, "\r\n+CMTI: \"ME\",9\r\n"), DRV_OK);
    auto lines = kivo::test::debug_lines(*device);
    // The last two debug lines come from the first call and SMS. The calls made after the callback
    // was cleared added none.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), (std::vector<std::string> { "Incoming call 0912345678", "Incoming SMS SM 3" }));
}

TEST_F(ReplyTest, EveryExportIsFoundUnderItsOwnName)
{
    // RTLD_NOLOAD only finds a library already loaded into this process, so this checks the test
    // binary linked libATgen.so rather than loading a new copy.
    void* library = dlopen("libATgen.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    for (const char* name : { "ATGEN_Initialise", "ATGEN_Terminate", "ATGEN_EnableIncomingCall", "ATGEN_EnableIncomingSMS",
             "ATGEN_SetIncomingCallBack", "ATGEN_GetManufacturer", "ATGEN_GetModel", "ATGEN_GetModel2", "ATGEN_GetFirmware", "ATGEN_GetIMEI",
             "ATGEN_GetDateTime", "ATGEN_SetDateTime", "ATGEN_Reset", "ATGEN_GetNetworkInfo", "ATGEN_GetSignalQuality",
             "ATGEN_GetBatteryCharge", "ATGEN_GetPhoneActivityStatus", "ATGEN_DialVoice", "ATGEN_DialDTMF", "ATGEN_MemoryDial",
             "ATGEN_CallWaiting", "ATGEN_CancelCall", "ATGEN_AnswerCall", "ATGEN_ReDial", "ATGEN_QueryCurrentCall", "ATGEN_SetPBKMemory",
             "ATGEN_SetPBKUCS2Charset", "ATGEN_InitPBKGet4Sharp", "ATGEN_InitPBKGetEx", "ATGEN_GetMemory", "ATGEN_SetMemory",
             "ATGEN_DeleteMemory", "ATGEN_GetReplyStatue", "ATGEN_HandleCMSError", "ATGEN_HandleCMEError", "ATGEN_GenericReply",
             "ATGEN_ReplyIncomingCall", "ATGEN_ReplyIncomingSMS" })
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // Drops the reference the dlopen above took.
    dlclose(library);
}

} // namespace
