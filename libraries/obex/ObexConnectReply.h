#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kivo {

// What the answer to a CONNECT says, read from what follows its response code and length (the
// bytes a reply handler gets): the connect fields, then the headers.
struct ObexConnectReply {
    // The largest packet the phone takes.
    uint16_t max_packet = 0;
    // The Connection Id's four bytes as sent; none when the phone gave none (it opened its default
    // service).
    std::optional<std::array<uint8_t, 4>> connection_id;
    // The service a Who header names, when there is one.
    std::optional<std::string> who;

    // Whether a response code says the phone cannot serve the CONNECT (Bad Request, Forbidden,
    // Service Unavailable), rather than answering something else.
    static bool refused(uint8_t code);
    // None without the connect fields, or with a header the walk cannot read.
    static std::optional<ObexConnectReply> read(std::span<const uint8_t> bytes);
};

} // namespace kivo
