#pragma once

#include "libraries/obex/ObexPacket.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kivo {

struct ObexStoreAccess;

// A service the phone's OBEX endpoint hands the sessions of one Target to (the SyncML binding's
// "SYNCML-SYNC"). Once a CONNECT with that Target opened a session, each PUT, GET and ABORT packet
// of it (with the session's Connection Id, or with none, as the later packets of an operation may
// come) reaches the service whole, and the service answers it with a whole response packet. The
// endpoint keeps CONNECT, DISCONNECT and SETPATH. It is called with the phones' lock held, so it
// makes no call into the device.
class ObexService {
public:
    virtual ~ObexService() = default;

    // The largest packet the phone takes in this service's sessions, as its CONNECT answer says.
    virtual uint16_t max_packet() const = 0;
    // A CONNECT opened a new session (the device may connect again at any time): what was under way
    // is dropped. The device takes packets up to `device_max_packet`.
    virtual void connected(uint16_t device_max_packet) = 0;
    // The phone's data is at hand in `store`; a service that changes it says so there.
    virtual std::vector<uint8_t> request(const ObexPacket&, ObexStoreAccess& store) = 0;
};

// The services bound on a phone, by the name of their Target.
using ObexServices = std::map<std::string, std::shared_ptr<ObexService>, std::less<>>;

} // namespace kivo
