/*
 * Reads and writes contacts as vCard 2.1 text and calendar entries and to-dos as vCalendar 1.0
 * text for the phone link. Reading runs lines_of, which unfolds lines and joins quoted-printable
 * soft breaks, then property_of, which splits the key and parameters and decodes the value to
 * UTF-16. ContactReader or read_calendar then dispatch each property on its key. Writing builds
 * CRLF lines with older_line or newer_line under the older or newer dialect's property names, and
 * passes the whole text through folded. Calendar times go out as UTC stamps and come back as local
 * times through shifted, with the zone given in quarter hours.
 */
#include "world/phones/vobject/SharpVObjects.h"

#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace kivo {

namespace {

// Field type numbers used beside the named phone_field_* types; the reader stores them and the
// writers map them back to properties.
constexpr int field_address = 9, field_group = 14;
constexpr int field_full_name = phone_field_other_name, field_family_name = phone_field_last_name, field_given_name = phone_field_first_name;
constexpr int field_own_melody = 31, field_preset_melody = 32, field_photo = 33;
constexpr int field_address_icon1 = 52, field_address_icon2 = 53;
constexpr int field_email_icon1 = 62, field_email_icon0 = 63;
// The photo id a handset writes for a contact without a picture.
constexpr int no_photo = 65535;

// ---- Lines and values --------------------------------------------------------------------------

std::string upper(std::string_view text)
{
    // Only ASCII letters change, so UTF-8 bytes pass through untouched.
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Whether the line's parameters (before its first colon) say its value is quoted-printable.
bool is_quoted_printable(std::string_view line)
{
    // Without a colon, find gives npos and the whole line is searched.
    std::string head = upper(line.substr(0, line.find(':')));
    return head.find("QUOTED-PRINTABLE") != std::string::npos;
}

// The text's lines, without their CR and LF; a quoted-printable value ending in "=" goes on on the
// next line.
std::vector<std::string> lines_of(std::string_view text)
{
    // A CR, an LF or a CRLF each end a line; empty lines are dropped. For example
    // "NOTE;ENCODING=QUOTED-PRINTABLE:ab=" followed by "cd" becomes one line ending in "abcd".
    std::vector<std::string> lines;
    size_t start = 0;
    bool joining = false;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // After a soft break the next line is appended whole, leading blanks included, since they
        // belong to the value.
        if (joining && !lines.empty())
            lines.back().append(line);
        else if (!lines.empty() && !line.empty() && (line.front() == ' ' || line.front() == '\t'))
            lines.back().append(line.substr(1)); // a folded line: it goes on the line before it
        else if (!line.empty())
            lines.emplace_back(line);
        // A soft line break of quoted-printable: the value goes on.
        joining = !line.empty() && lines.back().ends_with('=') && is_quoted_printable(lines.back());
        // The "=" of the soft break is removed so the quoted-printable decoding never sees it.
        if (joining)
            lines.back().pop_back();
        start = end + 1;
        // A CRLF pair counts as one break, not as a break and an empty line.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++start;
    }
    return lines;
}

// The most characters a line holds, as the handsets write them; a longer one is folded.
constexpr size_t most_line_chars = 76;

// The text's lines of more than most_line_chars folded: a quoted-printable value with soft line
// breaks ("=" at the line's end, never inside an "=XX"), any other line before a blank that the
// next line begins with (never inside a UTF-8 character).
std::string folded(std::string_view text)
{
    // The input is split at CRLF only, which is what the writers produce.
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Clamped so a last line without CRLF ends the loop.
        start = std::min(end + 2, text.size());
        if (line.size() <= most_line_chars) {
            out.append(line).append("\r\n");
            continue;
        }
        if (is_quoted_printable(line)) {
            // Index of the value's first character. It keeps the escape search of the first piece
            // out of the parameters; later pieces are all value, hence value = 0 below.
            size_t value = line.find(':') + 1;
            while (line.size() > most_line_chars) {
                // Room for the "=" of the soft line break, and not within an escape.
                size_t cut = most_line_chars - 1;
                // If an "=" sits one or two places before the cut, its "=XX" would straddle the
                // break. The cut moves to that "=", e.g. line[73] == '=' gives cut 73, and the
                // whole escape goes to the next piece.
                for (size_t back = 1; back <= 2 && cut - back >= value; ++back) {
                    if (line[cut - back] == '=') {
                        cut -= back;
                        break;
                    }
                }
                out.append(line.substr(0, cut)).append("=\r\n");
                line.remove_prefix(cut);
                value = 0;
            }
            out.append(line).append("\r\n");
            continue;
        }
        // The first piece may hold 76 characters; each later one 75, because the blank added in
        // front of it is the one lines_of strips when unfolding.
        size_t room = most_line_chars;
        while (line.size() > room) {
            size_t cut = room;
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut backs up to the
            // byte that starts one.
            while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                --cut;
            out.append(line.substr(0, cut)).append("\r\n ");
            line.remove_prefix(cut);
            room = most_line_chars - 1; // the blank in front takes one
        }
        out.append(line).append("\r\n");
    }
    return out;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "=" and two hex digits of either case become one byte; an "=" without them is kept as it is.
std::string decode_quoted_printable(std::string_view text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// Control bytes, every byte above "~" and "=" itself become "=XX" in capital hex, e.g. the UTF-8
// bytes C3 A9 become "=C3=A9"; blanks are kept.
std::string encode_quoted_printable(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        if (c < ' ' || c > '~' || c == '=') {
            text += '=';
            text += digits[c >> 4];
            text += digits[c & 15];
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

// Each byte becomes the UTF-16 unit of the same value; used when the value is not taken as UTF-8.
std::u16string latin1(std::string_view bytes)
{
    std::u16string text;
    for (unsigned char c : bytes)
        text += static_cast<char16_t>(c);
    return text;
}

// One property line: the key (the name and the parameters that say what it is, in capitals, those
// of the value's coding left out) and the value decoded.
struct PropertyLine {
    // E.g. "TEL;HOME;VOICE" from "tel;home;voice;CHARSET=UTF-8:..."; exact matches of this string
    // pick the field.
    std::string key;
    // The value's bytes after quoted-printable decoding; numbers and stamps are read from these.
    std::string raw;
    std::u16string value;
};

std::optional<PropertyLine> property_of(std::string_view line)
{
    // Colons inside double quotes belong to a parameter, so the first colon outside quotes ends
    // the head.
    size_t colon = std::string_view::npos;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    // A line with no colon or an empty name is no property; callers skip it.
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    PropertyLine property;
    bool quoted_printable = false;
    std::string charset;
    std::string_view head = line.substr(0, colon);
    size_t start = 0;
    // The "<=" lets the last part, even an empty one after a trailing ";", be handled; start then
    // passes head.size() and ends the loop.
    while (start <= head.size()) {
        size_t end = std::min(head.find(';', start), head.size());
        std::string part = upper(head.substr(start, end - start));
        if (start == 0) {
            property.key = part;
        } else if (part == "QUOTED-PRINTABLE" || part == "ENCODING=QUOTED-PRINTABLE") {
            quoted_printable = true;
        } else if (part.starts_with("CHARSET=")) {
            charset = part.substr(8);
        } else if (!part.starts_with("ENCODING=")) {
            property.key += ";" + part;
        }
        start = end + 1;
    }
    std::string_view raw = line.substr(colon + 1);
    property.raw = quoted_printable ? decode_quoted_printable(raw) : std::string(raw);
    // Without a CHARSET, is_utf8 on the bytes decides. A declared UTF-8 whose bytes fail is_utf8
    // still falls back to latin1.
    bool utf8 = charset.empty() ? is_utf8(property.raw) : charset == "UTF-8";
    property.value = utf8 && is_utf8(property.raw) ? to_utf16(property.raw) : latin1(property.raw);
    return property;
}

// Skips leading blanks and reads a decimal int, ignoring what follows: " 12;x" gives 12. No digits
// or an out-of-range number give nullopt.
std::optional<int> leading_number(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// The parts of a compound value split at ";" (a "\;" stays in its part as ";").
std::vector<std::u16string> parts_of(std::u16string_view value)
{
    // Starts with one part, so an empty value yields one empty part and "a;b;" yields three.
    std::vector<std::u16string> parts(1);
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size() && value[i + 1] == u';') {
            parts.back() += u';';
            ++i;
        } else if (value[i] == u';') {
            parts.emplace_back();
        } else {
            parts.back() += value[i];
        }
    }
    return parts;
}

// Backslashes "\" a ";" so parts_of reads the text back as one part; other characters are not
// escaped.
std::u16string escaped(std::u16string_view text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (c == u';')
            out += u'\\';
        out += c;
    }
    return out;
}

// The text cut to the units a field holds, never between the two halves of a surrogate pair.
std::u16string cut(std::u16string text, size_t chars)
{
    // When the last kept unit is a high surrogate, its low half was cut off, so it goes too and
    // the text holds chars - 1 units.
    if (text.size() > chars) {
        text.resize(chars);
        if (text.back() >= 0xD800 && text.back() <= 0xDBFF)
            text.pop_back();
    }
    return text;
}

// ---- vCard ---------------------------------------------------------------------------------------

struct ContactReader {
    // Capped at phone_max_contact_fields; later fields are dropped.
    std::vector<ContactField> fields;
    // The newer dialect's e-mails and addresses wait for their icons.
    std::vector<std::u16string> emails, addresses;
    // Kept in arrival order; finish pairs the nth icon with the nth e-mail or address.
    std::vector<int> email_icons, address_icons;

    void add(ContactField field)
    {
        if (fields.size() < phone_max_contact_fields)
            fields.push_back(std::move(field));
    }
    void add_text(int type, std::u16string text)
    {
        if (!text.empty())
            add({ type, cut(std::move(text), phone_max_field_chars) });
    }
    void add_number(int type, std::optional<int> value)
    {
        // The first value of a type wins; e.g. CATEGORIES and X-GROUP-ID both map to field_group,
        // and the second is ignored.
        bool known = std::any_of(fields.begin(), fields.end(), [&](const ContactField& field) { return field.type == type; });
        if (value && !known)
            add({ type, {}, *value });
    }

    void name(std::u16string_view value)
    {
        // One part is a full name. Two or more give family and given names, e.g. "Doe;John;;;"
        // gives family "Doe" and given "John"; further parts are ignored.
        auto parts = parts_of(value);
        if (parts.size() == 1) {
            add_text(field_full_name, parts[0]);
            return;
        }
        add_text(field_family_name, parts[0]);
        add_text(field_given_name, parts[1]);
    }

    // "ADR;WORK" of the older dialect: PO box and street parts, or one address amid empty parts.
    void work_address(std::u16string_view value)
    {
        auto parts = parts_of(value);
        // ";;ADDRESS;;;": the handset keeps the address in one field.
        if (parts.size() == 6 && parts[0].empty() && parts[1].empty() && parts[3].empty() && parts[4].empty() && parts[5].empty()) {
            add_text(field_address, parts[2]);
            return;
        }
        // Five parts after the PO box, or seven in vCard 2.1's own order (the extended address dropped).
        size_t first = parts.size() >= 7 ? 2 : 1;
        // A value without ";" is kept whole as one address.
        if (parts.size() < 2) {
            add_text(field_address, parts[0]);
            return;
        }
        // The parts fill the work types in order from street to country. The loop stops at the
        // fifth type or the last part, and empty parts are not stored.
        for (int type = phone_field_work_street; type <= phone_field_work_country && first < parts.size(); ++type, ++first)
            add_text(type, parts[first]);
    }

    // Keys are compared exactly, parameter order included. Text keys are tried first, then number
    // keys, then the special ones; any other key is ignored.
    void take(const PropertyLine& property)
    {
        struct Typed {
            std::string_view key;
            int type;
        };
        static constexpr Typed texts[] {
            { "TEL;HOME;VOICE", phone_field_home },
            { "TEL;WORK;VOICE", phone_field_work },
            { "TEL;HOME;CELL;VOICE", phone_field_mobile },
            { "TEL;TYPE=HOME,VOICE", phone_field_home },
            { "TEL;TYPE=WORK,VOICE", phone_field_work },
            { "TEL;TYPE=VOICE", phone_field_voice },
            { "TEL;TYPE=FAX,VOICE", phone_field_fax },
            { "TEL;TYPE=X-OTHER,VOICE", phone_field_other },
            { "TEL;TYPE=CELL,VOICE", phone_field_mobile },
            { "EMAIL;HOME;INTERNET", phone_field_home_email },
            { "EMAIL;WORK;INTERNET", phone_field_work_email },
            { "NOTE", phone_field_note },
        };
        static constexpr Typed numbers[] {
            { "CATEGORIES", field_group },
            { "X-GROUP-ID", field_group },
            { "X-GROUP", field_group },
            { "X-MELODY-ID;TYPE=PRESET", field_preset_melody },
            { "X-MELODY-ID;TYPE=MYMELODY", field_own_melody },
        };
        for (auto& typed : texts) {
            if (property.key == typed.key) {
                add_text(typed.type, property.value);
                return;
            }
        }
        for (auto& typed : numbers) {
            if (property.key == typed.key) {
                // Numbers come from the raw bytes, not the UTF-16 value.
                add_number(typed.type, leading_number(property.raw));
                return;
            }
        }
        if (property.key == "N") {
            name(property.value);
        } else if (property.key == "ADR;WORK") {
            work_address(property.value);
        } else if (property.key == "ADR") {
            addresses.push_back(property.value);
        } else if (property.key == "EMAIL;TYPE=INTERNET") {
            emails.push_back(property.value);
        } else if (property.key == "X-EMAIL-ICON" || property.key == "X-ADR-ICON") {
            (property.key == "X-ADR-ICON" ? address_icons : email_icons).push_back(leading_number(property.raw).value_or(-1));
        } else if (property.key == "X-PHOTO-ID" || property.key == "X-THUMBNAIL-ID") {
            auto photo = leading_number(property.raw);
            // no_photo means no picture, so nothing is stored. Both keys feed field_photo, and the
            // first one read wins.
            if (photo != no_photo)
                add_number(field_photo, photo);
        }
    }

    // At the end of the vCard the icons, by position, type the e-mails and addresses; those
    // without an icon get the plain types.
    void finish()
    {
        // E-mails and addresses are added last, after every other field, so the field cap can drop
        // them.
        for (size_t i = 0; i < emails.size(); ++i) {
            static constexpr int by_icon[] { field_email_icon0, field_email_icon1, phone_field_home_email, phone_field_work_email };
            int icon = i < email_icons.size() ? email_icons[i] : -1;
            // Icons 0 to 3 index by_icon, e.g. icon 2 gives the home e-mail. Any other or missing
            // icon gives phone_field_email.
            add_text(icon >= 0 && icon < 4 ? by_icon[icon] : phone_field_email, emails[i]);
        }
        for (size_t i = 0; i < addresses.size(); ++i) {
            int icon = i < address_icons.size() ? address_icons[i] : -1;
            // Icons 1 and 2 keep their own types; icon 0, an unknown or a missing one give
            // field_address.
            add_text(icon == 1 ? field_address_icon1 : icon == 2 ? field_address_icon2
                                                                 : field_address,
                addresses[i]);
        }
    }
};

std::string crlf(std::string line)
{
    return line + "\r\n";
}

// An older-dialect property: plain ASCII as it is, anything else as quoted-printable UTF-8.
std::string older_line(std::string_view name, std::u16string_view value)
{
    std::string bytes = to_utf8(value);
    // Every byte printable ASCII: the line needs no parameters.
    bool plain = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= ' ' && c <= '~'; });
    if (plain)
        return crlf(std::string(name) + ":" + bytes);
    return crlf(std::string(name) + ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + encode_quoted_printable(bytes));
}

std::string newer_line(std::string_view name, std::u16string_view value)
{
    // The newer dialect carries raw UTF-8 with no charset or encoding parameter.
    return crlf(std::string(name) + ":" + to_utf8(value));
}

std::u16string name_value(const PhoneContact& contact)
{
    std::u16string family, given, full;
    // The last field of each name type wins.
    for (auto& field : contact.fields) {
        if (field.type == field_family_name)
            family = field.text;
        else if (field.type == field_given_name)
            given = field.text;
        else if (field.type == field_full_name)
            full = field.text;
    }
    // Family and given names take precedence: "Doe" with no given name gives "Doe;", which the
    // reader splits back into the family name alone.
    if (family.empty() && given.empty())
        return escaped(full);
    return escaped(family) + u";" + escaped(given);
}

std::optional<int> number_field(const PhoneContact& contact, int type)
{
    for (auto& field : contact.fields) {
        // Only fields carrying a number count; text-only fields of the type are passed over.
        if (field.type == type && field.value)
            return field.value;
    }
    return std::nullopt;
}

// The five parts of a work address joined, empty when the contact has none.
std::u16string work_address_parts(const PhoneContact& contact)
{
    std::u16string parts[5];
    bool any = false;
    for (auto& field : contact.fields) {
        if (field.type >= phone_field_work_street && field.type <= phone_field_work_country && !field.text.empty()) {
            // The five types are consecutive, so type minus street is the slot 0 to 4; a later
            // field of a type overwrites an earlier one.
            parts[field.type - phone_field_work_street] = field.text;
            any = true;
        }
    }
    if (!any)
        return {};
    std::u16string joined;
    // Each part is preceded by ";", so street and town give ";Main;Town;;;", i.e. six parts with
    // an empty PO box in front.
    for (auto& part : parts)
        joined += u";" + escaped(part);
    return joined;
}

std::string older_contact(const PhoneContact& contact)
{
    std::string text;
    for (auto& field : contact.fields) {
        switch (field.type) {
        // Voice numbers go out as home numbers; fax and other numbers have no older property and
        // fall to default.
        case phone_field_voice:
        case phone_field_home:
            text += older_line("TEL;HOME;VOICE", field.text);
            break;
        case phone_field_mobile:
            text += older_line("TEL;HOME;CELL;VOICE", field.text);
            break;
        case phone_field_work:
            text += older_line("TEL;WORK;VOICE", field.text);
            break;
        case phone_field_note:
            text += older_line("NOTE", field.text);
            break;
        case phone_field_email:
        case phone_field_home_email:
        // Every e-mail kind but work goes out as a home e-mail, so its icon type is lost.
        case field_email_icon0:
        case field_email_icon1:
            text += older_line("EMAIL;HOME;INTERNET", field.text);
            break;
        case phone_field_work_email:
            text += older_line("EMAIL;WORK;INTERNET", field.text);
            break;
        case field_address:
        case field_address_icon1:
        case field_address_icon2:
            // Wrapped as ";;address;;;", the six-part shape work_address reads back as
            // field_address; the icon types are lost.
            text += older_line("ADR;WORK", u";;" + escaped(field.text) + u";;;");
            break;
        default:
            break;
        }
    }
    if (auto parts = work_address_parts(contact); !parts.empty())
        text += older_line("ADR;WORK", parts);
    // CATEGORIES, X-GROUP-ID and X-PHOTO-ID are always written, with 0 and no_photo when the
    // contact has none.
    int group = number_field(contact, field_group).value_or(0);
    text += crlf("CATEGORIES:" + std::to_string(group));
    text += crlf("X-GROUP-ID:" + std::to_string(group));
    text += crlf("X-PHOTO-ID:" + std::to_string(number_field(contact, field_photo).value_or(no_photo)));
    // Own melody wins over the preset one; neither writes no melody line.
    if (auto own = number_field(contact, field_own_melody))
        text += crlf("X-MELODY-ID;TYPE=MYMELODY:" + std::to_string(*own));
    else if (auto preset = number_field(contact, field_preset_melody))
        text += crlf("X-MELODY-ID;TYPE=PRESET:" + std::to_string(*preset));
    return text;
}

std::string newer_contact(const PhoneContact& contact)
{
    std::string text;
    std::vector<int> email_icons, address_icons;
    for (auto& field : contact.fields) {
        static constexpr struct {
            int type;
            std::string_view name;
        } phones[] {
            { phone_field_voice, "TEL;TYPE=VOICE" },
            { phone_field_mobile, "TEL;TYPE=CELL,VOICE" },
            { phone_field_work, "TEL;TYPE=WORK,VOICE" },
            { phone_field_fax, "TEL;TYPE=FAX,VOICE" },
            { phone_field_home, "TEL;TYPE=HOME,VOICE" },
            { phone_field_other, "TEL;TYPE=X-OTHER,VOICE" },
            { phone_field_note, "NOTE" },
        };
        // Empty texts are skipped, so they write neither a line nor an icon.
        if (field.text.empty())
            continue;
        for (auto& phone : phones) {
            if (phone.type == field.type)
                text += newer_line(phone.name, field.text);
        }
        static constexpr int email_types[] { field_email_icon0, field_email_icon1, phone_field_home_email, phone_field_work_email, phone_field_email };
        static constexpr int address_types[] { field_address, field_address_icon1, field_address_icon2 };
        if (auto email = std::find(std::begin(email_types), std::end(email_types), field.type); email != std::end(email_types)) {
            text += newer_line("EMAIL;TYPE=INTERNET", field.text);
            // The icon is the type's index in email_types. The plain e-mail thus gets 4, which
            // finish reads back as phone_field_email, since it knows only 0 to 3.
            email_icons.push_back(static_cast<int>(email - std::begin(email_types)));
        }
        if (auto address = std::find(std::begin(address_types), std::end(address_types), field.type); address != std::end(address_types)) {
            text += newer_line("ADR", field.text);
            // field_address gets 0, the icon types 1 and 2, matching what finish maps back.
            address_icons.push_back(static_cast<int>(address - std::begin(address_types)));
        }
    }
    // The newer handsets keep an address in one field: the parts go joined.
    if (auto parts = work_address_parts(contact); !parts.empty()) {
        // substr(1) drops the leading ";" of the PO box slot. With icon 0, the joined parts read
        // back as one field_address text.
        text += newer_line("ADR", parts.substr(1));
        address_icons.push_back(0);
    }
    text += crlf("X-GROUP:" + std::to_string(number_field(contact, field_group).value_or(0)));
    // The icon lines follow every e-mail and address line in the same order, which is how finish
    // pairs them.
    for (int icon : email_icons)
        text += crlf("X-EMAIL-ICON:" + std::to_string(icon));
    for (int icon : address_icons)
        text += crlf("X-ADR-ICON:" + std::to_string(icon));
    if (auto photo = number_field(contact, field_photo))
        text += crlf("X-THUMBNAIL-ID:" + std::to_string(*photo));
    // Unlike the older dialect, a contact without a melody gets an explicit OFF line.
    if (auto own = number_field(contact, field_own_melody))
        text += crlf("X-MELODY-ID;TYPE=MYMELODY:" + std::to_string(*own));
    else if (auto preset = number_field(contact, field_preset_melody))
        text += crlf("X-MELODY-ID;TYPE=PRESET:" + std::to_string(*preset));
    else
        text += crlf("X-MELODY-ID;TYPE=OFF:0");
    text += crlf("X-VIBSET:0");
    text += crlf("X-LIGHT:0");
    return text;
}

// ---- vCalendar -----------------------------------------------------------------------------------

int64_t days_from_civil(int64_t year, int month, int day)
{
    // Days relative to the Unix epoch, 0 for its first day. The year is counted from March so a
    // leap day falls at its end, and era uses floor division for years before 0.
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t year_of_era = year - era * 400;
    int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// Inverse of days_from_civil: 0 gives the epoch's first day.
void civil_from_days(int64_t days, int& year, int& month, int& day)
{
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t day_of_era = days - era * 146097;
    int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    int64_t mp = (5 * day_of_year + 2) / 153;
    day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(year_of_era + era * 400 + (month <= 2));
}

std::string utc_stamp(const PhoneTime& local, int zone_quarters)
{
    // Local time minus the zone, e.g. zone_quarters 4 turns 10:30 local into 09:30Z; seconds are
    // carried over unchanged.
    PhoneTime utc = SharpVObjects::shifted(local, -zone_quarters * 15);
    char text[24];
    std::snprintf(text, sizeof(text), "%04d%02d%02dT%02d%02d%02dZ", utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second);
    return text;
}

// "YYYYMMDD" or "YYYYMMDDThhmmss", with "Z" for UTC, which the phone turns into its own time.
std::optional<PhoneTime> read_stamp(std::string_view text, int zone_quarters)
{
    // A value with ";"-separated parts is read from its first part only.
    text = text.substr(0, text.find(';'));
    auto digits = [&](size_t at, size_t count) -> std::optional<int> {
        if (at + count > text.size())
            return std::nullopt;
        int value = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    auto year = digits(0, 4), month = digits(4, 2), day = digits(6, 2);
    if (!year || !month || !day)
        return std::nullopt;
    PhoneTime time { *year, *month, *day, 0, 0, 0 };
    size_t rest = 8;
    // The time is optional; a date alone means midnight.
    if (text.size() > 8 && text[8] == 'T') {
        auto hour = digits(9, 2), minute = digits(11, 2), second = digits(13, 2);
        if (!hour || !minute || !second)
            return std::nullopt;
        time.hour = *hour;
        time.minute = *minute;
        time.second = *second;
        rest = 15;
    }
    // Only a single trailing "Z" may follow; any other extra character, or a short time, refuses
    // the stamp.
    bool utc = text.size() == rest + 1 && text[rest] == 'Z';
    if (text.size() != rest && !utc)
        return std::nullopt;
    // February is allowed 29 days here; the leap check below refuses the 29th in other years.
    static constexpr int month_days[] { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    bool leap = time.year % 4 == 0 && (time.year % 100 != 0 || time.year % 400 == 0);
    if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > month_days[time.month - 1] || (time.month == 2 && time.day == 29 && !leap)
        || time.hour > 23 || time.minute > 59 || time.second > 59)
        return std::nullopt;
    // A UTC stamp is moved into local time; a stamp without "Z" is taken as local already.
    PhoneTime local = utc ? SharpVObjects::shifted(time, zone_quarters * 15) : time;
    PhoneTime universal = utc ? time : SharpVObjects::shifted(time, -zone_quarters * 15);
    // Both forms must be dates of four-digit years, for the phone keeps one and sends the other.
    if (local.year < 1 || local.year > 9999 || universal.year < 1 || universal.year > 9999)
        return std::nullopt;
    return local;
}

std::string calendar_head(const std::string& id)
{
    return "BEGIN:VCALENDAR\r\nX-INDEX:" + id + "\r\nVERSION:1.0\r\n";
}

} // namespace

// Works in whole minutes from the epoch; seconds are left as they are.
PhoneTime SharpVObjects::shifted(PhoneTime time, int minutes)
{
    int64_t total = (days_from_civil(time.year, time.month, time.day) * 24 + time.hour) * 60 + time.minute + minutes;
    // Floor division keeps in_day within 0 to 1439 when total is negative. E.g. 00:10 shifted by
    // -30 minutes gives the previous day and in_day 1420, i.e. 23:40.
    int64_t days = total >= 0 ? total / 1440 : (total - 1439) / 1440;
    int64_t in_day = total - days * 1440;
    civil_from_days(days, time.year, time.month, time.day);
    time.hour = static_cast<int>(in_day / 60);
    time.minute = static_cast<int>(in_day % 60);
    return time;
}

std::string SharpVObjects::write_contact(const PhoneContact& contact, bool newer_dialect)
{
    // contact.location goes out as X-INDEX; the name line always follows the head, before the
    // dialect's lines.
    std::string text = "BEGIN:VCARD\r\nVERSION:2.1\r\nX-INDEX:" + contact.location + "\r\n";
    std::u16string name = name_value(contact);
    text += newer_dialect ? newer_line("N", name) : older_line("N", name);
    text += newer_dialect ? newer_contact(contact) : older_contact(contact);
    // Folding comes last, over the whole card, so every line of either dialect stays within
    // most_line_chars.
    return folded(text + "END:VCARD\r\n");
}

std::optional<std::vector<ContactField>> SharpVObjects::read_contact(std::string_view text)
{
    ContactReader reader;
    bool inside = false;
    for (auto& line : lines_of(text)) {
        auto property = property_of(line);
        if (!property)
            continue;
        // A BEGIN clears the reader, so anything read before a second BEGIN is discarded.
        if (property->key == "BEGIN" && upper(property->raw) == "VCARD") {
            reader = {};
            inside = true;
        } else if (property->key == "END" && upper(property->raw) == "VCARD" && inside) {
            reader.finish();
            // A card that yields no stored field counts as unreadable, as does text with no
            // END:VCARD.
            if (reader.fields.empty())
                return std::nullopt;
            return std::move(reader.fields);
        } else if (inside) {
            reader.take(*property);
        }
    }
    return std::nullopt;
}

std::string SharpVObjects::write_event(const PhoneEvent& event, int zone_quarters)
{
    std::string text = calendar_head(event.id) + "BEGIN:VEVENT\r\n";
    // Times always go out as UTC stamps; read_calendar turns them back with the same
    // zone_quarters.
    text += "DTSTART:" + utc_stamp(event.start, zone_quarters) + "\r\n";
    text += "DTEND:" + utc_stamp(event.end, zone_quarters) + "\r\n";
    if (event.alarm)
        text += "AALARM:" + utc_stamp(*event.alarm, zone_quarters) + "\r\n";
    // Location and description go through older_line, so non-ASCII text is sent as
    // quoted-printable UTF-8.
    if (!event.location.empty())
        text += older_line("LOCATION", event.location);
    if (!event.description.empty())
        text += older_line("DESCRIPTION", event.description);
    return folded(text + "END:VEVENT\r\nEND:VCALENDAR\r\n");
}

std::string SharpVObjects::write_todo(const PhoneTodo& todo, int zone_quarters)
{
    std::string text = calendar_head(todo.id) + "BEGIN:VTODO\r\n";
    if (todo.due)
        text += "DUE:" + utc_stamp(*todo.due, zone_quarters) + "\r\n";
    // Priority 0 writes no PRIORITY line; read_calendar reads a missing one as 0.
    if (todo.priority)
        text += "PRIORITY:" + std::to_string(todo.priority) + "\r\n";
    text += std::string("STATUS:") + (todo.done ? "COMPLETED" : "NEEDS ACTION") + "\r\n";
    if (!todo.description.empty())
        text += older_line("DESCRIPTION", todo.description);
    return folded(text + "END:VTODO\r\nEND:VCALENDAR\r\n");
}

std::optional<SharpVObjects::CalendarObject> SharpVObjects::read_calendar(std::string_view text, int zone_quarters)
{
    enum class Inside { Nothing,
        Event,
        Todo } inside
        = Inside::Nothing;
    PhoneEvent event;
    PhoneTodo todo;
    bool has_start = false, has_end = false;
    for (auto& line : lines_of(text)) {
        auto property = property_of(line);
        if (!property)
            continue;
        const std::string& key = property->key;
        std::string kind = upper(property->raw);
        // The fields read so far are not reset here, and END only closes the kind that was begun.
        if (key == "BEGIN" && (kind == "VEVENT" || kind == "VTODO")) {
            inside = kind == "VEVENT" ? Inside::Event : Inside::Todo;
            continue;
        }
        if (key == "END" && inside == Inside::Event && kind == "VEVENT") {
            // An event needs a valid DTSTART; without a DTEND it ends where it starts.
            if (!has_start)
                return std::nullopt;
            if (!has_end)
                event.end = event.start;
            return CalendarObject { event, std::nullopt };
        }
        if (key == "END" && inside == Inside::Todo && kind == "VTODO")
            return CalendarObject { std::nullopt, todo };
        // Cut before use, so a value longer than phone_max_calendar_chars is shortened, never
        // refused.
        std::u16string value = cut(property->value, phone_max_calendar_chars);
        if (inside == Inside::Event) {
            // A time key whose stamp fails to parse is ignored and keeps any earlier value.
            auto stamp = read_stamp(property->raw, zone_quarters);
            if (key == "DTSTART" && stamp) {
                event.start = *stamp;
                has_start = true;
            } else if (key == "DTEND" && stamp) {
                event.end = *stamp;
                has_end = true;
            } else if (key == "AALARM" && stamp) {
                event.alarm = stamp;
            } else if (key == "LOCATION") {
                event.location = value;
            } else if (key == "DESCRIPTION" || (key == "SUMMARY" && event.description.empty())) {
                event.description = value;
            }
        } else if (inside == Inside::Todo) {
            if (key == "DUE") {
                // An invalid DUE clears any earlier due time.
                todo.due = read_stamp(property->raw, zone_quarters);
            } else if (key == "PRIORITY") {
                // A missing or non-numeric priority reads as 0; larger values are clamped to 3.
                todo.priority = std::clamp(leading_number(property->raw).value_or(0), 0, 3);
            } else if (key == "STATUS") {
                // Compared in capitals; any status other than COMPLETED counts as not done.
                todo.done = kind == "COMPLETED";
            } else if (key == "DESCRIPTION" || (key == "SUMMARY" && todo.description.empty())) {
                todo.description = value;
            }
        }
    }
    // No closing END of the kind begun means no object.
    return std::nullopt;
}

} // namespace kivo
