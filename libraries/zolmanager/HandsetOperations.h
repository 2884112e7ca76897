#pragma once

#include "libraries/phonedriver/PhoneDriver.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

class Device;
class HandsetModule;

// What an operation works with: the manager's send callback and log context for the connection,
// and its handset module (null when none is loaded).
struct OperationTarget {
    Device& device;
    SendFrameFn send;
    int log;
    HandsetModule* module;
    // The module the phone needs and its model, for the line that says it is missing.
    std::u16string needed_module;
    std::u16string model;
    // The phone's IMEI, the anchors file of the sync sessions and whether the phone takes the
    // OrbsyncZ starts.
    std::u16string imei;
    std::u16string anchors_file;
    bool orbsync_z = false;
};

// The module's export of that name; none, with the line that says so, when the module or the
// export is missing.
FARPROC module_export(const OperationTarget&, const char* name);

// The operations the manager runs on its thread for the simulator's 'handset' command, each
// writing "handset: NAME ARGUMENTS = RESULT (CODE)" (the module's result and the manager's code
// for it) and its items as "handset: | ITEM" to the debug output:
// - at TEXT: TEXT with a carriage return as an AT frame; the reply's lines are the items;
// - model: the handset module's GetModel; the model text is the item;
// - check: the handset module's CheckConnectStatus, without items.
// An LG phone's Jexa operations are JexaOperations'; the phonebook and calendar operations are
// PimOperations' (a SyncML plug-in's are SyncOperations'), the other modules' file operations
// FileOperations', the sync sessions and the plug-ins' item operations SyncOperations'.
// An operation its module does not offer answers the not-supported code.
class HandsetOperations {
public:
    static constexpr int at_timeout_seconds = 8;

    // The result (the module's DriverResult); none for an operation not known.
    static std::optional<int> run(std::string_view name, const std::vector<std::string>& arguments, const OperationTarget&);
};

} // namespace kivo
