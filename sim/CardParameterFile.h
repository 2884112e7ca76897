#pragma once

// What the tools that prepare a fresh simulated card share: writing one of the programs' parameter
// files (header and record) on this machine, and hiding it as the programs' writer leaves it.

#include "platform/storage/AttributeStore.h"
#include "support/CParmFileRW.h"
#include "support/ParmFileHeader.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <system_error>

// Header and record to a temporary file beside the target, each write and the close checked, then
// renamed into place: a failure leaves the old file. (A host file: the device's own calls would
// look for it on a device.) `tool` names the caller in the message of a failure.
inline bool write_card_parameter_file(const char* tool, const std::filesystem::path& target, std::span<const uint8_t> record)
{
    ParmFileHeader header {};
    header.chkSum = CParmFileRW::CheckSum(record.data(), static_cast<int>(record.size()));
    header.dateBytes = static_cast<int32_t>(record.size());
    auto temporary = target;
    temporary += ".new";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    out.close();
    std::error_code renamed;
    if (out)
        std::filesystem::rename(temporary, target, renamed);
    if (!out || renamed) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        std::fprintf(stderr, "%s: cannot write %s%s%s\n", tool, target.c_str(), renamed ? ": " : "",
            renamed ? renamed.message().c_str() : "");
        return false;
    }
    return true;
}

// Gives the file the attributes the programs' writer leaves (a newly written file, hidden), where
// the device's volumes keep them on this machine.
inline bool hide_card_file(const char* tool, kivo::AttributeStore& attributes, const std::filesystem::path& file)
{
    if (DWORD failure = attributes.set(file, { FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, 0 })) {
        std::fprintf(stderr, "%s: cannot hide %s (error %u)\n", tool, file.c_str(), static_cast<unsigned>(failure));
        return false;
    }
    return true;
}
