#pragma once

#include "sim/ManagerCommands.h" // ScriptCommand

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

class Simulator;

// The board's stream drivers ("BKL1:", "BAT2:", "DSK1:", "BTD0:") from a script. `driver NAME
// missing|present`: opening the driver fails as for a driver not installed (CreateFile answers
// ERROR_FILE_NOT_FOUND), or works again; on the device running or prepared now, as the storage
// knobs. `expect driver NAME CODE [TEXT]`: the driver received a control call of that code (with
// exactly TEXT, as UTF-16LE with its terminating zero, as input) after the call the last `expect
// driver` of that driver matched; `cursors` keeps, per driver, where the next one looks from.
void add_driver_commands(std::map<std::string, ScriptCommand>& commands, Simulator&);
std::optional<std::string> expect_driver_call(Simulator&, const std::vector<std::string>& words,
    std::map<std::u16string, uint64_t>& cursors);

} // namespace kivo
