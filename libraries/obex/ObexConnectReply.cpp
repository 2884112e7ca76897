/*
 * Reads a CONNECT response: the packet size from its fields, then the first Connection Id and
 * first Who found while walking the headers. If the walk meets a header it cannot read, the whole
 * reply is refused. refused() picks out the response codes meaning the phone will not serve the
 * connection.
 */
#include "libraries/obex/ObexConnectReply.h"

#include "libraries/obex/ObexHeaderWalk.h"
#include "libraries/obex/ObexPacket.h"

#include <algorithm>

namespace kivo {

bool ObexConnectReply::refused(uint8_t code)
{
    return code == obex_bad_request || code == obex_forbidden || code == obex_service_unavailable;
}

std::optional<ObexConnectReply> ObexConnectReply::read(std::span<const uint8_t> bytes)
{
    if (bytes.size() < ObexPacket::connect_fields_size)
        return std::nullopt;
    ObexConnectReply reply;
    // Bytes 0 and 1 (version and flags) are skipped. Bytes 2–3 give the size big-endian, so 0x10
    // 0x00 0x20 0x00 gives 8192.
    reply.max_packet = static_cast<uint16_t>(bytes[2] << 8 | bytes[3]);
    ObexHeaderWalk walk(bytes.subspan(ObexPacket::connect_fields_size));
    while (auto header = walk.next()) {
        // The !reply checks keep the first of each header; later duplicates are ignored.
        if (header->id == obex_connection_id && !reply.connection_id) {
            reply.connection_id.emplace();
            std::copy(header->value.begin(), header->value.end(), reply.connection_id->begin());
        } else if (header->id == obex_who && !reply.who) {
            reply.who = std::string(header->byte_text());
        }
    }
    // Checked after the loop, so headers read before an unreadable one are dropped along with it.
    if (walk.malformed())
        return std::nullopt;
    return reply;
}

} // namespace kivo
