/*
 * Frames, parses and logs whole packets. frame puts the code and the big-endian total length in
 * front of a body. declared_length reads that length from a stream, so a caller can tell when a
 * packet is whole. parse accepts only bytes of exactly that length and splits off the connect
 * fields, and parse_request also splits off the SETPATH fields. read_headers and describe each run
 * an ObexHeaderWalk over the headers span, which, like body, points into the caller's bytes; those
 * bytes must outlive the packet.
 */
#include "libraries/obex/ObexPacket.h"

#include "libraries/obex/ObexHeaderWalk.h"
#include "platform/include/kernel/WideText.h"

#include <cstdio>

namespace kivo {

namespace {

std::string hex_byte(uint8_t byte)
{
    // Five chars hold "0x", two hex digits and the terminating zero, so 0x5 prints as "0x05".
    char text[5];
    std::snprintf(text, sizeof(text), "0x%02X", byte);
    return text;
}

std::string code_name(uint8_t code)
{
    // Named codes are matched first, so 0xFF reads as ABORT and is never labelled a response; any
    // other code from 0x90 on is a response and any below it an operation, e.g. 0xC5 gives
    // "response 0xC5".
    switch (code) {
    case 0x80:
        return "CONNECT";
    case 0x81:
        return "DISCONNECT";
    case 0x02:
        return "PUT";
    case 0x82:
        return "PUT final";
    case 0x03:
        return "GET";
    case 0x83:
        return "GET final";
    case 0x85:
        return "SETPATH";
    case 0xFF:
        return "ABORT";
    case 0x90:
        return "Continue";
    case 0xA0:
        return "Success";
    case 0xC0:
        return "Bad Request";
    case 0xC1:
        return "Unauthorized";
    case 0xC3:
        return "Forbidden";
    case 0xC4:
        return "Not Found";
    case 0xD3:
        return "Service Unavailable";
    case 0xE0:
        return "Database Full";
    case 0xE1:
        return "Database Locked";
    default:
        return (code >= 0x90 ? "response " : "operation ") + hex_byte(code);
    }
}

const char* header_name(uint8_t id)
{
    // Null for ids without a name here, so describe_header falls back to the hex id.
    switch (id) {
    case obex_name:
        return "Name";
    case obex_description:
        return "Description";
    case obex_type:
        return "Type";
    case obex_time:
        return "Time";
    case obex_target:
        return "Target";
    case obex_body:
        return "Body";
    case obex_end_of_body:
        return "End-of-Body";
    case obex_who:
        return "Who";
    case obex_application_parameters:
        return "App-Parameters";
    case obex_count:
        return "Count";
    case obex_length:
        return "Length";
    case obex_connection_id:
        return "Connection-Id";
    default:
        return nullptr;
    }
}

std::string describe_header(const ObexHeader& header)
{
    const char* name = header_name(header.id);
    std::string text = name ? name : hex_byte(header.id);
    // Ids whose form is fixed here come first: Body ids show only their size, and Type, Target and
    // Who show their bytes as text.
    switch (header.id) {
    case obex_body:
    case obex_end_of_body:
        return text + " " + std::to_string(header.value.size()) + " bytes";
    case obex_type:
    case obex_target:
    case obex_who:
        return text + " \"" + std::string(header.byte_text()) + "\"";
    default:
        break;
    }
    // Every other id is shown by its encoding: Unicode text as UTF-8, one- and four-byte values as
    // numbers, and byte sequences fall through to the hex dump below.
    switch (obex_encoding(header.id)) {
    case ObexEncoding::UnicodeText:
        return text + " \"" + to_utf8(header.unicode_text()) + "\"";
    case ObexEncoding::OneByte:
    case ObexEncoding::FourBytes:
        return text + " " + std::to_string(header.number());
    case ObexEncoding::ByteSequence:
        break;
    }
    // Binary values shown in hex, the first 16 bytes of them.
    constexpr size_t shown = 16;
    for (size_t i = 0; i < header.value.size() && i < shown; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof(byte), " %02X", header.value[i]);
        text += byte;
    }
    // A 20-byte value shows its first 16 bytes in hex, then " ...".
    if (header.value.size() > shown)
        text += " ...";
    return text;
}

} // namespace

std::optional<std::vector<uint8_t>> ObexPacket::frame(uint8_t code, std::span<const uint8_t> body)
{
    // The length counts the 3 prefix bytes as well: a 5-byte body gives 8 (00 08). The largest
    // body that fits is 0xFFFC bytes, since 0xFFFC + 3 = 0xFFFF.
    size_t length = prefix_size + body.size();
    if (length > 0xFFFF)
        return std::nullopt;
    std::vector<uint8_t> packet { code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length) };
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

size_t ObexPacket::declared_length(std::span<const uint8_t> bytes)
{
    // Zero until the code and both length bytes have arrived; 90 01 02 declares 0x102 = 258 bytes.
    if (bytes.size() < prefix_size)
        return 0;
    return (size_t(bytes[1]) << 8) | bytes[2];
}

std::optional<ObexPacket> ObexPacket::parse(std::span<const uint8_t> bytes, bool has_connect_fields)
{
    size_t length = declared_length(bytes);
    // The bound of 3 also rejects the 0 returned for input shorter than the prefix, and the
    // equality test refuses trailing bytes as well as missing ones.
    if (length < prefix_size || length != bytes.size())
        return std::nullopt;
    ObexPacket packet;
    packet.code = bytes[0];
    packet.body = bytes.subspan(prefix_size);
    // Without connect fields, the headers are the whole body.
    packet.headers = packet.body;
    if (has_connect_fields) {
        if (packet.body.size() < connect_fields_size)
            return std::nullopt;
        // Max packet is big-endian: 03 20 gives 800.
        packet.connect = ObexConnectFields { packet.body[0], packet.body[1], static_cast<uint16_t>((packet.body[2] << 8) | packet.body[3]) };
        packet.headers = packet.body.subspan(connect_fields_size);
    }
    return packet;
}

std::optional<ObexPacket> ObexPacket::parse_request(std::span<const uint8_t> bytes)
{
    // Only the request's code says whether connect fields follow. Empty input is passed on for
    // parse to refuse.
    bool connect = !bytes.empty() && bytes[0] == obex_connect;
    auto packet = parse(bytes, connect);
    // Failed parses and requests other than SETPATH go back just as parse gave them.
    if (!packet || packet->code != obex_setpath)
        return packet;
    // A SETPATH must carry its flags byte and constants byte before any header.
    if (packet->body.size() < setpath_fields_size)
        return std::nullopt;
    packet->setpath = ObexSetpathFields { packet->body[0], packet->body[1] };
    packet->headers = packet->body.subspan(setpath_fields_size);
    return packet;
}

std::optional<std::vector<ObexHeader>> ObexPacket::read_headers() const
{
    std::vector<ObexHeader> all;
    ObexHeaderWalk walk(headers);
    while (auto header = walk.next())
        all.push_back(*header);
    // A malformed header throws away the headers read before it as well, so a caller gets all of
    // them or none.
    if (walk.malformed())
        return std::nullopt;
    return all;
}

std::string ObexPacket::describe() const
{
    std::string text = code_name(code);
    if (connect) {
        // The version byte is split into nibbles, so 0x10 reads as 1.0.
        text += " version " + std::to_string(connect->version >> 4) + "." + std::to_string(connect->version & 0x0F) + ", flags "
            + std::to_string(connect->flags) + ", max packet " + std::to_string(connect->max_packet);
    }
    if (setpath)
        text += " flags " + std::to_string(setpath->flags) + ", constants " + std::to_string(setpath->constants);
    // The first header follows ": " and the rest follow ", ". A malformed header is reported with
    // the same separator and the walk's position, counted from the start of the headers span.
    const char* separator = ": ";
    ObexHeaderWalk walk(headers);
    while (auto header = walk.next()) {
        text += separator + describe_header(*header);
        separator = ", ";
    }
    if (walk.malformed())
        text.append(separator).append("malformed headers at byte ").append(std::to_string(walk.position()));
    return text;
}

} // namespace kivo
