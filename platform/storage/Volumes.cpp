/*
 * Maps device paths to host folders under the device root, one folder per volume, and tracks each
 * volume's capacity, used bytes and the memory card's state. resolve picks the volume from the
 * first name and tries the path exactly as spelled. Only if that misses does it walk folder by
 * folder, matching names regardless of case. Used bytes are counted lazily from the host tree plus
 * files added through count_with, then adjusted in place until recount or a card change drops the
 * count. A card change that alters availability, or any card swap, is announced to listeners
 * outside the lock.
 */
#include "platform/storage/Volumes.h"

#include "platform/include/kernel/Errors.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/storage/AttributeStore.h"

#include <dirent.h>
#include <sys/stat.h>

namespace kivo {

namespace {

// Entries in layouts are found by their VolumeId's value, so each entry must sit at that index.
// The capacities are starting values that set_capacity can change: 32 MiB, 256 MiB, 2 GiB, 16 MiB
// and 16 MiB, in table order.
struct VolumeLayout {
    VolumeId id;
    std::u16string_view name;
    const char* host_folder;
    uint64_t capacity;
};

// The host folder of the object store is a folder of its own, so that what the layer keeps in the
// device root (the registry, disk images) is never a device file.
constexpr VolumeLayout layouts[volume_count] = {
    { VolumeId::ObjectStore, u"", "Root", 32ull << 20 },
    { VolumeId::Nand, u"NAND", "NAND", 256ull << 20 },
    { VolumeId::Card, u"SDMMC", "SDMMC", 2ull << 30 },
    { VolumeId::Windows, u"Windows", "Windows", 16ull << 20 },
    { VolumeId::Temp, u"Temp", "Temp", 16ull << 20 },
};

// Whether two UTF-8 names of one length may be one name in two cases: their ASCII letters up to
// the first other byte agree without regard to case.
bool may_equal(std::string_view a, std::string_view b)
{
    // The loop reads b at a's indexes, so callers pass names of equal length. The first non-ASCII
    // byte answers true and leaves the decision to the full comparison. Otherwise, differing bytes
    // must both be letters that differ only in bit 0x20. 'A' and 'a' pass; '@' and '`' differ the
    // same way but fail because they are not letters.
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80)
            return true;
        if (x != y && (x | 0x20) != (y | 0x20))
            return false;
        if (x != y && ((x | 0x20) < 'a' || (x | 0x20) > 'z'))
            return false;
    }
    return true;
}

size_t index_of(VolumeId id)
{
    return static_cast<size_t>(id);
}

} // namespace

Volumes::Volumes(Device& device)
    : m_device(device)
{
    for (auto& layout : layouts) {
        m_capacity[index_of(layout.id)] = layout.capacity;
        std::error_code error;
        // Host folders are created when the object is built, and any error is ignored.
        std::filesystem::create_directories(host_folder(layout.id), error);
    }
}

uint64_t Volumes::standard_capacity(VolumeId id)
{
    return layouts[index_of(id)].capacity;
}

std::u16string_view Volumes::name_of(VolumeId id)
{
    return layouts[index_of(id)].name;
}

std::filesystem::path Volumes::host_folder(VolumeId id) const
{
    return m_device.root() / layouts[index_of(id)].host_folder;
}

namespace {

// Only a link needs a second look to tell a folder.
Volumes::FoundEntry found_entry(std::filesystem::path host, bool is_link, bool is_directory)
{
    struct stat target { };
    // For a link, stat follows it to its target; a link that cannot be followed counts as not a
    // folder.
    if (is_link)
        is_directory = ::stat(host.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    return { std::move(host), is_directory };
}

} // namespace

std::optional<Volumes::FoundEntry> Volumes::find_exact(const std::filesystem::path& host)
{
    struct stat status { };
    // lstat reports a link as a link instead of following it; a missing entry gives nullopt.
    if (::lstat(host.c_str(), &status) != 0)
        return std::nullopt;
    return found_entry(host, S_ISLNK(status.st_mode), S_ISDIR(status.st_mode));
}

std::optional<Volumes::FoundEntry> Volumes::find_entry(const std::filesystem::path& folder, std::u16string_view name)
{
    std::string exact = to_utf8(name);
    // The attribute store's own files are never device entries, even when asked for by their exact
    // name.
    if (AttributeStore::is_own_file(exact))
        return std::nullopt;
    if (auto entry = find_exact(folder / exact))
        return entry;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return std::nullopt;
    std::optional<FoundEntry> found;
    // The device folds only ASCII and Latin-1 letters, whose two cases are as long in UTF-8: a
    // name of another length is passed over without being decoded, which keeps a look-up in a
    // large folder cheap.
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view stored(entry->d_name);
        // The length is compared first, then the cheap ASCII pre-check, and only then is the name
        // decoded and compared in full. If the host holds several spellings, the first one in
        // listing order wins.
        if (stored.size() == exact.size() && may_equal(stored, exact) && equals_ignoring_case(to_utf16(stored), name)
            && !AttributeStore::is_own_file(entry->d_name)) {
            // Some file systems leave d_type unknown. Such entries, like links, get a stat to tell
            // whether they are folders.
            bool unknown = entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK;
            found = found_entry(folder / entry->d_name, unknown, entry->d_type == DT_DIR);
            break;
        }
    }
    ::closedir(listing);
    return found;
}

std::optional<ResolvedPath> Volumes::resolve(std::u16string_view device_path, DWORD& error, bool wildcards_in_last) const
{
    auto path = DevicePath::parse(device_path, error, wildcards_in_last);
    if (!path)
        return std::nullopt;
    return resolve(*path, error);
}

std::optional<ResolvedPath> Volumes::resolve(const DevicePath& path, DWORD& error) const
{
    error = ERROR_SUCCESS;
    ResolvedPath result;
    result.path = path;
    auto& names = path.names();
    size_t first = 0;
    if (!names.empty()) {
        for (auto& layout : layouts) {
            // No two layout names match each other even regardless of case, so at most one volume
            // matches. With no match, first stays 0 and the whole path is looked up under the
            // default volume's folder.
            if (layout.id != VolumeId::ObjectStore && equals_ignoring_case(names[0], layout.name)) {
                result.volume = layout.id;
                first = 1;
            }
        }
    }
    result.host = host_folder(result.volume);
    result.parent_exists = true;
    // A volume root resolves without error even when the volume is unavailable. "\SDMMC" with the
    // card out gives exists false, while "\SDMMC\a" fails with ERROR_PATH_NOT_FOUND.
    if (first == names.size()) {
        result.is_volume_root = true;
        result.exists = is_available(result.volume);
        result.is_directory = result.exists;
        return result;
    }
    if (!is_available(result.volume)) {
        error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    // Most paths are spelled as stored: one look at the whole path finds them, and only a miss
    // walks the folders name by name.
    auto exact = result.host;
    bool passes_own_file = false;
    for (size_t i = first; i < names.size(); ++i) {
        exact /= to_utf8(names[i]);
        // If any prefix of the path is an attribute-store file, the exact look-up is skipped, so
        // such a file cannot be reached by spelling it out. The walk below rejects it instead.
        passes_own_file = passes_own_file || AttributeStore::is_own_file(exact);
    }
    if (auto entry = passes_own_file ? std::nullopt : find_exact(exact)) {
        result.host = entry->host;
        result.exists = true;
        result.is_directory = entry->is_directory;
        return result;
    }
    for (size_t i = first; i < names.size(); ++i) {
        auto entry = find_entry(result.host, names[i]);
        bool last = i + 1 == names.size();
        if (last) {
            result.exists = entry.has_value();
            // A missing last name still gets a host path built from its spelling, with
            // parent_exists true, so a create can make it there.
            result.host = entry ? entry->host : result.host / to_utf8(names[i]);
            result.is_directory = entry && entry->is_directory;
        } else if (!entry || !entry->is_directory) {
            error = ERROR_PATH_NOT_FOUND;
            return std::nullopt;
        } else {
            result.host = entry->host;
        }
    }
    return result;
}

bool Volumes::is_available(VolumeId id) const
{
    std::lock_guard guard(m_lock);
    // Only the card can be unavailable, and it is available only while both present and mounted.
    return id != VolumeId::Card || (m_card_present && m_card_mounted);
}

DWORD Volumes::write_error(VolumeId id) const
{
    std::lock_guard guard(m_lock);
    if (id != VolumeId::Card)
        return ERROR_SUCCESS;
    if (!m_card_present || !m_card_mounted)
        return ERROR_NOT_READY;
    // A missing or dismounted card reports ERROR_NOT_READY before write protection is considered.
    return m_card_write_protected ? ERROR_WRITE_PROTECT : ERROR_SUCCESS;
}

uint64_t Volumes::capacity(VolumeId id) const
{
    std::lock_guard guard(m_lock);
    return m_capacity[index_of(id)];
}

void Volumes::set_capacity(VolumeId id, uint64_t bytes)
{
    std::lock_guard guard(m_lock);
    m_capacity[index_of(id)] = bytes;
}

namespace {

uint64_t bytes_under(const std::filesystem::path& folder)
{
    uint64_t total = 0;
    std::error_code error;
    auto options = std::filesystem::directory_options::skip_permission_denied;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, options, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code status_error;
        // Attribute-store files are left out, and per-entry errors are ignored. Iteration stops at
        // the first iterator error, so the total can be partial.
        if (it->is_regular_file(status_error) && !AttributeStore::is_own_file(it->path()))
            total += it->file_size(status_error);
    }
    return total;
}

uint64_t bytes_of(const std::filesystem::path& file)
{
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    // A file that is missing or unreadable counts as 0 bytes.
    return error ? 0 : size;
}

} // namespace

// Must be called with m_lock held. The total is counted on the first use after a reset and then
// cached, and a reference is returned so that callers adjust the cache in place.
uint64_t& Volumes::used_locked(VolumeId id) const
{
    auto& used = m_used[index_of(id)];
    if (!used) {
        used = bytes_under(host_folder(id));
        for (auto& file : m_counted_with[index_of(id)])
            *used += bytes_of(file);
    }
    return *used;
}

void Volumes::count_with(VolumeId id, std::filesystem::path host_file)
{
    std::lock_guard guard(m_lock);
    // A file added while a count is cached is added to it now. Either way the file is remembered,
    // so every later recount includes it as well.
    if (auto& used = m_used[index_of(id)])
        *used += bytes_of(host_file);
    m_counted_with[index_of(id)].push_back(std::move(host_file));
}

uint64_t Volumes::used_bytes(VolumeId id) const
{
    std::lock_guard guard(m_lock);
    return used_locked(id);
}

uint64_t Volumes::free_bytes(VolumeId id) const
{
    std::lock_guard guard(m_lock);
    uint64_t used = used_locked(id);
    uint64_t size = m_capacity[index_of(id)];
    // Free space clamps at zero when used bytes exceed the capacity, for example after
    // set_capacity lowers it.
    return size > used ? size - used : 0;
}

void Volumes::set_free_bytes(VolumeId id, uint64_t bytes)
{
    std::lock_guard guard(m_lock);
    // Sets the capacity so that free space equals bytes. With 10 MiB used, asking for 5 MiB free
    // sets the capacity to 15 MiB.
    m_capacity[index_of(id)] = used_locked(id) + bytes;
}

bool Volumes::reserve(VolumeId id, uint64_t bytes)
{
    std::lock_guard guard(m_lock);
    uint64_t& used = used_locked(id);
    uint64_t size = m_capacity[index_of(id)];
    // A reservation of 0 bytes always succeeds, even on a full volume. The test subtracts rather
    // than adding used and bytes, so it cannot overflow. With capacity 100 and 90 used, reserving
    // 10 succeeds and reserving 11 fails.
    if (bytes > 0 && (used >= size || bytes > size - used))
        return false;
    used += bytes;
    return true;
}

void Volumes::release(VolumeId id, uint64_t bytes)
{
    std::lock_guard guard(m_lock);
    uint64_t& used = used_locked(id);
    // Releasing more than is used clamps the count at zero.
    used = used > bytes ? used - bytes : 0;
}

void Volumes::add_used(VolumeId id, uint64_t bytes)
{
    std::lock_guard guard(m_lock);
    // Unlike reserve, add_used does not check the capacity, so used bytes can exceed it.
    used_locked(id) += bytes;
}

void Volumes::recount(VolumeId id)
{
    std::lock_guard guard(m_lock);
    // Drops the cached count; the next read scans the host folder again.
    m_used[index_of(id)].reset();
}

uint64_t Volumes::total_memory() const
{
    std::lock_guard guard(m_lock);
    return m_total_memory;
}

uint64_t Volumes::available_memory() const
{
    std::lock_guard guard(m_lock);
    return m_available_memory;
}

void Volumes::set_memory(uint64_t total, uint64_t available)
{
    std::lock_guard guard(m_lock);
    m_total_memory = total;
    m_available_memory = available;
}

bool Volumes::card_present() const
{
    std::lock_guard guard(m_lock);
    return m_card_present;
}

void Volumes::set_card_present(bool present)
{
    // Availability is read before the change so that card_changed can tell whether it flipped.
    bool was = is_available(VolumeId::Card);
    bool moved;
    {
        std::lock_guard guard(m_lock);
        moved = m_card_present != present;
        m_card_present = present;
        // Another card, or the same one changed elsewhere: its files are counted again.
        if (moved)
            m_used[index_of(VolumeId::Card)].reset();
        // A card that comes in is mounted by the storage manager.
        if (present)
            m_card_mounted = true;
    }
    // Listeners are notified after the lock is released. They are called when availability
    // changes, or on any presence flip, such as removing a dismounted card.
    card_changed(was, moved);
}

bool Volumes::card_write_protected() const
{
    std::lock_guard guard(m_lock);
    return m_card_write_protected;
}

void Volumes::set_card_write_protected(bool write_protected)
{
    std::lock_guard guard(m_lock);
    m_card_write_protected = write_protected;
}

DWORD Volumes::read_delay(VolumeId volume) const
{
    std::lock_guard guard(m_lock);
    return m_read_delay[static_cast<size_t>(volume)];
}

void Volumes::set_read_delay(VolumeId volume, DWORD milliseconds)
{
    std::lock_guard guard(m_lock);
    m_read_delay[static_cast<size_t>(volume)] = milliseconds;
}

BYTE Volumes::card_partition_type() const
{
    std::lock_guard guard(m_lock);
    return m_card_partition_type;
}

void Volumes::set_card_partition_type(BYTE type)
{
    std::lock_guard guard(m_lock);
    m_card_partition_type = type;
}

bool Volumes::card_mounted() const
{
    std::lock_guard guard(m_lock);
    return m_card_mounted;
}

void Volumes::set_card_mounted(bool mounted)
{
    bool was = is_available(VolumeId::Card);
    {
        std::lock_guard guard(m_lock);
        // Only mounting a dismounted card drops the count; dismounting keeps it.
        if (mounted && !m_card_mounted)
            m_used[index_of(VolumeId::Card)].reset();
        m_card_mounted = mounted;
    }
    card_changed(was, false);
}

void Volumes::add_card_listener(CardListener listener)
{
    std::lock_guard guard(m_lock);
    m_card_listeners.push_back(std::move(listener));
}

void Volumes::card_changed(bool was_available, bool moved)
{
    bool now = is_available(VolumeId::Card);
    if (now == was_available && !moved)
        return;
    std::vector<CardListener> listeners;
    {
        std::lock_guard guard(m_lock);
        // The list is copied under the lock and called without it, so listeners run while m_lock
        // is not held.
        listeners = m_card_listeners;
    }
    for (auto& listener : listeners)
        listener(now);
}

} // namespace kivo
