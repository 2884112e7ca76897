/*
 * Runs the files, get, put and delete operations through a handset module's file functions. run
 * checks the operation name and that the module exports OBEX_GetObexFileList, then dispatches.
 * Phone paths take the form "FOLDER/NAME". They are resolved by listing the top level, then the
 * folder, and comparing names as UTF-8. Answers are driver codes, with DRV_NOT_SUPPORTED whenever
 * ModuleFiles gives none. Listings and file sizes are appended to items.
 */
#include "libraries/zolmanager/FileOperations.h"

#include "libraries/zolmanager/DeviceFiles.h"
#include "libraries/zolmanager/HandsetModule.h"
#include "libraries/zolmanager/ModuleFiles.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"

#include <cstdio>

namespace kivo {

namespace {

std::string entry_name(const FileEntry& entry)
{
    return to_utf8(ReadRecordText(entry.name));
}

// The entry of that name in the folder's listing.
std::optional<FileEntry> find_entry(const HandsetModule& module, const FileEntry& folder, std::string_view name, int& result)
{
    std::vector<FileEntry> entries;
    // The first entry whose name matches exactly is returned. result is left as DRV_OK on success
    // and holds the error otherwise.
    result = ModuleFiles::list(module, folder, entries).value_or(DRV_NOT_SUPPORTED);
    if (result != DRV_OK)
        return std::nullopt;
    for (auto& entry : entries) {
        if (entry_name(entry) == name)
            return entry;
    }
    // The listing succeeded, but no entry had that name.
    result = DRV_NOT_FOUND;
    return std::nullopt;
}

struct PhonePath {
    FileEntry folder;
    FileEntry file;
};

// "FOLDER/NAME" as the listings give it; none with the result of the lookup.
std::optional<PhonePath> find_path(const HandsetModule& module, std::string_view path, int& result)
{
    // Only the first slash splits the path, so "A/B/C" looks for an entry named "B/C" in folder A.
    auto slash = path.find('/');
    if (slash == std::string_view::npos) {
        result = DRV_NOT_FOUND;
        return std::nullopt;
    }
    // The folder is looked up in the listing of a default FileEntry, the same listing files()
    // gives when called with no argument.
    auto folder = find_entry(module, FileEntry {}, path.substr(0, slash), result);
    if (!folder)
        return std::nullopt;
    auto file = find_entry(module, *folder, path.substr(slash + 1), result);
    if (!file)
        return std::nullopt;
    return PhonePath { *folder, *file };
}

std::string item_of(const FileEntry& entry)
{
    if (entry.isFolder)
        return entry_name(entry) + "/";
    // The time stays "-" when the entry has none. Otherwise it becomes, for example,
    // 20100101T023000.
    char modified[32] = "-";
    if (!entry.noTime) {
        auto& m = entry.modified;
        std::snprintf(modified, sizeof(modified), "%04d%02d%02dT%02d%02d%02d", m.year, m.month, m.day, m.hour, m.minute, m.second);
    }
    // A file item reads "name | size | modified | id". A folder item is its name followed by "/".
    return entry_name(entry) + " | " + std::to_string(entry.size) + " | " + modified + " | " + to_utf8(ReadRecordText(entry.id));
}

int files(const HandsetModule& module, const std::vector<std::string>& arguments, std::vector<std::string>& items)
{
    FileEntry folder {};
    int result = DRV_OK;
    // With no argument, the default FileEntry's listing is shown. A first argument names a folder
    // in that listing.
    if (!arguments.empty()) {
        auto found = find_entry(module, FileEntry {}, arguments[0], result);
        if (!found)
            return result;
        folder = *found;
    }
    std::vector<FileEntry> entries;
    result = ModuleFiles::list(module, folder, entries).value_or(DRV_NOT_SUPPORTED);
    for (auto& entry : entries)
        items.push_back(item_of(entry));
    return result;
}

int get(const HandsetModule& module, const std::vector<std::string>& arguments, std::vector<std::string>& items)
{
    if (arguments.size() != 2)
        return DRV_BAD_ARGUMENT;
    int result = DRV_OK;
    auto path = find_path(module, arguments[0], result);
    if (!path)
        return result;
    // arguments[1] is the local path the module writes to. Its size is read back for the item, or
    // "-" if the file cannot be read.
    result = ModuleFiles::get(module, path->file, to_utf16(arguments[1]), nullptr).value_or(DRV_NOT_SUPPORTED);
    if (result == DRV_OK) {
        auto written = read_device_file(to_utf16(arguments[1]));
        items.push_back(written ? std::to_string(written->size()) : "-");
    }
    return result;
}

int put(const HandsetModule& module, const std::vector<std::string>& arguments)
{
    if (arguments.size() != 2)
        return DRV_BAD_ARGUMENT;
    std::u16string source = to_utf16(arguments[0]);
    auto bytes = read_device_file(source);
    if (!bytes)
        return DRV_CANT_OPEN_FILE;
    int result = DRV_OK;
    // The destination must be a folder name at the top level, not a path.
    auto folder = find_entry(module, FileEntry {}, arguments[1], result);
    if (!folder)
        return result;
    auto cut = source.find_last_of(u"\\/");
    // The name sent to the phone is the part of the source after its last '/' or '\'.
    std::u16string name = cut == std::u16string::npos ? source : source.substr(cut + 1);
    return ModuleFiles::put(module, *folder, name, std::move(*bytes), nullptr).value_or(DRV_NOT_SUPPORTED);
}

int remove(const HandsetModule& module, const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        return DRV_BAD_ARGUMENT;
    int result = DRV_OK;
    auto path = find_path(module, arguments[0], result);
    if (!path)
        return result;
    // Removal needs both the folder and the file entry from the lookup.
    return ModuleFiles::remove(module, path->folder, path->file).value_or(DRV_NOT_SUPPORTED);
}

} // namespace

std::optional<int> FileOperations::run(std::string_view name, const std::vector<std::string>& arguments, const OperationTarget& target,
    std::vector<std::string>& items)
{
    if (name != "files" && name != "get" && name != "put" && name != "delete")
        return std::nullopt;
    // The module counts as having file functions only when it exports OBEX_GetObexFileList.
    // Without it, a debug line names the needed module, if one is known, and the model.
    if (!target.module || !target.module->find("OBEX_GetObexFileList")) {
        target.device.write_debug(u"zol: no handset module " + (target.needed_module.empty() ? u"" : target.needed_module + u" ") + u"for " + target.model + u"\r\n");
        return DRV_NOT_SUPPORTED;
    }
    auto& module = *target.module;
    if (name == "files")
        return files(module, arguments, items);
    if (name == "get")
        return get(module, arguments, items);
    if (name == "put")
        return put(module, arguments);
    // Only "delete" reaches this line.
    return remove(module, arguments);
}

} // namespace kivo
