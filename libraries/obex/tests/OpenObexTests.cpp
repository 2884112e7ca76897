/*
 * Checks the OBEX requests that ObexFrame and OBEXAddBlock build against libopenobex acting as a
 * server. Each test frames a body with the packet helper, feeds it to OpenObexServer, then
 * compares the command, the fields before the headers, the headers, and the first byte of each
 * response libopenobex sent back. The two-part PUT also checks that libopenobex records one
 * request for both packets.
 */
#include "libraries/obex/ObexAddBlock.h"
#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeader.h"
#include "libraries/obex/ObexPacket.h"
#include "libraries/obex/tests/OpenObexServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kivo;
using kivo::test::OpenObexServer;

namespace {

using Bytes = std::vector<uint8_t>;

// Frames code and body with ObexPacket::frame. A framing failure is recorded as a failed
// expectation and yields an empty packet, so the test goes on to its own checks instead of
// stopping here.
Bytes packet(uint8_t code, const Bytes& body)
{
    auto framed = ObexPacket::frame(code, body);
    EXPECT_TRUE(framed);
    return framed.value_or(Bytes {});
}

std::string text_of(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(OpenObex, ReadsOurConnectWithItsFieldsAndTarget)
{
    ObexFrame frame;
    frame.add_connect_fields(0x2000);
    frame.add(obex_target, Bytes { 'S', 'Y', 'N', 'C', 'M', 'L', '-', 'S', 'Y', 'N', 'C' });
    OpenObexServer server;
    ASSERT_TRUE(server.feed(packet(0x80, frame.bytes())));
    ASSERT_EQ(server.requests().size(), 1u);
    auto& request = server.requests()[0];
    EXPECT_EQ(request.command, OBEX_CMD_CONNECT);
    // Version 0x10 and flags 0, then the 0x2000 given to add_connect_fields, high byte first.
    EXPECT_EQ(request.fields, Bytes({ 0x10, 0x00, 0x20, 0x00 }));
    ASSERT_EQ(request.headers.size(), 1u);
    EXPECT_EQ(request.headers[0].id, OBEX_HDR_TARGET);
    EXPECT_EQ(text_of(request.headers[0].bytes), "SYNCML-SYNC");
    // 0xA0 is success with the final bit set, the one answer to a single complete CONNECT.
    EXPECT_EQ(server.responses(), Bytes({ 0xA0 }));
}

TEST(OpenObex, ReadsAPackagePutInTwoPartsBuiltWithAddBlock)
{
    const char type[] = "application/vnd.syncml+wbxml";
    const BYTE id[] = { 0x00, 0x00, 0x00, 0x05 };
    const BYTE total[] = { 0x00, 0x00, 0x00, 0x0A };

    BYTE first[96];
    int first_length = 0;
    // first_length starts at 0, and the test reads it afterwards as the length of the first part's
    // headers.
    ASSERT_EQ(OBEXAddBlock(first, &first_length, obex_connection_id, id, 4), DRV_OK);
    // sizeof(type) counts the terminating zero, so 29 bytes go in, and the check on the type
    // header expects the same 29 back.
    ASSERT_EQ(OBEXAddBlock(first, &first_length, obex_type, type, sizeof(type)), DRV_OK);
    ASSERT_EQ(OBEXAddBlock(first, &first_length, obex_length, total, 4), DRV_OK);
    ASSERT_EQ(OBEXAddBlock(first, &first_length, obex_body, "01234", 5), DRV_OK);
    BYTE last[32];
    int last_length = 0;
    ASSERT_EQ(OBEXAddBlock(last, &last_length, obex_connection_id, id, 4), DRV_OK);
    ASSERT_EQ(OBEXAddBlock(last, &last_length, obex_end_of_body, "56789", 5), DRV_OK);

    OpenObexServer server;
    // 0x02 lacks the final bit, so libopenobex answers Continue (0x90) and keeps the request open;
    // the final 0x82 completes it. That is why requests() holds one entry and responses() holds
    // 0x90 then 0xA0.
    ASSERT_TRUE(server.feed(packet(0x02, Bytes(first, first + first_length))));
    ASSERT_TRUE(server.feed(packet(0x82, Bytes(last, last + last_length))));
    ASSERT_EQ(server.requests().size(), 1u);
    auto& request = server.requests()[0];
    EXPECT_EQ(request.command, OBEX_CMD_PUT);
    EXPECT_EQ(server.responses(), Bytes({ 0x90, 0xA0 }));

    Bytes ids;
    std::string body;
    for (auto& header : request.headers) {
        ids.push_back(header.id);
        if (header.id == OBEX_HDR_CONNECTION) {
            // The four bytes 00 00 00 05 read high byte first; the length header's 0x0A likewise
            // gives 10, the five body bytes of each part.
            EXPECT_EQ(header.number, 5u);
        }
        if (header.id == OBEX_HDR_TYPE) {
            EXPECT_EQ(header.bytes, Bytes(type, type + sizeof(type)));
        }
        if (header.id == OBEX_HDR_LENGTH) {
            EXPECT_EQ(header.number, 10u);
        }
        if (header.id == OBEX_HDR_BODY)
            body = text_of(header.bytes);
    }
    // libopenobex joins the two parts' bodies into one.
    EXPECT_EQ(body, "0123456789");
    // Type and length are sent in the first part only, so each must appear once after libopenobex
    // joins the parts.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), OBEX_HDR_TYPE), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), OBEX_HDR_LENGTH), 1);
}

TEST(OpenObex, ReadsAGetWithNameTypeAndApplicationParameters)
{
    ObexFrame frame;
    frame.add_unicode(obex_name, u"telecom/pb.vcf");
    frame.add_text(obex_type, "text/x-vCard");
    frame.add(obex_application_parameters, Bytes { 0x01, 0x04, 0x00, 0x00, 0x00, 0x01 });
    OpenObexServer server;
    ASSERT_TRUE(server.feed(packet(0x83, frame.bytes())));
    ASSERT_EQ(server.requests().size(), 1u);
    auto& headers = server.requests()[0].headers;
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0].id, OBEX_HDR_NAME);
    // The name expected back is UTF-16 with the high byte first: a zero before each ASCII
    // character, then two zero bytes as its terminator.
    Bytes name;
    for (char c : std::string("telecom/pb.vcf")) {
        name.push_back(0);
        name.push_back(static_cast<uint8_t>(c));
    }
    name.insert(name.end(), { 0, 0 });
    EXPECT_EQ(headers[0].bytes, name);
    EXPECT_EQ(headers[1].id, OBEX_HDR_TYPE);
    // add_text sends the terminating zero too, so 13 bytes are expected.
    EXPECT_EQ(text_of(headers[1].bytes), std::string("text/x-vCard\0", 13));
    EXPECT_EQ(headers[2].id, OBEX_HDR_APPARAM);
    EXPECT_EQ(headers[2].bytes, Bytes({ 0x01, 0x04, 0x00, 0x00, 0x00, 0x01 }));
}
