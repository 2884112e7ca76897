#pragma once

// The manager's files on the device: read whole, and written in one step through a file beside
// the target ("<name>.part"), each write and the close checked, so a failure keeps the old file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kivo {

bool write_device_file(const std::u16string& path, std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> read_device_file(const std::u16string& path);

} // namespace kivo
