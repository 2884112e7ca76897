#pragma once

#include "platform/bluetooth/PhoneData.h"

#include <optional>
#include <string>
#include <vector>

namespace kivo {

// The handset models the simulated phones know: a phone added with one of them gets the model's
// maker (unless given), what its modem says of itself, its features, character sets and link pace,
// the module it needs when that is not its maker's, and sample data: contacts with numeric and date
// fields, SIM entries, calendar events and to-dos, files with MIME types and registration numbers,
// and messages.
class HandsetModels {
public:
    // The phone of that identity as its model comes; none for a model not known.
    static std::optional<PhoneData> phone_of(const PhoneIdentity&);
    static std::vector<std::u16string> known_models();
    // The SyncML stores of a phone served by that handset module: Orbsync phones keep "Contacts",
    // "Agenda" and "Tasks", Pluvo phones "Contacts", "Calendar" (events and to-dos) and "SMS";
    // none for another module.
    static SyncmlStoreNames syncml_stores(std::u16string_view module);
};

} // namespace kivo
