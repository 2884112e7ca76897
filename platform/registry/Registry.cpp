#include "platform/registry/Registry.h"

#include "platform/kernel/Device.h"
#include "platform/kernel/HostFiles.h"
#include "platform/kernel/Errors.h"
#include "platform/registry/RegistryFile.h"
#include "platform/storage/Volumes.h"
#include "platform/kernel/WideText.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace kivo {

Registry::Registry(Device& device)
    : m_device(device)
    , m_volumes(device.component<Volumes>())
{
    auto path = file_path();
    std::error_code error;
    // What a write cut short left behind; the registry file itself is still the last whole one.
    std::filesystem::remove(temporary_path(), error);
    // On the device the registry lives in the flash: its file takes the flash's free space.
    m_volumes.count_with(registry_volume, path);
    if (!std::filesystem::exists(path, error))
        return;
    auto text = read_host_file(path);
    bool read_whole = text.has_value();
    m_skipped_lines = RegistryFile::read(text.value_or(std::string()), { *m_classes_root, *m_current_user, *m_local_machine });
    if (m_skipped_lines)
        m_device.write_debug(format_wide(u"registry: %u lines of %hs not understood, skipped\r\n",
            static_cast<unsigned>(m_skipped_lines), file_name));
    // Writing the tree back would lose what could not be read (lines in another encoding, a
    // person's edits the reader does not know): the file is kept aside before it is replaced.
    m_keep_file_aside = !read_whole || m_skipped_lines;
}

Registry::~Registry() = default;

std::filesystem::path Registry::file_path() const
{
    return m_device.root() / file_name;
}

void Registry::fail_value_reads(std::u16string_view name, unsigned count, LONG error)
{
    std::lock_guard guard(m_lock);
    if (count)
        m_read_failures[RegistryNode::key_of(name)] = { count, error };
    else
        m_read_failures.erase(RegistryNode::key_of(name));
}

LONG Registry::value_read_error(std::u16string_view name)
{
    if (m_read_failures.empty())
        return ERROR_SUCCESS;
    auto plan = m_read_failures.find(RegistryNode::key_of(name));
    if (plan == m_read_failures.end())
        return ERROR_SUCCESS;
    LONG error = plan->second.second;
    if (--plan->second.first == 0)
        m_read_failures.erase(plan);
    return error;
}

std::shared_ptr<RegistryNode> Registry::root(Root which)
{
    switch (which) {
    case Root::ClassesRoot:
        return m_classes_root;
    case Root::CurrentUser:
        return m_current_user;
    case Root::LocalMachine:
        break;
    }
    return m_local_machine;
}

bool Registry::flush()
{
    std::lock_guard guard(m_lock);
    ++m_flush_count;
    return write_file();
}

size_t Registry::flush_count() const
{
    std::lock_guard guard(m_lock);
    return m_flush_count;
}

void Registry::device_stopping(StopReason reason)
{
    if (reason != StopReason::PowerOff && reason != StopReason::Destroyed)
        return;
    std::lock_guard guard(m_lock);
    if (m_changed)
        write_file();
}

std::filesystem::path Registry::temporary_path() const
{
    auto path = file_path();
    path += ".new";
    return path;
}

// With the lock held: renames the file that could not be read whole to the first free
// "registry.reg.bad", "registry.reg.bad2" …, so that no earlier one is lost either.
bool Registry::keep_file_aside()
{
    auto path = file_path();
    std::error_code error;
    for (unsigned number = 1;; ++number) {
        auto aside = path;
        aside += number == 1 ? std::string(".bad") : ".bad" + std::to_string(number);
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, error)))
            continue;
        std::filesystem::rename(path, aside, error);
        if (error)
            return false;
        m_device.write_debug(format_wide(u"registry: %hs could not be read whole, kept as %hs\r\n", file_name,
            aside.filename().c_str()));
        m_keep_file_aside = false;
        return true;
    }
}

// With the lock held. The text goes to a side file first, so that a failed write never leaves a
// half-written registry behind.
bool Registry::write_file()
{
    std::string text = RegistryFile::write({ *m_classes_root, *m_current_user, *m_local_machine });
    auto path = file_path();
    auto temporary = temporary_path();
    std::error_code error;
    uint64_t old_size = std::filesystem::file_size(path, error);
    if (error)
        old_size = 0;
    uint64_t new_size = text.size();
    // The new file takes what it adds to the one it replaces (none when that is kept aside); a full
    // flash keeps the old file.
    uint64_t replaced = m_keep_file_aside ? 0 : old_size;
    uint64_t growth = new_size > replaced ? new_size - replaced : 0;
    if (!m_volumes.reserve(registry_volume, growth)) {
        m_device.write_debug(format_wide(u"registry: the flash has no room for %hs (%u bytes more), kept as it was\r\n", file_name,
            static_cast<unsigned>(growth)));
        return false;
    }
    auto give_back = [&] { m_volumes.release(registry_volume, growth); };
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            give_back();
            return false;
        }
    }
    error.clear();
    if (m_keep_file_aside && std::filesystem::exists(path, error) && !keep_file_aside()) {
        give_back();
        return false;
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        give_back();
        return false;
    }
    if (replaced > new_size)
        m_volumes.release(registry_volume, replaced - new_size);
    m_changed = false;
    return true;
}

} // namespace kivo
