/*
 * Sizes, writes and reads single OBEX headers by the encoding that the id's top two bits select.
 * obex_header_size alone decides whether a value fits, write_obex_header consults it before
 * writing anything, and the ObexHeader readers interpret a value already cut from a packet.
 */
#include "libraries/obex/ObexHeader.h"

#include <algorithm>
#include <cstring>

namespace kivo {

size_t obex_header_size(uint8_t id, size_t value_size)
{
    switch (obex_encoding(id)) {
    case ObexEncoding::OneByte:
        // One-byte headers take id plus value, 2 bytes; four-byte ones 5.
        return value_size == 1 ? 2 : 0;
    case ObexEncoding::FourBytes:
        return value_size == 4 ? 5 : 0;
    case ObexEncoding::UnicodeText:
    case ObexEncoding::ByteSequence:
        break;
    }
    // A counted header adds 3 bytes. The largest value, 0xFFFC, makes 0xFFFF, the most the length
    // field holds; a 6-byte Name value makes 9.
    return value_size <= obex_max_counted_value ? value_size + 3 : 0;
}

size_t write_obex_header(uint8_t* out, uint8_t id, const uint8_t* value, size_t value_size)
{
    size_t size = obex_header_size(id, value_size);
    if (!size)
        return 0;
    *out++ = id;
    auto encoding = obex_encoding(id);
    // The length written is the whole header size, not the value's.
    if (encoding == ObexEncoding::UnicodeText || encoding == ObexEncoding::ByteSequence) {
        *out++ = static_cast<uint8_t>(size >> 8);
        *out++ = static_cast<uint8_t>(size);
    }
    // Skipping the copy lets an empty Body or End of Body pass a null value.
    if (value_size)
        std::memcpy(out, value, value_size);
    return size;
}

uint32_t ObexHeader::number() const
{
    switch (obex_encoding(id)) {
    case ObexEncoding::OneByte:
        // A value of the wrong size gives 0, as the counted encodings do, so 0 alone does not show
        // which case applied.
        return value.size() == 1 ? value[0] : 0;
    case ObexEncoding::FourBytes:
        return value.size() == 4 ? (uint32_t(value[0]) << 24) | (uint32_t(value[1]) << 16) | (uint32_t(value[2]) << 8) | value[3] : 0;
    case ObexEncoding::UnicodeText:
    case ObexEncoding::ByteSequence:
        break;
    }
    return 0;
}

std::u16string ObexHeader::unicode_text() const
{
    std::u16string text;
    // i + 1 < size drops a trailing odd byte.
    for (size_t i = 0; i + 1 < value.size(); i += 2) {
        char16_t unit = static_cast<char16_t>((value[i] << 8) | value[i + 1]);
        // Stops at the first zero unit; anything after it is not returned.
        if (!unit)
            break;
        text += unit;
    }
    return text;
}

std::string_view ObexHeader::byte_text() const
{
    // Without a zero byte the whole value is the text.
    auto end = std::find(value.begin(), value.end(), 0);
    return { reinterpret_cast<const char*>(value.data()), static_cast<size_t>(end - value.begin()) };
}

} // namespace kivo
