#pragma once

// What the tools that run one program alone (telvix-run, setting-run, ...) share: a device of its
// own on the real clock, made from a root folder, and the program run on it to its end.

#include "platform/kernel/Device.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace kivo {

// A device on the real clock over `root` (made when missing), its debug output echoed on stderr.
std::unique_ptr<Device> make_device_alone(const std::filesystem::path& root);

// Starts `image` with `command_line` and runs the device until that process ends: its exit code,
// or nothing when it cannot start (said on stderr after `tool`).
std::optional<DWORD> run_program_to_end(Device&, std::u16string_view image, std::u16string_view command_line, const char* tool);

} // namespace kivo
