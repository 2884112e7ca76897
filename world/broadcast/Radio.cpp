/*
 * Keeps the simulated air's table (per frequency a multiplex file name, strength and quality, plus
 * an on flag) in the device root's radio folder, reads it at construction and rewrites it after
 * each change with `m_lock` held. A multiplex file is either a JSON description, opened through
 * `open_multiplex_description`, or a transport-stream recording read by `TsRecording`. Recordings
 * are kept in memory by file name together with the file's size and write time, so tunes share one
 * copy, and entries that no station carries are dropped. Each opened source is wrapped so that the
 * host CPU time spent reading it adds to a counter shared with `air_cpu_ns`. File names are
 * matched without regard to ASCII case and must be plain names within the folder; withheld PIDs
 * live only in memory.
 */
#include "world/broadcast/Radio.h"

#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "world/broadcast/DefaultMultiplexes.h"
#include "world/broadcast/JsonNumber.h"
#include "world/broadcast/MultiplexDescription.h"
#include "world/broadcast/RadioFiles.h"
#include "world/broadcast/TsFileSource.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>

namespace kivo {

namespace {

// Sizes are compared first so `std::equal` never reads past `b`; the cast to unsigned char keeps
// `tolower` defined for bytes above 0x7F.
bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool is_description(std::string_view name)
{
    // Needs more than the suffix, so a file named just ".json" is not a description, while
    // "news.JSON" is.
    return name.size() > 5 && same_name(name.substr(name.size() - 5), ".json");
}

void debug(Device& device, const std::string& line)
{
    device.write_debug(to_utf16("radio: " + line + "\r\n"));
}

// The host CPU time of the calling thread, in nanoseconds.
uint64_t thread_cpu_ns()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // For example 2 s and 5 ns give 2,000,000,005.
    return uint64_t(now.tv_sec) * 1'000'000'000 + uint64_t(now.tv_nsec);
}

// A multiplex that counts the host CPU time its packets take to make. The air is not the device:
// what a measure of the device's cost leaves out is the time counted here, on whichever of the
// device's threads read the packets.
class CountedSource final : public MultiplexSource {
public:
    CountedSource(std::unique_ptr<MultiplexSource> source, std::shared_ptr<std::atomic<uint64_t>> air_ns)
        : m_source(std::move(source))
        , m_air_ns(std::move(air_ns))
    {
    }
    uint64_t bits_per_second() const override { return m_source->bits_per_second(); }
    bool read(size_t count, const SYSTEMTIME& utc_now, std::vector<uint8_t>& out) override
    {
        const uint64_t before = thread_cpu_ns();
        const bool looped = m_source->read(count, utc_now, out);
        // Relaxed ordering is enough because the counter is only a running total; no other data is
        // published through it.
        m_air_ns->fetch_add(thread_cpu_ns() - before, std::memory_order_relaxed);
        return looped;
    }

private:
    std::unique_ptr<MultiplexSource> m_source;
    std::shared_ptr<std::atomic<uint64_t>> m_air_ns;
};

// What tells a file changed: its size and the time it was written.
struct FileStamp {
    uintmax_t size;
    std::filesystem::file_time_type written;
};

// Either query failing gives no stamp, and callers then bypass the recording cache for that file.
std::optional<FileStamp> stamp_of(const std::filesystem::path& path)
{
    std::error_code failure;
    const auto size = std::filesystem::file_size(path, failure);
    if (failure)
        return std::nullopt;
    const auto written = std::filesystem::last_write_time(path, failure);
    if (failure)
        return std::nullopt;
    return FileStamp { size, written };
}

// A whole number of the table within [low, high]. A fraction, or a number beyond the range (which
// a plain conversion would wrap or, from a floating value, leave undefined), makes the table damaged.
int64_t whole_number(const nlohmann::json& value, int64_t low, int64_t high)
{
    auto number = json_whole_number(value, low, high);
    if (!number)
        throw std::runtime_error("a station out of bounds");
    return *number;
}

} // namespace

Radio::Radio(Device& device)
    : m_device(device)
    , m_folder(device.root() / folder_name)
{
    // Loading happens here, so every other member works on the table as read at construction.
    load();
}

Radio::~Radio() = default;

bool Radio::is_plain_file_name(std::string_view name)
{
    // The table's own name is refused so that no station's multiplex can be radio.json itself;
    // embedded NUL bytes are refused as well.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos
        && name.find('\0') == std::string_view::npos && name != table_name;
}

void Radio::load()
{
    std::vector<std::string> lines;
    std::error_code error;
    // `exists` with an error code answers false when it cannot check, so an unreadable root also
    // takes the defaults branch.
    if (!std::filesystem::exists(m_folder, error)) {
        // A fresh root: the multiplexes every new device finds on the air.
        std::filesystem::create_directories(m_folder, error);
        std::vector<std::string> problems;
        // Stations are keyed by frequency, so a later default on the same frequency replaces an
        // earlier one.
        for (auto& station : install_default_multiplexes(m_folder, DefaultMultiplexFolders::built_in(), problems))
            m_stations[station.frequency_khz] = station;
        for (auto& problem : problems)
            lines.push_back("default multiplexes: " + problem);
        // `store_locked` requires the lock. The collected lines are reported only after this guard
        // goes, so debug output is never written while `m_lock` is held.
        std::lock_guard guard(m_lock);
        if (auto failure = store_locked())
            lines.push_back(*failure);
    } else {
        // A folder without a table leaves the air on with no stations and nothing set aside.
        std::ifstream in(m_folder / table_name, std::ios::binary);
        if (in.is_open()) {
            // With exceptions turned off, a parse failure yields a discarded value instead of
            // throwing; the check below turns that into a failure.
            auto table = nlohmann::json::parse(in, nullptr, false);
            try {
                if (table.is_discarded() || !table.is_object())
                    throw std::runtime_error("not a JSON object");
                // `at` and `get` throw on a missing or wrongly typed field, which ends in the
                // catch below. A repeated frequency keeps its last entry.
                m_on = table.at("on").get<bool>();
                for (auto& entry : table.at("stations")) {
                    RadioStation station;
                    station.frequency_khz = static_cast<uint32_t>(whole_number(entry.at("frequency_khz"), 0, UINT32_MAX));
                    station.multiplex = entry.at("multiplex").get<std::string>();
                    station.strength = static_cast<int>(whole_number(entry.at("strength"), 0, 100));
                    station.quality = static_cast<int>(whole_number(entry.at("quality"), 0, 100));
                    // An empty multiplex is allowed and stands for a station with nothing to play.
                    if (!station.multiplex.empty() && !is_plain_file_name(station.multiplex))
                        throw std::runtime_error("a station out of bounds");
                    m_stations[station.frequency_khz] = station;
                }
            } catch (const std::exception& failure) {
                // Any failure drops whatever stations were already read. The flag makes the next
                // store rename the bad file to ".bad" instead of writing over it.
                m_stations.clear();
                m_on = true;
                m_set_table_aside = true;
                lines.push_back(std::string(table_name) + " cannot be read (" + failure.what() + "); the air is empty");
            }
        }
    }
    for (auto& line : lines)
        debug(m_device, line);
}

std::optional<std::string> Radio::store_locked()
{
    nlohmann::json stations = nlohmann::json::array();
    for (auto& [frequency, station] : m_stations) {
        stations.push_back({ { "frequency_khz", station.frequency_khz }, { "multiplex", station.multiplex },
            { "strength", station.strength }, { "quality", station.quality } });
    }
    nlohmann::json table { { "on", m_on }, { "stations", stations } };
    auto path = m_folder / table_name;
    // When the rename fails, nothing is written and the flag stays set, so the next store tries
    // again.
    if (m_set_table_aside) {
        // What could not be read stays for a person to look at.
        auto aside = path;
        aside += ".bad";
        std::error_code error;
        std::filesystem::rename(path, aside, error);
        if (error)
            return "cannot set the unreadable " + std::string(table_name) + " aside";
        m_set_table_aside = false;
    }
    return write_file_in_one_step(path, table.dump(2) + "\n");
}

bool Radio::on() const
{
    std::lock_guard guard(m_lock);
    return m_on;
}

std::vector<RadioStation> Radio::stations() const
{
    std::lock_guard guard(m_lock);
    std::vector<RadioStation> result;
    // Copied with the lock held, so callers get a consistent snapshot.
    for (auto& [frequency, station] : m_stations)
        result.push_back(station);
    return result;
}

std::optional<RadioStation> Radio::station(uint32_t frequency_khz) const
{
    std::lock_guard guard(m_lock);
    auto found = m_stations.find(frequency_khz);
    if (found == m_stations.end())
        return std::nullopt;
    return found->second;
}

std::optional<RadioStation> Radio::station_carrying(std::string_view file_name) const
{
    std::lock_guard guard(m_lock);
    // The map is ordered by frequency, so the lowest matching frequency wins.
    for (auto& [frequency, station] : m_stations) {
        if (same_name(station.multiplex, file_name))
            return station;
    }
    return std::nullopt;
}

std::optional<std::string> Radio::put_multiplex(uint32_t frequency_khz, const std::filesystem::path& host_file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(host_file, error))
        return "no file " + host_file.string();
    std::string name = host_file.filename().string();
    if (!is_plain_file_name(name))
        return "cannot take a file named " + name;
    // What no receiver could lock on is refused here, with its reason, rather than found wanting
    // at a tune long after.
    std::string refusal;
    std::shared_ptr<const TsRecording> recording;
    std::vector<std::filesystem::path> files { host_file };
    if (is_description(name)) {
        // The folder is passed as `also_in`, so streams the folder already holds satisfy the
        // description; the files it names are then copied along with it.
        if (!open_multiplex_description(host_file.string(), m_folder, refusal))
            return refusal;
        auto named = files_named_by_description(host_file);
        files.insert(files.end(), named.begin(), named.end());
    } else if (!(recording = TsRecording::read(host_file, refusal))) {
        return refusal;
    }
    for (auto& file : files) {
        // Skips copying a file onto itself when the host file already is the folder's. If the
        // check fails (for example the target does not exist yet), the result is false and the
        // copy goes ahead.
        if (std::filesystem::equivalent(file, m_folder / file.filename(), error))
            continue;
        // The first copy failure stops the loop; files copied before it stay in the folder.
        if (auto failure = copy_file_in_one_step(file, m_folder / file.filename()))
            return failure;
    }
    // The bytes just checked are the file's: the first tune need not read it again.
    if (recording)
        keep_recording(m_folder / name, std::move(recording));
    // Keeping the recording first means the pruning inside `set_multiplex` already sees a station
    // carrying it.
    return set_multiplex(frequency_khz, name);
}

std::optional<std::string> Radio::set_multiplex(uint32_t frequency_khz, const std::string& file_name)
{
    if (!file_name.empty() && !is_plain_file_name(file_name))
        return "not a file name of the radio folder: " + file_name;
    std::lock_guard guard(m_lock);
    // A new frequency gets the default signal; an existing one keeps its strength and quality.
    auto [entry, added] = m_stations.try_emplace(frequency_khz);
    if (added)
        entry->second = { frequency_khz, {}, default_strength, default_quality };
    entry->second.multiplex = file_name;
    // Replacing a multiplex releases its recording unless another station still carries it.
    forget_recordings_off_air_locked();
    return store_locked();
}

std::optional<std::string> Radio::set_signal(uint32_t frequency_khz, int strength, int quality)
{
    // Checked before anything changes, so a refused signal leaves the table as it was.
    if (strength < 0 || strength > 100 || quality < 0 || quality > 100)
        return std::string("strength and quality are percentages, 0 to 100");
    std::lock_guard guard(m_lock);
    // For a new frequency this creates a station whose multiplex is left as default-constructed.
    auto& station = m_stations[frequency_khz];
    station.frequency_khz = frequency_khz;
    station.strength = strength;
    station.quality = quality;
    return store_locked();
}

std::optional<std::string> Radio::set_on(bool on)
{
    std::lock_guard guard(m_lock);
    m_on = on;
    return store_locked();
}

std::optional<std::filesystem::path> Radio::find_file(std::string_view file_name) const
{
    if (!is_plain_file_name(file_name))
        return std::nullopt;
    std::error_code error;
    auto exact = m_folder / std::string(file_name);
    // An exact name is tried first; otherwise the folder is scanned and the first case-insensitive
    // match in directory order wins. An error from the iterator or the file check ends the scan
    // with no result.
    if (std::filesystem::is_regular_file(exact, error))
        return exact;
    for (auto it = std::filesystem::directory_iterator(m_folder, error); !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (same_name(it->path().filename().string(), file_name) && it->is_regular_file(error))
            return it->path();
    }
    return std::nullopt;
}

std::optional<std::string> Radio::find_multiplex(std::string_view file_name) const
{
    auto path = find_file(file_name);
    if (!path)
        return std::nullopt;
    return path->filename().string();
}

std::unique_ptr<MultiplexSource> Radio::open_multiplex(std::string_view file_name, std::string& error) const
{
    auto path = find_file(file_name);
    if (!path) {
        error = "no multiplex " + std::string(file_name) + " in the radio folder";
        return nullptr;
    }
    std::unique_ptr<MultiplexSource> source;
    if (is_description(file_name)) {
        source = open_multiplex_description(path->string(), error);
    } else if (auto kept = recording(*path, error)) {
        source = std::make_unique<TsFileSource>(std::move(kept));
    }
    if (!source)
        return nullptr;
    // The wrapper shares `m_air_ns`, so counting continues even if the source outlives the radio.
    return std::make_unique<CountedSource>(std::move(source), m_air_ns);
}

std::shared_ptr<const TsRecording> Radio::recording(const std::filesystem::path& path, std::string& error) const
{
    // Without a stamp the cache is bypassed: the file is read and nothing is kept.
    const auto stamp = stamp_of(path);
    if (stamp) {
        std::lock_guard guard(m_lock);
        auto found = m_recordings.find(path.filename().string());
        // Both the size and the write time must match; any change to the file makes it be read
        // again.
        if (found != m_recordings.end() && found->second.size == stamp->size && found->second.written == stamp->written)
            return found->second.recording;
    }
    // Read without the lock: the tuner asks for its station at every delivery meanwhile.
    auto read = TsRecording::read(path, error);
    if (read && stamp) {
        std::lock_guard guard(m_lock);
        // The lock was released during the read, so another thread may have stored this name
        // meanwhile; the last store wins. A file that no station carries is dropped again at once
        // by the prune below.
        m_recordings[path.filename().string()] = { stamp->size, stamp->written, read };
        forget_recordings_off_air_locked();
    }
    return read;
}

void Radio::keep_recording(const std::filesystem::path& path, std::shared_ptr<const TsRecording> recording) const
{
    const auto stamp = stamp_of(path);
    if (!stamp)
        return;
    std::lock_guard guard(m_lock);
    m_recordings[path.filename().string()] = { stamp->size, stamp->written, std::move(recording) };
}

void Radio::forget_recordings_off_air_locked() const
{
    // Only what a station carries stays in memory; a tune still playing another keeps its own share.
    for (auto it = m_recordings.begin(); it != m_recordings.end();) {
        // A recording stays while any station's multiplex names it in any case; a tune holding the
        // shared pointer keeps its copy alive after the entry is erased.
        bool on_air = std::any_of(m_stations.begin(), m_stations.end(), [&](auto& entry) { return same_name(entry.second.multiplex, it->first); });
        it = on_air ? std::next(it) : m_recordings.erase(it);
    }
}

void Radio::withhold(uint32_t frequency_khz, uint16_t pid, bool withheld)
{
    std::lock_guard guard(m_lock);
    if (withheld)
        m_withheld[frequency_khz].insert(pid);
    else
        m_withheld[frequency_khz].erase(pid);
}

std::set<uint16_t> Radio::withheld_pids(uint32_t frequency_khz) const
{
    std::lock_guard guard(m_lock);
    auto found = m_withheld.find(frequency_khz);
    return found == m_withheld.end() ? std::set<uint16_t>() : found->second;
}

} // namespace kivo
