#include "player/flac/FlacParser.h"

#include "player/ProbeFile.h"
#include "player/VorbisComment.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <span>

namespace {

// Holds the blocks a file usually has before its first frame (flac leaves 8 KiB of padding).
constexpr DWORD window_size = 16 * 1024;

constexpr uint8_t block_stream_info = 0;
constexpr uint8_t block_vorbis_comment = 4;
// The STREAMINFO fields read: rate, channels and total samples, 8 bytes from byte 10 of the block.
constexpr uint32_t stream_info_fields_at = 10;
constexpr uint32_t stream_info_fields_end = 18;

// Samples a second by the frame header's sample-rate code; 0 means "from STREAMINFO", and 12 to 15
// (a rate stored at the header's end, or not allowed) are not read.
constexpr uint32_t frame_sample_rates[16] = { 0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000, 0, 0, 0, 0 };

// Channels by the frame header's channel assignment: 0 to 7 independent channels, 8 to 10 the
// stereo decorrelation modes, the rest reserved.
constexpr uint32_t frame_channels[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 2, 2, 2, 0, 0, 0, 0, 0 };

bool is_frame_sync(const uint8_t* bytes)
{
    return bytes[0] == 0xFF && (bytes[1] & 0xFC) == 0xF8;
}

} // namespace

FlacParser::FlacParser(HANDLE file, uint64_t stream_offset, uint64_t file_size)
    : m_file(file)
    , m_stream_offset(stream_offset)
    , m_file_size(file_size)
{
}

DWORD FlacParser::read_at(uint64_t offset, uint8_t* buffer, DWORD count)
{
    if (count > window_size)
        return probe_read_at(m_file, offset, buffer, count);
    if (offset < m_window_offset || offset + count > m_window_offset + m_window_bytes) {
        m_window_offset = offset;
        m_window_bytes = probe_read_at(m_file, offset, m_window.get(), window_size);
    }
    // Near the end of the file the window holds fewer bytes than asked for.
    const uint64_t window_end = m_window_offset + m_window_bytes;
    const DWORD available = offset < window_end ? DWORD(std::min<uint64_t>(count, window_end - offset)) : 0;
    std::memcpy(buffer, m_window.get() + (offset - m_window_offset), available);
    return available;
}

HRESULT FlacParser::read_stream_info(uint64_t block, uint32_t length)
{
    // A block too short to hold the fields is passed over.
    if (length < stream_info_fields_end)
        return S_OK;
    uint8_t fields[stream_info_fields_end - stream_info_fields_at];
    if (read_at(block + stream_info_fields_at, fields, sizeof fields) != sizeof fields)
        return E_FAIL;
    m_sample_rate = uint32_t(fields[0]) << 12 | uint32_t(fields[1]) << 4 | fields[2] >> 4;
    m_channels = ((fields[2] >> 1) & 0x07) + 1;
    m_total_samples = big_endian_32(fields + 4);
    return S_OK;
}

HRESULT FlacParser::read_vorbis_comments(_tag_MEDIA_INFO& info, uint64_t block, uint32_t length)
{
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length]);
    if (!bytes)
        return E_OUTOFMEMORY;
    if (read_at(block, bytes.get(), length) != length)
        return E_FAIL;
    const std::span<const uint8_t> comments(bytes.get(), length);
    if (comments.size() < 4)
        return S_OK;
    // The vendor string, the comment count and at least one comment's length must fit.
    const uint64_t vendor_size = little_endian_32(comments.data());
    if (vendor_size + 12 >= comments.size())
        return S_OK;
    uint64_t at = 4 + vendor_size;
    uint32_t count = little_endian_32(&comments[at]);
    at += 4;
    // Every comment at least moves past its length field, so the block's end bounds the walk.
    for (; count > 0 && comments.size() - at >= 4; --count) {
        const uint32_t size = little_endian_32(&comments[at]);
        at += 4;
        if (size > comments.size() - at)
            break;
        ReadVorbisCommentField(info, comments.subspan(at, size));
        at += size;
    }
    return S_OK;
}

HRESULT FlacParser::Parse(_tag_MEDIA_INFO& info)
{
    m_window.reset(new (std::nothrow) uint8_t[window_size]);
    if (!m_window)
        return E_OUTOFMEMORY;

    // The metadata blocks, up to the first frame header after the last of them; should no frame
    // follow, the bytes there are read as further blocks until the file ends.
    uint64_t at = m_stream_offset + 4;
    bool after_last_block = false;
    uint8_t header[4];
    for (;;) {
        if (read_at(at, header, sizeof header) != sizeof header)
            return E_FAIL;
        if (after_last_block && is_frame_sync(header))
            break;
        after_last_block = header[0] & 0x80;
        const uint8_t type = header[0] & 0x7F;
        const uint32_t length = uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3];
        const uint64_t block = at + sizeof header;
        if (block > m_file_size || length > m_file_size - block)
            return E_FAIL;
        HRESULT result = S_OK;
        if (type == block_stream_info)
            result = read_stream_info(block, length);
        else if (type == block_vorbis_comment)
            result = read_vorbis_comments(info, block, length);
        if (FAILED(result))
            return result;
        at = block + length;
    }

    const uint32_t rate_code = header[2] & 0x0F;
    const uint32_t sample_rate = rate_code ? frame_sample_rates[rate_code] : m_sample_rate;
    const uint32_t channels = frame_channels[header[3] >> 4];

    // The length in milliseconds, and the bit rate over the whole file for a second or more; the
    // products pass 32 bits in files of half a gigabyte.
    uint64_t milliseconds = 0;
    uint64_t bit_rate = 0;
    if (sample_rate && m_total_samples) {
        milliseconds = uint64_t(m_total_samples / sample_rate) * 1000 + uint64_t(m_total_samples % sample_rate) * 1000 / sample_rate;
        if (milliseconds >= 1000)
            bit_rate = uint64_t(record_number(m_file_size * 8 / (milliseconds / 1000))) & ~uint64_t(1);
    }

    info.audio_tag = AUDIO_TAG_FLAC;
    info.audio_bit_rate = int32_t(bit_rate);
    info.sample_rate = int32_t(sample_rate);
    info.channels = int32_t(channels ? channels : m_channels);
    info.video_fourcc = 0;
    info.duration = record_number(milliseconds / 1000);
    info.status = S_OK;
    info.format = MEDIA_FLAC;
    return S_OK;
}
