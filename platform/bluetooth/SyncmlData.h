#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

// What a phone keeps for its SyncML service beside its data: the names of its stores, its
// settings, a change stamp and a LUID per item, what it deleted, and the anchors it agreed on with
// each server. Items are known by their LUID: a contact by its location, an event or to-do by its
// id, a message by its location.

enum class SyncmlKind : uint8_t {
    Contact,
    Event,
    Todo,
    Sms,
};
inline constexpr size_t syncml_kind_count = 4;

// The phone's store of each kind, by the name it gives it; an empty name: the phone has no store
// for that kind. Two kinds named alike live in one store (Pluvo phones keep to-dos in "Calendar").
struct SyncmlStoreNames {
    std::string contacts;
    std::string events;
    std::string todos;
    std::string sms;
    bool operator==(const SyncmlStoreNames&) const = default;

    const std::string& of(SyncmlKind kind) const
    {
        switch (kind) {
        case SyncmlKind::Contact:
            return contacts;
        case SyncmlKind::Event:
            return events;
        case SyncmlKind::Todo:
            return todos;
        case SyncmlKind::Sms:
            break;
        }
        return sms;
    }
};

inline constexpr uint32_t syncml_default_max_msg_size = 10000;
inline constexpr uint16_t syncml_default_max_packet = 1024;
inline constexpr uint32_t syncml_default_capacity = 500;
// What a phone's message may be held to at least: room for a header and a few commands.
inline constexpr uint32_t syncml_min_max_msg_size = 400;

struct SyncmlSettings {
    // The largest message the phone sends and announces in its SyncHdr.
    uint32_t max_msg_size = syncml_default_max_msg_size;
    // The largest OBEX packet of its service (its CONNECT answer) and of each answer part.
    uint16_t max_packet = syncml_default_max_packet;
    // The SessionID its messages carry; empty: the server's, as it came.
    std::string session_id;
    // Items each store holds at most.
    uint32_t capacity = syncml_default_capacity;
    // The phone forgets its anchors at every session start, so every sync is slow.
    bool forget_anchors = false;
    bool never_final = false;
    // The credential the session start must carry when the model asks for one; empty: any.
    std::string credential;
    // The manager reaches this phone through the OrbsyncZ starts.
    bool orbsync_z = false;
    // Its messages travel as UTF-16LE vMessages (no byte order mark), else as 8-bit text.
    bool sms_utf16 = false;
    bool operator==(const SyncmlSettings&) const = default;
};

struct SyncmlItemStamp {
    SyncmlKind kind = SyncmlKind::Contact;
    std::string luid;
    // The phone's change counter when the item came, and when it last changed.
    uint32_t created = 0;
    uint32_t changed = 0;
    // The server whose session made the last change; empty when the handset made it. A server
    // hears only of the phone's own changes, never of its own again.
    std::string by {};
    bool operator==(const SyncmlItemStamp&) const = default;
};

struct SyncmlDeletion {
    SyncmlKind kind = SyncmlKind::Contact;
    std::string luid;
    uint32_t stamp = 0;
    std::string by {}; // as a stamp's
    bool operator==(const SyncmlDeletion&) const = default;
};

// The anchor a session with a server committed for one store: the Next anchor the phone sent,
// and its change counter then (later changes are the next session's).
struct SyncmlAnchor {
    std::string server;
    std::string store;
    std::string last;
    uint32_t mark = 0;
    bool operator==(const SyncmlAnchor&) const = default;
};

struct PhoneSyncml {
    SyncmlStoreNames stores;
    SyncmlSettings settings;
    uint32_t clock = 0;
    std::vector<SyncmlItemStamp> stamps;
    std::vector<SyncmlDeletion> deletions;
    std::vector<SyncmlAnchor> anchors;
    bool operator==(const PhoneSyncml&) const = default;
};

} // namespace kivo
