#include "player/ogg/OggProbe.h"

#include "player/ProbeFile.h"
#include "player/VorbisComment.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace {

// Only the start and the end of a file are read: the headers lie in the first block, the last
// page (whose granule position counts the samples) in the last.
constexpr DWORD header_block_size = 2048;
constexpr DWORD last_page_block_size = 4096;

constexpr size_t page_header_size = 27; // up to the segment count, which the lacing values follow
constexpr size_t granule_offset = 6;
// The comment header is looked for only this far into the file.
constexpr size_t last_comment_header_start = 1983;

constexpr std::string_view page_signature = "OggS";
constexpr std::string_view identification_signature { "\x01vorbis", 7 };
constexpr std::string_view comment_signature { "\x03vorbis", 7 };
// Packet type, "vorbis", version, channels, sample rate and the maximum, nominal and minimum bit rates.
constexpr size_t identification_size = 28;

std::string_view as_text(std::span<const uint8_t> bytes)
{
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

// The comment list after the comment header's packet type and "vorbis": the vendor text, the
// count and the comments, each a 32-bit little-endian length and its bytes. A length that runs
// past the bytes read ends the list.
void read_comment_header(_tag_MEDIA_INFO& info, std::span<const uint8_t> head, size_t at)
{
    auto remaining = [&] { return head.size() - at; };
    if (remaining() < 4)
        return;
    const uint64_t vendor_length = little_endian_32(&head[at]);
    at += 4;
    if (vendor_length + 4 > remaining())
        return;
    at += size_t(vendor_length);
    const uint32_t count = little_endian_32(&head[at]);
    at += 4;
    for (uint32_t i = 0; i < count && remaining() >= 4; ++i) {
        const uint64_t length = little_endian_32(&head[at]);
        at += 4;
        if (length > remaining())
            return;
        ReadVorbisCommentField(info, head.subspan(at, size_t(length)));
        at += size_t(length);
    }
}

// The granule position of the file's last page (the samples decoded by its end), searched for
// backwards through the file's last 4096 bytes (the whole file when it is smaller); 0 when no page
// is found there.
int64_t last_granule_position(HANDLE file, uint64_t file_size)
{
    uint8_t tail[last_page_block_size];
    const DWORD count = DWORD(std::min<uint64_t>(file_size, last_page_block_size));
    const DWORD read = probe_read_at(file, file_size - count, tail, count);
    if (read < page_header_size - 1)
        return 0;
    size_t page = as_text(std::span(tail, read)).rfind(page_signature, read - (page_header_size - 1));
    if (page == std::string_view::npos)
        return 0;
    const uint8_t* granule = tail + page + granule_offset;
    return int64_t(uint64_t(little_endian_32(granule + 4)) << 32 | little_endian_32(granule));
}

HRESULT parse_ogg_vorbis(_tag_MEDIA_INFO& info, HANDLE file, uint64_t file_size)
{
    uint8_t head_bytes[header_block_size];
    // A file shorter than the block is parsed as far as it goes.
    const std::span<const uint8_t> head(head_bytes, probe_read_at(file, 0, head_bytes, header_block_size));
    if (head.size() < page_header_size)
        return E_FAIL;
    const size_t packet = page_header_size + head[page_header_size - 1];
    if (head.size() < packet + identification_size || as_text(head.subspan(packet, identification_signature.size())) != identification_signature)
        return E_FAIL;
    const uint8_t* fields = &head[packet + identification_signature.size()];
    const uint8_t channels = fields[4];
    const uint32_t sample_rate = little_endian_32(fields + 5);
    const int32_t nominal_bit_rate = int32_t(little_endian_32(fields + 13));

    const size_t comments = as_text(head).find(comment_signature, packet + identification_size);
    if (comments <= last_comment_header_start)
        read_comment_header(info, head, comments + comment_signature.size());

    // A negative granule position (-1 marks a page on which no packet ends) gives no duration.
    const int64_t granule = last_granule_position(file, file_size);
    info.audio_tag = AUDIO_TAG_VORBIS;
    info.audio_bit_rate = nominal_bit_rate;
    info.sample_rate = int32_t(sample_rate);
    info.channels = channels;
    info.video_fourcc = 0;
    info.status = S_OK;
    info.format = MEDIA_OGG;
    if (sample_rate != 0 && granule > 0)
        info.duration = record_number(uint64_t(granule / sample_rate));
    return S_OK;
}

} // namespace

int ProbeOgg(_tag_MEDIA_INFO& info, HANDLE file)
{
    uint8_t head[probe_head_size];
    const auto size = probe_file_head(file, head, sizeof head);
    if (!size || as_text(std::span(head, page_signature.size())) != page_signature)
        return 0;
    info.file_size = recorded_file_size(*size);
    // A failure (an Ogg file of another codec) leaves the record's status as it was.
    parse_ogg_vorbis(info, file, *size);
    return 1;
}
