#include "player/programstream/ProgramStreamParser.h"

#include "platform/include/platform.h"
#include "player/ProbeFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr DWORD first_packs_size = 256;
constexpr DWORD last_packs_size = 256 * 1024;
constexpr uint64_t walk_size = 2 * 1024 * 1024;
// The walk looks for start codes only this far before the end of what it read.
constexpr size_t walk_margin = 1024;

constexpr uint32_t sequence_header_code = 0x1B3;
constexpr uint32_t pack_start_code = 0x1BA;
constexpr uint32_t system_header_code = 0x1BB;
constexpr uint32_t first_stream_id = 0x1BC;
constexpr uint32_t private_stream_1 = 0x1BD;
constexpr uint32_t first_audio_stream = 0x1C0;
constexpr uint32_t first_video_stream = 0x1E0;

// Frame periods in 100-ns units by frame-rate code; 0 for the reserved codes.
constexpr uint32_t frame_periods[16] = { 0, 417083, 416667, 400000, 333667, 333333, 200000, 166833, 166667 };
// AC-3: channels (without the low-frequency channel) by audio coding mode, kilobits a second by
// frame-size code / 2, samples a second by sample-rate code.
constexpr int32_t ac3_channels[8] = { 2, 1, 2, 3, 3, 4, 4, 5 };
constexpr int32_t ac3_bit_rates[19] = { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640 };
constexpr int32_t ac3_sample_rates[3] = { 48000, 44100, 32000 };
// LPCM samples a second by frequency code.
constexpr int32_t lpcm_sample_rates[4] = { 48000, 96000, 44100, 32000 };

// Finds the start codes (00 00 01 and one byte) of a buffer in order: a code is found when its
// prefix begins before the limit, and the cursor then stands after its fourth byte.
class StartCodeCursor {
public:
    StartCodeCursor(std::span<const uint8_t> bytes, size_t limit)
        : m_bytes(bytes)
        , m_limit(std::min(limit, bytes.size() >= 3 ? bytes.size() - 3 : 0))
    {
    }

    size_t position() const { return m_position; }
    void move_to(size_t position) { m_position = position; }

    // The code (0x000001xx), or none when the limit is reached.
    std::optional<uint32_t> next()
    {
        const uint8_t* bytes = m_bytes.data();
        size_t at = m_position;
        while (at < m_limit) {
            // The 01 of the prefix, then the two zeros before it.
            const void* one = std::memchr(bytes + at + 2, 1, m_limit - at);
            if (!one)
                break;
            size_t prefix = size_t(static_cast<const uint8_t*>(one) - bytes) - 2;
            if (bytes[prefix] == 0 && bytes[prefix + 1] == 0) {
                m_position = prefix + 4;
                return 0x100 | bytes[prefix + 3];
            }
            at = prefix + 1;
        }
        m_position = m_limit;
        return std::nullopt;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_limit;
    size_t m_position = 0;
};

// The payload of a PES packet (`packet` holds the bytes after its length field) past the header,
// MPEG-1 or MPEG-2; none when the header is malformed or does not fit the packet.
std::optional<std::span<const uint8_t>> pes_payload(std::span<const uint8_t> packet)
{
    size_t at = 0;
    if (!packet.empty() && (packet[0] & 0xC0) == 0x80) {
        // MPEG-2: two flag bytes and the length of the optional fields.
        if (packet.size() < 3)
            return std::nullopt;
        if (packet[1] >> 6 == 1) {
            OutputDebugString(u"PES Packet Parse ERROR: PTS_DTS_flags =0x01\r\n");
            return std::nullopt;
        }
        at = 3 + size_t(packet[2]);
    } else {
        // MPEG-1: up to 16 stuffing bytes, the buffer size, then the time stamps or 0x0F.
        while (at < packet.size() && at < 16 && packet[at] == 0xFF)
            ++at;
        if (at < packet.size() && (packet[at] & 0xC0) == 0x40)
            at += 2;
        if (at < packet.size()) {
            if ((packet[at] & 0xF0) == 0x20)
                at += 5;
            else if ((packet[at] & 0xF0) == 0x30)
                at += 10;
            else if (packet[at] == 0x0F)
                at += 1;
            else
                return std::nullopt;
        }
    }
    if (at > packet.size())
        return std::nullopt;
    return packet.subspan(at);
}

} // namespace

ProgramStreamParser::ProgramStreamParser(HANDLE file, uint32_t first_pack, uint64_t file_size)
    : m_file(file)
    , m_first_pack(first_pack)
    , m_file_size(file_size)
{
}

std::optional<int64_t> ProgramStreamParser::read_clock(Bytes bytes, size_t at)
{
    const size_t left = at < bytes.size() ? bytes.size() - at : 0;
    const uint8_t* b = bytes.data() + at;
    if (left >= 1 && (b[0] & 0xF0) == 0x20) {
        // MPEG-1: 33 bits at 90 kHz between marker bits.
        if (left < 5 || !(b[0] & 0x01) || !(b[2] & 0x01) || !(b[4] & 0x01)) {
            OutputDebugString(u"ERROR: GetSCR ERROR(MPEG1)\n");
            return std::nullopt;
        }
        m_mpeg1 = true;
        uint64_t base = uint64_t(b[0] >> 1 & 0x07) << 30 | uint64_t(b[1]) << 22 | uint64_t(b[2] >> 1) << 15 | uint64_t(b[3]) << 7 | uint64_t(b[4] >> 1);
        return int64_t(base * 1000 / 9);
    }
    // MPEG-2: a 33-bit base at 90 kHz and a 9-bit extension, together 27 MHz ticks.
    if (left < 6 || (b[0] & 0xC4) != 0x44 || !(b[2] & 0x04) || !(b[4] & 0x04) || !(b[5] & 0x01)) {
        OutputDebugString(u"ERROR: GetSCR ERROR\n");
        return std::nullopt;
    }
    uint64_t base = uint64_t(b[0] >> 3 & 0x07) << 30 | uint64_t(b[0] & 0x03) << 28 | uint64_t(b[1]) << 20
        | uint64_t(b[2] >> 3) << 15 | uint64_t(b[2] & 0x03) << 13 | uint64_t(b[3]) << 5 | uint64_t(b[4] >> 3);
    uint64_t extension = uint64_t(b[4] & 0x03) << 7 | uint64_t(b[5] >> 1);
    return int64_t((base * 300 + extension) * 10 / 27);
}

// The first valid clock reference among the packs at the start of the stream.
std::optional<int64_t> ProgramStreamParser::first_clock()
{
    uint8_t head[first_packs_size];
    const DWORD read = probe_read_at(m_file, m_first_pack, head, first_packs_size);
    if (read < 9)
        return std::nullopt;
    const Bytes bytes(head, read);
    StartCodeCursor cursor(bytes, read - 4);
    while (cursor.position() < read - 8) {
        auto code = cursor.next();
        if (!code)
            break;
        if (*code == pack_start_code) {
            if (auto clock = read_clock(bytes, cursor.position()))
                return clock;
        }
    }
    return std::nullopt;
}

// The last valid clock reference among the packs of the file's last 256 KiB.
std::optional<int64_t> ProgramStreamParser::last_clock(std::span<uint8_t> buffer)
{
    const uint64_t tail = m_file_size > last_packs_size ? m_file_size - last_packs_size : 0;
    const DWORD read = probe_read_at(m_file, tail, buffer.data(), last_packs_size);
    if (read < 9)
        return std::nullopt;
    const Bytes bytes(buffer.data(), read);
    StartCodeCursor cursor(bytes, read - 4);
    std::optional<int64_t> last;
    while (cursor.position() <= read - 9) {
        auto code = cursor.next();
        if (!code)
            break;
        if (*code == pack_start_code) {
            if (auto clock = read_clock(bytes, cursor.position()))
                last = clock;
        }
    }
    return last;
}

bool ProgramStreamParser::step_over_pack(Bytes bytes, size_t& at)
{
    if (at >= bytes.size())
        return false;
    if ((bytes[at] & 0xF0) == 0x20) {
        m_mpeg1 = true;
        at += 8;
        return true;
    }
    // MPEG-2: the clock reference, the mux rate and the stuffing length, then the stuffing.
    if (at + 10 > bytes.size())
        return false;
    at += 10 + (bytes[at + 9] & 0x07);
    return at <= bytes.size();
}

void ProgramStreamParser::read_video(Bytes payload)
{
    for (size_t at = 0; at + 12 <= payload.size(); ++at) {
        const uint8_t* s = payload.data() + at;
        if (s[0] != 0 || s[1] != 0 || s[2] != 1 || s[3] != (sequence_header_code & 0xFF) || (s[7] & 0x0F) == 0)
            continue;
        m_video.found = true;
        m_video.width = uint32_t(s[4]) << 4 | s[5] >> 4;
        m_video.height = uint32_t(s[5] & 0x0F) << 8 | s[6];
        m_video.aspect_code = s[7] >> 4;
        m_video.frame_period = frame_periods[s[7] & 0x0F];
        // 0x3FFFF marks a variable rate; it is kept as it stands, as other readers do.
        m_video.bit_rate = (uint32_t(s[8]) << 10 | uint32_t(s[9]) << 2 | s[10] >> 6) * 400;
        return;
    }
}

void ProgramStreamParser::read_mpeg_audio(Bytes payload)
{
    for (size_t at = 0; at + 4 <= payload.size(); ++at) {
        if (payload[at] != 0xFF || payload[at + 1] < 0xE0)
            continue;
        // Layer 00 is reserved: its header would index past the bit-rate table.
        const MpegAudioHeader header = MpegAudioHeader::read(&payload[at]);
        if (header.within_tables()) {
            m_audio = Audio::Mpeg;
            m_mpeg_audio = header;
            return;
        }
    }
}

void ProgramStreamParser::read_private_stream(Bytes payload)
{
    if (payload.empty())
        return;
    const uint8_t sub_stream = payload[0];
    if (sub_stream >= 0xA0 && sub_stream <= 0xAF) {
        // LPCM: frame count, first access unit, frame number, then the format byte.
        if (payload.size() < 6)
            return;
        m_audio = Audio::Lpcm;
        m_lpcm_frequency = payload[5] >> 4 & 0x03;
        m_lpcm_channels = payload[5] & 0x07;
        return;
    }
    if (!((sub_stream >= 0x80 && sub_stream <= 0x87) || (sub_stream >= 0xC0 && sub_stream <= 0xCF)))
        return;
    for (size_t at = 1; at + 10 <= payload.size(); ++at) {
        const uint8_t* s = payload.data() + at;
        if (s[0] != 0x0B || s[1] != 0x77)
            continue;
        // The sync frame: sync word, CRC, rate and size codes, stream id and mode, then the coding
        // mode and the mix levels and surround mode it calls for, before the LFE bit.
        m_audio = Audio::Ac3;
        m_ac3_sample_rate_code = s[4] >> 6;
        m_ac3_frame_size_code = s[4] & 0x3F;
        m_ac3_coding_mode = s[6] >> 5;
        int lfe_bit = 3;
        if ((m_ac3_coding_mode & 0x01) && m_ac3_coding_mode != 1)
            lfe_bit += 2;
        if (m_ac3_coding_mode & 0x04)
            lfe_bit += 2;
        if (m_ac3_coding_mode == 2)
            lfe_bit += 2;
        m_ac3_lfe = uint8_t((uint32_t(s[6]) << 8 | s[7]) >> (15 - lfe_bit) & 0x01);
        return;
    }
}

void ProgramStreamParser::walk(Bytes bytes)
{
    StartCodeCursor cursor(bytes, bytes.size() > walk_margin ? bytes.size() - walk_margin : 0);
    while (!(m_video.found && m_audio != Audio::None)) {
        const auto code = cursor.next();
        if (!code)
            return;
        size_t at = cursor.position();
        if (*code == pack_start_code) {
            if (!step_over_pack(bytes, at))
                return;
            cursor.move_to(at);
            continue;
        }
        if (*code < system_header_code)
            continue;
        // The system header and every packet give their length in the two bytes after the code.
        if (at + 2 > bytes.size())
            return;
        const size_t end = at + 2 + big_endian_16(&bytes[at]);
        if (end > bytes.size())
            return;
        cursor.move_to(end);
        if (*code < first_stream_id)
            continue;
        const bool wanted = (*code == first_video_stream && !m_video.found)
            || ((*code == first_audio_stream || *code == private_stream_1) && m_audio == Audio::None);
        if (!wanted)
            continue;
        const auto payload = pes_payload(bytes.subspan(at + 2, end - at - 2));
        if (!payload)
            continue;
        if (*code == first_video_stream)
            read_video(*payload);
        else if (*code == first_audio_stream)
            read_mpeg_audio(*payload);
        else
            read_private_stream(*payload);
    }
}

void ProgramStreamParser::fill_audio(_tag_MEDIA_INFO& info) const
{
    switch (m_audio) {
    case Audio::Lpcm:
        info.audio_tag = AUDIO_TAG_LPCM;
        info.channels = m_lpcm_channels == 0 ? 1 : 2;
        info.sample_rate = lpcm_sample_rates[m_lpcm_frequency];
        info.audio_bit_rate = info.sample_rate * info.channels * 16;
        break;
    case Audio::Ac3:
        info.audio_tag = AUDIO_TAG_AC3;
        info.audio_bit_rate = 0;
        info.sample_rate = 0;
        info.channels = 0;
        if (m_ac3_sample_rate_code < std::size(ac3_sample_rates) && m_ac3_frame_size_code < 2 * std::size(ac3_bit_rates)) {
            info.channels = ac3_channels[m_ac3_coding_mode] + m_ac3_lfe;
            info.sample_rate = ac3_sample_rates[m_ac3_sample_rate_code];
            info.audio_bit_rate = ac3_bit_rates[m_ac3_frame_size_code / 2] * 1000;
        } else {
            info.audio_tag = 0;
        }
        break;
    case Audio::Mpeg:
        // Every layer is named as MPEG audio here.
        info.audio_tag = AUDIO_TAG_MPEG;
        info.sample_rate = m_mpeg_audio.sample_rate();
        info.channels = m_mpeg_audio.channels();
        info.audio_bit_rate = m_mpeg_audio.bit_rate();
        break;
    case Audio::None:
        break;
    }
}

void ProgramStreamParser::fill(_tag_MEDIA_INFO& info, int32_t duration) const
{
    info.format = m_mpeg1 ? MEDIA_MPEG1_PS : MEDIA_MPEG2_PS;
    info.video_fourcc = m_mpeg1 ? 0x4D504731 : 0x4D504732; // "MPG1", "MPG2"
    info.duration = duration;
    info.width = int32_t(m_video.width);
    info.height = int32_t(m_video.height);
    info.frame_period = int32_t(m_video.frame_period / 10);
    info.video_bit_rate = int32_t(m_video.bit_rate);
    // The pixel aspect ratio from the display aspect ratio of the code and the picture size.
    const int32_t width = info.width;
    const int32_t height = info.height;
    switch (m_video.aspect_code) {
    case 1:
        info.aspect_x = 1;
        info.aspect_y = 1;
        break;
    case 2:
        info.aspect_x = 4 * height;
        info.aspect_y = 3 * width;
        break;
    case 3:
        info.aspect_x = 16 * height;
        info.aspect_y = 9 * width;
        break;
    case 4:
        info.aspect_x = 211 * height;
        info.aspect_y = 100 * width;
        break;
    default:
        break;
    }
    fill_audio(info);
    info.status = S_OK;
}

HRESULT ProgramStreamParser::Parse(_tag_MEDIA_INFO& info)
{
    const auto first = first_clock();
    if (!first)
        return E_FAIL;

    // One buffer serves the end of the file and then the walk from the first pack.
    const size_t buffer_size = size_t(std::max<uint64_t>(last_packs_size, std::min(m_file_size, walk_size)));
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[buffer_size]);
    if (!buffer)
        return E_OUTOFMEMORY;
    const auto last = last_clock(std::span(buffer.get(), buffer_size));
    if (!last || *last == 0)
        return E_FAIL;
    const int32_t duration = *last > *first ? int32_t((*last - *first) / 10'000'000) : 0;

    const DWORD read = probe_read_at(m_file, m_first_pack, buffer.get(), DWORD(std::min(m_file_size, walk_size)));
    if (read == 0)
        return E_FAIL;
    walk(Bytes(buffer.get(), read));
    if (!m_video.found || m_audio == Audio::None)
        return E_FAIL;

    fill(info, duration);
    return S_OK;
}
