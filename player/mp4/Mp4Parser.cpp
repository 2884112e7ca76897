#include "player/mp4/Mp4Parser.h"

#include "player/ProbeFile.h"
#include "player/pixelratio/PixelRatio.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <new>

namespace {

using Bytes = std::span<const uint8_t>;

constexpr uint32_t box_type(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 | uint8_t(name[3]);
}

// Tracks past this many are not read.
constexpr int max_tracks = 20;
// Fixed fields of a visual and an audio sample entry, before their child boxes.
constexpr size_t visual_entry_size = 78;
constexpr size_t audio_entry_size = 28;
// QuickTime's later sound entries carry more fixed fields before their child boxes: version 1
// the packet and frame sizes, version 2 a 64-bit rate, a 32-bit channel count and the sizes.
constexpr size_t audio_entry_size_v1 = 44;
constexpr size_t audio_entry_size_v2 = 64;
// An avcC box of this size or less holds no parameter set.
constexpr size_t least_avc_configuration = 14;
constexpr uint8_t sequence_parameter_set = 7;

uint64_t big_endian_64(const uint8_t* bytes)
{
    return uint64_t(big_endian_32(bytes)) << 32 | big_endian_32(bytes + 4);
}

// A sample rate stored as a 64-bit float, in whole hertz; a value no rate can have gives 0.
uint32_t whole_hertz(uint64_t bits)
{
    double rate = std::bit_cast<double>(bits);
    return rate >= 0 && rate < double(INT32_MAX) ? uint32_t(rate) : 0;
}

struct BoxHeader {
    uint32_t type;
    uint32_t header_size;
    uint64_t size; // the whole box, its header included
};

// The header at the start of `bytes` (of which `available` are at hand), in a container with
// `room` bytes left from there. A size of 0 runs to the container's end, one of 1 takes the 64-bit
// size that follows; a size smaller than its header ends the walk of that level (none).
std::optional<BoxHeader> box_header(const uint8_t* bytes, uint64_t available, uint64_t room)
{
    if (available < 8 || room < 8)
        return std::nullopt;
    BoxHeader header { big_endian_32(bytes + 4), 8, big_endian_32(bytes) };
    if (header.size == 1) {
        if (available < 16 || room < 16)
            return std::nullopt;
        header.size = big_endian_64(bytes + 8);
        header.header_size = 16;
    } else if (header.size == 0) {
        header.size = room;
    }
    if (header.size < header.header_size)
        return std::nullopt;
    return header;
}

// Calls `visit(type, body)` for each box inside `data`, in order; a box that runs past `data` ends
// the walk, and so does one that runs to its end.
template<typename Visit>
void for_each_box(Bytes data, Visit visit)
{
    size_t at = 0;
    while (auto header = box_header(data.data() + at, data.size() - at, data.size() - at)) {
        if (header->size > data.size() - at)
            return;
        visit(header->type, data.subspan(at + header->header_size, size_t(header->size) - header->header_size));
        at += size_t(header->size);
    }
}

// The body of the last child box of `type`, empty when there is none.
Bytes child_box(Bytes data, uint32_t type)
{
    Bytes found;
    for_each_box(data, [&](uint32_t child, Bytes body) {
        if (child == type)
            found = body;
    });
    return found;
}

// The entries of a table box (version and flags, a 32-bit count, then the entries) when they all
// lie inside it; none when they do not.
std::optional<Bytes> table_entries(Bytes body, size_t entry_size, size_t count_at = 4)
{
    if (body.size() < count_at + 4)
        return std::nullopt;
    uint64_t count = big_endian_32(body.data() + count_at);
    Bytes entries = body.subspan(count_at + 4);
    if (count > entries.size() / entry_size)
        return std::nullopt;
    return entries.first(size_t(count * entry_size));
}

// One descriptor of esds: its tag and its body; none when its length runs past `data`.
struct Descriptor {
    uint8_t tag;
    Bytes body;
    Bytes rest; // what follows the descriptor
};

std::optional<Descriptor> read_descriptor(Bytes data)
{
    if (data.empty())
        return std::nullopt;
    // The length takes up to four bytes of seven bits, each but the last with its high bit set.
    size_t at = 1;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        if (at == data.size())
            return std::nullopt;
        uint8_t byte = data[at++];
        length = length << 7 | (byte & 0x7F);
        if (!(byte & 0x80))
            break;
    }
    if (length > data.size() - at)
        return std::nullopt;
    return Descriptor { data[0], data.subspan(at, length), data.subspan(at + length) };
}

// The DecoderSpecificInfo inside the elementary stream descriptor of an esds box; empty when there
// is none.
Bytes decoder_specific_info(Bytes esds)
{
    constexpr uint8_t es_descriptor = 3, decoder_configuration = 4, decoder_specific = 5;
    // After the configuration's tag: object type, stream type, buffer size and two bit rates.
    constexpr size_t configuration_fields = 13;
    Bytes data = esds.size() > 4 ? esds.subspan(4) : Bytes();
    while (auto descriptor = read_descriptor(data)) {
        Bytes body = descriptor->body;
        if (descriptor->tag == es_descriptor) {
            // ES_ID and flags, then what the flags announce: a stream it depends on, a URL, an
            // OCR stream.
            if (body.size() < 3)
                return {};
            uint8_t flags = body[2];
            size_t skip = 3 + (flags & 0x80 ? 2 : 0);
            if (flags & 0x40)
                skip += body.size() > skip ? 1 + size_t(body[skip]) : body.size();
            skip += flags & 0x20 ? 2 : 0;
            if (skip > body.size())
                return {};
            data = body.subspan(skip);
        } else if (descriptor->tag == decoder_configuration) {
            if (body.size() < configuration_fields)
                return {};
            data = body.subspan(configuration_fields);
        } else if (descriptor->tag == decoder_specific) {
            return body;
        } else {
            data = descriptor->rest;
        }
    }
    return {};
}

// The first sequence and the first picture parameter set of an AVC configuration box, each with
// its own length checked against the box.
void read_avc_configuration(Bytes body, Bytes (&parameter_sets)[2])
{
    if (body.size() + 8 <= least_avc_configuration)
        return;
    size_t at = 5; // version, profile, compatibility, level, length size
    // Each list: a count (of 5 bits for the sequence sets, 8 for the picture sets), then each set
    // behind its 16-bit length.
    auto read_list = [&](uint8_t count_mask, Bytes& first) {
        if (at >= body.size())
            return false;
        int count = body[at++] & count_mask;
        for (int i = 0; i < count; ++i) {
            if (body.size() - at < 2)
                return false;
            size_t length = big_endian_16(body.data() + at);
            at += 2;
            if (length > body.size() - at)
                return false;
            if (i == 0)
                first = body.subspan(at, length);
            at += length;
        }
        return true;
    };
    if (read_list(0x1F, parameter_sets[0]))
        read_list(0xFF, parameter_sets[1]);
}

// The pixel aspect ratio of an AVC sample entry: from the first stored parameter set that is a
// sequence parameter set.
PixelAspect avc_aspect(const Bytes (&parameter_sets)[2])
{
    for (Bytes set : parameter_sets) {
        if (!set.empty() && (set[0] & 0x1F) == sequence_parameter_set)
            return ReadH264SpsAspect(set).aspect;
    }
    return {};
}

// The sum of every time-to-sample entry's count x delta: the end of the track's last sample in its
// timescale (held at the largest value rather than wrapping round).
uint64_t track_ticks(Bytes time_to_sample)
{
    uint64_t ticks = 0;
    for (size_t at = 0; at < time_to_sample.size(); at += 8) {
        uint64_t entry = uint64_t(big_endian_32(time_to_sample.data() + at)) * big_endian_32(time_to_sample.data() + at + 4);
        ticks = entry > UINT64_MAX - ticks ? UINT64_MAX : ticks + entry;
    }
    return ticks;
}

// `value` x `numerator` / `denominator`, held at the largest value; 0 without a denominator.
uint64_t scaled(uint64_t value, uint64_t numerator, uint64_t denominator)
{
    if (denominator == 0)
        return 0;
    unsigned __int128 result = static_cast<unsigned __int128>(value) * numerator / denominator;
    return result > UINT64_MAX ? UINT64_MAX : uint64_t(result);
}

// The microseconds from the track's start to the end of its last sample.
uint64_t track_microseconds(Bytes time_to_sample, uint32_t timescale)
{
    return scaled(track_ticks(time_to_sample), 1'000'000, timescale);
}

// Whether every sample counted by the size table has its place in the chunks that the
// sample-to-chunk runs describe: each run covers the chunks up to the next run's first chunk, the
// last one up to the last chunk of the offset table. Runs that hold more samples than the size
// table counts fail; when they hold fewer, the last run is repeated over further chunks, which
// needs samples in it.
bool samples_fit_chunks(Bytes sample_to_chunk, uint64_t chunk_count, uint64_t sample_count)
{
    uint64_t described = 0;
    uint32_t last_per_chunk = 0;
    for (size_t at = 0; at < sample_to_chunk.size(); at += 12) {
        uint64_t first_chunk = big_endian_32(sample_to_chunk.data() + at);
        uint64_t end_chunk = at + 12 < sample_to_chunk.size() ? big_endian_32(sample_to_chunk.data() + at + 12) : chunk_count + 1;
        uint64_t chunks = end_chunk > first_chunk ? end_chunk - first_chunk : 0;
        last_per_chunk = big_endian_32(sample_to_chunk.data() + at + 4);
        if (last_per_chunk != 0 && chunks > (sample_count - described) / last_per_chunk)
            return false;
        described += chunks * last_per_chunk;
    }
    return described == sample_count || last_per_chunk != 0;
}

uint64_t sample_bytes(uint32_t fixed_size, uint32_t count, Bytes sizes)
{
    if (fixed_size != 0)
        return uint64_t(fixed_size) * count;
    uint64_t total = 0;
    for (size_t at = 0; at < sizes.size(); at += 4)
        total += big_endian_32(sizes.data() + at);
    return total;
}

} // namespace

Mp4Parser::Mp4Parser(HANDLE file, uint64_t file_size)
    : m_file(file)
    , m_file_size(file_size)
{
}

HRESULT Mp4Parser::Parse(_tag_MEDIA_INFO& info, Mp4Brand brand)
{
    m_brand = brand;
    HRESULT result = read_top_level();
    if (FAILED(result))
        return result;
    // Every sample must have its place in a chunk: runs of chunks that hold more samples than the
    // size table counts mean tables that cannot be trusted.
    if (m_video_entry && !samples_fit_chunks(m_video.sample_to_chunk, m_video.chunk_count, m_video.sample_count)) {
        OutputDebugString(u"[ERROR] MP4Demux SetSampleOffset-VIDEO\n");
        return E_OUTOFMEMORY;
    }
    if (m_audio_entry && !samples_fit_chunks(m_sound.sample_to_chunk, m_sound.chunk_count, m_sound.sample_count)) {
        OutputDebugString(u"[ERROR] MP4Demux SetSampleOffset-AUDIO\n");
        return E_OUTOFMEMORY;
    }
    fill_record(info);
    return S_OK;
}

// Box by box from the file's start: the movie box is read whole, every other box stepped over.
HRESULT Mp4Parser::read_top_level()
{
    uint64_t at = 0;
    while (at < m_file_size) {
        uint8_t bytes[16];
        DWORD read = probe_read_at(m_file, at, bytes, sizeof bytes);
        auto header = box_header(bytes, read, m_file_size - at);
        if (!header)
            break;
        if (header->type == box_type("moov")) {
            HRESULT result = read_movie(at + header->header_size, header->size - header->header_size);
            if (FAILED(result))
                return result;
        }
        if (header->size >= m_file_size - at)
            break;
        at += header->size;
    }
    return S_OK;
}

HRESULT Mp4Parser::read_movie(uint64_t offset, uint64_t size)
{
    // A size the file cannot hold is refused before anything is allocated for it.
    if (size > m_file_size - offset || size > UINT32_MAX)
        return E_FAIL;
    std::unique_ptr<uint8_t[]> movie(new (std::nothrow) uint8_t[size]);
    if (!movie) {
        OutputDebugString(u"[ERROR] MP4 Parse memory alloc fail\n");
        return E_OUTOFMEMORY;
    }
    if (probe_read_at(m_file, offset, movie.get(), DWORD(size)) != size)
        return E_FAIL;
    Bytes body(movie.get(), size_t(size));
    m_movies.push_back(std::move(movie));
    for_each_box(body, [&](uint32_t type, Bytes track) {
        if (type == box_type("trak"))
            read_track(track);
    });
    return S_OK;
}

void Mp4Parser::read_track(Bytes track)
{
    if (m_tracks == max_tracks)
        return;
    ++m_tracks;
    // The handler and the media header decide how the tables are read, wherever they stand.
    Bytes media = child_box(track, box_type("mdia"));
    Bytes handler = child_box(media, box_type("hdlr"));
    Bytes media_header = child_box(media, box_type("mdhd"));
    const uint32_t handler_type = handler.size() >= 12 ? big_endian_32(handler.data() + 8) : 0;
    if (handler_type != box_type("vide") && handler_type != box_type("soun"))
        return;
    const TrackKind kind = handler_type == box_type("vide") ? TrackKind::Video : TrackKind::Sound;
    // Version 1 has 64-bit creation and modification times before the timescale.
    uint32_t timescale = 0;
    size_t timescale_at = !media_header.empty() && media_header[0] == 1 ? 20 : 12;
    if (media_header.size() >= timescale_at + 4)
        timescale = big_endian_32(media_header.data() + timescale_at);
    Bytes information = child_box(media, box_type("minf"));
    read_sample_table(child_box(information, box_type("stbl")), kind, timescale);
}

void Mp4Parser::read_sample_table(Bytes table, TrackKind kind, uint32_t timescale)
{
    SampleTables& tables = kind == TrackKind::Video ? m_video : m_sound;
    for_each_box(table, [&](uint32_t type, Bytes body) {
        if (type == box_type("stsd")) {
            // An audio file's video track (a cover picture, say) gives no picture.
            if (kind == TrackKind::Sound || m_brand != Mp4Brand::M4a)
                read_descriptions(body, kind);
        } else if (type == box_type("stts")) {
            if (auto entries = table_entries(body, 8)) {
                tables.time_to_sample = *entries;
                tables.timescale = timescale;
            }
        } else if (type == box_type("stsc")) {
            if (auto entries = table_entries(body, 12))
                tables.sample_to_chunk = *entries;
        } else if (type == box_type("stsz")) {
            if (body.size() < 12)
                return;
            uint32_t fixed_size = big_endian_32(body.data() + 4);
            std::optional<Bytes> sizes = fixed_size ? Bytes() : table_entries(body, 4, 8);
            if (!sizes)
                return;
            tables.fixed_sample_size = fixed_size;
            tables.sample_count = big_endian_32(body.data() + 8);
            tables.sample_sizes = *sizes;
        } else if (type == box_type("stco") || type == box_type("co64")) {
            if (auto entries = table_entries(body, type == box_type("stco") ? 4 : 8))
                tables.chunk_count = entries->size() / (type == box_type("stco") ? 4 : 8);
        }
    });
}

void Mp4Parser::read_descriptions(Bytes descriptions, TrackKind kind)
{
    if (descriptions.size() < 8)
        return;
    // Sound entries of versions 1 and 2 have QuickTime's layouts in a description box of version 0;
    // in one of version 1 they are ISO's later entry, laid out as version 0.
    const bool quicktime_layouts = descriptions[0] == 0;
    uint32_t count = big_endian_32(descriptions.data() + 4);
    for_each_box(descriptions.subspan(8), [&](uint32_t type, Bytes entry) {
        if (count == 0)
            return;
        --count;
        if (type == box_type("mp4s"))
            OutputDebugString(u"MPEG Sample Entry is not supported\n");
        if (kind == TrackKind::Video)
            read_video_entry(type, entry);
        else
            read_audio_entry(type, entry, quicktime_layouts);
    });
}

void Mp4Parser::read_video_entry(uint32_t type, Bytes entry)
{
    if (entry.size() < visual_entry_size)
        return;
    VideoEntry video;
    video.width = big_endian_16(entry.data() + 24);
    video.height = big_endian_16(entry.data() + 26);
    Bytes children = entry.subspan(visual_entry_size);
    if (type == box_type("avc1")) {
        video.avc = true;
        read_avc_configuration(child_box(children, box_type("avcC")), video.parameter_sets);
    } else if (type == box_type("mp4v")) {
        video.decoder_info = decoder_specific_info(child_box(children, box_type("esds")));
    }
    m_video_entry = video;
}

void Mp4Parser::read_audio_entry(uint32_t type, Bytes entry, bool quicktime_layouts)
{
    if (entry.size() < audio_entry_size)
        return;
    const uint32_t version = quicktime_layouts ? big_endian_16(entry.data() + 8) : 0;
    const size_t fixed_size = version == 1 ? audio_entry_size_v1 : version == 2 ? audio_entry_size_v2
                                                                                : audio_entry_size;
    if (entry.size() < fixed_size)
        return;
    const Bytes children = entry.subspan(fixed_size);
    AudioEntry audio;
    // An MPEG-4 audio entry counts only with its elementary stream descriptor, which QuickTime
    // writers put inside a `wave` box.
    if (type == box_type("mp4a") && child_box(children, box_type("esds")).empty()
        && child_box(child_box(children, box_type("wave")), box_type("esds")).empty()) {
        m_audio_entry = audio;
        return;
    }
    uint32_t channels = big_endian_16(entry.data() + 16);
    audio.sample_size = big_endian_16(entry.data() + 18);
    audio.sample_rate = big_endian_16(entry.data() + 24); // the integer part of 16.16
    if (version == 2) {
        // The 16-bit fields hold fixed placeholders; the real values follow them. The bits per
        // channel are given only for uncompressed sound.
        audio.sample_rate = whole_hertz(big_endian_64(entry.data() + 32));
        channels = big_endian_32(entry.data() + 40);
        if (uint32_t bits = big_endian_32(entry.data() + 48))
            audio.sample_size = bits;
    } else if (!quicktime_layouts) {
        // A rate of 64 kHz or more stands in a sampling-rate box.
        Bytes rate = child_box(children, box_type("srat"));
        if (rate.size() >= 8)
            audio.sample_rate = big_endian_32(rate.data() + 4);
    }
    audio.channels = std::min(channels, 2u);
    m_audio_entry = audio;
}

void Mp4Parser::fill_record(_tag_MEDIA_INFO& info) const
{
    const uint64_t video_microseconds = track_microseconds(m_video.time_to_sample, m_video.timescale);
    const uint64_t sound_microseconds = track_microseconds(m_sound.time_to_sample, m_sound.timescale);
    const uint64_t seconds = std::max(video_microseconds, sound_microseconds) / 1'000'000;

    info.video_fourcc = 0;
    info.width = info.height = 0;
    info.aspect_x = info.aspect_y = 0;
    if (m_video_entry) {
        PixelAspect aspect = m_video_entry->avc ? avc_aspect(m_video_entry->parameter_sets)
                                                : ReadMpeg4VisualAspect(m_video_entry->decoder_info);
        info.video_fourcc = m_video_entry->avc ? box_type("AVC1") : box_type("MP4V");
        info.width = int32_t(m_video_entry->width);
        info.height = int32_t(m_video_entry->height);
        info.aspect_x = aspect.x;
        info.aspect_y = aspect.y;
    }
    // The frame period is the video's own: a longer sound track must not stretch it.
    info.frame_period = m_video.sample_count ? record_number(video_microseconds / m_video.sample_count) : 0;
    const uint64_t video_bytes = sample_bytes(m_video.fixed_sample_size, m_video.sample_count, m_video.sample_sizes);
    info.video_bit_rate = seconds ? record_number(scaled(video_bytes, 8, seconds)) : 0;

    const AudioEntry audio = m_audio_entry.value_or(AudioEntry {});
    info.audio_tag = AUDIO_TAG_AAC;
    info.channels = int32_t(audio.channels);
    info.sample_rate = int32_t(audio.sample_rate);
    info.audio_bit_rate = int32_t(audio.sample_size); // the sample size in bits stands in this field
    info.duration = record_number(seconds);
    info.status = S_OK;
    info.format = MEDIA_MP4;
}
