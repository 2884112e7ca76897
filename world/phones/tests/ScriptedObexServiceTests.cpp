#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexPacket.h"
#include "world/phones/tests/ObexSessionFixture.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

constexpr PhoneAddress phone = 0x0017E3000001ull;

using Bytes = std::vector<uint8_t>;
using test::ascii;
using test::bytes;
using test::obex_connection;
using test::obex_request;
using test::operator+;
using test::syncml_target;

class ScriptedObexServiceTest : public test::ObexSessionTest {
protected:
    void SetUp() override
    {
        // A handset that offers no SyncML of its own: the binding offers it.
        ASSERT_EQ(phones().add_phone({ u"Sync test", phone, u"GXT300", {}, u"353000000000001" }), PhoneError::None);
        phones().pair(phone);
        open_obex_link(phone);
    }

    // CONNECT to SyncML's Target, taking packets of 0x2000 bytes; answers the phone's response.
    Bytes connect() { return write(obex_request(0x80, bytes({ 0x10, 0x00, 0x20, 0x00, 0x46, 0x00, 0x0E }) + syncml_target)); }
};

} // namespace

TEST_F(ScriptedObexServiceTest, EachConnectOpensASessionWithTheServicesPacketSizeAndAFreshId)
{
    for (int id = 1; id <= 2; ++id) {
        EXPECT_EQ(connect(), bytes({ 0xA0, 0x00, 0x1A, 0x10, 0x00, 0x01, 0x90, 0x4A, 0x00, 0x0E }) + syncml_target + obex_connection(id)) << id;
        EXPECT_EQ(service->connects(), static_cast<size_t>(id));
    }
    // A request of a connection never opened reaches neither the service nor the phone's store.
    EXPECT_EQ(write(obex_request(0x83, obex_connection(3))), bytes({ 0xD3, 0x00, 0x03 }));
    EXPECT_TRUE(service->requests().empty());
    // Unbound, the Target is no longer offered.
    ASSERT_EQ(phones().bind_obex_service(phone, "SYNCML-SYNC", nullptr), PhoneError::None);
    EXPECT_EQ(connect()[0], 0xD3);
    EXPECT_EQ(phones().bind_obex_service(phone, "NO-SUCH-TARGET", service), PhoneError::BadValue);
}

TEST_F(ScriptedObexServiceTest, PutsAreKeptWholeAlsoAClosingPartWithoutConnectionId)
{
    connect();
    const Bytes first = obex_request(0x02, obex_connection(1) + bytes({ 0x48, 0x00, 0x06 }) + ascii("abc"));
    const Bytes closing = obex_request(0x82, bytes({ 0x49, 0x00, 0x03 }));
    EXPECT_EQ(write(first), bytes({ 0x90, 0x00, 0x03 }));
    EXPECT_EQ(write(closing), bytes({ 0xA0, 0x00, 0x03 }));
    EXPECT_EQ(service->requests(), (std::vector<Bytes> { first, closing }));
    EXPECT_EQ(service->put_bytes(), ascii("abc"));
    // The answers set go out as set, one request each.
    service->answer_next(0xC0);
    service->answer_next(0xA1, bytes({ 0xCB, 1, 2, 3, 4 }));
    EXPECT_EQ(write(first), bytes({ 0xC0, 0x00, 0x03 }));
    EXPECT_EQ(write(closing), bytes({ 0xA1, 0x00, 0x08, 0xCB, 1, 2, 3, 4 }));
    EXPECT_EQ(write(closing), bytes({ 0xA0, 0x00, 0x03 }));
}

TEST_F(ScriptedObexServiceTest, GetsServeTheObjectInPartsOfTheSetPacketAlsoToANonFinalFirstGet)
{
    connect();
    Bytes object(1000);
    for (size_t i = 0; i < object.size(); ++i)
        object[i] = static_cast<uint8_t>(i * 7);
    service->serve(object);
    const Bytes first = obex_request(0x03, obex_connection(1) + bytes({ 0x42, 0x00, 0x0E }) + ascii("text/plain") + bytes({ 0 }));
    const Bytes next = obex_request(0x83, obex_connection(1));
    Bytes got;
    std::vector<Bytes> answers { write(first) };
    while (answers.back()[0] == 0x90)
        answers.push_back(write(next));
    // 394 bytes of body a packet: 400 less the packet's head and the body header.
    ASSERT_EQ(answers.size(), 3u);
    for (auto& answer : answers) {
        auto parsed = ObexPacket::parse(answer, false);
        ASSERT_TRUE(parsed);
        ASSERT_LE(answer.size(), 400u);
        auto headers = parsed->read_headers();
        ASSERT_TRUE(headers && headers->size() == 1);
        EXPECT_EQ(headers->front().id, answer[0] == 0xA0 ? 0x49 : 0x48);
        got.insert(got.end(), headers->front().value.begin(), headers->front().value.end());
    }
    EXPECT_EQ(answers[0].size(), 400u);
    EXPECT_EQ(answers[2][0], 0xA0);
    EXPECT_EQ(got, object);
    // Served once: the next GET finds nothing.
    EXPECT_EQ(write(next), bytes({ 0xC4, 0x00, 0x03 }));
}

TEST_F(ScriptedObexServiceTest, AnAbortWithTwoConnectionIdsDropsTheObjectUnderWay)
{
    connect();
    service->serve(Bytes(1000, 'x'));
    service->serve(ascii("second"));
    const Bytes first = obex_request(0x03, obex_connection(1) + bytes({ 0x42, 0x00, 0x04, 0 }));
    EXPECT_EQ(write(first)[0], 0x90);
    const Bytes abort = obex_request(0xFF, obex_connection(1) + bytes({ 0x42, 0x00, 0x04, 0 }) + obex_connection(1));
    EXPECT_EQ(write(abort), bytes({ 0xA0, 0x00, 0x03 }));
    EXPECT_EQ(service->requests().back(), abort);
    EXPECT_EQ(write(first), bytes({ 0xA0, 0x00, 0x0C, 0x49, 0x00, 0x09 }) + ascii("second"));
    // A DISCONNECT ends the session: its id reaches the service no more.
    EXPECT_EQ(write(obex_request(0x81, obex_connection(1))), bytes({ 0xA0, 0x00, 0x03 }));
    size_t kept = service->requests().size();
    write(obex_request(0x83, obex_connection(1)));
    EXPECT_EQ(service->requests().size(), kept);
}
