#pragma once

// Files on the test device, written and read whole through the layer's C runtime.

#include "platform/include/storage/CrtFileApi.h"
#include "platform/include/storage/FileApi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace kivo::test {

inline bool file_exists(const std::u16string& path)
{
    return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void write_file(const std::u16string& path, const std::string& bytes)
{
    FILE* file = _wfopen(path.c_str(), u"wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(fclose(file), 0);
}

// None when the file cannot be opened.
inline std::optional<std::string> read_file(const std::u16string& path)
{
    FILE* file = _wfopen(path.c_str(), u"rb");
    if (!file)
        return std::nullopt;
    std::string bytes;
    char part[4096];
    size_t got = 0;
    while ((got = fread(part, 1, sizeof(part), file)) > 0)
        bytes.append(part, got);
    fclose(file);
    return bytes;
}

} // namespace kivo::test
