/*
 * Tests the ATgen phonebook against a scripted send function: charset choice, reading, writing and
 * deleting entries, memory status, and full reads with progress. Selecting the phone memory costs
 * two frames, +CPBS="ME" and the range query; select_answers and select_frames supply these, and
 * operator+ joins them to the frames of the call under test. Entry fields carry UTF-16 text stored
 * two bytes per unit, high byte first, written by set_text and read back through text_of. Engine
 * state carries over within a test: the charset left by use_charset, the selection made by a
 * BATCH_FIRST call, and the entries a full read keeps. As a result, later calls in the same test
 * send fewer frames.
 */
#include "libraries/atgen/ATgen.h"
#include "libraries/phonedriver/tests/PhonebookFieldText.h"
#include "libraries/phonedriver/tests/ScriptedSend.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace handset::test;

namespace {

const Answer ok { "\r\nOK\r\n" };

// The answers of selecting the phone memory: +CPBS= and the range query.
std::vector<Answer> select_answers(const std::string& range = "(1-250),40,18")
{
    return { ok, { "\r\n+CPBR: " + range + "\r\n\r\nOK\r\n" } };
}

const std::vector<std::string> select_frames { "AT+CPBS=\"ME\"\r", "AT+CPBR=?\r" };

// Joins answer lists by value, so the left list is copied and then extended.
std::vector<Answer> operator+(std::vector<Answer> a, const std::vector<Answer>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Writes each UTF-16 unit as two bytes, high byte first, so u"Ann" becomes 00 41 00 6E 00 6E. It
// writes no terminator and leaves the bytes after the text as they were.
void set_text(PhonebookField& field, int type, std::u16string_view text)
{
    field.type = type;
    auto* bytes = reinterpret_cast<unsigned char*>(field.text);
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<unsigned char>(text[i] >> 8);
        bytes[2 * i + 1] = static_cast<unsigned char>(text[i]);
    }
}

using Fields = std::vector<std::pair<int, std::u16string>>;

// Reads back only the first fieldCount fields, as (type, text) pairs in order, so a test can
// compare an entry with a Fields literal.
Fields fields_of(const PhonebookEntry& entry)
{
    Fields fields;
    for (int i = 0; i < entry.fieldCount; ++i)
        fields.emplace_back(entry.fields[i].type, text_of(entry.fields[i]));
    return fields;
}

// The location is a string, which lets tests pass values the engine must refuse, such as "7;" or
// "x", and "" for a new entry.
std::unique_ptr<PhonebookEntry> entry_at(const char* location, int memoryType = ATGEN_MEMORY_PHONE)
{
    auto entry = std::make_unique<PhonebookEntry>();
    entry->memoryType = memoryType;
    std::strcpy(entry->location, location);
    return entry;
}

class PhonebookTest : public ::testing::Test {
protected:
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();

    PhonebookTest()
    {
        // Two OKs answer the two initialisation frames.
        ScriptedSend::script({ ok, ok });
        EXPECT_EQ(ATGEN_Initialise(nullptr, nullptr, ScriptedSend::send, 0), DRV_OK);
    }

    // Leaves the phone in the character set, as the modules do before they read or write.
    void use_charset(const char* name, int expected)
    {
        // The engine takes the charset by pointer. With a known charset set here, only one AT+CSCS
        // frame is expected.
        int charset = expected;
        ScriptedSend::script({ ok });
        ASSERT_EQ(ATGEN_SetPBKUCS2Charset(&charset, ScriptedSend::send, 0), DRV_OK);
        ASSERT_EQ(ScriptedSend::sent_bytes(), std::vector<std::string> { std::string("AT+CSCS=\"") + name + "\"\r" });
    }
};

TEST_F(PhonebookTest, TheCharsetIsTheFirstThePhoneTakesKeptStateFirst)
{
    // With no charset known, UCS2 is tried first. ERROR moves on to UTF-8, which is accepted and
    // written back to charset.
    int charset = ATGEN_CHARSET_UNKNOWN;
    const Answer error { "\r\nERROR\r\n" };
    ScriptedSend::script({ error, ok });
    EXPECT_EQ(ATGEN_SetPBKUCS2Charset(&charset, ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(charset, ATGEN_CHARSET_UTF8);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "AT+CSCS=\"UCS2\"\r", "AT+CSCS=\"UTF-8\"\r" }));

    // A known charset is tried first and, once accepted, is the only frame sent.
    charset = ATGEN_CHARSET_HEX;
    ScriptedSend::script({ ok });
    EXPECT_EQ(ATGEN_SetPBKUCS2Charset(&charset, ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), std::vector<std::string> { "AT+CSCS=\"HEX\"\r" });

    // Refused throughout: the last answer, and the state unchanged.
    charset = ATGEN_CHARSET_UNKNOWN;
    // Four refusals, the last a +CME ERROR: 4, give DRV_NOT_SUPPORTED from that last answer.
    // charset stays unknown, and four frames were sent.
    ScriptedSend::script({ error, error, error, { "\r\n+CME ERROR: 4\r\n" } });
    EXPECT_EQ(ATGEN_SetPBKUCS2Charset(&charset, ScriptedSend::send, 0), DRV_NOT_SUPPORTED);
    EXPECT_EQ(charset, ATGEN_CHARSET_UNKNOWN);
    EXPECT_EQ(ScriptedSend::sent().size(), 4u);
}

TEST_F(PhonebookTest, AnEntryReadsInTheCharsetThePhoneWasLeftIn)
{
    struct Case {
        const char* charset;
        std::string line;
        Fields fields;
    };
    // Type 15 holds the name. A number's /M, /W or /H suffix gives types 2, 3 and 5 and is taken
    // off. With no suffix and type 145, the number gets a leading plus and type 1. An empty number
    // gives no number field.
    const Case cases[] = {
        { "UCS2", "3,\"0912345678/M\",129,\"004A006F0068006E\"", { { 15, u"John" }, { 2, u"0912345678" } } },
        { "UTF-8", "3,\"886223456789\",145,\"\xE7\x8E\x8B \xF0\x9F\x98\x80\"", { { 15, u"\x738B \xD83D\xDE00" }, { 1, u"+886223456789" } } },
        { "HEX", "3,\"0222/W\",129,\"4A6F1B65\"", { { 15, u"Jo\x20AC" }, { 3, u"0222" } } },
        { "GSM", "3,\"0333/H\",129,\"Jo\x05\"", { { 15, u"Jo\x00E9" }, { 5, u"0333" } } },
        { "IRA", "3,\"\",129,\"Ann\"", { { 15, u"Ann" } } },
    };
    for (auto& c : cases) {
        // The engine is told nothing: it asks the phone for its charset before the first read.
        ATGEN_Terminate(ScriptedSend::send, 0);
        auto entry = entry_at("3");
        ScriptedSend::script(select_answers() + std::vector<Answer> { { std::string("\r\n+CSCS: \"") + c.charset + "\"\r\n\r\nOK\r\n" }, { "\r\n+CPBR: " + c.line + "\r\n\r\nOK\r\n" } });
        ASSERT_EQ(ATGEN_GetMemory(entry.get(), ScriptedSend::send, 0), DRV_OK) << c.charset;
        EXPECT_EQ(ScriptedSend::sent_bytes(), (select_frames + std::vector<std::string> { "AT+CSCS?\r", "AT+CPBR=3\r" })) << c.charset;
        EXPECT_EQ(fields_of(*entry), c.fields) << c.charset;
    }
}

TEST_F(PhonebookTest, AnEmptyOrInvalidLocationReadsAsNoEntry)
{
    use_charset("UCS2", ATGEN_CHARSET_UCS2);
    auto entry = entry_at("7");
    // fieldCount starts nonzero so the test can see the read clear it.
    entry->fieldCount = 3;
    // A bare OK for AT+CPBR=7 means the location is empty: DRV_EMPTY, with no fields.
    ScriptedSend::script(select_answers() + std::vector<Answer> { ok });
    EXPECT_EQ(ATGEN_GetMemory(entry.get(), ScriptedSend::send, 0), DRV_EMPTY);
    EXPECT_EQ(entry->fieldCount, 0);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (select_frames + std::vector<std::string> { "AT+CPBR=7\r" }));

    // +CME ERROR: 21 maps to DRV_INVALID_LOCATION.
    ScriptedSend::script({ { "\r\n+CME ERROR: 21\r\n" } });
    EXPECT_EQ(ATGEN_GetMemory(entry_at("999").get(), ScriptedSend::send, 0), DRV_INVALID_LOCATION);

    ScriptedSend::script({});
    // A location that is not a plain number is refused before anything is sent.
    EXPECT_EQ(ATGEN_GetMemory(entry_at("7;").get(), ScriptedSend::send, 0), DRV_INVALID_LOCATION);
    EXPECT_TRUE(ScriptedSend::sent().empty());
}

TEST_F(PhonebookTest, AWriteSendsTheNameAndFirstNumberInTheCharset)
{
    use_charset("UCS2", ATGEN_CHARSET_UCS2);
    auto entry = entry_at("5");
    // Types 17 and 16 are joined into the name, 17 first with a space between: 5C0F 660E, 0020 and
    // 738B give 5C0F660E0020738B. Only the first number, type 2, is sent, with its /M suffix kept
    // and type 129.
    set_text(entry->fields[0], 17, u"\x5C0F\x660E");
    set_text(entry->fields[1], 16, u"\x738B");
    set_text(entry->fields[2], 2, u"0912345678/M");
    set_text(entry->fields[3], 3, u"0222/W");
    entry->fieldCount = 4;
    ScriptedSend::script(select_answers() + std::vector<Answer> { ok });
    EXPECT_EQ(ATGEN_SetMemory(entry.get(), BATCH_FIRST, ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (select_frames + std::vector<std::string> { "AT+CPBW=5,\"0912345678/M\",129,\"5C0F660E0020738B\"\r" }));

    // A new entry: the phone chooses the location and says which.
    auto added = entry_at("");
    set_text(added->fields[0], 15, u"Ann");
    set_text(added->fields[1], 1, u"+886223456789");
    added->fieldCount = 2;
    ScriptedSend::script({ { "\r\n+CPBW: 12\r\n\r\nOK\r\n" } });
    EXPECT_EQ(ATGEN_SetMemory(added.get(), BATCH_NEXT, ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), std::vector<std::string> { "AT+CPBW=,\"+886223456789\",145,\"0041006E006E\"\r" });
    EXPECT_STREQ(added->location, "12");

    // +CME ERROR: 20 maps to DRV_FULL.
    ScriptedSend::script({ { "\r\n+CME ERROR: 20\r\n" } });
    EXPECT_EQ(ATGEN_SetMemory(added.get(), BATCH_NEXT, ScriptedSend::send, 0), DRV_FULL);

    // The end of a batch sends nothing, with or without an entry.
    ScriptedSend::script({});
    EXPECT_EQ(ATGEN_SetMemory(nullptr, BATCH_END, ScriptedSend::send, 0), DRV_OK);
    EXPECT_TRUE(ScriptedSend::sent().empty());
}

TEST_F(PhonebookTest, TextThatWouldLeaveItsQuotesIsRefusedUnsent)
{
    use_charset("GSM", ATGEN_CHARSET_GSM);
    auto entry = entry_at("5");
    // A quote in the name would close the quoted text early, so the write is refused after the
    // selection frames and before AT+CPBW.
    set_text(entry->fields[0], 15, u"a\"b");
    entry->fieldCount = 1;
    ScriptedSend::script(select_answers());
    EXPECT_EQ(ATGEN_SetMemory(entry.get(), BATCH_FIRST, ScriptedSend::send, 0), DRV_BAD_ARGUMENT);
    EXPECT_EQ(ScriptedSend::sent_bytes(), select_frames);

    set_text(entry->fields[0], 15, u"ok");
    // A line end in a number is refused the same way; with BATCH_NEXT, nothing at all is sent.
    set_text(entry->fields[1], 2, u"1\r2");
    entry->fieldCount = 2;
    ScriptedSend::script({});
    EXPECT_EQ(ATGEN_SetMemory(entry.get(), BATCH_NEXT, ScriptedSend::send, 0), DRV_BAD_ARGUMENT);
    EXPECT_TRUE(ScriptedSend::sent().empty());
}

TEST_F(PhonebookTest, ADeleteWritesTheEmptyLocation)
{
    // A delete writes the location with no number or name: AT+CPBW=5.
    ScriptedSend::script(select_answers() + std::vector<Answer> { ok });
    EXPECT_EQ(ATGEN_DeleteMemory(entry_at("5").get(), BATCH_FIRST, ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (select_frames + std::vector<std::string> { "AT+CPBW=5\r" }));
    ScriptedSend::script({});
    // "x" is not a location number, so it is refused unsent. BATCH_END with no entry sends nothing
    // and returns DRV_OK.
    EXPECT_EQ(ATGEN_DeleteMemory(entry_at("x").get(), BATCH_NEXT, ScriptedSend::send, 0), DRV_INVALID_LOCATION);
    EXPECT_EQ(ATGEN_DeleteMemory(nullptr, BATCH_END, ScriptedSend::send, 0), DRV_OK);
    EXPECT_TRUE(ScriptedSend::sent().empty());
}

TEST_F(PhonebookTest, TheStatusComesFromTheSelectedMemory)
{
    use_charset("UCS2", ATGEN_CHARSET_UCS2);
    // Asking for SIM memory selects "SM" and reads +CPBS?. From "SM",10,250, used is 10 and free
    // is 250 - 10 = 240.
    PhonebookStatus status { 0, ATGEN_MEMORY_SIM, 0 };
    ScriptedSend::script({ ok, { "\r\n+CPBR: (1-250),20,14\r\n\r\nOK\r\n" }, { "\r\n+CPBS: \"SM\",10,250\r\n\r\nOK\r\n" } });
    EXPECT_EQ(ATGEN_InitPBKGet4Sharp(&status, ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "AT+CPBS=\"SM\"\r", "AT+CPBR=?\r", "AT+CPBS?\r" }));
    EXPECT_EQ(status.used, 10);
    EXPECT_EQ(status.free, 240);

    // A memory ATgen does not know is not asked for.
    status.memoryType = 3;
    ScriptedSend::script({});
    EXPECT_EQ(ATGEN_InitPBKGet4Sharp(&status, ScriptedSend::send, 0), DRV_NOT_SUPPORTED);
    EXPECT_TRUE(ScriptedSend::sent().empty());
}

int s_progress_stop_at = -1;
std::vector<std::pair<int, int>> s_progress;

int record_progress(int done, int total)
{
    s_progress.emplace_back(done, total);
    // Returning 0 asks the full read to stop, which happens once done equals s_progress_stop_at;
    // the tests pass -1 to mean never stop.
    return done == s_progress_stop_at ? 0 : 1;
}

// The phone memory's status for a full read in UCS2, progress recorded afresh and stopped at
// `stop_at` entries (-1: never).
PhonebookStatus ready_for_full_read(int stop_at)
{
    // Clears the progress left by an earlier test, since both variables are at file scope.
    s_progress.clear();
    s_progress_stop_at = stop_at;
    return { 0, ATGEN_MEMORY_PHONE, 0 };
}

TEST_F(PhonebookTest, AFullReadReportsProgressAndHandsOutItsEntriesWithoutAsking)
{
    use_charset("UCS2", ATGEN_CHARSET_UCS2);
    PhonebookStatus status = ready_for_full_read(-1);
    // The used count of 3 out of 25 bounds the reads to chunks of twenty: AT+CPBR=1,20, then
    // 21,25. Progress counts entries found against the used count, giving two after the first
    // chunk and three after the second.
    ScriptedSend::script(select_answers("(1-25),40,18")
        + std::vector<Answer> { { "\r\n+CPBS: \"ME\",3,25\r\n\r\nOK\r\n" },
            { "\r\n+CPBR: 1,\"111\",129,\"0041\"\r\n+CPBR: 4,\"444\",129,\"0044\"\r\n\r\nOK\r\n" },
            { "\r\n+CPBR: 25,\"255\",129,\"005A\"\r\n\r\nOK\r\n" } });
    EXPECT_EQ(ATGEN_InitPBKGetEx(&status, record_progress, ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (select_frames + std::vector<std::string> { "AT+CPBS?\r", "AT+CPBR=1,20\r", "AT+CPBR=21,25\r" }));
    EXPECT_EQ(s_progress, (std::vector<std::pair<int, int>> { { 2, 3 }, { 3, 3 } }));

    ScriptedSend::script({});
    auto entry = entry_at("25");
    // Served from what the full read kept. Entry 25 needs no frame, and location 2, absent from
    // the chunks, reads as DRV_EMPTY, also without sending.
    EXPECT_EQ(ATGEN_GetMemory(entry.get(), ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(fields_of(*entry), (Fields { { 15, u"Z" }, { 1, u"255" } }));
    EXPECT_EQ(ATGEN_GetMemory(entry_at("2").get(), ScriptedSend::send, 0), DRV_EMPTY);
    EXPECT_TRUE(ScriptedSend::sent().empty());
}

TEST_F(PhonebookTest, AFullReadAsksNoFurtherThanTheMemorysSizeWhateverRangeThePhoneGives)
{
    use_charset("UCS2", ATGEN_CHARSET_UCS2);
    PhonebookStatus status = ready_for_full_read(-1);
    // Three used of 25, a range of millions, and the entries never come.
    ScriptedSend::script(select_answers("(1-43803884),40,18")
        + std::vector<Answer> { { "\r\n+CPBS: \"ME\",3,25\r\n\r\nOK\r\n" }, ok, ok });
    EXPECT_EQ(ATGEN_InitPBKGetEx(&status, record_progress, ScriptedSend::send, 0), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (select_frames + std::vector<std::string> { "AT+CPBS?\r", "AT+CPBR=1,20\r", "AT+CPBR=21,25\r" }));
}

TEST_F(PhonebookTest, AFullReadStopsWhenProgressSaysSo)
{
    use_charset("UCS2", ATGEN_CHARSET_UCS2);
    // Stopping at two entries makes the callback return 0 after the first chunk. DRV_CANCELED then
    // follows four frames: the two selection frames, AT+CPBS? and AT+CPBR=1,20.
    PhonebookStatus status = ready_for_full_read(2);
    ScriptedSend::script(select_answers("(1-25),40,18")
        + std::vector<Answer> { { "\r\n+CPBS: \"ME\",3,25\r\n\r\nOK\r\n" },
            { "\r\n+CPBR: 1,\"111\",129,\"0041\"\r\n+CPBR: 4,\"444\",129,\"0044\"\r\n\r\nOK\r\n" } });
    EXPECT_EQ(ATGEN_InitPBKGetEx(&status, record_progress, ScriptedSend::send, 0), DRV_CANCELED);
    EXPECT_EQ(ScriptedSend::sent().size(), 4u);
}

} // namespace
