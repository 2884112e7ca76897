/*
 * Reads an ASF header object into a media record. Parse loads the whole header, walk_objects steps
 * through its objects, and read_object sends each known GUID to its reader. The readers collect
 * the duration, the lowest-numbered audio and video streams, per-stream rates from the header
 * extension, and tag texts, all into member state. Tags go first into the private m_tags record,
 * and store_result copies everything into the caller's record only after the walk. That way it is
 * known whether video exists, which suppresses tags, whatever order the objects came in.
 */
#include "player/asf/AsfHeaderParser.h"

#include "player/ProbeFile.h"
#include "player/TagText.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

// The GUIDs are written as text and turned at compile time by asf_guid into the byte order the
// file stores.
constexpr AsfGuid file_properties_object = asf_guid("8CABDCA1-A947-11CF-8EE4-00C00C205365");
constexpr AsfGuid stream_properties_object = asf_guid("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
constexpr AsfGuid content_description_object = asf_guid("75B22633-668E-11CF-A6D9-00AA0062CE6C");
constexpr AsfGuid extended_content_description_object = asf_guid("D2D0A440-E307-11D2-97F0-00A0C95EA850");
constexpr AsfGuid header_extension_object = asf_guid("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
constexpr AsfGuid extended_stream_properties_object = asf_guid("14E6A5CB-C672-4332-8399-A96952065B5A");
constexpr AsfGuid audio_media = asf_guid("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
constexpr AsfGuid video_media = asf_guid("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B");

using Bytes = std::span<const uint8_t>;

// Every object starts with its GUID and its 64-bit size, which counts these 24 bytes.
constexpr size_t object_header_size = 24;
// The header object's own fields: GUID, size, the number of objects and two reserved bytes.
constexpr size_t header_fields_size = 30;
// Header extension: reserved GUID, reserved 16-bit field, then the size of the objects inside.
constexpr size_t header_extension_fields_size = 22;
// The readers take the bit rate at 16, the stream number at 48 and the time per frame at 52 to 59,
// so 60 bytes must be present.
constexpr size_t extended_stream_properties_size = 60; // up to the average time per frame
// Stream properties: stream type, error correction type, time offset, the two data lengths, flags
// and 32 reserved bits; the type-specific data follows.
constexpr size_t stream_properties_fields_size = 54;
// The fixed part of a WAVEFORMATEX; only its first 12 bytes are read: codec id, channels, sample
// rate and bytes per second.
constexpr size_t wave_format_size = 18;
// Video type-specific data: encoded width and height, a flags byte and the format data size.
constexpr size_t video_fields_size = 11;
// A BITMAPINFOHEADER: width at 4, height at 8 and compression at 16, the last read big-endian so
// that its characters keep their reading order.
constexpr size_t bitmap_info_header_size = 40;
// Five 16-bit byte lengths; only the first two, title and author, are used.
constexpr size_t content_description_fields_size = 10;
// Names of this length or more are none of the four that are read.
constexpr size_t longest_descriptor_name = 31;

// Descriptor value types; descriptors of any other type are skipped.
constexpr uint16_t descriptor_string = 0;
constexpr uint16_t descriptor_dword = 3;
constexpr uint16_t descriptor_qword = 4;
constexpr uint16_t descriptor_word = 5;

constexpr uint64_t units_per_second = 10'000'000; // 100-ns units
constexpr uint64_t units_per_microsecond = 10;

uint64_t little_endian_64(const uint8_t* bytes)
{
    return uint64_t(little_endian_32(bytes + 4)) << 32 | little_endian_32(bytes);
}

// Compares 16 bytes; each caller passes a span of exactly 16 bytes taken from an object's start.
bool is(Bytes guid, const AsfGuid& expected)
{
    return std::equal(expected.begin(), expected.end(), guid.begin());
}

// Takes the next `count` bytes of `rest` into `part`; false, taking nothing, when fewer remain.
bool take(Bytes& rest, size_t count, Bytes& part)
{
    // Leaving `rest` untouched on failure lets the callers stop without a partial step.
    if (count > rest.size())
        return false;
    part = rest.first(count);
    rest = rest.subspan(count);
    return true;
}

// Calls `read(guid, data)` for each whole object in `objects`, at most `most` of them; an object
// whose size is below its header or beyond the run ends the walk, since the next cannot be found.
template<typename Read>
void walk_objects(Bytes objects, uint64_t most, Read read)
{
    // `most` is the header's object count, so bytes after the counted objects are not walked; for
    // example, a count of 2 with three objects present reads two.
    for (uint64_t i = 0; i < most && objects.size() >= object_header_size; ++i) {
        const uint64_t size = little_endian_64(objects.data() + 16);
        // A size below 24 would not move past the header (a size of 0 would loop forever), and a
        // size past the run would read outside it.
        if (size < object_header_size || size > objects.size())
            return;
        read(objects.first(16), objects.subspan(object_header_size, size - object_header_size));
        objects = objects.subspan(size);
    }
}

// Whether a descriptor name (UTF-16, its zero counted or not) is `key` exactly.
bool name_is(Bytes name, std::u16string_view key)
{
    // Lengths are in bytes, two per character. For "WM/Genre" (8 characters) key_end is 16; a
    // 16-byte name matches, an 18-byte name matches when its last unit is zero, and "WM/GenreX"
    // fails because its unit at 16 is not zero.
    const size_t key_end = 2 * key.size();
    if (name.size() < key_end)
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        if (little_endian_16(name.data() + 2 * i) != key[i])
            return false;
    }
    return name.size() == key_end || (name.size() >= key_end + 2 && little_endian_16(name.data() + key_end) == 0);
}

// Whether UTF-16 bytes hold at least one character before their zero.
bool has_text(Bytes text)
{
    // An empty field, or one that starts with its zero, counts as no text, so it leaves any text
    // stored before it.
    return text.size() >= 2 && little_endian_16(text.data()) != 0;
}

std::u16string decimal_text(uint32_t number)
{
    // The digits are ASCII, so widening each char to char16_t gives the same characters.
    std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

AsfHeaderParser::AsfHeaderParser(HANDLE file, uint64_t file_size)
    : m_file(file)
    , m_file_size(file_size)
{
}

HRESULT AsfHeaderParser::Parse(_tag_MEDIA_INFO& info, uint32_t header_size)
{
    // A size below 30 cannot hold the header's own fields, and one above the file size cannot be
    // read whole.
    if (header_size > m_file_size || header_size < header_fields_size)
        return E_FAIL;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[header_size]);
    if (!buffer)
        return E_OUTOFMEMORY;
    if (probe_read_at(m_file, 0, buffer.get(), header_size) != header_size)
        return E_FAIL;

    const Bytes header(buffer.get(), header_size);
    // The objects start after the header's 30 bytes of fields; the object count at offset 24 caps
    // the walk.
    walk_objects(header.subspan(header_fields_size), little_endian_32(header.data() + 24),
        [this](Bytes guid, Bytes data) { read_object(guid, data); });
    // The result is stored even when no object was recognized, giving status S_OK with zero
    // duration.
    store_result(info);
    return S_OK;
}

void AsfHeaderParser::read_object(Bytes guid, Bytes data)
{
    if (is(guid, file_properties_object))
        read_file_properties(data);
    else if (is(guid, header_extension_object))
        read_header_extension(data);
    else if (is(guid, stream_properties_object))
        read_stream_properties(data);
    else if (is(guid, content_description_object))
        read_content_description(data);
    else if (is(guid, extended_content_description_object))
        read_extended_content_description(data);
}

void AsfHeaderParser::read_file_properties(Bytes data)
{
    // File id, file size, creation date and data packet count come before the play duration,
    // which includes the preroll.
    constexpr size_t play_duration_at = 40;
    if (data.size() < play_duration_at + 8)
        return;
    // The duration is in 100-ns units, so 1,800,000,000 gives 180 seconds; record_number holds it
    // at INT32_MAX.
    m_duration = record_number(little_endian_64(data.data() + play_duration_at) / units_per_second);
}

void AsfHeaderParser::read_header_extension(Bytes data)
{
    // The 22 bytes are a reserved GUID, a 16-bit reserved field and, at 18, the 32-bit size of the
    // inner objects.
    if (data.size() < header_extension_fields_size)
        return;
    const uint32_t objects_size = little_endian_32(data.data() + 18);
    Bytes objects = data.subspan(header_extension_fields_size);
    // A size below one object header holds no object, and one past the remaining bytes skips the
    // whole extension.
    if (objects_size < object_header_size || objects_size > objects.size())
        return;
    // Inside the extension there is no object count, so the walk runs to the end of
    // `objects_size`.
    walk_objects(objects.first(objects_size), UINT64_MAX, [this](Bytes guid, Bytes inner) {
        if (is(guid, extended_stream_properties_object))
            read_extended_stream_properties(inner);
    });
}

void AsfHeaderParser::read_extended_stream_properties(Bytes data)
{
    if (data.size() < extended_stream_properties_size)
        return;
    const uint16_t stream = uint16_t(little_endian_16(data.data() + 48));
    // m_rates has no_stream entries, so a stream number of 128 or more has no place and is
    // ignored.
    if (stream >= no_stream)
        return;
    // A later object for the same stream replaces the rates of an earlier one.
    m_rates[stream] = { little_endian_64(data.data() + 52), little_endian_32(data.data() + 16) };
}

void AsfHeaderParser::read_stream_properties(Bytes data)
{
    if (data.size() < stream_properties_fields_size)
        return;
    const Bytes type = data.first(16);
    // The type-specific length sits at 40, after the two 16-byte type GUIDs and the 8-byte time
    // offset; the stream number is the low 7 bits of the flags at 48, so it is always below 128.
    const uint32_t type_specific_size = little_endian_32(data.data() + 40);
    const uint8_t stream = uint8_t(little_endian_16(data.data() + 48) & 0x7F);
    const Bytes rest = data.subspan(stream_properties_fields_size);
    // The type-specific data must lie inside this object, or the stream is skipped.
    if (type_specific_size > rest.size())
        return;
    const Bytes format = rest.first(type_specific_size);

    // Comparing with the stored stream number keeps the lowest-numbered stream whatever the order;
    // the initial no_stream lets the first stream in. Streams 2 then 1 end with 1; streams 1 then
    // 2 keep 1.
    if (is(type, audio_media) && stream < m_audio.stream) {
        if (format.size() < wave_format_size)
            return;
        m_audio = { stream, uint16_t(little_endian_16(format.data())), uint16_t(little_endian_16(format.data() + 2)),
            little_endian_32(format.data() + 4), little_endian_32(format.data() + 8) };
    } else if (is(type, video_media) && stream < m_video.stream) {
        if (format.size() < video_fields_size)
            return;
        // The format data size is the 16-bit field at 9, after the 4-byte width, the 4-byte height
        // and the flags byte.
        const uint32_t format_data_size = little_endian_16(format.data() + 9);
        // The bitmap header must be whole and lie inside the type-specific data; the subtraction
        // cannot wrap because the size was checked to be at least 11.
        if (format_data_size < bitmap_info_header_size || format_data_size > format.size() - video_fields_size)
            return;
        const uint8_t* bitmap = format.data() + video_fields_size;
        // picture_side turns the negative height of a top-down bitmap into a row count.
        m_video = { stream, picture_side(little_endian_32(bitmap + 4)), picture_side(little_endian_32(bitmap + 8)),
            big_endian_32(bitmap + 16) };
    }
}

void AsfHeaderParser::read_content_description(Bytes data)
{
    if (data.size() < content_description_fields_size)
        return;
    const uint32_t title_size = little_endian_16(data.data());
    const uint32_t author_size = little_endian_16(data.data() + 2);
    Bytes texts = data.subspan(content_description_fields_size);
    Bytes title, author;
    if (!take(texts, title_size, title))
        return;
    // The title is stored before the author's length is checked, so it is kept even when the
    // author runs past the data.
    store_text(TAG_TITLE, title);
    if (!take(texts, author_size, author))
        return;
    // Only an author with text marks the artist as given; an empty author leaves "WM/AlbumArtist"
    // free to fill it.
    if (store_text(TAG_ARTIST, author))
        m_author_given = true;
}

void AsfHeaderParser::read_extended_content_description(Bytes data)
{
    Bytes count_field, rest = data;
    if (!take(rest, 2, count_field))
        return;
    // Each descriptor is a name length, the name, a value type, a value length and the value; one
    // that runs past the data ends the loop, and the descriptors already read stay stored.
    for (uint32_t i = little_endian_16(count_field.data()); i > 0; --i) {
        Bytes name_size, name, type_and_size, value;
        if (!take(rest, 2, name_size) || !take(rest, little_endian_16(name_size.data()), name)
            || !take(rest, 4, type_and_size) || !take(rest, little_endian_16(type_and_size.data() + 2), value))
            return;
        // Longer names are skipped without comparing. "WM/AlbumArtist" with its zero is 30 bytes,
        // within the limit.
        if (name.size() <= longest_descriptor_name)
            read_descriptor(name, uint16_t(little_endian_16(type_and_size.data())), value);
    }
}

void AsfHeaderParser::read_descriptor(Bytes name, uint16_t type, Bytes value)
{
    // A track number is taken as text, or as a number whose value size fits its type; any other
    // size is ignored.
    if (name_is(name, u"WM/TrackNumber")) {
        if (type == descriptor_string)
            store_text(TAG_TRACK, value);
        else if (type == descriptor_dword && value.size() == 4)
            store_tag_slot(m_tags, TAG_TRACK, decimal_text(little_endian_32(value.data())));
        else if (type == descriptor_qword && value.size() == 8)
            store_tag_slot(m_tags, TAG_TRACK, decimal_text(little_endian_32(value.data())));
        else if (type == descriptor_word && value.size() == 2)
            store_tag_slot(m_tags, TAG_TRACK, decimal_text(little_endian_16(value.data())));
        return;
    }
    // The remaining fields are read only as text.
    if (type != descriptor_string)
        return;
    if (name_is(name, u"WM/AlbumArtist")) {
        // An author from the content description wins whichever object comes first: when it comes
        // later, its store_text replaces the album artist.
        if (!m_author_given)
            store_text(TAG_ARTIST, value);
    } else if (name_is(name, u"WM/AlbumTitle")) {
        store_text(TAG_ALBUM, value);
    } else if (name_is(name, u"WM/Genre")) {
        store_text(TAG_GENRE, value);
    }
}

bool AsfHeaderParser::store_text(MediaTagSlot slot, Bytes text)
{
    if (!has_text(text))
        return false;
    store_tag_utf16(m_tags, slot, text.data(), text.size(), false);
    return true;
}

void AsfHeaderParser::store_result(_tag_MEDIA_INFO& info) const
{
    // Status and format are stored whenever the header was read, even if no stream was found.
    info.status = S_OK;
    info.format = MEDIA_ASF;
    info.duration = m_duration;
    // The audio fields are written only for an audio stream with a nonzero codec id; otherwise the
    // record keeps the values it had.
    if (m_audio.codec_id != 0) {
        info.audio_tag = m_audio.codec_id;
        info.channels = m_audio.channels;
        // The product is formed in 64 bits: 0x20000000 bytes a second gives 2^32 bits, held at
        // INT32_MAX.
        info.audio_bit_rate = record_number(uint64_t(m_audio.bytes_per_second) * 8);
        info.sample_rate = record_number(m_audio.samples_per_second);
    }
    // The fourcc is cleared first, so a file without video reports 0.
    info.video_fourcc = 0;
    if (m_video.compression != 0) {
        // The entry is indexed by the video stream number, which is below 128; its rates are zero
        // when no extended stream properties named that stream.
        const StreamRates& rates = m_rates[m_video.stream];
        info.video_fourcc = m_video.compression;
        info.width = m_video.width;
        info.height = m_video.height;
        // 100-ns units to microseconds: 333,667 gives 33,366.
        info.frame_period = record_number(rates.time_per_frame / units_per_microsecond);
        info.video_bit_rate = record_number(rates.bit_rate);
        return; // files with video get no tags
    }
    // Only slots that were found are copied; the record's other slots are left as they were.
    for (int slot = 0; slot < TAG_SLOTS; ++slot) {
        if (m_tags.tag_present[slot]) {
            std::copy(std::begin(m_tags.tags[slot]), std::end(m_tags.tags[slot]), info.tags[slot]);
            info.tag_present[slot] = 1;
        }
    }
}
