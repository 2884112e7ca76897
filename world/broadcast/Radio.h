#pragma once

#include "platform/chipfilters/TunerAir.h"
#include "platform/include/kernel/DeviceComponent.h"
#include "platform/kernel/HostMutex.h"
#include "world/broadcast/TsRecording.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

class Device;

// The simulated broadcast around the device: per frequency in kHz a multiplex and a signal, and
// whether the radio is on at all (off is the antenna unplugged). The table is kept in the device
// root's folder "radio" (radio.json, beside the multiplexes' files), so it outlives a boot; a
// root without that folder gets the default multiplexes. A multiplex is a recorded transport
// stream (looped) or a description (".json") that the builder makes packets from.
//
// The device's tuner hears it as its TunerAir, once whoever runs the device lets it in
// (device.let_in<TunerAir, Radio>()). Tests may also withhold a PID's packets at a frequency;
// that is not stored.
class Radio final : public DeviceComponent
    , public TunerAir {
public:
    static constexpr const char* folder_name = "radio";
    static constexpr const char* table_name = "radio.json";
    static constexpr int default_strength = 80;
    static constexpr int default_quality = 100;

    explicit Radio(Device&);
    ~Radio() override;

    const std::filesystem::path& folder() const { return m_folder; }

    bool on() const override;
    std::vector<RadioStation> stations() const;
    std::optional<RadioStation> station(uint32_t frequency_khz) const override;
    // The first station (by frequency) whose multiplex is the file of that name, in any case.
    std::optional<RadioStation> station_carrying(std::string_view file_name) const override;

    // Changes, each stored at once; the reason when refused or when the table could not be
    // stored (the change then holds until the device goes, and the stored table is the old one).
    // A multiplex copied from a file of this machine into the folder (a description with the
    // files it names beside it); a new station starts with the default signal. What no receiver
    // could play is refused with the reason and nothing is copied: a recording that is not whole
    // transport packets, a description that cannot be read or names streams that are not there
    // (beside it or in the folder already) or cannot be read.
    std::optional<std::string> put_multiplex(uint32_t frequency_khz, const std::filesystem::path& host_file);
    // A file already in the folder; empty takes the multiplex away.
    std::optional<std::string> set_multiplex(uint32_t frequency_khz, const std::string& file_name);
    std::optional<std::string> set_signal(uint32_t frequency_khz, int strength, int quality);
    std::optional<std::string> set_on(bool);

    // Opens the multiplex of that file name in the folder (in any case); null with the reason.
    std::unique_ptr<MultiplexSource> open_multiplex(std::string_view file_name, std::string& error) const override;
    // The host CPU time, in nanoseconds, that the multiplexes opened here have taken to make their
    // packets: the air's work, done on the threads of the device that read them.
    uint64_t air_cpu_ns() const { return m_air_ns->load(std::memory_order_relaxed); }
    // The folder's file of that name in any case, when there is one.
    std::optional<std::filesystem::path> find_file(std::string_view file_name) const;
    // That file's name as the folder spells it.
    std::optional<std::string> find_multiplex(std::string_view file_name) const override;

    void withhold(uint32_t frequency_khz, uint16_t pid, bool withheld);
    std::set<uint16_t> withheld_pids(uint32_t frequency_khz) const override;

    // A plain file name of the folder: no folder part, not "." or "..".
    static bool is_plain_file_name(std::string_view);

private:
    void load();
    // Writes the table with the lock held; the reason when it failed.
    std::optional<std::string> store_locked();
    // The recording in that file of the folder, read once while the file stays as it was.
    std::shared_ptr<const TsRecording> recording(const std::filesystem::path&, std::string& error) const;
    void keep_recording(const std::filesystem::path&, std::shared_ptr<const TsRecording>) const;
    void forget_recordings_off_air_locked() const;

    Device& m_device;
    std::filesystem::path m_folder;
    mutable HostMutex m_lock { LockRank::Radio };
    bool m_on = true;
    std::map<uint32_t, RadioStation> m_stations;
    std::map<uint32_t, std::set<uint16_t>> m_withheld;
    // Shared with the multiplexes opened, which may outlive the radio.
    std::shared_ptr<std::atomic<uint64_t>> m_air_ns = std::make_shared<std::atomic<uint64_t>>(0);
    // A table that could not be read is set aside before the first write.
    bool m_set_table_aside = false;
    // The recordings on the air, by file name, each with the size and time of the file it was read
    // from: every tune shares one copy rather than reading the file again.
    struct KeptRecording {
        uintmax_t size = 0;
        std::filesystem::file_time_type written;
        std::shared_ptr<const TsRecording> recording;
    };
    mutable std::map<std::string, KeptRecording> m_recordings;
};

} // namespace kivo
