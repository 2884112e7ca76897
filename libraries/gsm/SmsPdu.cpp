#include "libraries/gsm/SmsPdu.h"

#include "libraries/gsm/GsmAlphabet.h"

#include <algorithm>
#include <cstdlib>

namespace kivo {

namespace {

constexpr uint8_t mti_mask = 0x03;
constexpr uint8_t mti_deliver = 0x00;
constexpr uint8_t mti_submit = 0x01;
constexpr uint8_t more_messages_none = 0x04; // deliver: no more messages waiting
constexpr uint8_t vpf_mask = 0x18;
constexpr uint8_t vpf_relative = 0x10;
constexpr uint8_t udhi = 0x40;

constexpr uint8_t toa_international = 0x91;
constexpr uint8_t toa_unknown = 0x81;
constexpr uint8_t toa_alphanumeric = 0xD0;

constexpr uint8_t dcs_gsm = 0x00;
constexpr uint8_t dcs_ucs2 = 0x08;

constexpr size_t max_user_data = 140;
constexpr size_t concat_header = 6; // UDHL, IEI 0, length 3, reference, parts, part

// Semi-octet digits of addresses: 0-9, then *, #, a, b, c.
constexpr char16_t semi_octet_digits[] = u"0123456789*#abc";

std::optional<uint8_t> semi_octet(char16_t digit)
{
    for (uint8_t i = 0; i < 15; ++i) {
        if (semi_octet_digits[i] == digit)
            return i;
    }
    return std::nullopt;
}

bool numeric(std::u16string_view address)
{
    return std::all_of(address.begin(), address.end(), [](char16_t c) { return semi_octet(c).has_value(); });
}

// Reads within the bytes; every read past the end leaves `ok` false.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes)
        : m_bytes(bytes)
    {
    }
    uint8_t byte()
    {
        if (m_at >= m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        return m_bytes[m_at++];
    }
    std::span<const uint8_t> take(size_t count)
    {
        if (count > m_bytes.size() - m_at) {
            m_ok = false;
            return {};
        }
        auto part = m_bytes.subspan(m_at, count);
        m_at += count;
        return part;
    }
    bool ok() const { return m_ok; }
    bool at_end() const { return m_at == m_bytes.size(); }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
    bool m_ok = true;
};

// The digits two to an octet, the first in the low half; an odd count ends with the filler 0xF.
// What is not a digit of an address is left out, and what lies past the field's room is cut.
std::vector<uint8_t> semi_octets(std::u16string_view digits)
{
    std::vector<uint8_t> nibbles;
    for (char16_t digit : digits) {
        if (auto nibble = semi_octet(digit); nibble && nibbles.size() < SmsPdu::max_address_digits)
            nibbles.push_back(*nibble);
    }
    std::vector<uint8_t> octets;
    for (size_t i = 0; i < nibbles.size(); i += 2)
        octets.push_back(static_cast<uint8_t>((i + 1 < nibbles.size() ? nibbles[i + 1] : 0x0F) << 4 | nibbles[i]));
    return octets;
}

std::u16string read_semi_octets(std::span<const uint8_t> octets, size_t digits)
{
    std::u16string text;
    for (size_t i = 0; i < digits; ++i) {
        uint8_t nibble = i % 2 ? octets[i / 2] >> 4 : octets[i / 2] & 0x0F;
        if (nibble < 15)
            text += semi_octet_digits[nibble];
    }
    return text;
}

// The service centre's address: its length counts octets, the type of address included.
void put_service_centre(std::vector<uint8_t>& out, std::u16string_view address)
{
    if (address.empty()) {
        out.push_back(0);
        return;
    }
    bool international = address[0] == u'+';
    auto octets = semi_octets(international ? address.substr(1) : address);
    out.push_back(static_cast<uint8_t>(1 + octets.size()));
    out.push_back(international ? toa_international : toa_unknown);
    out.insert(out.end(), octets.begin(), octets.end());
}

// An originating or destination address: its length counts the useful semi-octets.
void put_address(std::vector<uint8_t>& out, std::u16string_view address)
{
    bool international = !address.empty() && address[0] == u'+';
    auto digits = international ? address.substr(1) : address;
    if (numeric(digits)) {
        auto octets = semi_octets(digits);
        out.push_back(static_cast<uint8_t>(std::min(digits.size(), SmsPdu::max_address_digits)));
        out.push_back(international ? toa_international : toa_unknown);
        out.insert(out.end(), octets.begin(), octets.end());
        return;
    }
    // An alphanumeric address is packed in the default alphabet; what it cannot carry becomes '?'.
    std::vector<uint8_t> septets;
    for (char16_t c : address.substr(0, SmsPdu::max_alphanumeric_address)) {
        auto code = GsmAlphabet::encode(std::u16string_view(&c, 1));
        septets.push_back(code && code->size() == 1 ? (*code)[0] : GsmAlphabet::unknown);
    }
    auto packed = GsmAlphabet::pack(septets);
    out.push_back(static_cast<uint8_t>((septets.size() * 7 + 3) / 4));
    out.push_back(toa_alphanumeric);
    out.insert(out.end(), packed.begin(), packed.end());
}

std::optional<std::u16string> read_address(Reader& in, bool counts_octets)
{
    uint8_t length = in.byte();
    if (!in.ok())
        return std::nullopt;
    if (counts_octets && length == 0)
        return std::u16string();
    uint8_t type = in.byte();
    size_t octets = counts_octets ? length - 1u : (length + 1u) / 2;
    auto bytes = in.take(octets);
    if (!in.ok())
        return std::nullopt;
    if ((type & 0x70) == 0x50) {
        // Alphanumeric: as many septets as the semi-octets hold whole.
        size_t septets = counts_octets ? octets * 8 / 7 : length * 4u / 7;
        return GsmAlphabet::decode(GsmAlphabet::unpack(bytes, septets));
    }
    std::u16string text = (type & 0x70) == 0x10 ? u"+" : u"";
    return text + read_semi_octets(bytes, counts_octets ? octets * 2 : length);
}

// Two decimal digits with the units in the high half, as the time stamp keeps them.
uint8_t swapped_bcd(int value)
{
    value = std::clamp(value, 0, 99);
    return static_cast<uint8_t>((value % 10) << 4 | value / 10);
}

std::optional<int> from_swapped_bcd(uint8_t octet)
{
    int tens = octet & 0x0F;
    int units = octet >> 4;
    if (tens > 9 || units > 9)
        return std::nullopt;
    return tens * 10 + units;
}

void put_time_stamp(std::vector<uint8_t>& out, const std::optional<SmsTimeStamp>& time)
{
    if (!time) {
        out.insert(out.end(), 7, 0);
        return;
    }
    for (int field : { time->year % 100, time->month, time->day, time->hour, time->minute, time->second })
        out.push_back(swapped_bcd(field));
    // The sign is the high bit of the zone's first (tens) semi-octet.
    int quarters = std::min(std::abs(time->zone_quarters), 79);
    out.push_back(static_cast<uint8_t>(swapped_bcd(quarters) | (time->zone_quarters < 0 ? 0x08 : 0)));
}

// None when a field is no pair of digits or no part of a date.
std::optional<SmsTimeStamp> read_time_stamp(std::span<const uint8_t> stamp)
{
    int fields[6];
    for (size_t i = 0; i < 6; ++i) {
        auto value = from_swapped_bcd(stamp[i]);
        if (!value)
            return std::nullopt;
        fields[i] = *value;
    }
    auto quarters = from_swapped_bcd(static_cast<uint8_t>(stamp[6] & ~0x08));
    if (!quarters || fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31 || fields[3] > 23 || fields[4] > 59 || fields[5] > 59)
        return std::nullopt;
    // Two digits of the year: the 1990s, else this century.
    int year = fields[0] < 90 ? 2000 + fields[0] : 1900 + fields[0];
    return SmsTimeStamp { year, fields[1], fields[2], fields[3], fields[4], fields[5], stamp[6] & 0x08 ? -*quarters : *quarters };
}

// The alphabet a data coding scheme names: 0 default, 1 eight-bit data, 2 UCS2.
int alphabet_of(uint8_t dcs)
{
    if ((dcs & 0xF0) == 0xF0)
        return dcs & 0x04 ? 1 : 0;
    if ((dcs & 0xC0) == 0x00 || (dcs & 0xC0) == 0x40)
        return (dcs >> 2) & 0x03;
    // Message waiting groups: 0xE0 carries UCS2, the others the default alphabet.
    return (dcs & 0xF0) == 0xE0 ? 2 : 0;
}

std::u16string ucs2_text(std::span<const uint8_t> octets)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < octets.size(); i += 2)
        text += static_cast<char16_t>(octets[i] << 8 | octets[i + 1]);
    return text;
}

// The room for text in one PDU, in septets (default alphabet) or UTF-16 units (UCS2).
size_t text_room(bool gsm, bool with_header)
{
    size_t octets = with_header ? max_user_data - concat_header : max_user_data;
    return gsm ? octets * 8 / 7 : octets / 2;
}

size_t length_in_room(std::u16string_view text, bool gsm)
{
    bool exact = true;
    return gsm ? GsmAlphabet::encode(text, exact).size() : text.size();
}

// Walks the user data header's information elements for a concatenation; false when one runs out
// of the header.
bool read_user_data_header(std::span<const uint8_t> header, SmsPduMessage& message)
{
    for (size_t at = 1; at + 1 < header.size();) {
        uint8_t id = header[at];
        uint8_t element_length = header[at + 1];
        if (at + 2 + element_length > header.size())
            return false;
        if (id == 0x00 && element_length == 3) {
            message.concat_reference = header[at + 2];
            message.concat_parts = header[at + 3];
            message.concat_part = header[at + 4];
        } else if (id == 0x08 && element_length == 4) {
            message.concat_reference = header[at + 2] << 8 | header[at + 3];
            message.concat_parts = header[at + 4];
            message.concat_part = header[at + 5];
        }
        at += 2 + element_length;
    }
    return true;
}

} // namespace

std::optional<std::vector<uint8_t>> SmsPdu::encode(const SmsPduMessage& message, size_t* tpdu_length)
{
    bool header = message.concat_parts > 0;
    // The header holds the count of the parts in a byte.
    if (message.concat_parts > 255)
        return std::nullopt;
    auto septets = GsmAlphabet::encode(message.text);
    if (length_in_room(message.text, septets.has_value()) > text_room(septets.has_value(), header))
        return std::nullopt;
    std::vector<uint8_t> out;
    put_service_centre(out, message.service_centre);
    size_t tpdu_start = out.size();
    bool deliver = message.type == SmsPduMessage::Type::Deliver;
    uint8_t first = deliver ? mti_deliver | more_messages_none : mti_submit | (message.validity ? vpf_relative : 0);
    out.push_back(static_cast<uint8_t>(first | (header ? udhi : 0)));
    if (!deliver)
        out.push_back(static_cast<uint8_t>(message.reference));
    put_address(out, message.address);
    out.push_back(0); // protocol identifier: a plain short message
    out.push_back(septets ? dcs_gsm : dcs_ucs2);
    if (deliver)
        put_time_stamp(out, message.time);
    else if (message.validity)
        out.push_back(*message.validity);
    std::vector<uint8_t> user_header;
    if (header) {
        user_header = { 5, 0x00, 3, static_cast<uint8_t>(message.concat_reference), static_cast<uint8_t>(message.concat_parts),
            static_cast<uint8_t>(message.concat_part) };
    }
    if (septets) {
        // The header is padded to a septet boundary; the length counts septets, header included.
        int fill = header ? static_cast<int>((7 - user_header.size() * 8 % 7) % 7) : 0;
        size_t header_septets = (user_header.size() * 8 + static_cast<size_t>(fill)) / 7;
        out.push_back(static_cast<uint8_t>(header_septets + septets->size()));
        auto packed = GsmAlphabet::pack(*septets, fill);
        out.insert(out.end(), user_header.begin(), user_header.end());
        out.insert(out.end(), packed.begin(), packed.end());
    } else {
        out.push_back(static_cast<uint8_t>(user_header.size() + message.text.size() * 2));
        out.insert(out.end(), user_header.begin(), user_header.end());
        for (char16_t unit : message.text) {
            out.push_back(static_cast<uint8_t>(unit >> 8));
            out.push_back(static_cast<uint8_t>(unit));
        }
    }
    if (tpdu_length)
        *tpdu_length = out.size() - tpdu_start;
    return out;
}

std::optional<SmsPduMessage> SmsPdu::decode(std::span<const uint8_t> bytes)
{
    Reader in(bytes);
    SmsPduMessage message;
    auto centre = read_address(in, true);
    if (!centre)
        return std::nullopt;
    message.service_centre = *centre;
    uint8_t first = in.byte();
    uint8_t mti = first & mti_mask;
    if (!in.ok() || (mti != mti_deliver && mti != mti_submit))
        return std::nullopt;
    message.type = mti == mti_deliver ? SmsPduMessage::Type::Deliver : SmsPduMessage::Type::Submit;
    if (mti == mti_submit)
        message.reference = in.byte();
    auto address = read_address(in, false);
    if (!address)
        return std::nullopt;
    message.address = *address;
    in.byte(); // protocol identifier
    uint8_t dcs = in.byte();
    if (mti == mti_deliver) {
        auto stamp = in.take(7);
        if (!in.ok())
            return std::nullopt;
        message.time = read_time_stamp(stamp);
    } else {
        // Validity period: none, relative (one octet), enhanced or absolute (seven).
        uint8_t vpf = first & vpf_mask;
        if (vpf == vpf_relative)
            message.validity = in.byte();
        else if (vpf)
            in.take(7);
    }
    uint8_t length = in.byte();
    if (!in.ok())
        return std::nullopt;
    int alphabet = alphabet_of(dcs);
    size_t octets = alphabet == 0 ? (length * 7u + 7) / 8 : length;
    if (octets > max_user_data)
        return std::nullopt;
    auto data = in.take(octets);
    if (!in.ok() || !in.at_end())
        return std::nullopt;
    size_t header_octets = 0;
    if (first & udhi) {
        if (data.empty() || data[0] + 1u > data.size())
            return std::nullopt;
        header_octets = data[0] + 1u;
        if (!read_user_data_header(data.first(header_octets), message))
            return std::nullopt;
    }
    if (alphabet == 0) {
        int fill = header_octets ? static_cast<int>((7 - header_octets * 8 % 7) % 7) : 0;
        size_t header_septets = (header_octets * 8 + static_cast<size_t>(fill)) / 7;
        if (header_septets > length)
            return std::nullopt;
        auto septets = GsmAlphabet::unpack(data.subspan(header_octets), length - header_septets, fill);
        message.text = GsmAlphabet::decode(septets);
    } else if (alphabet == 2) {
        message.text = ucs2_text(data.subspan(header_octets));
    } else {
        // Eight-bit data has no alphabet: each octet shows as the character of its value.
        for (uint8_t octet : data.subspan(header_octets))
            message.text += static_cast<char16_t>(octet);
    }
    return message;
}

namespace {

constexpr size_t most_parts = 255;

} // namespace

std::vector<SmsPduMessage> SmsPdu::split(const SmsPduMessage& message, int reference)
{
    bool gsm = GsmAlphabet::encode(message.text).has_value();
    // A message that is a part already carries its header, which takes room.
    if (length_in_room(message.text, gsm) <= text_room(gsm, message.concat_parts > 0))
        return { message };
    size_t room = text_room(gsm, true);
    std::vector<std::u16string> texts;
    std::u16string_view rest = message.text;
    while (!rest.empty()) {
        // The header numbers the parts in one byte each.
        if (texts.size() == most_parts)
            return {};
        size_t take = std::min(rest.size(), room);
        // An extension character counts twice; a surrogate pair stays whole.
        while (take > 1 && length_in_room(rest.substr(0, take), gsm) > room)
            --take;
        if (take < rest.size() && take > 1 && rest[take - 1] >= 0xD800 && rest[take - 1] < 0xDC00)
            --take;
        texts.emplace_back(rest.substr(0, take));
        rest.remove_prefix(take);
    }
    std::vector<SmsPduMessage> parts;
    for (size_t i = 0; i < texts.size(); ++i) {
        SmsPduMessage part = message;
        part.text = texts[i];
        part.concat_reference = reference & 0xFF;
        part.concat_parts = static_cast<int>(texts.size());
        part.concat_part = static_cast<int>(i + 1);
        parts.push_back(std::move(part));
    }
    return parts;
}

} // namespace kivo
