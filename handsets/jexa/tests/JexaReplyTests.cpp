/*
 * Checks how the driver sorts a handset's AT reply into a kind, a numeric code and a meaning. It
 * also checks how the driver reads the begin, end and charset words, picks a phonebook charset,
 * and enters and leaves transfer mode. Each test scripts the handset's answers through
 * ScriptedSend, then checks the driver's result and every frame it sent, with the frame's timeout
 * and the reply table it waits on. The driver reads the words from the shared application object,
 * so tests set them with words() before a call.
 */
#include "handsets/jexa/tests/JexaTest.h"

#include <span>
#include <utility>

using namespace jexa::test;

namespace {

// Wraps the text in a ReplyMessage whose buffer is a block token, so the driver reads it as it
// would a handset's reply. An empty text passes a zero buffer with length 0. The token is revoked
// after the call, so nothing outlives the test string.
ATGEN_ReplyStatus classify(const std::string& text, ZolLineTable* lines = nullptr)
{
    ReplyMessage reply {};
    reply.length = static_cast<int>(text.size());
    reply.buffer = text.empty() ? 0 : kivo::issue_block_token(const_cast<char*>(text.data()), text.size());
    ATGEN_ReplyStatus status {};
    // -5 matches no kind or code the cases expect, so a field the driver leaves unwritten fails
    // the comparison instead of passing by chance on zero.
    status.kind = -5;
    status.code = -5;
    // The call must succeed even for empty or unrecognised text; the verdict is carried in
    // status.kind, not in the return value.
    EXPECT_EQ(LG_GetReplyStatue(&reply, &status, lines), DRV_OK);
    if (reply.buffer)
        kivo::revoke_block_token(reply.buffer);
    return status;
}

// What the standards say, set down apart from the tables under test: a few numbers of each part
// of 3GPP TS 27.005 3.2.5 (its own failures from 300, the RP causes of TS 24.011 E.2 below 128,
// the TP failure causes of TS 23.040 9.2.3.22 from 128) and of TS 27.007 9.2, with their meanings;
// where the handsets word a meaning their own way, that wording.
struct Meaning {
    // Looked up both ways in the tests: by this number and by the text below.
    int code;
    const char* text;
};
// The three handset wordings at the end are spelled exactly as the handsets send them, since text
// lookup must match them character for character.
const Meaning cms_meanings[] = {
    { 1, "Unassigned (unallocated) number" },
    { 42, "Congestion" },
    { 111, "Protocol error, unspecified" },
    { 128, "Telematic interworking not supported" },
    { 192, "SC busy" },
    { 255, "Unspecified error cause" },
    { 300, "ME failure" },
    { 302, "operation not allowed" },
    { 310, "SIM not inserted" },
    { 318, "SIM PUK2 required" },
    { 321, "invalid memory index" },
    { 322, "memory full" },
    { 330, "SMSC address unknown" },
    { 332, "network timeout" },
    { 500, "unknown error" },
    // The handsets' own wordings.
    { 208, "SIM SMS storage full" },
    { 211, "Memory Capacity Exceede" },
    { 340, "no CNMA acknowledgement expected" },
};
// Checked the same two ways as the +CMS list, under the "+CME ERROR: " prefix.
const Meaning cme_meanings[] = {
    { 0, "phone failure" },
    { 3, "operation not allowed" },
    { 10, "SIM not inserted" },
    { 16, "incorrect password" },
    { 20, "memory full" },
    { 22, "not found" },
    { 27, "invalid characters in dial string" },
    { 31, "network timeout" },
    { 100, "unknown" },
};
// Numbers the standards give no meaning: gaps between their ranges and within them.
const std::pair<int, int> cms_unassigned[] = { { 0, 0 }, { 2, 7 }, { 131, 142 }, { 214, 254 }, { 256, 299 }, { 306, 309 },
    { 319, 319 }, { 323, 329 }, { 333, 339 }, { 341, 499 }, { 501, 511 } };
// Inclusive ranges, so { 8, 9 } means codes 8 and 9. Each code in them must come back as its
// number with an empty text.
const std::pair<int, int> cme_unassigned[] = { { 8, 9 }, { 19, 19 }, { 28, 29 } };

// Builds a phone record carrying only a model name. The zero-initialised record supplies the
// terminating zero after the copied characters, so the model must be shorter than the field.
PhoneInfoRecord phone_of(const char16_t* model)
{
    PhoneInfoRecord phone {};
    std::u16string_view text(model);
    std::copy(text.begin(), text.end(), phone.model);
    return phone;
}

} // namespace

// A reply may hold the command echo, data lines and blank lines, and only its final non-blank line
// decides the kind. A bare echo with no result line counts as OK.
TEST_F(JexaTest, AReplyIsJudgedByItsLastLine)
{
    struct Case {
        std::string reply;
        int kind;
        int code;
        std::string text;
    };
    // "CONNECT 9600" is OTHER because only the bare word counts as CONNECT. +CME text is matched
    // with case, so "sim busy" gets code 0 and no text. A number the table lacks, such as 48,
    // keeps its code with an empty text. The 14-digit +CMS number comes back capped at 999999999.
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
        // Names the reply in any failure output, since all cases share one loop.
        SCOPED_TRACE(c.reply);
        ATGEN_ReplyStatus status = classify(c.reply);
        EXPECT_EQ(status.kind, c.kind);
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.text, c.text);
    }
    // Passing a line table makes the classifier also split the reply into lines; this echoed
    // two-record reply must give 4 of them.
    ZolLineTable lines;
    classify("AT+DDLR=0\r\r\n+DDLR: 1\r\n+DDLR: 2\r\n\r\nOK\r\n", &lines);
    EXPECT_EQ(NumberOfLines(&lines), 4);
}

// Each meaning is checked in both directions: the number must give the text and the text must give
// the number. The driver's table and the list above must therefore agree both ways.
TEST_F(JexaTest, TheErrorTablesGiveTheStandardsMeaningsAndNoneForUnassignedNumbers)
{
    struct Table {
        const char* prefix;
        std::span<const Meaning> meanings;
        std::span<const std::pair<int, int>> unassigned;
    };
    // The same loops serve both tables; only the prefix and the two lists change.
    for (const Table& table : { Table { "+CMS ERROR: ", cms_meanings, cms_unassigned }, Table { "+CME ERROR: ", cme_meanings, cme_unassigned } }) {
        for (const Meaning& meaning : table.meanings) {
            // The reply is framed with line ends as a handset sends it, e.g. "\r\n+CMS ERROR:
            // 42\r\n".
            ATGEN_ReplyStatus by_number = classify("\r\n" + std::string(table.prefix) + std::to_string(meaning.code) + "\r\n");
            EXPECT_EQ(by_number.code, meaning.code);
            EXPECT_STREQ(by_number.text, meaning.text) << table.prefix << meaning.code;
            ATGEN_ReplyStatus by_text = classify("\r\n" + std::string(table.prefix) + meaning.text + "\r\n");
            EXPECT_EQ(by_text.code, meaning.code) << table.prefix << meaning.text;
            EXPECT_STREQ(by_text.text, meaning.text);
        }
        // Every code in each range is sent. For example, { 341, 499 } makes 159 replies, and each
        // must keep its number but get no text.
        for (auto [first, last] : table.unassigned) {
            for (int code = first; code <= last; ++code) {
                ATGEN_ReplyStatus status = classify("\r\n" + std::string(table.prefix) + std::to_string(code) + "\r\n");
                EXPECT_EQ(status.code, code);
                EXPECT_STREQ(status.text, "") << table.prefix << code;
            }
        }
    }
}

// LG_GetCommandInfo sends AT+DDLI=? once and copies the three words from the +DDLI line into the
// caller's buffers. Each word may be quoted or not.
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
    // The query waits with timeout 8 on a reply table holding only "AT+DDLI".
    EXPECT_EQ(ScriptedSend::sent()[0].timeout, 8);
    EXPECT_EQ(ScriptedSend::sent()[0].table, std::vector<std::string> { "AT+DDLI" });

    // Blank-led words, an empty one that keeps its word, and one too long for a reply table after
    // "AT" (18 characters) that keeps the previous.
    ScriptedSend::script({ { "\r\n+DDLI: 1,1,1,  +XBEG, \"\",  +ABCDEFGHIJKLMNOPQ\r\n\r\nOK\r\n" } });
    // A word led by blanks is taken without them. The empty quoted word and the 18-character word
    // leave end and charset as the first call set them, because the buffers are not cleared
    // between calls.
    EXPECT_EQ(LG_GetCommandInfo(&phone, begin, end, charset, ScriptedSend::send), DRV_OK);
    EXPECT_STREQ(begin, "+XBEG");
    EXPECT_STREQ(end, "+SEND");
    EXPECT_STREQ(charset, "UTF-8");
    ScriptedSend::script({ { "\r\n+DDLI: 1,1,1,+X,+Y,\"+ABCDEFGHIJKLMNOP\"\r\n\r\nOK\r\n" } });
    EXPECT_EQ(LG_GetCommandInfo(&phone, begin, end, charset, ScriptedSend::send), DRV_OK);
    // 17 characters, one fewer than the rejected word, is still accepted, quoted or not.
    EXPECT_STREQ(charset, "+ABCDEFGHIJKLMNOP");
}

// Any other model keeps the words the app already held, set here to "+OLDB", "+OLDE" and "OLDC". A
// KG290 gets the default words whatever it answers. The model is matched without regard to case
// but not as a prefix, so "KG2900" counts as another model.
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
    // Even a silent KG290 gets the default words, while the call still reports DRV_TIMEOUT; a
    // refusing handset gives DRV_OK.
    const Case cases[] = {
        { "KG290 silent", u"KG290", silence(), DRV_TIMEOUT, "+SBEG", "+SEND", "UTF-8" },
        { "kg290 refusing", u"kg290", error(), DRV_OK, "+SBEG", "+SEND", "UTF-8" },
        { "KG290 without +DDLI", u"KG290", ok(), DRV_OK, "+SBEG", "+SEND", "UTF-8" },
        { "another silent", u"G7050", silence(), DRV_TIMEOUT, "+OLDB", "+OLDE", "OLDC" },
        { "another refusing", u"KG2900", error(), DRV_OK, "+OLDB", "+OLDE", "OLDC" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset each round, since a KG290 case overwrites the app's words.
        words("+OLDB", "+OLDE", "OLDC");
        PhoneInfoRecord phone = phone_of(c.model);
        // Each buffer starts as "x", so the checks show the call wrote every one of them.
        char begin[JEXA_WORD_BYTES] = "x", end[JEXA_WORD_BYTES] = "x", charset[JEXA_WORD_BYTES] = "x";
        ScriptedSend::script({ c.answer });
        EXPECT_EQ(LG_GetCommandInfo(&phone, begin, end, charset, ScriptedSend::send), c.result);
        EXPECT_STREQ(begin, c.begin);
        EXPECT_STREQ(end, c.end);
        EXPECT_STREQ(charset, c.charset);
    }
}

// With force set, the ladder tries the handset's own charset word first, then UTF-8, HEX and GSM.
// Without force it tries HEX, GSM and the word last. It stops at the first set the handset
// accepts, and some starting states are reused without sending anything, as the "settled" cases
// show.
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
    // configuredFailed is set when a forced ladder falls to GSM or nothing is taken.
    // configuredLast is set when the unforced ladder ends on its word or runs out. charsetOut
    // receives "UTF-8" only in the forced cases that settle on UTF-8 or GSM.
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
        // The handset's word is UCS2 here, so "its word" in the case names means UCS2.
        words("+SBEG", "+SEND", "UCS2");
        app->m_nCharsetMode = c.start.mode;
        app->m_bConfiguredFailed = c.start.configuredFailed;
        app->m_bConfiguredLast = c.start.configuredLast;
        std::vector<Answer> answers;
        std::vector<std::string> frames;
        // Builds the answers in the order tried: OK for a set the case accepts, ERROR otherwise.
        // It also builds the frame each try should send.
        for (auto& set : c.tried) {
            bool taken = std::find(c.accepted.begin(), c.accepted.end(), set) != c.accepted.end();
            answers.push_back(taken ? ok() : error());
            frames.push_back("AT+CSCS=\"" + set + "\"\r");
        }
        ScriptedSend::script(answers);
        // -1 and 9 are values the call must overwrite, so a stale field cannot pass by matching
        // zero.
        JexaCharsetState state { -1, 9, 9, {} };
        char charset[JEXA_WORD_BYTES] = "";
        EXPECT_EQ(LG_SetPBKCharset(c.force, &state, charset, ScriptedSend::send), c.result);
        EXPECT_EQ(ScriptedSend::sent_bytes(), frames);
        for (auto& frame : ScriptedSend::sent()) {
            // Every AT+CSCS frame waits with timeout 6 on a table holding only the command.
            EXPECT_EQ(frame.timeout, 6);
            EXPECT_EQ(frame.table, std::vector<std::string> { "AT+CSCS=" });
        }
        EXPECT_EQ(state.mode, c.reported.mode);
        EXPECT_EQ(state.configuredFailed, c.reported.configuredFailed);
        EXPECT_EQ(state.configuredLast, c.reported.configuredLast);
        EXPECT_STREQ(charset, c.charsetOut);
    }
}

// LG_SetTxfMode sends the begin word and enters the mode on OK, CONNECT or ENTERED, echo included.
// A +CME error 48 means busy, any other +CME error means not supported, and plain ERROR is
// unknown. A silent handset is probed with a bare AT: an answer means alive but busy, and a second
// silence is a timeout.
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
        // Taken before the call so that the pause after entering the mode can be measured.
        DWORD before = GetTickCount();
        EXPECT_EQ(LG_SetTxfMode(ScriptedSend::send, 1), c.result);
        EXPECT_EQ(ScriptedSend::sent_bytes(), c.frames);
        EXPECT_EQ(LG_CheckInFileTxfMode(), c.mode);
        EXPECT_EQ(ScriptedSend::sent()[0].timeout, 10);
        EXPECT_EQ(ScriptedSend::sent()[0].table, (std::vector<std::string> { "AT+SBEG", "OK" }));
        if (c.frames.size() > 1) {
            EXPECT_EQ(ScriptedSend::sent()[1].timeout, 4);
            // The probe waits with timeout 4 on the begin table extended by "AT\r".
            EXPECT_EQ(ScriptedSend::sent()[1].table, (std::vector<std::string> { "AT+SBEG", "OK", "AT\r" }));
        }
        // The handset is given a moment after it entered the mode.
        if (c.mode) {
            // At least 100 ticks must pass when the mode was entered; refused cases are not held
            // to this.
            EXPECT_GE(GetTickCount() - before, 100u);
        }
    }
    // In the mode, a checked begin sends nothing; an unchecked one sends the word again.
    app->m_bTransferMode = 1;
    ScriptedSend::script({ ok() });
    // With the check flag set and the mode already on, nothing is sent. With the flag cleared, the
    // begin word goes out again regardless of the mode.
    EXPECT_EQ(LG_SetTxfMode(ScriptedSend::send, 1), DRV_OK);
    EXPECT_TRUE(ScriptedSend::sent().empty());
    EXPECT_EQ(LG_SetTxfMode(ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), std::vector<std::string> { "AT+SBEG\r" });
}

// Outside the mode, neither ending sends anything. LG_EndTxfMode sends the end word and leaves the
// mode only on OK, so an ERROR keeps the mode on and a second call succeeds.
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
    // The end word waits with timeout 8 on a table that also stops on ERROR and on the ">" prompt.
    EXPECT_EQ(ScriptedSend::sent()[0].table, (std::vector<std::string> { "AT+SEND", "OK", "ERROR", ">" }));

    struct Case {
        const char* what;
        std::vector<Answer> answers;
        std::vector<std::string> frames;
        int result;
        int mode;
    };
    // The cancel path puts two ESC bytes before the end word in one frame. If that goes
    // unanswered, a bare AT probe follows; an answer to it still counts as success, and only a
    // second silence keeps the mode on with DRV_TIMEOUT.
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
            // The probe waits with timeout 10 and also ends on a "+SEND" line.
            EXPECT_EQ(ScriptedSend::sent()[1].timeout, 10);
            EXPECT_EQ(ScriptedSend::sent()[1].table, (std::vector<std::string> { "AT+SEND", "+SEND" }));
        }
    }
}
