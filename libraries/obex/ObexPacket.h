#pragma once

#include "libraries/obex/ObexHeader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kivo {

// What a CONNECT and its response carry between the packet length and the headers.
struct ObexConnectFields {
    uint8_t version = 0x10;
    uint8_t flags = 0;
    uint16_t max_packet = 0;
};

// What a SETPATH request carries between the packet length and the headers.
struct ObexSetpathFields {
    uint8_t flags = 0;
    uint8_t constants = 0;
};

// One packet as it travels on the link: the operation or response code, the 2-byte big-endian
// length of the whole packet, then the body: the headers, after the connect fields in a CONNECT
// and in the response to one, and after the flags and constants in a SETPATH.
struct ObexPacket {
    static constexpr size_t prefix_size = 3;
    static constexpr size_t connect_fields_size = 4;
    static constexpr size_t setpath_fields_size = 2;

    // The code and the length put in front of a body; nothing when the packet would be longer
    // than a length field can say.
    static std::optional<std::vector<uint8_t>> frame(uint8_t code, std::span<const uint8_t> body);
    // The length that the packet at the start of the bytes declares, once its 3 first bytes are
    // there (0 before); a packet is whole when that many bytes are.
    static size_t declared_length(std::span<const uint8_t> bytes);
    // Reads a whole packet: nothing when the bytes are not exactly the length declared, that
    // length is below 3, or the connect fields are missing where expected.
    static std::optional<ObexPacket> parse(std::span<const uint8_t> bytes, bool has_connect_fields);
    // Reads a whole request, the fields of a CONNECT and of a SETPATH with it.
    static std::optional<ObexPacket> parse_request(std::span<const uint8_t> bytes);

    // Requests are the operation codes (ABORT among them), responses the codes from Continue on.
    bool is_response() const { return code >= 0x90 && code != 0xFF; }
    // Every header in order; none when one cannot be read (see ObexHeaderWalk).
    std::optional<std::vector<ObexHeader>> read_headers() const;
    // One line for a link log: the operation or response and each header decoded.
    std::string describe() const;

    uint8_t code = 0;
    std::optional<ObexConnectFields> connect;
    std::optional<ObexSetpathFields> setpath;
    // The bytes after the 3-byte prefix (fields included), and the headers alone.
    std::span<const uint8_t> body;
    std::span<const uint8_t> headers;
};

} // namespace kivo
