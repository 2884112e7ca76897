#pragma once

#include "sim/ManagerCommands.h" // ScriptCommand

#include <map>
#include <string>

namespace kivo {

class Simulator;

// The script's `handset OPERATION [ARGS]`: the manager of the process holding the connection to
// the phone (the phone link's, else the system process's own, which connects the default phone
// first) runs one operation on its thread; the result and the items go to the debug output
// ("handset: at AT+CGMM = 1 (1)", "handset: | GXT300"). `handset at TEXT` sends an AT command;
// each handset module brings operations of its own (docs/handsets.md).
void add_handset_commands(std::map<std::string, ScriptCommand>& commands, Simulator&);

} // namespace kivo
