/*
 * Drives uploads, downloads, deletes and free-space queries against scripted handset answers, then
 * checks the exact frames, chunk pieces, progress calls, status calls and results.
 * JexaTransferTest sets the handset words and fixes the local clock, so the file names the driver
 * generates come out as "0304050607" plus the extension. Record owns a file's bytes and hands them
 * to the driver as a block token. frames_in_brief reads the recorded frames back as a short list
 * with data pieces given by size. data_sent joins the piece bytes for comparison with the file.
 */
#include "handsets/jexa/tests/JexaTest.h"
#include "libraries/phonedriver/tests/PhonebookFieldText.h"

#include "kitbase/Kitbase.h"

#include <random>

using namespace jexa::test;

namespace {

// Seeded with the length, so two calls with the same length give the same bytes and a failing run
// repeats exactly.
std::string random_bytes(size_t length)
{
    std::mt19937 random(static_cast<unsigned>(length));
    std::string bytes(length, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

std::string base64_of(const std::string& bytes)
{
    // Sizes the text with the driver's own room formula and encodes with the driver's encoder, so
    // the expected text matches what the driver sends. The last byte of the room is then dropped.
    std::string text(static_cast<size_t>(JexaBase64Room(static_cast<int>(bytes.size()))), '\0');
    LG_EncryptBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), text.data(), static_cast<int>(bytes.size()), static_cast<int>(text.size()));
    text.pop_back();
    return text;
}

// One (done, total) pair per progress call, in call order; the fixture clears it.
std::vector<std::pair<int, int>> g_progress;
// -1 never equals a call count, so by default progress never stops a transfer.
int g_stop_at = -1;

int record_progress(int done, int total)
{
    g_progress.emplace_back(done, total);
    // Returns 0 on the g_stop_at-th call, which the upload tests show makes the driver cancel.
    return static_cast<int>(g_progress.size()) == g_stop_at ? 0 : 1;
}

// A record of the manager's with the file's bytes and its id.
struct Record {
    // Writes id and name as text into the fixed fields and hands the bytes over as a token, or 0
    // when empty. It also sets a modification stamp; the upload tests check that its zone is kept
    // and its year cleared.
    Record(std::u16string_view id, std::string bytes = {}, std::u16string_view name = {})
        : data(std::move(bytes))
    {
        write_unicode(file.file.id, std::size(file.file.id), id);
        write_unicode(file.file.name, std::size(file.file.name), name);
        file.file.length = static_cast<int32_t>(data.size());
        file.file.data = data.empty() ? 0 : kivo::issue_block_token(data.data(), data.size());
        file.file.modified = { 32, 5, 4, 3, 2, 1, 2009 };
    }
    ~Record()
    {
        // A download leaves a mapping holding the received file, released here through the same
        // token.
        if (file.mapping) {
            HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(file.mapping));
            FreeMemory(kivo::block_of_token(file.file.data).data(), &mapping, file.mappingName);
        }
    }
    std::string content() const
    {
        auto block = kivo::block_of_token(file.file.data);
        // Reads at most length bytes of the token's block; a negative length reads nothing.
        return std::string(reinterpret_cast<const char*>(block.data()), std::min<size_t>(block.size(), static_cast<size_t>(std::max(file.file.length, 0))));
    }

    // Declared before file and filled in the initialiser, so the bytes exist when the constructor
    // issues a token into them; they must outlive that token.
    std::string data;
    FileEntryEx file {};
};

class JexaTransferTest : public JexaTest {
protected:
    JexaTransferTest()
    {
        words();
        // A fixed clock makes the name the driver builds from month, day, hour, minute and second
        // come out as "0304050607".
        SYSTEMTIME local { 2026, 3, 0, 4, 5, 6, 7, 0 };
        EXPECT_TRUE(SetLocalTime(&local));
        // Progress state is global, so each test starts with it empty and never stopping.
        g_progress.clear();
        g_stop_at = -1;
    }

    // The frames sent, with the pieces of a chunk given as their sizes.
    static std::vector<std::string> frames_in_brief()
    {
        std::vector<std::string> frames;
        for (auto& frame : ScriptedSend::sent()) {
            // A piece is a frame over 200 bytes, a frame sent with no timeout and no table, or a
            // frame waiting with timeout 40 that is not the Ctrl-Z. Pieces show as their size,
            // with " waits" added when they carry a timeout.
            if (frame.bytes.size() > 200 || (frame.timeout == 0 && frame.table.empty()) || (frame.timeout == 40 && frame.bytes != "\x1a"))
                frames.push_back("<" + std::to_string(frame.bytes.size()) + (frame.timeout ? " waits>" : ">"));
            else
                frames.push_back(frame.bytes);
        }
        return frames;
    }

    // The bytes the chunks carried after the prompts, from the first piece after `from` up to the
    // next frame that is no piece.
    static std::string data_sent()
    {
        std::string data;
        for (auto& frame : ScriptedSend::sent()) {
            // Uses the same piece test without the size rule, so headers and commands never enter
            // the data.
            if ((frame.timeout == 0 && frame.table.empty()) || (frame.timeout == 40 && frame.bytes != "\x1a"))
                data += frame.bytes;
        }
        return data;
    }
};

// Status-callback calls expected for each chunk that gets a prompt: one (1, 1, 1) followed by two
// (0, 1, 1).
const std::vector<std::array<int, 3>> one_prompt = { { 1, 1, 1 }, { 0, 1, 1 }, { 0, 1, 1 } };

} // namespace

// 120000 bytes go as chunks of 50000, 50000 and 20000. Each chunk has its own AT+DDLW header
// carrying the chunk number and the count 3. Each is sent in pieces of up to 3847 bytes, of which
// only the last waits for an answer.
TEST_F(JexaTransferTest, ARawUploadGoesInChunksOfFiftyThousandWithTheirHeaders)
{
    Record record(u"photo.jpg", random_bytes(120000));
    // Two OKs for the begin word and echo off; then, per chunk, a prompt after the header and an
    // OK after the last piece; then OKs for the end word and echo on.
    ScriptedSend::script({ ok(), ok(), prompt(), ok(), prompt(), ok(), prompt(), ok(), ok(), ok() });
    EXPECT_EQ(LG_AddFilePart(&record.file, nullptr, record_progress, 3, 0, 0, ScriptedSend::send), DRV_OK);
    std::vector<std::string> expected = { "AT+SBEG\r", "ATE0\r" };
    for (int chunk = 1; chunk <= 3; ++chunk) {
        int size = chunk < 3 ? 50000 : 20000;
        expected.push_back("AT+DDLW=3,\"0304050607.jpg\",\"cABoAG8AdABvAAAA\"," + std::to_string(size) + ",8," + std::to_string(chunk) + ",3\r");
        // For 50000 bytes this gives 12 pieces of 3847 and a last piece of 3836 that waits; for
        // 20000 it gives 5 pieces and a last of 765.
        for (int left = size; left > 0; left -= 3847)
            expected.push_back("<" + std::to_string(std::min(left, 3847)) + (left <= 3847 ? " waits>" : ">"));
    }
    expected.insert(expected.end(), { "AT+SEND\r", "ATE1\r" });
    EXPECT_EQ(frames_in_brief(), expected);
    EXPECT_EQ(data_sent(), record.data);
    for (auto& frame : ScriptedSend::sent()) {
        if (frame.bytes.starts_with("AT+DDLW") || frame.timeout == 40) {
            // Headers wait with timeout 6 and last pieces with 40, both on the same five-entry
            // table.
            EXPECT_EQ(frame.timeout, frame.bytes.starts_with("AT+DDLW") ? 6 : 40);
            EXPECT_EQ(frame.table, (std::vector<std::string> { "AT+DDLW", "OK", "ERROR", "+CME ERROR", ">" }));
        }
    }
    std::vector<std::array<int, 3>> status;
    for (int i = 0; i < 3; ++i)
        status.insert(status.end(), one_prompt.begin(), one_prompt.end());
    EXPECT_EQ(g_status, status);
    // Progress follows the pieces and ends at the whole file.
    ASSERT_FALSE(g_progress.empty());
    // Progress counts bytes of the whole file, starting after the first piece.
    EXPECT_EQ(g_progress.front(), (std::pair { 3847, 120000 }));
    EXPECT_EQ(g_progress.back(), (std::pair { 120000, 120000 }));
    EXPECT_EQ(read_unicode(record.file.file.name, 400), u"photo.jpg");
    // The stamp's zone is kept and its year cleared, while the name is restored as given.
    EXPECT_EQ(record.file.file.modified.zone, 32);
    EXPECT_EQ(record.file.file.modified.year, 0);
    EXPECT_EQ(LG_CheckInFileTxfMode(), 0);
}

// In Base64 the 120000 bytes become 160000 characters, sent as one chunk (1 of 1) whose header
// still gives the raw size. No piece waits, and a Ctrl-Z frame with timeout 40 ends the chunk.
TEST_F(JexaTransferTest, ABase64UploadIsOneChunkEndedByCtrlZ)
{
    Record record(u"photo.jpg", random_bytes(120000));
    ScriptedSend::script({ ok(), ok(), prompt(), ok(), ok(), ok() });
    EXPECT_EQ(LG_AddFilePart(&record.file, nullptr, nullptr, 3, 1, 0, ScriptedSend::send), DRV_OK);
    std::vector<std::string> expected = { "AT+SBEG\r", "ATE0\r", "AT+DDLW=3,\"0304050607.jpg\",\"cABoAG8AdABvAC4AagBwAGcAAAA=\",120000,8,1,1\r" };
    // 41 full pieces of 3847 and a last piece of 2273, none of them waiting.
    for (int left = 160000; left > 0; left -= 3847)
        expected.push_back("<" + std::to_string(std::min(left, 3847)) + ">");
    expected.insert(expected.end(), { "\x1a", "AT+SEND\r", "ATE1\r" });
    EXPECT_EQ(frames_in_brief(), expected);
    EXPECT_EQ(data_sent(), base64_of(record.data));
    EXPECT_EQ(ScriptedSend::sent()[ScriptedSend::sent().size() - 3].timeout, 40);
}

// G7050 sends one header with four zero fields and no chunk count. It then sends 128-byte chunks,
// each waiting for an answer: 300 = 128 + 128 + 44.
TEST_F(JexaTransferTest, G7050TakesOneHeaderAnd128ByteChunks)
{
    Record record(u"tone.mid", random_bytes(300));
    // The empty frame before the header is sent with timeout 1 and, in this script, gets only
    // silence.
    ScriptedSend::script({ ok(), ok(), silence(), prompt(), ok(), ok(), ok(), ok(), ok() });
    EXPECT_EQ(LGG7050_AddFilePart(&record.file, nullptr, record_progress, 2, 0, 1, ScriptedSend::send), DRV_OK);
    EXPECT_EQ(frames_in_brief(),
        (std::vector<std::string> { "AT+SBEG\r", "ATE0\r", "", "AT+DDLW=2,\"0304050607.mid\",\"dABvAG4AZQAuAG0AaQBkAAAA\",300,20,0,0,0,0\r",
            "<128 waits>", "<128 waits>", "<44 waits>", "AT+SEND\r", "ATE1\r" }));
    EXPECT_EQ(data_sent(), record.data);
    EXPECT_EQ(ScriptedSend::sent()[2].timeout, 1);
    EXPECT_EQ(g_status, one_prompt);
    EXPECT_EQ(read_unicode(record.file.file.name, 400), u"tone.mid");
    // The driver writes the generated name back into the id, with the type number in front.
    EXPECT_EQ(read_unicode(record.file.file.id, 400), u"2,\"0304050607.mid\"");

    // In Base64 only the last chunk is followed by Ctrl-Z.
    Record again(u"tone.mid", random_bytes(300));
    ScriptedSend::script({ ok(), ok(), silence(), prompt(), ok(), ok(), ok() });
    EXPECT_EQ(LGG7050_AddFilePart(&again.file, nullptr, nullptr, 2, 1, 0, ScriptedSend::send), DRV_OK);
    EXPECT_EQ(frames_in_brief(), (std::vector<std::string> { "AT+SBEG\r", "ATE0\r", "", "AT+DDLW=2,\"0304050607.mid\",\"dABvAG4AZQAuAG0AaQBkAAAA\",300,20,0,0,0,0\r", "<172>", "<172>", "<60>", "\x1a", "AT+SEND\r", "ATE1\r" }));
    EXPECT_EQ(data_sent(), base64_of(again.data.substr(0, 128)) + base64_of(again.data.substr(128, 128)) + base64_of(again.data.substr(256)));
}

// Here echo is turned off before the begin word. The header carries only the encoded name, with no
// generated name and no chunk count, and 5000 bytes go as 3847 and 1153. The id ends up as the
// file's name.
TEST_F(JexaTransferTest, C3TakesTheWholeFileUnderItsNameAlone)
{
    Record record(u"照片.jpg", random_bytes(5000));
    ScriptedSend::script({ ok(), silence(), ok(), prompt(), ok(), ok(), ok() });
    EXPECT_EQ(LGC3_AddFilePart(&record.file, nullptr, nullptr, 4, 0, 0, ScriptedSend::send), DRV_OK);
    EXPECT_EQ(frames_in_brief(), (std::vector<std::string> { "ATE0\r", "", "AT+SBEG\r", "AT+DDLW=4,\"Z3FHcgAA\",5000,8,0,0,0,0\r", "<3847>", "<1153 waits>", "AT+SEND\r", "ATE1\r" }));
    EXPECT_EQ(data_sent(), record.data);
    EXPECT_EQ(read_unicode(record.file.file.id, 400), u"照片.jpg");
    EXPECT_EQ(record.file.file.modified.year, 0);
}

// The extension keeps the case it was written in when copied into the generated name.
TEST_F(JexaTransferTest, ANewNameGoesWithoutItsExtensionAsWritten)
{
    Record record(u"照片.JPG", random_bytes(10));
    ScriptedSend::script({ ok(), ok(), prompt(), ok(), ok(), ok(), ok() });
    EXPECT_EQ(LG_AddFilePart(&record.file, nullptr, nullptr, 1, 1, 1, ScriptedSend::send), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent().at(2).bytes, "AT+DDLW=1,\"0304050607.JPG\",\"Z3FHcgAA\",10,8,1,1\r");
}

// Whatever fails after the begin word, the driver still sends the end word and turns echo back on.
// It leaves the mode off and clears the file's name.
TEST_F(JexaTransferTest, AFailedUploadLeavesTheHandsetOutOfTransferModeWithEcho)
{
    struct Case {
        const char* what;
        std::u16string id;
        int stop_at;
        std::vector<Answer> answers;
        std::vector<std::string> frames;
        int result;
    };
    // 60000 bytes split as 50000 and 10000, so the second header is chunk 2 of 2.
    const std::string header1 = "AT+DDLW=3,\"0304050607.mp3\",\"cwBvAG4AZwAAAA==\",50000,42,1,2\r";
    const std::string header2 = "AT+DDLW=3,\"0304050607.mp3\",\"cwBvAG4AZwAAAA==\",10000,42,2,2\r";
    std::vector<std::string> chunk1;
    // Chunk 1 takes 13 pieces, the last of 3836 bytes waiting.
    for (int left = 50000; left > 0; left -= 3847)
        chunk1.push_back("<" + std::to_string(std::min(left, 3847)) + (left <= 3847 ? " waits>" : ">"));
    auto with_chunk1 = [&](std::vector<std::string> before, std::vector<std::string> after) {
        before.insert(before.end(), chunk1.begin(), chunk1.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    // An unsupported extension fails before anything is sent. Stopping at the 14th progress call
    // falls after chunk 1's 13 pieces. That stop and an EXITEND answer both send AT+CANCEL and
    // return DRV_CANCELED. An unanswered second header also cancels but returns DRV_TIMEOUT.
    const Case cases[] = {
        { "unsupported type", u"song.wav", -1, {}, {}, DRV_NOT_SUPPORTED },
        { "echo refused", u"song.mp3", -1, { ok(), error(), ok(), ok() }, { "AT+SBEG\r", "ATE0\r", "AT+SEND\r", "ATE1\r" }, DRV_UNKNOWN },
        { "first header refused", u"song.mp3", -1, { ok(), ok(), error(), ok(), ok() }, { "AT+SBEG\r", "ATE0\r", header1, "AT+SEND\r", "ATE1\r" }, DRV_UNKNOWN },
        { "stopped by progress", u"song.mp3", 14, { ok(), ok(), prompt(), ok(), ok(), ok(), ok() },
            with_chunk1({ "AT+SBEG\r", "ATE0\r", header1 }, { "AT+CANCEL\r", "AT+SEND\r", "ATE1\r" }), DRV_CANCELED },
        { "store full", u"song.mp3", -1, { ok(), ok(), prompt(), { "\r\nEXITEND\r\n" }, ok(), ok(), ok() },
            with_chunk1({ "AT+SBEG\r", "ATE0\r", header1 }, { "AT+CANCEL\r", "AT+SEND\r", "ATE1\r" }), DRV_CANCELED },
        { "second header unanswered", u"song.mp3", -1, { ok(), ok(), prompt(), ok(), silence(), ok(), ok(), ok() },
            with_chunk1({ "AT+SBEG\r", "ATE0\r", header1 }, { header2, "AT+CANCEL\r", "AT+SEND\r", "ATE1\r" }), DRV_TIMEOUT },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The seed fixes the bytes, so every case sends the same data.
        Record record(c.id, random_bytes(60000));
        g_progress.clear();
        g_stop_at = c.stop_at;
        ScriptedSend::script(c.answers);
        EXPECT_EQ(LG_AddFilePart(&record.file, nullptr, record_progress, 3, 0, 0, ScriptedSend::send), c.result);
        EXPECT_EQ(frames_in_brief(), c.frames);
        EXPECT_EQ(LG_CheckInFileTxfMode(), 0);
        EXPECT_EQ(read_unicode(record.file.file.name, 400), u"");
    }
}

// The file arrives through three AT+DDLU requests of 50000, 50000 and 20000 bytes, each answer
// starting with a prompt. The data between "> " and the closing line is kept whether that line is
// OK or NO CARRIER, and an echo before the prompt is skipped.
TEST_F(JexaTransferTest, ADownloadGathersItsChunks)
{
    std::string file = random_bytes(120000);
    // Raw bytes that end a line would be taken for the line's end.
    std::replace(file.begin(), file.end(), '\r', 'r');
    std::replace(file.begin(), file.end(), '\n', 'n');
    // The path form of the id gives folder number 7, which the requests carry ahead of the encoded
    // name.
    Record record(u"\\Phone\\7\\", {}, u"photo.jpg");
    // The total the requests ask for; the chunk sizes are cut from it.
    record.file.file.size = 120000;
    ScriptedSend::script({ ok(), { "AT+DDLU\r\r\n> " + file.substr(0, 50000) + "\r\nOK\r\n" }, { "\r\n> " + file.substr(50000, 50000) + "\r\nNO CARRIER\r\n" },
        { "\r\n> " + file.substr(100000) + "\r\n\r\nOK\r\n" }, ok() });
    EXPECT_EQ(LG_GetFilePart(&record.file, record_progress, 0, ScriptedSend::send), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "AT+SBEG\r", "AT+DDLU=7,\"cABoAG8AdABvAC4AagBwAGcAAAA=\",1,3,50000,120000\r", "AT+DDLU=7,\"cABoAG8AdABvAC4AagBwAGcAAAA=\",2,3,50000,120000\r", "AT+DDLU=7,\"cABoAG8AdABvAC4AagBwAGcAAAA=\",3,3,20000,120000\r", "AT+SEND\r" }));
    EXPECT_EQ(record.file.file.length, 120000);
    EXPECT_EQ(record.content(), file);
    // The received bytes live in a mapping that the Record destructor frees.
    EXPECT_NE(record.file.mapping, 0u);
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>> { { 50000, 120000 }, { 100000, 120000 }, { 120000, 120000 } }));
}

// With base64 set, the chunk sizes count encoded characters while the last field still gives the
// raw size 60001. The decoded result must equal the file.
TEST_F(JexaTransferTest, ABase64DownloadAsksForTheTextAndDecodesIt)
{
    std::string file = random_bytes(60001);
    std::string text = base64_of(file);
    Record record(u"5,photo.jpg", {}, u"photo.jpg");
    record.file.file.size = 60001;
    ScriptedSend::script({ ok(), { "\r\n> " + text.substr(0, 50000) + "\r\nOK\r\n" }, { "\r\n> " + text.substr(50000) + "\r\nOK\r\n" }, ok() });
    EXPECT_EQ(LG_GetFilePart(&record.file, nullptr, 1, ScriptedSend::send), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent().at(2).bytes, "AT+DDLU=5,\"cABoAG8AdABvAC4AagBwAGcAAAA=\",2,2,30005,60001\r");
    EXPECT_EQ(record.content(), file);
}

// A delivery whose length differs from the size asked for is rejected. The call returns
// DRV_UNKNOWN, keeps no data, token or mapping, and still leaves the mode.
TEST_F(JexaTransferTest, AShortDeliveryIsNoFile)
{
    struct Case {
        const char* what;
        int base64;
        std::string data;
    };
    const Case cases[] = {
        { "raw", 0, "ABCDEFGHI" },
        { "Base64 short", 1, "QUJDREVGR0hJ" },
        { "Base64 long", 1, "QUJDREVGR0hJSktM" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Record record(u"5,a.jpg", {}, u"a.jpg");
        record.file.file.size = 10;
        ScriptedSend::script({ ok(), { "\r\n> " + c.data + "\r\nOK\r\n" }, ok() });
        EXPECT_EQ(LG_GetFilePart(&record.file, nullptr, c.base64, ScriptedSend::send), DRV_UNKNOWN);
        EXPECT_EQ(record.file.file.length, 0);
        EXPECT_EQ(record.file.file.data, 0u);
        EXPECT_EQ(record.file.mapping, 0u);
        EXPECT_EQ(LG_CheckInFileTxfMode(), 0);
    }
}

// The G7050 answer comes as Base64 parameters split by commas and line ends, which are joined and
// decoded. The size is then replaced by the decoded length, 8.
TEST_F(JexaTransferTest, G7050AnswersItsDownloadAsParameters)
{
    Record record(u"5,\"0304050607.jpg\"");
    ScriptedSend::script({ ok(), { "AT+DDLU=\"0304050607.jpg\"\r\r\n> QUJD,REVG,\r\nR0g=\r\nOK\r\n" }, ok() });
    EXPECT_EQ(LGG7050_GetFilePart(&record.file, record_progress, 1, ScriptedSend::send), DRV_OK);
    EXPECT_EQ(ScriptedSend::sent_bytes(), (std::vector<std::string> { "AT+SBEG\r", "AT+DDLU=\"0304050607.jpg\"\r", "AT+SEND\r" }));
    EXPECT_EQ(record.content(), "ABCDEFGH");
    EXPECT_EQ(record.file.file.size, 8);
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>> { { 1, 4 }, { 3, 4 }, { 4, 4 } }));

    // The path form of the id is refused before anything is sent, not even the begin word.
    Record path(u"\\Phone\\5\\");
    ScriptedSend::script({});
    EXPECT_EQ(LGG7050_GetFilePart(&path.file, nullptr, 1, ScriptedSend::send), DRV_UNKNOWN);
    EXPECT_TRUE(ScriptedSend::sent().empty());
}

// "5,abc" is sent as written. A path id, with or without the leading backslash, sends its folder
// number and the encoded name. EXITEND makes the driver escape with two ESC bytes before the end
// word. An id holding a line break is refused before the begin word.
TEST_F(JexaTransferTest, DeletesNameTheFileInEitherIdForm)
{
    struct Case {
        std::u16string id;
        Answer answer;
        std::vector<std::string> frames;
        int result;
    };
    const Case cases[] = {
        { u"5,abc", ok(), { "AT+SBEG\r", "AT+DDLD=5,abc\r", "AT+SEND\r" }, DRV_OK },
        { u"\\Phone\\12\\", ok(), { "AT+SBEG\r", "AT+DDLD=12,\"cABoAG8AdABvAC4AagBwAGcAAAA=\"\r", "AT+SEND\r" }, DRV_OK },
        { u"Phone\\12", error(), { "AT+SBEG\r", "AT+DDLD=12,\"cABoAG8AdABvAC4AagBwAGcAAAA=\"\r", "AT+SEND\r" }, DRV_UNKNOWN },
        { u"5,abc", { "\r\nEXITEND\r\n" }, { "AT+SBEG\r", "AT+DDLD=5,abc\r", "\x1b\x1b"
                                                                             "AT+SEND\r" },
            DRV_CANCELED },
        { u"5,abc\r\nAT+CFUN=0", ok(), {}, DRV_BAD_ARGUMENT },
    };
    for (auto& c : cases) {
        // Traces by the delete frame, or "refused" when the case sends none.
        SCOPED_TRACE(c.frames.size() > 1 ? c.frames[1] : "refused");
        Record record(c.id, {}, u"photo.jpg");
        ScriptedSend::script({ ok(), c.answer, ok() });
        EXPECT_EQ(LG_DeleteFile(&record.file.file, ScriptedSend::send), c.result);
        EXPECT_EQ(ScriptedSend::sent_bytes(), c.frames);
        EXPECT_EQ(LG_CheckInFileTxfMode(), 0);
    }
}

// LG_GetFreeSize reads a lone number after "+DDLW:", while LG_GetFreeSize7050 takes the third
// field. A reply with no +DDLW line gives DRV_UNKNOWN and a free size of 0, and ERROR gives
// DRV_INVALID_LOCATION.
TEST_F(JexaTransferTest, TheFreeSpaceComesInEitherForm)
{
    int free = -1;
    ScriptedSend::script({ { "AT+DDLW=?\r\r\n+DDLW: 1048576\r\n\r\nOK\r\n" } });
    EXPECT_EQ(LG_GetFreeSize(&free, ScriptedSend::send), DRV_OK);
    EXPECT_EQ(free, 1048576);
    EXPECT_EQ(ScriptedSend::sent()[0].bytes, "AT+DDLW=?\r");
    EXPECT_EQ(ScriptedSend::sent()[0].table, std::vector<std::string> { "AT+DDLW" });
    ScriptedSend::script({ { "\r\n+DDLW: 3,\"x,y\",77777\r\n\r\nOK\r\n" } });
    EXPECT_EQ(LG_GetFreeSize7050(&free, ScriptedSend::send), DRV_OK);
    EXPECT_EQ(free, 77777);
    ScriptedSend::script({ ok() });
    EXPECT_EQ(LG_GetFreeSize(&free, ScriptedSend::send), DRV_UNKNOWN);
    EXPECT_EQ(free, 0);
    ScriptedSend::script({ error() });
    EXPECT_EQ(LG_GetFreeSize(&free, ScriptedSend::send), DRV_INVALID_LOCATION);
}
