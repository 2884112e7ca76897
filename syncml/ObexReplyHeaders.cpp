/*
 * Walks a reply's headers: Next reads an id's top two bits to find its header's size, checks that
 * it fits the bytes left, and moves on; Number reads a four-byte value.
 */
#include "syncml/ObexReplyHeaders.h"

uint32_t ObexReplyHeader::Number() const
{
    if (value.size() != 4)
        return 0;
    return uint32_t(value[0]) << 24 | uint32_t(value[1]) << 16 | uint32_t(value[2]) << 8 | value[3];
}

std::optional<ObexReplyHeader> ObexReplyHeaders::Next()
{
    if (m_malformed || m_position >= m_headers.size())
        return std::nullopt;
    std::span<const BYTE> rest = m_headers.subspan(m_position);
    size_t head = 1;
    size_t size = 0;
    switch (rest[0] >> 6) {
    case 0: // Unicode text
    case 1: // byte sequence
        head = 3;
        // With fewer than 3 bytes left the size is 0, below head, so the header counts as
        // malformed.
        size = rest.size() >= 3 ? size_t(rest[1]) << 8 | rest[2] : 0;
        break;
    case 2:
        size = 2;
        break;
    default:
        size = 5;
        break;
    }
    if (size < head || size > rest.size()) {
        m_malformed = true;
        return std::nullopt;
    }
    m_position += size;
    return ObexReplyHeader { rest[0], rest.subspan(head, size - head) };
}
