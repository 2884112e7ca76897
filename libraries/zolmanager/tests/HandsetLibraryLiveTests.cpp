// The outside handset libraries against a simulated phone, through the manager's own send callback
// on the device's clock: each call's outcome is checked against the phone's data and against what
// the phone sent, never against the library's own reading of it.

#include "libraries/zolmanager/tests/ManagerFixture.h"

#include "libraries/atgen/ATgen.h"
#include "libraries/beamlib/Beamlib.h"
#include "libraries/edgekit/Edgekit.h"
#include "libraries/obex/ObexHeaderWalk.h"
#include "libraries/obex/ObexPacket.h"
#include "libraries/phonedriver/tests/PhonebookFieldText.h"
#include "libraries/zolmanager/HandsetSessions.h"
#include "world/phones/obex/ObexServer.h"

#include <algorithm>
#include <cstring>

using namespace kivo;
using namespace kivo::test;

namespace {

std::u16string field_text(const PhonebookEntry& entry, int type)
{
    for (int i = 0; i < entry.fieldCount; ++i) {
        if (entry.fields[i].type == type)
            return handset::test::text_of(entry.fields[i]);
    }
    return {};
}

// A contact of the phone's data by the place its location ends with, as the phone's ME book
// numbers it.
const PhoneContact& contact_at(const PhoneData& phone, int index)
{
    auto found = std::find_if(phone.contacts.begin(), phone.contacts.end(), [&](const PhoneContact& contact) {
        return contact.location.ends_with(std::to_string(index));
    });
    EXPECT_NE(found, phone.contacts.end()) << index;
    return *found;
}

std::u16string first_number(const PhoneContact& contact)
{
    for (auto& field : contact.fields) {
        if (is_phone_number_field(field.type))
            return field.text;
    }
    return {};
}

const PhoneSms* message_at(const PhoneData& phone, int location)
{
    auto found = std::find_if(phone.messages.begin(), phone.messages.end(), [&](const PhoneSms& message) { return message.location == location; });
    return found == phone.messages.end() ? nullptr : &*found;
}

// Seconds since 1601 of a date, as the device's clock counts them.
int64_t seconds_of(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME fields { static_cast<WORD>(year), static_cast<WORD>(month), 0, static_cast<WORD>(day), static_cast<WORD>(hour),
        static_cast<WORD>(minute), static_cast<WORD>(second), 0 };
    uint64_t filetime = 0;
    EXPECT_TRUE(system_time_to_filetime(fields, filetime));
    return static_cast<int64_t>(filetime / 10'000'000);
}

// One AT line sent as a handset module sends it, its reply handed to no handler.
int at_line(SendFrameFn send, std::string_view line)
{
    auto table = MakeAtReplyTable({ line.substr(0, line.find_first_of("=\r")) });
    return send(reinterpret_cast<const BYTE*>(line.data()), static_cast<int>(line.size()), FRAME_AT, 4, FRAME_FLAG_AT, 0, &table, nullptr);
}

// The phone's answer to the last frame of the type the manager sent, as the manager recorded it.
std::vector<uint8_t> last_reply(const ZolRecord& record, int type)
{
    auto frames = record.frames();
    auto found = std::find_if(frames.rbegin(), frames.rend(), [&](const ZolFrame& frame) { return frame.type == type; });
    EXPECT_NE(found, frames.rend());
    return found == frames.rend() ? std::vector<uint8_t> {} : found->reply;
}

class LivePhoneTest : public ManagerTest {
protected:
    // Adds a phone of a known model, pairs it and makes it the one the manager connects.
    void add_phone(PhoneAddress address, std::u16string_view model)
    {
        ASSERT_EQ(phones().add_phone({ u"Live", address, std::u16string(model), {}, u"353000000000009" }), PhoneError::None);
        ASSERT_EQ(phones().pair(address), PhoneError::None);
        m_phone = address;
    }

    // Connects the phone in a program of its own and runs the work on the manager's thread, with
    // its send callback and log context, as a handset module's calls run.
    void run_on_manager(const std::function<void(SendFrameFn, int)>& work)
    {
        run([&](Manager& manager) {
            manager.SetBTPower(1);
            ASSERT_EQ(manager.ActivateMobile(static_cast<int>(m_phone & 0xFFFF'FFFF), static_cast<int>(m_phone >> 32)), MANAGER_OK);
            ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
            auto session = device->component<HandsetSessions>().holder();
            ASSERT_TRUE(session);
            session->run([&](SendFrameFn send, int log) {
                work(send, log);
                return DRV_OK;
            });
        });
    }

    PhoneData phone() const { return *device->let_in<BluetoothPeers, SimulatedPhones>().phone(m_phone); }

    PhoneAddress m_phone = dana;
};

using AtgenLiveTest = LivePhoneTest;
using EdgekitLiveTest = LivePhoneTest;
using BeamlibLiveTest = LivePhoneTest;

} // namespace

TEST_F(AtgenLiveTest, ReadsTheModelTheClockAndPhonebookEntriesInUcs2AndInHex)
{
    // The phone keeps its clock five hours west of Greenwich.
    auto world = phones().world();
    world[dana].zone_quarters = -20;
    phones().restore_world(world);
    PhoneDateTime date {};
    int64_t before = 0;
    int64_t after = 0;
    char model[260] = {};
    struct Read {
        int charset;
        int result;
        std::u16string name;
        std::u16string number;
    };
    std::vector<Read> reads;
    run_on_manager([&](SendFrameFn send, int log) {
        EXPECT_EQ(ATGEN_Initialise(nullptr, nullptr, send, log), DRV_OK);
        EXPECT_EQ(ATGEN_GetModel(model, send, log), DRV_OK);
        before = static_cast<int64_t>(device->clock().system_time() / 10'000'000);
        EXPECT_EQ(ATGEN_GetDateTime(&date, send, log), DRV_OK);
        after = static_cast<int64_t>(device->clock().system_time() / 10'000'000);
        EXPECT_EQ(ATGEN_SetPBKMemory(ATGEN_MEMORY_PHONE, send, log), DRV_OK);
        for (int wanted : { ATGEN_CHARSET_UCS2, ATGEN_CHARSET_HEX }) {
            int charset = wanted;
            EXPECT_EQ(ATGEN_SetPBKUCS2Charset(&charset, send, log), DRV_OK);
            EXPECT_EQ(charset, wanted);
            for (const char* location : { "1", "4" }) {
                auto entry = std::make_unique<PhonebookEntry>();
                entry->memoryType = ATGEN_MEMORY_PHONE;
                std::strcpy(entry->location, location);
                int result = ATGEN_GetMemory(entry.get(), send, log);
                reads.push_back({ charset, result, field_text(*entry, 15), field_text(*entry, 1) });
            }
        }
    });
    auto data = phone();
    EXPECT_EQ(std::string(model), to_utf8(data.identity.model));

    // The phone's local time when it answered, in its zone.
    EXPECT_EQ(date.zone, -20);
    int64_t utc = seconds_of(date.year, date.month, date.day, date.hour, date.minute, date.second) - date.zone * 15 * 60;
    EXPECT_GE(utc, before);
    EXPECT_LE(utc, after);

    ASSERT_EQ(reads.size(), 4u);
    auto& ann = contact_at(data, 1);
    auto& mei = contact_at(data, 4);
    for (auto& read : reads)
        EXPECT_EQ(read.result, DRV_OK);
    EXPECT_EQ(reads[0].name, ann.display_name());
    EXPECT_EQ(reads[0].number, first_number(ann));
    EXPECT_EQ(reads[1].name, mei.display_name());
    EXPECT_EQ(reads[1].number, first_number(mei));
    // In HEX the phone gives its own alphabet: a name in it comes whole, a Han name as '?'s.
    EXPECT_EQ(reads[2].name, ann.display_name());
    EXPECT_EQ(reads[2].number, first_number(ann));
    EXPECT_EQ(reads[3].name, std::u16string(mei.display_name().size(), u'?'));
}

TEST_F(EdgekitLiveTest, ReadsAndWritesMessagesInPduModeAndOpensAndClosesThePlainObexSession)
{
    constexpr PhoneAddress sharp = 0x0017E3000042ull;
    // A handset that answers "AT+XLNK" (the GXT300 switches without a word).
    add_phone(sharp, u"GXT25");
    auto before = phone();
    ASSERT_FALSE(before.messages.empty());
    const PhoneSms first = before.messages.front();
    auto read = std::make_unique<SmsRecord>();
    auto sent = std::make_unique<SmsRecord>();
    auto received = std::make_unique<SmsRecord>();
    WriteRecordText(sent->number, u"+46708251358");
    WriteRecordText(sent->text, u"hellohello");
    WriteRecordText(received->number, u"0912345678");
    WriteRecordText(received->text, u"[€] 42");
    WriteRecordText(received->date, u"2026-12-31 23:59:58");
    received->received = 1;
    BYTE id[4] = { 0xEE, 0xEE, 0xEE, 0xEE };
    run_on_manager([&](SendFrameFn send, int log) {
        EXPECT_EQ(SHARPAT_Initialise(nullptr, nullptr, send, log), DRV_OK);
        read->location = first.location;
        EXPECT_EQ(SHARPAT_GetSMS(nullptr, read.get(), 0, send, log), DRV_OK);
        EXPECT_EQ(SHARPAT_AddSMS(nullptr, sent.get(), nullptr, send, log), DRV_OK);
        EXPECT_EQ(SHARPAT_AddSMS(nullptr, received.get(), nullptr, send, log), DRV_OK);

        // Sharp's way into OBEX mode, then the session with the default object store.
        EXPECT_EQ(at_line(send, std::string_view("AT+XLNK\r\0", 9)), DRV_OK);
        const BYTE fields[] = { 0x10, 0x00, 0x04, 0x00 };
        EXPECT_EQ(SHARPOBEX_Connect(fields, sizeof(fields), 0, id, send, log), DRV_OK);
        EXPECT_EQ(phones().link_mode(), LinkMode::Obex);
        // Without a Connection Id the DISCONNECT goes without headers and the phone ends the
        // session; its OBEX mode ends with the break of the return to AT commands.
        EXPECT_EQ(SHARPOBEX_Disconnect(0, send, log), DRV_OK);
        EXPECT_EQ(send(nullptr, 0, FRAME_AT, 0, FRAME_FLAG_OBEX, 0, nullptr, nullptr), DRV_OK);
        EXPECT_EQ(phones().link_mode(), LinkMode::At);
    });

    // The message read is the phone's, in the phone link's form.
    EXPECT_EQ(ReadRecordText(read->number), first.number);
    EXPECT_EQ(ReadRecordText(read->text), first.text);
    EXPECT_EQ(to_utf8(ReadRecordText(read->date)), time_text(first.time));
    EXPECT_EQ(read->received, first.received ? 1 : 0);

    // The messages written are the phone's now, each at the location the library was told.
    auto after = phone();
    auto* kept_sent = message_at(after, sent->location);
    ASSERT_TRUE(kept_sent);
    EXPECT_FALSE(kept_sent->received);
    EXPECT_EQ(kept_sent->number, u"+46708251358");
    EXPECT_EQ(kept_sent->text, u"hellohello");
    auto* kept_received = message_at(after, received->location);
    ASSERT_TRUE(kept_received);
    EXPECT_EQ(*kept_received, (PhoneSms { true, received->location, { 2026, 12, 31, 23, 59, 58 }, u"0912345678", u"[€] 42", false }));
    EXPECT_EQ(after.messages.size(), before.messages.size() + 2);

    // Without a Target the phone gives no Connection Id, and the library keeps none.
    auto connected = last_reply(record(), FRAME_CONNECT);
    ASSERT_FALSE(connected.empty());
    EXPECT_EQ(connected[0], obex_success);
    auto packet = ObexPacket::parse(connected, true);
    ASSERT_TRUE(packet);
    EXPECT_FALSE(ObexHeaderWalk(packet->headers).find({ obex_connection_id }));
    EXPECT_EQ(std::vector<BYTE>(id, id + 4), std::vector<BYTE>(4, 0));
    auto lines = debug_lines(*device);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.ends_with("OBEX connected, packets of " + std::to_string(ObexServer::phone_max_packet));
    }));
    auto frames = record().frames();
    auto disconnect = std::find_if(frames.rbegin(), frames.rend(), [](const ZolFrame& frame) { return frame.type == FRAME_DISCONNECT; });
    ASSERT_NE(disconnect, frames.rend());
    EXPECT_EQ(disconnect->sent, (std::vector<uint8_t> { 0x81, 0x00, 0x03 }));
    ASSERT_FALSE(disconnect->reply.empty());
    EXPECT_EQ(disconnect->reply[0], obex_success);
}

TEST_F(BeamlibLiveTest, ConnectsWithTheSyncmlTargetAndKeepsTheIdAndPacketSizeThePhoneGave)
{
    constexpr PhoneAddress samsung = 0x0012FB000077ull;
    add_phone(samsung, u"SGH-G608");
    // Beamlib is driven here alone: without Orbsync's image the manager binds no plug-in at the
    // connection and the link stays with AT.
    DeleteFile(u"\\NAND\\App\\BT\\Orbsync.dll");
    struct State {
        BYTE connectionId[4];
        int32_t maxPacket;
    };
    std::vector<State> states;
    std::vector<std::vector<uint8_t>> replies;
    run_on_manager([&](SendFrameFn send, int log) {
        EXPECT_EQ(at_line(send, "AT+CPROT=0\r"), DRV_OK);
        EXPECT_EQ(BEAMLIB_Initialise(log), DRV_OK);
        for (int connect = 0; connect < 2; ++connect) {
            State state {};
            EXPECT_EQ(BEAMLIB_Connect(BEAMLIB_SERVICE_SYNCML, &state, send, log), DRV_OK);
            states.push_back(state);
            replies.push_back(last_reply(record(), FRAME_CONNECT));
        }
    });
    ASSERT_EQ(states.size(), 2u);
    for (size_t i = 0; i < states.size(); ++i) {
        // What the phone answered: its largest packet in the connect fields, Who and the id.
        auto packet = ObexPacket::parse(replies[i], true);
        ASSERT_TRUE(packet && packet->connect) << i;
        EXPECT_EQ(packet->code, obex_success);
        EXPECT_EQ(packet->connect->max_packet, ObexServer::phone_max_packet);
        auto who = ObexHeaderWalk(packet->headers).find({ obex_who });
        ASSERT_TRUE(who) << i;
        EXPECT_EQ(who->byte_text(), "SYNCML-SYNC");
        auto id = ObexHeaderWalk(packet->headers).find({ obex_connection_id });
        ASSERT_TRUE(id) << i;
        EXPECT_EQ(std::vector<BYTE>(states[i].connectionId, states[i].connectionId + 4), std::vector<BYTE>(id->value.begin(), id->value.end())) << i;
        EXPECT_EQ(states[i].maxPacket, packet->connect->max_packet) << i;
    }
    // Each CONNECT gets a fresh id.
    EXPECT_NE(std::memcmp(states[0].connectionId, states[1].connectionId, 4), 0);
}
