/*
 * Drives the GET, PUT and Abort reply handlers with hand-built header bytes and checks the message
 * record they fill. Each header is built as a one-byte id followed by either a big-endian 2-byte
 * length that counts those 3 bytes, or a 4-byte big-endian value. Each GET case gets a fresh app
 * whose m_getRecord points at a local record. Its replies go in order through FirstGetReply or
 * NextGetReply, and after every call the record must keep its data readable with two zero bytes
 * after it. ReleasePackage must then leave no view open in the test device's FileMappings.
 */
#include "platform/kernel/tests/TestDevice.h"
#include "platform/storage/FileMappings.h"
#include "syncml/SyncReplyHandlers.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/pluvo/CPluvoApp.h"

#include "platform/kernel/Device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// A header with a 2-byte length that counts its 3 bytes of id and length.
std::string counted_text(char id, const std::string& value)
{
    // The 3 covers the id byte and both length bytes: for "abc" the length is 6, giving id, 0x00,
    // 0x06, 'a', 'b', 'c'.
    size_t length = value.size() + 3;
    return std::string(1, id) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + value;
}

std::string body(const std::string& data)
{
    return counted_text('\x48', data);
}

std::string end_of_body(const std::string& data)
{
    return counted_text('\x49', data);
}

std::string four_bytes(char id, uint32_t value)
{
    // Big-endian after the id: four_bytes('\xC3', 6) gives 0xC3, 0x00, 0x00, 0x00, 0x06.
    return std::string(1, id) + static_cast<char>(value >> 24) + static_cast<char>(value >> 16) + static_cast<char>(value >> 8)
        + static_cast<char>(value);
}

std::span<const BYTE> bytes_of(const std::string& text)
{
    // The span only views the string, so the string must outlive it; the header texts it views
    // here live in the case table for the whole loop.
    return { reinterpret_cast<const BYTE*>(text.data()), text.size() };
}

std::string data_of(const MessageRecord& record)
{
    auto data = MessageRecordData(record);
    // The marker text makes a record whose data MessageRecordData cannot give fail visibly against
    // any expected string, including the empty one.
    return data ? std::string(reinterpret_cast<const char*>(data->data()), data->size()) : "(unreadable)";
}

// The record as the handlers must always leave it: its data readable, with two zero bytes after it
// inside its buffer, or no buffer and no data.
void expect_consistent(const MessageRecord& record, const std::string& what)
{
    // ASSERT_ inside this void helper returns from the helper only, not from the calling test, so
    // the caller goes on with its next checks.
    ASSERT_GE(record.file.length, 0) << what;
    if (!record.file.data) {
        EXPECT_EQ(record.file.length, 0) << what;
        return;
    }
    // The block can be larger than the data; it must hold at least length + 2 bytes, so 3 bytes of
    // data need a block of 5 or more.
    auto block = kivo::block_of_token(record.file.data);
    size_t length = static_cast<size_t>(record.file.length);
    ASSERT_GE(block.size(), length + 2) << what;
    EXPECT_EQ(block[length], 0) << what;
    EXPECT_EQ(block[length + 1], 0) << what;
}

// Each test gets its own device; mappings() reaches its FileMappings to count open views and to
// make mapping creation fail on demand.
class SyncReplyHandlers : public ::testing::Test {
protected:
    kivo::FileMappings& mappings() { return device->component<kivo::FileMappings>(); }

    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();
};

} // namespace

TEST_F(SyncReplyHandlers, GetRepliesFillTheRecordWithExactlyTheBodiesData)
{
    // Chooses FirstGetReply or NextGetReply for a reply; a case may start with Next to try a
    // following GET on an empty record.
    enum Handler { First,
        Next };
    struct Reply {
        Handler handler;
        BYTE code;
        std::string headers;
        int result;
    };
    // Each case lists its replies in order with the result each must return, then the record's
    // data and whether m_getFinished is set after the last reply.
    struct Case {
        const char* what;
        bool pluvo;
        std::vector<Reply> replies;
        std::string data;
        bool finished;
    };
    // Two headers that are not Bodies, 7 bytes each with their counted length, used to show that
    // the handlers step over them.
    const std::string name = counted_text('\x01', "\0x\0\0"s);
    const std::string description = counted_text('\x05', "\0y\0\0"s);
    // Read against the labels: Orbsync's first reply starts the record over while Pluvo's appends;
    // a header length of 0 or 2, shorter than the header's own 3 bytes, returns
    // DRV_UNKNOWN_RESPONSE; an announced Length of 0xFFFFFFFF still leaves the bytes that came in
    // the record.
    const Case cases[] = {
        { "one Success with an End of Body", false, { { First, 0xA0, end_of_body("abc"), DRV_EMPTY } }, "abc", true },
        { "a Continue chain", false,
            { { First, 0x90, body("ab"), DRV_OK }, { Next, 0x90, body("cd"), DRV_OK }, { Next, 0xA0, end_of_body("ef"), DRV_OK } }, "abcdef",
            true },
        { "a Length announcement, then Bodies", false,
            { { First, 0x90, four_bytes('\xC3', 6) + body("abc"), DRV_OK }, { Next, 0xA0, end_of_body("def"), DRV_OK } }, "abcdef", true },
        { "headers after a Body are no data", false,
            { { First, 0x90, body("ab") + name, DRV_OK }, { Next, 0xA0, end_of_body("cd") + description, DRV_OK } }, "abcd", true },
        { "headers before the Body are stepped over by their class", false,
            { { First, 0x90, "\x97\x01"s + four_bytes('\xC4', 1) + four_bytes('\xCB', 7) + counted_text('\x42', "t\0"s) + body("ok"), DRV_OK } },
            "ok", false },
        { "two Bodies in one reply", false, { { First, 0x90, body("ab") + body("cd"), DRV_OK } }, "abcd", false },
        { "a Count first ends the GET with nothing", false, { { First, 0x90, four_bytes('\xC0', 5) + body("ab"), DRV_EMPTY } }, "", false },
        { "so does the one-byte id 0xA0", false, { { First, 0x90, "\xA0\x01"s + body("ab"), DRV_EMPTY } }, "", false },
        { "Success without a Body", false, { { First, 0xA0, description, DRV_UNKNOWN_RESPONSE } }, "", true },
        { "Success without headers", false, { { First, 0xA0, "", DRV_UNKNOWN_RESPONSE } }, "", true },
        { "Continue without a Body", false, { { First, 0x90, name, DRV_OK } }, "", false },
        { "nothing available yet", false, { { First, 0x83, "", DRV_OK } }, "", false },
        { "the first GET refused", false, { { First, 0xC4, "", DRV_UNKNOWN_RESPONSE } }, "", false },
        { "a following GET forbidden, not found, refused", false,
            { { Next, 0xC3, body("ab"), DRV_NOT_SUPPORTED }, { Next, 0xC4, "", DRV_NOT_FOUND }, { Next, 0xD0, "", DRV_UNKNOWN_RESPONSE } }, "",
            false },
        { "a following Success without data finishes", false, { { First, 0x90, body("ab"), DRV_OK }, { Next, 0xA0, "", DRV_OK } }, "ab", true },
        { "a header length of 0", false, { { First, 0x90, "\x48\x00\x00"s, DRV_UNKNOWN_RESPONSE } }, "", false },
        { "a header length of 2", false, { { Next, 0x90, "\x01\x00\x02"s + body("ab"), DRV_UNKNOWN_RESPONSE } }, "", false },
        { "a Body past the reply", false, { { Next, 0xA0, "\x49\x00\x09"s + "abc", DRV_UNKNOWN_RESPONSE } }, "", true },
        { "a four-byte header cut short", false, { { First, 0x90, body("ab") + "\xC3\x00\x00"s, DRV_UNKNOWN_RESPONSE } }, "ab", false },
        { "Orbsync's first part starts the record over", false, { { Next, 0x90, body("xy"), DRV_OK }, { First, 0x90, body("ab"), DRV_OK } },
            "ab", false },
        { "Pluvo's first part appends", true, { { Next, 0x90, body("xy"), DRV_OK }, { First, 0x90, body("ab"), DRV_OK } }, "xyab", false },
        { "a Length of 4 GiB keeps what came", true,
            { { First, 0x90, body("ab"), DRV_OK }, { Next, 0x90, four_bytes('\xC3', 0xFFFF'FFFF) + body("cd"), DRV_OK },
                { Next, 0xA0, four_bytes('\xC3', 2) + end_of_body("ef"), DRV_OK } },
            "abcdef", true },
    };
    for (auto& c : cases) {
        // Only the app class differs between Orbsync and Pluvo cases; both are driven through the
        // CSyncEngineApp base.
        std::unique_ptr<CSyncEngineApp> app;
        if (c.pluvo)
            app = std::make_unique<CPluvoApp>();
        else
            app = std::make_unique<COrbsyncApp>();
        MessageRecord record {};
        // The handlers write into whatever record m_getRecord points to; it is a local here and is
        // released before the next case.
        app->m_getRecord = &record;
        for (size_t i = 0; i < c.replies.size(); ++i) {
            auto& reply = c.replies[i];
            auto headers = bytes_of(reply.headers);
            int result = reply.handler == First ? FirstGetReply(*app, reply.code, headers) : NextGetReply(*app, reply.code, headers);
            EXPECT_EQ(result, reply.result) << c.what << " reply " << i;
            // Checked after every reply rather than only at the end, since a reply may grow, move
            // or free the buffer.
            expect_consistent(record, c.what);
        }
        EXPECT_EQ(data_of(record), c.data) << c.what;
        EXPECT_EQ(app->m_getFinished != 0, c.finished) << c.what;
        // The announced size makes room up to a bound; the data is all a record ever gets beyond it.
        EXPECT_LE(kivo::block_of_token(record.file.data).size(), (16u << 20) + 2) << c.what;
        ReleasePackage(&record);
        // Releasing must close the record's view; a count above zero means a case left a mapping
        // open.
        EXPECT_EQ(mappings().view_count(), 0u) << c.what;
    }
}

TEST_F(SyncReplyHandlers, ABufferThatCannotGrowIsFreedAndGivesFull)
{
    COrbsyncApp app;
    MessageRecord record {};
    app.m_getRecord = &record;
    ASSERT_EQ(FirstGetReply(app, 0x90, bytes_of(body("ab"))), DRV_OK);
    ASSERT_EQ(mappings().view_count(), 1u);
    // From here every mapping creation fails with ERROR_NOT_ENOUGH_MEMORY, so growing from 2 bytes
    // to 102 cannot get a new buffer.
    mappings().set_create_failure(ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(NextGetReply(app, 0x90, bytes_of(body(std::string(100, 'c')))), DRV_FULL);
    // Cleared before the second part so that the Length headers below can create mappings again.
    mappings().set_create_failure(0);
    // On DRV_FULL the old buffer is freed, not kept: length, data, mapping and the view count all
    // go back to zero.
    EXPECT_EQ(record.file.length, 0);
    EXPECT_EQ(record.file.data, 0u);
    EXPECT_EQ(record.mapping, 0u);
    EXPECT_EQ(mappings().view_count(), 0u);
    // Repeated Length headers move the one buffer; none is left behind.
    ASSERT_EQ(FirstGetReply(app, 0x90, bytes_of(four_bytes('\xC3', 100) + four_bytes('\xC3', 5000) + body("ab"))), DRV_OK);
    EXPECT_EQ(mappings().view_count(), 1u);
    // 5002 is the last announced Length, 5000, plus the two trailing zero bytes.
    EXPECT_GE(kivo::block_of_token(record.file.data).size(), 5002u);
    ReleasePackage(&record);
    EXPECT_EQ(mappings().view_count(), 0u);
}

TEST_F(SyncReplyHandlers, ReleasingAnEmptyRecordOnlyEmptiesIt)
{
    MessageRecord record {};
    // A name set on a record with no data shows that release still clears the name.
    record.mappingName[0] = u'Z';
    ReleasePackage(&record);
    EXPECT_EQ(record.file.length, 0);
    EXPECT_EQ(record.file.data, 0u);
    EXPECT_EQ(record.mappingName[0], 0);
    // A null record must be accepted without effect.
    ReleasePackage(nullptr);
}

TEST_F(SyncReplyHandlers, PutAndAbortRepliesByTheirCode)
{
    COrbsyncApp app;
    struct Case {
        BYTE code;
        int put;
        int abort;
    };
    // 0xA1 and 0xA6 are accepted for PUT but not for Abort; 0xC0 gives DRV_NOT_SUPPORTED for both;
    // the rest of the table is refused by both.
    const Case cases[] = {
        { 0x90, DRV_OK, DRV_OK },
        { 0xA0, DRV_OK, DRV_OK },
        { 0xA1, DRV_OK, DRV_UNKNOWN_RESPONSE },
        { 0xA6, DRV_OK, DRV_UNKNOWN_RESPONSE },
        { 0xA7, DRV_UNKNOWN_RESPONSE, DRV_UNKNOWN_RESPONSE },
        { 0xC0, DRV_NOT_SUPPORTED, DRV_NOT_SUPPORTED },
        { 0xC3, DRV_UNKNOWN_RESPONSE, DRV_UNKNOWN_RESPONSE },
        { 0xE0, DRV_UNKNOWN_RESPONSE, DRV_UNKNOWN_RESPONSE },
    };
    for (auto& c : cases) {
        // std::hex makes a failure report the code in hex, as the table writes it.
        EXPECT_EQ(PutReply(c.code), c.put) << std::hex << int(c.code);
        EXPECT_EQ(AbortReply(app, c.code), c.abort) << std::hex << int(c.code);
    }
}
