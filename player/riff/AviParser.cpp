#include "player/riff/AviParser.h"

#include "player/riff/RiffFields.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr uint32_t list_type_bytes = 4;

// Index entries: chunk code, flags, offset and size; read 2,048 at a time.
constexpr uint32_t index_entry_bytes = 16;
constexpr uint32_t index_piece_entries = 2048;

// What the parser takes of each structure must lie inside its chunk: the frame period of `avih`,
// the stream type of `strh`, format tag to average bytes a second of `WAVEFORMATEX`, and width,
// height and compression of `BITMAPINFOHEADER`.
constexpr uint32_t main_header_bytes = 4;
constexpr uint32_t stream_header_bytes = 4;
constexpr uint32_t audio_format_bytes = 12;
constexpr uint32_t video_format_bytes = 20;

bool is_video_chunk(uint32_t code)
{
    return code == riff_code("00db") || code == riff_code("00dc");
}

// The aspect ratio of the first sequence parameter set that follows a start code; one closer than
// eight bytes to the data's end is not looked at.
PixelAspect first_sequence_parameter_set_aspect(std::span<const uint8_t> data)
{
    constexpr uint8_t sequence_parameter_set = 7;
    for (size_t at = 0; at + 8 <= data.size(); ++at) {
        if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1 && (data[at + 3] & 0x1F) == sequence_parameter_set)
            return ReadH264SpsAspect(data.subspan(at + 3)).aspect;
    }
    return {};
}

} // namespace

AviParser::AviParser(HANDLE file, uint64_t file_size)
    : m_file(file)
    , m_file_size(file_size)
{
}

HRESULT AviParser::Parse(_tag_MEDIA_INFO& info)
{
    HRESULT result = walk_file();
    if (FAILED(result))
        return result;
    if (!m_header_list_seen)
        return E_FAIL;
    PixelAspect aspect;
    if (m_video_entries) {
        result = read_first_video_aspect(aspect);
        if (FAILED(result))
            return result;
    }

    // At most 2^28 entries of at most 2^32 microseconds or bytes: every product fits 64 bits.
    const uint64_t duration_100ns = uint64_t(m_microseconds_per_frame) * m_video_entries * 10;
    const uint64_t seconds = duration_100ns / 10'000 / 1000;
    info.audio_tag = int32_t(m_audio.tag);
    info.sample_rate = record_number(m_audio.samples_per_second);
    info.channels = int32_t(m_audio.channels);
    info.audio_bit_rate = record_number(uint64_t(m_audio.bytes_per_second) * 8);
    info.video_fourcc = m_video.compression;
    info.width = m_video.width;
    info.height = m_video.height;
    if (m_video_entries)
        info.frame_period = record_number(duration_100ns / 10 / m_video_entries);
    if (seconds >= 1)
        info.video_bit_rate = record_number(m_video_bytes * 8 / seconds);
    info.duration = record_number(seconds);
    info.aspect_x = aspect.x;
    info.aspect_y = aspect.y;
    info.status = S_OK;
    info.format = MEDIA_AVI;
    return S_OK;
}

// The chunks of the RIFF form, up to the file's end; a failed read or allocation ends the walk
// with its failure.
HRESULT AviParser::walk_file()
{
    uint64_t offset = riff_chunks_start;
    while (offset + RiffChunk::header_bytes < m_file_size) {
        uint8_t bytes[RiffChunk::header_bytes + list_type_bytes];
        const DWORD read = probe_read_at(m_file, offset, bytes, sizeof bytes);
        if (read < RiffChunk::header_bytes)
            return E_FAIL;
        const RiffChunk chunk = RiffChunk::at(bytes);
        const uint64_t data = offset + RiffChunk::header_bytes;
        HRESULT result = S_OK;
        if (chunk.code == riff_code("LIST")) {
            if (read < sizeof bytes)
                break; // the file ends inside the list's header
            const uint32_t type = riff_code(bytes + RiffChunk::header_bytes);
            if (type == riff_code("hdrl"))
                result = read_header_list(data, chunk.size);
            else if (type == riff_code("movi"))
                m_movi_position = data;
            else if (type != riff_code("INFO"))
                NKDbgPrintfW(u"ERROR: Unknown Chunk FourCC =%08X \n", type);
        } else if (chunk.code == riff_code("idx1")) {
            result = read_index(data, chunk.size);
        } else if (chunk.code != riff_code("JUNK")) {
            NKDbgPrintfW(u"ERROR: Unknown Chunk ID =%08X \n", chunk.code);
        }
        if (FAILED(result))
            return result;
        offset = data + chunk.padded_size();
    }
    return S_OK;
}

// The header list is read whole into memory: as far as the file holds it when its size says more.
// One too small to hold its own type is passed over.
HRESULT AviParser::read_header_list(uint64_t offset, uint32_t size)
{
    if (size < list_type_bytes)
        return S_OK;
    const DWORD length = DWORD(std::min<uint64_t>(size, m_file_size - offset));
    std::unique_ptr<uint8_t[]> list(new (std::nothrow) uint8_t[length]);
    if (!list)
        return E_OUTOFMEMORY;
    const DWORD read = probe_read_at(m_file, offset, list.get(), length);
    if (read < list_type_bytes)
        return E_FAIL;
    m_header_list_seen = true;
    walk_header_list(std::span(list.get(), read).subspan(list_type_bytes));
    return S_OK;
}

// The main header and the stream lists; a chunk that reaches beyond the list, or one of another
// kind, ends it.
void AviParser::walk_header_list(std::span<const uint8_t> chunks)
{
    size_t at = 0;
    while (at + RiffChunk::header_bytes <= chunks.size()) {
        const RiffChunk chunk = RiffChunk::at(&chunks[at]);
        const size_t data = at + RiffChunk::header_bytes;
        if (chunk.size > chunks.size() - data)
            return;
        const auto body = chunks.subspan(data, chunk.size);
        if (chunk.code == riff_code("LIST")) {
            if (chunk.size >= list_type_bytes && riff_code(body.data()) == riff_code("strl"))
                read_stream_list(body.subspan(list_type_bytes));
        } else if (chunk.code == riff_code("avih")) {
            if (chunk.size >= main_header_bytes)
                m_microseconds_per_frame = little_endian_32(body.data());
        } else if (chunk.code != riff_code("JUNK")) {
            NKDbgPrintfW(u"ERROR: neither avih nor LIST(strl)=%08X\n", chunk.code);
            return;
        }
        at = data + chunk.padded_size();
    }
}

// The stream header, then the stream's format when it is the first video or the first audio
// stream; what follows the format (indexes, properties, names, padding) is not read.
void AviParser::read_stream_list(std::span<const uint8_t> chunks)
{
    if (chunks.size() < RiffChunk::header_bytes)
        return;
    const RiffChunk header = RiffChunk::at(chunks.data());
    if (header.code != riff_code("strh"))
        NKDbgPrintfW(u"ERROR: not strh\n");
    if (header.size > chunks.size() - RiffChunk::header_bytes || header.size < stream_header_bytes)
        return;
    const uint32_t type = riff_code(&chunks[RiffChunk::header_bytes]);
    if (type == riff_code("mids") || type == riff_code("txts"))
        return;
    const bool video = type == riff_code("vids");
    if (!video && type != riff_code("auds")) {
        NKDbgPrintfW(u"ERROR: fcc_type is not valid=%08x\n", type);
        return;
    }
    bool& seen = video ? m_video_seen : m_audio_seen;
    const bool first = !seen;
    seen = true;

    const size_t at = RiffChunk::header_bytes + header.padded_size();
    if (at + RiffChunk::header_bytes > chunks.size())
        return;
    const RiffChunk format = RiffChunk::at(&chunks[at]);
    if (format.code != riff_code("strf")) {
        NKDbgPrintfW(u"ERROR: not strf=%08X\n", format.code);
        return;
    }
    const size_t data = at + RiffChunk::header_bytes;
    if (!first || format.size > chunks.size() - data)
        return;
    const uint8_t* body = &chunks[data];
    if (video && format.size >= video_format_bytes) {
        m_video.width = picture_side(little_endian_32(body + 4));
        m_video.height = picture_side(little_endian_32(body + 8));
        m_video.compression = riff_code(body + 16);
    } else if (!video && format.size >= audio_format_bytes) {
        m_audio.tag = little_endian_16(body);
        m_audio.channels = little_endian_16(body + 2);
        m_audio.samples_per_second = little_endian_32(body + 4);
        m_audio.bytes_per_second = little_endian_32(body + 8);
    }
}

// Counts the video entries of stream 0 and sums their sizes; remembers the first entry's offset
// and the first video entry's. An index the file cuts short counts what the file holds.
HRESULT AviParser::read_index(uint64_t offset, uint32_t size)
{
    std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[index_piece_entries * index_entry_bytes]);
    if (!piece)
        return E_OUTOFMEMORY;
    m_first_entry_offset.reset();
    m_video_entries = 0;
    m_video_bytes = 0;
    uint32_t remaining = size / index_entry_bytes;
    while (remaining) {
        const DWORD wanted = std::min(remaining, index_piece_entries) * index_entry_bytes;
        const DWORD read = probe_read_at(m_file, offset, piece.get(), wanted);
        for (DWORD at = 0; at + index_entry_bytes <= read; at += index_entry_bytes) {
            const uint8_t* entry = &piece[at];
            const uint32_t chunk_offset = little_endian_32(entry + 8);
            if (!m_first_entry_offset)
                m_first_entry_offset = chunk_offset;
            if (!is_video_chunk(riff_code(entry)))
                continue;
            if (m_video_entries == 0)
                m_first_video_offset = chunk_offset;
            ++m_video_entries;
            m_video_bytes += little_endian_32(entry + 12);
        }
        if (read < wanted)
            break;
        remaining -= wanted / index_entry_bytes;
        offset += wanted;
    }
    return S_OK;
}

// Index offsets beyond the movi list's position are file offsets; the others count from it.
HRESULT AviParser::read_first_video_aspect(PixelAspect& aspect) const
{
    const uint64_t base = m_movi_position < m_first_entry_offset.value_or(0) ? 0 : m_movi_position;
    const uint64_t offset = base + m_first_video_offset;
    uint8_t header[RiffChunk::header_bytes];
    if (probe_read_at(m_file, offset, header, sizeof header) != sizeof header)
        return E_FAIL;
    const uint64_t data = offset + RiffChunk::header_bytes;
    // A chunk whose size says more than the file holds is read as far as the file goes.
    const DWORD length = DWORD(std::min<uint64_t>(RiffChunk::at(header).size, m_file_size > data ? m_file_size - data : 0));
    if (length == 0)
        return S_OK;
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[length]);
    if (!chunk)
        return E_OUTOFMEMORY;
    const DWORD read = probe_read_at(m_file, data, chunk.get(), length);
    if (read == 0)
        return E_FAIL;
    const std::span<const uint8_t> frame(chunk.get(), read);
    if (m_video.compression == riff_code("H264") || m_video.compression == riff_code("h264"))
        aspect = first_sequence_parameter_set_aspect(frame);
    else
        aspect = ReadMpeg4VisualAspect(frame);
    return S_OK;
}
