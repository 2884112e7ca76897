// vCard and vCalendar pieces: reading one property line, writing one, addresses, and the model of
// a Sharp device-information object.

#include "libraries/zolcommon/VObjectText.h"

#include "libraries/zolcommon/ZolCommon.h"
#include "libraries/zolcommon/ZolText.h"
#include "platform/include/kernel/WideText.h"

#include "platform/include/platform.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

namespace kivo::zol {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    // Each byte goes through toupper as an unsigned char, so bytes above 0x7F are not taken as
    // negative.
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b)); });
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Digits of either case count. Any other character gives -1.
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The parameters of a property (the text between its name and the colon), split at the
// semicolons outside quotes, with a parameter's quotes taken off its value.
std::vector<std::string> split_parameters(std::string_view text)
{
    std::vector<std::string> parameters;
    std::string current;
    bool quoted = false;
    // Quotes are dropped wherever they appear, and a semicolon inside quotes is kept. For example,
    // CHARSET=UTF-8;X="a;b" gives "CHARSET=UTF-8" and "X=a;b".
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == ';' && !quoted) {
            parameters.push_back(std::move(current));
            current.clear();
            continue;
        }
        current += c;
    }
    // The last piece is always pushed, so "" gives one empty parameter and "A;" gives "A" and "".
    parameters.push_back(std::move(current));
    return parameters;
}

bool same_name(std::string_view a, std::string_view b)
{
    // Names are equal when they have the same length and match ignoring case, so "big5" matches
    // and "BIG5X" does not.
    return a.size() == b.size() && starts_with_ignoring_case(a, b);
}

// The device's code page of a declared character set; 0 for a set it has no page for.
UINT code_page_of(std::string_view charset)
{
    static constexpr struct {
        std::string_view name;
        UINT page;
    } pages[] = {
        { "BIG5", 950 },
        { "BIG-5", 950 },
        { "CP950", 950 },
        { "GB2312", 936 },
        { "GBK", 936 },
        { "CP936", 936 },
        { "SHIFT_JIS", 932 },
        { "SHIFT-JIS", 932 },
        { "SJIS", 932 },
        { "CP932", 932 },
        { "EUC-KR", 949 },
        { "KS_C_5601-1987", 949 },
        { "CP949", 949 },
        { "US-ASCII", 20127 },
        { "ASCII", 20127 },
        { "ISO-8859-15", 28605 },
    };
    // Names in the table are matched whole, so a listed name never reaches the numbered rules
    // below.
    for (auto& page : pages) {
        if (same_name(charset, page.name))
            return page.page;
    }
    // "ISO-8859-1" to "-9" and "WINDOWS-1250" to "-1258".
    auto numbered = [&](std::string_view prefix, unsigned low, unsigned high) -> unsigned {
        // The rest after the prefix must be all decimal digits with a value from low to high.
        // Otherwise the result is 0, which no range here includes. For example, "ISO-8859-5" gives
        // 5, and "ISO-8859-10" gives 0 because it is above 9.
        if (!starts_with_ignoring_case(charset, prefix))
            return 0;
        std::string_view digits = charset.substr(prefix.size());
        unsigned number = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        return error == std::errc() && end == digits.data() + digits.size() && number >= low && number <= high ? number : 0;
    };
    if (unsigned part = numbered("ISO-8859-", 1, 9))
        return 28590 + part;
    if (unsigned page = numbered("WINDOWS-", 1250, 1258))
        return page;
    return 0;
}

// The bytes in the device's code page; none when the page does not take them.
std::optional<std::u16string> from_code_page(UINT page, std::string_view bytes)
{
    // A result of 0 from MultiByteToWideChar below is read as failure, so empty input has to be
    // answered first.
    if (bytes.empty())
        return std::u16string();
    // The first call only measures the length. The second call fills a string of exactly that
    // length.
    int length = MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::u16string text(static_cast<size_t>(length), u'\0');
    if (MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length) != length)
        return std::nullopt;
    return text;
}

} // namespace

// An "=" followed by two hex digits becomes one byte. Any other "=" that has a character after it
// is kept. For example, "caf=C3=A9" gives the bytes 63 61 66 C3 A9, and "A=4" stays "A=4".
std::string decode_quoted_printable(std::string_view text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            bytes += text[i];
            continue;
        }
        if (i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_value(text[i + 1]) << 4 | hex_value(text[i + 2]));
            i += 2;
        } else if (i + 1 < text.size()) {
            bytes += '='; // not an escape: kept as it came
        }
        // A final "=" is a soft line break: nothing.
    }
    return bytes;
}

// Printable ASCII other than "=" is copied as it is. Every other byte becomes "=" and two
// uppercase hex digits, so "é" in UTF-8 becomes "=C3=A9". The output is never broken into shorter
// lines.
std::string encode_quoted_printable(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= ' ' && byte <= '~' && byte != '=') {
            text += c;
        } else {
            text += '=';
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
    }
    return text;
}

// The name must be followed at once by ":" or ";", so the name "N" does not match "NOTE:x". For
// N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:caf=C3=A9 the value is "caf=C3=A9", the charset is
// "UTF-8", and quoted_printable is set. Parameters other than these two are ignored.
std::optional<PropertyLine> parse_property(std::string_view line, std::string_view name)
{
    if (!starts_with_ignoring_case(line, name) || line.size() == name.size())
        return std::nullopt;
    char after = line[name.size()];
    if (after != ':' && after != ';')
        return std::nullopt;
    // The colon that ends the parameters is the first one outside quotes.
    size_t colon = std::string_view::npos;
    bool quoted = false;
    // A colon inside a quoted parameter value does not end the parameters.
    for (size_t i = name.size(); i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string_view::npos)
        return std::nullopt;
    PropertyLine property;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
        value.remove_suffix(1);
    property.value = std::string(value);
    if (after == ';') {
        for (auto& parameter : split_parameters(line.substr(name.size() + 1, colon - name.size() - 1))) {
            if (starts_with_ignoring_case(parameter, "ENCODING="))
                parameter.erase(0, 9);
            // The length test rejects longer words that begin with QUOTED-PRINTABLE.
            if (starts_with_ignoring_case(parameter, "QUOTED-PRINTABLE") && parameter.size() == 16)
                property.quoted_printable = true;
            else if (starts_with_ignoring_case(parameter, "CHARSET="))
                property.charset = parameter.substr(8);
        }
    }
    return property;
}

// The value is written as UTF-8. It goes out plainly when every byte is printable ASCII. Otherwise
// the charset and quoted-printable encoding are declared. For example, "N", "José", ":" and ""
// give "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Jos=C3=A9" followed by CR LF.
std::string property_line(std::string_view name, std::u16string_view value, std::string_view separator, std::string_view suffix)
{
    std::string bytes = to_utf8(value);
    std::string line(name);
    if (is_printable_ascii(bytes))
        line.append(separator).append(bytes);
    else
        line.append(";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE").append(separator).append(encode_quoted_printable(bytes));
    return line.append(suffix).append("\r\n");
}

bool append_text(char* buffer, int* length, int capacity, std::string_view text)
{
    // The text plus its NUL must fit, or nothing changes. With capacity 10 and length 4, text of 5
    // bytes fits (4 + 5 + 1 = 10) and text of 6 bytes is refused.
    if (*length < 0 || static_cast<size_t>(*length) + text.size() + 1 > static_cast<size_t>(std::max(capacity, 0)))
        return false;
    std::memcpy(buffer + *length, text.data(), text.size());
    *length += static_cast<int>(text.size());
    buffer[*length] = 0;
    return true;
}

std::u16string decode_property_value(const PropertyLine& property)
{
    // The quoted-printable escapes are undone before the character set is applied, because the
    // escapes stand for bytes in that set.
    std::string bytes = property.quoted_printable ? decode_quoted_printable(property.value) : property.value;
    // A declared character set other than UTF-8 is read as that set: through the device's code page
    // where it has one (Big5 is 950), else through iconv by its name.
    if (!property.charset.empty() && !same_name(property.charset, "UTF-8")) {
        std::optional<std::u16string> text;
        UINT page = code_page_of(property.charset);
        // Each byte maps straight to its own code point, so no code page is needed.
        if (page == 28591) // ISO 8859-1: each byte is its character
            return latin1_to_utf16(bytes);
        if (page)
            text = from_code_page(page, bytes);
        else
            text = named_set_to_utf16(property.charset, bytes);
        if (text)
            return *text;
        return latin1_to_utf16(bytes); // a set nothing knows
    }
    // With no charset, the bytes are read as UTF-8 when they pass is_utf8 and as Latin-1
    // otherwise. A declared UTF-8 is converted without that check.
    bool utf8 = property.charset.empty() ? is_utf8(bytes) : true;
    return utf8 ? to_utf16(bytes) : latin1_to_utf16(bytes);
}

} // namespace kivo::zol

using namespace kivo::zol;

// Returns 0 and leaves value as it was when the line is not that property. With decode set to 0,
// the raw value bytes, escapes included, are taken as Latin-1. The result is cut to
// ZOL_VALUE_UNITS units including the terminator.
int ReadVCALText(const char* line, const char* name, unsigned char* value, int decode)
{
    auto property = parse_property(line, name);
    if (!property)
        return 0;
    write_unicode(value, ZOL_VALUE_UNITS, decode ? decode_property_value(*property) : latin1_to_utf16(property->value));
    return 1;
}

int SharpSaveVCARDText(char* buffer, int* length, int capacity, const char* name, const unsigned char* value,
    const char* separator, const char* suffix)
{
    std::u16string text = read_unicode(value);
    // An empty value adds no line and still counts as success.
    if (text.empty())
        return 1;
    // Returns 0 when the line does not fit, with buffer and length unchanged.
    return append_text(buffer, length, capacity, property_line(name, text, separator, suffix)) ? 1 : 0;
}

// Splits at semicolons that have no backslash before them. Escapes stay in the parts. The last
// part takes all the rest, further semicolons included, because its inner scan never runs. For
// example, "a;b" gives "a", "b" and then empty parts.
void VCARD_ParseAddress(const unsigned char* value, ZolAddressPart* parts)
{
    std::u16string text = read_unicode(value);
    size_t start = 0;
    for (int part = 0; part < ZOL_ADDRESS_PARTS; ++part) {
        size_t end = text.size();
        for (size_t i = start; part + 1 < ZOL_ADDRESS_PARTS && i < text.size(); ++i) {
            if (text[i] == u'\\') {
                ++i;
            } else if (text[i] == u';') {
                end = i;
                break;
            }
        }
        std::u16string_view piece;
        // After the last piece, start can lie at or past the end of the text, and such parts are
        // written empty.
        if (start < text.size())
            piece = std::u16string_view(text).substr(start, end - start);
        write_unicode(parts[part], ZOL_VALUE_UNITS, piece);
        start = end + 1;
    }
}

// Always joins ZOL_ADDRESS_PARTS parts with semicolons, taking a null part as empty. For example,
// "a", null and "c" give "a;;c". Semicolons inside a part are not escaped.
int VCARD_AddressCat(unsigned char* destination, int capacity, const unsigned char* const* parts)
{
    std::u16string joined;
    for (int part = 0; part < ZOL_ADDRESS_PARTS; ++part) {
        if (part > 0)
            joined += u';';
        if (parts[part])
            joined += read_unicode(parts[part]);
    }
    return write_unicode(destination, capacity, joined);
}

// A length of 0 or less means the text is NUL-terminated. The first MOD line decides the result:
// the model is its value with spaces trimmed at both ends, cut to ZOL_MODEL_BYTES - 1 bytes. The
// result is 1 only when that value is not empty.
int GSM_DecodeSharpDevInfo(const char* text, int length, char* model, int)
{
    if (length <= 0)
        length = static_cast<int>(std::strlen(text));
    model[0] = 0;
    int position = 0;
    // Lines are read into ZOL_LINE_BYTES, so a longer MOD line loses its end.
    char line[ZOL_LINE_BYTES];
    while (position < length) {
        int before = position;
        MyGetLine(text, &position, line, length);
        // Stops when a call makes no progress, so the loop cannot spin forever.
        if (position == before)
            break;
        auto property = parse_property(line, "MOD");
        if (!property)
            continue;
        std::string_view name = property->value;
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        write_bytes(model, ZOL_MODEL_BYTES, name);
        return name.empty() ? 0 : 1;
    }
    return 0;
}
