/*
 * Tests that drive SyncmlService with OBEX packets, the way a desktop client would use it. A
 * SyncML package is PUT as body pieces and the reply is fetched with GETs. The fixture sends each
 * request through `exchange`, which frames and parses it as an OBEX request and hands it to the
 * service together with the phone data and a store of PUT objects. It then checks that the
 * response fits `packet_limit` and parses it back. `put` splits a package into body pieces and
 * `get` joins the bodies of successive GETs. `changed` stays true once any request has set
 * `data_changed`.
 */
#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeaderWalk.h"
#include "world/phones/data/HandsetModels.h"
#include "world/phones/obex/ObexServer.h"
#include "world/phones/syncml/SyncmlService.h"
#include "world/phones/syncml/SyncmlWbxml.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

using Bytes = std::vector<uint8_t>;

class SyncmlServiceTest : public ::testing::Test {
protected:
    SyncmlServiceTest()
        : phone(*HandsetModels::phone_of({ u"Test phone", 0x001A2B3C4D5E, u"5500", {}, u"356000000000001" }))
    {
    }

    // One request packet through the service; the response's code and headers.
    std::pair<uint8_t, Bytes> exchange(uint8_t code, const ObexFrame& headers)
    {
        // The request is framed and parsed back before it reaches the service, so the service sees
        // a packet just as a real transport would give it.
        auto frame = ObexPacket::frame(code, headers.bytes()).value();
        auto packet = ObexPacket::parse_request(frame);
        EXPECT_TRUE(packet);
        // The clock is fixed, so anchors and timestamps are the same in every run.
        ObexStoreAccess access { phone, objects, { 2026, 12, 13, 10, 0, 0 } };
        auto answer = service.request(*packet, access);
        // Once any request has changed data, `changed` stays true for the rest of the test, so a
        // check at the end covers every earlier exchange.
        changed = changed || access.data_changed;
        // Every answer is held to `packet_limit`. A test that lowers the phone's packet size
        // lowers this field to match.
        EXPECT_LE(answer.size(), packet_limit);
        auto parsed = ObexPacket::parse(answer, false);
        EXPECT_TRUE(parsed);
        return { parsed->code, Bytes(parsed->headers.begin(), parsed->headers.end()) };
    }

    // Sends `package` as PUTs of at most `part` body bytes each and gives the code of the final
    // one. The earlier pieces go as non-final PUTs whose answers are not checked.
    uint8_t put(const Bytes& package, size_t part)
    {
        uint8_t code = 0;
        // The `at == 0` test makes an empty package still send one piece. Then `last` is true at
        // once, and a single final PUT carries an empty end-of-body. For 100 bytes in parts of 40,
        // the loop sends pieces of 40, 40 and 20, and only the third, where 80 + 40 >= 100, is
        // final.
        for (size_t at = 0; at < package.size() || at == 0; at += part) {
            bool last = at + part >= package.size();
            ObexFrame headers;
            // The piece is shortened at the tail: at 80 of 100 bytes, min(40, 20) takes the last
            // 20.
            auto piece = std::span<const uint8_t>(package).subspan(at, std::min(part, package.size() - at));
            headers.add(last ? obex_end_of_body : obex_body, piece);
            code = exchange(last ? obex_put | obex_final : obex_put, headers).first;
            if (last)
                break;
        }
        return code;
    }

    // GETs until the answer is complete; the bodies joined.
    std::optional<Bytes> get(size_t* parts = nullptr)
    {
        Bytes body;
        // At most 99 GETs are tried. An answer still unfinished after that counts as a failure, so
        // a service that keeps answering continue cannot hang the test.
        for (size_t count = 1; count < 100; ++count) {
            auto [code, headers] = exchange(obex_get | obex_final, {});
            ObexHeaderWalk walk(headers);
            while (auto header = walk.find({ obex_body, obex_end_of_body }))
                body.insert(body.end(), header->value.begin(), header->value.end());
            // Success ends the answer. The count of GETs it took, the one that succeeded included,
            // goes to `parts` when asked for.
            if (code == obex_success) {
                if (parts)
                    *parts = count;
                return body;
            }
            // Any code other than continue or success gives no body, even if some body bytes were
            // already gathered.
            if (code != obex_continue)
                return std::nullopt;
        }
        return std::nullopt;
    }

    // The smallest session start: a header, then an Alert with code 206 for the Contacts store,
    // and Final. It is encoded with the phone's own codec.
    static Bytes session_start()
    {
        WbxmlDocument document;
        document.root.name = "SyncML";
        auto& header = document.root.add(WbxmlPage::SyncML, "SyncHdr");
        header.add_text(WbxmlPage::SyncML, "VerDTD", "1.1");
        header.add_text(WbxmlPage::SyncML, "VerProto", "SyncML/1.1");
        header.add_text(WbxmlPage::SyncML, "SessionID", "1");
        header.add_text(WbxmlPage::SyncML, "MsgID", "1");
        header.add(WbxmlPage::SyncML, "Source").add_text(WbxmlPage::SyncML, "LocURI", "PC Suite");
        auto& body = document.root.add(WbxmlPage::SyncML, "SyncBody");
        auto& alert = body.add(WbxmlPage::SyncML, "Alert");
        alert.add_text(WbxmlPage::SyncML, "CmdID", "1");
        alert.add_text(WbxmlPage::SyncML, "Data", "206");
        auto& item = alert.add(WbxmlPage::SyncML, "Item");
        item.add(WbxmlPage::SyncML, "Target").add_text(WbxmlPage::SyncML, "LocURI", "Contacts");
        item.add(WbxmlPage::SyncML, "Source").add_text(WbxmlPage::SyncML, "LocURI", "Contacts");
        body.add(WbxmlPage::SyncML, "Final");
        return SyncmlWbxml::encode(document).value();
    }

    PhoneData phone;
    PutObjects objects;
    SyncmlService service { 1024 };
    size_t packet_limit = 1024;
    bool changed = false;
};

TEST_F(SyncmlServiceTest, APackagePutInPartsIsAnsweredInPartsOfTheLargestPacket)
{
    // The phone's own packet size, 300 bytes, is below the 4096 that the connection offers, and
    // `packet_limit` holds every answer to the 300.
    phone.syncml.settings.max_packet = 300;
    service.connected(4096);
    packet_limit = 300;
    // The package goes in 40-byte pieces, so the service must join many PUTs before it can decode.
    EXPECT_EQ(put(session_start(), 40), obex_success);
    size_t parts = 0;
    auto answer = get(&parts);
    ASSERT_TRUE(answer);
    // More than one GET shows that the answer was split to fit the 300-byte packets.
    EXPECT_GT(parts, 1u);
    auto document = SyncmlWbxml::decode(*answer);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->root.text_at("SyncBody/Status/Cmd"), "SyncHdr");
    EXPECT_EQ(document->root.text_at("SyncBody/Alert/Item/Source/LocURI"), "Contacts");
    // Served once: a further GET finds nothing.
    EXPECT_EQ(exchange(obex_get | obex_final, {}).first, obex_not_found);
}

TEST_F(SyncmlServiceTest, AnUndecodablePutGetsBadRequestAndChangesNothing)
{
    auto before = phone;
    // Each case must be refused: two byte strings the decoder rejects, a document of the wrong
    // kind, and an empty body.
    const Bytes cases[] {
        { 0x02, 0x9F, 0x53, 0x6A, 0x00, 0x6D, 0x6C },
        { 0x47, 0x41, 0x52, 0x42, 0x41, 0x47, 0x45 },
        // Well-formed WBXML, but a device information document rather than a package.
        { 0x02, 0x9F, 0x54, 0x6A, 0x00, 0x4A, 0x01 },
        {},
    };
    for (auto& package : cases) {
        EXPECT_EQ(put(package, 512), obex_bad_request);
        // After a refused PUT there is no answer waiting, so the GET finds nothing.
        EXPECT_EQ(exchange(obex_get | obex_final, {}).first, obex_not_found);
    }
    // A refused package leaves the phone data equal to the copy taken before and sets no change
    // flag.
    EXPECT_EQ(phone, before);
    EXPECT_FALSE(changed);
    // The session was never touched: a proper start still opens one.
    EXPECT_EQ(put(session_start(), 512), obex_success);
    EXPECT_TRUE(get());
}

TEST_F(SyncmlServiceTest, AnAbortDropsThePackageBeingPut)
{
    auto package = session_start();
    ObexFrame half;
    // Only the first 10 bytes go, in a non-final PUT, so the service holds an unfinished package
    // when the abort comes.
    half.add(obex_body, std::span<const uint8_t>(package).first(10));
    EXPECT_EQ(exchange(obex_put, half).first, obex_continue);
    EXPECT_EQ(exchange(obex_abort, {}).first, obex_success);
    // The whole package, PUT after the abort, decodes and gets an answer. The 10 bytes held before
    // were therefore not joined in front of it.
    EXPECT_EQ(put(package, 512), obex_success);
    EXPECT_TRUE(get());
}

} // namespace
