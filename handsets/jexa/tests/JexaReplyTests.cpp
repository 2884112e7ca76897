#include "handsets/jexa/tests/JexaTest.h"

#include <map>

using namespace jexa::test;

namespace {

ATGEN_ReplyStatus classify(const std::string& text, ZolLineTable* lines = nullptr)
{
    ReplyMessage reply {};
    reply.length = static_cast<int>(text.size());
    reply.buffer = text.empty() ? 0 : kivo::issue_block_token(const_cast<char*>(text.data()), text.size());
    ATGEN_ReplyStatus status {};
    status.kind = -5;
    status.code = -5;
    EXPECT_EQ(LG_GetReplyStatue(&reply, &status, lines), DRV_OK);
    if (reply.buffer)
        kivo::revoke_block_token(reply.buffer);
    return status;
}

// The rows of 3GPP TS 27.005 3.2.5 (with the RP causes of TS 24.011 and the TP failure causes of
// TS 23.040 it refers to) and of TS 27.007 9.2, in the wordings the handsets' firmware uses.
const std::map<int, std::string> cms_rows = {
    { 1, "Unassigned (unallocated) number" },
    { 8, "Operator determined barring" },
    { 10, "Call barred" },
    { 21, "Short message transfer rejected" },
    { 27, "Destination out of service" },
    { 28, "Unidentified subscriber" },
    { 29, "Facility rejected" },
    { 30, "Unknown subscriber" },
    { 38, "Network out of order" },
    { 41, "Temporary failure" },
    { 42, "Congestion" },
    { 47, "Resources unavailable, unspecified" },
    { 50, "Requested facility not subscribed" },
    { 69, "Requested facility not implemented" },
    { 81, "Invalid short message transfer reference value" },
    { 95, "Semantically incorrect message" },
    { 96, "Invalid mandatory information" },
    { 97, "Message type non-existent or not implemented" },
    { 98, "Message not compatible with short message protocol state" },
    { 99, "Information element non-existent or not implemented" },
    { 111, "Protocol error, unspecified" },
    { 127, "Interworking, unspecified" },
    { 128, "Telematic interworking not supported" },
    { 129, "Short message Type 0 not supported" },
    { 130, "Cannot replace short message" },
    { 143, "Unspecified TP-PID error" },
    { 144, "Data coding scheme (alphabet) not supported" },
    { 145, "Message class not supported" },
    { 159, "Unspecified TP-DCS error" },
    { 160, "Command cannot be actioned" },
    { 161, "Command unsupported" },
    { 175, "Unspecified TP-Command error" },
    { 176, "TPDU not supported" },
    { 192, "SC busy" },
    { 193, "No SC subscription" },
    { 194, "SC system failure" },
    { 195, "Invalid SME address" },
    { 196, "Destination SME barred" },
    { 197, "SM Rejected-Duplicate SM" },
    { 198, "TP-VPF not supported" },
    { 199, "TP-VP not supported" },
    { 208, "SIM SMS storage full" },
    { 209, "No SMS storage capability in SIM" },
    { 210, "Error in MS" },
    { 211, "Memory Capacity Exceede" },
    { 212, "SIM Application Toolkit Busy" },
    { 255, "Unspecified error cause" },
    { 300, "ME failure" },
    { 301, "SMS service of ME reserved" },
    { 302, "operation not allowed" },
    { 303, "operation not supported" },
    { 304, "invalid PDU mode parameter" },
    { 305, "invalid text mode parameter" },
    { 310, "SIM not inserted" },
    { 311, "SIM PIN required" },
    { 312, "PH-SIM PIN required" },
    { 313, "SIM failure" },
    { 314, "SIM busy" },
    { 315, "SIM wrong" },
    { 316, "SIM PUK required" },
    { 317, "SIM PIN2 required" },
    { 318, "SIM PUK2 required" },
    { 320, "memory failure" },
    { 321, "invalid memory index" },
    { 322, "memory full" },
    { 330, "SMSC address unknown" },
    { 331, "no network service" },
    { 332, "network timeout" },
    { 340, "no CNMA acknowledgement expected" },
    { 500, "unknown error" },
};
const std::map<int, std::string> cme_rows = {
    { 0, "phone failure" },
    { 1, "no connection to phone" },
    { 2, "phone-adaptor link reserved" },
    { 3, "operation not allowed" },
    { 4, "operation not supported" },
    { 5, "PH-SIM PIN required" },
    { 10, "SIM not inserted" },
    { 11, "SIM PIN required" },
    { 12, "SIM PUK required" },
    { 13, "SIM failure" },
    { 14, "SIM busy" },
    { 15, "SIM wrong" },
    { 16, "incorrect password" },
    { 17, "SIM PIN2 required" },
    { 18, "SIM PUK2 required" },
    { 20, "memory full" },
    { 21, "invalid index" },
    { 22, "not found" },
    { 23, "memory failure" },
    { 24, "text string too long" },
    { 25, "invalid characters in text string" },
    { 26, "dial string too long" },
    { 27, "invalid characters in dial string" },
    { 30, "no network service" },
    { 31, "network timeout" },
    { 100, "unknown" },
};

PhoneInfoRecord phone_of(const char16_t* model)
{
    PhoneInfoRecord phone {};
    std::u16string_view text(model);
    std::copy(text.begin(), text.end(), phone.model);
    return phone;
}

} // namespace

TEST_F(JexaTest, AReplyIsJudgedByItsLastLine)
{
    struct Case {
        std::string reply;
        int kind;
        int code;
        std::string text;
    };
    const Case cases[] = {
        { "AT+DDLW=?\r\r\n+DDLW: 5\r\n\r\nOK\r\n", AT_REPLY_OK, 0, "" },
        { "\r\nOK\r\n\r\n\r\n", AT_REPLY_OK, 0, "" },
        { "ATE1\r", AT_REPLY_OK, 0, "" },
        { "ate0", AT_REPLY_OK, 0, "" },
        { "\r\nOK\r\n\r\n> ", AT_REPLY_PROMPT, 0, "" },
        { "\r\nCONNECT\r\n", AT_REPLY_CONNECT, 0, "" },
        { "\r\nCONNECT 9600\r\n", AT_REPLY_OTHER, 0, "" },
        { "\r\nERROR\r\n", AT_REPLY_ERROR, 0, "" },
        { "\r\nENTERED\r\n", AT_REPLY_ENTERED, 0, "" },
        { "\r\n+CME ERROR: 10\r\n", AT_REPLY_CME_ERROR, 10, "SIM not inserted" },
        { "\r\n+CME ERROR: SIM busy\r\n", AT_REPLY_CME_ERROR, 14, "SIM busy" },
        { "\r\n+CME ERROR: sim busy\r\n", AT_REPLY_CME_ERROR, 0, "" },
        { "\r\n+CME ERROR: 48\r\n", AT_REPLY_CME_ERROR, 48, "" },
        { "\r\n+CME ERROR:\r\n", AT_REPLY_CME_ERROR, 0, "" },
        { "\r\n+CMS ERROR: 211\r\n", AT_REPLY_CMS_ERROR, 211, "Memory Capacity Exceede" },
        { "\r\n+CMS ERROR: SIM SMS storage full\r\n", AT_REPLY_CMS_ERROR, 208, "SIM SMS storage full" },
        { "\r\n+CMS ERROR: 99999999999999\r\n", AT_REPLY_CMS_ERROR, 999999999, "" },
        { "\r\n+DDLR: 1,\"QQBCAA==\",1024\r\n", AT_REPLY_DATA, 0, "" },
        { "\r\n+CPBR: 1,\"123\",129,\"Ann\"\r\n", AT_REPLY_DATA, 0, "" },
        { "\r\nNO CARRIER\r\n", AT_REPLY_OTHER, 0, "" },
        { "", AT_REPLY_OTHER, 0, "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.reply);
        ATGEN_ReplyStatus status = classify(c.reply);
        EXPECT_EQ(status.kind, c.kind);
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.text, c.text);
    }
    ZolLineTable lines;
    classify("AT+DDLR=0\r\r\n+DDLR: 1\r\n+DDLR: 2\r\n\r\nOK\r\n", &lines);
    EXPECT_EQ(NumberOfLines(&lines), 4);
}

TEST_F(JexaTest, TheErrorTablesHoldTheStandardsRowsAndNoOthers)
{
    for (auto [prefix, rows] : { std::pair { "+CMS ERROR: ", &cms_rows }, std::pair { "+CME ERROR: ", &cme_rows } }) {
        for (int code = 0; code <= 600; ++code) {
            SCOPED_TRACE(prefix + std::to_string(code));
            auto row = rows->find(code);
            ATGEN_ReplyStatus status = classify("\r\n" + std::string(prefix) + std::to_string(code) + "\r\n");
            EXPECT_EQ(status.code, code);
            EXPECT_EQ(status.text, row == rows->end() ? "" : row->second);
        }
        for (auto& [code, text] : *rows) {
            ATGEN_ReplyStatus status = classify("\r\n" + std::string(prefix) + text + "\r\n");
            EXPECT_EQ(status.code, code) << text;
        }
    }
}

TEST_F(JexaTest, TheCommandWordsComeFromDdliQuotedOrBlankLed)
{
    char begin[JEXA_WORD_BYTES], end[JEXA_WORD_BYTES], charset[JEXA_WORD_BYTES];
    PhoneInfoRecord phone = phone_of(u"KU990");
    ScriptedSend::script({ { "AT+DDLI=?\r\r\n+DDLI: 1,1,1,\"+SBEG\",\"+SEND\",\"UTF-8\"\r\n\r\nOK\r\n" } });
    EXPECT_EQ(LG_GetCommandInfo(&phone, begin, end, charset, ScriptedSend::send), DRV_OK);
    EXPECT_STREQ(begin, "+SBEG");
    EXPECT_STREQ(end, "+SEND");
    EXPECT_STREQ(charset, "UTF-8");
    ASSERT_EQ(ScriptedSend::sent().size(), 1u);
    EXPECT_EQ(ScriptedSend::sent()[0].bytes, "AT+DDLI=?\r");
    EXPECT_EQ(ScriptedSend::sent()[0].timeout, 8);
    EXPECT_EQ(ScriptedSend::sent()[0].table, std::vector<std::string> { "AT+DDLI" });

    // Blank-led words, an empty one that keeps its word, and one too long for a reply table after
    // "AT" (18 characters) that keeps the previous.
    ScriptedSend::script({ { "\r\n+DDLI: 1,1,1,  +XBEG, \"\",  +ABCDEFGHIJKLMNOPQ\r\n\r\nOK\r\n" } });
    EXPECT_EQ(LG_GetCommandInfo(&phone, begin, end, charset, ScriptedSend::send), DRV_OK);
    EXPECT_STREQ(begin, "+XBEG");
    EXPECT_STREQ(end, "+SEND");
    EXPECT_STREQ(charset, "UTF-8");
    ScriptedSend::script({ { "\r\n+DDLI: 1,1,1,+X,+Y,\"+ABCDEFGHIJKLMNOP\"\r\n\r\nOK\r\n" } });
    EXPECT_EQ(LG_GetCommandInfo(&phone, begin, end, charset, ScriptedSend::send), DRV_OK);
    EXPECT_STREQ(charset, "+ABCDEFGHIJKLMNOP");
}

TEST_F(JexaTest, AHandsetWithoutWordsFallsBackOnlyWhenItIsAKG290)
{
    struct Case {
        const char* what;
        const char16_t* model;
        Answer answer;
        int result;
        const char* begin;
        const char* end;
        const char* charset;
    };
    const Case cases[] = {
        { "KG290 silent", u"KG290", silence(), DRV_TIMEOUT, "+SBEG", "+SEND", "UTF-8" },
        { "kg290 refusing", u"kg290", error(), DRV_OK, "+SBEG", "+SEND", "UTF-8" },
        { "KG290 without +DDLI", u"KG290", ok(), DRV_OK, "+SBEG", "+SEND", "UTF-8" },
        { "another silent", u"G7050", silence(), DRV_TIMEOUT, "+OLDB", "+OLDE", "OLDC" },
        { "another refusing", u"KG2900", error(), DRV_OK, "+OLDB", "+OLDE", "OLDC" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        words("+OLDB", "+OLDE", "OLDC");
        PhoneInfoRecord phone = phone_of(c.model);
        char begin[JEXA_WORD_BYTES] = "x", end[JEXA_WORD_BYTES] = "x", charset[JEXA_WORD_BYTES] = "x";
        ScriptedSend::script({ c.answer });
        EXPECT_EQ(LG_GetCommandInfo(&phone, begin, end, charset, ScriptedSend::send), c.result);
        EXPECT_STREQ(begin, c.begin);
        EXPECT_STREQ(end, c.end);
        EXPECT_STREQ(charset, c.charset);
    }
}

TEST_F(JexaTest, TheCharsetLadderTriesTheSetsInItsOrder)
{
    struct Case {
        const char* what;
        int force;
        JexaCharsetState start;
        std::vector<std::string> accepted;
        std::vector<std::string> tried;
        int result;
        JexaCharsetState reported;
        const char* charsetOut;
    };
    const Case cases[] = {
        { "forced, its own word", 1, {}, { "UCS2" }, { "UCS2" }, DRV_OK, { JEXA_CHARSET_WORD, 0, 0, {} }, "" },
        { "forced, UTF-8 for its word", 1, {}, { "UTF-8" }, { "UCS2", "UTF-8" }, DRV_OK, { JEXA_CHARSET_UTF8, 0, 0, {} }, "UTF-8" },
        { "forced, down to GSM", 1, {}, { "GSM" }, { "UCS2", "UTF-8", "HEX", "GSM" }, DRV_OK, { JEXA_CHARSET_GSM, 1, 0, {} }, "UTF-8" },
        { "HEX", 0, {}, { "HEX", "UCS2" }, { "HEX" }, DRV_OK, { JEXA_CHARSET_HEX, 0, 0, {} }, "" },
        { "its word last", 0, {}, { "UCS2" }, { "HEX", "GSM", "UCS2" }, DRV_OK, { JEXA_CHARSET_WORD, 0, 1, {} }, "" },
        { "nothing taken", 0, {}, {}, { "HEX", "GSM", "UCS2" }, DRV_UNKNOWN, { JEXA_CHARSET_NONE, 1, 1, {} }, "" },
        { "settled", 0, { JEXA_CHARSET_HEX, 0, 0, {} }, {}, {}, DRV_OK, { JEXA_CHARSET_HEX, 0, 0, {} }, "" },
        { "its word, settled as last", 0, { JEXA_CHARSET_WORD, 0, 1, {} }, {}, {}, DRV_OK, { JEXA_CHARSET_WORD, 0, 1, {} }, "" },
        { "its word, tried again", 0, { JEXA_CHARSET_WORD, 0, 0, {} }, { "GSM" }, { "HEX", "GSM" }, DRV_OK, { JEXA_CHARSET_GSM, 0, 0, {} }, "" },
        { "forced after failing", 1, { JEXA_CHARSET_GSM, 1, 0, {} }, {}, {}, DRV_OK, { JEXA_CHARSET_GSM, 1, 0, {} }, "" },
        { "forced from GSM", 1, { JEXA_CHARSET_GSM, 0, 0, {} }, { "UCS2" }, { "UCS2" }, DRV_OK, { JEXA_CHARSET_WORD, 0, 0, {} }, "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        words("+SBEG", "+SEND", "UCS2");
        app->m_nCharsetMode = c.start.mode;
        app->m_bConfiguredFailed = c.start.configuredFailed;
        app->m_bConfiguredLast = c.start.configuredLast;
        std::vector<Answer> answers;
        std::vector<std::string> frames;
        for (auto& set : c.tried) {
            bool taken = std::find(c.accepted.begin(), c.accepted.end(), set) != c.accepted.end();
            answers.push_back(taken ? ok() : error());
            frames.push_back("AT+CSCS=\"" + set + "\"\r");
        }
        ScriptedSend::script(answers);
        JexaCharsetState state { -1, 9, 9, {} };
        char charset[JEXA_WORD_BYTES] = "";
        EXPECT_EQ(LG_SetPBKCharset(c.force, &state, charset, ScriptedSend::send), c.result);
        EXPECT_EQ(ScriptedSend::sent_bytes(), frames);
        for (auto& frame : ScriptedSend::sent()) {
            EXPECT_EQ(frame.timeout, 6);
            EXPECT_EQ(frame.table, std::vector<std::string> { "AT+CSCS=" });
        }
        EXPECT_EQ(state.mode, c.reported.mode);
        EXPECT_EQ(state.configuredFailed, c.reported.configuredFailed);
        EXPECT_EQ(state.configuredLast, c.reported.configuredLast);
        EXPECT_STREQ(charset, c.charsetOut);
    }
}

TEST_F(JexaTest, TransferModeIsEnteredOnTheBeginWord)
{
    struct Case {
        const char* what;
        std::vector<Answer> answers;
        std::vector<std::string> frames;
        int result;
        int mode;
    };
    const Case cases[] = {
        { "OK", { ok() }, { "AT+SBEG\r" }, DRV_OK, 1 },
        { "CONNECT", { { "\r\nCONNECT\r\n" } }, { "AT+SBEG\r" }, DRV_OK, 1 },
        { "ENTERED", { { "AT+SBEG\r\r\nENTERED\r\n" } }, { "AT+SBEG\r" }, DRV_OK, 1 },
        { "busy", { { "\r\n+CME ERROR: 48\r\n" } }, { "AT+SBEG\r" }, DRV_DEVICE_BUSY, 0 },
        { "other +CME error", { { "\r\n+CME ERROR: 3\r\n" } }, { "AT+SBEG\r" }, DRV_NOT_SUPPORTED, 0 },
        { "refused", { error() }, { "AT+SBEG\r" }, DRV_UNKNOWN, 0 },
        { "silent but alive", { silence(), ok() }, { "AT+SBEG\r", "AT\r" }, DRV_DEVICE_BUSY, 0 },
        { "silent", { silence(), silence() }, { "AT+SBEG\r", "AT\r" }, DRV_TIMEOUT, 0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        words();
        app->m_bTransferMode = 0;
        ScriptedSend::script(c.answers);
        DWORD before = GetTickCount();
        EXPECT_EQ(LG_SetTxfMode(ScriptedSend::send, 1), c.result);
        EXPECT_EQ(ScriptedSend::sent_bytes(), c.frames);
        EXPECT_EQ(LG_CheckInFileTxfMode(), c.mode);
        EXPECT_EQ(ScriptedSend::sent()[0].timeout, 10);
        EXPECT_EQ(ScriptedSend::sent()[0].table, (std::vector<std::string> { "AT+SBEG", "OK" }));
        if (c.frames.size() > 1) {
            EXPECT_EQ(ScriptedSend::sent()[1].timeout, 4);
            EXPECT_EQ(ScriptedSend::sent()[1].table, (std::vector<std::string> { "AT+SBEG", "OK", "AT\r" }));
        }
        // The handset is given a moment after it entered the mode.
        if (c.mode) {
            EXPECT_GE(GetTickCount() - before, 100u);
        }
    }
    // In the mode, a checked begin sends nothing; an unchecked one sends the word again.
    app->m_bTransferMode = 1;
    ScriptedSend::script({ ok() });
    EXPECT_EQ(LG_SetTxfMode(ScriptedSend::send, 1), DRV_OK);
    EXPECT_TRUE(ScriptedSend::sent().empty());
    EXPECT_EQ(LG_SetTxfMode(ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), std::vector<std::string> { "AT+SBEG\r" });
}

TEST_F(JexaTest, TransferModeIsLeftOnTheEndWordOrWithTwoEscapes)
{
    words();
    ScriptedSend::script({});
    EXPECT_EQ(LG_EndTxfMode(ScriptedSend::send), DRV_OK);
    EXPECT_EQ(LG_EndTxfMode_MobileCancel(ScriptedSend::send), DRV_OK);
    EXPECT_TRUE(ScriptedSend::sent().empty());

    app->m_bTransferMode = 1;
    ScriptedSend::script({ error(), ok() });
    EXPECT_EQ(LG_EndTxfMode(ScriptedSend::send), DRV_UNKNOWN);
    EXPECT_EQ(LG_CheckInFileTxfMode(), 1);
    EXPECT_EQ(LG_EndTxfMode(ScriptedSend::send), DRV_OK);
    EXPECT_EQ(LG_CheckInFileTxfMode(), 0);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "AT+SEND\r", "AT+SEND\r" }));
    EXPECT_EQ(ScriptedSend::sent()[0].timeout, 8);
    EXPECT_EQ(ScriptedSend::sent()[0].table, (std::vector<std::string> { "AT+SEND", "OK", "ERROR", ">" }));

    struct Case {
        const char* what;
        std::vector<Answer> answers;
        std::vector<std::string> frames;
        int result;
        int mode;
    };
    const Case cases[] = {
        { "answered", { ok() }, { "\x1b\x1b"
                                  "AT+SEND\r" },
            DRV_OK, 0 },
        { "answered late", { silence(), ok() }, { "\x1b\x1b"
                                                  "AT+SEND\r",
                                                    "AT\r" },
            DRV_OK, 0 },
        { "gone", { silence(), silence() }, { "\x1b\x1b"
                                              "AT+SEND\r",
                                                "AT\r" },
            DRV_TIMEOUT, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        app->m_bTransferMode = 1;
        ScriptedSend::script(c.answers);
        EXPECT_EQ(LG_EndTxfMode_MobileCancel(ScriptedSend::send), c.result);
        EXPECT_EQ(ScriptedSend::sent_bytes(), c.frames);
        EXPECT_EQ(LG_CheckInFileTxfMode(), c.mode);
        EXPECT_EQ(ScriptedSend::sent()[0].table, (std::vector<std::string> { "AT+SEND", "OK", ">" }));
        if (c.frames.size() > 1) {
            EXPECT_EQ(ScriptedSend::sent()[1].timeout, 10);
            EXPECT_EQ(ScriptedSend::sent()[1].table, (std::vector<std::string> { "AT+SEND", "+SEND" }));
        }
    }
}
