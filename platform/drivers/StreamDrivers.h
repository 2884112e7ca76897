#pragma once

#include <string_view>
#include <vector>

namespace kivo {

class Device;
class StreamDriver;

// Puts the board's stream drivers ("BKL1:", "BAT2:", "DSK1:", "BTD0:") into the device's driver
// table, so that CreateFile finds them. The device's start-up (the simulator's boot, a test that
// opens drivers by name) calls it once.
void install_stream_drivers(Device&);
// Those drivers, in that order (installed by the asking, when they were not).
std::vector<StreamDriver*> stream_drivers(Device&);
// One of them by its name, in any case; null for a name the board has no driver of.
StreamDriver* find_stream_driver(Device&, std::u16string_view name);

} // namespace kivo
