#pragma once

// Reading a file of the host whole, in one read: the stand-ins load recordings, multiplexes,
// sounds and stored state this way, and a byte-at-a-time stream copy of a multi-megabyte stream
// costs seconds in a sanitized build.

#include <filesystem>
#include <optional>
#include <string>

namespace kivo {

// The bytes of the regular file at `path`; nothing when it is missing, is a folder or cannot be
// read whole.
std::optional<std::string> read_host_file(const std::filesystem::path& path);

} // namespace kivo
