#pragma once

#include "libraries/phonedriver/PhoneDriver.h"
#include "platform/bluetooth/PhoneData.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

class Device;

// What the manager hands a module when it binds it.
struct ModuleCallbacks {
    PhoneInfoRecord* phone = nullptr;
    SendFrameFn send = nullptr;
    int log = 0;
    StatusCallbackFn status = nullptr;
    RegisterIncomingFn register_incoming = nullptr;
};

// A handset module the manager loaded for the connected phone, from "\NAND\App\BT\": the one the
// phone's data names, else its maker's ("Sharp.dll" for SHARP, "Jexa.dll" for LG; the table is in
// docs/handsets.md). A driver module is bound with SetConnectparameter and Initialise (Sharp then
// names the model with GetModel) and let go with Terminate; Jexa with LG_JexaInit; a SyncML plug-in,
// once the link is over to OBEX, with Orbsync_GetMobileInfo and Orbsync_Initialise or with
// PLUVO_InitialiseEx, and its open session ended before it goes.
class HandsetModule {
public:
    enum class Binding {
        Driver,
        Library,
        Sync,
    };

    // The module a phone needs; empty for a phone that needs none.
    static std::u16string module_for(const PhoneData&);
    // Loads and binds the module on the calling thread (the manager's). None, with the debug line
    // "zol: no handset module X for MODEL", when its image or one of its binding's exports is
    // missing; `bound` gets the binding's result (the module's Initialise).
    static std::unique_ptr<HandsetModule> load(Device&, std::u16string_view module, const PhoneData&, const ModuleCallbacks&, int& bound);
    // Unbinds and frees the module.
    ~HandsetModule();
    HandsetModule(const HandsetModule&) = delete;
    HandsetModule& operator=(const HandsetModule&) = delete;

    const std::u16string& name() const { return m_name; }
    // A SyncML plug-in's binding leaves the link in OBEX mode.
    Binding binding() const { return m_binding; }
    // One of the module's exports; none when it lacks it.
    FARPROC find(const char* export_name) const;

    // The manager's code for a module's result (docs/handsets.md).
    static int manager_code(DriverResult);
    // Whether the module holds the link in OBEX mode once bound (a SyncML plug-in).
    bool holds_link_in_obex() const { return m_binding == Binding::Sync; }
    // Takes the link over to OBEX ("AT+CPROT=0"); the send's result.
    static int switch_to_obex(SendFrameFn send);

private:
    HandsetModule(std::u16string name, HMODULE, Binding);

    std::u16string m_name;
    HMODULE m_module;
    Binding m_binding;
};

} // namespace kivo
