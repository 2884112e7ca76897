/*
 * Sends packages to the phone as OBEX PUT sequences and fetches its answer through GET frames. A
 * Frame is a byte buffer sized up front for every header it will carry, filled header by header
 * and handed to the send callback with a reply handler. A package goes from a file in one call, or
 * from a message record one part per call with the caller keeping *sent. The build policy decides
 * how the last part ends, what the first GET looks like and how its ABORT is framed.
 */
#include "syncml/ObexTransport.h"

#include "libraries/beamlib/Beamlib.h"
#include "libraries/zolcommon/ZolCommon.h"
#include "syncml/ObexReplyHeaders.h"
#include "syncml/SyncFieldText.h"
#include "syncml/SyncPhoneAnchors.h"
#include "syncml/SyncReplyHandlers.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Largest body one PUT carries; also the size of the file read buffer and of each part frame's
// body room.
constexpr int kMaxBody = 1000;
// What a frame keeps free of the phone's packet beyond its headers: the packet's own head and
// the body header, with a margin.
constexpr int kFrameReserve = 20;
constexpr int kPutFileTimeout = 20;
constexpr int kPutPartTimeout = 40;
constexpr int kLastPartTimeout = 20;
constexpr int kClosingTimeout = 8;
constexpr int kNextGetTimeout = 90;
constexpr int kAbortTimeout = 8;
// Replies in a row that bring no data after which the GET is given up: a phone that keeps
// answering Continue without a body would otherwise be asked for ever.
constexpr int kMaxEmptyReplies = 8;

class Frame {
public:
    explicit Frame(size_t room) { m_bytes.resize(room); }

    void AddConnectionId(const CSyncEngineApp& app)
    {
        m_bytes[m_length] = kObexConnectionId;
        std::memcpy(&m_bytes[m_length + 1], app.m_obexConnectionId, sizeof(app.m_obexConnectionId));
        m_length += 5;
    }
    void AddLength(uint32_t total)
    {
        // The Length value is big-endian: a total of 1500 gives C3 00 00 05 DC.
        const BYTE header[] = { kObexLength, static_cast<BYTE>(total >> 24), static_cast<BYTE>(total >> 16), static_cast<BYTE>(total >> 8),
            static_cast<BYTE>(total) };
        std::memcpy(&m_bytes[m_length], header, sizeof(header));
        m_length += 5;
    }
    void AddBlock(BYTE id, const void* data, int size) { OBEXAddBlock(m_bytes.data(), &m_length, id, data, size); }

    int Send(CSyncEngineApp& app, SendFrameFn send, int frameType, int timeout, ReplyHandlerFn handler) const
    {
        return send(m_bytes.data(), m_length, frameType, timeout, FRAME_FLAG_OBEX, 0, &app.m_obexReplyTable, handler);
    }

    int Length() const { return m_length; }
    BYTE* Data() { return m_bytes.data(); }

private:
    std::vector<BYTE> m_bytes;
    int m_length = 0;
};

// The frame of a package's first part or a later one, with room for a body of kMaxBody bytes.
Frame PartFrame(const CSyncEngineApp& app, const char* type, bool first, uint32_t total)
{
    size_t typeSize = strlen(type) + 1;
    // Room for the Connection Id (5), the Type block (its text with the zero behind a 3-byte
    // head), the Length (5) and a body of kMaxBody behind its 3-byte head; for the SyncML WBXML
    // type, 5 + 32 + 5 + 1003 = 1045.
    Frame frame(5 + typeSize + 3 + 5 + kMaxBody + 3);
    frame.AddConnectionId(app);
    if (first) {
        frame.AddBlock(kObexType, type, static_cast<int>(typeSize));
        frame.AddLength(total);
    }
    return frame;
}

// The body a frame holding `used` bytes of headers can carry; below 1 when the phone's packets are
// too small for any (or were never learnt).
int BodyRoom(const CSyncEngineApp& app, int used)
{
    // Capped at kMaxBody; the long long arithmetic lets a small or zero m_obexMaxPacket go
    // negative instead of wrapping. With 512 and a first frame of 42 header bytes, the body gets
    // 512 - 42 - 20 = 450.
    return static_cast<int>(std::min<long long>(kMaxBody, static_cast<long long>(app.m_obexMaxPacket) - used - kFrameReserve));
}

int SendAbort(CSyncEngineApp& app, SendFrameFn send)
{
    Frame abort(5);
    abort.AddConnectionId(app);
    return abort.Send(app, send, FRAME_ABORT, kAbortTimeout, &AbortReplyHandler);
}

// Orbsync's end of a put: an empty End of Body alone in the final PUT.
int SendClosingPut(CSyncEngineApp& app, SendFrameFn send)
{
    Frame closing(3);
    closing.AddBlock(kObexEndOfBody, nullptr, 0);
    return closing.Send(app, send, FRAME_PUT_FINAL, kClosingTimeout, &PutReplyHandler);
}

} // namespace

DriverResult TransportInitialise(CSyncEngineApp& app, const char* phoneLocUri, const char* localName, SendFrameFn send, int log,
    PhoneInfoRecord* phone)
{
    CopyText(app.m_targetLocUri, phoneLocUri);
    CopyText(app.m_localName, localName);
    app.m_send = send;
    app.m_logContext = log;
    if (!app.m_policy.pluvo)
        app.m_phoneInfo = phone;
    app.m_obexReplyTable = MakeObexReplyTable();
    // The sessions the phone committed before are not this connection's to follow.
    ForgetAnchorTrails(app);
    // Beamlib is readied before the connect, which is given m_obexConnectionId for the frames that
    // follow.
    int result = BEAMLIB_Initialise(log);
    if (result != DRV_OK)
        return result;
    return BEAMLIB_Connect(BEAMLIB_SERVICE_SYNCML, app.m_obexConnectionId, send, log);
}

DriverResult PutPackageFile(CSyncEngineApp& app, const WCHAR* path, const char* type, SendFrameFn send, int log)
{
    if (!type)
        return DRV_BAD_ARGUMENT;
    std::unique_ptr<FILE, int (*)(FILE*)> file(path ? _wfopen(path, u"rb") : nullptr, &fclose);
    if (!file)
        return DRV_CANT_OPEN_FILE;
    long size = -1;
    if (fseek(file.get(), 0, SEEK_END) == 0)
        size = ftell(file.get());
    // The size must fit the 4-byte Length header, and the file is rewound before reading.
    if (size < 0 || static_cast<unsigned long>(size) > UINT32_MAX || fseek(file.get(), 0, SEEK_SET) != 0)
        return DRV_CANT_OPEN_FILE;
    int result = BEAMLIB_Connect(BEAMLIB_SERVICE_SYNCML, app.m_obexConnectionId, send, log);
    if (result != DRV_OK)
        return result;
    const bool lastInEndOfBody = app.m_policy.lastPartInEndOfBody;
    std::vector<BYTE> part(kMaxBody);
    for (long offset = 0; offset < size;) {
        // Only the frame at offset 0 carries Type and Length, so later parts have more body room.
        Frame frame = PartFrame(app, type, offset == 0, static_cast<uint32_t>(size));
        int room = BodyRoom(app, frame.Length());
        if (room < 1)
            return DRV_UNKNOWN_RESPONSE;
        // A file of 1200 bytes with 450 and then 487 bytes of room goes as 450, 487 and a last
        // part of 263.
        bool last = room >= size - offset;
        size_t count = last ? static_cast<size_t>(size - offset) : static_cast<size_t>(room);
        if (fread(part.data(), 1, count, file.get()) != count)
            return DRV_CANT_OPEN_FILE;
        offset += static_cast<long>(count);
        // Where the last part goes as End of Body in a final PUT, its result is returned as it is,
        // with no ABORT after a failure.
        if (last && lastInEndOfBody) {
            frame.AddBlock(kObexEndOfBody, part.data(), static_cast<int>(count));
            return frame.Send(app, send, FRAME_PUT_FINAL, kPutFileTimeout, &PutReplyHandler);
        }
        frame.AddBlock(kObexBody, part.data(), static_cast<int>(count));
        result = frame.Send(app, send, FRAME_PUT, kPutFileTimeout, &PutReplyHandler);
        if (result != DRV_OK) {
            // The phone would keep an incomplete package: the put is given up.
            SendAbort(app, send);
            return result;
        }
        // Otherwise the last Body went in a plain PUT, and an empty End of Body ends the put.
        if (last)
            return SendClosingPut(app, send);
    }
    // Reached only for an empty file, which sends no PUT and returns the connect's result.
    return result;
}

DriverResult PutPackagePart(CSyncEngineApp& app, const MessageRecord* package, int* sent, const char* type, SendFrameFn send, int log,
    int lastTimeout)
{
    auto data = package ? MessageRecordData(*package) : std::nullopt;
    if (!data || !type || !sent || *sent < 0 || static_cast<size_t>(*sent) > data->size())
        return DRV_BAD_ARGUMENT;
    if (*sent == 0) {
        int connected = BEAMLIB_Connect(BEAMLIB_SERVICE_SYNCML, app.m_obexConnectionId, send, log);
        if (connected != DRV_OK)
            return connected;
    }
    Frame frame = PartFrame(app, type, *sent == 0, static_cast<uint32_t>(data->size()));
    int room = BodyRoom(app, frame.Length());
    if (room < 1)
        return DRV_UNKNOWN_RESPONSE;
    size_t remaining = data->size() - static_cast<size_t>(*sent);
    const BYTE* at = data->data() + *sent;
    // Strictly less: a remainder that exactly fills the room goes as the last part.
    if (static_cast<size_t>(room) < remaining) {
        frame.AddBlock(kObexBody, at, room);
        smprintf(log, "Adding file part %i %i", *sent, room);
        *sent += room;
        return frame.Send(app, send, FRAME_PUT, kPutPartTimeout, &PutReplyHandler);
    }
    int count = static_cast<int>(remaining);
    smprintf(log, "Adding file part %i %i", *sent, count);
    *sent += count;
    int result;
    if (app.m_policy.lastPartInEndOfBody) {
        frame.AddBlock(kObexEndOfBody, at, count);
        result = frame.Send(app, send, FRAME_PUT_FINAL, kLastPartTimeout, &PutReplyHandler);
    } else {
        frame.AddBlock(kObexBody, at, count);
        result = frame.Send(app, send, FRAME_PUT, lastTimeout, &PutReplyHandler);
        if (result == DRV_OK)
            result = SendClosingPut(app, send);
    }
    // DRV_OK tells the caller parts remain, so a finished package is told apart by DRV_EMPTY.
    return result == DRV_OK ? DRV_EMPTY : result;
}

DriverResult GetFilePart(CSyncEngineApp& app, MessageRecord* record, const char* type, SendFrameFn send)
{
    if (!record || !type)
        return DRV_BAD_ARGUMENT;
    // The loop below watches m_getFinished, which starts at 0 for each get.
    app.m_getRecord = record;
    std::memset(record->file.flags, 0, sizeof(record->file.flags));
    app.m_getFinished = 0;

    size_t typeSize = strlen(type) + 1;
    // Room for the Connection Id, the Type block and 5 more bytes, which a repeated Connection Id
    // on the ABORT uses.
    Frame first(5 + typeSize + 3 + 5);
    first.AddConnectionId(app);
    first.AddBlock(kObexType, type, static_cast<int>(typeSize));
    int result = first.Send(app, send, app.m_policy.firstGetFrame, app.m_policy.firstGetTimeout, &FirstGetReplyHandler);
    if (result == DRV_FULL) {
        if (app.m_policy.abortRepeatsConnectionId) {
            // The frame then carries Connection Id, Type and Connection Id again, sent as an
            // ABORT.
            first.AddConnectionId(app);
            first.Send(app, send, FRAME_ABORT, kAbortTimeout, &AbortReplyHandler);
        } else {
            SendAbort(app, send);
        }
    }
    // Every later GET is this same frame holding only the Connection Id.
    Frame next(5);
    next.AddConnectionId(app);
    int empty = 0;
    while (result == DRV_OK) {
        if (app.m_getFinished) {
            result = DRV_EMPTY;
            break;
        }
        // After 8 replies in a row that left file.length unchanged, the get is aborted and gives
        // DRV_UNKNOWN_RESPONSE.
        if (empty == kMaxEmptyReplies) {
            SendAbort(app, send);
            result = DRV_UNKNOWN_RESPONSE;
            break;
        }
        int32_t before = record->file.length;
        result = next.Send(app, send, FRAME_GET_FINAL, kNextGetTimeout, &NextGetReplyHandler);
        if (result == DRV_FULL)
            SendAbort(app, send);
        // Any growth of the record's length resets the count; a reply adding nothing raises it.
        empty = record->file.length == before ? empty + 1 : 0;
    }
    // A late reply finds no record to write into.
    app.m_getRecord = nullptr;
    return result;
}
