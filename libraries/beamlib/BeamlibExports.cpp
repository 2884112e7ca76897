#include "libraries/beamlib/Beamlib.h"

#include "libraries/obex/ObexConnectReply.h"
#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeader.h"
#include "platform/include/program_services.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view syncml_target = "SYNCML-SYNC";
// The largest packet we take from the phone; the manager collects replies of any size.
constexpr uint16_t our_max_packet = 0x2000;
constexpr int connect_timeout = 8;

// What the reply handler read from the phone's answer to the CONNECT under way in this process.
struct ConnectReply {
    bool answered = false;
    BYTE connectionId[4] = {};
    int32_t maxPacket = 0;
};
kivo::ProcessLocal<ConnectReply> s_reply;

int ConnectReplyHandler(ReplyMessage reply)
{
    if (reply.type != kivo::obex_success)
        return kivo::ObexConnectReply::refused(static_cast<uint8_t>(reply.type)) ? DRV_NOT_SUPPORTED : DRV_UNKNOWN_RESPONSE;
    auto read = kivo::ObexConnectReply::read(ReplyBytes(reply));
    // Without a Connection Id the phone has opened its default service, not SyncML's.
    if (!read || !read->connection_id || (read->who && *read->who != syncml_target))
        return DRV_UNKNOWN_RESPONSE;
    ConnectReply& kept = *s_reply;
    kept.answered = true;
    std::copy(read->connection_id->begin(), read->connection_id->end(), kept.connectionId);
    kept.maxPacket = read->max_packet;
    return DRV_OK;
}

} // namespace

DriverResult BEAMLIB_Initialise(int)
{
    // Every frame goes through the manager's send callback: there is no link of our own to set up.
    return DRV_OK;
}

DriverResult BEAMLIB_Connect(int service, void* connectionState, SendFrameFn send, int)
{
    if (service != BEAMLIB_SERVICE_SYNCML || !connectionState || !send)
        return DRV_BAD_ARGUMENT;
    kivo::ObexFrame frame;
    frame.add_connect_fields(our_max_packet);
    frame.add(kivo::obex_target, std::span(reinterpret_cast<const uint8_t*>(syncml_target.data()), syncml_target.size()));
    static const ReplyTable table = MakeObexReplyTable();
    *s_reply = {};
    int result = send(frame.bytes().data(), static_cast<int>(frame.size()), FRAME_CONNECT, connect_timeout, FRAME_FLAG_OBEX, 0, &table,
        &ConnectReplyHandler);
    if (result != DRV_OK)
        return result;
    // A send that answers 1 without a reply read leaves nothing to keep.
    if (!s_reply->answered)
        return DRV_UNKNOWN_RESPONSE;
    BeamlibConnection connection;
    std::memcpy(connection.connectionId, s_reply->connectionId, sizeof(connection.connectionId));
    connection.maxPacket = s_reply->maxPacket;
    std::memcpy(connectionState, &connection, sizeof(connection));
    return DRV_OK;
}
