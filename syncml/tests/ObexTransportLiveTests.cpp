// The plug-ins' OBEX transport as the manager carries it: every frame through the manager's own
// send callback to a simulated handset whose "SYNCML-SYNC" Target is served by a scripted
// service, on the device's clock. Frames are compared whole as the manager wrote them on the link.

#include "libraries/zolmanager/tests/ManagerFixture.h"

#include "libraries/zolmanager/HandsetSessions.h"
#include "platform/storage/FileMappings.h"
#include "platform/storage/ProgramImages.h"
#include "syncml/ObexTransport.h"
#include "syncml/SyncReplyHandlers.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/pluvo/CPluvoApp.h"
#include "world/phones/obex/ScriptedObexService.h"

#include <cstdio>
#include <tuple>

using namespace kivo;
using namespace kivo::test;

namespace {

using Bytes = std::vector<uint8_t>;
// A frame as the manager wrote it: its type, its time-out and its bytes on the link.
using Sent = std::tuple<int, int, Bytes>;

// run_plugin puts the Orbsync transport on the samsung address and Pluvo's on the nokia one, each
// phone with its own model string.
constexpr PhoneAddress samsung = 0x0012FB000077ull;
constexpr PhoneAddress nokia = 0x0012FB000088ull;

// Keeps each value's low eight bits, so expected frames can be written as plain int literals.
Bytes bytes(std::initializer_list<int> values)
{
    Bytes out;
    for (int value : values)
        out.push_back(static_cast<uint8_t>(value));
    return out;
}

// Appends to a copy of left, so frames can be built as header + header + body without changing the
// parts.
Bytes operator+(Bytes left, const Bytes& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

Bytes ascii(std::string_view text)
{
    return { text.begin(), text.end() };
}

// Prefixes value with id and a big-endian 16-bit length that also counts the three prefix bytes;
// the 11 bytes of "SYNCML-SYNC" give length 14, so 0x46 0x00 0x0E.
Bytes counted(uint8_t id, const Bytes& value)
{
    size_t length = value.size() + 3;
    return bytes({ id, static_cast<int>(length >> 8), static_cast<int>(length & 0xFF) }) + value;
}

// Five bytes: 0xC3, then total in four big-endian bytes; 1000 gives C3 00 00 03 E8.
Bytes length_header(uint32_t total)
{
    return bytes({ 0xC3, static_cast<int>(total >> 24), static_cast<int>((total >> 16) & 0xFF), static_cast<int>((total >> 8) & 0xFF),
        static_cast<int>(total & 0xFF) });
}

// The type's 28 characters plus its closing zero make 29 bytes, so the counted length is 32 (0x00
// 0x20), as the first test's hand-written headers also show.
const Bytes type_header = counted(0x42, ascii("application/vnd.syncml+wbxml") + bytes({ 0 }));

// Builds an expected frame from code and body through ObexPacket::frame; the first test spells two
// such frames out byte by byte instead.
Bytes packet(uint8_t code, const Bytes& body)
{
    return ObexPacket::frame(code, body).value();
}

// A package whose every byte tells where it lies.
Bytes package(size_t size)
{
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(i * 31 + i / 256);
    return out;
}

// The caller keeps from + count within the vector, as every use here does (713 + 287 = 1000).
Bytes slice(const Bytes& bytes, size_t from, size_t count)
{
    return Bytes(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.begin() + static_cast<ptrdiff_t>(from + count));
}

// Gives the received record's data as text for comparison, or "(unreadable)" when
// MessageRecordData gives nothing.
std::string text_of(const MessageRecord& record)
{
    auto data = MessageRecordData(record);
    return data ? std::string(reinterpret_cast<const char*>(data->data()), data->size()) : "(unreadable)";
}

// Each test builds a phone, connects the manager to it and runs the transport inside the handset
// session. Tests that loop over cases reset the device and call SetUp again, so each case starts
// with a fresh phone list and service.
class TransportLiveTest : public ManagerTest {
protected:
    // The tests drive the transport themselves: without the plug-ins' images the manager binds none
    // at the connection, and the link stays with AT until the test takes it over to OBEX.
    void SetUp() override
    {
        ManagerTest::SetUp();
        DeleteFile(u"\\NAND\\App\\BT\\Orbsync.dll");
        DeleteFile(u"\\NAND\\App\\BT\\Pluvo.dll");
    }

    // The plug-in's transport, initialised on a phone of its build with the scripted service on
    // SyncML's Target; the work runs on the manager's thread with the link in OBEX mode.
    using Work = std::function<void(CSyncEngineApp&, SendFrameFn, int)>;

    void run_plugin(bool pluvo, const Work& work)
    {
        // Both builds' phones carry the same serial string that TransportInitialise is given
        // later.
        PhoneAddress address = pluvo ? nokia : samsung;
        ASSERT_EQ(phones().add_phone({ u"Sync", address, pluvo ? u"5500" : u"SGH-G608", {}, u"353000000000009" }), PhoneError::None);
        ASSERT_EQ(phones().pair(address), PhoneError::None);
        // The service is bound to the Target that the transport's CONNECT names.
        ASSERT_EQ(phones().bind_obex_service(address, "SYNCML-SYNC", service), PhoneError::None);
        m_phone = address;
        run([&](Manager& manager) {
            manager.SetBTPower(1);
            // The 48-bit address goes in two ints, low 32 bits first; for nokia these are
            // 0xFB000088 and 0x0012.
            ASSERT_EQ(manager.ActivateMobile(static_cast<int>(address & 0xFFFF'FFFF), static_cast<int>(address >> 32)), MANAGER_OK);
            ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
            auto session = device->component<HandsetSessions>().holder();
            ASSERT_TRUE(session);
            session->run([&](SendFrameFn send, int log) {
                auto table = MakeAtReplyTable({ "AT+CPROT" });
                // The length is sizeof(line) - 1, so the string's closing zero is not written on
                // the link.
                const char line[] = "AT+CPROT=0\r";
                // The AT+CPROT reply table lets this command be answered; its frame lies before
                // m_mark, so sent_frames leaves it out.
                EXPECT_EQ(send(reinterpret_cast<const BYTE*>(line), sizeof(line) - 1, FRAME_AT, 4, FRAME_FLAG_AT, 0, &table, nullptr), DRV_OK);
                std::unique_ptr<CSyncEngineApp> app;
                if (pluvo)
                    app = std::make_unique<CPluvoApp>();
                else
                    app = std::make_unique<COrbsyncApp>();
                // Initialisation makes its own CONNECT before m_mark is taken, so each expected
                // list starts with the CONNECT of the call under test.
                EXPECT_EQ(TransportInitialise(*app, "353000000000009", "PC Suite", send, log, nullptr), DRV_OK);
                m_mark = record().frames().size();
                // work runs inside the session callback, so each frame it sends goes through the
                // manager's send and into record().
                work(*app, send, log);
                return DRV_OK;
            });
        });
    }

    // The frames written since the transport was initialised; each went with flag 1, reserved 0
    // and the 39 codes of the OBEX table.
    std::vector<Sent> sent_frames()
    {
        auto frames = record().frames();
        std::vector<Sent> sent;
        // Frames before m_mark belong to the AT command and the initialisation; the index is
        // streamed into each failure to name the frame.
        for (size_t i = m_mark; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].flag, FRAME_FLAG_OBEX) << i;
            EXPECT_EQ(frames[i].words.size(), 39u) << i;
            sent.emplace_back(frames[i].type, frames[i].timeout, frames[i].sent);
        }
        return sent;
    }

    // Writes a package file into the temp folder; answers its path.
    static std::u16string package_file(const Bytes& bytes)
    {
        // One fixed path, so each call overwrites the package written before it on the same
        // device.
        std::u16string path = u"\\Temp\\zolpkg.tmp";
        FILE* file = _wfopen(path.c_str(), u"wb");
        // A failed open is reported, but the path is still returned, and the call under test then
        // gets a path with nothing written.
        EXPECT_NE(file, nullptr);
        if (file) {
            EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
            EXPECT_EQ(fclose(file), 0);
        }
        return path;
    }

    FileMappings& mappings() { return device->component<FileMappings>(); }

    // 400 is the max packet the phone offers; the first test checks that the transport took it as
    // m_obexMaxPacket.
    std::shared_ptr<ScriptedObexService> service = std::make_shared<ScriptedObexService>(400);
    // Set by run_plugin so a test can silence the phone it built.
    PhoneAddress m_phone = 0;
    // The recorded frame count once the transport was initialised; sent_frames starts here.
    size_t m_mark = 0;
};

// Beamlib's CONNECT to SyncML's Target, taking packets of 0x2000 bytes.
const Sent connect_frame { FRAME_CONNECT, 8, packet(0x80, bytes({ 0x10, 0x00, 0x20, 0x00 }) + counted(0x46, ascii("SYNCML-SYNC"))) };

} // namespace

TEST_F(TransportLiveTest, APackageFileGoesInPartsThatFillThePhonesPacketsThenTheClosingPut)
{
    const Bytes put = package(1000);
    int result = 0;
    run_plugin(false, [&](CSyncEngineApp& app, SendFrameFn send, int log) {
        result = PutPackageFile(app, package_file(put).c_str(), kSyncmlWbxmlType, send, log);
        EXPECT_EQ(std::vector<BYTE>(app.m_obexConnectionId, app.m_obexConnectionId + 4), bytes({ 0, 0, 0, 2 }));
        EXPECT_EQ(app.m_obexMaxPacket, 400);
    });
    EXPECT_EQ(result, DRV_OK);
    // The package connects again (the phone's second id), then 42 bytes of headers and a Body of
    // 338 bytes fill the first packet of 400; every later one carries a Body of 375.
    const Bytes first_headers = bytes({ 0xCB, 0x00, 0x00, 0x00, 0x02, 0x42, 0x00, 0x20 }) + ascii("application/vnd.syncml+wbxml")
        + bytes({ 0x00, 0xC3, 0x00, 0x00, 0x03, 0xE8 });
    // 3 + 42 + 3 + 338 = 386 = 0x0182, the length in the first PUT's prefix; the Body header's
    // 0x0155 is 338 + 3.
    ASSERT_EQ(first_headers.size(), 42u);
    const Bytes id = bytes({ 0xCB, 0, 0, 0, 2 });
    const std::vector<Sent> expected {
        connect_frame,
        { FRAME_PUT, 20, bytes({ 0x02, 0x01, 0x82 }) + first_headers + bytes({ 0x48, 0x01, 0x55 }) + slice(put, 0, 338) },
        { FRAME_PUT, 20, bytes({ 0x02, 0x01, 0x82 }) + id + bytes({ 0x48, 0x01, 0x7A }) + slice(put, 338, 375) },
        { FRAME_PUT, 20, packet(0x02, id + counted(0x48, slice(put, 713, 287))) },
        { FRAME_PUT_FINAL, 8, bytes({ 0x82, 0x00, 0x06, 0x49, 0x00, 0x03 }) },
    };
    EXPECT_EQ(sent_frames(), expected);
    // The service joined the parts back into the whole package, so no byte was lost or repeated at
    // a part boundary.
    EXPECT_EQ(service->put_bytes(), put);
}

TEST_F(TransportLiveTest, PluvoPutsTheLastPartAsEndOfBodyInTheFinalPut)
{
    const Bytes put = package(1000);
    int result = 0;
    run_plugin(true, [&](CSyncEngineApp& app, SendFrameFn send, int log) {
        result = PutPackageFile(app, package_file(put).c_str(), kSyncmlWbxmlType, send, log);
    });
    EXPECT_EQ(result, DRV_OK);
    const Bytes id = bytes({ 0xCB, 0, 0, 0, 2 });
    const std::vector<Sent> expected {
        connect_frame,
        { FRAME_PUT, 20, packet(0x02, id + type_header + length_header(1000) + counted(0x48, slice(put, 0, 338))) },
        { FRAME_PUT, 20, packet(0x02, id + counted(0x48, slice(put, 338, 375))) },
        { FRAME_PUT_FINAL, 20, packet(0x82, id + counted(0x49, slice(put, 713, 287))) },
    };
    EXPECT_EQ(sent_frames(), expected);
}

TEST_F(TransportLiveTest, APackageOfExactlyTheRoomIsOneLastPartAndTheClosingPut)
{
    // 338 is exactly the Body room left in the first packet after its 42 header bytes, so the
    // whole package fits one PUT.
    const Bytes put = package(338);
    int result = 0;
    run_plugin(false, [&](CSyncEngineApp& app, SendFrameFn send, int log) {
        result = PutPackageFile(app, package_file(put).c_str(), kSyncmlWbxmlType, send, log);
    });
    EXPECT_EQ(result, DRV_OK);
    const Bytes id = bytes({ 0xCB, 0, 0, 0, 2 });
    const std::vector<Sent> expected {
        connect_frame,
        { FRAME_PUT, 20, packet(0x02, id + type_header + length_header(338) + counted(0x48, put)) },
        { FRAME_PUT_FINAL, 8, bytes({ 0x82, 0x00, 0x06, 0x49, 0x00, 0x03 }) },
    };
    EXPECT_EQ(sent_frames(), expected);
}

TEST_F(TransportLiveTest, APartThePhoneDoesNotTakeEndsThePutWithAnAbortAndItsResult)
{
    struct Case {
        const char* what;
        size_t size;
        std::vector<BYTE> answers;
        int result;
        size_t puts;
        bool abort;
    };
    // Each case queues two answers and expects two PUTs. At 1000 bytes the second answer meets a
    // middle part, and an ABORT follows. At 100 bytes the whole package goes in the first PUT, so
    // the second answer meets the closing PUT and no ABORT follows.
    const Case cases[] = {
        { "a middle part refused", 1000, { 0x90, 0xC0 }, DRV_NOT_SUPPORTED, 2, true },
        { "a middle part forbidden", 1000, { 0x90, 0xC3 }, DRV_UNKNOWN_RESPONSE, 2, true },
        { "the closing put refused", 100, { 0x90, 0xC0 }, DRV_NOT_SUPPORTED, 2, false },
        { "the closing put taken with another success code", 100, { 0x90, 0xA1 }, DRV_OK, 2, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The device is rebuilt and SetUp is run again, so the previous case's phone is gone
        // before run_plugin adds one.
        device.reset();
        device = make_test_device();
        SetUp();
        // A new service as well, so each case's answers start on an empty queue.
        service = std::make_shared<ScriptedObexService>(400);
        for (BYTE code : c.answers)
            service->answer_next(code);
        int result = 0;
        Bytes id;
        run_plugin(false, [&](CSyncEngineApp& app, SendFrameFn send, int log) {
            result = PutPackageFile(app, package_file(package(c.size)).c_str(), kSyncmlWbxmlType, send, log);
            // The ABORT is expected to carry the connection id that the app holds, read back here.
            id = bytes({ 0xCB }) + Bytes(app.m_obexConnectionId, app.m_obexConnectionId + 4);
        });
        EXPECT_EQ(result, c.result);
        auto sent = sent_frames();
        // One CONNECT, the PUTs, and the ABORT when the case expects one; for a refused middle
        // part that is 1 + 2 + 1 = 4 frames.
        ASSERT_EQ(sent.size(), 1 + c.puts + (c.abort ? 1 : 0));
        if (c.abort) {
            EXPECT_EQ(sent.back(), (Sent { FRAME_ABORT, 8, packet(0xFF, id) }));
        }
    }
}

TEST_F(TransportLiveTest, PacketsTooSmallForABodySendNothingAndGiveUnknown)
{
    // With a max packet of 0 no Body fits, so neither call may write a PUT.
    service->set_max_packet(0);
    int file_result = 0;
    int part_result = 0;
    run_plugin(false, [&](CSyncEngineApp& app, SendFrameFn send, int log) {
        EXPECT_EQ(app.m_obexMaxPacket, 0);
        file_result = PutPackageFile(app, package_file(package(10)).c_str(), kSyncmlWbxmlType, send, log);
        // The block holds two zero bytes past the 10 that the record's length covers.
        Bytes held = package(10) + bytes({ 0, 0 });
        MessageRecord record {};
        record.file.length = 10;
        // The record's data is a token for the test's buffer, revoked once the call returns.
        record.file.data = issue_block_token(held.data(), held.size());
        int sent = 0;
        part_result = PutPackagePart(app, &record, &sent, kSyncmlWbxmlType, send, log, 20);
        revoke_block_token(record.file.data);
    });
    EXPECT_EQ(file_result, DRV_UNKNOWN_RESPONSE);
    EXPECT_EQ(part_result, DRV_UNKNOWN_RESPONSE);
    // Only the two connects went.
    auto sent = sent_frames();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::get<0>(sent[0]), FRAME_CONNECT);
    EXPECT_EQ(std::get<0>(sent[1]), FRAME_CONNECT);
}

TEST_F(TransportLiveTest, APackageInMemoryGoesOnePartACallAndItsClosingPutIsChecked)
{
    const Bytes put = package(1000);
    for (bool pluvo : { false, true }) {
        SCOPED_TRACE(pluvo ? "Pluvo" : "Orbsync");
        device.reset();
        device = make_test_device();
        SetUp();
        service = std::make_shared<ScriptedObexService>(400);
        std::vector<int> results;
        std::vector<int> offsets;
        int refused = 0;
        run_plugin(pluvo, [&](CSyncEngineApp& app, SendFrameFn send, int log) {
            Bytes held = put + bytes({ 0, 0 });
            MessageRecord record {};
            record.file.length = static_cast<int32_t>(put.size());
            record.file.data = issue_block_token(held.data(), held.size());
            int sent = 0;
            int result = DRV_OK;
            // Each DRV_OK call sends one part and moves sent along; DRV_EMPTY ends the package and
            // the loop, after three calls of 338, 375 and 287 bytes.
            while (result == DRV_OK) {
                result = PutPackagePart(app, &record, &sent, kSyncmlWbxmlType, send, log, 20);
                results.push_back(result);
                offsets.push_back(sent);
            }
            // The last part refused: its result, not the end of the package.
            Bytes small = bytes({ 1, 2, 3, 0, 0 });
            MessageRecord one {};
            one.file.length = 3;
            one.file.data = issue_block_token(small.data(), small.size());
            sent = 0;
            // Orbsync sends the 3 bytes in a PUT and then a closing PUT, so 0x90 takes the part
            // and 0xC0 meets the closing PUT; Pluvo's single final PUT meets 0xC0 directly.
            if (!pluvo)
                service->answer_next(0x90);
            service->answer_next(0xC0);
            refused = PutPackagePart(app, &one, &sent, kSyncmlWbxmlType, send, log, 20);
            revoke_block_token(record.file.data);
            revoke_block_token(one.file.data);
        });
        EXPECT_EQ(results, (std::vector<int> { DRV_OK, DRV_OK, DRV_EMPTY }));
        EXPECT_EQ(offsets, (std::vector<int> { 338, 713, 1000 }));
        EXPECT_EQ(refused, DRV_NOT_SUPPORTED);
        auto sent = sent_frames();
        // Only the prefix up to the expected frames is compared, because the refused call's frames
        // follow it.
        ASSERT_GE(sent.size(), 4u);
        const Bytes id = bytes({ 0xCB, 0, 0, 0, 2 });
        std::vector<Sent> expected {
            connect_frame,
            { FRAME_PUT, 40, packet(0x02, id + type_header + length_header(1000) + counted(0x48, slice(put, 0, 338))) },
            { FRAME_PUT, 40, packet(0x02, id + counted(0x48, slice(put, 338, 375))) },
        };
        // With 20 passed in, the PUTs before the last part show a time-out of 40, and the last
        // part's PUT shows 20.
        if (pluvo) {
            expected.push_back({ FRAME_PUT_FINAL, 20, packet(0x82, id + counted(0x49, slice(put, 713, 287))) });
        } else {
            expected.push_back({ FRAME_PUT, 20, packet(0x02, id + counted(0x48, slice(put, 713, 287))) });
            expected.push_back({ FRAME_PUT_FINAL, 8, bytes({ 0x82, 0x00, 0x06, 0x49, 0x00, 0x03 }) });
        }
        EXPECT_EQ(std::vector<Sent>(sent.begin(), sent.begin() + static_cast<ptrdiff_t>(expected.size())), expected);
    }
}

TEST_F(TransportLiveTest, GetsCollectThePhonesPackageAcrossItsReplies)
{
    struct Answer {
        BYTE code;
        Bytes headers;
    };
    struct Case {
        const char* what;
        // Served whole by the service when there are no answers set.
        Bytes served;
        std::vector<Answer> answers;
        int result;
        Bytes data;
        size_t gets;
        bool finished;
        bool pluvo = false;
    };
    const Bytes object = package(1000);
    // Headers that follow a Body in the same reply; they must stay out of the data, as the
    // expected "abcdef" checks.
    const Bytes name = counted(0x01, bytes({ 0, 'x', 0, 0 }));
    const Bytes description = counted(0x05, bytes({ 0, 'y', 0, 0 }));
    // Served data goes out in as many replies as 400-byte packets need, so 1000 bytes take three
    // GETs; queued answers are one reply each, so gets counts the answers read.
    const Case cases[] = {
        { "one Success with End of Body", ascii("<SyncML/>"), {}, DRV_EMPTY, ascii("<SyncML/>"), 1, true },
        { "a Continue chain: one next GET per Continue", object, {}, DRV_EMPTY, object, 3, true },
        { "Pluvo's chain after a first GET that is not final", object, {}, DRV_EMPTY, object, 3, true, true },
        { "a Length announcement, then Bodies", {},
            { { 0x90, length_header(9) + counted(0x48, ascii("abc")) }, { 0x90, counted(0x48, ascii("def")) },
                { 0xA0, counted(0x49, ascii("ghi")) } },
            DRV_EMPTY, ascii("abcdefghi"), 3, true },
        { "a Body followed by another header", {},
            { { 0x90, counted(0x48, ascii("abc")) + name }, { 0xA0, counted(0x49, ascii("def")) + description } }, DRV_EMPTY,
            ascii("abcdef"), 2, true },
        { "a Count first", {}, { { 0x90, bytes({ 0xC0, 0, 0, 0, 1 }) + counted(0x48, ascii("abc")) } }, DRV_EMPTY, {}, 1, false },
        { "a Success without Body", {}, { { 0xA0, description } }, DRV_UNKNOWN_RESPONSE, {}, 1, true },
        { "Not Found on a next GET keeps what came", {}, { { 0x90, counted(0x48, ascii("ab")) }, { 0xC4, {} } }, DRV_NOT_FOUND, ascii("ab"), 2,
            false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        device.reset();
        device = make_test_device();
        SetUp();
        service = std::make_shared<ScriptedObexService>(400);
        if (!c.served.empty())
            service->serve(c.served);
        for (auto& answer : c.answers)
            service->answer_next(answer.code, answer.headers);
        int result = 0;
        std::string data;
        bool finished = false;
        Bytes id;
        run_plugin(c.pluvo, [&](CSyncEngineApp& app, SendFrameFn send, int) {
            MessageRecord record {};
            result = GetFilePart(app, &record, kSyncmlWbxmlType, send);
            data = text_of(record);
            finished = app.m_getFinished;
            id = bytes({ 0xCB }) + Bytes(app.m_obexConnectionId, app.m_obexConnectionId + 4);
            ReleasePackage(&record);
            // After ReleasePackage no mapped view may stay open, whatever the case's result.
            EXPECT_EQ(mappings().view_count(), 0u);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(data, std::string(c.data.begin(), c.data.end()));
        EXPECT_EQ(finished, c.finished);
        // The first GET differs by build in opcode and time-out; each further GET is a final GET
        // carrying only the connection id, with a time-out of 90.
        std::vector<Sent> expected { c.pluvo ? Sent { FRAME_GET, 14, packet(0x03, id + type_header) }
                                             : Sent { FRAME_GET_FINAL, 8, packet(0x83, id + type_header) } };
        for (size_t i = 1; i < c.gets; ++i)
            expected.push_back({ FRAME_GET_FINAL, 90, packet(0x83, id) });
        EXPECT_EQ(sent_frames(), expected);
    }
}

TEST_F(TransportLiveTest, NoReplyGivesTimeoutAfterTheGetsTimeOnTheDevicesClock)
{
    for (bool pluvo : { false, true }) {
        SCOPED_TRACE(pluvo ? "Pluvo" : "Orbsync");
        device.reset();
        device = make_test_device();
        SetUp();
        service = std::make_shared<ScriptedObexService>(400);
        int result = 0;
        run_plugin(pluvo, [&](CSyncEngineApp& app, SendFrameFn send, int) {
            // The phone is silenced inside the work, after the transport's initialisation has had
            // its answers.
            ASSERT_EQ(phones().set_silent(m_phone, 1), PhoneError::None);
            MessageRecord record {};
            result = GetFilePart(app, &record, kSyncmlWbxmlType, send);
        });
        EXPECT_EQ(result, DRV_TIMEOUT);
        auto frames = record().frames();
        // Only the one GET was written; no ABORT follows the time-out.
        ASSERT_EQ(frames.size(), m_mark + 1);
        // The frame lasted exactly its time-out on the device's clock: 14 s for Pluvo's GET, 8 s
        // for Orbsync's.
        EXPECT_EQ(frames.back().ended_ms - frames.back().started_ms, pluvo ? 14'000u : 8'000u);
    }
}

TEST_F(TransportLiveTest, ABufferThatCannotGrowAbortsTheGetAndFreesTheRecord)
{
    for (bool pluvo : { false, true }) {
        SCOPED_TRACE(pluvo ? "Pluvo" : "Orbsync");
        device.reset();
        device = make_test_device();
        SetUp();
        service = std::make_shared<ScriptedObexService>(400);
        service->serve(package(100));
        int result = 0;
        MessageRecord kept {};
        Bytes id;
        run_plugin(pluvo, [&](CSyncEngineApp& app, SendFrameFn send, int) {
            // Mapping creation fails with ERROR_NOT_ENOUGH_MEMORY during the GET only; it is reset
            // right after, before the checks.
            mappings().set_create_failure(ERROR_NOT_ENOUGH_MEMORY);
            MessageRecord record {};
            result = GetFilePart(app, &record, kSyncmlWbxmlType, send);
            mappings().set_create_failure(0);
            // The record is copied out so its fields can be checked after the run: all zero,
            // nothing left mapped.
            kept = record;
            EXPECT_EQ(mappings().view_count(), 0u);
            id = bytes({ 0xCB }) + Bytes(app.m_obexConnectionId, app.m_obexConnectionId + 4);
        });
        // The buffer that could not grow is reported as DRV_FULL.
        EXPECT_EQ(result, DRV_FULL);
        EXPECT_EQ(kept.file.length, 0);
        EXPECT_EQ(kept.file.data, 0u);
        EXPECT_EQ(kept.mapping, 0u);
        // Pluvo's first GET is not final and waits 14; its ABORT repeats the first frame with a
        // second Connection Id.
        const std::vector<Sent> expected = pluvo
            ? std::vector<Sent> { { FRAME_GET, 14, packet(0x03, id + type_header) }, { FRAME_ABORT, 8, packet(0xFF, id + type_header + id) } }
            : std::vector<Sent> { { FRAME_GET_FINAL, 8, packet(0x83, id + type_header) }, { FRAME_ABORT, 8, packet(0xFF, id) } };
        EXPECT_EQ(sent_frames(), expected);
    }
}

TEST_F(TransportLiveTest, TheLoadedPlugInsExportTheirTransport)
{
    const Bytes put = package(20);
    service->serve(ascii("<SyncML>answer</SyncML>"));
    std::vector<int> results;
    std::string answer;
    // The phone is built by hand instead of through run_plugin, because this test loads the
    // plug-in images rather than making transport objects itself.
    ASSERT_EQ(phones().add_phone({ u"Sync", samsung, u"SGH-G608", {}, u"353000000000009" }), PhoneError::None);
    ASSERT_EQ(phones().pair(samsung), PhoneError::None);
    ASSERT_EQ(phones().bind_obex_service(samsung, "SYNCML-SYNC", service), PhoneError::None);
    run([&](Manager& manager) {
        manager.SetBTPower(1);
        ASSERT_EQ(manager.ActivateMobile(static_cast<int>(samsung & 0xFFFF'FFFF), static_cast<int>(samsung >> 32)), MANAGER_OK);
        ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
        auto session = device->component<HandsetSessions>().holder();
        ASSERT_TRUE(session);
        session->run([&](SendFrameFn send, int log) {
            auto table = MakeAtReplyTable({ "AT+CPROT" });
            const char line[] = "AT+CPROT=0\r";
            send(reinterpret_cast<const BYTE*>(line), sizeof(line) - 1, FRAME_AT, 4, FRAME_FLAG_AT, 0, &table, nullptr);
            // The images are installed only after the connection, so the manager bound none of
            // them, and the test loads them itself.
            device->component<ProgramImages>().install();
            HMODULE orbsync = LoadLibrary(u"\\NAND\\App\\BT\\Orbsync.dll");
            HMODULE pluvo = LoadLibrary(u"\\NAND\\App\\BT\\Pluvo.dll");
            EXPECT_TRUE(orbsync && pluvo);
            // Without both images the exports cannot be looked up, so the session ends here.
            if (!orbsync || !pluvo)
                return DRV_OK;
            auto initialise = reinterpret_cast<int (*)(const char*, const char*, SendFrameFn, int, PhoneInfoRecord*)>(
                GetProcAddress(orbsync, "Orbsync_Initialise"));
            auto add_part = reinterpret_cast<int (*)(FileEntryEx*, int*, const char*, SendFrameFn, int)>(GetProcAddress(orbsync, "OrbsyncZ_AddFilePart"));
            auto get_part = reinterpret_cast<int (*)(FileEntryEx*, const char*, SendFrameFn, int)>(GetProcAddress(orbsync, "Orbsync_GetFilePart"));
            auto pluvo_initialise = reinterpret_cast<int (*)(const char*, const char*, SendFrameFn, int)>(GetProcAddress(pluvo, "PLUVO_Initialise"));
            EXPECT_TRUE(initialise && add_part && get_part && pluvo_initialise);
            // Neither build has the other's.
            EXPECT_FALSE(GetProcAddress(pluvo, "Orbsync_GetFilePart"));
            EXPECT_FALSE(GetProcAddress(orbsync, "PLUVO_Initialise"));
            if (initialise && add_part && get_part && pluvo_initialise) {
                // Orbsync's initialisation comes first, and m_mark is taken after it, so
                // sent_frames starts at the add-part call.
                results.push_back(initialise("353000000000009", "PC Suite", send, log, nullptr));
                m_mark = record().frames().size();
                Bytes held = put + bytes({ 0, 0 });
                FileEntryEx package {};
                package.file.length = static_cast<int32_t>(put.size());
                package.file.data = issue_block_token(held.data(), held.size());
                int sent = 0;
                // 20 bytes fit one part, so the add call ends the package and returns DRV_EMPTY.
                results.push_back(add_part(&package, &sent, kSyncmlWbxmlType, send, log));
                revoke_block_token(package.file.data);
                FileEntryEx received {};
                // The get reads back the answer the service was given to serve.
                results.push_back(get_part(&received, kSyncmlWbxmlType, send, log));
                answer = text_of(received);
                ReleasePackage(&received);
                // Pluvo's initialisation runs last on the same link, after Orbsync's exchange.
                results.push_back(pluvo_initialise("353000000000009", "PC Suite", send, log));
            }
            // Freed in the reverse order of loading.
            FreeLibrary(pluvo);
            FreeLibrary(orbsync);
            return DRV_OK;
        });
    });
    EXPECT_EQ(results, (std::vector<int> { DRV_OK, DRV_EMPTY, DRV_EMPTY, DRV_OK }));
    EXPECT_EQ(answer, "<SyncML>answer</SyncML>");
    EXPECT_EQ(service->put_bytes(), put);
    // OrbsyncZ waits 12 for the last part's PUT.
    auto sent = sent_frames();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(std::get<0>(sent[1]), FRAME_PUT);
    EXPECT_EQ(std::get<1>(sent[1]), 12);
}

TEST_F(TransportLiveTest, APhoneThatGoesOnWithoutDataIsAbortedAfterEightEmptyReplies)
{
    for (bool pluvo : { false, true }) {
        SCOPED_TRACE(pluvo ? "Pluvo" : "Orbsync");
        device.reset();
        device = make_test_device();
        SetUp();
        service = std::make_shared<ScriptedObexService>(400);
        // Data first, then Continue after Continue with nothing in it; the Success that would end
        // the package comes too late.
        service->answer_next(0x90, counted(0x48, ascii("ab")));
        // Twenty empty Continues are more than the eight the transport takes before it aborts, so
        // the Success queued after them is never read.
        for (int i = 0; i < 20; ++i)
            service->answer_next(0x90);
        service->answer_next(0xA0, counted(0x49, ascii("cd")));
        int result = 0;
        std::string data;
        Bytes id;
        run_plugin(pluvo, [&](CSyncEngineApp& app, SendFrameFn send, int) {
            MessageRecord record {};
            result = GetFilePart(app, &record, kSyncmlWbxmlType, send);
            data = text_of(record);
            id = bytes({ 0xCB }) + Bytes(app.m_obexConnectionId, app.m_obexConnectionId + 4);
            ReleasePackage(&record);
        });
        EXPECT_EQ(result, DRV_UNKNOWN_RESPONSE);
        // The two bytes from the first reply are kept, although the GET fails.
        EXPECT_EQ(data, "ab");
        std::vector<Sent> expected { pluvo ? Sent { FRAME_GET, 14, packet(0x03, id + type_header) }
                                           : Sent { FRAME_GET_FINAL, 8, packet(0x83, id + type_header) } };
        // One final GET for each of the first eight empty Continues, then the ABORT carrying the
        // connection id alone.
        for (int i = 0; i < 8; ++i)
            expected.push_back({ FRAME_GET_FINAL, 90, packet(0x83, id) });
        expected.push_back({ FRAME_ABORT, 8, packet(0xFF, id) });
        EXPECT_EQ(sent_frames(), expected);
    }
}
