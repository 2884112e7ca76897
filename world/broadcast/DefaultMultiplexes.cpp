/*
 * Installs the default multiplexes into a device's radio folder. It copies each listed channel's
 * description, and for each one copied it makes a station at that channel's frequency in the 6 MHz
 * plan. It then copies every regular file in the streams folder. A failed copy becomes a message
 * in `problems` and does not stop the rest.
 */
#include "world/broadcast/DefaultMultiplexes.h"

#include "platform/chipfilters/ChannelPlan.h"
#include "world/broadcast/RadioFiles.h"

#include <algorithm>

namespace kivo {

DefaultMultiplexFolders DefaultMultiplexFolders::built_in()
{
    return { KIVO_DEFAULT_DESCRIPTIONS_DIR, KIVO_DEFAULT_STREAMS_DIR };
}

std::vector<RadioStation> install_default_multiplexes(const std::filesystem::path& radio_folder, const DefaultMultiplexFolders& folders,
    std::vector<std::string>& problems)
{
    std::vector<RadioStation> stations;
    auto plan = ChannelPlan::six_megahertz();
    for (uint32_t channel : default_multiplex_channels) {
        std::string name = "channel-" + std::to_string(channel) + ".json";
        if (auto failure = copy_file_in_one_step(folders.descriptions / name, radio_folder / name)) {
            problems.push_back(*failure);
            continue;
        }
        // Relies on each channel in default_multiplex_channels having a frequency in the 6 MHz
        // plan.
        stations.push_back({ *plan.frequency_khz(channel), name, Radio::default_strength, Radio::default_quality });
    }
    std::error_code error;
    std::vector<std::filesystem::path> streams;
    // The error_code overloads turn an unreadable folder or entry into a set `error` instead of an
    // exception, and the loop ends at the first one.
    for (auto it = std::filesystem::directory_iterator(folders.streams, error); !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        // An error from is_regular_file also ends the loop and is reported as the whole folder
        // being unreadable.
        if (it->is_regular_file(error))
            streams.push_back(it->path());
    }
    if (error)
        problems.push_back("cannot read the streams in " + folders.streams.string());
    // Directory order is unspecified, so the streams are sorted to be copied in the same order on
    // every device.
    std::sort(streams.begin(), streams.end());
    for (auto& stream : streams) {
        if (auto failure = copy_file_in_one_step(stream, radio_folder / stream.filename()))
            problems.push_back(*failure);
    }
    return stations;
}

} // namespace kivo
