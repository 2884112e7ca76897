/*
 * Carries SyncML packages over OBEX. Body headers from PUT packets gather in m_put until the final
 * packet, when the whole package goes to m_session and its answer is kept in m_answer. Later GETs
 * send that answer in parts sized by the smaller of the configured and device maxima, with
 * m_served counting what has gone. ABORT drops both the incoming and the outgoing package.
 */
#include "world/phones/syncml/SyncmlService.h"

#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeaderWalk.h"
#include "world/phones/obex/ObexServer.h"

#include <algorithm>
#include <utility>

namespace kivo {

namespace {

// A server package the phone takes at most; the plug-ins' packages are a fraction of it.
constexpr size_t max_package = 1 << 20;

// A response packet; nothing when the headers cannot fit one.
std::vector<uint8_t> response_or_empty(uint8_t code, const ObexFrame& headers = {})
{
    return ObexPacket::frame(code, headers.bytes()).value_or(std::vector<uint8_t> {});
}

} // namespace

void SyncmlService::connected(uint16_t device_max_packet)
{
    // The device maximum is raised to OBEX's 255-byte minimum so every part has room for body
    // bytes. A new connection also drops a half-received package.
    m_device_max_packet = std::max<uint16_t>(device_max_packet, 255);
    m_put.clear();
}

std::vector<uint8_t> SyncmlService::request(const ObexPacket& packet, ObexStoreAccess& store)
{
    // Read again on every request, so a settings change applies from the next part.
    m_max_packet = store.data.syncml.settings.max_packet;
    if (packet.code == obex_abort) {
        m_put.clear();
        m_answer.clear();
        m_serving = false;
        return response_or_empty(obex_success);
    }
    uint8_t operation = packet.code & ~obex_final;
    if (operation == obex_get)
        return next_part();
    if (operation != obex_put)
        return response_or_empty(obex_bad_request);
    ObexHeaderWalk walk(packet.headers);
    while (auto header = walk.find({ obex_body, obex_end_of_body }))
        m_put.insert(m_put.end(), header->value.begin(), header->value.end());
    // A malformed header or a package over 1 MiB drops everything gathered so far and answers Bad
    // Request.
    if (walk.malformed() || m_put.size() > max_package) {
        m_put.clear();
        return response_or_empty(obex_bad_request);
    }
    if (!(packet.code & obex_final))
        return response_or_empty(obex_continue);
    auto package = std::exchange(m_put, {});
    auto answer = m_session.answer(package, store.data, store.now);
    if (!answer)
        return response_or_empty(obex_bad_request);
    // The flags are ORed so that an earlier change in the same exchange is not lost.
    store.data_changed = store.data_changed || answer->data_changed;
    m_answer = std::move(answer->package);
    m_served = 0;
    m_serving = true;
    return response_or_empty(obex_success);
}

std::vector<uint8_t> SyncmlService::next_part()
{
    if (!m_serving)
        return response_or_empty(obex_not_found);
    // Room in a packet after its prefix and the body header's own three bytes.
    size_t room = std::min(m_max_packet, m_device_max_packet) - ObexPacket::prefix_size - 3;
    auto rest = std::span<const uint8_t>(m_answer).subspan(m_served);
    ObexFrame headers;
    if (rest.size() > room) {
        headers.add(obex_body, rest.first(room));
        m_served += room;
        return response_or_empty(obex_continue, headers);
    }
    headers.add(obex_end_of_body, rest);
    m_serving = false;
    m_answer.clear();
    return response_or_empty(obex_success, headers);
}

} // namespace kivo
