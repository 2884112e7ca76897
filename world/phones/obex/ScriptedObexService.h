#pragma once

#include "world/phones/obex/ObexService.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace kivo {

// An OBEX service whose answers a test sets. It keeps every request packet of its sessions whole,
// and answers each with the next answer set (a response code with its headers exactly as given);
// a request with none set gets the answer of a plain object exchange: Continue to a PUT packet that
// is not final, Success to a final one and to an ABORT, and to each GET, final or not, the next part
// of the object it was given to serve: Continue with a Body while more remains, Success with an End
// of Body for the last, each response at most the set maximum packet long. A GET with no object to
// serve gets Not Found. An ABORT drops the object being served.
class ScriptedObexService final : public ObexService {
public:
    explicit ScriptedObexService(uint16_t max_packet = 1024)
        : m_max_packet(max_packet)
    {
    }

    // Also what the phone's CONNECT answer gives; 0 and other values below OBEX's minimum are
    // given as set, to try a device against them.
    void set_max_packet(uint16_t max_packet) { m_max_packet = max_packet; }
    // An object for the next GET that finds none under way.
    void serve(std::vector<uint8_t> bytes);
    void answer_next(uint8_t code, std::vector<uint8_t> headers = {});

    const std::vector<std::vector<uint8_t>>& requests() const { return m_requests; }
    size_t connects() const { return m_connects; }
    // The bytes of every Body and End of Body header of the PUT packets, in order.
    std::vector<uint8_t> put_bytes() const;

    uint16_t max_packet() const override { return m_max_packet; }
    void connected(uint16_t device_max_packet) override;
    std::vector<uint8_t> request(const ObexPacket&, ObexStoreAccess&) override;

private:
    struct Answer {
        uint8_t code = 0;
        std::vector<uint8_t> headers;
    };

    std::vector<uint8_t> next_part();

    uint16_t m_max_packet;
    std::deque<std::vector<uint8_t>> m_objects;
    // Bytes of the front object already sent.
    size_t m_served = 0;
    std::deque<Answer> m_answers;
    std::vector<std::vector<uint8_t>> m_requests;
    size_t m_connects = 0;
};

} // namespace kivo
