#pragma once

// The fuzz device's "\Temp" folder, where the SyncML plug-ins keep their item files and indexes.

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/storage/FileApi.h"

#include <cstdlib>
#include <string>
#include <vector>

// Makes the folder once; a device that cannot have it is no place to fuzz.
inline void make_temp_folder()
{
    static bool made = CreateDirectory(u"\\Temp", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
    if (!made)
        std::abort();
}

// Deletes every file of the folder; aborts on a half-written one (a write that was never put in
// place).
inline void empty_temp_folder()
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATA data;
    HANDLE search = FindFirstFile(u"\\Temp\\*", &data);
    if (search != INVALID_HANDLE_VALUE) {
        do
            names.push_back(data.cFileName);
        while (FindNextFile(search, &data));
        FindClose(search);
    }
    for (auto& name : names) {
        if (name.size() >= 5 && name.substr(name.size() - 5) == u".part")
            std::abort();
        DeleteFile((u"\\Temp\\" + name).c_str());
    }
}
