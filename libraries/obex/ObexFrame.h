#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kivo {

// The header block of one request or response, built header by header in the encoding of each id
// (the bytes the manager's send takes, or a packet's body without its code and length). Each add
// answers false, adding nothing, when the value does not fit the id's encoding.
class ObexFrame {
public:
    // The fields a CONNECT and its response carry before their headers: version 1.0, the flags
    // and the largest packet the sender takes, big-endian.
    void add_connect_fields(uint16_t max_packet, uint8_t flags = 0);

    bool add(uint8_t id, std::span<const uint8_t> value);
    bool add_byte(uint8_t id, uint8_t value);
    // A four-byte header with the value big-endian (Length, Count).
    bool add_number(uint8_t id, uint32_t value);
    // A Unicode text header (Name, Description): UTF-16 high byte first, with its zero unit.
    bool add_unicode(uint8_t id, std::u16string_view text);
    // An 8-bit text with its zero byte (Type); Target and Who go without, through add().
    bool add_text(uint8_t id, std::string_view text);

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace kivo
