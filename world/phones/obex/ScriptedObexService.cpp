/*
 * Plays the phone side of OBEX sessions for tests. request records each packet, then answers from
 * the queue filled by answer_next, or else by the plain exchange rules, with GET parts cut from
 * the front object queued by serve. m_served counts how much of that front object has gone out;
 * connected, each last part and an ABORT reset it. put_bytes reads the recorded packets back to
 * rebuild what the PUTs carried.
 */
#include "world/phones/obex/ScriptedObexService.h"

#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeaderWalk.h"

#include <algorithm>

namespace kivo {

namespace {

std::vector<uint8_t> clipped_response(uint8_t code, std::span<const uint8_t> headers)
{
    // A set answer too long for one packet goes as far as a packet can carry.
    return ObexPacket::frame(code, headers.first(std::min(headers.size(), size_t { 0xFFFF } - ObexPacket::prefix_size))).value();
}

} // namespace

void ScriptedObexService::serve(std::vector<uint8_t> bytes)
{
    m_objects.push_back(std::move(bytes));
}

void ScriptedObexService::answer_next(uint8_t code, std::vector<uint8_t> headers)
{
    m_answers.push_back({ code, std::move(headers) });
}

std::vector<uint8_t> ScriptedObexService::put_bytes() const
{
    std::vector<uint8_t> bytes;
    for (auto& packet : m_requests) {
        auto parsed = ObexPacket::parse(packet, false);
        if (!parsed || (parsed->code & ~obex_final) != obex_put)
            continue;
        ObexHeaderWalk walk(parsed->headers);
        while (auto header = walk.find({ obex_body, obex_end_of_body }))
            bytes.insert(bytes.end(), header->value.begin(), header->value.end());
    }
    return bytes;
}

void ScriptedObexService::connected(uint16_t)
{
    ++m_connects;
    m_served = 0;
}

std::vector<uint8_t> ScriptedObexService::request(const ObexPacket& packet, ObexStoreAccess&)
{
    // The packet is re-framed from its code and body. One that cannot be framed is kept as an
    // empty entry, so the record still holds one entry per request.
    m_requests.push_back(ObexPacket::frame(packet.code, packet.body).value_or(std::vector<uint8_t> {}));
    if (!m_answers.empty()) {
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        return clipped_response(answer.code, answer.headers);
    }
    // ABORT is compared whole, since masking off the final bit would change its code.
    uint8_t operation = packet.code == obex_abort ? obex_abort : packet.code & ~obex_final;
    if (operation == obex_get)
        return next_part();
    // Only an object already partly sent is dropped. An ABORT before any GET part leaves the queue
    // as it is.
    if (operation == obex_abort && m_served) {
        m_objects.pop_front();
        m_served = 0;
    }
    if (operation == obex_put && !(packet.code & obex_final))
        return clipped_response(obex_continue, {});
    if (operation == obex_put || operation == obex_abort)
        return clipped_response(obex_success, {});
    return clipped_response(obex_bad_request, {});
}

std::vector<uint8_t> ScriptedObexService::next_part()
{
    if (m_objects.empty())
        return clipped_response(obex_not_found, {});
    auto& object = m_objects.front();
    // The packet's room after its prefix and the body header's own three bytes.
    size_t room = std::max<size_t>(m_max_packet, 7) - ObexPacket::prefix_size - 3;
    auto rest = std::span<const uint8_t>(object).subspan(m_served);
    ObexFrame headers;
    if (rest.size() > room) {
        headers.add(obex_body, rest.first(room));
        m_served += room;
        return clipped_response(obex_continue, headers.bytes());
    }
    headers.add(obex_end_of_body, rest);
    m_objects.pop_front();
    m_served = 0;
    return clipped_response(obex_success, headers.bytes());
}

} // namespace kivo
