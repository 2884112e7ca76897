#pragma once

#include "sim/ManagerCommands.h"

namespace kivo {

class Simulator;

// The script's `storage` command: the storage manager's knobs, for the settings program's card
// format (fail CALL CODE, format-time MS, clear). They act on the device running or prepared now;
// a device booted again after it ran starts without them.
void add_storage_commands(std::map<std::string, ScriptCommand>& commands, Simulator&);

} // namespace kivo
