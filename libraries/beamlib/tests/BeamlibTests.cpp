/*
 * Tests BEAMLIB_Connect against a scripted send that records each frame it is given and answers
 * with canned OBEX replies. The helpers build a phone's CONNECT answer byte by byte: the connect
 * fields, a Connection Id and a Who header. PluginState places sentinel values where the
 * connection state goes, and more after it, so each test can see exactly which bytes a connect
 * wrote. The tests cover the frame sent, the id and packet size kept on success, the state left
 * unchanged on each kind of failure, the checks made before anything is sent, and lookup of the
 * exports by name.
 */
#include "libraries/beamlib/Beamlib.h"
#include "libraries/phonedriver/tests/ScriptedSend.h"

#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace handset::test;

namespace {

using Bytes = std::vector<uint8_t>;

// A phone's answer with the response code: the bytes after its code and length.
Answer answer(BYTE code, const Bytes& bytes)
{
    // The answer's text is the raw bytes after the response code; the code travels beside them.
    return { std::string(bytes.begin(), bytes.end()), code };
}

Bytes bytes_of(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The CONNECT with SyncML's Target, worked out by hand: version 1.0, no flags, 8,192 bytes, Target.
const Bytes syncml_connect = { 0x10, 0x00, 0x20, 0x00, 0x46, 0x00, 0x0E, 'S', 'Y', 'N', 'C', 'M', 'L', '-', 'S', 'Y', 'N', 'C' };

// A phone's answer after its response code and length: version, flags, maximum packet, then the
// Connection Id and the Who header naming the service.
Bytes connect_answer(uint16_t max_packet, std::array<uint8_t, 4> id, std::string who = "SYNCML-SYNC")
{
    // The Who header's length counts its own identifier and two length bytes. For "SYNCML-SYNC"
    // that is 11 + 3 = 14.
    size_t who_length = who.size() + 3;
    // The maximum packet goes high byte first, as OBEX orders it. 800 gives 0x03, 0x20.
    Bytes bytes = { 0x10, 0x00, static_cast<uint8_t>(max_packet >> 8), static_cast<uint8_t>(max_packet), 0xCB, id[0], id[1], id[2], id[3], 0x4A,
        static_cast<uint8_t>(who_length >> 8), static_cast<uint8_t>(who_length) };
    for (char c : who)
        bytes.push_back(static_cast<uint8_t>(c));
    return bytes;
}

// The plug-in's connection state as it lies in its state object, with something after it that
// the connect must leave alone.
struct PluginState {
    BYTE connectionId[4] = { 0xEE, 0xEE, 0xEE, 0xEE };
    int32_t maxPacket = -7;
    // Must survive every connect, which shows the connect writes only the 8 bytes of
    // BeamlibConnection.
    int32_t after = 0x5A5A5A5A;
};

class BeamlibTest : public ::testing::Test {
protected:
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();
};

} // namespace

TEST_F(BeamlibTest, ConnectsWithTheSyncmlTargetAndKeepsTheIdAndPacketSizeOfEachConnect)
{
    // Two answers for the two connects below, each with a different id and packet size.
    ScriptedSend::script({ answer(0xA0, connect_answer(800, { 0x00, 0x00, 0x00, 0x07 })), answer(0xA0, connect_answer(4000, { 0x12, 0x34, 0x56, 0x78 })) });
    PluginState state;
    ASSERT_EQ(BEAMLIB_Initialise(5), DRV_OK);
    ASSERT_EQ(BEAMLIB_Connect(BEAMLIB_SERVICE_SYNCML, &state, ScriptedSend::send, 5), DRV_OK);
    EXPECT_EQ(Bytes(state.connectionId, state.connectionId + 4), Bytes({ 0x00, 0x00, 0x00, 0x07 }));
    EXPECT_EQ(state.maxPacket, 800);
    EXPECT_EQ(state.after, 0x5A5A5A5A);

    ASSERT_EQ(ScriptedSend::sent().size(), 1u);
    auto frame = ScriptedSend::sent()[0];
    EXPECT_EQ(bytes_of(frame.bytes), syncml_connect);
    EXPECT_EQ(frame.type, FRAME_CONNECT);
    EXPECT_EQ(frame.flag, FRAME_FLAG_OBEX);
    EXPECT_EQ(frame.reserved, 0);
    EXPECT_GT(frame.timeout, 0);
    EXPECT_TRUE(frame.has_handler);
    ReplyTable obex = MakeObexReplyTable();
    // The frame carries the OBEX reply table; it is checked by its count and its first and last
    // entries.
    ASSERT_EQ(frame.table.size(), static_cast<size_t>(obex.count));
    EXPECT_EQ(frame.table.front(), "\x90");
    EXPECT_EQ(frame.table.back(), "\xE1");

    // The plug-ins connect again before every package: the phone's new id and size replace the old.
    ASSERT_EQ(BEAMLIB_Connect(BEAMLIB_SERVICE_SYNCML, &state, ScriptedSend::send, 5), DRV_OK);
    EXPECT_EQ(Bytes(state.connectionId, state.connectionId + 4), Bytes({ 0x12, 0x34, 0x56, 0x78 }));
    EXPECT_EQ(state.maxPacket, 4000);
    EXPECT_EQ(ScriptedSend::sent().size(), 2u);
}

TEST_F(BeamlibTest, AConnectThatFailsLeavesTheStateAsItWas)
{
    struct Case {
        const char* what;
        Answer reply;
        DriverResult result;
    };
    // The connect fields and a Who header, but no Connection Id. The reply handler rejects this
    // because the phone then opened its default service.
    Bytes without_id = { 0x10, 0x00, 0x03, 0x20, 0x4A, 0x00, 0x0E, 'S', 'Y', 'N', 'C', 'M', 'L', '-', 'S', 'Y', 'N', 'C' };
    Bytes zero_length = connect_answer(800, { 0, 0, 0, 1 });
    // Appends a header whose length is 0, too short even for its own three-byte prefix.
    zero_length.insert(zero_length.end(), { 0x42, 0x00, 0x00 });
    Bytes past_end = connect_answer(800, { 0, 0, 0, 1 });
    // Appends a header that claims 9 bytes when only 4 follow.
    past_end.insert(past_end.end(), { 0x42, 0x00, 0x09, 'x' });
    // Refusal codes give DRV_NOT_SUPPORTED, while not-found and continue give
    // DRV_UNKNOWN_RESPONSE. Continue fails because only the success code is read as an answer.
    const Case cases[] = {
        { "no answer in time", silence(), DRV_TIMEOUT },
        { "no SyncML service", answer(0xD3, {}), DRV_NOT_SUPPORTED },
        { "bad request", answer(0xC0, {}), DRV_NOT_SUPPORTED },
        { "forbidden", answer(0xC3, {}), DRV_NOT_SUPPORTED },
        { "not found", answer(0xC4, {}), DRV_UNKNOWN_RESPONSE },
        { "continue", answer(0x90, connect_answer(800, { 0, 0, 0, 1 })), DRV_UNKNOWN_RESPONSE },
        { "success without the connect fields", answer(0xA0, { 0x10, 0x00, 0x03 }), DRV_UNKNOWN_RESPONSE },
        { "success without a Connection Id", answer(0xA0, without_id), DRV_UNKNOWN_RESPONSE },
        { "success for another service", answer(0xA0, connect_answer(800, { 0, 0, 0, 1 }, "OTHER")), DRV_UNKNOWN_RESPONSE },
        { "a header of length 0", answer(0xA0, zero_length), DRV_UNKNOWN_RESPONSE },
        { "a header past the reply", answer(0xA0, past_end), DRV_UNKNOWN_RESPONSE },
    };
    for (auto& item : cases) {
        // Each case scripts its own single answer and expects exactly one frame sent, so no
        // failing connect retries.
        ScriptedSend::script({ item.reply });
        PluginState state;
        EXPECT_EQ(BEAMLIB_Connect(BEAMLIB_SERVICE_SYNCML, &state, ScriptedSend::send, 0), item.result) << item.what;
        EXPECT_EQ(Bytes(state.connectionId, state.connectionId + 4), Bytes(4, 0xEE)) << item.what;
        EXPECT_EQ(state.maxPacket, -7) << item.what;
        EXPECT_EQ(ScriptedSend::sent().size(), 1u) << item.what;
    }
}

TEST_F(BeamlibTest, AnUnknownServiceOrAMissingStateOrSendIsRefusedWithoutSending)
{
    ScriptedSend::script({});
    PluginState state;
    // 2 is not BEAMLIB_SERVICE_SYNCML (3).
    EXPECT_EQ(BEAMLIB_Connect(2, &state, ScriptedSend::send, 0), DRV_BAD_ARGUMENT);
    EXPECT_EQ(BEAMLIB_Connect(BEAMLIB_SERVICE_SYNCML, nullptr, ScriptedSend::send, 0), DRV_BAD_ARGUMENT);
    EXPECT_EQ(BEAMLIB_Connect(BEAMLIB_SERVICE_SYNCML, &state, nullptr, 0), DRV_BAD_ARGUMENT);
    EXPECT_TRUE(ScriptedSend::sent().empty());
    EXPECT_EQ(state.maxPacket, -7);
}

TEST_F(BeamlibTest, LoadsByNameWithItsExports)
{
    // Loads the library by its path on the device and checks each name resolves to the same
    // address as the linked function, so plug-ins finding them by name reach this code.
    HMODULE module = LoadLibrary(u"\\NAND\\App\\BT\\Beamlib.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "BEAMLIB_Initialise"), reinterpret_cast<FARPROC>(&BEAMLIB_Initialise));
    EXPECT_EQ(GetProcAddress(module, "BEAMLIB_Connect"), reinterpret_cast<FARPROC>(&BEAMLIB_Connect));
    EXPECT_EQ(GetProcAddress(module, "OBEXAddBlock"), reinterpret_cast<FARPROC>(&OBEXAddBlock));
    EXPECT_TRUE(FreeLibrary(module));
}
