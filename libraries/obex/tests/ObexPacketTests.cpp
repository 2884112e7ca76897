/*
 * Checks ObexPacket against byte strings: framing and its length limit, telling from the start of
 * a stream when a packet is whole, parsing only packets of exactly their declared length with or
 * without connect fields, the one-line description, and requests whose SETPATH or CONNECT fields
 * are split off before their headers are read whole or not at all.
 */
#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeader.h"
#include "libraries/obex/ObexPacket.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kivo;

namespace {

using Bytes = std::vector<uint8_t>;

} // namespace

TEST(ObexPacket, FramePutsTheCodeAndTheWholeLengthInFront)
{
    const Bytes body = { 0xCB, 0x00, 0x00, 0x00, 0x01 };
    // Code 0x83 with a 5-byte body gives a total length of 3 + 5 = 8.
    auto packet = ObexPacket::frame(0x83, body);
    ASSERT_TRUE(packet);
    EXPECT_EQ(*packet, Bytes({ 0x83, 0x00, 0x08, 0xCB, 0x00, 0x00, 0x00, 0x01 }));
    EXPECT_EQ(ObexPacket::frame(0xA0, {}), Bytes({ 0xA0, 0x00, 0x03 }));
    // A body of 0xFFFF - 3 bytes brings the total to exactly 0xFFFF, and one byte more is refused.
    EXPECT_TRUE(ObexPacket::frame(0x02, Bytes(0xFFFF - 3)));
    EXPECT_FALSE(ObexPacket::frame(0x02, Bytes(0xFFFF - 2)));
}

TEST(ObexPacket, DeclaredLengthTellsWhenAPacketIsWhole)
{
    const Bytes stream = { 0x90, 0x01, 0x02, 0x48 };
    // With only two bytes, the length field is not yet whole.
    EXPECT_EQ(ObexPacket::declared_length(std::span(stream).first(2)), 0u);
    // 01 02 declares 0x102 bytes while only 4 are here, so the packet is not yet whole.
    EXPECT_EQ(ObexPacket::declared_length(stream), 0x102u);
}

TEST(ObexPacket, ParseReadsOnlyAPacketOfExactlyItsDeclaredLength)
{
    // 0C = 12 bytes: the code, the length, 4 connect-field bytes and a 5-byte Connection Id.
    const Bytes reply = { 0xA0, 0x00, 0x0C, 0x10, 0x00, 0x03, 0x20, 0xCB, 0x00, 0x00, 0x00, 0x07 };
    auto connect = ObexPacket::parse(reply, true);
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->code, 0xA0);
    ASSERT_TRUE(connect->connect);
    EXPECT_EQ(connect->connect->version, 0x10);
    EXPECT_EQ(connect->connect->max_packet, 800);
    // The body is 12 - 3 = 9 bytes; the headers are 9 - 4 = 5 of them.
    EXPECT_EQ(connect->body.size(), 9u);
    EXPECT_EQ(connect->headers.size(), 5u);
    EXPECT_TRUE(connect->is_response());

    // Without connect fields, the four field bytes are left among the headers, so headers spans
    // the whole 9-byte body.
    auto plain = ObexPacket::parse(reply, false);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->connect);
    EXPECT_EQ(plain->headers.size(), 9u);

    struct Case {
        const char* what;
        Bytes bytes;
        bool connect;
    };
    const Case refused[] = {
        { "fewer than 3 bytes", { 0xA0, 0x00 }, false },
        { "a length below 3", { 0xA0, 0x00, 0x02 }, false },
        { "more bytes than declared", { 0xA0, 0x00, 0x03, 0x00 }, false },
        { "fewer bytes than declared", { 0x82, 0x00, 0x06, 0x49, 0x00 }, false },
        { "a CONNECT without its fields", { 0x80, 0x00, 0x05, 0x10, 0x00 }, true },
    };
    for (auto& item : refused)
        EXPECT_FALSE(ObexPacket::parse(item.bytes, item.connect)) << item.what;
    // ABORT's code 0xFF lies above 0x90, yet is_response reports it as a request.
    auto abort = ObexPacket::parse(Bytes { 0xFF, 0x00, 0x03 }, false);
    ASSERT_TRUE(abort);
    EXPECT_FALSE(abort->is_response());
}

TEST(ObexPacket, DescribeNamesTheCodeAndDecodesEachHeader)
{
    struct Case {
        Bytes packet;
        bool connect;
        const char* text;
    };
    ObexFrame put;
    put.add_number(obex_connection_id, 1);
    put.add_text(obex_type, "text/x-vCard");
    put.add_unicode(obex_name, u"pb.vcf");
    put.add_number(obex_length, 3);
    put.add(obex_end_of_body, Bytes { 'a', 'b', 'c' });
    ObexFrame connect;
    connect.add_connect_fields(8192);
    connect.add(obex_target, Bytes { 'S', 'Y', 'N', 'C', 'M', 'L', '-', 'S', 'Y', 'N', 'C' });
    // 00 0A in the Continue case declares 10 bytes. Its second Body claims 9 bytes where only 3 of
    // the 7 header bytes remain, so the description stops at header byte 4. 0xC5 has no name and
    // falls back to "response".
    const Case cases[] = {
        { *ObexPacket::frame(0x80, connect.bytes()), true, "CONNECT version 1.0, flags 0, max packet 8192: Target \"SYNCML-SYNC\"" },
        { *ObexPacket::frame(0x82, put.bytes()), false,
            "PUT final: Connection-Id 1, Type \"text/x-vCard\", Name \"pb.vcf\", Length 3, End-of-Body 3 bytes" },
        { { 0xA0, 0x00, 0x0C, 0x4C, 0x00, 0x09, 0x00, 0x04, 0x00, 0x00, 0x00, 0x0C }, false, "Success: App-Parameters 00 04 00 00 00 0C" },
        { { 0x90, 0x00, 0x0A, 0x48, 0x00, 0x04, 'x', 0x48, 0x00, 0x09 }, false, "Continue: Body 1 bytes, malformed headers at byte 4" },
        { { 0xC5, 0x00, 0x03 }, false, "response 0xC5" },
        { { 0xFF, 0x00, 0x03 }, false, "ABORT" },
    };
    for (auto& item : cases) {
        auto packet = ObexPacket::parse(item.packet, item.connect);
        ASSERT_TRUE(packet) << item.text;
        EXPECT_EQ(packet->describe(), item.text);
    }
}

TEST(ObexPacket, ARequestCarriesTheFieldsOfItsOperationAndItsHeadersReadWholeOrNotAtAll)
{
    // SETPATH to the parent without creating it: flags 3, constants 0, an empty Name.
    const Bytes setpath = { 0x85, 0x00, 0x08, 0x03, 0x00, 0x01, 0x00, 0x03 };
    // parse_request spots SETPATH by its code. The headers 01 00 03 form a Name with an empty
    // value.
    auto up = ObexPacket::parse_request(setpath);
    ASSERT_TRUE(up);
    ASSERT_TRUE(up->setpath);
    EXPECT_EQ(up->setpath->flags, 3);
    EXPECT_FALSE(up->connect);
    auto headers = up->read_headers();
    ASSERT_TRUE(headers);
    ASSERT_EQ(headers->size(), 1u);
    EXPECT_EQ((*headers)[0].id, obex_name);
    EXPECT_TRUE((*headers)[0].value.empty());
    EXPECT_EQ(up->describe(), "SETPATH flags 3, constants 0: Name \"\"");

    // A CONNECT with max packet 04 00 = 1024 and no headers: read_headers gives an empty list, not
    // nothing.
    const Bytes connect = { 0x80, 0x00, 0x07, 0x10, 0x00, 0x04, 0x00 };
    auto session = ObexPacket::parse_request(connect);
    ASSERT_TRUE(session && session->connect);
    EXPECT_EQ(session->connect->max_packet, 1024);
    ASSERT_TRUE(session->read_headers());
    EXPECT_TRUE(session->read_headers()->empty());

    // 04 declares 4 bytes, which leaves one field byte where SETPATH needs two.
    EXPECT_FALSE(ObexPacket::parse_request(Bytes { 0x85, 0x00, 0x04, 0x02 })) << "SETPATH without its constants";
    EXPECT_FALSE(ObexPacket::parse_request(Bytes { 0x80, 0x00, 0x06, 0x10, 0x00, 0x04 })) << "CONNECT without its largest packet";
    // The packet's spans lie in the bytes read, which outlive it here.
    const Bytes get = { 0x83, 0x00, 0x0B, 0xCB, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x09 };
    // 0B = 11 bytes. The packet itself parses, and the Connection Id reads, but the Name then
    // declares 9 bytes where 3 remain, so only read_headers refuses it.
    auto cut = ObexPacket::parse_request(get);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->read_headers()) << "a Name running past the packet";
}
