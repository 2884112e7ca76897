#pragma once

#include "platform/include/kernel/DeviceComponent.h"
#include "platform/include/kernel/Types.h"
#include "platform/kernel/HostMutex.h"
#include "platform/registry/RegistryNode.h"
#include "platform/storage/Volumes.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace kivo {

class Device;

// The device's registry: one tree under three roots, kept in memory and written to its file in
// the device root when a key is flushed, at an orderly power-off and when the device goes away.
// A reset loses what was not flushed, as on the device. The file is read when the registry is
// first used; one that could not be read whole is kept aside, never overwritten.
class Registry final : public DeviceComponent {
public:
    enum class Root {
        ClassesRoot,
        CurrentUser,
        LocalMachine,
    };

    static constexpr const char* file_name = "registry.reg";
    // The volume whose free space the registry's file takes; a flush that does not fit fails and
    // keeps the last file.
    static constexpr VolumeId registry_volume = VolumeId::Nand;

    explicit Registry(Device&);
    ~Registry() override;

    std::filesystem::path file_path() const;

    // Guards the whole tree.
    HostMutex& lock() { return m_lock; }
    std::shared_ptr<RegistryNode> root(Root);
    // Call with the lock held after any change, so that an orderly stop writes it out.
    void note_change() { m_changed = true; }

    // Writes the whole tree to the file and counts the flush; false when it cannot be written.
    bool flush();
    size_t flush_count() const;
    // How many lines of the file could not be understood when it was read.
    size_t skipped_lines() const { return m_skipped_lines; }

    // A test makes the next `count` reads of values of a name (in any key, any case) fail with
    // `error`, leaving the reader's buffer as it was; a count of 0 takes the plan back.
    void fail_value_reads(std::u16string_view name, unsigned count, LONG error);
    // With the lock held: the error the read of a value about to be made meets, 0 for none.
    LONG value_read_error(std::u16string_view name);

    void device_stopping(StopReason) override;

private:
    std::filesystem::path temporary_path() const;
    bool keep_file_aside();
    bool power_cut_due();
    bool write_file();

    Device& m_device;
    Volumes& m_volumes;
    mutable HostMutex m_lock { LockRank::Registry };
    std::shared_ptr<RegistryNode> m_classes_root = std::make_shared<RegistryNode>(u"HKEY_CLASSES_ROOT");
    std::shared_ptr<RegistryNode> m_current_user = std::make_shared<RegistryNode>(u"HKEY_CURRENT_USER");
    std::shared_ptr<RegistryNode> m_local_machine = std::make_shared<RegistryNode>(u"HKEY_LOCAL_MACHINE");
    bool m_changed = false;
    size_t m_flush_count = 0;
    size_t m_skipped_lines = 0;
    bool m_keep_file_aside = false;
    // Planned read failures by folded value name: how many reads still fail, and with what.
    std::map<std::u16string, std::pair<unsigned, LONG>> m_read_failures;
};

} // namespace kivo
