#pragma once

#include "platform/include/kernel/Types.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {

// A whole file read through the device's file calls (so by device path, from any volume), for
// the stand-ins that read a picture at once; nothing, with the platform's error, when it cannot be
// read or is longer than `largest` bytes (ERROR_NOT_ENOUGH_MEMORY). A file cut short while being
// read gives what was there.
std::optional<std::vector<uint8_t>> read_whole_file(LPCWSTR path, DWORD largest);

} // namespace kivo
