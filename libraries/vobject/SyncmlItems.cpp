#include "libraries/vobject/SyncmlItems.h"

#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The library's header takes its fixed-width types from <inttypes.h> only when told it is there.
#define HAVE_INTTYPES_H 1
#include <vf_iface.h>
#undef HAVE_INTTYPES_H

namespace kivo {

namespace {

constexpr int field_birthday = 13;

// The library keeps its search state in one place of its own.
std::mutex& library_lock()
{
    static std::mutex lock;
    return lock;
}

struct ObjectDeleter {
    void operator()(VF_OBJECT_T* object) const { vf_delete_object(object, TRUE); }
};
using Object = std::unique_ptr<VF_OBJECT_T, ObjectDeleter>;

constexpr size_t max_item_size = 64 * 1024;
constexpr size_t max_nesting = 8;
constexpr size_t max_word = 32;
constexpr size_t max_parameters = 6;

bool same_word(std::string_view a, std::string_view b);

bool name_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool parameter_char(char c)
{
    return name_char(c) || c == '=' || c == ',' || c == '_';
}

// A property line as libvformat takes it: a name of letters, digits and dashes, parameters of a
// few more, a colon, then any value.
bool property_line(std::string_view row)
{
    auto colon = row.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    auto semicolon = row.substr(0, colon).find(';');
    auto name = row.substr(0, std::min(colon, semicolon));
    if (name.empty() || !std::all_of(name.begin(), name.end(), name_char))
        return false;
    // The library keeps names and parameters in short buffers of its own.
    if (name.size() > max_word)
        return false;
    auto parameters = row.substr(name.size(), colon - name.size());
    size_t count = 0;
    while (!parameters.empty()) {
        parameters.remove_prefix(1);
        auto next = parameters.find(';');
        auto parameter = parameters.substr(0, next);
        if (parameter.empty() || parameter.size() > max_word || ++count > max_parameters || !std::all_of(parameter.begin(), parameter.end(), parameter_char))
            return false;
        parameters.remove_prefix(parameter.size());
    }
    return true;
}

bool quoted_printable(std::string_view property)
{
    auto colon = property.find(':');
    auto head = property.substr(0, colon);
    for (size_t at = 0; at + 16 <= head.size(); ++at) {
        if (same_word(head.substr(at, 16), "QUOTED-PRINTABLE"))
            return true;
    }
    return false;
}

// The text's first object in the form libvformat reads safely, or none. The library reads past
// its data on objects left open and on lines it does not expect, so it is only given balanced
// text (every BEGIN closed by its END, in order, at most eight deep) of whole property lines: the
// folded and quoted-printable continuations are joined here, and nothing else than a property
// line, a BEGIN or an END is let through, nor zero bytes or lone carriage returns. A message
// body's free text is left out: the reader takes it from the text itself.
std::optional<std::string> readable(std::string_view text)
{
    if (text.size() > max_item_size || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> rows;
    bool in_body = false;
    for (size_t at = 0; at < text.size();) {
        auto end = text.find('\n', at);
        auto row = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (!row.empty() && row.back() == '\r')
            row.remove_suffix(1);
        // A message body is free text, carriage returns and all; only its end is looked for.
        if (in_body) {
            auto end_row = row;
            while (!end_row.empty() && end_row.back() == '\r')
                end_row.remove_suffix(1);
            in_body = !same_word(end_row, "END:VBODY");
            if (!in_body)
                rows.emplace_back(end_row);
            continue;
        }
        if (row.find('\r') != std::string_view::npos)
            return std::nullopt;
        in_body = same_word(row, "BEGIN:VBODY");
        bool folded = !row.empty() && (row.front() == ' ' || row.front() == '\t');
        bool soft_break = !rows.empty() && !rows.back().empty() && rows.back().back() == '=' && quoted_printable(rows.back());
        if (soft_break) {
            rows.back().pop_back();
            rows.back().append(row);
        } else if (folded && !rows.empty() && !rows.back().empty()) {
            rows.back().append(row.substr(1));
        } else {
            rows.emplace_back(row);
        }
    }
    std::vector<std::string> open;
    std::string kept;
    for (auto& row : rows) {
        bool begin = row.size() >= 6 && same_word(std::string_view(row).substr(0, 6), "BEGIN:");
        bool finish = row.size() >= 4 && same_word(std::string_view(row).substr(0, 4), "END:");
        if (row.empty())
            continue;
        if (!begin && !finish && !property_line(row))
            return std::nullopt;
        // A value left ending in a soft break would make the library look past it.
        if (quoted_printable(row)) {
            while (!row.empty() && row.back() == '=')
                row.pop_back();
        }
        kept.append(row).append("\r\n");
        if (begin) {
            auto name = row.substr(6);
            if (name.empty() || open.size() == max_nesting || !std::all_of(name.begin(), name.end(), name_char))
                return std::nullopt;
            open.push_back(name);
        } else if (finish) {
            if (open.empty() || !same_word(open.back(), std::string_view(row).substr(4)))
                return std::nullopt;
            open.pop_back();
            if (open.empty())
                return kept;
        }
    }
    return std::nullopt;
}

// The text's first object; none when the library cannot read it.
Object parse(std::string_view whole)
{
    auto text = readable(whole);
    if (!text)
        return nullptr;
    VF_PARSER_T* parser = nullptr;
    VF_OBJECT_T* object = nullptr;
    if (!vf_parse_init(&parser, &object))
        return nullptr;
    std::vector<char> bytes(text->begin(), text->end());
    bool parsed = vf_parse_text(parser, bytes.data(), static_cast<int>(bytes.size()));
    parsed = vf_parse_end(parser) && parsed;
    Object owned(object);
    if (!parsed)
        return nullptr;
    return owned;
}

bool same_word(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y)); });
}

struct VfProperty {
    std::string name;
    std::vector<std::string> qualifiers;
    std::vector<std::string> values;
    VF_OBJECT_T* object = nullptr;

    // Whether a type is among the property's: vCard 2.1 names it bare ("TEL;WORK;VOICE"), 3.0 in
    // TYPE parameters, each a comma list, repeated and in any case ("TEL;type=work,voice;TYPE=pref").
    bool has(std::string_view type) const
    {
        return std::any_of(qualifiers.begin(), qualifiers.end(), [&](std::string_view q) {
            auto equals = q.find('=');
            if (equals == std::string_view::npos)
                return same_word(q, type);
            if (!same_word(q.substr(0, equals), "TYPE"))
                return false;
            std::string_view list = q.substr(equals + 1);
            while (true) {
                auto comma = list.find(',');
                if (same_word(list.substr(0, comma), type))
                    return true;
                if (comma == std::string_view::npos)
                    return false;
                list.remove_prefix(comma + 1);
            }
        });
    }
    std::string value(size_t index = 0) const { return index < values.size() ? values[index] : std::string {}; }
};

// The bytes of a value in its declared character set as UTF-8 (a byte that forms no character
// becomes "?"); none for UTF-8 itself and for a set iconv does not know, whose bytes are then
// read as they are.
std::optional<std::string> utf8_from(const std::string& charset, std::string_view bytes)
{
    if (charset.empty() || same_word(charset, "UTF-8"))
        return std::nullopt;
    auto text = named_set_to_utf16(charset, bytes);
    if (!text)
        return std::nullopt;
    return to_utf8(*text);
}

std::vector<VfProperty> properties_of(VF_OBJECT_T* object)
{
    std::vector<VfProperty> found;
    VF_PROP_T* prop = nullptr;
    if (!vf_get_property(&prop, object, VFGP_FIND, nullptr, "*", nullptr))
        return found;
    do {
        VfProperty property;
        for (uint32_t i = 0;; ++i) {
            const char* part = vf_get_prop_name_string(prop, i);
            if (!part)
                break;
            (i == 0 ? property.name : property.qualifiers.emplace_back()) = part;
        }
        void* value = nullptr;
        uint32_t size = 0;
        vf_encoding_t encoding = VF_ENC_UNKNOWN;
        if (vf_get_prop_value(prop, &value, &size, &encoding)) {
            if (encoding == VF_ENC_VOBJECT) {
                property.object = static_cast<VF_OBJECT_T*>(value);
            } else if (encoding == VF_ENC_7BIT || encoding == VF_ENC_QUOTEDPRINTABLE) {
                for (uint32_t i = 0; i < size; ++i) {
                    const char* text = vf_get_prop_value_string(prop, i);
                    property.values.emplace_back(text ? text : "");
                }
            } else if (value) {
                property.values.emplace_back(static_cast<const char*>(value), size);
            }
        }
        // A value in a declared character set other than UTF-8 is read in that set.
        for (auto& qualifier : property.qualifiers) {
            if (qualifier.size() > 8 && same_word(std::string_view(qualifier).substr(0, 8), "CHARSET=")) {
                for (auto& text : property.values) {
                    if (auto converted = utf8_from(qualifier.substr(8), text))
                        text = std::move(*converted);
                }
            }
        }
        found.push_back(std::move(property));
    } while (vf_get_next_property(&prop));
    return found;
}

// The phone's texts are UTF-16; an item's bytes are UTF-8, or Latin-1 where they cannot be.
std::u16string wide(std::string_view bytes, size_t max_chars)
{
    std::u16string text;
    if (is_utf8(bytes)) {
        text = to_utf16(bytes);
    } else {
        for (unsigned char c : bytes)
            text += static_cast<char16_t>(c);
    }
    text.erase(std::remove(text.begin(), text.end(), u'\0'), text.end());
    if (text.size() > max_chars) {
        text.resize(max_chars);
        // Never half of a surrogate pair.
        if (text.back() >= 0xD800 && text.back() <= 0xDBFF)
            text.pop_back();
    }
    return text;
}

// The number of `count` decimal digits at `at`; -1 when they are not digits or too many for an int.
int digits(std::string_view text, size_t at, size_t count)
{
    if (count > 9)
        return -1;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "YYYYMMDD" or "YYYYMMDDThhmmss", with or without "Z"; the phone keeps its own local times.
std::optional<PhoneTime> read_time(std::string_view text)
{
    PhoneTime time { digits(text, 0, 4), digits(text, 4, 2), digits(text, 6, 2), 0, 0, 0 };
    if (text.size() > 8) {
        if (text[8] != 'T' && text[8] != 't')
            return std::nullopt;
        time.hour = digits(text, 9, 2);
        time.minute = digits(text, 11, 2);
        time.second = digits(text, 13, 2);
        auto rest = text.substr(std::min<size_t>(15, text.size()));
        if (text.size() < 15 || (!rest.empty() && rest != "Z" && rest != "z"))
            return std::nullopt;
    }
    if (time.year < 1 || time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 || time.hour < 0 || time.hour > 23
        || time.minute < 0 || time.minute > 59 || time.second < 0 || time.second > 59)
        return std::nullopt;
    return time;
}

// A contact's date field holds a day: a time of day given with it is not kept.
std::optional<PhoneTime> read_date(std::string_view text)
{
    auto time = read_time(text);
    if (time)
        time->hour = time->minute = time->second = 0;
    return time;
}

std::string write_time(const PhoneTime& time, bool with_clock = true)
{
    char text[32];
    if (with_clock)
        std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", time.year, time.month, time.day, time.hour, time.minute, time.second);
    else
        std::snprintf(text, sizeof text, "%04d%02d%02d", time.year, time.month, time.day);
    return text;
}

// One property line: plain ASCII as it is, anything else (or a separator inside a part) as
// quoted-printable UTF-8.
std::string line(std::string_view name, const std::vector<std::u16string>& parts)
{
    std::vector<std::string> bytes;
    bool plain = true;
    for (auto& part : parts) {
        bytes.push_back(to_utf8(part));
        auto& part_bytes = bytes.back();
        // A value's outer blanks would not survive a reader's trimming.
        plain = plain && std::all_of(part_bytes.begin(), part_bytes.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F && c != ';' && c != '='; })
            && (part_bytes.empty() || (part_bytes.front() != ' ' && part_bytes.back() != ' '));
    }
    std::string text(name);
    if (!plain)
        text += ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE";
    text += ':';
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            text += ';';
        for (unsigned char c : bytes[i]) {
            if (plain || (c >= 0x21 && c < 0x7F && c != ';' && c != '=')) {
                text += static_cast<char>(c);
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "=%02X", c);
                text += escaped;
            }
        }
    }
    return text + "\r\n";
}

std::string line(std::string_view name, std::u16string_view value)
{
    return line(name, std::vector<std::u16string> { std::u16string(value) });
}

// The first object of that type: the text's own, or one nested in it (a VEVENT in a VCALENDAR).
VF_OBJECT_T* find_object(VF_OBJECT_T* object, std::string_view type)
{
    if (!object)
        return nullptr;
    const char* own = vf_get_object_type(object);
    if (own && same_word(own, type))
        return object;
    for (auto& property : properties_of(object)) {
        if (property.object) {
            if (auto* found = find_object(property.object, type))
                return found;
        }
    }
    return nullptr;
}

} // namespace

std::optional<SyncmlKind> SyncmlItems::kind_of(std::string_view text)
{
    bool calendar = false;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto row = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!row.empty() && (row.back() == '\r' || row.back() == ' '))
            row.remove_suffix(1);
        while (!row.empty() && (row.front() == ' ' || row.front() == '\t'))
            row.remove_prefix(1);
        if (row.size() < 6 || !same_word(row.substr(0, 6), "BEGIN:"))
            continue;
        auto type = row.substr(6);
        if (same_word(type, "VCARD") && !calendar)
            return SyncmlKind::Contact;
        if (same_word(type, "VMSG") && !calendar)
            return SyncmlKind::Sms;
        if (same_word(type, "VEVENT"))
            return SyncmlKind::Event;
        if (same_word(type, "VTODO"))
            return SyncmlKind::Todo;
        if (!same_word(type, "VCALENDAR") || calendar)
            return std::nullopt;
        calendar = true;
    }
    return std::nullopt;
}

const char* SyncmlItems::type_of(SyncmlKind kind)
{
    switch (kind) {
    case SyncmlKind::Contact:
        return "text/x-vcard";
    case SyncmlKind::Event:
    case SyncmlKind::Todo:
        return "text/x-vcalendar";
    case SyncmlKind::Sms:
        break;
    }
    return "text/x-vMessage";
}

std::optional<PhoneContact> SyncmlItems::read_contact(std::string_view text, bool fieldless)
{
    if (kind_of(text) != SyncmlKind::Contact)
        return std::nullopt;
    std::lock_guard guard(library_lock());
    auto object = parse(text);
    auto* card = find_object(object.get(), "VCARD");
    if (!card)
        return std::nullopt;
    PhoneContact contact;
    contact.memory_type = 1;
    auto add = [&](ContactField field) {
        if (contact.fields.size() < phone_max_contact_fields)
            contact.fields.push_back(std::move(field));
    };
    auto add_text = [&](int type, std::string_view value) {
        if (!value.empty())
            add({ type, wide(value, phone_max_field_chars) });
    };
    for (auto& property : properties_of(card)) {
        auto& name = property.name;
        if (same_word(name, "FN")) {
            add_text(phone_field_other_name, property.value());
        } else if (same_word(name, "N")) {
            add_text(phone_field_last_name, property.value(0));
            add_text(phone_field_first_name, property.value(1));
        } else if (same_word(name, "TEL")) {
            int type = property.has("CELL") ? phone_field_mobile
                : property.has("FAX")       ? phone_field_fax
                : property.has("WORK")      ? phone_field_work
                : property.has("HOME")      ? phone_field_home
                : property.has("VOICE")     ? phone_field_voice
                                            : phone_field_other;
            add_text(type, property.value());
        } else if (same_word(name, "EMAIL")) {
            add_text(property.has("WORK") ? phone_field_work_email : property.has("HOME") ? phone_field_home_email
                                                                                          : phone_field_email,
                property.value());
        } else if (same_word(name, "NOTE")) {
            add_text(phone_field_note, property.value());
        } else if (same_word(name, "BDAY")) {
            if (auto date = read_date(property.value())) {
                ContactField field { field_birthday, {} };
                field.date = date;
                add(std::move(field));
            }
        } else if (same_word(name, "ADR") && property.has("WORK")) {
            // Post box and extension first, then street, city, region, code and country; the
            // phone keeps the five parts, empty ones too.
            for (int type = phone_field_work_street; type <= phone_field_work_country; ++type)
                add({ type, wide(property.value(static_cast<size_t>(type - phone_field_work_street + 2)), phone_max_field_chars) });
        } else if (name.size() > 7 && same_word(name.substr(0, 7), "X-KIVO-")) {
            // The fields vCard has no property for: "X-KIVO-F<type>" a text, "-N" a number, "-D" a date.
            int type = digits(name, 8, name.size() - 8);
            char form = static_cast<char>(std::toupper(static_cast<unsigned char>(name[7])));
            // Address parts travel in ADR only.
            if (type < 0 || type > 999 || (type >= phone_field_work_street && type <= phone_field_work_country))
                continue;
            if (form == 'F') {
                add_text(type, property.value());
            } else if (form == 'N') {
                int value = digits(property.value(), 0, property.value().size());
                if (value >= 0 && !property.value().empty() && property.value().size() < 10)
                    add({ type, {}, value });
            } else if (form == 'D') {
                if (auto date = read_date(property.value())) {
                    ContactField field { type, {} };
                    field.date = date;
                    add(std::move(field));
                }
            }
        }
    }
    if (contact.fields.empty() && !fieldless)
        return std::nullopt;
    return contact;
}

std::string SyncmlItems::write_contact(const PhoneContact& contact)
{
    std::string text = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    std::optional<std::u16string> family, given;
    // Each address in parts; a part of a kind the current one has starts the next.
    std::vector<std::vector<std::u16string>> addresses;
    std::vector<std::array<bool, 5>> placed;
    std::string rest;
    for (auto& field : contact.fields) {
        int type = field.type;
        bool address_part = type >= phone_field_work_street && type <= phone_field_work_country;
        // vCard has nothing to say of an empty text field, but an address keeps its empty parts.
        if (!field.value && !field.date && field.text.empty() && !address_part)
            continue;
        if (field.value) {
            rest += "X-KIVO-N" + std::to_string(type) + ':' + std::to_string(*field.value) + "\r\n";
        } else if (field.date) {
            rest += (type == field_birthday ? std::string("BDAY") : "X-KIVO-D" + std::to_string(type)) + ':' + write_time(*field.date, false) + "\r\n";
        } else if (address_part) {
            auto part = static_cast<size_t>(type - phone_field_work_street);
            if (addresses.empty() || placed.back()[part]) {
                addresses.emplace_back(7);
                placed.push_back({});
            }
            addresses.back()[part + 2] = field.text;
            placed.back()[part] = true;
        } else if (type == phone_field_last_name && !family) {
            family = field.text;
        } else if (type == phone_field_first_name && !given) {
            given = field.text;
        } else if (type == phone_field_last_name || type == phone_field_first_name) {
            // N holds one name; a second goes as a field of its own.
            rest += line("X-KIVO-F" + std::to_string(type), field.text);
        } else if (type == phone_field_other_name) {
            rest += line("FN", field.text);
        } else {
            const char* name = type == phone_field_mobile ? "TEL;CELL"
                : type == phone_field_work                ? "TEL;WORK"
                : type == phone_field_home                ? "TEL;HOME"
                : type == phone_field_fax                 ? "TEL;FAX"
                : type == phone_field_voice               ? "TEL;VOICE"
                : type == phone_field_other               ? "TEL"
                : type == phone_field_note                ? "NOTE"
                : type == phone_field_email               ? "EMAIL;INTERNET"
                : type == phone_field_home_email          ? "EMAIL;INTERNET;HOME"
                : type == phone_field_work_email          ? "EMAIL;INTERNET;WORK"
                                                          : nullptr;
            rest += name ? line(name, field.text) : line("X-KIVO-F" + std::to_string(type), field.text);
        }
    }
    text += line("N", std::vector<std::u16string> { family.value_or(u""), given.value_or(u"") });
    text += rest;
    for (auto& address : addresses)
        text += line("ADR;WORK", address);
    return text + "END:VCARD\r\n";
}

std::optional<PhoneEvent> SyncmlItems::read_event(std::string_view text)
{
    if (kind_of(text) != SyncmlKind::Event)
        return std::nullopt;
    std::lock_guard guard(library_lock());
    auto object = parse(text);
    auto* entry = find_object(object.get(), "VEVENT");
    if (!entry)
        return std::nullopt;
    PhoneEvent event;
    std::optional<PhoneTime> start, end;
    std::u16string summary, description;
    for (auto& property : properties_of(entry)) {
        if (same_word(property.name, "DTSTART"))
            start = read_time(property.value());
        else if (same_word(property.name, "DTEND"))
            end = read_time(property.value());
        else if (same_word(property.name, "AALARM") || same_word(property.name, "DALARM"))
            event.alarm = read_time(property.value());
        else if (same_word(property.name, "LOCATION"))
            event.location = wide(property.value(), phone_max_calendar_chars);
        else if (same_word(property.name, "SUMMARY"))
            summary = wide(property.value(), phone_max_calendar_chars);
        else if (same_word(property.name, "DESCRIPTION"))
            description = wide(property.value(), phone_max_calendar_chars);
    }
    if (!start)
        return std::nullopt;
    event.start = *start;
    event.end = end.value_or(*start);
    event.description = summary.empty() ? description : summary;
    return event;
}

std::string SyncmlItems::write_event(const PhoneEvent& event)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\n";
    text += line("SUMMARY", event.description);
    text += "DTSTART:" + write_time(event.start) + "\r\nDTEND:" + write_time(event.end) + "\r\n";
    if (event.alarm)
        text += "AALARM:" + write_time(*event.alarm) + "\r\n";
    if (!event.location.empty())
        text += line("LOCATION", event.location);
    return text + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

std::optional<PhoneTodo> SyncmlItems::read_todo(std::string_view text)
{
    if (kind_of(text) != SyncmlKind::Todo)
        return std::nullopt;
    std::lock_guard guard(library_lock());
    auto object = parse(text);
    auto* entry = find_object(object.get(), "VTODO");
    if (!entry)
        return std::nullopt;
    PhoneTodo todo;
    std::u16string summary, description;
    for (auto& property : properties_of(entry)) {
        if (same_word(property.name, "DUE")) {
            todo.due = read_time(property.value());
        } else if (same_word(property.name, "PRIORITY")) {
            int priority = digits(property.value(), 0, property.value().size());
            todo.priority = priority >= 1 && priority <= 3 && !property.value().empty() ? priority : 0;
        } else if (same_word(property.name, "STATUS")) {
            todo.done = same_word(property.value(), "COMPLETED");
        } else if (same_word(property.name, "SUMMARY")) {
            summary = wide(property.value(), phone_max_calendar_chars);
        } else if (same_word(property.name, "DESCRIPTION")) {
            description = wide(property.value(), phone_max_calendar_chars);
        }
    }
    todo.description = summary.empty() ? description : summary;
    return todo;
}

std::string SyncmlItems::write_todo(const PhoneTodo& todo)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VTODO\r\n";
    text += line("SUMMARY", todo.description);
    if (todo.due)
        text += "DUE:" + write_time(*todo.due) + "\r\n";
    if (todo.priority)
        text += "PRIORITY:" + std::to_string(todo.priority) + "\r\n";
    text += todo.done ? "STATUS:COMPLETED\r\n" : "STATUS:NEEDS ACTION\r\n";
    return text + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

std::optional<PhoneSms> SyncmlItems::read_sms(std::string_view text)
{
    if (kind_of(text) != SyncmlKind::Sms)
        return std::nullopt;
    // The body's own lines, not a value that happens to hold their words; it ends at the first
    // line that is "END:VBODY" and nothing more.
    auto begin = text.find("\nBEGIN:VBODY");
    auto end = begin;
    while (end != std::string_view::npos) {
        end = text.find("\nEND:VBODY", end + 1);
        auto after = end == std::string_view::npos ? end : end + 10;
        if (after == std::string_view::npos || after == text.size() || text[after] == '\r' || text[after] == '\n')
            break;
    }
    if (end == std::string_view::npos)
        return std::nullopt;
    ++begin;
    ++end;
    auto body = text.substr(begin, end - begin);
    auto first = body.find('\n');
    body = first == std::string_view::npos ? std::string_view {} : body.substr(first + 1);
    PhoneSms sms;
    {
        // The body is free text: lines of it that look like the envelope's ("END:VENV") are the
        // message's, so the envelope is read without them.
        std::string envelope(text.substr(0, end - body.size()));
        envelope += text.substr(end);
        std::lock_guard guard(library_lock());
        auto object = parse(envelope);
        if (!object || !find_object(object.get(), "VMSG"))
            return std::nullopt;
        for (auto& property : properties_of(object.get())) {
            if (same_word(property.name, "X-IRMC-STATUS")) {
                sms.unread = same_word(property.value(), "UNREAD");
            } else if (same_word(property.name, "X-IRMC-BOX")) {
                sms.received = same_word(property.value(), "INBOX");
            } else if (property.object && sms.number.empty()) {
                // The originator's (or the recipient's) card.
                if (auto* card = find_object(property.object, "VCARD")) {
                    for (auto& field : properties_of(card)) {
                        if (same_word(field.name, "TEL") && sms.number.empty())
                            sms.number = wide(field.value(), phone_max_number_chars);
                    }
                }
            }
        }
    }
    if (!sms.received)
        sms.unread = false;
    if (body.size() >= 5 && same_word(body.substr(0, 5), "Date:")) {
        auto next = body.find('\n');
        auto date = body.substr(5, next == std::string_view::npos ? std::string_view::npos : next - 5);
        while (!date.empty() && date.back() == '\r')
            date.remove_suffix(1);
        if (auto time = read_time(date))
            sms.time = *time;
        body = next == std::string_view::npos ? std::string_view {} : body.substr(next + 1);
    }
    // The line end before END:VBODY closes the body; it is not part of the text.
    if (!body.empty() && body.back() == '\n')
        body.remove_suffix(1);
    if (!body.empty() && body.back() == '\r')
        body.remove_suffix(1);
    sms.text = wide(body, phone_max_sms_chars);
    return sms;
}

std::string SyncmlItems::write_sms(const PhoneSms& sms)
{
    std::string text = "BEGIN:VMSG\r\nVERSION:1.1\r\n";
    text += sms.unread ? "X-IRMC-STATUS:UNREAD\r\n" : "X-IRMC-STATUS:READ\r\n";
    text += sms.received ? "X-IRMC-BOX:INBOX\r\n" : "X-IRMC-BOX:SENDBOX\r\n";
    text += "BEGIN:VCARD\r\nVERSION:2.1\r\n" + line("TEL", sms.number) + "END:VCARD\r\n";
    text += "BEGIN:VENV\r\nBEGIN:VBODY\r\n";
    // A message without a time (none came with it) has no Date line.
    if (sms.time != PhoneTime {})
        text += "Date:" + write_time(sms.time) + "\r\n";
    // A line of the message that would read as the body's end ("END:VBODY" then its line's end or
    // a carriage return, even one inside the line) keeps a blank in front, so that the message
    // reads back whole.
    auto body = to_utf8(sms.text);
    for (size_t start = 0; start <= body.size();) {
        auto end = body.find('\n', start);
        auto line = std::string_view(body).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.starts_with("END:VBODY") && (line.size() == 9 || line[9] == '\r'))
            text += ' ';
        text += body.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    text += "\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n";
    return text;
}

std::string SyncmlItems::as_utf8(std::string_view bytes)
{
    bool marked = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    bool plain_first = bytes.size() >= 2 && bytes[0] != '\0' && static_cast<unsigned char>(bytes[0]) < 0x80 && bytes[1] == '\0';
    if (!marked && !plain_first)
        return std::string(bytes);
    if (marked)
        bytes.remove_prefix(2);
    std::u16string wide;
    wide.reserve(bytes.size() / 2);
    // A last odd byte is no character.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    return to_utf8(wide);
}

std::string SyncmlItems::as_utf16(std::string_view utf8)
{
    std::string bytes;
    for (char16_t unit : to_utf16(utf8)) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

} // namespace kivo
