/*
 * Turns a phone's SyncML state (store names, settings, sync clock, item stamps, deletions and
 * anchors) into tab-separated text records and back, one record per line. `read` takes one line
 * already split into fields and fills the matching part of a `PhoneSyncml`; `write` emits the
 * whole state, and `set` parses one named setting for both the files and callers. `kind_word` and
 * `read_kind` map kinds to words both ways. Text fields pass through `PhoneTextForm` escaping, so
 * tabs and line breaks inside them cannot split a record.
 */
#include "world/phones/SyncmlDataText.h"

#include "world/phones/PhoneTextForm.h"

#include <charconv>
#include <optional>

namespace kivo {

namespace {

constexpr std::string_view stores_record = "syncml-stores";
constexpr std::string_view setting_record = "syncml";
constexpr std::string_view clock_record = "syncml-clock";
constexpr std::string_view item_record = "syncml-item";
constexpr std::string_view deleted_record = "syncml-deleted";
constexpr std::string_view anchor_record = "syncml-anchor";

// Accepts only a whole unsigned decimal field: "12x", "" and "-1" give nothing, and so does a
// value above `max` (e.g. "70000" with max 65535).
std::optional<uint32_t> read_number(std::string_view field, uint32_t max = UINT32_MAX)
{
    uint32_t value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc {} || end != field.data() + field.size() || value > max)
        return std::nullopt;
    return value;
}

// Only the exact lowercase words; "Yes" or "1" give nothing.
std::optional<bool> read_yes_no(std::string_view field)
{
    if (field == "yes")
        return true;
    if (field == "no")
        return false;
    return std::nullopt;
}

// Tries each kind index below `syncml_kind_count` against `kind_word`, so a word reads back only
// in the exact form that `write` produces.
std::optional<SyncmlKind> read_kind(std::string_view word)
{
    for (size_t i = 0; i < syncml_kind_count; ++i) {
        auto kind = static_cast<SyncmlKind>(i);
        if (word == SyncmlDataText::kind_word(kind))
            return kind;
    }
    return std::nullopt;
}

// A LUID, server or store name: a non-empty text.
std::optional<std::string> read_name(std::string_view field)
{
    // A field that fails to unescape and one that unescapes to empty text are both refused.
    auto text = PhoneTextForm::unescape(field);
    if (!text || text->empty())
        return std::nullopt;
    return text;
}

} // namespace

// Sms, and any value outside the listed cases, fall out of the switch to "sms".
const char* SyncmlDataText::kind_word(SyncmlKind kind)
{
    switch (kind) {
    case SyncmlKind::Contact:
        return "contact";
    case SyncmlKind::Event:
        return "event";
    case SyncmlKind::Todo:
        return "todo";
    case SyncmlKind::Sms:
        break;
    }
    return "sms";
}

// True for the six record words only, so a reader can tell SyncML lines from the phone file's
// other records before calling `read`.
bool SyncmlDataText::is_record(std::string_view record)
{
    return record == stores_record || record == setting_record || record == clock_record || record == item_record || record == deleted_record || record == anchor_record;
}

// Every branch checks the value before assigning, so a refused setting (unknown name or bad value)
// leaves `settings` unchanged and returns false.
bool SyncmlDataText::set(SyncmlSettings& settings, std::string_view name, std::string_view value)
{
    if (name == "max-msg-size") {
        auto size = read_number(value);
        if (!size || *size < syncml_min_max_msg_size)
            return false;
        settings.max_msg_size = *size;
    } else if (name == "max-packet") {
        // OBEX's smallest packet.
        auto size = read_number(value, UINT16_MAX);
        if (!size || *size < 255)
            return false;
        // `read_number` was capped at UINT16_MAX, so this cast cannot truncate.
        settings.max_packet = static_cast<uint16_t>(*size);
    } else if (name == "session-id" || name == "credential") {
        // Any text that unescapes is taken, empty included, which clears the value.
        auto text = PhoneTextForm::unescape(value);
        if (!text)
            return false;
        (name == "session-id" ? settings.session_id : settings.credential) = *text;
    } else if (name == "capacity") {
        auto capacity = read_number(value);
        if (!capacity)
            return false;
        settings.capacity = *capacity;
    } else {
        auto flag = read_yes_no(value);
        // A name that matches no flag yields nullptr, so it is refused even with a valid "yes" or
        // "no".
        bool* target = name == "forget-anchors" ? &settings.forget_anchors
            : name == "never-final"             ? &settings.never_final
            : name == "orbsync-z"               ? &settings.orbsync_z
            : name == "sms-utf16"               ? &settings.sms_utf16
                                                : nullptr;
        if (!flag || !target)
            return false;
        *target = *flag;
    }
    return true;
}

bool SyncmlDataText::read(const std::vector<std::string_view>& fields, PhoneSyncml& data)
{
    // Expects at least one field. A known record word with the wrong field count is not matched
    // here and ends in the final false.
    auto record = fields[0];
    if (record == stores_record && fields.size() == 5) {
        SyncmlStoreNames names;
        // Field order is contacts, events, to-dos, SMS, the order `write` uses.
        std::string* targets[] { &names.contacts, &names.events, &names.todos, &names.sms };
        for (size_t i = 0; i < 4; ++i) {
            auto text = PhoneTextForm::unescape(fields[i + 1]);
            if (!text)
                return false;
            *targets[i] = *text;
        }
        // Assigned only after all four fields unescape, so a bad line keeps the earlier names.
        data.stores = std::move(names);
        return true;
    }
    if (record == setting_record && fields.size() == 3)
        return set(data.settings, fields[1], fields[2]);
    if (record == clock_record && fields.size() == 2) {
        auto clock = read_number(fields[1]);
        if (clock)
            data.clock = *clock;
        return clock.has_value();
    }
    // A change a server's session made names that server last; the handset's own names none.
    auto by = [&](size_t at) -> std::optional<std::string> { return fields.size() > at ? read_name(fields[at]) : std::string {}; };
    // E.g. "syncml-item\tcontact\tA1\t3\t7" has five fields: a contact with LUID A1, created at 3,
    // changed at 7, by no server.
    if (record == item_record && (fields.size() == 5 || fields.size() == 6)) {
        auto kind = read_kind(fields[1]);
        auto luid = read_name(fields[2]);
        auto created = read_number(fields[3]);
        auto changed = read_number(fields[4]);
        auto server = by(5);
        if (!kind || !luid || !created || !changed || !server)
            return false;
        // Stamps, deletions and anchors are appended, so each line adds one entry; stores,
        // settings and clock are overwritten.
        data.stamps.push_back({ *kind, std::move(*luid), *created, *changed, std::move(*server) });
        return true;
    }
    if (record == deleted_record && (fields.size() == 4 || fields.size() == 5)) {
        auto kind = read_kind(fields[1]);
        auto luid = read_name(fields[2]);
        auto stamp = read_number(fields[3]);
        auto server = by(4);
        if (!kind || !luid || !stamp || !server)
            return false;
        data.deletions.push_back({ *kind, std::move(*luid), *stamp, std::move(*server) });
        return true;
    }
    if (record == anchor_record && fields.size() == 5) {
        auto server = read_name(fields[1]);
        auto store = read_name(fields[2]);
        // Unlike server and store, the last anchor may be empty text.
        auto last = PhoneTextForm::unescape(fields[3]);
        auto mark = read_number(fields[4]);
        if (!server || !store || !last || !mark)
            return false;
        data.anchors.push_back({ std::move(*server), std::move(*store), std::move(*last), *mark });
        return true;
    }
    return false;
}

// Each record ends in '\n' with tab-separated fields. Settings equal to a default-constructed
// `SyncmlSettings` are left out, as are false flags, so reading the text into default settings
// gives the same values.
std::string SyncmlDataText::write(const PhoneSyncml& data)
{
    std::string text;
    auto& names = data.stores;
    if (names != SyncmlStoreNames {})
        text += std::string(stores_record) + '\t' + PhoneTextForm::escape(names.contacts) + '\t' + PhoneTextForm::escape(names.events) + '\t' + PhoneTextForm::escape(names.todos) + '\t' + PhoneTextForm::escape(names.sms) + '\n';
    SyncmlSettings defaults;
    auto& settings = data.settings;
    auto setting = [&](std::string_view name, const std::string& value) {
        text += std::string(setting_record) + '\t' + std::string(name) + '\t' + value + '\n';
    };
    auto yes_no = [](bool flag) { return std::string(flag ? "yes" : "no"); };
    if (settings.max_msg_size != defaults.max_msg_size)
        setting("max-msg-size", std::to_string(settings.max_msg_size));
    if (settings.max_packet != defaults.max_packet)
        setting("max-packet", std::to_string(settings.max_packet));
    // Session id and credential are tested for emptiness, not against the defaults.
    if (!settings.session_id.empty())
        setting("session-id", PhoneTextForm::escape(settings.session_id));
    if (settings.capacity != defaults.capacity)
        setting("capacity", std::to_string(settings.capacity));
    if (settings.forget_anchors)
        setting("forget-anchors", yes_no(true));
    if (settings.never_final)
        setting("never-final", yes_no(true));
    if (!settings.credential.empty())
        setting("credential", PhoneTextForm::escape(settings.credential));
    if (settings.orbsync_z)
        setting("orbsync-z", yes_no(true));
    if (settings.sms_utf16)
        setting("sms-utf16", yes_no(true));
    // A zero clock writes no line.
    if (data.clock)
        text += std::string(clock_record) + '\t' + std::to_string(data.clock) + '\n';
    // An empty server leaves out the whole field, giving the shorter record form that `read` maps
    // back to an empty name.
    auto by = [](const std::string& server) { return server.empty() ? std::string {} : '\t' + PhoneTextForm::escape(server); };
    for (auto& stamp : data.stamps)
        text += std::string(item_record) + '\t' + kind_word(stamp.kind) + '\t' + PhoneTextForm::escape(stamp.luid) + '\t' + std::to_string(stamp.created) + '\t' + std::to_string(stamp.changed) + by(stamp.by) + '\n';
    for (auto& deletion : data.deletions)
        text += std::string(deleted_record) + '\t' + kind_word(deletion.kind) + '\t' + PhoneTextForm::escape(deletion.luid) + '\t' + std::to_string(deletion.stamp) + by(deletion.by) + '\n';
    for (auto& anchor : data.anchors)
        text += std::string(anchor_record) + '\t' + PhoneTextForm::escape(anchor.server) + '\t' + PhoneTextForm::escape(anchor.store) + '\t' + PhoneTextForm::escape(anchor.last) + '\t' + std::to_string(anchor.mark) + '\n';
    return text;
}

} // namespace kivo
