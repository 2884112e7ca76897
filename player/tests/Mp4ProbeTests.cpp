/*
 * Builds MP4 and QuickTime files box by box in memory and checks what the MP4 probe writes into
 * the media record. The checks cover track timing, video size and aspect, sound entry versions,
 * brands, box sizes, sample-table consistency and lengths that overrun their boxes. The builders
 * nest: sample entries go into a Track, trak() turns a Track into its sample tables and media
 * header, moov() gathers the tracks, and mp4_file() lays out ftyp, free, mdat and moov in that
 * order. probe_bytes from the PlayerTest fixture runs the probe, and Mp4Probe adds a look into the
 * device's debug log. The later tests compare encoded files with the reference tools' fields,
 * apply the expected-differences table, and damage copies of those files to check that a status
 * always comes back.
 */
#include "player/MediaInformation.h"
#include "player/tests/MediaFixtures.h"
#include "player/tests/PlayerTest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace player_test;

namespace {

// Upper case, while the sample entries are typed "avc1" and "mp4v": the record's fourcc is not
// copied from the entry's type.
constexpr uint32_t fourcc_avc1 = 0x41564331; // "AVC1"
constexpr uint32_t fourcc_mp4v = 0x4D503456; // "MP4V"

// --- MP4 files built box by box ----------------------------------------------------------------

Bytes box(std::string_view type, const Bytes& body)
{
    // The size counts the eight bytes of size and type, so a body of 10 bytes gives 18. Bytes
    // behaves as a string, so type and body are simply appended.
    return be32(uint32_t(body.size() + 8)) + Bytes(type) + body;
}

Bytes full_box(std::string_view type, const Bytes& body, uint8_t version = 0)
{
    // The version byte, then three zero bytes of flags, before the body.
    return box(type, Bytes { char(version), 0, 0, 0 } + body);
}

Bytes zeros(size_t count)
{
    return Bytes(count, '\0');
}

// Bits written as '0' and '1' (spaces for reading), most significant first, padded with zeros to
// whole bytes.
Bytes from_bits(std::string_view bits)
{
    // A new zero byte is added whenever the bit count reaches a multiple of 8, and each '1' sets
    // its bit from the top down: "1 01" gives 0xA0. Any character other than '1' or a space counts
    // as a zero bit.
    Bytes bytes;
    int count = 0;
    for (char bit : bits) {
        if (bit == ' ')
            continue;
        if (count % 8 == 0)
            bytes += '\0';
        bytes.back() = char(bytes.back() | (bit == '1') << (7 - count % 8));
        ++count;
    }
    return bytes;
}

// A baseline sequence parameter set of 320 x 240 (ids, frame numbers and picture order codes 0,
// one reference frame), then its VUI as bits, then the stop bit.
Bytes sps(std::string_view vui_bits)
{
    // The bytes are 0x67 (a sequence set's NAL header), profile 66, no constraints and level 30,
    // given with their length because of the zero byte. In the exp-Golomb fields, 000010100 is 19,
    // so 20 macroblocks of 16 make 320; 0001111 is 14, so 15 rows make 240. The VUI bits begin
    // with the flag that says a VUI is present.
    return Bytes("\x67\x42\x00\x1E", 4) + from_bits("1 1 1 1 010 0 000010100 0001111 1 1 0 " + std::string(vui_bits) + " 1");
}
// VUI present, aspect ratio present, then aspect_ratio_idc 2, which the tests expect back as
// 12:11.
const Bytes sps_aspect_12_11 = sps("1 1 00000010"); // VUI with aspect_ratio_idc 2
// VUI flag 0: no aspect, so the record's aspect stays 0:0.
const Bytes sps_without_vui = sps("0");
// No zero byte inside, so the literal needs no length.
const Bytes pps = "\x68\xCE\x38\x80";

Bytes visual_entry(std::string_view type, uint32_t width, uint32_t height, const Bytes& children)
{
    // The ISO visual sample entry: reserved bytes, data reference 1, width and height, 72 dpi
    // resolutions in 16.16, one frame a sample, a 32-byte compressor name, depth 24 and -1. These
    // 78 bytes precede the child boxes, and the entry of 40 zero bytes in a later test falls short
    // of them.
    return box(type, zeros(6) + be16(1) + zeros(16) + be16(width) + be16(height) + be32(0x480000) + be32(0x480000) + zeros(4) + be16(1) + zeros(32) + be16(24) + be16(0xFFFF) + children);
}

Bytes avc1_entry(uint32_t width, uint32_t height, const Bytes& sequence_set)
{
    // The avcC record copies the sequence set's profile and level; 0xFF sets four-byte lengths and
    // 0xE1 one sequence set, whose 16-bit length the overlong-set test rewrites. One picture set
    // follows.
    Bytes configuration = Bytes("\x01\x42\x00\x1E\xFF\xE1", 6) + be16(uint32_t(sequence_set.size())) + sequence_set + "\x01" + be16(uint32_t(pps.size())) + pps;
    return visual_entry("avc1", width, height, box("avcC", configuration));
}

// A descriptor of esds, its length in the four-byte form muxers write.
Bytes descriptor(uint8_t tag, const Bytes& body)
{
    // The first three length bytes carry only the continuation bit, so the last byte holds the
    // whole length, and bodies must stay under 128 bytes.
    return char(tag) + Bytes("\x80\x80\x80") + char(body.size()) + body;
}

Bytes esds(const Bytes& decoder_specific_info)
{
    // The decoder configuration: object type 0x40, the stream type byte, a zero buffer size,
    // maximum and average bit rates of 128000, then the decoder-specific info as descriptor 5,
    // which the overlong-descriptor test searches for.
    Bytes configuration = Bytes("\x40\x15", 2) + zeros(3) + be32(128000) + be32(128000) + descriptor(5, decoder_specific_info);
    // The elementary stream descriptor (3), with ES id 1 and no flags, holds the decoder
    // configuration and an SL descriptor (6) of value 2.
    return full_box("esds", descriptor(3, Bytes("\x00\x01\x00", 3) + descriptor(4, configuration) + descriptor(6, "\x02")));
}

// A video object layer whose aspect_ratio_info is 3 (10:11).
const Bytes vol_aspect_10_11 = Bytes("\x00\x00\x01\x20", 4) + from_bits("0 00000001 0 0011 0000") + zeros(3);

Bytes mp4v_entry(uint32_t width, uint32_t height, const Bytes& decoder_specific_info)
{
    return visual_entry("mp4v", width, height, esds(decoder_specific_info));
}

Bytes audio_entry(std::string_view type, uint32_t channels, uint32_t sample_size, uint32_t rate, const Bytes& children)
{
    // A version 0 sound entry: channels and sample size as 16 bits and the rate as 16.16 fixed
    // point. rate << 16 keeps only rates below 65536 whole, so 96 kHz needs the srat box or a
    // version 2 entry.
    return box(type, zeros(6) + be16(1) + zeros(8) + be16(channels) + be16(sample_size) + zeros(4) + be32(rate << 16) + children);
}

Bytes mp4a_entry(uint32_t channels, uint32_t rate)
{
    // The same decoder-specific bytes for every rate and channel count. The cases that expect one
    // channel or 22050 Hz show that those values are read from the entry, not from this
    // configuration.
    return audio_entry("mp4a", channels, 16, rate, esds("\x12\x10"));
}

// QuickTime's sound entry of version 1: the fields of version 0, then the samples per packet and
// the bytes per packet, frame and sample.
Bytes audio_entry_v1(std::string_view type, uint32_t channels, uint32_t sample_size, uint32_t rate, const Bytes& children)
{
    // The version, 1, is the 16-bit field after the data reference, at byte 16 of the box.
    // Compression id 0xFFFE and a zero packet size precede the rate.
    return box(type, zeros(6) + be16(1) + be16(1) + zeros(6) + be16(channels) + be16(sample_size) + be16(0xFFFE) + zeros(2) + be32(rate << 16) + be32(1024) + be32(0) + be32(2 * channels) + be32(2) + children);
}

// Version 2: placeholders (3 channels, 16 bits, 1 Hz) where version 0 has its fields, then the
// structure's size, the rate as a 64-bit float, the channels, a fixed 0x7F000000, the bits per
// channel, flags, bytes per packet and frames per packet.
Bytes audio_entry_v2(std::string_view type, uint32_t channels, uint32_t bits, double rate, const Bytes& children)
{
    uint64_t rate_bits = std::bit_cast<uint64_t>(rate);
    // The double's bits are written high word first. Bytes per packet is bits / 8 x channels, so
    // 24 bits and one channel give 3.
    return box(type, zeros(6) + be16(1) + be16(2) + zeros(6) + be16(3) + be16(16) + be16(0xFFFE) + zeros(2) + be32(0x10000) + be32(72) + be32(uint32_t(rate_bits >> 32)) + be32(uint32_t(rate_bits)) + be32(channels) + be32(0x7F000000) + be32(bits) + be32(0) + be32(bits / 8 * channels) + be32(1) + children);
}

// The `wave` box in which QuickTime writers put an MPEG-4 entry's esds, closed by an empty box.
Bytes wave_with_esds()
{
    // frma names the original format, the inner mp4a holds four zero bytes, and the closing box
    // has a type of four zero bytes and a size of 8.
    return box("wave", box("frma", "mp4a") + box("mp4a", zeros(4)) + esds("\x12\x10") + box(Bytes(4, '\0'), ""));
}

// One track's fields as trak() writes them. The defaults give a stsc with one run, one chunk and a
// 32-bit offset table.
struct Track {
    std::string_view handler;
    Bytes entry; // the sample description's one entry
    uint32_t timescale;
    std::vector<std::pair<uint32_t, uint32_t>> time_to_sample; // count, delta
    std::vector<uint32_t> sizes;                               // one a sample, unless
    // When nonzero, stsz holds this size and fixed_count. Tests that set it clear sizes, since
    // trak writes any sizes after the header whatever this holds.
    uint32_t fixed_size = 0;                                   // every sample has this size
    uint32_t fixed_count = 0;                                  // and there are this many
    // First chunk and samples per chunk of each run; none given: one chunk holds every sample.
    std::optional<std::vector<std::pair<uint32_t, uint32_t>>> runs {};
    uint32_t chunks = 1;
    std::string_view offsets = "stco"; // or "co64", or "" for no offset table
    uint8_t media_header_version = 0;
    uint8_t description_version = 0; // of stsd
};

uint32_t sample_count(const Track& track)
{
    // The count written into stsz and into the default run.
    return track.fixed_size ? track.fixed_count : uint32_t(track.sizes.size());
}

// 75 frames of 1000 bytes at 25 a second: 3 s.
Track video_track(Bytes entry = avc1_entry(320, 240, sps_aspect_12_11), uint32_t frames = 75)
{
    // Timescale 12800 and 512 ticks a frame make 25 frames a second; 75 x 512 = 38400 ticks, or 3
    // s.
    return { "vide", std::move(entry), 12800, { { frames, 512 } }, std::vector<uint32_t>(frames, 1000) };
}

// AAC frames of 1024 samples: 130 at 44.1 kHz last 3.02 s.
Track sound_track(uint32_t rate = 44100, uint32_t frames = 130, Bytes entry = {})
{
    // The timescale is the sample rate, so 130 x 1024 = 133120 ticks at 44100 are 3.02 s. An empty
    // entry selects a stereo mp4a at the given rate.
    return { "soun", entry.empty() ? mp4a_entry(2, rate) : std::move(entry), rate, { { frames, 1024 } }, std::vector<uint32_t>(frames, 300) };
}

Bytes trak(const Track& track)
{
    Bytes times;
    for (auto [count, delta] : track.time_to_sample)
        times += be32(count) + be32(delta);
    // Without runs, one run from chunk 1 holds every sample; each run names sample description 1.
    auto runs = track.runs.value_or(std::vector<std::pair<uint32_t, uint32_t>> { { 1, sample_count(track) } });
    Bytes chunks_of;
    for (auto [first, per_chunk] : runs)
        chunks_of += be32(first) + be32(per_chunk) + be32(1);
    // stsz holds the fixed size, the count, then one size a sample, written only when sizes holds
    // them.
    Bytes sizes = be32(track.fixed_size) + be32(sample_count(track));
    for (uint32_t size : track.sizes)
        sizes += be32(size);
    Bytes offsets = be32(track.chunks);
    // Offsets are 0, 1, 2 and so on, not positions in the media data; co64 adds a high word of 1,
    // which puts each offset past 4 GiB.
    for (uint32_t i = 0; i < track.chunks; ++i)
        offsets += track.offsets == "co64" ? be32(1) + be32(i) : be32(i);
    Bytes table = full_box("stsd", be32(1) + track.entry, track.description_version) + full_box("stts", be32(uint32_t(track.time_to_sample.size())) + times)
        + full_box("stsc", be32(uint32_t(runs.size())) + chunks_of) + full_box("stsz", sizes);
    if (!track.offsets.empty())
        table += full_box(track.offsets, offsets);
    // In mdhd, version 1 has 64-bit creation and modification times and a 64-bit duration around
    // the timescale, while version 0 has 32-bit ones. The duration is zero in both, so the
    // durations the tests expect come from the time-to-sample table.
    Bytes times_and_scale = track.media_header_version == 1 ? zeros(16) + be32(track.timescale) + zeros(8) : zeros(8) + be32(track.timescale) + zeros(4);
    // hdlr is four zero bytes, the handler type ("vide" or "soun"), then 13 zero bytes for the
    // reserved fields and an empty name.
    Bytes media = full_box("mdhd", times_and_scale + zeros(4), track.media_header_version)
        + full_box("hdlr", zeros(4) + Bytes(track.handler) + zeros(13)) + box("minf", full_box("smhd", zeros(4)) + box("stbl", table));
    // tkhd is 80 zero bytes, the size of a version 0 header's body.
    return box("trak", full_box("tkhd", zeros(80)) + box("mdia", media));
}

Bytes moov(const std::vector<Track>& tracks)
{
    Bytes body = full_box("mvhd", zeros(96));
    for (const Track& track : tracks)
        body += trak(track);
    return box("moov", body);
}

Bytes ftyp(std::string_view major, std::string_view compatible = "isommp41")
{
    // The major brand, minor version 0x200, then the compatible brands as one run of
    // four-character codes: "isommp41" is isom and mp41.
    return box("ftyp", Bytes(major) + be32(0x200) + Bytes(compatible));
}

// A file as muxers write it: its type, the media data, then the movie box.
Bytes mp4_file(const std::vector<Track>& tracks, std::string_view brand = "isom")
{
    // The 300-byte media data box keeps the file above 256 bytes, the shortest the probe claims
    // (see the ftyp test), and the movie comes after it.
    return ftyp(brand) + box("free", "") + box("mdat", zeros(300)) + moov(tracks);
}

class Mp4Probe : public PlayerTest {
protected:
    // Whether the device's debug log holds the text; tests read it after the probe has run.
    bool traced(std::string_view text) const { return device->debug_log().contains(text); }
};

// --- Tracks and their tables -------------------------------------------------------------------

TEST_F(Mp4Probe, TracksFillTheRecord)
{
    // 2000-byte samples, so 2000 x 75 x 8 bits over 3 s is 400000.
    Track fixed_sizes = video_track();
    fixed_sizes.sizes.clear();
    fixed_sizes.fixed_size = 2000;
    fixed_sizes.fixed_count = 75;
    // 20 x 512 / 12800 = 0.8 s, which is zero whole seconds; the expected video bit rate of 0
    // shows the probe does not divide by them.
    Track short_video = video_track(avc1_entry(320, 240, sps_aspect_12_11), 20); // 0.8 s
    // 200 x 1024 / 22050 = 9.29 s, written with the version 1 media header. As the last sound
    // track, it gives the record its one channel and 22050 Hz.
    Track second_sound = sound_track(22050, 200, mp4a_entry(1, 22050));          // 9.29 s at its own scale
    second_sound.media_header_version = 1;
    // One 500 x 500 frame, used as an audio file's cover.
    Track cover = video_track(avc1_entry(500, 500, sps_aspect_12_11), 1);
    Track many_channels = sound_track(48000, 100, mp4a_entry(6, 48000));

    // For sound longer than video: 300 x 1024 / 44100 = 6.97 s, cut to 6, and 75000 x 8 / 6 =
    // 100000. The M4A case divides the cover's single 1000-byte frame by the sound's 3 s.
    struct Expected {
        int32_t duration, frame_period, video_bit_rate;
        uint32_t fourcc;
        int32_t width, height, aspect_x, aspect_y;
        int32_t channels, sample_rate, sample_size;
    };
    struct Case {
        const char* name;
        Bytes file;
        Expected expected;
    } cases[] = {
        // 75 frames at 25 a second end at 3 s: 40,000 us each, not the 39,466 of the last
        // frame's start over the count.
        { "video and sound", mp4_file({ video_track(), sound_track() }), { 3, 40000, 75000 * 8 / 3, fourcc_avc1, 320, 240, 12, 11, 2, 44100, 16 } },
        { "video longer than sound", mp4_file({ video_track(), sound_track(44100, 50) }), { 3, 40000, 75000 * 8 / 3, fourcc_avc1, 320, 240, 12, 11, 2, 44100, 16 } },
        // A longer sound track sets the duration but leaves the frame period the video's own.
        { "sound longer than video", mp4_file({ video_track(), sound_track(44100, 300) }), { 6, 40000, 75000 * 8 / 6, fourcc_avc1, 320, 240, 12, 11, 2, 44100, 16 } },
        { "two sound tracks: the second's tables", mp4_file({ video_track(), sound_track(), second_sound }),
            { 9, 40000, 75000 * 8 / 9, fourcc_avc1, 320, 240, 12, 11, 1, 22050, 16 } },
        { "fixed sample size: size x count", mp4_file({ fixed_sizes, sound_track() }), { 3, 40000, 2000 * 75 * 8 / 3, fourcc_avc1, 320, 240, 12, 11, 2, 44100, 16 } },
        { "under one second: no video bit rate", mp4_file({ short_video }), { 0, 40000, 0, fourcc_avc1, 320, 240, 12, 11, 0, 0, 0 } },
        { "no VUI: no aspect", mp4_file({ video_track(avc1_entry(176, 144, sps_without_vui)) }), { 3, 40000, 75000 * 8 / 3, fourcc_avc1, 176, 144, 0, 0, 0, 0, 0 } },
        { "MPEG-4 visual", mp4_file({ video_track(mp4v_entry(352, 288, vol_aspect_10_11)) }), { 3, 40000, 75000 * 8 / 3, fourcc_mp4v, 352, 288, 10, 11, 0, 0, 0 } },
        // An audio file's video track (a cover, say) is timed but gives no picture.
        { "M4A: the sound track, no picture", mp4_file({ cover, sound_track() }, "M4A "), { 3, 40000, 1000 * 8 / 3, 0, 0, 0, 0, 0, 2, 44100, 16 } },
        { "sound only", mp4_file({ sound_track(48000, 100) }), { 2, 0, 0, 0, 0, 0, 0, 0, 2, 48000, 16 } },
        { "more than two channels count as two", mp4_file({ many_channels }), { 2, 0, 0, 0, 0, 0, 0, 0, 2, 48000, 16 } },
        { "MPEG-4 audio without esds", mp4_file({ sound_track(44100, 130, audio_entry("mp4a", 2, 16, 44100, "")) }), { 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "other audio entries are read plain", mp4_file({ sound_track(44100, 130, audio_entry("alac", 2, 24, 44100, "")) }), { 3, 0, 0, 0, 0, 0, 0, 0, 2, 44100, 24 } },
    };
    // Every file here gets the AAC tag, including one with no sound track or with an alac entry.
    // The entry's 16-bit sample size lands in audio_bit_rate, and no case sets a title.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _tag_MEDIA_INFO info = probe_bytes(c.file);
        const Expected& e = c.expected;
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, MEDIA_MP4);
        EXPECT_EQ(info.file_size, int64_t(c.file.size()));
        EXPECT_EQ(info.audio_tag, AUDIO_TAG_AAC);
        EXPECT_EQ(info.duration, e.duration);
        EXPECT_EQ(info.frame_period, e.frame_period);
        EXPECT_EQ(info.video_bit_rate, e.video_bit_rate);
        EXPECT_EQ(info.video_fourcc, e.fourcc);
        EXPECT_EQ(info.width, e.width);
        EXPECT_EQ(info.height, e.height);
        EXPECT_EQ(info.aspect_x, e.aspect_x);
        EXPECT_EQ(info.aspect_y, e.aspect_y);
        EXPECT_EQ(info.channels, e.channels);
        EXPECT_EQ(info.sample_rate, e.sample_rate);
        EXPECT_EQ(info.audio_bit_rate, e.sample_size);
        EXPECT_EQ(info.tag_present[TAG_TITLE], 0);
    }
}

// Sound entries of QuickTime's versions 1 and 2 carry more fields before their child boxes, and
// version 2 its real rate and channels after placeholders; in a description box of version 1 an
// entry of version 1 is ISO's, laid out as version 0 with a large rate in `srat`.
TEST_F(Mp4Probe, SoundEntryVersions)
{
    const Bytes with_esds = esds("\x12\x10");
    // 96 kHz does not fit the 16.16 rate, so the rate field is 0 and srat carries 96000.
    Track iso_entry = sound_track(96000, 130, audio_entry("mp4a", 2, 16, 0, with_esds + full_box("srat", be32(96000))));
    // Rewrites the version field at byte 16 to 1 while the layout stays version 0's; with stsd at
    // version 1, set on the next line, it is read as ISO's layout.
    iso_entry.entry.replace(16, 2, be16(1));
    iso_entry.description_version = 1;
    Track iso_entry_without_rate_box = iso_entry;
    // The same setup with the version 0 fields alone: one channel at 48000 Hz, read from the
    // entry.
    iso_entry_without_rate_box.entry = audio_entry("mp4a", 1, 16, 48000, with_esds);
    iso_entry_without_rate_box.entry.replace(16, 2, be16(1));

    struct Case {
        const char* name;
        Track track;
        int32_t channels, sample_rate, sample_size;
    } cases[] = {
        { "version 1, esds in wave", sound_track(44100, 130, audio_entry_v1("mp4a", 1, 16, 44100, wave_with_esds())), 1, 44100, 16 },
        { "version 1, esds among the children", sound_track(22050, 130, audio_entry_v1("mp4a", 2, 16, 22050, with_esds)), 2, 22050, 16 },
        { "version 1 without esds", sound_track(44100, 130, audio_entry_v1("mp4a", 2, 16, 44100, box("wave", box("frma", "mp4a")))), 0, 0, 0 },
        { "version 1 PCM", sound_track(44100, 130, audio_entry_v1("in24", 2, 16, 44100, "")), 2, 44100, 16 },
        { "version 2 PCM at 96 kHz", sound_track(96000, 130, audio_entry_v2("lpcm", 1, 24, 96000.0, "")), 1, 96000, 24 },
        { "version 2 AAC: no bits per channel", sound_track(96000, 130, audio_entry_v2("mp4a", 1, 0, 96000.0, wave_with_esds())), 1, 96000, 16 },
        { "version 2, six channels count as two", sound_track(48000, 130, audio_entry_v2("lpcm", 6, 16, 48000.0, "")), 2, 48000, 16 },
        { "version 2, a fractional rate", sound_track(44100, 130, audio_entry_v2("lpcm", 2, 16, 44099.9, "")), 2, 44099, 16 },
        { "version 2, a rate that is no number", sound_track(44100, 130, audio_entry_v2("lpcm", 2, 16, std::numeric_limits<double>::quiet_NaN(), "")), 2, 0, 16 },
        { "version 2, a negative rate", sound_track(44100, 130, audio_entry_v2("lpcm", 2, 16, -44100.0, "")), 2, 0, 16 },
        { "version 2, a rate past 32 bits", sound_track(44100, 130, audio_entry_v2("lpcm", 2, 16, 1e12, "")), 2, 0, 16 },
        { "ISO version 1 with srat", iso_entry, 2, 96000, 16 },
        { "ISO version 1 without srat", iso_entry_without_rate_box, 1, 48000, 16 },
    };
    // A version 1 mp4a without an esds gives nothing, as in version 0. Rates are cut to whole
    // hertz (44099.9 gives 44099), and a NaN, negative or over-32-bit rate gives 0. Six channels
    // count as two, and a version 2 entry with no bits per channel still reports 16.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case is under the QuickTime brand.
        _tag_MEDIA_INFO info = probe_bytes(mp4_file({ c.track }, "qt  "));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.sample_rate, c.sample_rate);
        EXPECT_EQ(info.audio_bit_rate, c.sample_size);
    }
    // An entry shorter than its version's fields is no entry.
    Bytes short_entry = audio_entry_v2("lpcm", 1, 24, 96000.0, "");
    // Drops the old size and the last byte and writes a size one smaller, so the box is whole but
    // one byte short of version 2's fields.
    short_entry = be32(uint32_t(short_entry.size() - 1)) + short_entry.substr(4, short_entry.size() - 5);
    _tag_MEDIA_INFO info = probe_bytes(mp4_file({ sound_track(96000, 130, short_entry) }));
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.sample_rate, 0);
    EXPECT_EQ(info.channels, 0);
}

// Totals that pass 32 bits: 5.4 GB of video, and two hours at a microsecond timescale.
TEST_F(Mp4Probe, SumsTakeSixtyFourBits)
{
    // 0x10000000 bytes x 20 samples = 5,368,709,120 bytes, and 20 x 5,000,000 ticks at 1 MHz are
    // 100 s.
    Track large = video_track();
    large.sizes.clear();
    large.fixed_size = 0x10000000;
    large.fixed_count = 20;
    large.time_to_sample = { { 20, 5'000'000 } }; // 100 s
    large.timescale = 1'000'000;
    Track long_sound = sound_track(44100, 2);
    long_sound.timescale = 1'000'000;
    // 2 x 3,600,000,000 = 7,200,000,000 ticks, past 2^32, are 7200 s at 1 MHz; a single delta
    // still fits 32 unsigned bits.
    long_sound.time_to_sample = { { 2, 3'600'000'000u } };

    _tag_MEDIA_INFO info = probe_bytes(mp4_file({ large, long_sound }));
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.duration, 7200);
    EXPECT_EQ(info.frame_period, 5'000'000);
    // 42,949,672,960 bits over 7200 s is 5,965,232, computed in 64 bits before the cast.
    EXPECT_EQ(info.video_bit_rate, int32_t(uint64_t(0x10000000) * 20 * 8 / 7200));
}

TEST_F(Mp4Probe, BrandMakesAnAudioFile)
{
    struct Case {
        const char* name;
        Bytes type;
        uint32_t fourcc;
    } cases[] = {
        { "major brand M4A", ftyp("M4A ", "M4A mp42isom"), 0 },
        { "unknown major, first known compatible M4A", ftyp("qt  ", "abcdM4A mp42"), 0 },
        { "unknown major, first known compatible mp42", ftyp("qt  ", "mp42M4A "), fourcc_avc1 },
        { "known major before a compatible M4A", ftyp("mp42", "M4A "), fourcc_avc1 },
        // Brands past the box's end are not its own.
        { "M4A after the box", box("ftyp", "qt  " + be32(0)) + box("free", "M4A "), fourcc_avc1 },
    };
    // The first brand the probe knows decides. A known major brand wins; otherwise the compatible
    // list is read in order, skipping unknown codes. An audio brand leaves fourcc 0, and both
    // tracks are still timed to 3 s.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _tag_MEDIA_INFO info = probe_bytes(c.type + box("mdat", zeros(300)) + moov({ video_track(), sound_track() }));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.video_fourcc, c.fourcc);
        EXPECT_EQ(info.duration, 3);
    }
}

TEST_F(Mp4Probe, ClaimsEveryFileThatStartsWithFtyp)
{
    struct Case {
        const char* name;
        Bytes file;
        int32_t status;
    } cases[] = {
        // Claimed whatever the brand, with nothing but data after the type.
        { "nothing but ftyp and data", padded(ftyp("abcd", ""), 256), S_OK },
        { "255 bytes", padded(ftyp("isom"), 255), 1 },
        { "another first box", box("free", "") + ftyp("isom") + box("mdat", zeros(300)) + moov({ video_track() }), 1 },
    };
    // A file that starts with ftyp is claimed even with no movie box, and gets zero duration. A
    // 255-byte file is refused while 256 is claimed, and so is a file whose first box is not ftyp,
    // though a whole movie follows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _tag_MEDIA_INFO info = probe_bytes(c.file);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.format, c.status == S_OK ? MEDIA_MP4 : MEDIA_NONE);
        EXPECT_EQ(info.duration, 0);
    }
}

TEST_F(Mp4Probe, MpegSampleEntriesAreTracedAndReadPlain)
{
    // An mp4s entry is traced as unsupported, but its visual fields are read: fourcc mp4v and
    // width 640, with no aspect taken from its esds.
    _tag_MEDIA_INFO info = probe_bytes(mp4_file({ video_track(visual_entry("mp4s", 640, 480, esds(vol_aspect_10_11))) }));
    EXPECT_TRUE(traced("MPEG Sample Entry is not supported\n"));
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.video_fourcc, fourcc_mp4v);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.aspect_x, 0);
}

// --- Box sizes ------------------------------------------------------------------------------------

TEST_F(Mp4Probe, BoxSizesZeroAndOneAndTooSmall)
{
    const Bytes movie = moov({ video_track(), sound_track() });
    const Bytes movie_body = movie.substr(8);
    const Bytes type = ftyp("isom");
    const Bytes video = trak(video_track());
    const Bytes sound = trak(sound_track());
    const Bytes header = full_box("mvhd", zeros(96));
    struct Case {
        const char* name;
        Bytes file;
        int32_t duration;    // 3 when the tracks were read, 0 when not
        int32_t sample_rate; // 44100 when the sound track was read
    } cases[] = {
        { "64-bit size of the media data", type + be32(1) + "mdat" + be32(0) + be32(316) + zeros(300) + movie, 3, 44100 },
        { "64-bit size of the movie", type + box("mdat", zeros(300)) + be32(1) + "moov" + be32(0) + be32(uint32_t(movie_body.size() + 16)) + movie_body, 3, 44100 },
        { "movie to the end of the file", type + box("mdat", zeros(300)) + be32(0) + "moov" + movie_body, 3, 44100 },
        // A box that runs to the file's end ends the walk: the movie after it is its content.
        { "media data to the end of the file", type + be32(0) + "mdat" + zeros(300) + movie, 0, 0 },
        // Stepping by 4 would find the movie box behind two such boxes.
        { "size 4 ends the walk", type + be32(4) + be32(4) + movie + zeros(300), 0, 0 },
        { "64-bit size under 16 ends the walk", type + be32(1) + "free" + be32(0) + be32(15) + movie + zeros(300), 0, 0 },
        { "track to the movie's end", type + box("mdat", zeros(300)) + box("moov", header + video + be32(0) + "trak" + sound.substr(8)), 3, 44100 },
        { "64-bit size of a track", type + box("mdat", zeros(300)) + box("moov", header + be32(1) + "trak" + be32(0) + be32(uint32_t(sound.size() + 8)) + sound.substr(8) + video), 3, 44100 },
        { "size 7 ends the movie's level", type + box("mdat", zeros(300)) + box("moov", header + be32(7) + "free" + video + sound), 0, 0 },
        { "track past the movie's end", type + box("mdat", zeros(300)) + box("moov", header + video + be32(uint32_t(sound.size() + 1)) + sound.substr(4)) + zeros(8), 3, 0 },
    };
    // Every case is claimed, since the file starts with ftyp; what differs is whether the walk
    // reached the tracks. A size of 1 means a 64-bit size that counts the 16-byte header follows
    // (316 = 16 + 300), and a size of 0 runs to the end of the enclosing box or file. A size under
    // the header's length ends the walk at its level. A track past the movie's end is skipped
    // while the track before it is read: duration 3, rate 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _tag_MEDIA_INFO info = probe_bytes(c.file);
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.duration, c.duration);
        EXPECT_EQ(info.sample_rate, c.sample_rate);
    }
}

// A movie box the file cannot hold is refused before memory is taken for it.
TEST_F(Mp4Probe, MovieLargerThanTheFileIsRefused)
{
    const Bytes type = ftyp("isom");
    const Bytes movie_body = moov({ video_track() }).substr(8);
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        { "32-bit size", type + box("mdat", zeros(300)) + be32(0xFFFFFFF0) + "moov" + movie_body },
        { "64-bit size", type + box("mdat", zeros(300)) + be32(1) + "moov" + be32(0x40000000) + be32(0) + movie_body },
        { "one byte more than the file", type + box("mdat", zeros(300)) + be32(uint32_t(movie_body.size() + 9)) + "moov" + movie_body },
    };
    // A size of 0xFFFFFFF0, a 64-bit size of 2^62 and a size one byte past the file's end are each
    // refused with status 1, with the file size still recorded. No allocation failure is traced:
    // the size is checked against the file first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _tag_MEDIA_INFO info = probe_bytes(c.file);
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.format, MEDIA_NONE);
        EXPECT_EQ(info.file_size, int64_t(c.file.size()));
        EXPECT_FALSE(traced("[ERROR] MP4 Parse memory alloc fail"));
    }
}

// --- Sample tables ---------------------------------------------------------------------------------

TEST_F(Mp4Probe, SampleTablesMustPlaceEverySample)
{
    // Copies a track and replaces its stsc runs, its count of offsets and its offset box type.
    auto with = [](Track track, std::vector<std::pair<uint32_t, uint32_t>> runs, uint32_t chunks, std::string_view offsets = "stco") {
        track.runs = std::move(runs);
        track.chunks = chunks;
        track.offsets = offsets;
        return track;
    };
    struct Case {
        const char* name;
        std::vector<Track> tracks;
        const char* trace; // the failure traced, none when the tables hold
    } cases[] = {
        { "runs of 25 in 3 chunks", { with(video_track(), { { 1, 25 } }, 3) }, nullptr },
        { "runs of different lengths", { with(video_track(), { { 1, 30 }, { 2, 20 }, { 3, 25 } }, 3) }, nullptr },
        // The last run is repeated over chunks the offset table lacks.
        { "fewer chunks than samples need", { with(video_track(), { { 1, 25 } }, 1) }, nullptr },
        { "no offset table", { with(video_track(), { { 1, 10 } }, 0, "") }, nullptr },
        { "64-bit offsets", { with(video_track(), { { 1, 25 } }, 3, "co64") }, nullptr },
        { "more samples in the chunks than counted", { with(video_track(), { { 1, 25 } }, 4) }, "[ERROR] MP4Demux SetSampleOffset-VIDEO\n" },
        { "more in the 64-bit offsets' chunks", { with(video_track(), { { 1, 25 } }, 4, "co64") }, "[ERROR] MP4Demux SetSampleOffset-VIDEO\n" },
        { "a closed run too long", { with(video_track(), { { 1, 50 }, { 3, 1 } }, 3) }, "[ERROR] MP4Demux SetSampleOffset-VIDEO\n" },
        // No run can ever hold the samples.
        { "samples without runs", { with(video_track(), {}, 3) }, "[ERROR] MP4Demux SetSampleOffset-VIDEO\n" },
        { "a last run of no samples", { with(video_track(), { { 1, 25 }, { 2, 0 } }, 3) }, "[ERROR] MP4Demux SetSampleOffset-VIDEO\n" },
        { "sound tables", { video_track(), with(sound_track(), { { 1, 100 } }, 2) }, "[ERROR] MP4Demux SetSampleOffset-AUDIO\n" },
    };
    // The tracks hold 75 video or 130 sound samples. Runs cover chunks up to the next run's first
    // chunk, and the last run repeats. 25 a chunk over 4 chunks places 100, more than 75, and {1,
    // 50} then {3, 1} already puts 100 in chunks 1 and 2. The offset table may name fewer chunks
    // than the runs need, or none. A sound run of 100 over 2 chunks places 200 of 130.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _tag_MEDIA_INFO info = probe_bytes(mp4_file(c.tracks));
        // One track's failed tables refuse the whole file, even when the other track's tables are
        // good.
        EXPECT_EQ(info.status, c.trace ? 1 : S_OK);
        EXPECT_EQ(info.format, c.trace ? MEDIA_NONE : MEDIA_MP4);
        if (c.trace) {
            EXPECT_TRUE(traced(c.trace));
        }
    }
}

// Lengths from the file are checked against their box: a structure that runs past it ends there
// and counts as absent.
TEST_F(Mp4Probe, LengthsPastTheirBoxEndTheStructure)
{
    auto with_entry = [](Bytes entry) { return video_track(std::move(entry)); };
    Bytes sps_too_long = avc1_entry(320, 240, sps_aspect_12_11);
    // Finds the count of sequence sets, 0xE1, and the high byte of the set's length after it, and
    // sets that length to 65535.
    sps_too_long.replace(sps_too_long.find("\xE1\x00", 0, 2) + 1, 2, be16(0xFFFF));
    Bytes descriptor_too_long = mp4v_entry(352, 288, vol_aspect_10_11);
    // Sets descriptor 5's four length bytes to 0xFF 0xFF 0xFF 0x7F, seven ones in each, which is
    // 2^28 - 1 bytes.
    descriptor_too_long.replace(descriptor_too_long.find(Bytes("\x05\x80\x80\x80", 4)) + 1, 4, "\xFF\xFF\xFF\x7F");
    // An avcC that ends after its count of sequence sets, with no length to read.
    Bytes short_configuration = visual_entry("avc1", 320, 240, box("avcC", Bytes("\x01\x42\x00\x1E\xFF\xE1", 6)));
    Bytes times_file = mp4_file({ video_track() });
    // Finds stts's entry count of 1 before the run of 75 x 512 and makes it 0x10000000 entries.
    times_file.replace(times_file.find(be32(1) + be32(75) + be32(512)), 4, be32(0x10000000));
    Bytes sizes_file = mp4_file({ video_track() });
    // Finds stsz's fixed size of 0, its count of 75 and its first size, and replaces the count.
    sizes_file.replace(sizes_file.find(be32(0) + be32(75) + be32(1000)) + 4, 4, be32(0x10000000));

    struct Case {
        const char* name;
        Bytes file;
        int32_t duration, video_bit_rate;
        uint32_t fourcc;
        int32_t width, aspect_x;
        int32_t status;
    } cases[] = {
        { "sequence set longer than its box", mp4_file({ with_entry(sps_too_long) }), 3, 200000, fourcc_avc1, 320, 0, S_OK },
        { "configuration box too short", mp4_file({ with_entry(short_configuration) }), 3, 200000, fourcc_avc1, 320, 0, S_OK },
        { "decoder info longer than its descriptor", mp4_file({ with_entry(descriptor_too_long) }), 3, 200000, fourcc_mp4v, 352, 0, S_OK },
        { "sample entry shorter than its fields", mp4_file({ with_entry(box("avc1", zeros(40))) }), 3, 200000, 0, 0, 0, S_OK },
        { "time table with more entries than its box", times_file, 0, 0, fourcc_avc1, 320, 12, S_OK },
        // Without the size table no samples are counted, so the run of 75 holds more.
        { "size table with more entries than its box", sizes_file, 3, 0, fourcc_avc1, 320, 12, 1 },
    };
    // An overrun drops only its own structure and keeps the rest of the track. An overlong set or
    // descriptor loses the aspect; an entry shorter than its 78 bytes of fields loses the fourcc
    // and width. An overlong time table drops the duration and bit rate but keeps the picture.
    // 200000 is 75000 x 8 / 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _tag_MEDIA_INFO info = probe_bytes(c.file);
        EXPECT_EQ(info.status, c.status);
        if (c.status != S_OK)
            continue;
        EXPECT_EQ(info.duration, c.duration);
        EXPECT_EQ(info.video_bit_rate, c.video_bit_rate);
        EXPECT_EQ(info.video_fourcc, c.fourcc);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.aspect_x, c.aspect_x);
    }
}

// --- Files made by Debian's encoders, read as ffprobe, mediainfo and exiftool read them --------

const std::filesystem::path media_folder = MP4_MEDIA;
// Each has its NAME.ref beside it in the media folder.
const char* const encoded_media[] = { "avc-aac.mp4", "two-audio.mp4", "video-longer.mp4", "mpeg4-aac.mp4", "audio.m4a" };
const char* const quicktime_media[] = { "aac-v1.mov", "aac-v2.mov", "pcm-v2.mov" };

uint32_t be32_at(const Bytes& bytes, size_t at)
{
    // Each byte is made unsigned before shifting, so one of 0x80 or more does not spread its sign
    // through the word.
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 | uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

// A fraction "25/1" or a ratio "12:11" as its two terms.
std::pair<int64_t, int64_t> terms(const std::string& text)
{
    // Splits at the first '/' or ':', so "25/1" gives {25, 1} and "12:11" gives {12, 11}.
    size_t split = text.find_first_of("/:");
    return { std::stoll(text.substr(0, split)), std::stoll(text.substr(split + 1)) };
}

TEST_F(Mp4Probe, EncodedFilesMatchTheReferenceTools)
{
    for (const char* media : encoded_media) {
        SCOPED_TRACE(media);
        const References reference = read_references(media_folder / media);
        const Bytes bytes = file_bytes(media_folder / media);
        _tag_MEDIA_INFO info = probe_bytes(bytes);
        ASSERT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, MEDIA_MP4);
        EXPECT_EQ(info.file_size, int64_t(bytes.size()));
        EXPECT_EQ(info.audio_tag, AUDIO_TAG_AAC);
        {
            SCOPED_TRACE(expected_difference(MEDIA_NONE, "duration"));
            // Both tools' durations are cut to whole seconds, as the probe's are; mediainfo's
            // milliseconds are divided by 1000.
            EXPECT_EQ(info.duration, int32_t(std::stod(reference.at("ffprobe.format_duration"))));
            EXPECT_EQ(info.duration, reference_number(reference, "mediainfo.duration_ms") / 1000);
        }

        // A video stream is known by ffprobe giving it a width.
        const bool video = reference.count("ffprobe.video.width") != 0;
        if (video) {
            EXPECT_EQ(info.video_fourcc, reference.at("ffprobe.video.codec_tag_string") == "avc1" ? fourcc_avc1 : fourcc_mp4v);
            for (const char* tool : { "ffprobe.video.", "mediainfo.video." }) {
                EXPECT_EQ(info.width, reference_number(reference, tool + std::string("width")));
                EXPECT_EQ(info.height, reference_number(reference, tool + std::string("height")));
            }
            EXPECT_EQ(info.width, reference_number(reference, "exiftool.SourceImageWidth"));
            EXPECT_EQ(info.height, reference_number(reference, "exiftool.SourceImageHeight"));
            auto [rate, rate_base] = terms(reference.at("ffprobe.video.avg_frame_rate"));
            // ffprobe's 25/1 gives 1,000,000 x 1 / 25 = 40000 us; mediainfo's decimal rate is
            // compared after rounding.
            EXPECT_EQ(info.frame_period, 1'000'000 * rate_base / rate);
            EXPECT_EQ(info.frame_period, std::llround(1'000'000 / std::stod(reference.at("mediainfo.video.frame_rate"))));
            auto [aspect_x, aspect_y] = terms(reference.at("ffprobe.video.sample_aspect_ratio"));
            EXPECT_EQ(info.aspect_x, aspect_x);
            EXPECT_EQ(info.aspect_y, aspect_y);
            SCOPED_TRACE(expected_difference(MEDIA_MP4, "video_bit_rate"));
            // Video bytes times 8 over the probe's own whole-second duration.
            EXPECT_EQ(info.video_bit_rate, reference_number(reference, "ffprobe.video.bytes") * 8 / info.duration);
        } else {
            EXPECT_EQ(info.video_fourcc, 0u);
            EXPECT_EQ(info.width, 0);
            EXPECT_EQ(info.height, 0);
            EXPECT_EQ(info.frame_period, 0);
            EXPECT_EQ(info.video_bit_rate, 0);
            EXPECT_EQ(reference.at("exiftool.MajorBrand"), "M4A"); // the audio file's brand is what leaves the picture out
        }

        // The last sound track's: the probe keeps the last track of a kind, and so does exiftool.
        const std::string last_audio = "audio" + std::to_string(reference_number(reference, "ffprobe.audio_streams") - 1) + ".";
        EXPECT_EQ(info.sample_rate, reference_number(reference, "ffprobe." + last_audio + "sample_rate"));
        EXPECT_EQ(info.sample_rate, reference_number(reference, "mediainfo." + last_audio + "sample_rate"));
        EXPECT_EQ(info.sample_rate, reference_number(reference, "exiftool.AudioSampleRate"));
        EXPECT_EQ(info.channels, reference_number(reference, "exiftool.AudioChannels"));
        for (const char* tool : { "ffprobe.", "mediainfo." }) {
            int64_t channels = reference_number(reference, tool + last_audio + "channels");
            // Where a tool reads another count from the stream, the probe must show the entry's 2,
            // as the table's row for channels says.
            if (channels != info.channels) {
                SCOPED_TRACE(expected_difference(MEDIA_MP4, "channels"));
                EXPECT_EQ(info.channels, 2);
            }
        }
        SCOPED_TRACE(expected_difference(MEDIA_MP4, "audio_bit_rate"));
        EXPECT_EQ(info.audio_bit_rate, reference_number(reference, "exiftool.AudioBitsPerSample"));
    }
}

// QuickTime movies with sound entries of versions 1 and 2, read as ffprobe and mediainfo read them.
// The sample size is ffprobe's bits per sample where the sound is uncompressed; for compressed
// sound only the 16-bit field that exiftool reads gives one.
TEST_F(Mp4Probe, QuickTimeSoundEntriesMatchTheReferenceTools)
{
    for (const char* media : quicktime_media) {
        SCOPED_TRACE(media);
        const References reference = read_references(media_folder / media);
        _tag_MEDIA_INFO info = probe_bytes(file_bytes(media_folder / media));
        ASSERT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, MEDIA_MP4);
        EXPECT_EQ(info.duration, int32_t(std::stod(reference.at("ffprobe.format_duration"))));
        for (const char* tool : { "ffprobe.audio0.", "mediainfo.audio0." }) {
            EXPECT_EQ(info.sample_rate, reference_number(reference, tool + std::string("sample_rate")));
            EXPECT_EQ(info.channels, reference_number(reference, tool + std::string("channels")));
        }
        // ffprobe gives 0 bits for compressed sound, and then exiftool's 16-bit field is the
        // reference.
        const int64_t bits = reference_number(reference, "ffprobe.audio0.bits_per_sample");
        EXPECT_EQ(info.audio_bit_rate, bits ? bits : reference_number(reference, "exiftool.AudioBitsPerSample"));
    }
}

TEST_F(Mp4Probe, VideoInformationOfAnEncodedFile)
{
    // Copied onto the device's NAND so the information call can open it by folder and name.
    write(u"\\NAND\\avc-aac.mp4", file_bytes(media_folder / "avc-aac.mp4"));
    const References reference = read_references(media_folder / "avc-aac.mp4");
    _tag_VIDEO_INFO video {};
    std::u16string name = u"avc-aac.mp4", folder = u"\\NAND\\";
    // The record is zeroed, so the copied name and folder end with a zero.
    std::copy(name.begin(), name.end(), video.file_name);
    std::copy(folder.begin(), folder.end(), video.folder);
    EXPECT_EQ(media_information::GetVideoInfo_1(&video), 0);
    auto [rate, rate_base] = terms(reference.at("ffprobe.video.avg_frame_rate"));
    // frame_rate is ffprobe's average rate as a double; the bit rate must equal the probe's own
    // and be nonzero.
    EXPECT_DOUBLE_EQ(video.frame_rate, double(rate) / double(rate_base));
    EXPECT_EQ(video.width, reference_number(reference, "ffprobe.video.width"));
    EXPECT_EQ(video.height, reference_number(reference, "ffprobe.video.height"));
    EXPECT_EQ(video.video_bit_rate, probe(u"\\NAND\\avc-aac.mp4").video_bit_rate);
    EXPECT_GT(video.video_bit_rate, 0);
}

// MP4 tags are not read: a song's title is its file name.
TEST_F(Mp4Probe, AudioFileTitleIsItsName)
{
    write(u"\\NAND\\audio.m4a", file_bytes(media_folder / "audio.m4a"));
    _tag_AUDIO_INFO audio {};
    std::u16string path = u"\\NAND\\audio.m4a";
    // The zeroed record ends the copied path with a zero.
    std::copy(path.begin(), path.end(), audio.path);
    int name_as_title = 0;
    EXPECT_EQ(media_information::GetAudioInfo(&audio, name_as_title), 0);
    // The file's name without its extension.
    EXPECT_EQ(std::u16string(audio.title), u"audio");
    EXPECT_EQ(name_as_title, 1);
}

// Truncated and damaged copies of every encoded file end with a status, never a crash: either the
// probe's result or none.
TEST_F(Mp4Probe, TruncatedAndDamagedFilesGiveAStatus)
{
    // All eight files, MP4 and QuickTime together.
    std::vector<const char*> every_file(std::begin(encoded_media), std::end(encoded_media));
    every_file.insert(every_file.end(), std::begin(quicktime_media), std::end(quicktime_media));
    for (const char* media : every_file) {
        SCOPED_TRACE(media);
        const Bytes bytes = file_bytes(media_folder / media);
        // The box size sits four bytes before "moov". When no "moov" is found, npos - 4 lies far
        // past the end and the assertion stops this file.
        const size_t movie = bytes.find("moov") - 4;
        ASSERT_LT(movie, bytes.size());
        // The movie's end by its own size, but never past the file's end.
        const size_t movie_end = std::min<size_t>(movie + be32_at(bytes, movie), bytes.size());
        std::vector<Bytes> copies;
        // Cuts at 255 and 256 (either side of the shortest claimed length), at the movie box and
        // just into it, halfway, and one byte short of the whole file.
        for (size_t cut : { size_t(255), size_t(256), size_t(300), movie, movie + 8, movie + 200, (movie + bytes.size()) / 2, bytes.size() - 1 })
            copies.push_back(bytes.substr(0, std::min(cut, bytes.size())));
        // The movie box's every 37th byte, and its size, flipped one at a time.
        for (size_t at = movie; at < movie_end; at += at < movie + 4 ? 1 : 37) {
            copies.push_back(bytes);
            // ~ inverts every bit of that one byte.
            copies.back()[at] = char(~copies.back()[at]);
        }
        for (const Bytes& copy : copies) {
            _tag_MEDIA_INFO info = probe_bytes(copy);
            // Any status other than these two stops this file's checks; a refused copy must also
            // leave the format unset.
            ASSERT_TRUE(info.status == S_OK || info.status == 1) << copy.size();
            EXPECT_EQ(info.format, info.status == S_OK ? MEDIA_MP4 : MEDIA_NONE);
            EXPECT_GE(info.duration, 0);
            EXPECT_GE(info.frame_period, 0);
        }
    }
}

} // namespace
