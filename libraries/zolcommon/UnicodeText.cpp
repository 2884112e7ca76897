// The two families of 16-bit text (big-endian Unicode and host-order wide text), 8-bit text and
// UTF-8.

#include "libraries/zolcommon/ZolCommon.h"
#include "libraries/zolcommon/ZolText.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <cstring>

namespace kivo::zol {

namespace {

// cut_units uses this so that a cut never keeps the first half of a surrogate pair without the
// second.
bool is_high_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

} // namespace

// A unit ends the text only when both of its bytes are zero, so 00 41 for 'A' does not end it.
size_t unicode_units(const unsigned char* text)
{
    size_t units = 0;
    while (text[2 * units] != 0 || text[2 * units + 1] != 0)
        ++units;
    return units;
}

std::u16string read_unicode(const unsigned char* text)
{
    std::u16string result(unicode_units(text), u'\0');
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<char16_t>(text[2 * i] << 8 | text[2 * i + 1]);
    return result;
}

// Reads at most room units and stops earlier at a zero unit, so the source needs no terminator
// within room.
std::u16string read_unicode(const unsigned char* text, size_t room)
{
    std::u16string result;
    for (size_t i = 0; i < room; ++i) {
        auto unit = static_cast<char16_t>(text[2 * i] << 8 | text[2 * i + 1]);
        if (unit == 0)
            break;
        result += unit;
    }
    return result;
}

std::u16string_view cut_units(std::u16string_view text, size_t units)
{
    if (text.size() <= units)
        return text;
    // With 3 units to keep and a high surrogate at index 2, only 2 are kept.
    if (units > 0 && is_high_surrogate(text[units - 1]))
        --units;
    return text.substr(0, units);
}

// Cuts at bytes but never inside a multi-byte sequence. For "aé" (61 C3 A9) cut at 2, the byte at
// 2 is a continuation byte, so end backs up to 1 and the result is "a".
std::string_view cut_utf8(std::string_view text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    // Back off to the start of the sequence the cut falls into.
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// capacity counts units including the zero unit. At most capacity - 1 units go out, which is 2 *
// capacity bytes in all. A capacity below 1 writes nothing. Returns the units written.
int write_unicode(unsigned char* destination, int capacity, std::u16string_view text)
{
    if (capacity < 1)
        return 0;
    auto kept = cut_units(text, static_cast<size_t>(capacity) - 1);
    for (size_t i = 0; i < kept.size(); ++i) {
        destination[2 * i] = static_cast<unsigned char>(kept[i] >> 8);
        destination[2 * i + 1] = static_cast<unsigned char>(kept[i]);
    }
    destination[2 * kept.size()] = 0;
    destination[2 * kept.size() + 1] = 0;
    return static_cast<int>(kept.size());
}

// Follows the same capacity rule as write_unicode, for host-order units.
int write_wide(WCHAR* destination, int capacity, std::u16string_view text)
{
    if (capacity < 1)
        return 0;
    auto kept = cut_units(text, static_cast<size_t>(capacity) - 1);
    std::copy(kept.begin(), kept.end(), destination);
    destination[kept.size()] = 0;
    return static_cast<int>(kept.size());
}

// capacity counts the NUL. The cut falls at any byte, not at a character boundary.
int write_bytes(char* destination, int capacity, std::string_view text)
{
    if (capacity < 1)
        return 0;
    size_t length = std::min(text.size(), static_cast<size_t>(capacity) - 1);
    std::memcpy(destination, text.data(), length);
    destination[length] = 0;
    return static_cast<int>(length);
}

std::u16string latin1_to_utf16(std::string_view text)
{
    std::u16string result(text.size(), u'\0');
    std::transform(text.begin(), text.end(), result.begin(), [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
    return result;
}

// Any unit above 0xFF becomes '?', so text outside Latin-1 does not survive the round trip.
std::string utf16_to_latin1(std::u16string_view text)
{
    std::string result(text.size(), '\0');
    std::transform(text.begin(), text.end(), result.begin(), [](char16_t c) { return c <= 0xFF ? static_cast<char>(c) : '?'; });
    return result;
}

bool is_printable_ascii(std::string_view text)
{
    // Only 0x20 to 0x7E pass. Tabs, line ends and bytes of 0x80 or more fail.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

} // namespace kivo::zol

using namespace kivo::zol;

void EncodeUnicode(unsigned char* destination, const char* source, int length)
{
    length = std::max(length, 0);
    // A capacity of length + 1 keeps every byte, so destination needs 2 * length + 2 bytes.
    write_unicode(destination, length + 1, latin1_to_utf16(std::string_view(source, static_cast<size_t>(length))));
}

void DecodeUnicode(const unsigned char* source, char* destination)
{
    auto text = utf16_to_latin1(read_unicode(source));
    // Writes as many bytes as source has units, plus the NUL.
    std::memcpy(destination, text.c_str(), text.size() + 1);
}

const char* DecodeUnicodeString(const unsigned char* source)
{
    thread_local char copy[ZOL_LINE_BYTES];
    write_bytes(copy, ZOL_LINE_BYTES, utf16_to_latin1(read_unicode(source)));
    return copy;
}

int UnicodeLength(const unsigned char* text)
{
    return static_cast<int>(unicode_units(text));
}

int CopyUnicodeString(unsigned char* destination, const unsigned char* source, int capacity)
{
    return write_unicode(destination, capacity, read_unicode(source));
}

int UnicodeCat(unsigned char* destination, const unsigned char* source, int capacity)
{
    // The whole joined text is cut to capacity, so the cut can fall inside the part that was
    // already in destination.
    return write_unicode(destination, capacity, read_unicode(destination) + read_unicode(source));
}

// Replaces every non-overlapping match from left to right. The search resumes after each match, so
// replacement text is never searched again. For example, "aaa" with "aa" replaced by "b" gives
// "ba". An empty find copies source unchanged.
int UnicodeReplace(unsigned char* destination, const unsigned char* source, const unsigned char* find,
    const unsigned char* replacement, int capacity)
{
    std::u16string text = read_unicode(source);
    std::u16string pattern = read_unicode(find);
    std::u16string with = read_unicode(replacement);
    if (pattern.empty())
        return write_unicode(destination, capacity, text);
    std::u16string result;
    size_t at = 0;
    for (size_t found; (found = text.find(pattern, at)) != std::u16string::npos; at = found + pattern.size())
        result.append(text, at, found - at).append(with);
    result.append(text, at);
    return write_unicode(destination, capacity, result);
}

int SplitStringEx(const unsigned char* text, char separator, unsigned char* first, unsigned char* rest, int capacity)
{
    std::u16string whole = read_unicode(text);
    // The separator goes through unsigned char, so a byte above 0x7F matches its Latin-1 code
    // point.
    auto wanted = static_cast<char16_t>(static_cast<unsigned char>(separator));
    for (size_t i = 0; i < whole.size(); ++i) {
        if (whole[i] == u'\\') {
            // The escaped unit is skipped and the backslash stays in the pieces.
            ++i; // the escaped unit is part of the text
            continue;
        }
        if (whole[i] == wanted) {
            write_unicode(first, capacity, std::u16string_view(whole).substr(0, i));
            write_unicode(rest, capacity, std::u16string_view(whole).substr(i + 1));
            return 1;
        }
    }
    // With no unescaped separator, first gets the whole text, rest gets "", and the result is 0.
    write_unicode(first, capacity, whole);
    write_unicode(rest, capacity, u"");
    return 0;
}

int EncodeUnicode2UTF8(char* destination, int capacity, const unsigned char* source)
{
    // The UTF-8 is trimmed to whole sequences within capacity - 1 bytes before write_bytes, so no
    // character is cut in half.
    return write_bytes(destination, capacity, cut_utf8(kivo::to_utf8(read_unicode(source)), static_cast<size_t>(std::max(capacity - 1, 0))));
}

int DecodeUTF8ToUnicode(unsigned char* destination, int capacity, const char* source, int length)
{
    // capacity counts units including the zero unit, as in write_unicode.
    return write_unicode(destination, capacity, kivo::to_utf16(std::string_view(source, static_cast<size_t>(std::max(length, 0)))));
}

int EncodeWide(WCHAR* destination, int capacity, const char* source)
{
    return write_wide(destination, capacity, latin1_to_utf16(source));
}

int DecodeWide(char* destination, int capacity, const WCHAR* source)
{
    return write_bytes(destination, capacity, utf16_to_latin1(source));
}

int UnicodeToWide(WCHAR* destination, int capacity, const unsigned char* source)
{
    return write_wide(destination, capacity, read_unicode(source));
}

int WideToUnicode(unsigned char* destination, int capacity, const WCHAR* source)
{
    return write_unicode(destination, capacity, source);
}
