#include "platform/storage/StorageManager.h"

#include "platform/include/kernel/Errors.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/kernel/Device.h"
#include "platform/storage/FileSystem.h"

#include <algorithm>

namespace kivo {

namespace {

constexpr BYTE fat32_partition_type = 0x0B;
// How often a format looks whether its card is still in the slot.
constexpr uint64_t format_watch_ms = 100;

} // namespace

StorageManager::StorageManager(Device& device)
    : m_device(device)
    , m_volumes(device.component<Volumes>())
{
}

std::vector<StorageManager::Store> StorageManager::stores() const
{
    std::vector<Store> result;
    {
        std::lock_guard guard(m_lock);
        if (m_flash_listed)
            result.push_back({ u"DSK1:", u"FlashDisk", VolumeId::Nand });
    }
    if (m_volumes.card_present())
        result.push_back({ u"DSK2:", u"SD Memory Card", VolumeId::Card });
    return result;
}

void StorageManager::set_flash_store_listed(bool listed)
{
    std::lock_guard guard(m_lock);
    m_flash_listed = listed;
}

void StorageManager::set_device_flags(VolumeId volume, std::optional<DWORD> flags)
{
    std::lock_guard guard(m_lock);
    m_device_flags[static_cast<size_t>(volume)] = flags;
}

std::optional<DWORD> StorageManager::device_flags(VolumeId volume) const
{
    std::lock_guard guard(m_lock);
    return m_device_flags[static_cast<size_t>(volume)];
}

void StorageManager::set_failure(Call call, DWORD error)
{
    std::lock_guard guard(m_lock);
    m_failures[static_cast<size_t>(call)] = error;
}

DWORD StorageManager::failure(Call call) const
{
    std::lock_guard guard(m_lock);
    return m_failures[static_cast<size_t>(call)];
}

void StorageManager::set_format_duration(uint64_t ms)
{
    std::lock_guard guard(m_lock);
    m_format_duration = ms;
}

uint64_t StorageManager::format_duration() const
{
    std::lock_guard guard(m_lock);
    return m_format_duration;
}

size_t StorageManager::format_count() const
{
    std::lock_guard guard(m_lock);
    return m_format_count;
}

DWORD StorageManager::dismount(VolumeId volume)
{
    if (DWORD error = failure(Call::Dismount))
        return error;
    // The flash disk holds the system's own files and stays mounted.
    if (volume != VolumeId::Card)
        return ERROR_ACCESS_DENIED;
    if (!m_volumes.card_present())
        return ERROR_NOT_READY;
    m_volumes.set_card_mounted(false);
    return ERROR_SUCCESS;
}

DWORD StorageManager::mount(VolumeId volume)
{
    if (DWORD error = failure(Call::Mount))
        return error;
    if (volume != VolumeId::Card)
        return m_volumes.is_available(volume) ? ERROR_ALREADY_EXISTS : ERROR_NOT_READY;
    if (!m_volumes.card_present())
        return ERROR_NOT_READY;
    m_volumes.set_card_mounted(true);
    return ERROR_SUCCESS;
}

DWORD StorageManager::format(VolumeId volume)
{
    if (DWORD error = failure(Call::Format))
        return error;
    if (volume != VolumeId::Card)
        return ERROR_ACCESS_DENIED;
    if (!m_volumes.card_present())
        return ERROR_NOT_READY;
    // A mounted volume is in use; the caller dismounts it first.
    if (m_volumes.card_mounted())
        return ERROR_ACCESS_DENIED;
    if (m_volumes.card_write_protected())
        return ERROR_WRITE_PROTECT;
    // The card is watched through the format's whole time: one taken out is not erased, nor is
    // one put in meanwhile (the storage manager mounts a card that comes in, so a dismounted card
    // is still the one being formatted).
    uint64_t duration = format_duration();
    uint64_t waited = 0;
    while (true) {
        if (!m_volumes.card_present() || m_volumes.card_mounted())
            return ERROR_NOT_READY;
        if (waited >= duration)
            break;
        DWORD step = static_cast<DWORD>(std::min<uint64_t>(format_watch_ms, duration - waited));
        Sleep(step);
        waited += step;
    }
    m_device.component<FileSystem>().erase_volume(volume);
    m_volumes.set_card_partition_type(fat32_partition_type);
    std::lock_guard guard(m_lock);
    ++m_format_count;
    return ERROR_SUCCESS;
}

} // namespace kivo
