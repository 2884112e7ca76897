#pragma once

#include "platform/chipfilters/MultiplexSource.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kivo {

// What the air carries at one frequency: a multiplex (by its file name, none when empty) and its
// signal as the device's antenna receives it, in percent.
struct RadioStation {
    uint32_t frequency_khz = 0;
    std::string multiplex;
    int strength = 0;
    int quality = 0;
    bool operator==(const RadioStation&) const = default;
};

// The air around the device as its DVB-T tuner hears it, and all the tuner asks of it. The tuner
// reaches it as the device's peer (Device::peer<TunerAir>()): whoever runs the device with a
// broadcast around it lets that broadcast in under this interface. Without one nothing is on the
// air and the tuner never locks, as an antenna with no transmitter around.
class TunerAir {
public:
    virtual ~TunerAir() = default;

    // Whether anything is on the air at all (off is the antenna unplugged).
    virtual bool on() const = 0;
    virtual std::optional<RadioStation> station(uint32_t frequency_khz) const = 0;
    // The first station (by frequency) whose multiplex is the one of that name, in any case.
    virtual std::optional<RadioStation> station_carrying(std::string_view multiplex) const = 0;
    // The multiplex of that name (in any case) from its beginning; null with the reason.
    virtual std::unique_ptr<MultiplexSource> open_multiplex(std::string_view multiplex, std::string& error) const = 0;
    // The PIDs whose packets do not reach the antenna at that frequency.
    virtual std::set<uint16_t> withheld_pids(uint32_t frequency_khz) const = 0;
    // The multiplex file that a name (in any case) finds, as the air spells it, when there is one:
    // what tuning by name tunes, whether or not a station carries it.
    virtual std::optional<std::string> find_multiplex(std::string_view file_name) const = 0;
};

} // namespace kivo
