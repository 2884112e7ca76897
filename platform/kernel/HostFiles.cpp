/*
 * Reads a regular host file into a string in a single read; it answers nothing for a missing file,
 * a folder, or a failed or short read.
 */
#include "platform/kernel/HostFiles.h"

#include <fstream>

namespace kivo {

std::optional<std::string> read_host_file(const std::filesystem::path& path)
{
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure))
        return std::nullopt;
    // Opening at the end lets tellg report the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    auto size = in.tellg();
    if (size < 0)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    // A short read counts as a failure, not as a smaller file.
    if (!in.read(bytes.data(), size) || in.gcount() != size)
        return std::nullopt;
    return bytes;
}

} // namespace kivo
