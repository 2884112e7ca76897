/*
 * Implements the store and partition calls on top of the StorageManager and Volumes components.
 * Each handle resolves, through the calling process's handle table, to one of three kernel
 * objects. A store search walks a snapshot of the store list; a store holds a copy of one Store
 * record; a partition holds only its volume id. Store and partition information is filled fresh
 * from Volumes on every call, so sizes and free space are read when asked for. Mount, dismount and
 * format go to StorageManager, which also holds the failures set by tests that OpenStore and
 * OpenPartition check.
 */
#include "platform/include/storage/StoreApi.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"
#include "platform/storage/StorageCalls.h"
#include "platform/storage/StorageManager.h"

#include <algorithm>

using namespace kivo;

namespace {

// Sector counts are byte counts divided by this, rounded down. For example, a 2 GiB card reports
// 4194304 sectors.
constexpr DWORD bytes_per_sector = 512;
constexpr BYTE flash_partition_type = 0x0B;

class StoreSearch final : public KernelObject {
public:
    // The search keeps the copy of the store list taken when it began, so a card inserted or
    // removed later does not change an enumeration already in progress.
    explicit StoreSearch(std::vector<StorageManager::Store> stores)
        : m_stores(std::move(stores))
    {
    }
    const char* kind() const override { return "store search"; }
    // Hands out each store once, in list order, and returns null on every call after the last one.
    const StorageManager::Store* next() { return m_next < m_stores.size() ? &m_stores[m_next++] : nullptr; }

private:
    std::vector<StorageManager::Store> m_stores;
    size_t m_next = 0;
};

class StoreObject final : public KernelObject {
public:
    explicit StoreObject(StorageManager::Store store)
        : m_store(std::move(store))
    {
    }
    const char* kind() const override { return "store"; }
    const StorageManager::Store& store() const { return m_store; }

private:
    StorageManager::Store m_store;
};

class PartitionObject final : public KernelObject {
public:
    // Only the volume is recorded; everything GetPartitionInfo reports is read live from Volumes.
    explicit PartitionObject(VolumeId volume)
        : m_volume(volume)
    {
    }
    const char* kind() const override { return "partition"; }
    VolumeId volume() const { return m_volume; }

private:
    VolumeId m_volume;
};

Device& device()
{
    return Device::current();
}

StorageManager& manager()
{
    return device().component<StorageManager>();
}

HANDLE insert(std::shared_ptr<KernelObject> object)
{
    return device().handles().insert(std::move(object), SimThread::current()->process());
}

HANDLE fail_handle(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Copies at most N-1 characters and always writes the terminator. A 40-character name in a
// 32-character field keeps 31 characters.
template<size_t N>
void copy_text(WCHAR (&field)[N], std::u16string_view text)
{
    size_t length = std::min(text.size(), N - 1);
    std::copy_n(text.data(), length, field);
    field[length] = 0;
}

// The structure is zeroed first, so any field not set below reads as zero.
void fill(STOREINFO& info, const StorageManager::Store& store)
{
    auto& volumes = device().component<Volumes>();
    info = {};
    info.cbSize = sizeof(STOREINFO);
    copy_text(info.szDeviceName, store.device_name);
    copy_text(info.szStoreName, store.store_name);
    // By default only a write-protected card is read-only. Flags that a test sets through
    // device_flags replace this default.
    DWORD usual_flags = store.volume == VolumeId::Card && volumes.card_write_protected() ? STORAGE_DEVICE_FLAG_READONLY : STORAGE_DEVICE_FLAG_READWRITE;
    DWORD flags = manager().device_flags(store.volume).value_or(usual_flags);
    info.dwDeviceClass = STORAGE_DEVICE_CLASS_BLOCK;
    info.sdi.cbSize = sizeof(STORAGEDEVICEINFO);
    copy_text(info.sdi.szProfile, store.volume == VolumeId::Card ? u"SDMemory" : u"FlashDisk");
    info.sdi.dwDeviceClass = STORAGE_DEVICE_CLASS_BLOCK;
    info.sdi.dwDeviceFlags = flags;
    info.dwDeviceFlags = flags;
    // Free space is capacity minus used bytes, clamped at zero. Reading it may make Volumes count
    // the volume's files again.
    info.snNumSectors = volumes.capacity(store.volume) / bytes_per_sector;
    info.dwBytesPerSector = bytes_per_sector;
    info.snFreeSectors = volumes.free_bytes(store.volume) / bytes_per_sector;
    info.dwPartitionCount = 1;
    // The mount count is 1 while the volume is available. For the card that means present and
    // mounted; other volumes always report 1.
    info.dwMountCount = volumes.is_available(store.volume) ? 1 : 0;
}

// cbSize must match exactly, so the caller has to set it before the call.
bool checks_size(const STOREINFO* info)
{
    return info && info->cbSize == sizeof(STOREINFO);
}

} // namespace

HANDLE FindFirstStore(PSTOREINFO info)
{
    if (!checks_size(info))
        return fail_handle(ERROR_INVALID_PARAMETER);
    auto search = std::make_shared<StoreSearch>(manager().stores());
    // The first store is taken before the handle is made. FindNextStore therefore starts at the
    // second store.
    fill(*info, *search->next());
    HANDLE handle = insert(search);
    // Success is set explicitly so that no earlier error is left behind.
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL FindNextStore(HANDLE handle, PSTOREINFO info)
{
    // The handle is checked before the buffer, so a bad handle reports ERROR_INVALID_HANDLE even
    // when the buffer is also wrong.
    auto search = resolve_handle<StoreSearch>(handle);
    if (!search)
        return report_result(ERROR_INVALID_HANDLE);
    if (!checks_size(info))
        return report_result(ERROR_INVALID_PARAMETER);
    auto* store = search->next();
    // Once the list is used up, info is left untouched and ERROR_NO_MORE_ITEMS is reported.
    if (!store)
        return report_result(ERROR_NO_MORE_ITEMS);
    fill(*info, *store);
    return report_result(ERROR_SUCCESS);
}

BOOL FindCloseStore(HANDLE handle)
{
    // Only store-search handles are closed here; a handle of any other kind is reported as
    // invalid.
    if (!resolve_handle<StoreSearch>(handle))
        return report_result(ERROR_INVALID_HANDLE);
    device().handles().close(handle, SimThread::current()->process());
    return report_result(ERROR_SUCCESS);
}

HANDLE OpenStore(LPCWSTR device_name)
{
    // A test-set failure is answered before the name is looked at, so it applies to any name, even
    // an unknown one.
    if (DWORD error = manager().failure(StorageManager::Call::OpenStore))
        return fail_handle(error);
    for (auto& store : manager().stores()) {
        // Device names match regardless of case, so "dsk2:" finds DSK2:, and a null name matches
        // nothing. The card's store is listed only while the card is present, so opening it with
        // no card gives ERROR_FILE_NOT_FOUND.
        if (device_name && equals_ignoring_case(store.device_name, device_name)) {
            HANDLE handle = insert(std::make_shared<StoreObject>(store));
            SetLastError(ERROR_SUCCESS);
            return handle;
        }
    }
    return fail_handle(ERROR_FILE_NOT_FOUND);
}

BOOL GetStoreInfo(HANDLE handle, PSTOREINFO info)
{
    auto store = resolve_handle<StoreObject>(handle);
    if (!store)
        return report_result(ERROR_INVALID_HANDLE);
    if (!checks_size(info))
        return report_result(ERROR_INVALID_PARAMETER);
    fill(*info, store->store());
    return report_result(ERROR_SUCCESS);
}

HANDLE OpenPartition(HANDLE store_handle, LPCWSTR partition_name)
{
    auto store = resolve_handle<StoreObject>(store_handle);
    if (!store)
        return fail_handle(ERROR_INVALID_HANDLE);
    if (DWORD error = manager().failure(StorageManager::Call::OpenPartition))
        return fail_handle(error);
    // The only partition is "Part00", in any case.
    if (!partition_name || !equals_ignoring_case(partition_name, u"Part00"))
        return fail_handle(ERROR_FILE_NOT_FOUND);
    // A store handle opened while the card was in keeps working after the card is removed. Its
    // partition then fails to open with ERROR_DEVICE_NOT_AVAILABLE.
    if (store->store().volume == VolumeId::Card && !device().component<Volumes>().card_present())
        return fail_handle(ERROR_DEVICE_NOT_AVAILABLE);
    HANDLE handle = insert(std::make_shared<PartitionObject>(store->store().volume));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL GetPartitionInfo(HANDLE handle, PPARTINFO info)
{
    auto partition = resolve_handle<PartitionObject>(handle);
    if (!partition)
        return report_result(ERROR_INVALID_HANDLE);
    if (!info || info->cbSize != sizeof(PARTINFO))
        return report_result(ERROR_INVALID_PARAMETER);
    auto& volumes = device().component<Volumes>();
    *info = {};
    info->cbSize = sizeof(PARTINFO);
    copy_text(info->szPartitionName, u"Part00");
    copy_text(info->szFileSys, u"FATFS");
    // The volume name is a backslash followed by the volume's name, for example "\SDMMC".
    copy_text(info->szVolumeName, u"\\" + std::u16string(Volumes::name_of(partition->volume())));
    info->snNumSectors = volumes.capacity(partition->volume()) / bytes_per_sector;
    // The card reports whatever partition type format last set, while the flash reports its fixed
    // type.
    info->bPartType = partition->volume() == VolumeId::Card ? volumes.card_partition_type() : flash_partition_type;
    return report_result(ERROR_SUCCESS);
}

BOOL DismountPartition(HANDLE handle)
{
    auto partition = resolve_handle<PartitionObject>(handle);
    // The manager's error becomes the thread's last error, and the call returns TRUE only on
    // ERROR_SUCCESS.
    return report_result(partition ? manager().dismount(partition->volume()) : ERROR_INVALID_HANDLE);
}

BOOL MountPartition(HANDLE handle)
{
    auto partition = resolve_handle<PartitionObject>(handle);
    return report_result(partition ? manager().mount(partition->volume()) : ERROR_INVALID_HANDLE);
}

namespace kivo {

// Only the partition handle is used; the other arguments are ignored. The error is returned
// directly, and the thread's last error is not set.
DWORD fatutil_format_volume(HANDLE handle, void*, void*, void*, void*)
{
    auto partition = resolve_handle<PartitionObject>(handle);
    return partition ? manager().format(partition->volume()) : ERROR_INVALID_HANDLE;
}

} // namespace kivo
