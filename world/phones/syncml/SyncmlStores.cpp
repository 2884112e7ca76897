/*
 * Presents the phone's contacts, events, to-dos and messages as named SyncML stores whose items
 * are keyed by LUID, and keeps a change record for them so a sync session can ask what changed
 * since an anchor. Server writes (add, replace, remove) and handset edits (edit) both update the
 * PhoneData records first and then stamp them through note_added, note_changed or note_removed.
 * Those stamps draw on the one counter in m_phone.syncml and set m_changed. items and
 * changes_since read records and stamps back together. set_server should come before a session's
 * writes, so that its own changes are tagged with it and left out of what it is sent.
 */
#include "world/phones/syncml/SyncmlStores.h"

#include "libraries/vobject/SyncmlItems.h"
#include "platform/include/kernel/WideText.h"
#include "world/phones/data/MessagePlaces.h"

#include <algorithm>
#include <charconv>

namespace kivo {

// Case-insensitive byte comparison: "Contacts" and "CONTACTS" match. Texts of different length
// never match, so the per-character loop only runs over equal spans.
bool syncml_same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

// Strips any number of leading "./" pairs, so "././Calendar" gives "Calendar"; a name without the
// prefix comes back unchanged.
std::string_view syncml_relative(std::string_view name)
{
    while (name.starts_with("./"))
        name.remove_prefix(2);
    return name;
}

namespace {

// Fixes the order every loop below uses (contacts, events, to-dos, messages), which decides both
// the order of names() and which store by_type picks first.
constexpr SyncmlKind all_kinds[] { SyncmlKind::Contact, SyncmlKind::Event, SyncmlKind::Todo, SyncmlKind::Sms };

// Parses a whole decimal integer or gives nothing. "12" gives 12; "12a" (trailing characters), ""
// and a value beyond int give nullopt. This keeps non-numeric LUIDs from being mistaken for
// locations.
std::optional<int> whole_number(std::string_view text)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

// Several kinds may share one store name, so each name is added once; a kind with an empty store
// name has no store and is skipped.
std::vector<std::string> SyncmlStores::names() const
{
    std::vector<std::string> names;
    for (auto kind : all_kinds) {
        auto& name = m_phone.syncml.stores.of(kind);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

// The comparison is exact and case-sensitive, so callers pass the canonical name that by_name or
// names returns. An empty store name yields no kinds, even though unconfigured kinds also have
// empty names.
std::vector<SyncmlKind> SyncmlStores::kinds_of(std::string_view store) const
{
    std::vector<SyncmlKind> kinds;
    for (auto kind : all_kinds) {
        if (!store.empty() && m_phone.syncml.stores.of(kind) == store)
            kinds.push_back(kind);
    }
    return kinds;
}

// Returns the configured spelling, not the caller's, so later exact comparisons in kinds_of
// succeed.
std::optional<std::string> SyncmlStores::by_name(std::string_view name) const
{
    for (auto& store : names()) {
        if (syncml_same_name(syncml_relative(name), store))
            return store;
    }
    return std::nullopt;
}

// Only kinds that have a store are considered; the type is compared without regard to case against
// the item type SyncmlItems gives for the kind.
std::optional<std::string> SyncmlStores::by_type(std::string_view type) const
{
    for (auto kind : all_kinds) {
        auto& store = m_phone.syncml.stores.of(kind);
        if (!store.empty() && syncml_same_name(type, SyncmlItems::type_of(kind)))
            return store;
    }
    return std::nullopt;
}

// Pre-increments the shared counter, so the first stamp is 1 and 0 stays below every stamp. An
// anchor mark of 0 therefore reports every stamped item.
uint32_t SyncmlStores::tick()
{
    m_changed = true;
    return ++m_phone.syncml.clock;
}

// Linear search over all stamps. A missing stamp is created with both counters at 0, so it reads
// as unchanged until a caller sets them. The returned reference points into the vector and is used
// before anything else is appended.
SyncmlItemStamp& SyncmlStores::stamp_of(SyncmlKind kind, std::string_view luid)
{
    auto& stamps = m_phone.syncml.stamps;
    auto found = std::find_if(stamps.begin(), stamps.end(), [&](const SyncmlItemStamp& stamp) { return stamp.kind == kind && stamp.luid == luid; });
    if (found != stamps.end())
        return *found;
    return stamps.emplace_back(SyncmlItemStamp { kind, std::string(luid), 0, 0 });
}

// Sets both created and changed to the same tick; changes_since reports it as an Add for any mark
// below that tick.
void SyncmlStores::note_added(SyncmlKind kind, std::string_view luid)
{
    auto stamp = tick();
    auto& kept = stamp_of(kind, luid);
    kept.created = stamp;
    kept.changed = stamp;
    kept.by = m_server;
}

// Keeps created, so an item added and then changed after a mark is still reported as an Add.
void SyncmlStores::note_changed(SyncmlKind kind, std::string_view luid)
{
    auto stamp = tick();
    auto& kept = stamp_of(kind, luid);
    kept.changed = stamp;
    kept.by = m_server;
}

// The stamp is dropped and a deletion record takes its place; deletion records are only appended
// here, so every earlier removal stays available to changes_since.
void SyncmlStores::note_removed(SyncmlKind kind, std::string_view luid)
{
    std::erase_if(m_phone.syncml.stamps, [&](const SyncmlItemStamp& s) { return s.kind == kind && s.luid == luid; });
    m_phone.syncml.deletions.push_back({ kind, std::string(luid), tick(), m_server });
}

// Numbers one above the highest numeric id in use; ids that are not numbers count as 0. Example:
// events "3" and "7" with to-do "5" give "8" for either kind. An empty phone gives "1".
std::string SyncmlStores::next_luid(SyncmlKind kind) const
{
    if (kind == SyncmlKind::Sms)
        return std::to_string(next_sms_location(m_phone));
    int highest = 0;
    if (kind == SyncmlKind::Contact) {
        for (auto& contact : m_phone.contacts)
            highest = std::max(highest, whole_number(contact.location).value_or(0));
    } else {
        // Events and to-dos share the handset's object ids.
        for (auto& event : m_phone.events)
            highest = std::max(highest, whole_number(event.id).value_or(0));
        for (auto& todo : m_phone.todos)
            highest = std::max(highest, whole_number(todo.id).value_or(0));
    }
    return std::to_string(highest + 1);
}

// Each call to next_luid sees the ids already given in this pass, so new ids climb by one.
// Example: contacts "4", "" and "" become "4", "5" and "6". Messages are not touched because they
// always carry a location.
void SyncmlStores::assign_luids()
{
    for (auto& contact : m_phone.contacts) {
        if (contact.location.empty()) {
            contact.location = next_luid(SyncmlKind::Contact);
            m_changed = true;
        }
    }
    for (auto& event : m_phone.events) {
        if (event.id.empty()) {
            event.id = next_luid(SyncmlKind::Event);
            m_changed = true;
        }
    }
    for (auto& todo : m_phone.todos) {
        if (todo.id.empty()) {
            todo.id = next_luid(SyncmlKind::Todo);
            m_changed = true;
        }
    }
}

// Joins each record with its stamp. Records with no stamp keep created and changed at 0, so
// changes_since never reports them. Contacts, events and to-dos without a LUID are left out; every
// message is included under its numeric location, as UTF-16 when the setting asks for it.
std::vector<SyncmlStores::Item> SyncmlStores::items(std::string_view store) const
{
    std::vector<Item> items;
    auto stamp = [&](SyncmlKind kind, const std::string& luid, std::string text) {
        Item item { kind, luid, std::move(text) };
        auto& stamps = m_phone.syncml.stamps;
        auto found = std::find_if(stamps.begin(), stamps.end(), [&](const SyncmlItemStamp& s) { return s.kind == kind && s.luid == luid; });
        if (found != stamps.end()) {
            item.created = found->created;
            item.changed = found->changed;
            item.by = found->by;
        }
        items.push_back(std::move(item));
    };
    for (auto kind : kinds_of(store)) {
        switch (kind) {
        case SyncmlKind::Contact:
            for (auto& contact : m_phone.contacts) {
                if (!contact.location.empty())
                    stamp(kind, contact.location, SyncmlItems::write_contact(contact));
            }
            break;
        case SyncmlKind::Event:
            for (auto& event : m_phone.events) {
                if (!event.id.empty())
                    stamp(kind, event.id, SyncmlItems::write_event(event));
            }
            break;
        case SyncmlKind::Todo:
            for (auto& todo : m_phone.todos) {
                if (!todo.id.empty())
                    stamp(kind, todo.id, SyncmlItems::write_todo(todo));
            }
            break;
        case SyncmlKind::Sms:
            for (auto& sms : m_phone.messages) {
                auto text = SyncmlItems::write_sms(sms);
                stamp(kind, std::to_string(sms.location), m_phone.syncml.settings.sms_utf16 ? SyncmlItems::as_utf16(text) : text);
            }
            break;
        }
    }
    return items;
}

// Counts every record of the store's kinds, including ones without a LUID that items leaves out;
// add compares this against the configured capacity.
size_t SyncmlStores::count(std::string_view store) const
{
    size_t count = 0;
    for (auto kind : kinds_of(store)) {
        if (kind == SyncmlKind::Contact)
            count += m_phone.contacts.size();
        else if (kind == SyncmlKind::Event)
            count += m_phone.events.size();
        else if (kind == SyncmlKind::Todo)
            count += m_phone.todos.size();
        else
            count += m_phone.messages.size();
    }
    return count;
}

// Items stamped after the mark become Add when also created after it, else Replace. Example with
// mark 10: created 12 and changed 15 gives Add; created 5 and changed 11 gives Replace. An empty
// by (a handset change) never counts as the server's own.
std::vector<SyncmlStores::Change> SyncmlStores::changes_since(std::string_view store, uint32_t mark, std::string_view server) const
{
    auto its_own = [&](const std::string& by) { return !by.empty() && by == server; };
    std::vector<Change> changes;
    for (auto& item : items(store)) {
        if (item.changed > mark && !its_own(item.by))
            changes.push_back({ item.created > mark ? Operation::Add : Operation::Replace, item.kind, item.luid, std::move(item.text) });
    }
    // Deletions are kept for every kind, so each one is checked against the kinds this store
    // holds.
    auto kinds = kinds_of(store);
    for (auto& deletion : m_phone.syncml.deletions) {
        if (deletion.stamp > mark && !its_own(deletion.by) && std::find(kinds.begin(), kinds.end(), deletion.kind) != kinds.end())
            changes.push_back({ Operation::Delete, deletion.kind, deletion.luid, {} });
    }
    return changes;
}

// Only writes the record; stamping is left to the caller, which knows whether this was an add or a
// replace. The parsed item's own id is overwritten with the LUID, so the store's numbering wins
// over what the text carries.
bool SyncmlStores::put(SyncmlKind kind, std::string_view luid, std::string_view text)
{
    switch (kind) {
    case SyncmlKind::Contact: {
        auto contact = SyncmlItems::read_contact(text);
        if (!contact)
            return false;
        contact->location = luid;
        auto kept = std::find_if(m_phone.contacts.begin(), m_phone.contacts.end(), [&](const PhoneContact& c) { return c.location == luid; });
        if (kept != m_phone.contacts.end())
            *kept = std::move(*contact);
        else
            m_phone.contacts.push_back(std::move(*contact));
        return true;
    }
    case SyncmlKind::Event: {
        auto event = SyncmlItems::read_event(text);
        if (!event)
            return false;
        event->id = luid;
        auto kept = std::find_if(m_phone.events.begin(), m_phone.events.end(), [&](const PhoneEvent& e) { return e.id == luid; });
        if (kept != m_phone.events.end())
            *kept = std::move(*event);
        else
            m_phone.events.push_back(std::move(*event));
        return true;
    }
    case SyncmlKind::Todo: {
        auto todo = SyncmlItems::read_todo(text);
        if (!todo)
            return false;
        todo->id = luid;
        auto kept = std::find_if(m_phone.todos.begin(), m_phone.todos.end(), [&](const PhoneTodo& t) { return t.id == luid; });
        if (kept != m_phone.todos.end())
            *kept = std::move(*todo);
        else
            m_phone.todos.push_back(std::move(*todo));
        return true;
    }
    case SyncmlKind::Sms:
        break;
    }
    // Messages need a LUID that parses as a whole number, because it is their memory location.
    auto sms = SyncmlItems::read_sms(text);
    auto location = whole_number(luid);
    if (!sms || !location)
        return false;
    sms->location = *location;
    // A message that arrives without a time takes the phone's clock given at construction.
    if (sms->time == PhoneTime {})
        sms->time = m_now;
    auto kept = std::find_if(m_phone.messages.begin(), m_phone.messages.end(), [&](const PhoneSms& s) { return s.location == *location; });
    if (kept != m_phone.messages.end())
        *kept = std::move(*sms);
    else
        m_phone.messages.push_back(std::move(*sms));
    return true;
}

// The item's kind comes from the text itself and must be one the store holds. The capacity check
// comes before the parse, so a full store answers Full even for text that would not parse.
SyncmlStores::Outcome SyncmlStores::add(std::string_view store, std::string_view given, std::string* luid)
{
    auto text = SyncmlItems::as_utf8(given);
    auto kind = SyncmlItems::kind_of(text);
    auto kinds = kinds_of(store);
    if (!kind || std::find(kinds.begin(), kinds.end(), *kind) == kinds.end())
        return Outcome::Unsupported;
    if (count(store) >= m_phone.syncml.settings.capacity)
        return Outcome::Full;
    // A message needs a place of the phone's message memory.
    if (*kind == SyncmlKind::Sms && next_sms_location(m_phone) == 0)
        return Outcome::Full;
    // The LUID is chosen before put, and the item is stamped only after put succeeds, so a text
    // that fails to parse leaves no stamp.
    auto new_luid = next_luid(*kind);
    if (!put(*kind, new_luid, text))
        return Outcome::Unsupported;
    note_added(*kind, new_luid);
    if (luid)
        *luid = new_luid;
    return Outcome::Added;
}

// A replace of a LUID the store does not list is treated as an add under a new LUID, which
// new_luid reports back; otherwise new_luid echoes the given LUID.
SyncmlStores::Outcome SyncmlStores::replace(std::string_view store, std::string_view luid, std::string_view given, std::string* new_luid)
{
    auto text = SyncmlItems::as_utf8(given);
    auto kind = SyncmlItems::kind_of(text);
    auto kinds = kinds_of(store);
    if (!kind || std::find(kinds.begin(), kinds.end(), *kind) == kinds.end())
        return Outcome::Unsupported;
    auto present = items(store);
    // The known-item check goes through items, so it needs both the same kind and the same LUID.
    auto known = std::any_of(present.begin(), present.end(), [&](const Item& item) { return item.kind == *kind && item.luid == luid; });
    if (!known)
        return add(store, text, new_luid);
    if (!put(*kind, luid, text))
        return Outcome::Unsupported;
    note_changed(*kind, luid);
    if (new_luid)
        *new_luid = luid;
    return Outcome::Replaced;
}

// Tries the store's kinds in order and stops at the first that erased a record with that LUID; a
// LUID that does not parse erases no message. Only a successful erase is recorded as a deletion.
SyncmlStores::Outcome SyncmlStores::remove(std::string_view store, std::string_view luid)
{
    for (auto kind : kinds_of(store)) {
        bool removed = false;
        if (kind == SyncmlKind::Contact)
            removed = std::erase_if(m_phone.contacts, [&](const PhoneContact& c) { return c.location == luid; });
        else if (kind == SyncmlKind::Event)
            removed = std::erase_if(m_phone.events, [&](const PhoneEvent& e) { return e.id == luid; });
        else if (kind == SyncmlKind::Todo)
            removed = std::erase_if(m_phone.todos, [&](const PhoneTodo& t) { return t.id == luid; });
        else if (auto location = whole_number(luid))
            removed = std::erase_if(m_phone.messages, [&](const PhoneSms& s) { return s.location == *location; });
        if (!removed)
            continue;
        note_removed(kind, luid);
        return Outcome::Deleted;
    }
    return Outcome::NotFound;
}

// Changes only the filing flags, without a tick, so this is not reported to any server as a
// change, though m_changed still marks the data for storing. A LUID that does not parse matches no
// message.
void SyncmlStores::file_message(std::string_view luid, std::optional<bool> received, bool read)
{
    auto location = whole_number(luid);
    for (auto& sms : m_phone.messages) {
        if (!location || sms.location != *location)
            continue;
        if (received)
            sms.received = *received;
        // Only a received message waits to be read.
        if (read || !sms.received)
            sms.unread = false;
        m_changed = true;
    }
}

// Name length and value checks depend on the kind and come before any lookup, so a rejected input
// changes nothing.
SyncmlStores::Outcome SyncmlStores::edit(SyncmlKind kind, Operation operation, std::u16string_view name, std::u16string_view value)
{
    if (name.empty() || (operation == Operation::Replace && value.empty()))
        return Outcome::Unsupported;
    auto named = [&](std::u16string_view candidate) { return equals_ignoring_case(candidate, name); };
    // Stamps the change; an item that never had a LUID was never sent, so its removal is no
    // change a server needs to hear of.
    auto changed = [&](std::string& luid) {
        if (operation == Operation::Delete) {
            if (!luid.empty())
                note_removed(kind, luid);
            else
                m_changed = true;
            return Outcome::Deleted;
        }
        if (luid.empty())
            luid = next_luid(kind);
        note_changed(kind, luid);
        return Outcome::Replaced;
    };
    switch (kind) {
    case SyncmlKind::Contact: {
        if (name.size() > phone_max_field_chars || value.size() > phone_max_number_chars)
            return Outcome::Unsupported;
        auto& contacts = m_phone.contacts;
        // Contacts are matched by display name without regard to case; the first match wins.
        auto found = std::find_if(contacts.begin(), contacts.end(), [&](const PhoneContact& c) { return named(c.display_name()); });
        if (operation == Operation::Add) {
            if (found != contacts.end())
                return Outcome::Unsupported;
            PhoneContact contact;
            // The contact starts with the name field and, only when a value is given, a mobile
            // number field.
            contact.memory_type = 1;
            contact.location = next_luid(kind);
            contact.fields.push_back({ phone_field_other_name, std::u16string(name) });
            if (!value.empty())
                contact.fields.push_back({ phone_field_mobile, std::u16string(value) });
            contacts.push_back(std::move(contact));
            note_added(kind, contacts.back().location);
            return Outcome::Added;
        }
        if (found == contacts.end())
            return Outcome::NotFound;
        if (operation == Operation::Delete) {
            // The LUID is copied before erase, because the iterator's record no longer exists
            // after it.
            auto luid = found->location;
            contacts.erase(found);
            return changed(luid);
        }
        // The first number is the one changed; a contact without one gets a mobile number.
        auto number = std::find_if(found->fields.begin(), found->fields.end(), [](const ContactField& f) { return is_phone_number_field(f.type); });
        if (number != found->fields.end())
            number->text = value;
        else if (found->fields.size() < phone_max_contact_fields)
            found->fields.push_back({ phone_field_mobile, std::u16string(value) });
        else
            return Outcome::Unsupported;
        return changed(found->location);
    }
    case SyncmlKind::Event: {
        if (name.size() > phone_max_calendar_chars || value.size() > phone_max_calendar_chars)
            return Outcome::Unsupported;
        auto& events = m_phone.events;
        auto found = std::find_if(events.begin(), events.end(), [&](const PhoneEvent& e) { return named(e.description); });
        if (operation == Operation::Add) {
            if (found != events.end())
                return Outcome::Unsupported;
            // An hour from the phone's time on, within its day.
            PhoneEvent event { next_luid(kind), m_now, m_now, std::nullopt, std::u16string(value), std::u16string(name) };
            // Example: the phone's time 14:20 gives an end of 15:20; 23:10 gives 23:59:59, so the
            // event never crosses midnight.
            if (event.end.hour < 23)
                ++event.end.hour;
            else
                event.end.minute = event.end.second = 59;
            events.push_back(std::move(event));
            note_added(kind, events.back().id);
            return Outcome::Added;
        }
        if (found == events.end())
            return Outcome::NotFound;
        if (operation == Operation::Delete) {
            auto luid = found->id;
            events.erase(found);
            return changed(luid);
        }
        found->location = value;
        return changed(found->id);
    }
    case SyncmlKind::Todo: {
        // Only "done", "open" or empty are accepted; empty is possible here only for an add,
        // because a Replace without a value was already rejected.
        if (name.size() > phone_max_calendar_chars || (!value.empty() && value != u"done" && value != u"open"))
            return Outcome::Unsupported;
        auto& todos = m_phone.todos;
        auto found = std::find_if(todos.begin(), todos.end(), [&](const PhoneTodo& t) { return named(t.description); });
        if (operation == Operation::Add) {
            if (found != todos.end())
                return Outcome::Unsupported;
            // An empty value or "open" both create an open to-do.
            todos.push_back({ next_luid(kind), std::nullopt, 0, value == u"done", std::u16string(name) });
            note_added(kind, todos.back().id);
            return Outcome::Added;
        }
        if (found == todos.end())
            return Outcome::NotFound;
        if (operation == Operation::Delete) {
            auto luid = found->id;
            todos.erase(found);
            return changed(luid);
        }
        // The top checks leave "done" or "open" here, so the flag is set from the value either
        // way.
        found->done = value == u"done";
        return changed(found->id);
    }
    case SyncmlKind::Sms:
        break;
    }
    // Messages cannot be edited by name, so they fall through to Unsupported.
    return Outcome::Unsupported;
}

} // namespace kivo
