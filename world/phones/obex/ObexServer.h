#pragma once

#include "libraries/obex/ObexFrame.h"
#include "libraries/obex/ObexHeader.h"
#include "libraries/obex/ObexPacket.h"
#include "platform/bluetooth/PhoneData.h"
#include "world/phones/obex/ObexService.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kivo {

// An object the phone was given over OBEX, kept while the device runs.
struct PutObject {
    std::string type;
    std::vector<uint8_t> bytes;
};
using PutObjects = std::map<std::u16string, PutObject>;

// What the OBEX server works on: the phone's data, the objects put to it, and a way to say that
// the phone's data changed (so it is stored).
struct ObexStoreAccess {
    PhoneData& data;
    PutObjects& objects;
    // The phone's clock and zone (quarters of an hour), for the times of what it is given.
    PhoneTime now;
    int zone_quarters = 0;
    bool data_changed = false;
    // The services bound on the phone's Targets; none when the phone has none.
    const ObexServices* services = nullptr;
};

// The next response a script set in place of the phone's own ('phone obex-reply').
struct ObexReplyOverride {
    uint8_t code = 0;
    std::u16string description;
};

// The phone's IrOBEX server on its serial link: CONNECT (with a Target the phone offers it answers
// Who and a fresh Connection Id; a Target it lacks gets 0xD3), GET and PUT across packets, SETPATH,
// ABORT and DISCONNECT; a packet it cannot parse gets 0xC0. The object store is the phone's file
// tree (objects by path, folder listings as x-obex/folder-listing) and the objects put to it. A
// Target with a service bound to it is offered too, and the service answers its sessions' PUT, GET
// and ABORT packets (see ObexService); a session of the PBAP Target GETs the phonebook objects of
// PbapPhonebook and may put nothing. The device may CONNECT again at any time, each time to a fresh
// Connection Id; the sessions opened before stay open (the last few), multiplexed by their
// Connection Ids as IrOBEX allows: a packet with a session's id goes to that session, one without
// an id to the session of the packet before, and a DISCONNECT takes the device back to the session
// it left for the one it ends.
class ObexServer {
public:
    // The largest packet the phone takes and sends.
    static constexpr uint16_t phone_max_packet = 1024;
    static constexpr std::string_view folder_listing_type = "x-obex/folder-listing";

    // The sessions kept open beside the one in use.
    static constexpr size_t max_parked_sessions = 8;

    // Text for an XML attribute in double quotes: "&", "<", ">" and '"' as entities.
    static std::string xml_escaped(std::string_view text);
    // Targets by the names the phones' text form uses.
    static std::optional<std::vector<uint8_t>> target_bytes(std::string_view name);

    // Answers one whole request packet.
    std::vector<uint8_t> handle(std::span<const uint8_t> packet, ObexStoreAccess&, const std::vector<std::string>& targets,
        std::optional<ObexReplyOverride> override_reply);

private:
    struct Operation {
        uint8_t code = 0; // put or get, without the final bit
        // The request's headers as they came, across its packets; a PUT's body apart.
        std::vector<uint8_t> headers;
        std::vector<uint8_t> body;
        bool has_body = false;
        // A GET's answer still to send.
        std::vector<uint8_t> pending;
        size_t sent = 0;
        bool answering = false;
    };

    // One OBEX session: its Connection Id (0 for the session without a Target), its folder, its
    // operation under way and the service or PBAP Target it serves.
    struct Session {
        uint32_t id = 0;
        std::u16string folder = u"/";
        std::optional<Operation> operation;
        std::shared_ptr<ObexService> service;
        bool pbap = false;
    };

    // Makes the parked session with that id the one in use; false when no session has it.
    bool resume(uint32_t id);
    void park();

    std::vector<uint8_t> connect(const ObexPacket&, const std::vector<ObexHeader>&, const std::vector<std::string>& targets, const ObexServices*);
    std::vector<uint8_t> get(const ObexPacket&, const std::vector<ObexHeader>&, ObexStoreAccess&);
    std::vector<uint8_t> put(const ObexPacket&, const std::vector<ObexHeader>&, ObexStoreAccess&);
    std::vector<uint8_t> setpath(const ObexPacket&, const std::vector<ObexHeader>&, ObexStoreAccess&);
    std::vector<uint8_t> next_get_part(ObexFrame first_headers);
    std::u16string path_of(std::u16string_view name) const;
    static std::shared_ptr<ObexService> service_of(const ObexServices*, std::span<const uint8_t> target);

    uint32_t m_last_connection_id = 0;
    uint16_t m_max_packet = 255;
    // The session in use; its folder is the one SETPATH moved to, "/" at the root.
    Session m_session;
    // The other open sessions, the one left last at the back.
    std::vector<Session> m_parked;
};

} // namespace kivo
