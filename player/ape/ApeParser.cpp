#include "player/ape/ApeParser.h"

#include "player/ProbeFile.h"
#include "player/TagText.h"
#include "player/mpegaudio/Id3Tags.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace {

constexpr DWORD header_offset = 4;
constexpr DWORD header_read = 100;
// From this version on, a descriptor comes before the header.
constexpr uint32_t descriptor_version = 3980;
// The header after the descriptor: the descriptor's own length field is not used to find it.
constexpr size_t header_after_descriptor = 48;

constexpr size_t id3v1_size = 128;
constexpr size_t ape_footer_size = 32;
constexpr uint32_t largest_ape_tag = 16 * 1024 * 1024;
// APE tags from this version on hold UTF-8; older ones text of the system code page.
constexpr uint32_t ape_tag_utf8_version = 2000;

// The items read, by their whole key with its letter case.
constexpr struct {
    std::string_view key;
    MediaTagSlot slot;
} ape_items[] = {
    { "Title", TAG_TITLE },
    { "Artist", TAG_ARTIST },
    { "Album", TAG_ALBUM },
    { "Track", TAG_TRACK },
    { "Genre", TAG_GENRE },
};

} // namespace

ApeParser::ApeParser(HANDLE file, uint64_t file_size)
    : m_file(file)
    , m_file_size(file_size)
{
}

void ApeParser::read_header(std::span<const uint8_t> header)
{
    m_version = little_endian_16(&header[0]);
    if (m_version < descriptor_version) {
        m_compression_level = little_endian_16(&header[2]);
        m_channels = little_endian_16(&header[6]);
        m_sample_rate = little_endian_32(&header[8]);
        m_total_frames = little_endian_32(&header[20]);
        m_final_frame_blocks = little_endian_32(&header[24]);
        // The old header does not store its frame size: it grew with the versions.
        if (m_version >= 3950)
            m_blocks_per_frame = 73728 * 4;
        else if (m_version >= 3900 || (m_version >= 3800 && m_compression_level == 4000))
            m_blocks_per_frame = 73728;
        else
            m_blocks_per_frame = 9216;
        return;
    }
    const uint8_t* fields = &header[header_after_descriptor];
    m_compression_level = little_endian_16(fields);
    m_blocks_per_frame = little_endian_32(fields + 4);
    m_final_frame_blocks = little_endian_32(fields + 8);
    m_total_frames = little_endian_32(fields + 12);
    m_channels = little_endian_16(fields + 18);
    m_sample_rate = little_endian_32(fields + 20);
}

void ApeParser::read_ape_tag_items(_tag_MEDIA_INFO& info, std::span<const uint8_t> items, UINT code_page)
{
    // Each item: value size, flags, key ended by a zero, value; all of it must lie before the
    // footer, or the walk ends there.
    size_t at = 0;
    while (items.size() - at >= 8) {
        const uint32_t value_size = little_endian_32(&items[at]);
        at += 8;
        const auto key_end = std::find(items.begin() + ptrdiff_t(at), items.end(), uint8_t(0));
        if (key_end == items.end())
            return;
        const std::string_view key(reinterpret_cast<const char*>(&items[at]), size_t(key_end - items.begin()) - at);
        at += key.size() + 1;
        if (value_size > items.size() - at)
            return;
        for (const auto& item : ape_items) {
            if (key == item.key)
                store_tag_narrow(info, item.slot, code_page, &items[at], value_size);
        }
        at += value_size;
    }
}

HRESULT ApeParser::read_tags(_tag_MEDIA_INFO& info)
{
    uint8_t last_bytes[id3v1_size];
    if (probe_read_at(m_file, m_file_size - sizeof last_bytes, last_bytes, sizeof last_bytes) != sizeof last_bytes)
        return S_OK;
    if (std::memcmp(last_bytes, "TAG", 3) == 0) {
        ReadId3v1Tag(info, last_bytes);
        return S_OK;
    }

    const uint8_t* footer = last_bytes + sizeof last_bytes - ape_footer_size;
    if (std::memcmp(footer, "APETAGEX", 8) != 0)
        return S_OK;
    const uint32_t version = little_endian_32(footer + 8);
    const uint32_t tag_size = little_endian_32(footer + 12);
    if (tag_size <= ape_footer_size || tag_size > largest_ape_tag || tag_size > m_file_size)
        return S_OK;
    std::unique_ptr<uint8_t[]> tag(new (std::nothrow) uint8_t[tag_size]);
    if (!tag)
        return E_OUTOFMEMORY;
    if (probe_read_at(m_file, m_file_size - tag_size, tag.get(), tag_size) != tag_size)
        return S_OK;
    read_ape_tag_items(info, std::span(tag.get(), tag_size - ape_footer_size), version >= ape_tag_utf8_version ? CP_UTF8 : CP_ACP);
    return S_OK;
}

HRESULT ApeParser::Parse(_tag_MEDIA_INFO& info)
{
    uint8_t header[header_read];
    if (probe_read_at(m_file, header_offset, header, sizeof header) != sizeof header)
        return E_FAIL;
    read_header(header);

    // Blocks are the samples of every channel at one instant; the sums pass 32 bits.
    const uint64_t total_blocks = m_total_frames ? uint64_t(m_total_frames - 1) * m_blocks_per_frame + m_final_frame_blocks : 0;
    uint64_t milliseconds = 0;
    double bit_rate = 0;
    if (m_sample_rate) {
        // Seconds past the record's range are held at its end; the rest cannot pass 64 bits.
        const uint64_t seconds = std::min<uint64_t>(total_blocks / m_sample_rate, INT32_MAX);
        milliseconds = seconds * 1000 + total_blocks % m_sample_rate * 1000 / m_sample_rate;
    }
    if (milliseconds > 0)
        bit_rate = std::min(double(m_file_size) / double(milliseconds) * 8000, double(INT32_MAX));

    HRESULT result = read_tags(info);
    if (FAILED(result))
        return result;

    info.audio_tag = AUDIO_TAG_APE;
    info.channels = int32_t(m_channels);
    info.audio_bit_rate = int32_t(bit_rate);
    info.sample_rate = record_number(m_sample_rate);
    info.video_fourcc = 0;
    info.duration = int32_t(milliseconds / 1000);
    info.status = S_OK;
    info.format = MEDIA_APE;
    return S_OK;
}
