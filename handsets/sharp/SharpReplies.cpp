/*
 * Turns the response code and header bytes of a handset's OBEX reply into a DriverResult and, for
 * GETs and puts, the data or object id the reply carries. HeaderAt cuts one header off the front
 * of the bytes by the size that the top two bits of its id give. SharpReadGetReply steps through
 * the headers with it, while SharpReadPutReply reads only the first. Unicode text in Name and
 * error headers is narrowed by EightBitOf before it is matched. Nothing is kept between calls, so
 * each reply is read on its own.
 */
#include "handsets/sharp/SharpReplies.h"

#include "handsets/sharp/SharpFileTables.h"
#include "handsets/sharp/SharpObex.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace {

// OBEX response codes with the final bit set; Continue marks a reply with more of the object to
// follow, and any other code goes to the default branches below.
constexpr BYTE kContinue = 0x90;
constexpr BYTE kSuccess = 0xA0;
constexpr BYTE kBadRequest = 0xC0;
constexpr BYTE kForbidden = 0xC3;
constexpr BYTE kInternalError = 0xE0;

// Header ids: Name and Description hold Unicode text, Length a 4-byte number.
constexpr BYTE kName = 0x01;
constexpr BYTE kDescription = 0x05;
constexpr BYTE kLength = 0xC3;

struct Header {
    BYTE id;
    // The value, without the header's id and length bytes.
    std::span<const BYTE> value;
    size_t length;
};

// The header at the start of the bytes, by the encoding its id's class gives: text and byte
// sequences carry a 2-byte length that counts the 3 header bytes, the others are 2 or 5 bytes
// long. None when it is cut short, its length is below 3 or runs past the bytes.
std::optional<Header> HeaderAt(std::span<const BYTE> bytes)
{
    if (bytes.empty())
        return std::nullopt;
    BYTE id = bytes[0];
    // The top two bits of the id give the encoding: 0x00 and 0x40 carry their own 2-byte length,
    // 0x80 one value byte, 0xC0 four.
    switch (id & 0xC0) {
    case 0x00:
    case 0x40: {
        if (bytes.size() < 3)
            return std::nullopt;
        // Example: 0x01 0x00 0x07 followed by four bytes gives length 7 and a 4-byte value; a
        // length of 0x00 0x02 is refused as shorter than the 3 header bytes.
        size_t length = static_cast<size_t>(bytes[1]) << 8 | bytes[2];
        if (length < 3 || length > bytes.size())
            return std::nullopt;
        return Header { id, bytes.subspan(3, length - 3), length };
    }
    case 0x80:
        if (bytes.size() < 2)
            return std::nullopt;
        // The length of 2 tells the caller where the next header begins.
        return Header { id, bytes.subspan(1, 1), 2 };
    default:
        if (bytes.size() < 5)
            return std::nullopt;
        return Header { id, bytes.subspan(1, 4), 5 };
    }
}

// Unicode text (high byte first) as 8-bit text, up to its zero unit.
std::string EightBitOf(std::span<const BYTE> unicode)
{
    std::string text;
    // An odd last byte is dropped, as the loop needs a whole unit.
    for (size_t at = 0; at + 1 < unicode.size(); at += 2) {
        unsigned unit = static_cast<unsigned>(unicode[at]) << 8 | unicode[at + 1];
        if (unit == 0)
            break;
        // Units above 0xFF have no 8-bit form and become '?'.
        text += unit > 0xFF ? '?' : static_cast<char>(unit);
    }
    return text;
}

} // namespace

SharpGetReply SharpReadGetReply(BYTE code, std::span<const BYTE> headers)
{
    if (code == kBadRequest)
        return { DRV_NOT_SUPPORTED, false, {}, std::nullopt };
    if (code != kContinue && code != kSuccess)
        return { DRV_UNKNOWN_RESPONSE, false, {}, std::nullopt };
    // final starts from the code so an End-of-Body can tell an empty object from an empty part;
    // result stays DRV_UNKNOWN_RESPONSE until a body or the end of the headers decides.
    SharpGetReply reply { DRV_UNKNOWN_RESPONSE, code == kSuccess, {}, std::nullopt };
    while (!headers.empty()) {
        auto header = HeaderAt(headers);
        // A cut-short header ends the walk with what was found so far, with no body.
        if (!header)
            return reply;
        // A Length header only records the size, and the loop goes on to look for the body;
        // HeaderAt gave its class four value bytes, so v[0] to v[3] are there.
        if (header->id == kLength) {
            auto& v = header->value;
            reply.length = static_cast<uint32_t>(v[0]) << 24 | static_cast<uint32_t>(v[1]) << 16 | static_cast<uint32_t>(v[2]) << 8 | v[3];
        }
        if (header->id == kObexBody || header->id == kObexEndOfBody) {
            // Only an empty End-of-Body on a Success reads as an empty object; an empty Body, or
            // any body on Continue, is DRV_OK with no data.
            if (reply.final && header->id == kObexEndOfBody && header->value.empty()) {
                reply.result = DRV_EMPTY;
                return reply;
            }
            reply.result = DRV_OK;
            reply.body = header->value;
            return reply;
        }
        // Skips the header by its whole size, id and length bytes included.
        headers = headers.subspan(header->length);
    }
    // Headers ran out without a body: a Success still ends the object, while a Continue stays
    // DRV_UNKNOWN_RESPONSE.
    if (reply.final)
        reply.result = DRV_OK;
    return reply;
}

DriverResult SharpReadPutReply(BYTE code, std::span<const BYTE> headers, bool nameGivesId, std::string& id)
{
    switch (code) {
    case kContinue:
        return DRV_OK;
    case kSuccess: {
        if (headers.empty())
            return DRV_OK;
        auto header = HeaderAt(headers);
        if (!header)
            return DRV_OK;
        if (header->id == kName) {
            static constexpr std::string_view kPhonebook = "telecom/pb/";
            std::string name = EightBitOf(header->value);
            if (!nameGivesId || !name.starts_with(kPhonebook))
                return DRV_UNKNOWN_RESPONSE;
            // Example: the Name "telecom/pb/12.vcf" gives the id "12"; "telecom/pb/x" gives an
            // empty id and still DRV_OK.
            std::string_view rest = std::string_view(name).substr(kPhonebook.size());
            size_t digits = 0;
            while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
                ++digits;
            id = rest.substr(0, digits);
            return DRV_OK;
        }
        if (header->id == kDescription)
            return DRV_UNKNOWN;
        // Application Parameters are read as tag 0 with a 4-byte length: bytes 2 to 5 are the
        // number, high byte first, so 00 00 01 2C gives "300".
        if (header->id == kObexAppParameters && header->value.size() >= 6 && header->value[0] == 0 && header->value[1] == 4) {
            auto& v = header->value;
            uint32_t number = static_cast<uint32_t>(v[2]) << 24 | static_cast<uint32_t>(v[3]) << 16 | static_cast<uint32_t>(v[4]) << 8 | v[5];
            id = std::to_string(number);
        }
        return DRV_OK;
    }
    case kBadRequest:
    case kForbidden: {
        // HeaderAt fails on empty bytes too, so a refusal without headers is DRV_NOT_SUPPORTED.
        auto header = HeaderAt(headers);
        if (!header)
            return DRV_NOT_SUPPORTED;
        return SharpHandsetErrorOf(EightBitOf(header->value));
    }
    case kInternalError:
        return DRV_FULL;
    default:
        return DRV_UNKNOWN_RESPONSE;
    }
}

DriverResult SharpReadSimpleReply(BYTE code)
{
    switch (code) {
    case kContinue:
    case kSuccess:
        return DRV_OK;
    case kBadRequest:
        return DRV_NOT_SUPPORTED;
    default:
        return DRV_UNKNOWN_RESPONSE;
    }
}
