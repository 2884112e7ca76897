/*
 * Reads a span of headers one header at a time, keeping a cursor and a malformed flag that stays
 * set once raised. next reads the id, sizes the header by its encoding (a fixed 2 or 5 bytes, or
 * the big-endian length in bytes 1 and 2), checks that size against the bytes left, and only then
 * advances. find calls next until an id matches.
 */
#include "libraries/obex/ObexHeaderWalk.h"

#include <algorithm>

namespace kivo {

std::optional<ObexHeader> ObexHeaderWalk::next()
{
    if (m_malformed || m_position >= m_headers.size())
        return std::nullopt;
    size_t left = m_headers.size() - m_position;
    const uint8_t* at = m_headers.data() + m_position;
    ObexHeader header;
    header.id = at[0];
    header.offset = m_position;
    size_t value_offset = 1;
    switch (obex_encoding(header.id)) {
    case ObexEncoding::OneByte:
        header.size = 2;
        break;
    case ObexEncoding::FourBytes:
        header.size = 5;
        break;
    case ObexEncoding::UnicodeText:
    case ObexEncoding::ByteSequence:
        if (left < 3) {
            m_malformed = true;
            return std::nullopt;
        }
        header.size = (size_t(at[1]) << 8) | at[2];
        value_offset = 3;
        // A counted length below 3 would not cover its own id and length bytes, and a length of 0
        // would leave m_position where it is forever.
        if (header.size < 3) {
            m_malformed = true;
            return std::nullopt;
        }
        break;
    }
    if (header.size > left) {
        m_malformed = true;
        return std::nullopt;
    }
    // The value skips the id, and the length field too for counted headers: 48 00 06 'a' 'b' 'c'
    // gives size 6, value offset 3 and a 3-byte value.
    header.value = m_headers.subspan(m_position + value_offset, header.size - value_offset);
    m_position += header.size;
    return header;
}

std::optional<ObexHeader> ObexHeaderWalk::find(std::initializer_list<uint8_t> ids)
{
    while (auto header = next()) {
        if (std::find(ids.begin(), ids.end(), header->id) != ids.end())
            return header;
    }
    return std::nullopt;
}

} // namespace kivo
