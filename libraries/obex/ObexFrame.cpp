/*
 * Builds a header block in a growing byte vector. add() sizes each header with obex_header_size
 * and writes it in place with write_obex_header. The typed adds turn their values into the bytes
 * add() takes, so each succeeds only for an id whose encoding matches.
 */
#include "libraries/obex/ObexFrame.h"

#include "libraries/obex/ObexHeader.h"

namespace kivo {

void ObexFrame::add_connect_fields(uint16_t max_packet, uint8_t flags)
{
    // 0x10 is version 1.0. These bytes are appended without any check and come before the headers
    // only when this is called first.
    m_bytes.insert(m_bytes.end(), { 0x10, flags, static_cast<uint8_t>(max_packet >> 8), static_cast<uint8_t>(max_packet) });
}

bool ObexFrame::add(uint8_t id, std::span<const uint8_t> value)
{
    size_t size = obex_header_size(id, value.size());
    if (!size)
        return false;
    size_t at = m_bytes.size();
    // Grown before writing so write_obex_header has its room; a refused size has already returned,
    // leaving the bytes untouched.
    m_bytes.resize(at + size);
    write_obex_header(m_bytes.data() + at, id, value.data(), value.size());
    return true;
}

bool ObexFrame::add_byte(uint8_t id, uint8_t value)
{
    return add(id, std::span(&value, 1));
}

bool ObexFrame::add_number(uint8_t id, uint32_t value)
{
    const uint8_t bytes[] = { static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
        static_cast<uint8_t>(value) };
    // 0x01020304 goes as 01 02 03 04. This is refused unless the id is a four-byte one.
    return add(id, bytes);
}

bool ObexFrame::add_unicode(uint8_t id, std::u16string_view text)
{
    std::vector<uint8_t> value;
    value.reserve(text.size() * 2 + 2);
    for (char16_t unit : text) {
        value.push_back(static_cast<uint8_t>(unit >> 8));
        value.push_back(static_cast<uint8_t>(unit));
    }
    // u"ab" becomes 00 61 00 62 00 00, a 6-byte value in a 9-byte header.
    value.insert(value.end(), { 0, 0 });
    return add(id, value);
}

bool ObexFrame::add_text(uint8_t id, std::string_view text)
{
    std::vector<uint8_t> value(text.begin(), text.end());
    value.push_back(0);
    return add(id, value);
}

} // namespace kivo
