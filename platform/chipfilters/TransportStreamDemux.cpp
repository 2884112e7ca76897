/*
 * Splits pushed bytes into 188-byte transport packets and routes each packet to every pin whose
 * map holds its PID, in the form that map asks for. push resynchronises on the sync byte and keeps
 * a packet cut by the end of the bytes in m_partial. take_packet parses the header, feeds the PCR
 * of the first PID carrying one to take_pcr, and checks each mapping's continuity counter. It then
 * hands the payload to PES or section assembly in that mapping's unit buffer. Finished PES packets
 * are timed by stream_time_of against the anchored PCR, and every sample leaves through emit,
 * which hands on and clears the mapping's discontinuity flag.
 */
#include "platform/chipfilters/TransportStreamDemux.h"

#include <algorithm>
#include <utility>

namespace kivo {

namespace {

// PTS and the PCR base count 90 kHz ticks in 33 bits; masking with pts_wrap - 1 keeps differences
// on that circle.
constexpr uint64_t pts_wrap = uint64_t(1) << 33;
// A PCR further than this from the last one is a jump (a loop, a splice), not the clock running.
constexpr uint64_t pcr_jump_90khz = 90'000 * 2;

// Converts 90 kHz ticks to 100-ns units, which is 10,000,000 / 90,000 = 1000/9 per tick; 90,000
// ticks give 10,000,000, one second. Multiplying first keeps the fraction until the final
// truncating division.
REFERENCE_TIME from_90khz(int64_t ticks) { return ticks * 1'000 / 9; }

// The signed distance from `from` to `to` on the 33-bit clock of PTS and PCR.
int64_t wrapped_distance(uint64_t from, uint64_t to)
{
    // Example: from = 2^33 - 10 and to = 5 gives (5 - from) mod 2^33 = 15, which is below half the
    // circle, so the result is +15.
    int64_t distance = int64_t((to - from) & (pts_wrap - 1));
    // Distances of half the circle or more count as backwards: from 5 to 2^33 - 10 masks to 2^33 -
    // 15 and returns -15.
    return distance >= int64_t(pts_wrap / 2) ? distance - int64_t(pts_wrap) : distance;
}

bool is_pes_with_header(uint8_t stream_id)
{
    // Program stream map, padding, private stream 2, ECM, EMM, directory, DSM-CC and H.222.1 type E
    // carry no optional header.
    switch (stream_id) {
    case 0xBC:
    case 0xBE:
    case 0xBF:
    case 0xF0:
    case 0xF1:
    case 0xF2:
    case 0xF8:
    case 0xFF:
        return false;
    default:
        return true;
    }
}

// Gathers 33 bits from five bytes and skips the marker bit in each odd byte: bits 3..1 of byte 0
// give bits 32..30, bytes 1 and 2 give bits 29..15, and bytes 3 and 4 give bits 14..0.
uint64_t read_timestamp(const uint8_t* bytes)
{
    return (uint64_t(bytes[0] & 0x0E) << 29) | (uint64_t(bytes[1]) << 22) | (uint64_t(bytes[2] & 0xFE) << 14) | (uint64_t(bytes[3]) << 7)
        | (uint64_t(bytes[4]) >> 1);
}

} // namespace

// The pin count is fixed here, one PID map per pin; the accessors reach maps through at(), so an
// out-of-range pin throws.
TransportStreamDemux::TransportStreamDemux(size_t pins)
    : m_pins(pins)
{
}

// std::map iterates its keys in ascending order, which gives the list its order.
std::vector<std::pair<uint32_t, MEDIA_SAMPLE_CONTENT>> TransportStreamDemux::mapped(size_t pin) const
{
    std::vector<std::pair<uint32_t, MEDIA_SAMPLE_CONTENT>> list;
    for (auto& [pid, mapping] : m_pins.at(pin))
        list.emplace_back(pid, mapping.content);
    return list;
}

bool TransportStreamDemux::is_mapped(size_t pin, uint32_t pid) const
{
    return m_pins.at(pin).contains(pid);
}

// Assigning a default Mapping replaces any half-assembled unit and the counter state. The first
// sample out is then marked as following a gap.
void TransportStreamDemux::map(size_t pin, uint32_t pid, MEDIA_SAMPLE_CONTENT content)
{
    Mapping fresh;
    fresh.content = content;
    m_pins.at(pin)[pid] = std::move(fresh);
}

void TransportStreamDemux::unmap(size_t pin, uint32_t pid)
{
    m_pins.at(pin).erase(pid);
}

// Keeps each mapping's content and restores the other fields to a fresh mapping's. The PCR
// counters and m_last_pcr are left alone.
void TransportStreamDemux::forget_units()
{
    for (auto& pin : m_pins) {
        for (auto& [pid, mapping] : pin)
            mapping = Mapping { mapping.content, -1, false, true, {} };
    }
    m_partial.clear();
}

// m_last_pcr and m_last_pcr_raw survive, so last_pcr() continues. Clearing the anchor makes the
// next PCR land at that push's stream_now, and clearing the PCR PID lets any PID claim it.
void TransportStreamDemux::reset()
{
    forget_units();
    m_pcr_pid.reset();
    m_anchor_pcr.reset();
}

void TransportStreamDemux::push(std::span<const uint8_t> bytes, bool discontinuity, REFERENCE_TIME stream_now, std::vector<Output>& out)
{
    // Reset comes first so that a partial packet from before the gap is never completed with bytes
    // from after it.
    if (discontinuity)
        reset();
    size_t at = 0;
    // Example: 100 bytes held and 50 pushed makes 150 and waits; a later push of 200 takes 38 to
    // complete the packet and resumes scanning at 38.
    if (!m_partial.empty()) {
        size_t wanted = std::min(packet_size - m_partial.size(), bytes.size());
        m_partial.insert(m_partial.end(), bytes.begin(), bytes.begin() + wanted);
        at = wanted;
        if (m_partial.size() < packet_size)
            return;
        take_packet(m_partial.data(), stream_now, out);
        m_partial.clear();
    }
    while (at < bytes.size()) {
        if (bytes[at] != ts_sync_byte) {
            ++at; // lost sync: look for the next packet's start
            continue;
        }
        // m_partial always begins at a sync byte, because the tail is kept only from a position
        // that passed the sync check.
        if (bytes.size() - at < packet_size) {
            m_partial.assign(bytes.begin() + at, bytes.end());
            return;
        }
        take_packet(bytes.data() + at, stream_now, out);
        at += packet_size;
    }
}

void TransportStreamDemux::take_packet(const uint8_t* packet, REFERENCE_TIME stream_now, std::vector<Output>& out)
{
    if (packet[1] & 0x80)
        return; // the transport error indicator: the tuner could not correct it
    const bool unit_start = packet[1] & 0x40;
    const uint32_t pid = (uint32_t(packet[1] & 0x1F) << 8) | packet[2];
    // Bit 2 of adaptation_field_control means an adaptation field is present, and bit 1 means a
    // payload follows.
    const int adaptation = (packet[3] >> 4) & 3;
    const int counter = packet[3] & 0x0F;
    size_t payload_at = 4;
    bool discontinuity_indicated = false;
    if (adaptation & 2) {
        const size_t length = packet[4];
        payload_at = 5 + length;
        // The length byte is at most 183 here, which leaves payload_at at 188 or below; 183 leaves
        // an empty payload.
        if (payload_at > packet_size)
            return;
        if (length > 0) {
            const uint8_t flags = packet[5];
            discontinuity_indicated = flags & 0x80;
            // Seven bytes cover the flags byte and the six PCR bytes; only the 33-bit base is read
            // and the extension is ignored.
            if ((flags & 0x10) && length >= 7) {
                uint64_t base = (uint64_t(packet[6]) << 25) | (uint64_t(packet[7]) << 17) | (uint64_t(packet[8]) << 9) | (uint64_t(packet[9]) << 1)
                    | (packet[10] >> 7);
                // The first PID seen with a PCR keeps the role until reset; PCRs on other PIDs are
                // ignored.
                if (!m_pcr_pid)
                    m_pcr_pid = pid;
                if (*m_pcr_pid == pid)
                    take_pcr(base, discontinuity_indicated, stream_now);
            }
        }
    }
    const bool has_payload = adaptation & 1;
    std::span<const uint8_t> payload;
    if (has_payload)
        payload = { packet + payload_at, packet + packet_size };

    // A PID mapped to several pins is delivered to each, and every mapping keeps its own counter
    // and unit.
    for (size_t pin = 0; pin < m_pins.size(); ++pin) {
        auto found = m_pins[pin].find(pid);
        if (found == m_pins[pin].end())
            continue;
        Mapping& mapping = found->second;
        if (has_payload) {
            // Counters are checked only on packets with a payload. Example: after 15, a counter of
            // 0 follows on, 15 repeats, and 2 is a loss. A last_counter of -1 never counts as
            // lost.
            const bool repeated = counter == mapping.last_counter;
            const bool lost = mapping.last_counter >= 0 && !repeated && counter != ((mapping.last_counter + 1) & 0x0F) && !discontinuity_indicated;
            if (repeated && !discontinuity_indicated)
                continue; // sent twice: the first was taken
            if (lost || discontinuity_indicated) {
                mapping.in_unit = false;
                mapping.unit.clear();
                mapping.discontinuity = true;
            }
            mapping.last_counter = counter;
        }
        // Whole-packet pins also receive adaptation-only packets; payload pins skip packets whose
        // payload is empty.
        switch (mapping.content) {
        case MEDIA_TRANSPORT_PACKET:
            emit(pin, mapping, std::vector<uint8_t>(packet, packet + packet_size), out);
            break;
        case MEDIA_TRANSPORT_PAYLOAD:
            if (!payload.empty())
                emit(pin, mapping, std::vector<uint8_t>(payload.begin(), payload.end()), out);
            break;
        case MEDIA_ELEMENTARY_STREAM:
            if (has_payload)
                take_pes_bytes(pin, mapping, unit_start, payload, out);
            break;
        case MEDIA_MPEG2_PSI:
            if (has_payload)
                take_section_bytes(pin, mapping, unit_start, payload, out);
            break;
        }
    }
}

void TransportStreamDemux::take_pcr(uint64_t pcr, bool discontinuity, REFERENCE_TIME stream_now)
{
    // step is the 90 kHz advance since the previous PCR. A flagged discontinuity, a step backwards
    // or more than two seconds forward counts as a jump.
    ++m_pcr_count;
    const int64_t step = m_last_pcr ? wrapped_distance(m_last_pcr_raw, pcr) : 0;
    const bool jumped = discontinuity || step < 0 || uint64_t(step) > pcr_jump_90khz;
    // The clock the PCR gives runs on across a jump rather than with it.
    m_last_pcr = m_last_pcr ? *m_last_pcr + (jumped ? 0 : from_90khz(step)) : 0;
    m_last_pcr_raw = pcr;
    if (!m_anchor_pcr || jumped) {
        m_anchor_pcr = pcr;
        m_anchor_time = stream_now;
    }
}

// Example: with the anchor PCR at 900,000 placed at 50,000,000, a PTS of 945,000 is 45,000 ticks
// later and gives 55,000,000. Without an anchor there is no time.
std::optional<REFERENCE_TIME> TransportStreamDemux::stream_time_of(uint64_t pts) const
{
    if (!m_anchor_pcr)
        return std::nullopt;
    return m_anchor_time + from_90khz(wrapped_distance(*m_anchor_pcr, pts));
}

void TransportStreamDemux::take_pes_bytes(size_t pin, Mapping& mapping, bool unit_start, std::span<const uint8_t> payload, std::vector<Output>& out)
{
    if (unit_start) {
        // A PES packet without a length ends where the next one starts; one with a length that has
        // not come whole lost its end.
        if (mapping.in_unit && mapping.unit.size() >= 6 && mapping.unit[4] == 0 && mapping.unit[5] == 0)
            finish_pes(pin, mapping, out);
        // Whatever the previous unit held is replaced by the start of the new PES.
        mapping.unit.assign(payload.begin(), payload.end());
        mapping.in_unit = true;
    } else {
        if (!mapping.in_unit)
            return; // the middle of a PES packet whose start was missed
        mapping.unit.insert(mapping.unit.end(), payload.begin(), payload.end());
    }
    if (mapping.unit.size() >= 6) {
        // PES_packet_length counts the bytes after itself, so the whole packet is 6 + length. A
        // length of 256 means 262 bytes, and any bytes past that are cut off.
        const size_t length = (size_t(mapping.unit[4]) << 8) | mapping.unit[5];
        if (length != 0 && mapping.unit.size() >= 6 + length) {
            mapping.unit.resize(6 + length);
            finish_pes(pin, mapping, out);
        } else if (mapping.unit.size() > max_pes_size) {
            mapping.in_unit = false;
            mapping.unit.clear();
            mapping.discontinuity = true;
        }
    }
}

void TransportStreamDemux::finish_pes(size_t pin, Mapping& mapping, std::vector<Output>& out)
{
    std::vector<uint8_t> pes = std::move(mapping.unit);
    mapping.unit.clear();
    mapping.in_unit = false;
    // A moved-from vector has no guaranteed contents, so the unit is cleared before reuse. The
    // packet must open with the start code prefix 00 00 01.
    if (pes.size() < 6 || pes[0] != 0 || pes[1] != 0 || pes[2] != 1) {
        mapping.discontinuity = true;
        return;
    }
    size_t payload_at = 6;
    std::optional<REFERENCE_TIME> time;
    if (is_pes_with_header(pes[3])) {
        // Byte 6 of the optional header must begin with the bits '10'.
        if (pes.size() < 9 || (pes[6] & 0xC0) != 0x80) {
            mapping.discontinuity = true;
            return;
        }
        const size_t header_length = pes[8];
        payload_at = 9 + header_length;
        if (payload_at > pes.size()) {
            mapping.discontinuity = true;
            return;
        }
        // The top PTS_DTS flag marks a PTS in the five bytes after byte 8. The time stays empty
        // until a PCR has anchored the clock.
        if ((pes[7] & 0x80) && header_length >= 5)
            time = stream_time_of(read_timestamp(pes.data() + 9));
    }
    pes.erase(pes.begin(), pes.begin() + ptrdiff_t(payload_at));
    emit(pin, mapping, std::move(pes), out, time);
}

void TransportStreamDemux::take_section_bytes(size_t pin, Mapping& mapping, bool unit_start, std::span<const uint8_t> payload, std::vector<Output>& out)
{
    if (unit_start) {
        // A start whose adaptation field fills the packet has no room for the pointer field.
        if (payload.empty() || 1 + size_t(payload[0]) > payload.size()) {
            mapping.in_unit = false;
            mapping.unit.clear();
            mapping.discontinuity = true;
            return;
        }
        const size_t pointer = payload[0];
        // The bytes before the pointer end the section in progress; a new one starts after them.
        if (mapping.in_unit) {
            // Example: a pointer field of 3 sends bytes 1 to 3 to close the section in progress,
            // and the new section starts at byte 4.
            mapping.unit.insert(mapping.unit.end(), payload.begin() + 1, payload.begin() + 1 + ptrdiff_t(pointer));
            emit_sections(pin, mapping, out);
        }
        mapping.unit.assign(payload.begin() + 1 + ptrdiff_t(pointer), payload.end());
        mapping.in_unit = true;
    } else {
        if (!mapping.in_unit)
            return;
        mapping.unit.insert(mapping.unit.end(), payload.begin(), payload.end());
    }
    emit_sections(pin, mapping, out);
    // Whatever follows the last whole section in a packet is stuffing or a section's start.
    if (!mapping.unit.empty() && mapping.unit[0] == 0xFF)
        mapping.unit.clear();
    // Assembly continues only while bytes of an unfinished section remain. With nothing left,
    // packets without a unit start are ignored until the next start.
    mapping.in_unit = !mapping.unit.empty();
}

void TransportStreamDemux::emit_sections(size_t pin, Mapping& mapping, std::vector<Output>& out)
{
    size_t at = 0;
    auto& unit = mapping.unit;
    while (unit.size() - at >= 3 && unit[at] != 0xFF) {
        // section_length is the low 12 bits of bytes 1 and 2, so a section is 3 + length bytes;
        // 0xB0 0x0D gives 13, a 16-byte section.
        const size_t length = (size_t(unit[at + 1] & 0x0F) << 8) | unit[at + 2];
        // 4093 is the largest section_length the standard allows.
        if (length > 4093) {
            // No section is that long: the rest cannot be trusted.
            unit.clear();
            mapping.discontinuity = true;
            return;
        }
        if (unit.size() - at < 3 + length)
            break;
        emit(pin, mapping, std::vector<uint8_t>(unit.begin() + ptrdiff_t(at), unit.begin() + ptrdiff_t(at + 3 + length)), out);
        at += 3 + length;
    }
    // Bytes of a section still incomplete are moved to the front to await more payload.
    unit.erase(unit.begin(), unit.begin() + ptrdiff_t(at));
}

void TransportStreamDemux::emit(size_t pin, Mapping& mapping, std::vector<uint8_t> data, std::vector<Output>& out, std::optional<REFERENCE_TIME> time)
{
    auto sample = std::make_shared<MediaSample>();
    sample->data = std::move(data);
    if (time) {
        sample->has_time = true;
        sample->start = sample->stop = *time;
    }
    // Only the first sample after a gap carries the flag, because taking it here clears it for the
    // ones that follow.
    sample->discontinuity = std::exchange(mapping.discontinuity, false);
    out.push_back({ pin, std::move(sample) });
}

} // namespace kivo
