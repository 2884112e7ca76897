/*
 * Tests the ASF header probe in two ways: on ASF files built byte by byte here, and on real
 * encoded files read beside reference values. The builders nest each body in a 24-byte object
 * header, and asf_file puts them in a 30-byte header object padded out to 512 bytes. Each test
 * passes those bytes to probe_bytes and checks the _tag_MEDIA_INFO it returns. Damaged copies are
 * made by overwriting fields at fixed offsets, so those offsets depend on the field order these
 * builders write. The encoded-file tests also check that cut or flipped copies still leave a whole
 * record.
 */
#include "player/asf/AsfProbe.h"

#include "player/MediaInformation.h"
#include "player/ProbeFile.h"
#include "player/tests/MediaFixtures.h"
#include "player/tests/PlayerTest.h"

#include "platform/include/storage/CodePageApi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace player_test;

namespace {

// The GUIDs as files store them: the first three fields little-endian, the last eight bytes in order.
const Bytes header_object("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const Bytes file_properties_object("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65", 16);
const Bytes stream_properties_object("\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65", 16);
const Bytes content_description_object("\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const Bytes extended_content_object("\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50", 16);
const Bytes header_extension_object("\xB5\x03\xBF\x5F\x2E\xA9\xCF\x11\x8E\xE3\x00\xC0\x0C\x20\x53\x65", 16);
const Bytes extended_stream_object("\xCB\xA5\xE6\x14\x72\xC6\x32\x43\x83\x99\xA9\x69\x52\x06\x5B\x5A", 16);
const Bytes audio_media("\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16);
const Bytes video_media("\xC0\xEF\x19\xBC\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16);
// The walk tests use it as a filler object; only its size field matters there.
const Bytes padding_object("\x74\xD4\x06\x18\xDF\xCA\x09\x45\xA4\xBA\x9A\xAB\xCB\x96\xAA\xE8", 16);

// Low 32 bits first, then the high 32 bits, so the high half of an 8-byte size sits 4 bytes after
// its low half. The claim test overwrites that high half at offset 20.
Bytes le64(uint64_t value)
{
    return le32(uint32_t(value)) + le32(uint32_t(value >> 32));
}

// Concatenates in order; an empty list gives empty Bytes, which header_extension({}) relies on for
// an extension with no inner objects.
Bytes join(const std::vector<Bytes>& parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all += part;
    return all;
}

// The size counts the 16-byte GUID and the 8-byte size field as well as the body. A body of 8
// bytes gives 32, and offset 16 of any built object is this size.
Bytes object(const Bytes& guid, const Bytes& body)
{
    return guid + le64(24 + body.size()) + body;
}

// A file: the header object holding the objects, then data up to 512 bytes.
Bytes asf_file(const std::vector<Bytes>& objects)
{
    Bytes body = join(objects);
    // 30 is the header object's own fields: GUID 16, size 8, object count 4 and the two reserved
    // bytes. The count is the number of objects passed, so two objects of 100 bytes give a size of
    // 230 and a count of 2. Size, count and the first object sit at offsets 16, 24 and 30.
    return padded(header_object + le64(30 + body.size()) + le32(uint32_t(objects.size())) + "\x01\x02" + body, 512);
}

// UTF-16LE with its zero, as ASF texts are stored.
Bytes utf16(std::u16string_view text)
{
    // Each UTF-16 unit goes in as two little-endian bytes. u"Grüße" gives 5 units plus the zero,
    // 12 bytes. An empty text still gives the 2-byte zero, unlike passing "" directly.
    Bytes bytes;
    for (char16_t unit : text)
        bytes += le16(unit);
    return bytes + le16(0);
}

// Play duration in 100-ns units; the preroll of 3.1 s is part of it.
Bytes file_properties(uint64_t play_duration)
{
    // After the 16-byte file ID come file size, creation date, packet count, play duration, send
    // duration, preroll in ms, flags, two packet sizes and the maximum bit rate. 35'000'000 units
    // are 3.5 s, which the claim test expects cut to 3.
    return object(file_properties_object,
        Bytes(16, '\x11') + le64(1000) + le64(0) + le64(3) + le64(play_duration) + le64(play_duration / 2) + le64(3100)
            + le32(2) + le32(3200) + le32(3200) + le32(128000));
}

Bytes stream_properties(const Bytes& type, uint16_t number, const Bytes& type_specific)
{
    // Stream type, error correction type, time offset, the type-specific and error-correction
    // lengths, flags carrying the stream number, and 4 reserved bytes come before the
    // type-specific data. Its length field sits at body offset 40, the field audio_beyond
    // overwrites.
    return object(stream_properties_object,
        type + Bytes(16, '\x22') + le64(0) + le32(uint32_t(type_specific.size())) + le32(0) + le16(number) + le32(0) + type_specific);
}

Bytes wave_format(uint16_t codec, uint16_t channels, uint32_t rate, uint32_t bytes_per_second)
{
    // An 18-byte WAVEFORMATEX: tag, channels, rate, average bytes per second, then block align,
    // bits per sample and an extra size of 0. The tests expect the audio bit rate to be eight
    // times bytes_per_second: 16000 gives 128000 and 4000 gives 32000.
    return le16(codec) + le16(channels) + le32(rate) + le32(bytes_per_second) + le16(4096) + le16(16) + le16(0);
}

Bytes audio_stream(uint16_t number, uint16_t codec, uint16_t channels, uint32_t rate, uint32_t bytes_per_second)
{
    return stream_properties(audio_media, number, wave_format(codec, channels, rate, bytes_per_second));
}

// Encoded size, flags and format data size, then the BITMAPINFOHEADER.
Bytes video_format(const Bytes& fourcc, uint32_t width, uint32_t height, uint16_t format_size = 40)
{
    // The bitmap header is 40 bytes: its own size, width, height, planes, bit count, compression
    // fourcc, image size and 16 zero bytes. The height goes in as given, so uint32_t(-240) stores
    // a top-down picture.
    Bytes bitmap = le32(40) + le32(width) + le32(height) + le16(1) + le16(24) + fourcc + le32(width * height * 3) + Bytes(16, '\0');
    // format_size is written independently of the 40 bytes that follow. 41 therefore claims more
    // than is present, and 39 claims fewer than the header's own fields.
    return le32(width) + le32(height) + '\x02' + le16(format_size) + bitmap;
}

Bytes video_stream(uint16_t number, const Bytes& fourcc, uint32_t width, uint32_t height)
{
    // Puts the video format in a stream properties object whose type GUID is video_media.
    return stream_properties(video_media, number, video_format(fourcc, width, height));
}

// The extended stream properties of a stream: data bit rate and average time per frame (100 ns).
Bytes extended_stream(uint16_t number, uint32_t bit_rate, uint64_t time_per_frame)
{
    // The body is 64 bytes, 88 with its object header, which extension_beyond relies on. It holds
    // start and end time, the data bit rate, 24 zero bytes, flags, stream number, language index,
    // average time per frame and two counts. The zero bytes cover the buffer and alternate fields
    // and the maximum object size. 400'000 units per frame give a frame_period of 40000.
    return object(extended_stream_object,
        le64(0) + le64(0) + le32(bit_rate) + Bytes(24, '\0') + le32(0) + le16(number) + le16(0) + le64(time_per_frame) + le16(0) + le16(0));
}

Bytes header_extension(const std::vector<Bytes>& objects)
{
    Bytes inner = join(objects);
    // A 16-byte reserved GUID and a 2-byte reserved field come before the inner objects' 4-byte
    // size. That puts the size at offset 24 + 18 of the whole object.
    return object(header_extension_object, Bytes(16, '\x33') + le16(6) + le32(uint32_t(inner.size())) + inner);
}

Bytes content_description(const Bytes& title, const Bytes& author)
{
    return object(content_description_object,
        le16(uint32_t(title.size())) + le16(uint32_t(author.size())) + le16(0) + le16(0) + le16(0) + title + author);
}

// The value types a descriptor can carry. Only string, dword, word and qword values become a track
// number; bool_value shows a type the probe refuses.
constexpr uint16_t string_value = 0, bool_value = 2, dword_value = 3, qword_value = 4, word_value = 5;

Bytes descriptor(const Bytes& name, uint16_t type, const Bytes& value)
{
    // Name length, name, value type, value length, value, with both lengths in bytes.
    // u"WM/AlbumTitle" with its zero is 13 units plus 1, so its length is 28.
    return le16(uint32_t(name.size())) + name + le16(type) + le16(uint32_t(value.size())) + value;
}

Bytes text_descriptor(std::u16string_view name, std::u16string_view value)
{
    return descriptor(utf16(name), string_value, utf16(value));
}

Bytes extended_content(const std::vector<Bytes>& descriptors)
{
    // The descriptor count is the first body field, at offset 24 of the object. The first
    // descriptor's name length therefore sits at offset 26.
    return object(extended_content_object, le16(uint32_t(descriptors.size())) + join(descriptors));
}

Bytes fourcc_text(uint32_t fourcc)
{
    // Turns the record's fourcc back into four characters, highest byte first, so it compares with
    // the text the stream was built from.
    return { char(fourcc >> 24), char(fourcc >> 16), char(fourcc >> 8), char(fourcc) };
}

std::u16string slot_text(const _tag_MEDIA_INFO& info, MediaTagSlot slot)
{
    return info.tags[slot];
}

// The video information record of a film in the flash disk's root, as a caller fills it.
_tag_VIDEO_INFO video_in_flash(std::u16string_view name)
{
    // Zero-initialising the record leaves each copied path ended by a zero, as long as the text is
    // shorter than its array.
    _tag_VIDEO_INFO video {};
    std::u16string_view folder = u"\\NAND\\";
    std::copy(folder.begin(), folder.end(), video.folder);
    std::copy(name.begin(), name.end(), video.file_name);
    return video;
}

// What a probe must leave, whatever the bytes: a status it may give, and texts ended in their slots.
void expect_whole_record(const _tag_MEDIA_INFO& info)
{
    // 1 is the status expected for every file the probe gives no result for; with it the format
    // must be MEDIA_NONE.
    EXPECT_TRUE(info.status == S_OK || info.status == 1) << info.status;
    EXPECT_EQ(info.format, info.status == S_OK ? MEDIA_ASF : MEDIA_NONE);
    // A text cut at the slot's size still ends in a zero, so reading a slot never runs past it.
    for (const auto& text : info.tags)
        EXPECT_EQ(text[MEDIA_TAG_CHARS - 1], 0);
    EXPECT_GE(info.duration, 0);
    EXPECT_GE(info.width, 0);
    EXPECT_GE(info.height, 0);
    EXPECT_GE(info.frame_period, 0);
}

using AsfProbe = PlayerTest;

// --- Claiming ----------------------------------------------------------------------------------

// A claimed file whose header cannot be read gives no result. Whether the probe claimed is its own
// answer: the image probe records the size of every file it sees.
TEST_F(AsfProbe, ClaimsFilesThatStartWithTheHeaderObject)
{
    // 35'000'000 units are 3.5 s, so a probe that reads the header gives a duration of 3.
    const Bytes wma = asf_file({ file_properties(35'000'000), audio_stream(1, 0x161, 2, 44100, 16000) });
    Bytes text_order_guid = wma;
    // The first GUID field in the order its text is written rather than as files store it. The
    // probe must not claim this file.
    text_order_guid.replace(0, 4, "\x75\xB2\x26\x30");
    Bytes larger_than_file = wma;
    // One byte beyond the 512-byte padded file.
    larger_than_file.replace(16, 8, le64(513));
    Bytes size_with_high_part = wma;
    // Offset 20 is the high half of the header's 8-byte size. Setting it to 1 still gives S_OK, so
    // only the low half is used.
    size_with_high_part.replace(20, 4, le32(1));
    Bytes below_own_fields = wma;
    // One below the 30 bytes of the header object's own fields.
    below_own_fields.replace(16, 8, le64(29));
    struct Case {
        const char* name;
        Bytes file;
        bool claimed;
        HRESULT status;
    } cases[] = {
        { "header object", wma, true, S_OK },
        { "255 bytes", wma.substr(0, 255), false, 1 },
        { "GUID in its text's byte order", text_order_guid, false, 1 },
        { "header larger than the file", larger_than_file, true, 1 },
        { "only the low 32 bits of the size count", size_with_high_part, true, S_OK },
        { "header smaller than its own fields", below_own_fields, true, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The status comes from probe_bytes. ProbeAsf is then called alone on a fresh record, so
        // its claim (1 or 0) is seen apart from the status.
        _tag_MEDIA_INFO info = probe_bytes(c.file);
        HANDLE file = CreateFile(u"\\NAND\\probe.media", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        _tag_MEDIA_INFO alone = new_media_info();
        EXPECT_EQ(ProbeAsf(alone, file), c.claimed ? 1 : 0);
        CloseHandle(file);
        // The file size is filled only when the probe claims the file; an unclaimed file leaves it
        // 0.
        EXPECT_EQ(alone.file_size, c.claimed ? int64_t(c.file.size()) : 0);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.format, c.status == S_OK ? MEDIA_ASF : MEDIA_NONE);
        EXPECT_EQ(info.duration, c.status == S_OK ? 3 : 0);
    }
}

// --- Audio files ---------------------------------------------------------------------------------

TEST_F(AsfProbe, AudioFileGivesItsFormatDurationAndTags)
{
    _tag_MEDIA_INFO info = probe_bytes(asf_file({
        file_properties(599'999'999), // 59.9 s
        audio_stream(1, 0x161, 2, 44100, 16000),
        content_description(utf16(u"Grüße"), utf16(u"東京 Quartet")),
        extended_content({ text_descriptor(u"WM/AlbumTitle", u"Album"), text_descriptor(u"WM/Genre", u"Chamber"),
            text_descriptor(u"WM/TrackNumber", u"3/12"), text_descriptor(u"WM/Composer", u"not read") }),
    }));
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.format, MEDIA_ASF);
    // 599'999'999 units are 59.9999999 s, cut to 59.
    EXPECT_EQ(info.duration, 59);
    EXPECT_EQ(info.audio_tag, 0x161);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sample_rate, 44100);
    // Eight times the stream's 16000 bytes a second.
    EXPECT_EQ(info.audio_bit_rate, 128000);
    EXPECT_EQ(info.video_fourcc, 0u);
    EXPECT_EQ(slot_text(info, TAG_TITLE), u"Grüße");
    EXPECT_EQ(slot_text(info, TAG_ARTIST), u"東京 Quartet");
    EXPECT_EQ(slot_text(info, TAG_ALBUM), u"Album");
    EXPECT_EQ(slot_text(info, TAG_GENRE), u"Chamber");
    EXPECT_EQ(slot_text(info, TAG_TRACK), u"3/12");
    // Every slot is filled, since each tag has a text and WM/Composer takes no slot.
    for (int present : info.tag_present)
        EXPECT_EQ(present, 1);
    // A genre given only as text leaves genre_index at -1.
    EXPECT_EQ(info.genre_index, -1);
}

// The play duration, preroll included, in whole seconds, cut; one beyond the record's range is
// kept at its largest value rather than wrapping negative.
TEST_F(AsfProbe, PlayDurationInWholeSeconds)
{
    // UINT64_MAX is far beyond a 32-bit count of seconds, so the duration stops at INT32_MAX.
    // 9'999'999 is 0.9999999 s and cuts to 0.
    const std::pair<uint64_t, int32_t> cases[] = {
        { 599'999'999, 59 },
        { 600'000'000, 60 },
        { 9'999'999, 0 },
        { UINT64_MAX, INT32_MAX },
    };
    for (const auto& [play_duration, seconds] : cases) {
        _tag_MEDIA_INFO info = probe_bytes(asf_file({ file_properties(play_duration) }));
        EXPECT_EQ(info.status, S_OK) << play_duration;
        EXPECT_EQ(info.duration, seconds) << play_duration;
        // No audio stream: the audio fields stay as the record starts them.
        EXPECT_EQ(info.audio_tag, 0);
        EXPECT_EQ(info.sample_rate, 0);
    }
}

TEST_F(AsfProbe, TheAuthorIsTheArtistOverWmAlbumArtist)
{
    // The author from the content description wins in either order. An author of length 0, or of
    // nothing but its zero, counts as none. Only then is WM/AlbumArtist used, and only as a
    // string.
    const Bytes album_artist = extended_content({ text_descriptor(u"WM/AlbumArtist", u"Band") });
    struct Case {
        const char* name;
        std::vector<Bytes> objects;
        std::u16string artist;
    } cases[] = {
        { "author, then album artist", { content_description(utf16(u"T"), utf16(u"Author")), album_artist }, u"Author" },
        { "album artist, then author", { album_artist, content_description(utf16(u"T"), utf16(u"Author")) }, u"Author" },
        { "album artist alone", { album_artist }, u"Band" },
        { "no author text", { content_description(utf16(u"T"), ""), album_artist }, u"Band" },
        { "an author of nothing but its zero", { content_description(utf16(u"T"), utf16(u"")), album_artist }, u"Band" },
        { "album artist not a string", { extended_content({ descriptor(utf16(u"WM/AlbumArtist"), bool_value, le32(1)) }) }, u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _tag_MEDIA_INFO info = probe_bytes(asf_file(c.objects));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(slot_text(info, TAG_ARTIST), c.artist);
        // The present flag follows the text: set when an artist was taken, clear otherwise.
        EXPECT_EQ(info.tag_present[TAG_ARTIST], c.artist.empty() ? 0 : 1);
    }
}

TEST_F(AsfProbe, TrackNumberInEachOfItsForms)
{
    // Numeric values become decimal text. A 64-bit value keeps its low 32 bits, so 0x1'0000'0005
    // gives 5. A value length that does not match its type, or a boolean, gives no track at all.
    struct Case {
        const char* name;
        uint16_t type;
        Bytes value;
        std::u16string track;
    } cases[] = {
        { "string", string_value, utf16(u"7/12"), u"7/12" },
        { "32-bit", dword_value, le32(7), u"7" },
        { "16-bit", word_value, le16(12), u"12" },
        { "64-bit: its low 32 bits", qword_value, le64(0x1'0000'0005), u"5" },
        { "32-bit of ten digits", dword_value, le32(UINT32_MAX), u"4294967295" },
        { "32-bit type of two bytes", dword_value, le16(7), u"" },
        { "16-bit type of four bytes", word_value, le32(7), u"" },
        { "boolean", bool_value, le32(1), u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is the only descriptor of the file, so an empty track means the probe refused
        // that value.
        _tag_MEDIA_INFO info = probe_bytes(asf_file({ extended_content({ descriptor(utf16(u"WM/TrackNumber"), c.type, c.value) }) }));
        EXPECT_EQ(slot_text(info, TAG_TRACK), c.track);
        EXPECT_EQ(info.tag_present[TAG_TRACK], c.track.empty() ? 0 : 1);
    }
}

// Names are compared whole and exactly; one of 32 bytes or more is passed over, and the
// descriptors after it are read.
TEST_F(AsfProbe, DescriptorNamesMatchWhole)
{
    // 28 bytes of name with its zero plus 4 more make 32, one beyond the longest name compared.
    const Bytes long_name = utf16(u"WM/AlbumTitle") + Bytes(4, '\0');
    struct Case {
        const char* name;
        Bytes descriptor_name;
        bool taken;
    } cases[] = {
        { "with its zero", utf16(u"WM/AlbumTitle"), true },
        { "without its zero", utf16(u"WM/AlbumTitle").substr(0, 26), true },
        { "longer", utf16(u"WM/AlbumTitles"), false },
        { "shorter", utf16(u"WM/Album"), false },
        { "another letter case", utf16(u"WM/albumtitle"), false },
        { "an odd byte after it", utf16(u"WM/AlbumTitle").substr(0, 26) + 'x', false },
        { "32 bytes", long_name, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The genre descriptor after the one tested shows that a refused name does not stop the
        // descriptors that follow.
        _tag_MEDIA_INFO info = probe_bytes(asf_file({ extended_content({ descriptor(c.descriptor_name, string_value, utf16(u"Album")), text_descriptor(u"WM/Genre", u"after") }) }));
        EXPECT_EQ(slot_text(info, TAG_ALBUM), c.taken ? u"Album" : u"");
        EXPECT_EQ(slot_text(info, TAG_GENRE), u"after");
    }
}

TEST_F(AsfProbe, AFieldFoundTwiceTakesTheLaterOne)
{
    // Each object overwrites what an earlier one set. The title, album and track come from their
    // last occurrence, and the duration from the second file properties object.
    _tag_MEDIA_INFO info = probe_bytes(asf_file({
        file_properties(100'000'000),
        content_description(utf16(u"first title"), ""),
        extended_content({ text_descriptor(u"WM/AlbumTitle", u"first"), text_descriptor(u"WM/AlbumTitle", u"second"),
            descriptor(utf16(u"WM/TrackNumber"), dword_value, le32(4)), text_descriptor(u"WM/TrackNumber", u"5") }),
        content_description(utf16(u"second title"), ""),
        // An empty text is no field: it leaves what was found before.
        extended_content({ text_descriptor(u"WM/AlbumTitle", u"") }),
        file_properties(200'000'000),
    }));
    EXPECT_EQ(slot_text(info, TAG_TITLE), u"second title");
    EXPECT_EQ(slot_text(info, TAG_ALBUM), u"second");
    EXPECT_EQ(slot_text(info, TAG_TRACK), u"5");
    // 200'000'000 units are 20 s, from the later file properties object.
    EXPECT_EQ(info.duration, 20);
}

// --- Streams -----------------------------------------------------------------------------------

TEST_F(AsfProbe, TheLowestNumberedStreamsGiveTheFormats)
{
    // Streams are listed out of order. For each kind the lowest stream number wins: audio stream 1
    // and video stream 2. Extended stream properties are matched to the chosen stream by number.
    _tag_MEDIA_INFO info = probe_bytes(asf_file({
        header_extension({ extended_stream(3, 900'000, 666'666), extended_stream(2, 300'000, 400'000) }),
        audio_stream(2, 0x161, 2, 44100, 16000),
        audio_stream(1, 0x160, 1, 22050, 4000),
        video_stream(3, "WMV1", 176, 144),
        video_stream(2, "WMV2", 320, 240),
        audio_stream(3, 0x162, 6, 48000, 48000),
    }));
    EXPECT_EQ(info.audio_tag, 0x160);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.sample_rate, 22050);
    // Stream 1's 4000 bytes a second times 8.
    EXPECT_EQ(info.audio_bit_rate, 32000);
    EXPECT_EQ(fourcc_text(info.video_fourcc), "WMV2");
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    // Stream 2's 400'000 units per frame divided by 10; stream 3's 666'666 is ignored.
    EXPECT_EQ(info.frame_period, 40000);
    EXPECT_EQ(info.video_bit_rate, 300000);
}

TEST_F(AsfProbe, VideoFilesGetPictureAndRatesButNoTags)
{
    const std::vector<Bytes> tags = { content_description(utf16(u"Film"), utf16(u"Maker")),
        extended_content({ text_descriptor(u"WM/AlbumTitle", u"Album") }) };
    struct Case {
        const char* name;
        std::vector<Bytes> streams;
        uint32_t fourcc;
        // Each case adds the two tag objects after the streams. A file with a video stream is
        // expected to leave every tag slot empty and unmarked.
        int32_t width, height, frame_period, bit_rate;
    } cases[] = {
        { "with extended stream properties", { header_extension({ extended_stream(1, 512'000, 333'667) }), video_stream(1, "WMV3", 640, 360) },
            0x574D5633, 640, 360, 33366, 512000 },
        { "extended stream properties of another stream", { header_extension({ extended_stream(2, 512'000, 333'667) }), video_stream(1, "WMV2", 320, 240) },
            0x574D5632, 320, 240, 0, 0 },
        // A picture stored top down has a negative height; its size is what the screens show.
        { "top-down picture", { video_stream(1, "WMV2", 320, uint32_t(-240)) }, 0x574D5632, 320, 240, 0, 0 },
        // The largest values stay in the record's range.
        { "rates beyond the record", { header_extension({ extended_stream(1, UINT32_MAX, UINT64_MAX) }), video_stream(1, "WMV2", 8, uint32_t(INT32_MIN)) },
            0x574D5632, 8, INT32_MAX, INT32_MAX, INT32_MAX },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> objects = c.streams;
        // The tag objects come after the streams, so they are read after the probe has seen the
        // video.
        objects.insert(objects.end(), tags.begin(), tags.end());
        _tag_MEDIA_INFO info = probe_bytes(asf_file(objects));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.video_fourcc, c.fourcc);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.frame_period, c.frame_period);
        EXPECT_EQ(info.video_bit_rate, c.bit_rate);
        // Every slot, not only those the tags fill, must be empty and unmarked.
        for (int slot = 0; slot < TAG_SLOTS; ++slot) {
            EXPECT_EQ(info.tag_present[slot], 0) << slot;
            EXPECT_EQ(slot_text(info, MediaTagSlot(slot)), u"") << slot;
        }
    }
}

TEST_F(AsfProbe, UncompressedVideoCountsAsNoVideo)
{
    // An all-zero compression fourcc is not taken as video. The width stays 0 and the title is
    // kept, as for an audio file.
    _tag_MEDIA_INFO info = probe_bytes(asf_file({ video_stream(1, Bytes(4, '\0'), 320, 240), content_description(utf16(u"Film"), "") }));
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.video_fourcc, 0u);
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(slot_text(info, TAG_TITLE), u"Film");
}

TEST_F(AsfProbe, VideoInformationOfAByteBuiltFilm)
{
    // The film is written to the flash disk so GetVideoInfo_1 reads it by folder and name.
    write(u"\\NAND\\film.wmv", asf_file({ header_extension({ extended_stream(1, 250'000, 400'000) }), video_stream(1, "WMV2", 320, 240) }));
    _tag_VIDEO_INFO video = video_in_flash(u"film.wmv");
    EXPECT_EQ(media_information::GetVideoInfo_1(&video), 0);
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 240);
    // 400'000 units per frame is 0.04 s, 25 frames a second.
    EXPECT_DOUBLE_EQ(video.frame_rate, 25.0);
    EXPECT_EQ(video.video_bit_rate, 250000);
}

// --- Damaged and hostile headers ---------------------------------------------------------------

// Each length the file gives is checked against its object before it is used: a length beyond
// it ends that object, whose item is not taken, and the objects after it are still read. Without
// the checks these items would be read out of the objects that follow, or beyond the header (which
// the sanitizer run sees).
TEST_F(AsfProbe, LengthsBeyondTheirObjectEndIt)
{
    // Every case ends with this album text, so a refused length must not stop the objects that
    // follow.
    const Bytes album_after = extended_content({ text_descriptor(u"WM/AlbumTitle", u"after") });
    Bytes title_beyond = content_description(utf16(u"T"), "");
    // Offset 24 is the title length; 200 bytes run far beyond the 4 bytes of u"T".
    title_beyond.replace(24, 2, le16(200));
    Bytes author_beyond = content_description(utf16(u"Kept"), utf16(u"A"));
    // Offset 26 is the author length. The title "Kept" before it is still taken, so the title is
    // read before the author's length is checked.
    author_beyond.replace(26, 2, le16(100));
    Bytes name_beyond = extended_content({ text_descriptor(u"WM/Genre", u"genre") });
    // Offset 26 is the first descriptor's name length, since 24 holds the count.
    name_beyond.replace(26, 2, le16(300));
    Bytes value_beyond = extended_content({ text_descriptor(u"WM/Genre", u"kept"), text_descriptor(u"WM/AlbumTitle", u"x") });
    // The last descriptor's value u"x" is 4 bytes, and its 2-byte length sits just before them.
    // Setting it to 90 leaves the earlier genre descriptor whole.
    value_beyond.replace(value_beyond.size() - 4 - 2, 2, le16(90));
    // The header extension says its objects run on over the extended stream properties after it.
    Bytes extension_beyond = header_extension({});
    // The extension's data size becomes 88, exactly the extended stream properties object placed
    // after it. That object is then read only at top level, and no frame period comes from it.
    extension_beyond.replace(24 + 18, 4, le32(24 + 64));
    Bytes audio_beyond = audio_stream(1, 0x160, 1, 22050, 4000);
    // Body offset 40 is the type-specific length: 200 bytes where only 18 are present. The audio
    // stream 2 after it is taken instead.
    audio_beyond.replace(24 + 40, 4, le32(200));
    const Bytes second_audio = audio_stream(2, 0x161, 2, 44100, 16000);
    struct Case {
        const char* name;
        std::vector<Bytes> objects;
        std::u16string title, genre, album;
        int32_t audio_tag;
        uint32_t fourcc;
    } cases[] = {
        { "title beyond its object", { title_beyond, album_after }, u"", u"", u"after", 0, 0 },
        { "author beyond its object", { author_beyond, album_after }, u"Kept", u"", u"after", 0, 0 },
        { "descriptor name beyond its object", { name_beyond, album_after }, u"", u"", u"after", 0, 0 },
        { "descriptor value beyond its object", { value_beyond }, u"", u"kept", u"", 0, 0 },
        // The frame period would come from the extended stream properties after the extension.
        { "header extension beyond its object", { extension_beyond, extended_stream(1, 999, 400'000), video_stream(1, "WMV2", 8, 8) },
            u"", u"", u"", 0, 0x574D5632 },
        { "stream format beyond its object", { audio_beyond, second_audio }, u"", u"", u"", 0x161, 0 },
        { "wave format too short", { stream_properties(audio_media, 1, wave_format(0x160, 1, 22050, 4000).substr(0, 16)), second_audio },
            u"", u"", u"", 0x161, 0 },
        { "bitmap header larger than the stream format", { stream_properties(video_media, 1, video_format("WMV1", 8, 8, 41)) },
            u"", u"", u"", 0, 0 },
        { "bitmap header smaller than its fields", { stream_properties(video_media, 1, video_format("WMV1", 8, 8, 39)) },
            u"", u"", u"", 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _tag_MEDIA_INFO info = probe_bytes(asf_file(c.objects));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(slot_text(info, TAG_TITLE), c.title);
        EXPECT_EQ(slot_text(info, TAG_GENRE), c.genre);
        EXPECT_EQ(slot_text(info, TAG_ALBUM), c.album);
        // No case has an author that survives, so the artist slot stays unmarked throughout.
        EXPECT_EQ(info.tag_present[TAG_ARTIST], 0);
        EXPECT_EQ(info.audio_tag, c.audio_tag);
        EXPECT_EQ(info.video_fourcc, c.fourcc);
        EXPECT_EQ(info.frame_period, 0);
        EXPECT_EQ(info.video_bit_rate, 0);
    }
}

// An object whose size cannot lead to the next one ends the walk, whatever the header's count.
TEST_F(AsfProbe, ObjectSizesThatCannotGoOnEndTheWalk)
{
    const Bytes title = content_description(utf16(u"before"), "");
    const Bytes album = extended_content({ text_descriptor(u"WM/AlbumTitle", u"after") });
    // A padding object with an 8-byte body: 32 bytes, whose size field the cases overwrite.
    Bytes size_zero = object(padding_object, Bytes(8, '\0'));
    size_zero.replace(16, 8, le64(0));
    Bytes beyond_header = object(padding_object, Bytes(8, '\0'));
    // 100'000 bytes, beyond the 512-byte file.
    beyond_header.replace(16, 8, le64(100'000));
    Bytes huge_count = asf_file({ title, size_zero, album });
    // A count of UINT32_MAX leaves only the object's own size to stop the walk.
    huge_count.replace(24, 4, le32(UINT32_MAX));
    Bytes size_23 = size_zero;
    // One below the 24 bytes of an object header.
    size_23.replace(16, 8, le64(23));
    const std::pair<const char*, Bytes> cases[] = {
        { "size 0", huge_count },
        { "size below the object's header", asf_file({ title, size_23, album }) },
        { "size beyond the header", asf_file({ title, beyond_header, album }) },
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        _tag_MEDIA_INFO info = probe_bytes(file);
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(slot_text(info, TAG_TITLE), u"before");
        EXPECT_EQ(info.tag_present[TAG_ALBUM], 0);
    }
    // The header's count ends the walk too.
    Bytes counted = asf_file({ title, album });
    // Only the first object is counted, so the album after the title is never reached.
    counted.replace(24, 4, le32(1));
    EXPECT_EQ(probe_bytes(counted).tag_present[TAG_ALBUM], 0);
}

// Texts longer than a slot keep 127 characters; a text of an odd byte count loses its last byte.
TEST_F(AsfProbe, LongAndOddTextsStayInTheirSlots)
{
    const std::u16string long_title(300, u'w');
    // utf16(u"Odd") is 8 bytes; 7 keeps the text and one byte of its zero.
    Bytes odd_author = utf16(u"Odd").substr(0, 7);
    _tag_MEDIA_INFO info = probe_bytes(asf_file({ content_description(utf16(long_title), odd_author) }));
    // 127 of the 300 characters, with room left for the ending zero.
    EXPECT_EQ(slot_text(info, TAG_TITLE), long_title.substr(0, 127));
    EXPECT_EQ(slot_text(info, TAG_ARTIST), u"Odd");
}

// --- Files made by Debian's ffmpeg, read as ffprobe, mediainfo and exiftool read them ----------

const std::filesystem::path media_folder = ASF_MEDIA;
// The files read by every encoded-file test, both video and audio.
const char* const encoded_files[] = { "tagged.wmv", "silent.wmv", "tagged.wma", "mono-wmav1.wma" };

class EncodedAsf : public AsfProbe {
protected:
    // The bytes of the host file, probed as the byte-built files are.
    _tag_MEDIA_INFO probe_media(const std::string& media) { return probe_bytes(file_bytes(media_folder / media)); }
};

TEST_F(EncodedAsf, StreamsMatchTheReferenceTools)
{
    for (const char* media : encoded_files) {
        SCOPED_TRACE(media);
        References reference = read_references(media_folder / media);
        _tag_MEDIA_INFO info = probe_media(media);
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, MEDIA_ASF);
        // The recorded size is the whole file's, not the header's.
        EXPECT_EQ(info.file_size, int64_t(std::filesystem::file_size(media_folder / media)));
        {
            SCOPED_TRACE(expected_difference(MEDIA_NONE, "duration"));
            // exiftool's duration includes the preroll, as the probe's does. Its text is cut to
            // whole seconds.
            EXPECT_EQ(info.duration, int32_t(std::stod(reference.at("exiftool.Duration"))));
        }
        {
            // ffprobe's and mediainfo's durations leave the preroll out.
            SCOPED_TRACE(expected_difference(MEDIA_ASF, "duration"));
            // The preroll is given in ms, so it is divided by 1000 before it is taken from the
            // probe's seconds.
            double without_preroll = info.duration - reference_number(reference, "exiftool.Preroll") / 1000.0;
            EXPECT_LT(std::abs(without_preroll - std::stod(reference.at("ffprobe.format_duration"))), 1.0);
        }
        if (reference.count("ffprobe.audio_codec_tag")) {
            // ffprobe and mediainfo give the codec tag as hexadecimal text.
            EXPECT_EQ(info.audio_tag, std::stoi(reference.at("ffprobe.audio_codec_tag"), nullptr, 16));
            EXPECT_EQ(info.audio_tag, std::stoi(reference.at("mediainfo.audio_codec_id"), nullptr, 16));
            EXPECT_EQ(info.audio_tag, reference_number(reference, "exiftool.AudioCodecID"));
            for (const char* key : { "ffprobe.audio_sample_rate", "mediainfo.sample_rate", "exiftool.AudioSampleRate" })
                EXPECT_EQ(info.sample_rate, reference_number(reference, key)) << key;
            for (const char* key : { "ffprobe.audio_channels", "mediainfo.channels", "exiftool.AudioChannels" })
                EXPECT_EQ(info.channels, reference_number(reference, key)) << key;
            EXPECT_EQ(info.audio_bit_rate, reference_number(reference, "ffprobe.audio_bit_rate"));
            EXPECT_EQ(info.audio_bit_rate, reference_number(reference, "mediainfo.bit_rate"));
        } else {
            EXPECT_EQ(info.audio_tag, 0);
        }
        // A file with no video in the references must have no fourcc, and its video checks are
        // skipped.
        if (!reference.count("ffprobe.video_codec_tag_string")) {
            EXPECT_EQ(info.video_fourcc, 0u);
            continue;
        }
        EXPECT_EQ(fourcc_text(info.video_fourcc), reference.at("ffprobe.video_codec_tag_string"));
        EXPECT_EQ(fourcc_text(info.video_fourcc), reference.at("mediainfo.video_codec_id"));
        for (const char* key : { "ffprobe.video_width", "mediainfo.width", "exiftool.ImageWidth" })
            EXPECT_EQ(info.width, reference_number(reference, key)) << key;
        for (const char* key : { "ffprobe.video_height", "mediainfo.height", "exiftool.ImageHeight" })
            EXPECT_EQ(info.height, reference_number(reference, key)) << key;
        {
            SCOPED_TRACE(expected_difference(MEDIA_ASF, "frame_period"));
            // The probe leaves the frame period and the video bit rate at 0 for these files.
            EXPECT_EQ(info.frame_period, 0);
        }
        {
            SCOPED_TRACE(expected_difference(MEDIA_ASF, "video_bit_rate"));
            EXPECT_EQ(info.video_bit_rate, 0);
        }
    }
}

TEST_F(EncodedAsf, TagsMatchExiftool)
{
    constexpr struct {
        const char* field;
        MediaTagSlot slot;
    } fields[] = { { "Title", TAG_TITLE }, { "AlbumTitle", TAG_ALBUM }, { "Genre", TAG_GENRE }, { "TrackNumber", TAG_TRACK } };
    for (const char* media : encoded_files) {
        SCOPED_TRACE(media);
        References reference = read_references(media_folder / media);
        _tag_MEDIA_INFO info = probe_media(media);
        // A field exiftool does not list gives an empty text, which the probe must also leave
        // empty.
        auto text = [&](const std::string& field) {
            auto found = reference.find("exiftool." + field);
            return found == reference.end() ? u"" : from_utf8(found->second);
        };
        // Video files get no tags, as in the byte-built test, whatever exiftool lists.
        if (info.video_fourcc != 0) {
            SCOPED_TRACE(expected_difference(MEDIA_ASF, "tags"));
            for (int present : info.tag_present)
                EXPECT_EQ(present, 0);
            continue;
        }
        for (const auto& field : fields) {
            EXPECT_EQ(slot_text(info, field.slot), text(field.field)) << field.field;
            EXPECT_EQ(info.tag_present[field.slot], text(field.field).empty() ? 0 : 1) << field.field;
        }
        const std::u16string author = text("Author");
        // The author wins over the album artist, as in TheAuthorIsTheArtistOverWmAlbumArtist.
        EXPECT_EQ(slot_text(info, TAG_ARTIST), author.empty() ? text("AlbumArtist") : author);
        // Every audio file here has an author or an album artist.
        EXPECT_EQ(info.tag_present[TAG_ARTIST], 1);
    }
}

TEST_F(EncodedAsf, InformationCallsReadTheFilmAndTheSong)
{
    write(u"\\NAND\\tagged.wmv", file_bytes(media_folder / "tagged.wmv"));
    _tag_VIDEO_INFO video = video_in_flash(u"tagged.wmv");
    EXPECT_EQ(media_information::GetVideoInfo_1(&video), 0);
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 240);
    // The probe gives tagged.wmv no frame period, so no frame rate follows from it.
    EXPECT_EQ(video.frame_rate, 0);
    EXPECT_EQ(video.video_bit_rate, 0);

    // A WMA's title and artist come from its header, not from the file name.
    write(u"\\NAND\\tagged.wma", file_bytes(media_folder / "tagged.wma"));
    _tag_AUDIO_INFO audio {};
    std::u16string path = u"\\NAND\\tagged.wma";
    std::copy(path.begin(), path.end(), audio.path);
    int name_as_title = 0;
    // name_as_title is an output. Staying 0 shows the title came from the header's tags.
    EXPECT_EQ(media_information::GetAudioInfo(&audio, name_as_title), 0);
    EXPECT_EQ(std::u16string(audio.title), u"Grüße aus 東京");
    EXPECT_EQ(std::u16string(audio.artist), u"Album Ensemble");
    EXPECT_EQ(audio.title_valid, 1);
    EXPECT_EQ(audio.artist_valid, 1);
    EXPECT_EQ(name_as_title, 0);
}

// Cut and damaged copies of every file: a status, never a crash or a read outside the buffers.
TEST_F(EncodedAsf, CutAndDamagedCopiesGiveAStatus)
{
    for (const char* media : encoded_files) {
        SCOPED_TRACE(media);
        const Bytes whole = file_bytes(media_folder / media);
        // The low 32 bits of the header size at offset 16, the only half the probe uses.
        const size_t header_size = little_endian_32(reinterpret_cast<const uint8_t*>(whole.data()) + 16);
        ASSERT_LT(header_size, whole.size());
        // Cuts around 256 bytes, around the header's end and within the data. The status is
        // expected from the header's size alone.
        for (size_t cut : { size_t(255), size_t(256), size_t(300), header_size - 1, header_size, header_size + 1, whole.size() / 2, whole.size() - 1 }) {
            SCOPED_TRACE(cut);
            _tag_MEDIA_INFO info = probe_bytes(whole.substr(0, cut));
            expect_whole_record(info);
            // The probe gives a result only when the whole header object is present.
            EXPECT_EQ(info.status, cut >= header_size ? S_OK : 1);
        }
        // Every fifth byte of the header after its GUID, flipped.
        for (size_t at = 16; at < header_size; at += 5) {
            SCOPED_TRACE(at);
            Bytes damaged = whole;
            // Inverting the byte always changes it, whatever its value.
            damaged[at] = char(~damaged[at]);
            expect_whole_record(probe_bytes(damaged));
        }
    }
}

} // namespace
