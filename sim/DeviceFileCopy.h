#pragma once

// What the build's small device tools share: reading a file a simulated program wrote, and putting
// its bytes on this machine in one step, so a fixture is either whole or absent.

#include "platform/include/platform.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

// The device file's bytes, or nothing when it cannot be read.
inline std::vector<char> read_device_file(const WCHAR* path)
{
    std::vector<char> bytes;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char block[4096];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), block, block + got);
    CloseHandle(file);
    return bytes;
}

// Writes the bytes beside the target and renames them over it; false (and no file) on any failure.
inline bool write_host_file(const std::filesystem::path& target, const std::vector<char>& bytes)
{
    auto temporary = target;
    temporary += ".new";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    std::error_code failure;
    if (out)
        std::filesystem::rename(temporary, target, failure);
    const bool made = out && !failure;
    if (!made)
        std::filesystem::remove(temporary, failure);
    return made;
}
