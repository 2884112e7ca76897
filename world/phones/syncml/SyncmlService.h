#pragma once

#include "world/phones/obex/ObexService.h"
#include "world/phones/syncml/SyncmlSession.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivo {

// The phone's SyncML service on the OBEX Target "SYNCML-SYNC" (the SyncML OBEX binding): the
// bodies of a PUT gather into the server's package, which the phone's session answers once the PUT
// is final; the GETs then serve that answer in parts of the largest packet both sides take. A PUT
// whose package cannot be decoded gets Bad Request and changes nothing. An ABORT drops the package
// being put or the answer being served; a GET with no answer waiting gets Not Found.
class SyncmlService final : public ObexService {
public:
    explicit SyncmlService(uint16_t max_packet)
        : m_max_packet(max_packet)
    {
    }

    uint16_t max_packet() const override { return m_max_packet; }
    void connected(uint16_t device_max_packet) override;
    std::vector<uint8_t> request(const ObexPacket&, ObexStoreAccess&) override;

private:
    std::vector<uint8_t> next_part();

    uint16_t m_max_packet;
    uint16_t m_device_max_packet = 255;
    SyncmlSession m_session;
    std::vector<uint8_t> m_put;
    std::vector<uint8_t> m_answer;
    size_t m_served = 0;
    bool m_serving = false;
};

} // namespace kivo
