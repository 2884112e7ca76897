#pragma once

#include "platform/bluetooth/PhoneData.h"
#include "world/phones/syncml/SyncmlStores.h"
#include "world/phones/syncml/SyncmlWbxmlTree.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kivo {

// The phone's side of a server-alerted SyncML 1.1 session: it answers each package of the server
// (the plug-in) with one of its own. Every command gets a Status; the Alerts of the session's
// first message let the stores they name join, and the phone answers with an Alert per store (200
// with its Last and Next anchors, 201 without when it has none for that server) and its device
// information. Once the server's package with Final has come, the phone sends each store's changes
// since the committed anchor (every item as Add in a slow sync: after a 508 for its Alert, an
// Alert 201 of the server, or without anchors), split at its MaxMsgSize with Final in the last
// message only. The server's Adds get 201 and a Map, Deletes 200 (211 unknown), a full store 420,
// an Add of no item or of another kind's 415 (no Map); a Sync for a store the session's Alerts did
// not open gets 404 and changes nothing. A message added lands in the box its folder names.
// The Next anchors are committed once all changes are sent and a server package with Final came.
class SyncmlSession {
public:
    struct Answer {
        std::vector<uint8_t> package;
        bool data_changed = false;
    };

    // None when the bytes are not a SyncML package; the session and the data are then untouched.
    std::optional<Answer> answer(std::span<const uint8_t> package, PhoneData&, const PhoneTime& now);

private:
    struct Store {
        std::string own;
        // The name the server gives it: the Target of the phone's Alerts and Syncs.
        std::string server_name;
        bool slow = false;
        std::string next_anchor;
        // Its Sync went out (with all its changes once `pending` of it is empty).
        bool sync_sent = false;
    };
    struct Pending {
        std::string store;
        SyncmlStores::Change change;
    };
    struct Reply;

    void start(const WbxmlElement& header, const std::string& session_id);
    // The phone's store by its own name, a name the server used for it, or the item type.
    std::optional<std::string> store_named(std::string_view name, std::string_view type, const SyncmlStores&) const;
    Store* joined(std::string_view own);
    const SyncmlAnchor* anchor_of(const PhoneData&, std::string_view own) const;
    void answer_alert(const WbxmlElement&, Reply&, const PhoneData&, const SyncmlStores&, bool opening);
    void answer_sync(const WbxmlElement&, Reply&, SyncmlStores&);
    // A message the server added goes into the box its folder's last name gives ("inbox",
    // "sent" …; a "send" Mark without one: the sent messages), read when marked "read" or "send".
    void file_message(const WbxmlElement& command, const WbxmlElement& item, const std::string& luid, SyncmlStores&);
    void add_own_alerts(Reply&, const PhoneData&, const SyncmlStores&, const PhoneTime& now);
    void prepare_changes(const PhoneData&, const SyncmlStores&);
    void add_changes(Reply&, const PhoneData&);
    void commit(PhoneData&);
    // Whether the server gave a name of itself that the phone can keep (anchors, change stamps).
    bool server_named() const;
    WbxmlElement device_information(const PhoneData&, const SyncmlStores&) const;
    std::string phone_uri(const PhoneData&) const;

    bool m_open = false;
    std::string m_session_id;
    // The server by the LocURI of its SyncHdr's Source, and the phone as the server names it.
    std::string m_server;
    uint32_t m_server_max_msg_size = 0;
    int m_msg_id = 0;
    std::vector<Store> m_stores;
    // Names the server used for a store, by the name in lower case.
    std::map<std::string, std::string> m_aliases;
    bool m_alerted = false;
    bool m_prepared = false;
    std::deque<Pending> m_pending;
    // All changes went out in an earlier answer; a server package with Final then commits.
    bool m_all_sent = false;
    bool m_committed = false;
};

} // namespace kivo
