#pragma once

#include "sim/ManagerCommands.h" // ScriptCommand

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

class Device;
class Simulator;

// A finger's tap at a screen point: press and release 50 ms apart, the device run after each.
void tap_screen(Device&, int x, int y);
// Two such taps 100 ms apart, the device settling only after the second.
void double_tap_screen(Device&, int x, int y);

// Skinkit's layout buttons of the front window, by name (any case): `tap-button NAME [N]` taps
// the N-th button of that name (from 1) at its centre, and `expect button NAME [N] enabled|
// disabled|absent|value V|caption TEXT` checks its state. The front window is the topmost visible
// top-level window that shows a Skinkit layout (on itself or a visible child), whether or not it
// is the active one. Buttons count in the order their layouts were initialised, and in layout
// order within one.
void add_skin_commands(std::map<std::string, ScriptCommand>& commands, Simulator&);
std::optional<std::string> expect_button(Simulator&, const std::vector<std::string>& words);

} // namespace kivo
