#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kivo {

// The OBEX ids the phone family writes and reads: headers, then operations and responses.
inline constexpr uint8_t obex_name = 0x01;
inline constexpr uint8_t obex_description = 0x05;
inline constexpr uint8_t obex_type = 0x42;
inline constexpr uint8_t obex_time = 0x44;
inline constexpr uint8_t obex_target = 0x46;
inline constexpr uint8_t obex_body = 0x48;
inline constexpr uint8_t obex_end_of_body = 0x49;
inline constexpr uint8_t obex_who = 0x4A;
inline constexpr uint8_t obex_application_parameters = 0x4C;
inline constexpr uint8_t obex_count = 0xC0;
inline constexpr uint8_t obex_length = 0xC3;
inline constexpr uint8_t obex_connection_id = 0xCB;

// The final bit of an operation code.
inline constexpr uint8_t obex_final = 0x80;
inline constexpr uint8_t obex_connect = 0x80;
inline constexpr uint8_t obex_disconnect = 0x81;
inline constexpr uint8_t obex_put = 0x02;
inline constexpr uint8_t obex_get = 0x03;
inline constexpr uint8_t obex_setpath = 0x85;
inline constexpr uint8_t obex_abort = 0xFF;

inline constexpr uint8_t obex_continue = 0x90;
inline constexpr uint8_t obex_success = 0xA0;
inline constexpr uint8_t obex_bad_request = 0xC0;
inline constexpr uint8_t obex_forbidden = 0xC3;
inline constexpr uint8_t obex_not_found = 0xC4;
inline constexpr uint8_t obex_service_unavailable = 0xD3;
inline constexpr uint8_t obex_database_full = 0xE0;

// How a header's value is carried, named by the top two bits of its id: text and byte sequences
// with a 2-byte big-endian length that counts the 3 bytes of id and length, the other two as a
// value of fixed size right after the id.
enum class ObexEncoding {
    UnicodeText,
    ByteSequence,
    OneByte,
    FourBytes,
};

constexpr ObexEncoding obex_encoding(uint8_t id)
{
    return static_cast<ObexEncoding>(id >> 6);
}

// The largest value a counted header carries: its length field counts the 3 header bytes too.
inline constexpr size_t obex_max_counted_value = 0xFFFF - 3;

// The bytes one header with a value of `value_size` bytes takes; 0 when the value does not fit the
// id's encoding (a fixed-size header whose value is not of that size, a counted one too long).
size_t obex_header_size(uint8_t id, size_t value_size);

// Writes one header at `out`, which has room for obex_header_size() bytes; answers the bytes
// written, 0 (writing nothing) when the value does not fit the id's encoding.
size_t write_obex_header(uint8_t* out, uint8_t id, const uint8_t* value, size_t value_size);

// One header as read from a packet: its id and the value after the id (and length).
struct ObexHeader {
    uint8_t id = 0;
    std::span<const uint8_t> value;
    // Where the header's id lies in the headers read, and the bytes the whole header takes.
    size_t offset = 0;
    size_t size = 0;

    // A fixed-size value, big-endian; 0 for other encodings.
    uint32_t number() const;
    // A Unicode text value (UTF-16 with the high byte first) in host order, up to its zero unit.
    std::u16string unicode_text() const;
    // A byte-sequence value up to its first zero byte (Type, Target, Who).
    std::string_view byte_text() const;
};

} // namespace kivo
