#pragma once

#include "libraries/obex/ObexFrame.h"
#include "world/phones/data/SharpModel.h"
#include "world/phones/obex/ObexServer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

// A request to a Sharp handset's object store, its headers gathered across its packets.
struct SharpRequest {
    std::optional<std::u16string> name;
    std::string type;
    // Application Parameters came: the store's own requests carry them.
    bool has_parameters = false;
    // The registration number of tag 0 (not the "any" of all ones).
    std::optional<uint32_t> regno;
    std::optional<uint32_t> length;
    bool has_body = false;
    std::vector<uint8_t> body;
};

// The store's answer: a response code with its headers, and for a GET the object to send.
struct SharpAnswer {
    uint8_t code = 0;
    ObexFrame headers {};
    std::vector<uint8_t> object {};
};

// The object store a Sharp handset offers after a CONNECT without a Target: IrMC's "telecom/"
// objects (the device information, the phonebook and the calendar with their objects by number and
// "new" for an object to add) and the files of its folders (listed by a Type "<word>/*", got,
// put and deleted with their registration numbers). What the store does not know (a request
// without a "telecom/" name, a listing Type or Application Parameters) is left to the phone's
// plain object store. Every change reaches the phone's data.
class SharpStore {
public:
    // The room for the handset's files, all folders together.
    static constexpr uint64_t file_room = 16u << 20;
    // The most contacts the handset's phonebook holds.
    static constexpr size_t max_contacts = 500;

    static std::optional<SharpAnswer> get(const SharpModel&, const SharpRequest&, ObexStoreAccess&);
    static std::optional<SharpAnswer> put(const SharpModel&, const SharpRequest&, ObexStoreAccess&);
};

} // namespace kivo
