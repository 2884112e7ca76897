/*
 * Runs an OBEX SyncML session against a simulated phone over its data link, then checks what the
 * phone answers and what it keeps. The fixture pairs and connects the phone and switches the link
 * with an AT command. Each write advances the device two seconds before reading the reply. connect
 * sends a CONNECT that names the SyncML target. Requests are framed with ObexPacket and SyncML
 * bodies are encoded with SyncmlWbxml.
 */
#include "platform/kernel/tests/TestDevice.h"

#include "libraries/obex/ObexPacket.h"
#include "world/phones/SimulatedPhones.h"
#include "world/phones/syncml/SyncmlWbxml.h"
#include "world/phones/tests/TestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kivo;

namespace {

constexpr PhoneAddress address = 0x0017E3000005ull;
using Bytes = std::vector<uint8_t>;
using test::ascii;
using test::operator+;

// Builds one header with a two-byte big-endian length that counts its own three prefix bytes. For
// the 11 bytes of SYNCML-SYNC the size is 14, giving id, 0, 14 ahead of the text.
Bytes header(uint8_t id, const Bytes& value)
{
    auto size = value.size() + 3;
    return Bytes { id, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size) } + value;
}

// Sent with every request after the connect.
const Bytes connection_one { 0xCB, 0, 0, 0, 1 };

// A server's session start that also adds a contact to the phone's "Contacts".
Bytes start_with_an_add()
{
    WbxmlDocument document;
    document.root.name = "SyncML";
    auto& hdr = document.root.add(WbxmlPage::SyncML, "SyncHdr");
    hdr.add_text(WbxmlPage::SyncML, "VerDTD", "1.1");
    hdr.add_text(WbxmlPage::SyncML, "VerProto", "SyncML/1.1");
    hdr.add_text(WbxmlPage::SyncML, "SessionID", "1");
    hdr.add_text(WbxmlPage::SyncML, "MsgID", "1");
    hdr.add(WbxmlPage::SyncML, "Source").add_text(WbxmlPage::SyncML, "LocURI", "PC Suite");
    auto& body = document.root.add(WbxmlPage::SyncML, "SyncBody");
    auto& alert = body.add(WbxmlPage::SyncML, "Alert");
    alert.add_text(WbxmlPage::SyncML, "CmdID", "1");
    alert.add_text(WbxmlPage::SyncML, "Data", "206");
    auto& item = alert.add(WbxmlPage::SyncML, "Item");
    item.add(WbxmlPage::SyncML, "Target").add_text(WbxmlPage::SyncML, "LocURI", "Contacts");
    auto& sync = body.add(WbxmlPage::SyncML, "Sync");
    sync.add_text(WbxmlPage::SyncML, "CmdID", "2");
    sync.add(WbxmlPage::SyncML, "Target").add_text(WbxmlPage::SyncML, "LocURI", "Contacts");
    auto& add = sync.add(WbxmlPage::SyncML, "Add");
    add.add_text(WbxmlPage::SyncML, "CmdID", "3");
    auto& added = add.add(WbxmlPage::SyncML, "Item");
    added.add(WbxmlPage::SyncML, "Source").add_text(WbxmlPage::SyncML, "LocURI", "900");
    added.add_text(WbxmlPage::SyncML, "Data", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nTEL;CELL:555 0101\r\nEND:VCARD\r\n");
    body.add(WbxmlPage::SyncML, "Final");
    return SyncmlWbxml::encode(document).value();
}

class SyncmlPhoneLinkTest : public ::testing::Test {
protected:
    SimulatedPhones& phones() { return device->let_in<BluetoothPeers, SimulatedPhones>(); }

    Bytes write(const Bytes& sent)
    {
        EXPECT_EQ(phones().link_write(sent), PhoneError::None);
        // Two seconds of device time let the phone act on the write before its reply is read.
        device->advance(2000);
        return phones().link_read();
    }

    void open_link()
    {
        phones().pair(address);
        phones().set_radio_power(true);
        ASSERT_EQ(phones().connect(address), PhoneError::None);
        // After this command the link must be in OBEX mode, which the next line asserts.
        write(ascii("AT+CPROT=0\r"));
        ASSERT_EQ(phones().link_mode(), LinkMode::Obex);
    }

    Bytes connect() { return write(ObexPacket::frame(0x80, Bytes { 0x10, 0x00, 0x04, 0x00 } + header(0x46, ascii("SYNCML-SYNC"))).value()); }

    std::unique_ptr<Device> device = test::make_test_device();
};

TEST_F(SyncmlPhoneLinkTest, ASyncmlPhoneAnswersWithItsOwnServiceAndKeepsWhatTheSessionChanged)
{
    ASSERT_EQ(phones().add_phone({ u"Nokia", address, u"5500", {}, u"356000000000005" }), PhoneError::None);
    ASSERT_EQ(phones().set_syncml(address, "max-packet", "300"), PhoneError::None);
    // 300 is accepted but 100 is refused.
    EXPECT_EQ(phones().set_syncml(address, "max-packet", "100"), PhoneError::BadValue);
    open_link();
    auto connected = connect();
    ASSERT_EQ(connected[0], 0xA0);
    // Its CONNECT answer offers the set packet size.
    EXPECT_EQ((connected[5] << 8) | connected[6], 300);

    // The request carrying the whole session start is answered at once with the same success code
    // as the connect.
    EXPECT_EQ(write(ObexPacket::frame(0x82, connection_one + header(0x49, start_with_an_add())).value())[0], 0xA0);
    Bytes answer;
    // The answer is fetched part by part, each within the 300-byte packet size. Parts answered
    // 0x90 have more to follow and 0xA0 ends the loop. Body bytes from every part are joined
    // before decoding, and fifty parts bound the loop.
    for (int parts = 0; parts < 50; ++parts) {
        auto part = write(ObexPacket::frame(0x83, connection_one).value());
        ASSERT_LE(part.size(), 300u);
        auto parsed = ObexPacket::parse(part, false);
        ASSERT_TRUE(parsed);
        auto headers = parsed->read_headers();
        ASSERT_TRUE(headers);
        for (auto& each : *headers) {
            if (each.id == 0x48 || each.id == 0x49)
                answer.insert(answer.end(), each.value.begin(), each.value.end());
        }
        if (part[0] == 0xA0)
            break;
        ASSERT_EQ(part[0], 0x90);
    }
    auto document = SyncmlWbxml::decode(answer);
    ASSERT_TRUE(document);
    // A Map naming the server's item 900 shows the phone stored the added contact under an id of
    // its own.
    EXPECT_EQ(document->root.text_at("SyncBody/Map/MapItem/Target/LocURI"), "900");

    // What the session added is the phone's, and kept across a restart.
    auto root = device->root();
    // Rebuilding the device on the same root shows that the new contact and the packet size were
    // written out.
    device.reset();
    device = std::make_unique<Device>(Device::Options { root, {}, false });
    auto phone = phones().phone(address);
    ASSERT_TRUE(phone);
    ASSERT_EQ(phone->contacts.size(), 4u);
    EXPECT_EQ(phone->contacts.back().display_name(), u"Ann Lee");
    EXPECT_EQ(phone->syncml.settings.max_packet, 300);
}

TEST_F(SyncmlPhoneLinkTest, AModuleMakesAPhoneOfferSyncmlWithThatModulesStores)
{
    ASSERT_EQ(phones().add_phone({ u"Sharp", address, u"GXT300", {}, {} }), PhoneError::None);
    EXPECT_EQ(phones().set_module(address, u"Jexa.dll", false), PhoneError::BadValue);
    ASSERT_EQ(phones().set_module(address, u"Orbsync.dll", true), PhoneError::None);
    auto phone = phones().phone(address);
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->module, u"Orbsync.dll");
    // The module sets the store names and orbsync_z, and SYNCML-SYNC appears once among the
    // targets.
    EXPECT_EQ(phone->syncml.stores, (SyncmlStoreNames { "Contacts", "Agenda", "Tasks", "" }));
    EXPECT_TRUE(phone->syncml.settings.orbsync_z);
    EXPECT_EQ(std::count(phone->obex_targets.begin(), phone->obex_targets.end(), "SYNCML-SYNC"), 1);
    open_link();
    // The phone now answers a SYNCML-SYNC connect with success.
    EXPECT_EQ(connect()[0], 0xA0);
}

} // namespace
