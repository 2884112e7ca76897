/*
 * Converts UTF-16 text to and from GSM default-alphabet septets, one septet per byte, and packs
 * septets into octets low bits first. encode looks up each character's position in the 128-entry
 * basic table. If that fails it tries the extension table, which yields the escape followed by a
 * code, and otherwise it writes unknown; the optional overload returns nothing for any inexact
 * result. decode reverses the lookup, reading only each byte's low seven bits. pack and unpack do
 * not use the tables; both move a bit cursor that starts after fill_bits and advances seven bits
 * per septet.
 */
#include "libraries/gsm/GsmAlphabet.h"

#include <algorithm>
#include <array>

namespace kivo {

namespace {

// The basic table, sixteen codes a row; 0x1B is the escape to the extension table.
constexpr std::u16string_view basic = u"@£$¥èéùìòÇ\nØø\rÅå"
                                      u"Δ_ΦΓΛΩΠΨΣΘΞ\x1BÆæßÉ"
                                      u" !\"#¤%&'()*+,-./"
                                      u"0123456789:;<=>?"
                                      u"¡ABCDEFGHIJKLMNO"
                                      u"PQRSTUVWXYZÄÖÑÜ§"
                                      u"¿abcdefghijklmno"
                                      u"pqrstuvwxyzäöñüà";
// decode indexes this table with any masked code from 0 to 127, so it must hold exactly 128
// entries.
static_assert(basic.size() == 128);

struct Extension {
    uint8_t code;
    char16_t character;
};
// Searched linearly in both directions: by character when encoding and by code when decoding.
constexpr Extension extension[] {
    { 0x0A, u'\f' }, { 0x14, u'^' }, { 0x28, u'{' }, { 0x29, u'}' }, { 0x2F, u'\\' },
    { 0x3C, u'[' }, { 0x3D, u'~' }, { 0x3E, u']' }, { 0x40, u'|' }, { 0x65, u'€' }
};

} // namespace

std::vector<uint8_t> GsmAlphabet::encode(std::u16string_view text, bool& exact)
{
    exact = true;
    std::vector<uint8_t> septets;
    septets.reserve(text.size());
    for (char16_t character : text) {
        // The basic table holds the escape at its own position, so a literal U+001B is kept out of
        // the lookup here; it then finds no extension entry and becomes unknown.
        auto found = character == escape ? std::u16string_view::npos : basic.find(character);
        if (found != std::u16string_view::npos) {
            septets.push_back(static_cast<uint8_t>(found));
            continue;
        }
        auto extended = std::find_if(std::begin(extension), std::end(extension), [&](auto& entry) { return entry.character == character; });
        if (extended == std::end(extension)) {
            septets.push_back(unknown);
            exact = false;
            continue;
        }
        // Each extension character costs two septets, which is why SmsPdu measures text by its
        // encoded length rather than its character count.
        septets.push_back(escape);
        septets.push_back(extended->code);
    }
    return septets;
}

std::optional<std::vector<uint8_t>> GsmAlphabet::encode(std::u16string_view text)
{
    bool exact = true;
    auto septets = encode(text, exact);
    if (!exact)
        return std::nullopt;
    return septets;
}

std::u16string GsmAlphabet::decode(std::span<const uint8_t> septets)
{
    std::u16string text;
    for (size_t i = 0; i < septets.size(); ++i) {
        uint8_t code = septets[i] & 0x7F;
        if (code != escape) {
            text += basic[code];
            continue;
        }
        if (++i == septets.size()) {
            text += u' ';
            break;
        }
        code = septets[i] & 0x7F;
        auto extended = std::find_if(std::begin(extension), std::end(extension), [&](auto& entry) { return entry.code == code; });
        // An escape after the escape is kept for a further table: a space until there is one.
        text += extended != std::end(extension) ? extended->character : (code == escape ? u' ' : basic[code]);
    }
    return text;
}

std::vector<uint8_t> GsmAlphabet::pack(std::span<const uint8_t> septets, int fill_bits)
{
    // Example: fill 0 with two septets gives 14 bits, so two octets; fill 1 with one septet gives
    // exactly 8 bits, so one octet.
    size_t bits = static_cast<size_t>(fill_bits) + septets.size() * 7;
    std::vector<uint8_t> octets((bits + 7) / 8);
    size_t at = static_cast<size_t>(fill_bits);
    for (uint8_t septet : septets) {
        unsigned value = septet & 0x7Fu;
        octets[at / 8] |= static_cast<uint8_t>(value << (at % 8));
        // A septet starting at bit offset 0 or 1 ends inside its octet, while from offset 2 its
        // top bits spill into the next octet. Example: without fill the second septet starts at
        // bit 7, so its low bit becomes bit 7 of octets[0] and its other six bits land in
        // octets[1].
        if (at % 8 > 1)
            octets[at / 8 + 1] |= static_cast<uint8_t>(value >> (8 - at % 8));
        at += 7;
    }
    return octets;
}

std::vector<uint8_t> GsmAlphabet::unpack(std::span<const uint8_t> octets, size_t count, int fill_bits)
{
    std::vector<uint8_t> septets;
    size_t at = static_cast<size_t>(fill_bits);
    for (size_t i = 0; i < count; ++i, at += 7) {
        // A septet that starts in the last bit or two of an octet runs on into the next one.
        bool straddles = at % 8 > 1;
        // Both the starting octet and, when the septet straddles, the following octet must exist,
        // so reading stops early instead of running past the end.
        if (at / 8 + (straddles ? 1 : 0) >= octets.size())
            break;
        unsigned value = octets[at / 8] >> (at % 8);
        if (straddles)
            value |= static_cast<unsigned>(octets[at / 8 + 1]) << (8 - at % 8);
        septets.push_back(static_cast<uint8_t>(value & 0x7F));
    }
    return septets;
}

} // namespace kivo
