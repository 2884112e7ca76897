#include "libraries/zolmanager/tests/ManagerFixture.h"

#include "libraries/phonedriver/PhoneDriver.h"
#include "libraries/zolmanager/HandsetSessions.h"
#include "platform/storage/BlockTokens.h"

#include <algorithm>

using namespace kivo;
using namespace kivo::test;

namespace {

// What the last handler heard, read through the bounded helpers as a module reads it.
struct Reply {
    int calls = 0;
    BYTE type = 0;
    std::vector<uint8_t> bytes;
};
Reply reply;

int keep(ReplyMessage message)
{
    ++reply.calls;
    reply.type = message.type;
    auto bytes = ReplyBytes(message);
    reply.bytes.assign(bytes.begin(), bytes.end());
    // The handler's result is the send's.
    return 77;
}

std::string text_of(const std::vector<uint8_t>& bytes)
{
    return { bytes.begin(), bytes.end() };
}

std::vector<uint8_t> ascii(std::string_view text)
{
    return { text.begin(), text.end() };
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The folder-browsing service's target.
const std::vector<uint8_t> folder_browsing { 0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2, 0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09 };

class HandsetLinkTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        reply = {};
    }

    // The send callback of the process holding the connection.
    SendFrameFn send_callback()
    {
        auto session = device->component<HandsetSessions>().holder();
        EXPECT_TRUE(session);
        SendFrameFn send = nullptr;
        session->run([&](SendFrameFn given, int) {
            send = given;
            return DRV_OK;
        });
        return send;
    }

    static int at(SendFrameFn send, std::string_view command, std::initializer_list<std::string_view> words, int timeout = 2)
    {
        auto table = MakeAtReplyTable(words);
        return send(reinterpret_cast<const BYTE*>(command.data()), static_cast<int>(command.size()), FRAME_AT, timeout, FRAME_FLAG_AT, 0, &table, keep);
    }

    static int obex(SendFrameFn send, int type, const std::vector<uint8_t>& headers)
    {
        static const ReplyTable table = MakeObexReplyTable();
        return send(headers.empty() ? nullptr : headers.data(), static_cast<int>(headers.size()), type, 8, FRAME_FLAG_OBEX, 0, &table, keep);
    }
};

} // namespace

TEST_F(HandsetLinkTest, AtRepliesReachTheHandlerWholeUpToTheLineThatEndsTheWait)
{
    struct Case {
        std::string command;
        std::vector<std::string_view> words;
        const char* reply;
    } cases[] {
        { "AT+CGMM\r", { "AT+CGMM" }, "AT+CGMM\r\r\nLumo 6\r\n\r\nOK\r\n" },
        { "ATE0\r", { "ATE0" }, "ATE0\r\r\nOK\r\n" },
        { "AT+CGMI;+CGMM;+CGSN\r", { "AT+CGMI" }, "\r\nVarda\r\nLumo 6\r\n356938035643809\r\n\r\nOK\r\n" },
        { "AT+CMEE=1;+CPBS=\"XX\"\r", { "AT+CMEE=" }, "\r\n+CME ERROR: 4\r\n" },
        { "AT+CMEE=2;+CPBS=\"XX\"\r", { "AT+CMEE=" }, "\r\n+CME ERROR: operation not supported\r\n" },
        { "AT+CMGS=23\r", { "AT+CMGS" }, "\r\n> " },
        // The table's further word ends the wait before the OK; what followed is not the next reply.
        { "0011000B916407281553F80000AA0AE8329BFD4697D9EC37\x1A", { "AT+CMGS", "+CMGS" }, "\r\n+CMGS: 1\r\n" },
        { "AT+CPAS\r", { "AT+CPAS" }, "\r\n+CPAS: 0\r\n\r\nOK\r\n" },
        // A command of another maker's phones is not known here.
        { std::string("AT+XLNK\r\0", 9), { "AT+XLNK" }, "\r\nERROR\r\n" },
    };
    std::vector<std::string> written;
    run([&](Manager& manager) {
        connect(manager);
        SendFrameFn send = send_callback();
        for (auto& test : cases) {
            reply = {};
            ReplyTable table {};
            for (auto word : test.words)
                std::memcpy(table.entries[table.count++].type, word.data(), word.size());
            int result = send(reinterpret_cast<const BYTE*>(test.command.data()), static_cast<int>(test.command.size()), FRAME_AT, 2, 0, 0, &table, keep);
            EXPECT_EQ(result, 77) << test.command;
            EXPECT_EQ(reply.calls, 1) << test.command;
            EXPECT_EQ(reply.type, 0) << test.command;
            EXPECT_EQ(text_of(reply.bytes), test.reply) << test.command;
        }
    });
    auto frames = record().frames();
    ASSERT_EQ(frames.size(), std::size(cases));
    // Sharp's zero after AT+XLNK does not go on the link.
    EXPECT_EQ(text_of(frames.back().sent), "AT+XLNK\r");
    EXPECT_EQ(frames.back().words, (std::vector<std::string> { "AT+XLNK" }));
    EXPECT_EQ(frames.back().result, 77);
    EXPECT_EQ(text_of(frames.back().reply), cases[8].reply);
    // Each took the phone's latency and its bytes' time on the link, on the device's clock.
    for (auto& frame : frames)
        EXPECT_GE(frame.ended_ms, frame.started_ms + 20);
}

TEST_F(HandsetLinkTest, ASilentPhoneGivesATimeOutInDeviceSecondsAndAFrameWithoutWaitGivesOneAtOnce)
{
    run([&](Manager& manager) {
        connect(manager);
        SendFrameFn send = send_callback();
        phones().set_silent(dana, 1);
        DWORD before = GetTickCount();
        EXPECT_EQ(at(send, "AT\r", { "AT\r" }, 3), DRV_TIMEOUT);
        EXPECT_EQ(GetTickCount() - before, 3000u);
        EXPECT_EQ(reply.calls, 0);
        // Written and gone: a piece of an upload with time-out 0 and no table.
        before = GetTickCount();
        std::string piece = "AT\r";
        EXPECT_EQ(send(reinterpret_cast<const BYTE*>(piece.data()), 3, FRAME_AT, 0, 0, 0, nullptr, nullptr), DRV_OK);
        EXPECT_EQ(GetTickCount() - before, 0u);
        // Its answer comes while nobody waits: it is no reply to what is sent next. An empty frame
        // writes nothing, and nothing answers it.
        Sleep(100);
        EXPECT_EQ(send(nullptr, 0, FRAME_AT, 1, 0, 0, nullptr, keep), DRV_TIMEOUT);
        EXPECT_EQ(reply.calls, 0);
        EXPECT_EQ(at(send, "AT+CPAS\r", { "AT+CPAS" }), 77);
        EXPECT_EQ(text_of(reply.bytes), "AT+CPAS\r\r\n+CPAS: 0\r\n\r\nOK\r\n");
    });
}

TEST_F(HandsetLinkTest, APhoneOutOfRangeEndsAWaitingSendWithATimeOut)
{
    run([&](Manager& manager) {
        connect(manager);
        SendFrameFn send = send_callback();
        HANDLE mover = lose_phone_in_a_second();
        DWORD before = GetTickCount();
        EXPECT_EQ(at(send, "AT\r", { "AT\r" }, 20), DRV_TIMEOUT);
        EXPECT_EQ(GetTickCount() - before, 1000u);
        WaitForSingleObject(mover, INFINITE);
        CloseHandle(mover);
        // No link: nothing is written, nothing answers.
        EXPECT_EQ(at(send, "AT\r", { "AT\r" }, 1), DRV_TIMEOUT);
    });
}

TEST_F(HandsetLinkTest, ObexFramesAreTheHeadersBehindOperationAndLengthAndRepliesReadAlike)
{
    std::vector<uint8_t> body;
    run([&](Manager& manager) {
        connect(manager);
        SendFrameFn send = send_callback();
        EXPECT_EQ(at(send, "AT+CPROT=0\r", { "AT+CPROT" }), 77);
        EXPECT_EQ(text_of(reply.bytes), "AT+CPROT=0\r\r\nCONNECT\r\n");

        // CONNECT to folder browsing: the handler gets the connect fields, Who and the id.
        auto target = concat({ { 0x46, 0x00, 0x13 }, folder_browsing });
        EXPECT_EQ(obex(send, FRAME_CONNECT, concat({ { 0x10, 0x00, 0x04, 0x00 }, target })), 77);
        EXPECT_EQ(reply.type, 0xA0);
        EXPECT_EQ(reply.bytes, concat({ { 0x10, 0x00, 0x04, 0x00, 0x4A, 0x00, 0x13 }, folder_browsing, { 0xCB, 0, 0, 0, 1 } }));
        const std::vector<uint8_t> id { 0xCB, 0, 0, 0, 1 };

        // PUT in two parts, then GET it back.
        auto name = std::vector<uint8_t> { 0x01, 0x00, 0x0F, 0, 'a', 0, '.', 0, 't', 0, 'x', 0, 't', 0, 0 };
        auto type = concat({ { 0x42, 0x00, 0x0E }, ascii("text/plain"), { 0 } });
        EXPECT_EQ(obex(send, FRAME_PUT, concat({ id, name, type, { 0x48, 0x00, 0x08 }, ascii("first") })), 77);
        EXPECT_EQ(reply.type, 0x90);
        EXPECT_TRUE(reply.bytes.empty());
        EXPECT_EQ(obex(send, FRAME_PUT_FINAL, concat({ id, { 0x49, 0x00, 0x09 }, ascii("second") })), 77);
        EXPECT_EQ(reply.type, 0xA0);
        EXPECT_EQ(obex(send, FRAME_GET_FINAL, concat({ id, name })), 77);
        EXPECT_EQ(reply.type, 0xA0);
        EXPECT_EQ(reply.bytes, concat({ { 0xC3, 0, 0, 0, 11, 0x49, 0x00, 0x0E }, ascii("firstsecond") }));

        // A GET across packets, until the phone's final answer.
        std::u16string path = u"/Pictures/harbour.jpg";
        auto file = std::vector<uint8_t> { 0x01, 0x00, static_cast<uint8_t>(3 + 2 * path.size() + 2) };
        for (char16_t c : path) {
            file.push_back(0);
            file.push_back(static_cast<uint8_t>(c));
        }
        file.push_back(0);
        file.push_back(0);
        obex(send, FRAME_GET_FINAL, concat({ id, file }));
        for (int parts = 0; parts < 100; ++parts) {
            // The first part brings the length; each a Body, the last an End-of-Body.
            size_t at = reply.bytes[0] == 0xC3 ? 5 : 0;
            ASSERT_TRUE(reply.bytes[at] == (reply.type == 0xA0 ? 0x49 : 0x48)) << parts;
            body.insert(body.end(), reply.bytes.begin() + static_cast<ptrdiff_t>(at + 3), reply.bytes.end());
            if (reply.type == 0xA0)
                break;
            ASSERT_EQ(reply.type, 0x90);
            obex(send, FRAME_GET_FINAL, id);
        }

        // An abort mid-way, a disconnect; a break brings the link back to AT.
        obex(send, FRAME_GET_FINAL, concat({ id, file }));
        EXPECT_EQ(reply.type, 0x90);
        EXPECT_EQ(obex(send, FRAME_ABORT, id), 77);
        EXPECT_EQ(reply.type, 0xA0);
        EXPECT_EQ(obex(send, FRAME_DISCONNECT, id), 77);
        EXPECT_EQ(reply.type, 0xA0);
        EXPECT_TRUE(reply.bytes.empty());
        EXPECT_EQ(send(nullptr, 0, FRAME_AT, 0, 1, 0, nullptr, nullptr), DRV_OK);
        EXPECT_EQ(phones().link_mode(), LinkMode::At);
        EXPECT_EQ(at(send, "AT\r", { "AT\r" }), 77);
        // Headers too long for a packet's 16-bit length are refused, not cut.
        std::vector<uint8_t> huge(0xFFFD, 0x48);
        reply = {};
        EXPECT_EQ(obex(send, FRAME_PUT, huge), DRV_BAD_ARGUMENT);
        EXPECT_EQ(reply.calls, 0);
    });
    EXPECT_EQ(body, phone_file_content(*phones().phone(dana)->find_file(u"/Pictures/harbour.jpg")));
    // The frames on the link: operation and length in front of the headers as given.
    auto frames = record().frames();
    auto connect_frame = std::find_if(frames.begin(), frames.end(), [](auto& frame) { return frame.type == FRAME_CONNECT; });
    ASSERT_NE(connect_frame, frames.end());
    EXPECT_EQ(connect_frame->sent, concat({ { 0x80, 0x00, 0x1A, 0x10, 0x00, 0x04, 0x00, 0x46, 0x00, 0x13 }, folder_browsing }));
    EXPECT_EQ(connect_frame->words.size(), 39u);
    EXPECT_EQ(connect_frame->words.front(), "90");
    EXPECT_EQ(connect_frame->reply[0], 0xA0);
    auto abort_frame = std::find_if(frames.begin(), frames.end(), [](auto& frame) { return frame.type == FRAME_ABORT; });
    ASSERT_NE(abort_frame, frames.end());
    EXPECT_EQ(abort_frame->sent, (std::vector<uint8_t> { 0xFF, 0x00, 0x08, 0xCB, 0, 0, 0, 1 }));
}

TEST_F(HandsetLinkTest, AnObexRequestWithoutHeadersGoesAsAPacketAndOnlyAnEmptyAtFrameIsABreak)
{
    run([&](Manager& manager) {
        connect(manager);
        SendFrameFn send = send_callback();
        EXPECT_EQ(at(send, "AT+CPROT=0\r", { "AT+CPROT" }), 77);
        EXPECT_EQ(obex(send, FRAME_CONNECT, { 0x10, 0x00, 0x03, 0x20 }), 77);
        EXPECT_EQ(reply.type, 0xA0);
        // A GET without a name is answered by the phone, not taken for a break.
        reply = {};
        EXPECT_EQ(obex(send, FRAME_GET_FINAL, {}), 77);
        EXPECT_EQ(reply.calls, 1);
        EXPECT_EQ(phones().link_mode(), LinkMode::Obex);
        // A bare DISCONNECT, even sent with the break's flag, ends the session and no more.
        static const ReplyTable table = MakeObexReplyTable();
        EXPECT_EQ(send(nullptr, 0, FRAME_DISCONNECT, 8, 1, 0, &table, keep), 77);
        EXPECT_EQ(reply.type, 0xA0);
        EXPECT_EQ(phones().link_mode(), LinkMode::Obex);
        EXPECT_EQ(send(nullptr, 0, FRAME_AT, 0, 1, 0, nullptr, nullptr), DRV_OK);
        EXPECT_EQ(phones().link_mode(), LinkMode::At);
    });
    auto frames = record().frames();
    std::vector<std::vector<uint8_t>> bare;
    for (auto& frame : frames) {
        if (frame.type == FRAME_GET_FINAL || frame.type == FRAME_DISCONNECT)
            bare.push_back(frame.sent);
    }
    EXPECT_EQ(bare, (std::vector<std::vector<uint8_t>> { { 0x83, 0x00, 0x03 }, { 0x81, 0x00, 0x03 } }));
}

TEST_F(HandsetLinkTest, AThreadEndedInsideAHandlerLeavesNoTokenOfTheReplyBuffer)
{
    // The handler's thread ends where it stands (as any wait of a killed thread does); the buffer
    // it was handed goes with the send, and so must its token.
    static DWORD handed = 0;
    handed = 0;
    run([&](Manager& manager) {
        connect(manager);
        SendFrameFn send = send_callback();
        auto table = MakeAtReplyTable({ "AT+CGMM" });
        const char command[] = "AT+CGMM\r";
        send(reinterpret_cast<const BYTE*>(command), sizeof(command) - 1, FRAME_AT, 2, FRAME_FLAG_AT, 0, &table, [](ReplyMessage message) -> int {
            handed = message.buffer;
            ExitThread(0);
        });
    });
    ASSERT_NE(handed, 0u);
    EXPECT_EQ(device->component<BlockTokens>().resolve(handed), nullptr);
}
