#pragma once

#include "platform/bluetooth/PhoneData.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// Store names and URIs compare without regard to case; "./" in front names the same store.
bool syncml_same_name(std::string_view a, std::string_view b);
std::string_view syncml_relative(std::string_view name);

// The phone's SyncML stores over its one data model: contacts, events, to-dos and messages by the
// store names of its SyncML data, each item known by its LUID and stamped by the phone's change
// counter whenever it comes, changes or goes, so that a session can send what changed since the
// anchor it agreed on with a server. Changes made here mark the data for storing.
class SyncmlStores {
public:
    // `now` is the phone's clock, the time of a message that comes without one.
    SyncmlStores(PhoneData& phone, const PhoneTime& now)
        : m_phone(phone)
        , m_now(now)
    {
    }

    struct Item {
        SyncmlKind kind = SyncmlKind::Contact;
        std::string luid;
        // The item as it travels.
        std::string text;
        uint32_t created = 0;
        uint32_t changed = 0;
        std::string by {}; // the server that made its last change, empty for the handset
    };
    enum class Operation {
        Add,
        Replace,
        Delete,
    };
    struct Change {
        Operation operation = Operation::Add;
        SyncmlKind kind = SyncmlKind::Contact;
        std::string luid;
        std::string text;
    };
    enum class Outcome {
        Added,
        Replaced,
        Deleted,
        NotFound,
        Full,
        // Not an item of a kind the store holds.
        Unsupported,
    };

    // The store names, each once, in the order contacts, events, to-dos, messages.
    std::vector<std::string> names() const;
    std::vector<SyncmlKind> kinds_of(std::string_view store) const;
    // The store by its own name (any case, a leading "./" ignored), or the first that holds items
    // of the MIME type.
    std::optional<std::string> by_name(std::string_view name) const;
    std::optional<std::string> by_type(std::string_view type) const;

    // Gives every item without a LUID one.
    void assign_luids();
    std::vector<Item> items(std::string_view store) const;
    // The store's items changed since the counter mark, and its items deleted since, but for the
    // changes the server itself made: what it sent is mapped or confirmed, not changed by the phone.
    std::vector<Change> changes_since(std::string_view store, uint32_t mark, std::string_view server) const;
    // The server whose session makes the changes from now on; none (the handset) at first.
    void set_server(std::string server) { m_server = std::move(server); }
    size_t count(std::string_view store) const;

    // The LUID is the new item's (Added) or the replaced one's. A message may come as UTF-16LE.
    Outcome add(std::string_view store, std::string_view text, std::string* luid);
    Outcome replace(std::string_view store, std::string_view luid, std::string_view text, std::string* new_luid);
    Outcome remove(std::string_view store, std::string_view luid);

    // Where a message the server added goes: into the inbox (`received`) or the sent messages
    // (none: as its own X-IRMC-BOX says), and read when the server marked it read or sent.
    void file_message(std::string_view luid, std::optional<bool> received, bool read);

    // What a person does on the handset, which the next sync delivers as any change: a contact
    // named NAME (its full name; the value its mobile number), an event (its description; the
    // value its place) or a to-do (its text; the value "done" or "open") added, changed or
    // removed. Added, Replaced, Deleted; NotFound for a name the phone lacks (or, on an add,
    // Unsupported for one it holds already); Unsupported for an empty or overlong name or value,
    // a change without a value, or a kind it cannot edit.
    Outcome edit(SyncmlKind kind, Operation operation, std::u16string_view name, std::u16string_view value);

    bool changed() const { return m_changed; }

private:
    uint32_t tick();
    SyncmlItemStamp& stamp_of(SyncmlKind, std::string_view luid);
    void note_added(SyncmlKind, std::string_view luid);
    void note_removed(SyncmlKind, std::string_view luid);
    void note_changed(SyncmlKind, std::string_view luid);
    std::string next_luid(SyncmlKind) const;
    // Puts the item into the data under the LUID, replacing one of that LUID; false when the text
    // is not an item of that kind.
    bool put(SyncmlKind, std::string_view luid, std::string_view text);

    PhoneData& m_phone;
    PhoneTime m_now;
    std::string m_server;
    bool m_changed = false;
};

} // namespace kivo
