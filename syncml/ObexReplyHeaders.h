#pragma once

// The OBEX codes and header ids the plug-in writes and reads, and its reading of a reply's
// headers. Beamlib builds headers but reads none, so the plug-in walks its replies itself.

#include "platform/include/platform.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Header ids.
inline constexpr BYTE kObexCount = 0xC0;
inline constexpr BYTE kObexLength = 0xC3;
inline constexpr BYTE kObexConnectionId = 0xCB;
inline constexpr BYTE kObexType = 0x42;
inline constexpr BYTE kObexBody = 0x48;
inline constexpr BYTE kObexEndOfBody = 0x49;

// Response codes (with the final bit).
inline constexpr BYTE kObexContinue = 0x90;
inline constexpr BYTE kObexSuccess = 0xA0;
inline constexpr BYTE kObexBadRequest = 0xC0;
inline constexpr BYTE kObexForbidden = 0xC3;
inline constexpr BYTE kObexNotFound = 0xC4;

// One header of a reply: its id and its value (after the id, and the length where it has one).
struct ObexReplyHeader {
    BYTE id = 0;
    std::span<const BYTE> value;

    // A four-byte value, big-endian (Length, Count); 0 for a header of another encoding.
    uint32_t Number() const;
};

// Walks a reply's headers (its bytes after the 3-byte response head) one by one. The top two bits
// of an id say how its value is carried: text and byte sequences behind a 2-byte big-endian length
// that counts the 3 bytes of id and length, one-byte and four-byte values right after the id. A
// length below 3, or a header that runs past the bytes given, ends the walk as malformed: the
// handler then answers that it cannot read the reply, never reading past it or walking on the spot.
class ObexReplyHeaders {
public:
    explicit ObexReplyHeaders(std::span<const BYTE> headers)
        : m_headers(headers)
    {
    }

    // The next header; nothing at the end of the headers or at a malformed one.
    std::optional<ObexReplyHeader> Next();
    bool Malformed() const { return m_malformed; }
    // Where the next header begins.
    size_t Position() const { return m_position; }

private:
    std::span<const BYTE> m_headers;
    size_t m_position = 0;
    bool m_malformed = false;
};
