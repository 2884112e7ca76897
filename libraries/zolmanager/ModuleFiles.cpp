/*
 * Runs the phone's file operations through a handset module's exports, which each call looks up by
 * name. Each call answers none when an export is missing; otherwise it points the module at a
 * folder, then lists, downloads, uploads or deletes. Records pass through ModuleRecords::turn both
 * ways, so the module sees its own text order and callers see the host's. The module's progress
 * callback carries no context, so progress reaches the caller through thread-local state that a
 * ProgressScope holds for one module call. A download comes back as a token for a mapped view or
 * heap block, which is freed here after the copy to disk.
 */
#include "libraries/zolmanager/ModuleFiles.h"

#include "libraries/zolmanager/DeviceFiles.h"
#include "libraries/zolmanager/HandsetModule.h"
#include "libraries/zolmanager/ModuleRecords.h"
#include "platform/include/program_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kivo {

namespace {

using SetFolderPath_t = int (*)(FileEntry*);
using GetObexFileList_t = int (*)(FileEntryEx*);
using GetOBEXFolderListCount_t = int (*)(int*);
using GetOBEXSubList_t = int (*)(FileEntry*);
using GetFilePart_t = int (*)(FileEntryEx*, ProgressCallbackFn);
using AddFilePart_t = int (*)(FileEntryEx*, int*, ProgressCallbackFn);
using DeleteFile_t = int (*)(FileEntry*);

// Frees a file's block as the module handed it over: a view of a mapping, closed with it, or a
// heap block, whose token must resolve to nothing once it is freed.
void release_block(void* block, HANDLE mapping)
{
    // A mapped block is unmapped before its handle is closed. A heap block has its token revoked
    // before the memory is freed, so the token stops resolving first.
    if (mapping) {
        UnmapViewOfFile(block);
        CloseHandle(mapping);
        return;
    }
    revoke_block_token_of(block);
    std::free(block);
}

// The progress of the transfer under way; the manager's thread runs one module call at a time.
thread_local const ModuleFiles::Progress* t_progress = nullptr;
// -1 is the unknown total, and it is put back whenever a scope ends.
thread_local int t_total = -1;

// The module is handed this callback: 1 lets the transfer go on and 0 stops it. With no scope, or
// with an empty Progress, it always goes on. The module's second argument is ignored, and the
// total set by the scope is passed instead.
int module_progress(int done, int)
{
    return !t_progress || !*t_progress || (*t_progress)(done, t_total) ? 1 : 0;
}

// Sets the thread's progress for one module call and clears it on leaving, so a call to
// module_progress afterwards reports to nobody. Copying is deleted so that only one object clears
// the state.
class ProgressScope {
public:
    ProgressScope(const ModuleFiles::Progress& progress, int total)
    {
        t_progress = &progress;
        t_total = total;
    }
    ~ProgressScope()
    {
        t_progress = nullptr;
        t_total = -1;
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

// Host order to the module's and back: the same turn of each text.
FileEntry turned(FileEntry entry)
{
    ModuleRecords::turn(entry);
    return entry;
}

} // namespace

// Every byte of the record is compared, padding included, so only a record zeroed as FileEntry {}
// is the root. One nonzero byte makes it an ordinary folder.
bool ModuleFiles::is_root(const FileEntry& folder)
{
    auto* bytes = reinterpret_cast<const uint8_t*>(&folder);
    return std::all_of(bytes, bytes + sizeof(folder), [](uint8_t byte) { return byte == 0; });
}

std::optional<int> ModuleFiles::list(const HandsetModule& module, const FileEntry& folder, std::vector<FileEntry>& entries)
{
    auto set_folder = reinterpret_cast<SetFolderPath_t>(module.find("OBEX_SetFolderPath"));
    auto get_list = reinterpret_cast<GetObexFileList_t>(module.find("OBEX_GetObexFileList"));
    auto get_count = reinterpret_cast<GetOBEXFolderListCount_t>(module.find("OBEX_GetOBEXFolderListCount"));
    auto get_entries = reinterpret_cast<GetOBEXSubList_t>(module.find("OBEX_GetOBEXSubList"));
    if (!set_folder || !get_list || !get_count || !get_entries)
        return std::nullopt;
    bool root = is_root(folder);
    // The root goes to the module as all zeros, which need no turning; any other folder is turned
    // into the module's order.
    FileEntry chosen = root ? FileEntry {} : turned(folder);
    set_folder(&chosen);
    FileEntryEx record {};
    record.file = chosen;
    int result = get_list(&record);
    // Entries are cleared before any result is judged, so a failing call leaves the vector empty.
    entries.clear();
    // An empty folder is no failure.
    if (result == DRV_EMPTY)
        return DRV_OK;
    if (result != DRV_OK)
        return result;
    int count = 0;
    get_count(&count);
    // A negative count gives an empty buffer, and the sublist call is then skipped. The module's
    // answer is kept within 0..count: with count 5, an answer of 7 keeps 5 entries and an answer
    // of -1 keeps none.
    std::vector<FileEntry> listed(static_cast<size_t>(std::max(count, 0)));
    int got = listed.empty() ? 0 : get_entries(listed.data());
    listed.resize(static_cast<size_t>(std::clamp(got, 0, count)));
    for (auto& entry : listed) {
        FileEntry out = turned(entry);
        // Entries under the root are marked as folders, whatever the module said.
        if (root)
            out.isFolder = 1;
        entries.push_back(out);
    }
    return DRV_OK;
}

std::optional<int> ModuleFiles::get(const HandsetModule& module, const FileEntry& file, const std::u16string& target, const Progress& progress)
{
    auto get_file = reinterpret_cast<GetFilePart_t>(module.find("OBEX_GetFilePart"));
    if (!get_file)
        return std::nullopt;
    FileEntryEx record {};
    record.file = turned(file);
    int result;
    {
        // The total reported is the record's size, or its length when size is negative.
        ProgressScope scope(progress, file.size >= 0 ? file.size : file.length);
        result = get_file(&record, module_progress);
    }
    // The token is read after the scope ends and whatever the result, so a block left by a failed
    // transfer is freed too.
    auto block = block_of_token(record.file.data);
    HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(record.mapping));
    if (result == DRV_OK) {
        // Only as many bytes as both the block and the record's length hold are written. A
        // 4096-byte block with length 1000 writes 1000; a negative length writes none.
        size_t size = std::min(block.size(), static_cast<size_t>(std::max(record.file.length, 0)));
        if (!write_device_file(target, block.first(size)))
            result = DRV_CANT_OPEN_FILE;
    }
    if (!block.empty())
        release_block(block.data(), mapping);
    return result;
}

std::optional<int> ModuleFiles::put(const HandsetModule& module, const FileEntry& folder, const std::u16string& name, std::vector<BYTE> bytes,
    const Progress& progress)
{
    auto set_folder = reinterpret_cast<SetFolderPath_t>(module.find("OBEX_SetFolderPath"));
    auto add_file = reinterpret_cast<AddFilePart_t>(module.find("OBEX_AddFilePart"));
    if (!set_folder || !add_file)
        return std::nullopt;
    FileEntry chosen = turned(folder);
    set_folder(&chosen);
    FileEntryEx record {};
    // The name goes in as both name and id in host order, and the whole record is turned once
    // afterwards.
    WriteRecordText(record.file.name, name);
    WriteRecordText(record.file.id, name);
    record.file = turned(record.file);
    record.file.fileType = file_type_of(name);
    record.file.length = static_cast<int32_t>(bytes.size());
    // The token wraps this function's own copy of the bytes. It lives until add_file has returned,
    // because locals end only after the return's call.
    ScopedBlockToken data(bytes.data(), bytes.size());
    record.file.data = data.token();
    int sent = 0;
    ProgressScope scope(progress, static_cast<int>(bytes.size()));
    return add_file(&record, &sent, module_progress);
}

std::optional<int> ModuleFiles::remove(const HandsetModule& module, const FileEntry& folder, const FileEntry& file)
{
    auto set_folder = reinterpret_cast<SetFolderPath_t>(module.find("OBEX_SetFolderPath"));
    auto delete_file = reinterpret_cast<DeleteFile_t>(module.find("OBEX_DeleteFile"));
    if (!set_folder || !delete_file)
        return std::nullopt;
    FileEntry chosen = turned(folder);
    set_folder(&chosen);
    FileEntry target = turned(file);
    return delete_file(&target);
}

int ModuleFiles::file_type_of(std::u16string_view name)
{
    static constexpr std::pair<std::u16string_view, int> types[] = {
        { u".jpg", 2 },
        { u".jpeg", 2 },
        { u".bmp", 3 },
        { u".gif", 4 },
        { u".wbmp", 6 },
        { u".3gp", 7 },
        { u".amr", 8 },
        { u".mid", 10 },
        { u".midi", 10 },
        { u".mmf", 19 },
        { u".mp3", 20 },
        { u".wav", 22 },
    };
    // Only the last dot counts: "clip.tar.MP3" gives ".mp3" and 20, while "notes", with no dot,
    // gives 12.
    auto dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return 12;
    std::u16string extension(name.substr(dot));
    // Only ASCII A-Z are lowered, so ".JPEG" matches ".jpeg"; other units are compared as they
    // stand.
    for (auto& unit : extension)
        unit = unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
    for (auto& [known, type] : types) {
        if (extension == known)
            return type;
    }
    return 12;
}

} // namespace kivo
