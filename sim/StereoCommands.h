#pragma once

#include "sim/ManagerCommands.h" // ScriptCommand

#include <map>
#include <string>

namespace kivo {

class Simulator;

// The script's `stereo` command. A client of the stereo audio module "ZolStereo.dll" in the
// device's system process (load, unload, source, sink, volume, avrcp) calls its exports and writes
// each result and each callback to the debug output; the Bluetooth service's stereo side gets its
// outcome (answer) and plays the peer (peer reverse, peer event, peer drop).
void add_stereo_commands(std::map<std::string, ScriptCommand>& commands, Simulator&);

} // namespace kivo
