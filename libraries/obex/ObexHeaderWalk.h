#pragma once

#include "libraries/obex/ObexHeader.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

namespace kivo {

// Walks the headers of a packet (a reply's bytes after its 3-byte header) one by one. One-byte and
// four-byte headers are stepped over by their encoding, the others by their length field. A
// length below 3, or a header that runs past the bytes given, ends the walk as malformed: a reply
// handler then answers that it cannot read the reply, never reading past it or walking on the
// spot.
class ObexHeaderWalk {
public:
    explicit ObexHeaderWalk(std::span<const uint8_t> headers)
        : m_headers(headers)
    {
    }

    // The next header; nothing at the end of the headers or at a malformed one.
    std::optional<ObexHeader> next();
    // The next header with one of the ids, passing over the others.
    std::optional<ObexHeader> find(std::initializer_list<uint8_t> ids);

    bool malformed() const { return m_malformed; }
    // Where the next header begins.
    size_t position() const { return m_position; }

private:
    std::span<const uint8_t> m_headers;
    size_t m_position = 0;
    bool m_malformed = false;
};

} // namespace kivo
