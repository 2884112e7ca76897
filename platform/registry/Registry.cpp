#include "platform/registry/Registry.h"

#include "platform/include/kernel/Errors.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/HostFiles.h"
#include "platform/registry/RegistryFile.h"
#include "platform/storage/FileFaults.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/Volumes.h"

#include <cerrno>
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
    auto temporary = temporary_path();
    std::error_code error;
    // A write stopped after its new file was whole but before it was in place leaves no registry
    // file beside it (the first one, or one put aside by an older writer): the new file is the
    // registry. Every write ends its text with a line break, so a cut-off one is not taken.
    if (!std::filesystem::exists(path, error) && std::filesystem::exists(temporary, error)) {
        auto text = read_host_file(temporary);
        if (text && text->ends_with('\n')) {
            std::filesystem::rename(temporary, path, error);
            if (!error)
                m_device.write_debug(format_wide(u"registry: %hs was not in place; the whole %hs.new taken for it\r\n", file_name, file_name));
        }
    }
    // Otherwise what a write cut short left behind; the registry file is still the last whole one.
    std::filesystem::remove(temporary, error);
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

// With the lock held: copies the file that could not be read whole to the first free
// "registry.reg.bad", "registry.reg.bad2" …, so that no earlier one is lost either. The file itself
// stays in place until the new one replaces it in one step: a stop between the two finds it still.
bool Registry::keep_file_aside()
{
    auto path = file_path();
    std::error_code error;
    for (unsigned number = 1;; ++number) {
        auto aside = path;
        aside += number == 1 ? std::string(".bad") : ".bad" + std::to_string(number);
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, error)))
            continue;
        std::filesystem::copy_file(path, aside, error);
        if (error) {
            m_device.write_debug(format_wide(u"registry: %hs could not be kept as %hs (%hs), not replaced\r\n", file_name,
                aside.filename().c_str(), error.message().c_str()));
            return false;
        }
        m_device.write_debug(format_wide(u"registry: %hs could not be read whole, kept as %hs\r\n", file_name,
            aside.filename().c_str()));
        m_keep_file_aside = false;
        return true;
    }
}

// With the lock held: whether a power cut planned by a test came before the next step of the write.
bool Registry::power_cut_due()
{
    return m_device.component<FileSystem>().file_faults().power_cut_due(FileFaults::registry_place);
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
    bool exists = !error;
    if (!exists)
        old_size = 0;
    bool keep_aside = m_keep_file_aside && exists;
    // The new file is written beside the old one, and a file kept aside stays as a copy: the flash
    // must hold both at once. Once the new file is in place the old one's bytes come back.
    uint64_t needed = text.size() + (keep_aside ? old_size : 0);
    if (!m_volumes.reserve(registry_volume, needed)) {
        m_device.write_debug(format_wide(u"registry: the flash has no room for %hs (%u bytes needed), kept as it was\r\n", file_name,
            static_cast<unsigned>(needed)));
        return false;
    }
    auto failed = [&](const char* what, const std::string& why) {
        m_device.write_debug(format_wide(u"registry: %hs could not be written (%hs: %hs), kept as it was\r\n", file_name, what, why.c_str()));
        m_volumes.release(registry_volume, needed);
        return false;
    };
    if (power_cut_due())
        return false;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        int opened = errno;
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return failed("writing registry.reg.new", std::generic_category().message(opened ? opened : EIO));
        }
    }
    if (keep_aside) {
        if (power_cut_due())
            return false;
        if (!keep_file_aside()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            m_volumes.release(registry_volume, needed);
            return false;
        }
    }
    if (power_cut_due())
        return false;
    std::filesystem::rename(temporary, path, error);
    if (error)
        return failed("putting registry.reg.new in place", error.message());
    m_volumes.release(registry_volume, old_size);
    m_changed = false;
    return true;
}

} // namespace kivo
