// The plain OBEX session with a Sharp handset's object store, and the header builders the Sharp
// module puts its requests together with.

#include "libraries/edgekit/Edgekit.h"
#include "libraries/obex/ObexConnectReply.h"
#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeader.h"
#include "libraries/zolcommon/ZolCommon.h"
#include "libraries/zolcommon/ZolText.h"
#include "platform/include/program_services.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Passed to send as the timeout of both the CONNECT and the DISCONNECT.
constexpr int timeout_session = 8;

// Holds the session between SHARPOBEX_Connect and SHARPOBEX_Disconnect. ConnectReplyHandler fills
// it while send is still running, and connected becomes true only after Connect has checked that
// fill.
struct ObexSession {
    bool connected = false;
    // Stays all zeros when the reply carries no Connection Id, and has_connection_id reads all
    // zeros as none.
    BYTE connectionId[4] = {};
    int maxPacket = 0;
    // What the handler of the request under way read.
    bool answered = false;
};
kivo::ProcessLocal<ObexSession> s_session;

bool has_connection_id(const ObexSession& session)
{
    static constexpr BYTE none[4] = {};
    return std::memcmp(session.connectionId, none, sizeof(none)) != 0;
}

// ObexConnectReply::refused sorts a non-success code into DRV_NOT_SUPPORTED or
// DRV_UNKNOWN_RESPONSE. A success reply that cannot be read leaves the session as Connect cleared
// it.
int ConnectReplyHandler(ReplyMessage reply)
{
    if (reply.type != kivo::obex_success)
        return kivo::ObexConnectReply::refused(static_cast<uint8_t>(reply.type)) ? DRV_NOT_SUPPORTED : DRV_UNKNOWN_RESPONSE;
    auto read = kivo::ObexConnectReply::read(ReplyBytes(reply));
    if (!read)
        return DRV_UNKNOWN_RESPONSE;
    ObexSession& session = *s_session;
    // Every field is reset first, so an id from an earlier connection cannot outlive a reply that
    // gives none.
    session = {};
    session.maxPacket = read->max_packet;
    if (read->connection_id)
        std::copy(read->connection_id->begin(), read->connection_id->end(), session.connectionId);
    // Lets Connect tell a parsed reply apart from a send that returned DRV_OK without this handler
    // succeeding.
    session.answered = true;
    return DRV_OK;
}

int DisconnectReplyHandler(ReplyMessage reply)
{
    switch (reply.type) {
    case kivo::obex_success:
        return DRV_OK;
    case kivo::obex_bad_request:
        return DRV_NOT_SUPPORTED;
    }
    return DRV_UNKNOWN_RESPONSE;
}

} // namespace

// Forgets any session without sending a DISCONNECT. Both arguments are unused.
int SHARPOBEX_Initialise(int, int)
{
    *s_session = {};
    return DRV_OK;
}

// Sends exactly length bytes of fields as the CONNECT body, so at least the four fixed bytes are
// required. connectionId is written only on success.
int SHARPOBEX_Connect(const BYTE* fields, int length, int, BYTE* connectionId, SendFrameFn send, int log)
{
    if (!fields || length < 4 || !connectionId || !send)
        return DRV_BAD_ARGUMENT;
    static const ReplyTable table = MakeObexReplyTable();
    *s_session = {};
    int result = send(fields, length, FRAME_CONNECT, timeout_session, FRAME_FLAG_OBEX, 0, &table, ConnectReplyHandler);
    if (result == DRV_OK && !s_session->answered)
        result = DRV_UNKNOWN_RESPONSE;
    if (result != DRV_OK) {
        *s_session = {};
        return result;
    }
    s_session->connected = true;
    std::memcpy(connectionId, s_session->connectionId, sizeof(s_session->connectionId));
    smprintf(log, "OBEX connected, packets of %d\n", s_session->maxPacket);
    return DRV_OK;
}

int SHARPOBEX_Disconnect(int, SendFrameFn send, int log)
{
    if (!s_session->connected)
        return DRV_OK;
    // The Connection Id names the session when the phone gave one; without it the DISCONNECT goes
    // without headers.
    ObexSession session = std::exchange(*s_session, {});
    kivo::ObexFrame frame;
    if (has_connection_id(session))
        frame.add(kivo::obex_connection_id, session.connectionId);
    static const ReplyTable table = MakeObexReplyTable();
    int result = send(frame.bytes().data(), static_cast<int>(frame.size()), FRAME_DISCONNECT, timeout_session, FRAME_FLAG_OBEX, 0, &table,
        DisconnectReplyHandler);
    smprintf(log, "OBEX disconnected: %d\n", result);
    return result;
}

// The value length is two bytes per unit plus a two-byte terminator: "pb" gives 2 * (2 + 1) = 6.
DriverResult OBEXHEADER_Name(BYTE* frame, int* length, const unsigned char* name)
{
    if (!name)
        return DRV_BAD_ARGUMENT;
    return OBEXAddBlock(frame, length, kivo::obex_name, name, static_cast<int>(2 * (kivo::zol::unicode_units(name) + 1)));
}

// Written big-endian: 0x01020304 becomes 01 02 03 04.
DriverResult OBEXHEADER_Length(BYTE* frame, int* length, int value)
{
    const BYTE bytes[4] = { static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value) };
    return OBEXAddBlock(frame, length, kivo::obex_length, bytes, sizeof(bytes));
}
