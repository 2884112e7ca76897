#pragma once

#include "libraries/phonedriver/PhoneDriver.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

class HandsetModule;

// The phone's files through a handset module's OBEX_ exports. The manager's records carry their
// text in host order, the module's in ZolCommon's Unicode form (high byte first); each call turns
// them over on the way in and out. A folder record of all zeros is the phone's root. Each call
// answers the module's DriverResult, or none when the module lacks the exports.
class ModuleFiles {
public:
    // done and total bytes (-1 when unknown); false stops the transfer.
    using Progress = std::function<bool(int done, int total)>;

    // Whether the folder record is the phone's root: all of it zero.
    static bool is_root(const FileEntry& folder);
    // The folder's entries in the manager's form; the root's are folders.
    static std::optional<int> list(const HandsetModule&, const FileEntry& folder, std::vector<FileEntry>& entries);
    // Downloads a listed file into the device file `target`: written beside it, then put in its
    // place; the module's shared buffer is freed either way.
    static std::optional<int> get(const HandsetModule&, const FileEntry& file, const std::u16string& target, const Progress&);
    // Uploads the bytes as a file named `name` into a listed folder.
    static std::optional<int> put(const HandsetModule&, const FileEntry& folder, const std::u16string& name, std::vector<BYTE> bytes,
        const Progress&);
    // Deletes a listed file of a listed folder.
    static std::optional<int> remove(const HandsetModule&, const FileEntry& folder, const FileEntry& file);

    // The module's file type for a file name's extension (".jpg" is 2); 12 when unknown.
    static int file_type_of(std::u16string_view name);
};

} // namespace kivo
