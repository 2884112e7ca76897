/*
 * Simulates a DVB-T tuner filter that tunes against the device's TunerAir peer and Board, and
 * streams the air's packets out of its one pin. SelectChannelByName and SetChannel work out a
 * frequency and multiplex and go through tune(), which checks reception, opens a MultiplexSource
 * and stores a Tuning with a new generation under m_lock, then wakes the streaming thread. That
 * thread runs from the first Pause until the Stop. While the graph runs it reads the packets due
 * by the source's bit rate, drops lost, withheld and unfiltered PIDs, and hands the rest to the
 * recording file and then downstream. Every interface call goes through m_control.call, which
 * records it and may force its result.
 */
#include "platform/chipfilters/TccDvbtTuneFilter.h"

#include "platform/chipfilters/TunerAir.h"
#include "platform/drivers/Board.h"
#include "platform/include/kernel/Errors.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/storage/FileApi.h"
#include "platform/kernel/Device.h"
#include "platform/storage/FileObject.h"
#include "platform/storage/FileSystem.h"

#include <algorithm>
#include <mutex>

namespace kivo {

namespace {

// At most this much of the air is handed on at once, when the thread was kept from running.
constexpr uint64_t longest_catch_up_ms = 1000;

// The 13-bit PID is the low five bits of byte 1 followed by byte 2: bytes 0x41 0x00 give 0x100.
uint16_t pid_of(const uint8_t* packet)
{
    return static_cast<uint16_t>(((packet[1] & 0x1F) << 8) | packet[2]);
}

// The programme information's reading of the C/N: up to 11 dB rises to 18 %, from 12 dB it rises
// from 20 % to 100 % at 30 dB.
int quality_read_from(DWORD cn)
{
    // Worked values: cn 6 gives 10, cn 11 gives 18, cn 12 gives 20, and cn 21 gives (1680 - 960) /
    // 18 + 20 = 60.
    if (cn <= 11)
        return static_cast<int>(cn * 20 / 12);
    if (cn <= 30)
        return static_cast<int>((cn * 80 - 960) / 18 + 20);
    return 100;
}

void debug(Device& device, const std::u16string& text)
{
    device.write_debug(u"TCCDVBTTuneFilter: " + text + u"\r\n");
}

} // namespace

MediaType transport_stream_type()
{
    return MediaType(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_TRANSPORT);
}

class TccDvbtTuneFilter::Output final : public OutputPin {
public:
    explicit Output(Filter& owner)
        : OutputPin(owner, u"Out")
    {
    }
    HRESULT check_type(const MediaType& type) override
    {
        return type.major == MEDIATYPE_Stream && type.subtype == MEDIASUBTYPE_MPEG2_TRANSPORT ? S_OK : S_FALSE;
    }
    std::vector<MediaType> proposed_types() override { return { transport_stream_type() }; }
};

TccDvbtTuneFilter::TccDvbtTuneFilter()
    : Filter(CLSID_TCCDVBTTuneFilter, u"TCCDVBTTuneFilter")
{
    auto out = std::make_unique<Output>(*this);
    m_out = out.get();
    add_pin(std::move(out));
}

TccDvbtTuneFilter::~TccDvbtTuneFilter()
{
    // The streaming thread uses what goes here: end it first (a graph has stopped the filter
    // already; one released while running has not).
    if (state() != State_Stopped)
        Stop();
}

void* TccDvbtTuneFilter::find_interface(REFIID iid)
{
    if (iid == IID_ITsTuner)
        return static_cast<ITsTuner*>(this);
    if (iid == IID_ITsTunerProperty)
        return static_cast<ITsTunerProperty*>(this);
    return Filter::find_interface(iid);
}

uint64_t TccDvbtTuneFilter::packets_delivered() const
{
    std::lock_guard guard(m_record_lock);
    return m_packets_delivered;
}

DWORD TccDvbtTuneFilter::carrier_to_noise_for(int quality)
{
    DWORD cn = 0;
    // This finds the smallest C/N whose reading reaches `quality`: for 60, cn 20 reads 55 and cn
    // 21 reads 60, so the answer is 21; a quality of 0 or less gives 0.
    while (quality_read_from(cn) < quality)
        ++cn;
    return cn;
}

bool TccDvbtTuneFilter::packet_lost(uint64_t n, int quality)
{
    // Packet n is lost when (13·n) mod full_reception_quality falls below full_reception_quality −
    // quality, so that many of each run of full_reception_quality consecutive numbers are lost.
    if (quality >= full_reception_quality)
        return false;
    // 13 is prime to 20, so each run of 20 packets loses its share spread out, not in a burst.
    return static_cast<int>((n * 13) % full_reception_quality) < full_reception_quality - quality;
}

// Tuning.

std::optional<TccDvbtTuneFilter::Signal> TccDvbtTuneFilter::reception(const Tuning& tuning) const
{
    auto& board = device().component<Board>();
    auto* air = device().peer<TunerAir>();
    // Without a fitted, powered tuner and an air that is on, nothing locks.
    if (!air || !board.tuner_fitted() || !board.tuner_powered() || !air->on())
        return std::nullopt;
    // With a frequency, the station there is used; without one, the station carrying the multiplex
    // is used. When a multiplex has no station, it is taken as heard at strength and quality 100.
    std::optional<RadioStation> station = tuning.frequency_khz ? air->station(tuning.frequency_khz) : air->station_carrying(tuning.multiplex);
    Signal signal { 100, 100 };
    if (station) {
        if (tuning.frequency_khz && station->multiplex != tuning.multiplex)
            return std::nullopt; // another multiplex is on the air there now
        signal = { station->strength, station->quality };
    } else if (tuning.frequency_khz) {
        return std::nullopt;
    }
    // A station heard at zero strength or quality gives no lock.
    if (signal.strength <= 0 || signal.quality <= 0)
        return std::nullopt;
    return signal;
}

HRESULT TccDvbtTuneFilter::tune(std::optional<uint32_t> frequency_khz, const std::string& multiplex, uint32_t air_khz)
{
    Tuning tuning;
    tuning.frequency_khz = frequency_khz.value_or(0);
    tuning.air_khz = air_khz;
    tuning.multiplex = multiplex;
    // An empty multiplex never locks, so a tune with no station name fails.
    bool locks = !multiplex.empty() && reception(tuning).has_value();
    auto* air = device().peer<TunerAir>();
    if (locks && air) {
        std::string error;
        // Opening the multiplex can still fail; the tune then fails and any earlier tuning is
        // dropped.
        tuning.source = air->open_multiplex(multiplex, error);
        if (!tuning.source) {
            debug(device(), u"no lock on " + to_utf16(multiplex) + u": " + to_utf16(error));
            locks = false;
        }
    }
    {
        std::lock_guard guard(m_lock);
        // The frequency is stored even when the lock fails, so PropertyFrequency reports the last
        // frequency tried.
        m_frequency_khz = tuning.frequency_khz;
        if (locks) {
            // Each successful tune takes a new generation, so the streaming thread restarts its
            // timing and loss count even when the same multiplex is tuned again.
            tuning.generation = ++m_generation;
            m_tuning = std::move(tuning);
        } else {
            m_tuning.reset();
        }
    }
    // The thread is woken after m_lock is let go, so it sees the new tuning or its absence.
    m_wake.notify_all();
    return locks ? S_OK : E_FAIL;
}

HRESULT TccDvbtTuneFilter::SelectChannelByName(const WCHAR* name)
{
    return m_control.call({ Operation::SelectChannelByName, 0, 0, name ? std::u16string(name) : std::u16string(), {} }, [&](Call&) -> HRESULT {
        if (!name)
            return E_POINTER;
        auto* air = device().peer<TunerAir>();
        auto found = air ? air->find_multiplex(to_utf8(name)) : std::nullopt;
        // An unknown name clears both the tuning and the frequency.
        if (!found) {
            std::lock_guard guard(m_lock);
            m_tuning.reset();
            m_frequency_khz = 0;
            return E_FAIL;
        }
        // The name as the air spells it, so the station carrying it is found.
        std::string spelled = *found;
        auto station = air->station_carrying(spelled);
        if (station && station->multiplex != spelled)
            spelled = station->multiplex;
        // No frequency is passed, so reception() looks the station up by its multiplex; air_khz is
        // the station's frequency, or 0 when there is none.
        HRESULT result = tune(std::nullopt, spelled, station ? station->frequency_khz : 0);
        if (station) {
            std::lock_guard guard(m_lock);
            // tune() stored 0 for the missing frequency, so the station's frequency is put back
            // afterwards for PropertyFrequency.
            m_frequency_khz = station->frequency_khz;
        }
        return result;
    });
}

HRESULT TccDvbtTuneFilter::SetChannel(DWORD channel, DWORD flag)
{
    return m_control.call({ Operation::SetChannel, channel, flag, {}, {} }, [&](Call&) -> HRESULT {
        std::optional<uint32_t> frequency;
        {
            std::lock_guard guard(m_lock);
            // The current channel plan turns the channel number into a frequency; a channel
            // outside the plan fails and clears the tuning.
            frequency = m_plan.frequency_khz(channel);
        }
        if (!frequency) {
            std::lock_guard guard(m_lock);
            m_tuning.reset();
            m_frequency_khz = 0;
            return E_FAIL;
        }
        auto* air = device().peer<TunerAir>();
        auto station = air ? air->station(*frequency) : std::nullopt;
        // With no station at the frequency, the empty multiplex makes tune() fail, yet the
        // frequency is still stored.
        return tune(*frequency, station ? station->multiplex : std::string(), *frequency);
    });
}

HRESULT TccDvbtTuneFilter::SetPidFilter(DWORD enable, const USHORT* pids, DWORD count)
{
    Call record { Operation::SetPidFilter, enable, count, {}, {} };
    // The record keeps a copy of the PIDs only when they are enabled and present.
    if (pids && enable)
        record.pids.assign(pids, pids + count);
    return m_control.call(std::move(record), [&](Call&) -> HRESULT {
        // Enabling with a count of 0 and no array is accepted, and leaves an empty set that passes
        // no packet at all.
        if (enable && count && !pids)
            return E_POINTER;
        std::lock_guard guard(m_lock);
        m_filter_enabled = enable != 0;
        m_passing.clear();
        // Disabling empties the set, and with the filter off every PID passes.
        if (enable && pids)
            m_passing.insert(pids, pids + count);
        return S_OK;
    });
}

HRESULT TccDvbtTuneFilter::Record(const WCHAR* path, DWORD flag)
{
    return m_control.call({ Operation::Record, flag, 0, path ? std::u16string(path) : std::u16string(), {} }, [&](Call& record) {
        return this->record(record, path);
    });
}

HRESULT TccDvbtTuneFilter::record(Call&, const WCHAR* path)
{
    // Any earlier recording is closed first, so a null path simply stops recording.
    std::lock_guard guard(m_recording_lock);
    m_recording.reset();
    m_recording_path.clear();
    if (!path)
        return S_OK;
    DWORD error = 0;
    bool existed = false;
    FileObject::Access access;
    access.write = true;
    access.share = 0x1;
    auto file = device().component<FileSystem>().open(path, access, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, error, existed);
    // On failure the Win32 error comes back as an HRESULT and recording stays off.
    if (!file)
        return HRESULT_FROM_WIN32(error);
    m_recording = std::move(file);
    m_recording_path = path;
    return S_OK;
}

void TccDvbtTuneFilter::write_recording(const std::vector<uint8_t>& packets)
{
    // This is called on the streaming thread, and m_recording_lock keeps Record from closing the
    // file in the middle of a write.
    std::lock_guard guard(m_recording_lock);
    if (!m_recording || packets.empty())
        return;
    auto& file_system = device().component<FileSystem>();
    DWORD done = 0;
    DWORD error = file_system.write(*m_recording, packets.data(), static_cast<DWORD>(packets.size()), done);
    // A write that does not fit writes nothing: what fits goes in whole packets.
    for (size_t at = 0; error == ERROR_DISK_FULL && at < packets.size(); at += ts_packet_size) {
        DWORD error_of_packet = file_system.write(*m_recording, packets.data() + at, static_cast<DWORD>(ts_packet_size), done);
        if (error_of_packet != ERROR_SUCCESS)
            break;
    }
    // `error` is still the first write's result, so a full volume always ends the recording, after
    // the packets that fitted have gone in.
    if (error == ERROR_SUCCESS)
        return;
    debug(device(), u"recording to " + m_recording_path + u" stopped: " + (error == ERROR_DISK_FULL ? u"the volume is full" : u"error " + to_utf16(std::to_string(error))));
    m_recording.reset();
    m_recording_path.clear();
}

HRESULT TccDvbtTuneFilter::SetMode(DWORD mode, DWORD value)
{
    return m_control.call({ Operation::SetMode, mode, value, {}, {} }, [&](Call&) -> HRESULT {
        // Without a tuner this fails before the mode is checked; any mode other than 4 is refused.
        if (!device().component<Board>().tuner_fitted())
            return E_FAIL;
        if (mode != 4)
            return E_INVALIDARG;
        std::lock_guard guard(m_lock);
        m_mode = mode;
        return S_OK;
    });
}

// Properties.

HRESULT TccDvbtTuneFilter::GetProperty(DWORD id, DWORD* value)
{
    return m_control.call({ Operation::GetProperty, id, 0, {}, {} }, [&](Call& record) -> HRESULT {
        if (!value)
            return E_POINTER;
        // A unique_lock is used so that PropertySignal can let go before calling reception(),
        // which reaches other components.
        std::unique_lock guard(m_lock);
        switch (id) {
        case PropertyCountry:
            *value = static_cast<DWORD>(m_plan.country());
            break;
        case PropertyLowestChannel:
            *value = m_plan.lowest();
            break;
        case PropertyHighestChannel:
            *value = m_plan.highest();
            break;
        case PropertyFrequency:
            *value = m_frequency_khz;
            break;
        case PropertyScanMode:
            *value = m_scan_mode ? 1 : 0;
            break;
        case PropertySignal: {
            std::optional<Tuning> tuning = m_tuning;
            guard.unlock();
            // Strength is written inverted on a 0..65535 scale and rounded up: strength 33 gives
            // (67 × 65535 + 99) / 100 = 43909 where truncation would give 43908. The
            // PropertySignal case writes four DWORDs, so its caller passes an array of four.
            Signal signal = tuning ? reception(*tuning).value_or(Signal {}) : Signal {};
            // Rounded up: a reader that takes the share of the scale and drops the fraction gets
            // the strength back as it was set.
            value[0] = value[2] = static_cast<DWORD>(((100 - signal.strength) * 65535 + 99) / 100);
            value[1] = value[3] = carrier_to_noise_for(signal.quality);
            break;
        }
        default:
            return E_INVALIDARG;
        }
        // The first value written is kept in the call's record.
        record.second = *value;
        return S_OK;
    });
}

HRESULT TccDvbtTuneFilter::SetProperty(DWORD id, DWORD* value)
{
    return m_control.call({ Operation::SetProperty, id, value ? *value : 0, {}, {} }, [&](Call&) -> HRESULT {
        if (!value)
            return E_POINTER;
        std::lock_guard guard(m_lock);
        switch (id) {
        case PropertyCountry:
            // A country replaces the whole plan, so later SetChannel calls and the lowest and
            // highest channels follow it.
            m_plan = ChannelPlan::of_country(static_cast<int32_t>(*value));
            return S_OK;
        case PropertyScanMode:
            m_scan_mode = *value != 0;
            return S_OK;
        default:
            return E_INVALIDARG;
        }
    });
}

// Streaming.

void TccDvbtTuneFilter::on_pause(FILTER_STATE from)
{
    // The thread starts only when leaving the stopped state; each pause also wakes it, so it
    // re-reads the filter's state.
    if (from == State_Stopped) {
        {
            std::lock_guard guard(m_lock);
            m_stopping = false;
        }
        m_thread.start([this] { stream(); });
    }
    m_wake.notify_all();
}

void TccDvbtTuneFilter::on_run(REFERENCE_TIME)
{
    m_wake.notify_all();
}

void TccDvbtTuneFilter::on_stop()
{
    // A filter that was never paused has no thread to end.
    if (!m_thread.started())
        return;
    {
        std::lock_guard guard(m_lock);
        // m_stopping is set under m_lock so the thread cannot miss it between its check and its
        // wait.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

// While the graph runs, the packets due since the reception began are handed on every
// delivery_period_ms; while it is paused, or nothing is tuned, the air passes unheard and the
// next packets are a discontinuity.
void TccDvbtTuneFilter::stream()
{
    auto& clock = device().clock();
    uint64_t generation = 0;
    std::shared_ptr<MultiplexSource> source;
    uint64_t since_ms = 0;
    uint64_t handed = 0;   // packets read since `since_ms`
    uint64_t numbered = 0; // packets read since the tune, for the loss
    bool discontinuity = true;
    // What the air carried since the last delivery; its memory serves every delivery.
    std::vector<uint8_t> air;
    std::unique_lock lock(m_lock);
    while (!m_stopping) {
        // Dropping the source and zeroing the generation makes the next running pass restart its
        // timing from that moment.
        if (state() != State_Running || !m_tuning) {
            discontinuity = true;
            source.reset();
            generation = 0;
            m_wake.wait(lock);
            continue;
        }
        if (m_tuning->generation != generation) {
            generation = m_tuning->generation;
            source = m_tuning->source;
            since_ms = clock.now_ms();
            handed = 0;
            numbered = 0;
            discontinuity = true;
        }
        // Copies are taken under the lock so that reading and delivering run without m_lock, and
        // tune or SetPidFilter are not held up meanwhile.
        Tuning tuning = *m_tuning;
        bool filter_enabled = m_filter_enabled;
        std::set<USHORT> passing = m_passing;
        lock.unlock();

        uint64_t now = clock.now_ms();
        uint64_t bits_per_second = std::max<uint64_t>(source->bits_per_second(), 1);
        // `due` counts the whole packets the bit rate has carried since since_ms, and catch_up is
        // one second's worth plus one. After a 5 s stall, `handed` jumps to due − catch_up, so
        // only about the last second is delivered.
        uint64_t due = (now - since_ms) * bits_per_second / (1000 * ts_packet_size * 8);
        uint64_t catch_up = longest_catch_up_ms * bits_per_second / (1000 * ts_packet_size * 8) + 1;
        if (due > handed + catch_up) {
            // The thread was kept from running: what it missed is not heard.
            handed = due - catch_up;
            discontinuity = true;
        }
        size_t count = static_cast<size_t>(due - std::min(due, handed));
        auto signal = reception(tuning);
        if (!signal) {
            // The lock is lost: what the air carries meanwhile is not heard.
            since_ms = now;
            handed = 0;
            discontinuity = true;
        } else if (count) {
            air.clear();
            uint64_t utc = clock.system_time();
            SYSTEMTIME utc_now {};
            filetime_to_system_time(utc, utc_now);
            // `looped` reports that the source wrapped around, which makes the next sample a
            // discontinuity.
            bool looped = source->read(count, utc_now, air);
            handed += count;
            auto* peer = device().peer<TunerAir>();
            auto withheld = peer ? peer->withheld_pids(tuning.air_khz) : std::set<uint16_t>();
            std::vector<uint8_t> passed;
            passed.reserve(air.size());
            // A trailing partial packet in `air` is ignored.
            for (size_t at = 0; at + ts_packet_size <= air.size(); at += ts_packet_size) {
                const uint8_t* packet = &air[at];
                uint16_t pid = pid_of(packet);
                // Every packet read is numbered, filtered ones included, so the loss pattern
                // depends only on its position since the tune.
                bool lost = packet_lost(numbered++, signal->quality);
                if (lost || withheld.count(pid) || (filter_enabled && !passing.count(pid)))
                    continue;
                passed.insert(passed.end(), packet, packet + ts_packet_size);
            }
            if (!passed.empty()) {
                auto sample = std::make_shared<MediaSample>();
                // The discontinuity flag is carried until a sample is actually delivered.
                sample->discontinuity = discontinuity || looped;
                discontinuity = false;
                size_t packets = passed.size() / ts_packet_size;
                // The recording gets only the packets that passed, written before the sample is
                // delivered.
                write_recording(passed);
                sample->data = std::move(passed);
                m_out->deliver(sample);
                std::lock_guard guard(m_record_lock);
                m_packets_delivered += packets;
            } else if (looped) {
                discontinuity = true;
            }
        }
        lock.lock();
        if (m_stopping)
            break;
        // The wait ends at the next delivery time, or earlier when a tune or a state change wakes
        // the thread.
        m_wake.wait(lock, clock.now_ms() + delivery_period_ms);
    }
}

} // namespace kivo
