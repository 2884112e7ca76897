#include "world/phones/PhoneTextForm.h"

#include "libraries/gsm/HexText.h"
#include "platform/include/kernel/WideText.h"
#include "world/phones/SyncmlDataText.h"
#include "world/phones/data/MessagePlaces.h"
#include "world/phones/obex/ObexServer.h"
#include "world/phones/vobject/Base64Text.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <vector>

namespace kivo {

namespace {

// Splits at every tab and keeps empty fields, so "a\t\tb" gives "a", "", "b" and a trailing tab
// gives a trailing empty field. At least one field is pushed before returning, so callers may
// index fields[0] even for an empty line.
std::vector<std::string_view> split_fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// Unescapes, then converts UTF-8 to UTF-16; the limit counts UTF-16 code units, not bytes. A bad
// escape or a text over the limit gives nullopt.
std::optional<std::u16string> read_text(std::string_view field, size_t max_chars)
{
    auto text = PhoneTextForm::unescape(field);
    if (!text)
        return {};
    auto wide = to_utf16(*text);
    if (wide.size() > max_chars)
        return {};
    return wide;
}

std::string write_text(std::u16string_view text)
{
    return PhoneTextForm::escape(to_utf8(text));
}

// The whole field must be one decimal number: "12x" and "" fail, "-3" gives -3, "+3" fails because
// from_chars takes no plus sign, and a value outside int fails through the error code.
std::optional<int> read_int(std::string_view field)
{
    int value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || field.empty())
        return {};
    return value;
}

std::optional<PhoneFunctions> read_functions(std::string_view field)
{
    // The hex text must decode to exactly phone_function_count bytes; a shorter or longer table is
    // refused, not padded.
    auto bytes = HexText::decode(field);
    if (!bytes || bytes->size() != phone_function_count)
        return {};
    PhoneFunctions functions {};
    std::copy(bytes->begin(), bytes->end(), functions.begin());
    return functions;
}

std::string write_functions(const PhoneFunctions& functions)
{
    return HexText::encode(functions);
}

// Field 1 is the memory type, field 2 the escaped location (a byte string, limited in bytes), and
// every later field one contact field. The size is checked against 3 first, so the subtraction
// cannot wrap.
std::optional<PhoneContact> read_contact(const std::vector<std::string_view>& fields)
{
    if (fields.size() < 3 || fields.size() - 3 > phone_max_contact_fields)
        return {};
    PhoneContact contact;
    auto memory_type = read_int(fields[1]);
    auto location = PhoneTextForm::unescape(fields[2]);
    if (!memory_type || !location || location->size() > phone_max_location_bytes)
        return {};
    contact.memory_type = *memory_type;
    contact.location = *location;
    for (size_t i = 3; i < fields.size(); ++i) {
        // TYPE=TEXT, TYPE#NUMBER or TYPE@DATE, whichever mark comes first.
        auto mark = fields[i].find_first_of("=#@");
        if (mark == std::string_view::npos)
            return {};
        auto type = read_int(fields[i].substr(0, mark));
        auto rest = fields[i].substr(mark + 1);
        if (!type)
            return {};
        ContactField field { *type, {}, {}, {} };
        // For '#' and '@' the parse may fail and leave value or date empty; that is caught below.
        // A text field that fails to unescape is refused at once.
        if (fields[i][mark] == '#')
            field.value = read_int(rest);
        else if (fields[i][mark] == '@')
            field.date = parse_time(rest);
        else if (auto text = read_text(rest, phone_max_field_chars))
            field.text = *text;
        else
            return {};
        // A '#' or '@' field must have parsed: "4#12" gives type 4 with value 12, but "4#x"
        // refuses the whole contact. Because the first mark wins, "5=a#b" is the text "a#b".
        if (fields[i][mark] != '=' && !field.value && !field.date)
            return {};
        contact.fields.push_back(std::move(field));
    }
    return contact;
}

std::optional<CallLogEntry> read_call(const std::vector<std::string_view>& fields)
{
    // A call line is exactly the record word, list, time, number and name.
    if (fields.size() != 5)
        return {};
    auto list = parse_call_list(fields[1]);
    auto time = parse_time(fields[2]);
    auto number = read_text(fields[3], phone_max_number_chars);
    auto name = read_text(fields[4], phone_max_field_chars);
    if (!list || !time || !number || !name)
        return {};
    return CallLogEntry { *list, *time, *number, *name };
}

// A word after a received message's text: the message is not read yet.
constexpr std::string_view unread_word = "unread";
// A word after a message's text: the numbers of the long message's parts deleted from their
// places, ascending, separated by commas ("deleted=1,3").
constexpr std::string_view deleted_word = "deleted=";

// Parses "deleted=" values against the message's part count. With 3 parts, "1,3" gives {1,3},
// "3,1" fails (not ascending), "1," fails (trailing comma) and "1,2,3" fails (every part).
std::optional<std::vector<int>> read_deleted_parts(std::string_view text, int parts)
{
    std::vector<int> deleted;
    while (!text.empty()) {
        auto comma = text.find(',');
        auto part = read_int(text.substr(0, comma));
        // Ascending, each a part the message has, and not every one of them.
        if (!part || *part < 1 || *part > parts || (!deleted.empty() && *part <= deleted.back()))
            return std::nullopt;
        deleted.push_back(*part);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        // A comma with nothing after it is refused, not read as the end of the list.
        if (text.empty())
            return std::nullopt;
    }
    // An empty list is refused, as is one naming as many parts as the message has.
    if (deleted.empty() || static_cast<int>(deleted.size()) >= parts)
        return std::nullopt;
    return deleted;
}

// Six fixed fields (word, direction, location, time, number, text), then at most two optional
// words.
std::optional<PhoneSms> read_sms(const std::vector<std::string_view>& fields)
{
    if (fields.size() < 6 || fields.size() > 8 || (fields[1] != "in" && fields[1] != "sent"))
        return {};
    auto location = read_int(fields[2]);
    auto time = parse_time(fields[3]);
    auto number = read_text(fields[4], phone_max_number_chars);
    auto text = read_text(fields[5], phone_max_sms_chars);
    if (!location || !time || !number || !text)
        return {};
    PhoneSms sms { fields[1] == "in", *location, *time, *number, *text, false, {} };
    bool seen_deleted = false;
    for (size_t i = 6; i < fields.size(); ++i) {
        // "unread" counts only on a received message, only once and only before "deleted=", which
        // is the order write produces.
        if (fields[i] == unread_word && sms.received && !sms.unread && !seen_deleted) {
            sms.unread = true;
        } else if (fields[i].starts_with(deleted_word) && !seen_deleted) {
            // The part count comes from sms_parts on the text already read, so the deleted numbers
            // are checked against what this text splits into.
            auto deleted = read_deleted_parts(fields[i].substr(deleted_word.size()), sms_parts(sms.text));
            if (!deleted)
                return {};
            sms.deleted_parts = std::move(*deleted);
            seen_deleted = true;
        } else {
            return {};
        }
    }
    return sms;
}

// A word after a file's time: the phone lists the file without its size.
constexpr std::string_view unlisted_size_word = "nosize";

// Words after a file's time: "nosize" (the phone lists it without its size), "type=MIME",
// "regno=N", and what an LG handset keeps: "code=N" (its type code), "title=TEXT" (the name it
// shows) and "bytes=BASE64" (the bytes it was given, as many as the size), each at most once. A
// folder may carry "regno=N", an LG handset's folder number.
constexpr std::string_view mime_word = "type=";
constexpr std::string_view regno_word = "regno=";
constexpr std::string_view code_word = "code=";
constexpr std::string_view title_word = "title=";
constexpr std::string_view bytes_word = "bytes=";

std::optional<PhoneFileItem> read_file_item(const std::vector<std::string_view>& fields)
{
    // The record word is "file" or "folder". A folder has path, time and an optional "regno=N"; a
    // file has path, size, time and then optional words.
    bool folder = fields[0] == "folder";
    if (fields.size() < (folder ? 3u : 4u) || (folder && fields.size() > 4))
        return {};
    // A path has no length limit of its own; only unescaping and UTF-16 conversion can refuse it.
    auto path = read_text(fields[1], SIZE_MAX);
    // The time sits in field 2 for a folder and field 3 for a file, after the size.
    auto time = parse_time(fields[folder ? 2 : 3]);
    if (!path || !time)
        return {};
    PhoneFileItem item { *path, folder, 0, *time };
    if (folder) {
        if (fields.size() == 4) {
            // A fourth folder field must be "regno=" followed by a number of at least zero; any
            // other word refuses the folder.
            auto regno = fields[3].starts_with(regno_word) ? read_int(fields[3].substr(regno_word.size())) : std::nullopt;
            if (!regno || *regno < 0)
                return {};
            item.regno = *regno;
        }
        return item;
    }
    // The size is read before the optional words because "bytes=" is checked against it.
    auto size = read_int(fields[2]);
    if (!size || *size < 0)
        return {};
    item.size = static_cast<uint32_t>(*size);
    std::set<std::string_view> seen;
    for (size_t i = 4; i < fields.size(); ++i) {
        auto word = fields[i];
        // kind is the text up to and including the first '='. With no '=', find gives npos and
        // npos + 1 wraps to 0, so kind is empty and value is the whole word. "type=text/plain"
        // gives kind "type=" and value "text/plain".
        auto kind = word.substr(0, word.find('=') + 1);
        auto value = word.substr(kind.size());
        // A word without '=' is keyed by itself, any other by its kind, so each word may appear
        // once; a second "type=" refuses the file.
        if (!seen.insert(kind.empty() ? word : kind).second)
            return {};
        // Only the exact word "nosize" is accepted without '='; other bare words fall to the last
        // branch and refuse the file.
        if (word == unlisted_size_word) {
            item.size_listed = false;
        } else if (kind == mime_word) {
            auto mime = PhoneTextForm::unescape(value);
            if (!mime || mime->empty())
                return {};
            item.mime = *mime;
        } else if (kind == regno_word || kind == code_word) {
            auto number = read_int(value);
            if (!number || *number < 0)
                return {};
            (kind == regno_word ? item.regno : item.type_code) = *number;
        } else if (kind == title_word) {
            auto title = read_text(value, phone_max_file_name_chars);
            if (!title || title->empty())
                return {};
            item.title = *title;
        } else if (kind == bytes_word) {
            auto bytes = Base64Text::decode(value);
            // The decoded bytes must number exactly the size field, so size and content cannot
            // disagree.
            if (!bytes || bytes->size() != item.size)
                return {};
            item.content = std::move(*bytes);
        } else {
            return {};
        }
    }
    return item;
}

std::optional<SimEntry> read_sim(const std::vector<std::string_view>& fields)
{
    // A SIM line is the record word, index, number and name; the index runs from 1 to
    // phone_max_sim_index.
    if (fields.size() != 4)
        return {};
    auto index = read_int(fields[1]);
    auto number = read_text(fields[2], phone_max_number_chars);
    auto name = read_text(fields[3], phone_max_field_chars);
    if (!index || *index < 1 || *index > phone_max_sim_index || !number || !name)
        return {};
    return SimEntry { *index, *number, *name };
}

// A time, or "-" for none.
std::optional<std::optional<PhoneTime>> read_optional_time(std::string_view field)
{
    // The outer optional is empty for a bad field, the inner one for "-", so an alarm or due time
    // of none is told apart from a parse failure.
    if (field == "-")
        return std::optional<PhoneTime>();
    auto time = parse_time(field);
    if (!time)
        return {};
    return std::optional<PhoneTime>(*time);
}

std::string write_optional_time(const std::optional<PhoneTime>& time)
{
    // The inverse of read_optional_time: none becomes "-".
    return time ? time_text(*time) : "-";
}

std::optional<std::string> read_object_id(std::string_view field)
{
    // An object id is an unescaped byte string, non-empty and no longer than
    // phone_max_location_bytes.
    auto id = PhoneTextForm::unescape(field);
    if (!id || id->empty() || id->size() > phone_max_location_bytes)
        return {};
    return id;
}

std::optional<PhoneEvent> read_event(const std::vector<std::string_view>& fields)
{
    // An event line has exactly seven fields: id, start, end, alarm or "-", location and
    // description.
    if (fields.size() != 7)
        return {};
    auto id = read_object_id(fields[1]);
    auto start = parse_time(fields[2]);
    auto end = parse_time(fields[3]);
    auto alarm = read_optional_time(fields[4]);
    auto location = read_text(fields[5], phone_max_calendar_chars);
    auto description = read_text(fields[6], phone_max_calendar_chars);
    if (!id || !start || !end || !alarm || !location || !description)
        return {};
    return PhoneEvent { *id, *start, *end, *alarm, *location, *description };
}

std::optional<PhoneTodo> read_todo(const std::vector<std::string_view>& fields)
{
    if (fields.size() != 6 || (fields[4] != "done" && fields[4] != "open"))
        return {};
    auto id = read_object_id(fields[1]);
    auto due = read_optional_time(fields[2]);
    auto priority = read_int(fields[3]);
    auto description = read_text(fields[5], phone_max_calendar_chars);
    if (!id || !due || !priority || *priority < 0 || *priority > 3 || !description)
        return {};
    return PhoneTodo { *id, *due, *priority, fields[4] == "done", *description };
}

// Comma-separated items, none empty; an empty field is an empty list.
std::vector<std::string_view> split_list(std::string_view field)
{
    // Empty items are kept, so "a," gives "a" and "" and ",a" gives "" and "a", while an empty
    // field gives no items; each caller's item check then refuses the empty item.
    std::vector<std::string_view> items;
    while (!field.empty()) {
        size_t comma = field.find(',');
        items.push_back(field.substr(0, comma));
        field.remove_prefix(comma == std::string_view::npos ? field.size() : comma + 1);
        // Without this, a trailing comma would vanish silently, because the loop ends once the
        // field is empty.
        if (comma != std::string_view::npos && field.empty())
            items.push_back(field);
    }
    return items;
}

// Ids run from 0 to phone_max_feature in strictly ascending order: "1,4,9" is accepted, "4,1" or
// "4,4" refuses the line. An empty field is an empty feature list.
std::optional<std::vector<int>> read_features(std::string_view field)
{
    std::vector<int> features;
    for (auto item : split_list(field)) {
        auto id = read_int(item);
        if (!id || *id < 0 || *id > phone_max_feature || (!features.empty() && *id <= features.back()))
            return {};
        features.push_back(*id);
    }
    return features;
}

// Each name must be printable ASCII other than space and a double quote, and at least one name is
// required.
std::optional<std::vector<std::string>> read_charsets(std::string_view field)
{
    std::vector<std::string> charsets;
    for (auto item : split_list(field)) {
        bool plain = !item.empty() && std::all_of(item.begin(), item.end(), [](char c) { return c > ' ' && c < 0x7F && c != '"'; });
        if (!plain)
            return {};
        charsets.emplace_back(item);
    }
    if (charsets.empty())
        return {};
    return charsets;
}

// Joins the items' texts with commas, with none before the first item or after the last; the
// inverse of split_list for the lists write emits.
template<typename List, typename Text>
std::string join_list(const List& items, Text text)
{
    std::string joined;
    for (auto& item : items)
        joined += (joined.empty() ? "" : ",") + text(item);
    return joined;
}

// A record that appears once: its field count, record word included, and its reader.
using Fields = std::vector<std::string_view>;
// fields is compared with the line's field count exactly. read returns false when the field does
// not parse, and leaves PhoneData unchanged in that case.
struct Single {
    size_t fields;
    bool (*read)(const Fields&, PhoneData&);
};

// The target is written only when the field parses, so a refused line keeps the value already
// there.
bool read_identity_text(std::string_view field, std::u16string& target, size_t max_chars)
{
    auto text = read_text(field, max_chars);
    if (text)
        target = *text;
    return text.has_value();
}

// Each reader writes PhoneData only on success, and read marks a record seen only then, so a
// refused line does not block a later valid line of the same kind.
const std::map<std::string_view, Single> singles {
    { "name", { 2, [](const Fields& f, PhoneData& p) { return read_identity_text(f[1], p.identity.name, phone_max_name_chars); } } },
    { "model", { 2, [](const Fields& f, PhoneData& p) { return read_identity_text(f[1], p.identity.model, phone_max_field_chars); } } },
    { "maker", { 2, [](const Fields& f, PhoneData& p) { return read_identity_text(f[1], p.identity.maker, phone_max_field_chars); } } },
    { "imei", { 2, [](const Fields& f, PhoneData& p) { return read_identity_text(f[1], p.identity.imei, phone_max_field_chars); } } },
    { "modem-maker", { 2, [](const Fields& f, PhoneData& p) { return read_identity_text(f[1], p.modem.maker, phone_max_field_chars); } } },
    { "modem-model", { 2, [](const Fields& f, PhoneData& p) { return read_identity_text(f[1], p.modem.model, phone_max_field_chars); } } },
    { "modem-revision", { 2, [](const Fields& f, PhoneData& p) { return read_identity_text(f[1], p.modem.revision, phone_max_field_chars); } } },
    { "modem-identity", { 2, [](const Fields& f, PhoneData& p) { return read_identity_text(f[1], p.modem.identity, phone_max_field_chars); } } },
    { "module", { 2, [](const Fields& f, PhoneData& p) { return read_identity_text(f[1], p.module, phone_max_module_chars); } } },
    { "network", { 2, [](const Fields& f, PhoneData& p) { return read_identity_text(f[1], p.network, phone_max_field_chars); } } },
    { "sms-centre", { 2, [](const Fields& f, PhoneData& p) { return read_identity_text(f[1], p.service_centre, phone_max_number_chars); } } },
    { "sms-reference", { 2, [](const Fields& f, PhoneData& p) {
                            // The message reference is a single byte: 0 to 255, anything else
                            // refuses the line.
                            auto reference = read_int(f[1]);
                            if (reference && *reference >= 0 && *reference <= 255)
                                p.message_reference = *reference;
                            return reference && *reference >= 0 && *reference <= 255;
                        } } },
    { "address", { 2, [](const Fields& f, PhoneData& p) {
                      auto address = parse_address(f[1]);
                      if (address)
                          p.identity.address = *address;
                      return address.has_value();
                  } } },
    { "pin", { 2, [](const Fields& f, PhoneData& p) {
                  // A PIN is at most 16 UTF-16 units and must not be empty.
                  auto pin = read_text(f[1], 16);
                  if (pin && !pin->empty())
                      p.pin = *pin;
                  return pin && !pin->empty();
              } } },
    { "paired", { 2, [](const Fields& f, PhoneData& p) {
                     if (f[1] != "yes" && f[1] != "no")
                         return false;
                     p.paired = f[1] == "yes";
                     return true;
                 } } },
    { "functions", { 2, [](const Fields& f, PhoneData& p) {
                        auto functions = read_functions(f[1]);
                        if (functions)
                            p.functions = *functions;
                        return functions.has_value();
                    } } },
    { "features", { 2, [](const Fields& f, PhoneData& p) {
                       auto features = read_features(f[1]);
                       if (features)
                           p.features = *features;
                       return features.has_value();
                   } } },
    { "charsets", { 2, [](const Fields& f, PhoneData& p) {
                       auto charsets = read_charsets(f[1]);
                       if (charsets)
                           p.charsets = *charsets;
                       return charsets.has_value();
                   } } },
    { "obex-targets", { 2, [](const Fields& f, PhoneData& p) {
                           // The targets are gathered in a local list, so a name
                           // ObexServer::target_bytes refuses leaves p.obex_targets untouched. An
                           // empty field gives an empty target list.
                           std::vector<std::string> targets;
                           for (auto name : split_list(f[1])) {
                               if (!ObexServer::target_bytes(name))
                                   return false;
                               targets.emplace_back(name);
                           }
                           p.obex_targets = std::move(targets);
                           return true;
                       } } },
    { "link", { 3, [](const Fields& f, PhoneData& p) {
                   auto latency = read_int(f[1]);
                   auto rate = read_int(f[2]);
                   // Latency runs from 0 to phone_max_latency_ms and the rate must be at least
                   // phone_min_link_rate; a failure leaves p.link as it was.
                   bool valid = latency && rate && *latency >= 0 && *latency <= phone_max_latency_ms && *rate >= phone_min_link_rate;
                   if (valid)
                       p.link = { *latency, *rate };
                   return valid;
               } } },
};

} // namespace

// Backslash, tab, newline and carriage return become two-character sequences, and every other byte
// is copied. "a\tb" becomes a, backslash, t, b, so a field never holds a raw tab or line end.
std::string PhoneTextForm::escape(std::string_view text)
{
    std::string field;
    field.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            field += "\\\\";
            break;
        case '\t':
            field += "\\t";
            break;
        case '\n':
            field += "\\n";
            break;
        case '\r':
            field += "\\r";
            break;
        default:
            field += c;
        }
    }
    return field;
}

// Inverse of escape. A raw NUL, a backslash at the end of the field and any escape other than \\,
// \t, \n and \r refuse the field, so a field that ends in a backslash fails.
std::optional<std::string> PhoneTextForm::unescape(std::string_view field)
{
    std::string text;
    text.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            if (field[i] == '\0')
                return {};
            text += field[i];
            continue;
        }
        if (++i == field.size())
            return {};
        switch (field[i]) {
        case '\\':
            text += '\\';
            break;
        case 't':
            text += '\t';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        default:
            return {};
        }
    }
    return text;
}

// Returns how many non-blank, non-comment lines were not understood. has_address, when given,
// reports whether an address line was accepted; it is cleared first.
size_t PhoneTextForm::read(std::string_view text, PhoneData& phone, bool* has_address)
{
    size_t skipped = 0;
    std::set<std::string, std::less<>> seen;
    if (has_address)
        *has_address = false;
    while (!text.empty()) {
        // Handles both LF and CRLF line ends, and a last line with no newline.
        size_t end = text.find('\n');
        auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        // A line that is not valid UTF-8 is counted as skipped before any field is looked at.
        if (!is_utf8(line)) {
            ++skipped;
            continue;
        }
        auto fields = split_fields(line);
        auto record = fields[0];
        bool understood = false;
        if (auto single = singles.find(record); single != singles.end()) {
            // Identity, pairing and the phone's make-up appear once; a second line is refused.
            if (fields.size() == single->second.fields && !seen.count(record)) {
                understood = single->second.read(fields, phone);
                if (understood) {
                    seen.emplace(record);
                    if (record == "address" && has_address)
                        *has_address = true;
                }
            }
        } else if (record == "contact") {
            if (auto contact = read_contact(fields)) {
                phone.contacts.push_back(std::move(*contact));
                understood = true;
            }
        } else if (record == "call") {
            if (auto call = read_call(fields)) {
                phone.calls.push_back(std::move(*call));
                understood = true;
            }
        } else if (record == "sms") {
            if (auto sms = read_sms(fields)) {
                phone.messages.push_back(std::move(*sms));
                understood = true;
            }
        } else if (record == "file" || record == "folder") {
            if (auto item = read_file_item(fields))
                understood = phone.add_file(std::move(*item));
        } else if (record == "sim") {
            auto entry = read_sim(fields);
            // An index holds one entry.
            if (entry && std::none_of(phone.sim.begin(), phone.sim.end(), [&](auto& kept) { return kept.index == entry->index; })) {
                phone.sim.push_back(std::move(*entry));
                understood = true;
            }
        } else if (record == "event") {
            if (auto event = read_event(fields)) {
                phone.events.push_back(std::move(*event));
                understood = true;
            }
        } else if (record == "todo") {
            if (auto todo = read_todo(fields)) {
                phone.todos.push_back(std::move(*todo));
                understood = true;
            }
        } else if (SyncmlDataText::is_record(record)) {
            understood = SyncmlDataText::read(fields, phone.syncml);
        }
        if (!understood)
            ++skipped;
    }
    return skipped;
}

std::string PhoneTextForm::write(const PhoneData& phone)
{
    // The header starts with '#', so read passes it over when this text is read back.
    std::string text = "# A simulated phone of the kivo device: identity, pairing and data (see docs/world/phones.md).\n";
    // Joins already-escaped fields with tabs and ends the line; callers must escape text fields
    // first.
    auto line = [&](const std::vector<std::string>& fields) {
        bool first = true;
        for (auto& field : fields) {
            if (!first)
                text += '\t';
            text += field;
            first = false;
        }
        text += '\n';
    };
    line({ "name", write_text(phone.identity.name) });
    line({ "address", address_text(phone.identity.address) });
    line({ "model", write_text(phone.identity.model) });
    line({ "maker", write_text(phone.identity.maker) });
    line({ "imei", write_text(phone.identity.imei) });
    line({ "pin", write_text(phone.pin) });
    line({ "paired", phone.paired ? "yes" : "no" });
    line({ "functions", write_functions(phone.functions) });
    line({ "features", join_list(phone.features, [](int id) { return std::to_string(id); }) });
    line({ "charsets", join_list(phone.charsets, [](const std::string& name) { return name; }) });
    line({ "modem-maker", write_text(phone.modem.maker) });
    line({ "modem-model", write_text(phone.modem.model) });
    line({ "modem-revision", write_text(phone.modem.revision) });
    line({ "modem-identity", write_text(phone.modem.identity) });
    line({ "obex-targets", join_list(phone.obex_targets, [](const std::string& name) { return name; }) });
    line({ "module", write_text(phone.module) });
    line({ "link", std::to_string(phone.link.latency_ms), std::to_string(phone.link.bits_per_second) });
    line({ "sms-centre", write_text(phone.service_centre) });
    // Omitted when zero, so a zero reference writes no line at all.
    if (phone.message_reference != 0)
        line({ "sms-reference", std::to_string(phone.message_reference) });
    line({ "network", write_text(phone.network) });
    for (auto& contact : phone.contacts) {
        // Written by hand because each contact field takes its own mark: '#' with a number, '@'
        // with a date, '=' with escaped text. The location is a byte string, so it uses escape
        // directly.
        text += "contact\t" + std::to_string(contact.memory_type) + '\t' + escape(contact.location);
        for (auto& field : contact.fields) {
            text += '\t' + std::to_string(field.type);
            if (field.value)
                text += '#' + std::to_string(*field.value);
            else if (field.date)
                text += '@' + time_text(*field.date);
            else
                text += '=' + write_text(field.text);
        }
        text += '\n';
    }
    for (auto& call : phone.calls)
        line({ "call", storage_name(call.list), time_text(call.time), write_text(call.number), write_text(call.name) });
    for (auto& sms : phone.messages) {
        std::vector<std::string> fields { "sms", sms.received ? "in" : "sent", std::to_string(sms.location), time_text(sms.time), write_text(sms.number),
            write_text(sms.text) };
        // "unread" goes before "deleted=", the only order read_sms accepts.
        if (sms.received && sms.unread)
            fields.emplace_back(unread_word);
        if (!sms.deleted_parts.empty()) {
            std::string deleted(deleted_word);
            for (size_t i = 0; i < sms.deleted_parts.size(); ++i)
                deleted += (i ? "," : "") + std::to_string(sms.deleted_parts[i]);
            fields.push_back(std::move(deleted));
        }
        line(fields);
    }
    for (auto& item : phone.files) {
        if (item.folder) {
            // regno is written only when non-zero, so a zero folder number reads back as no regno
            // word at all.
            if (item.regno)
                line({ "folder", write_text(item.path), time_text(item.modified), std::string(regno_word) + std::to_string(item.regno) });
            else
                line({ "folder", write_text(item.path), time_text(item.modified) });
            continue;
        }
        // The size field comes before the time, matching read_file_item. Each optional word below
        // is written at most once, which read_file_item's duplicate check requires.
        text += "file\t" + write_text(item.path) + '\t' + std::to_string(item.size) + '\t' + time_text(item.modified);
        if (!item.size_listed)
            text += '\t' + std::string(unlisted_size_word);
        if (!item.mime.empty())
            text += '\t' + std::string(mime_word) + escape(item.mime);
        if (item.regno)
            text += '\t' + std::string(regno_word) + std::to_string(item.regno);
        if (item.type_code)
            text += '\t' + std::string(code_word) + std::to_string(item.type_code);
        if (!item.title.empty())
            text += '\t' + std::string(title_word) + write_text(item.title);
        // The content is written as base64; read_file_item checks its decoded length against the
        // size written above.
        if (item.content)
            text += '\t' + std::string(bytes_word) + Base64Text::encode(*item.content);
        text += '\n';
    }
    for (auto& entry : phone.sim)
        line({ "sim", std::to_string(entry.index), write_text(entry.number), write_text(entry.name) });
    for (auto& event : phone.events) {
        line({ "event", escape(event.id), time_text(event.start), time_text(event.end), write_optional_time(event.alarm),
            write_text(event.location), write_text(event.description) });
    }
    for (auto& todo : phone.todos)
        line({ "todo", escape(todo.id), write_optional_time(todo.due), std::to_string(todo.priority), todo.done ? "done" : "open", write_text(todo.description) });
    // SyncmlDataText appends its own record lines last, in the form its read accepts.
    text += SyncmlDataText::write(phone.syncml);
    return text;
}

} // namespace kivo
