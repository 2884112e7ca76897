/*
 * Builds the MPEG transport-stream pieces a multiplex is sent as: PES packets carrying a
 * presentation time, their cutting into transport packets, sections cut with a pointer field,
 * PCR-only packets and null packets. `make_pes` gives the bytes that `packetize_pes` then splits,
 * and `packetize_section` does the same for table sections. Every packet is made with its
 * continuity counter at 0, and `set_continuity` numbers it later.
 */
#include "world/broadcast/Pes.h"

#include <algorithm>

namespace kivo {

namespace {

// Byte 1 holds payload_unit_start (0x40) and the top bits of the PID. The upper nibble of byte 3
// is adaptation_field_control (1 payload only, 2 adaptation field only, 3 both), and its low
// nibble, the continuity counter, is left 0.
void put_header(TsPacket& packet, uint16_t pid, bool unit_start, uint8_t adaptation_control)
{
    packet[0] = ts_sync_byte;
    packet[1] = static_cast<uint8_t>((unit_start ? 0x40 : 0) | (pid >> 8));
    packet[2] = static_cast<uint8_t>(pid);
    packet[3] = static_cast<uint8_t>(adaptation_control << 4);
}

} // namespace

Bytes make_pes(uint8_t stream_id, uint64_t pts, const Bytes& payload, size_t header_data_length)
{
    // The PTS alone takes five bytes of optional header, so a smaller request is raised to 5.
    header_data_length = std::max<size_t>(header_data_length, 5);
    // Bytes 4 and 5 are the PES length, filled in below once the size is known; 0x80 in the flags
    // byte is PTS_DTS_flags = PTS only.
    Bytes pes { 0, 0, 1, stream_id, 0, 0, 0x84, 0x80, static_cast<uint8_t>(header_data_length) }; // aligned, PTS only
    pts &= (uint64_t { 1 } << 33) - 1;
    // The 33-bit PTS goes out as 3, 15 and 15 bits, each group followed by a marker bit. For
    // example pts = 1 gives 0x21 0x00 0x01 0x00 0x03.
    pes.push_back(static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E)));
    pes.push_back(static_cast<uint8_t>(pts >> 22));
    pes.push_back(static_cast<uint8_t>(0x01 | ((pts >> 14) & 0xFE)));
    pes.push_back(static_cast<uint8_t>(pts >> 7));
    pes.push_back(static_cast<uint8_t>(0x01 | ((pts << 1) & 0xFE)));
    pes.insert(pes.end(), header_data_length - 5, 0xFF);
    pes.insert(pes.end(), payload.begin(), payload.end());
    // The length counts the bytes after the length field itself (start code 3, stream id 1, length
    // 2 make the 6); a longer PES keeps 0 there.
    size_t length = pes.size() - 6;
    if (length <= 0xFFFF) {
        pes[4] = static_cast<uint8_t>(length >> 8);
        pes[5] = static_cast<uint8_t>(length);
    }
    return pes;
}

std::vector<TsPacket> packetize_pes(uint16_t pid, const Bytes& pes)
{
    std::vector<TsPacket> packets;
    size_t offset = 0;
    while (offset < pes.size()) {
        TsPacket packet;
        size_t left = pes.size() - offset;
        bool first = offset == 0;
        if (left >= 184) {
            put_header(packet, pid, first, 1);
            std::copy_n(pes.begin() + static_cast<ptrdiff_t>(offset), 184, packet.begin() + 4);
            offset += 184;
        } else {
            // Stuff the last packet through an adaptation field.
            put_header(packet, pid, first, 3);
            // The field length is sized so that 4 header bytes, 1 length byte, the field and the
            // rest of the PES make a full packet. With 100 bytes left, field = 83; with 183 left,
            // field = 0 and only the length byte is spent.
            size_t field = 183 - left; // adaptation_field_length
            packet[4] = static_cast<uint8_t>(field);
            if (field > 0) {
                // A non-empty adaptation field begins with its flags byte; the bytes after it up
                // to its end are 0xFF stuffing.
                packet[5] = 0; // no flags
                std::fill(packet.begin() + 6, packet.begin() + 5 + static_cast<ptrdiff_t>(field), 0xFF);
            }
            std::copy_n(pes.begin() + static_cast<ptrdiff_t>(offset), left, packet.begin() + 5 + static_cast<ptrdiff_t>(field));
            offset += left;
        }
        packets.push_back(packet);
    }
    return packets;
}

std::vector<TsPacket> packetize_section(uint16_t pid, const Bytes& section)
{
    std::vector<TsPacket> packets;
    size_t offset = 0;
    bool first = true;
    // The `first` test makes an empty section still yield one packet that carries its pointer
    // field.
    while (offset < section.size() || first) {
        TsPacket packet;
        packet.fill(0xFF);
        put_header(packet, pid, first, 1);
        size_t start = 4;
        if (first)
            packet[start++] = 0; // pointer field
        size_t take = std::min(section.size() - offset, ts_packet_size - start);
        std::copy_n(section.begin() + static_cast<ptrdiff_t>(offset), take, packet.begin() + static_cast<ptrdiff_t>(start));
        offset += take;
        first = false;
        packets.push_back(packet);
    }
    return packets;
}

TsPacket pcr_packet(uint16_t pid, uint64_t pcr)
{
    TsPacket packet;
    packet.fill(0xFF);
    put_header(packet, pid, false, 2);
    // The adaptation field takes the whole packet after its length byte; the bytes after the six
    // PCR bytes stay 0xFF stuffing.
    packet[4] = 183;
    packet[5] = 0x10; // PCR flag
    write_pcr(&packet[6], pcr);
    return packet;
}

void write_pcr(uint8_t* field, uint64_t pcr)
{
    // The base is the 90 kHz part and the extension the remainder in 27 MHz ticks (0 to 299). For
    // example pcr = 27,000,000 (one second) gives base 90,000 and extension 0; six reserved bits
    // (0x7E) sit between them.
    uint64_t base = (pcr / 300) & ((uint64_t { 1 } << 33) - 1);
    uint64_t extension = pcr % 300;
    field[0] = static_cast<uint8_t>(base >> 25);
    field[1] = static_cast<uint8_t>(base >> 17);
    field[2] = static_cast<uint8_t>(base >> 9);
    field[3] = static_cast<uint8_t>(base >> 1);
    field[4] = static_cast<uint8_t>(((base & 1) << 7) | 0x7E | (extension >> 8));
    field[5] = static_cast<uint8_t>(extension);
}

TsPacket null_packet()
{
    TsPacket packet;
    packet.fill(0xFF);
    put_header(packet, null_pid, false, 1);
    return packet;
}

void set_continuity(TsPacket& packet, uint8_t counter)
{
    // Keeps scrambling and adaptation control in the upper nibble; the counter is taken modulo 16.
    packet[3] = static_cast<uint8_t>((packet[3] & 0xF0) | (counter & 0x0F));
}

} // namespace kivo
