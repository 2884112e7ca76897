#pragma once

// A multiplex described in JSON (its network, services, streams, schedules and teletext pages),
// made into packets by the builder as the device's clock runs.

#include "platform/chipfilters/MultiplexSource.h"

#include <filesystem>
#include <memory>
#include <string>

namespace kivo {

// Reads the description at `path` (elementary-stream files relative to it). On a missing or
// unknown field, or a file that cannot be read, answers null with `error` naming the cause.
std::unique_ptr<MultiplexSource> open_multiplex_description(const std::string& path, std::string& error);
// The same, with a stream file that is not beside the description taken from `also_in` (the
// radio's folder, which may hold it already).
std::unique_ptr<MultiplexSource> open_multiplex_description(const std::string& path, const std::filesystem::path& also_in, std::string& error);

} // namespace kivo
