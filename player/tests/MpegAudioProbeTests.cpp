/*
 * Checks ProbeMpegAudio against file images built in memory and against encoded media files that
 * come with stored outputs of reference tools. The helpers in the anonymous namespace build ID3v2
 * tags and frames, ID3v1 tags, MPEG audio and ADTS frame headers and Xing-style first frames, and
 * each test joins them into one image. The fixture's probe writes that image to a test device
 * file, opens it and hands the handle and the fixture's info to ProbeMpegAudio; the test then
 * reads the filled fields. Every probe fills the same info, so loops reset it with new_media_info
 * before each case. Tests that decode narrow texts set the device's ANSI code page before probing.
 */
#include "player/mpegaudio/MpegAudioProbe.h"

#include "player/tests/MediaFixtures.h"
#include "player/tests/PlayerTest.h"

#include "platform/include/storage/CodePageApi.h"
#include "platform/include/storage/FileApi.h"
#include "platform/kernel/tests/TestDevice.h"
#include "platform/storage/CodePages.h"
#include "platform/storage/tests/DeviceFileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace kivo;
using namespace kivo::test;
using namespace player_test;

namespace {

// Packs the low 28 bits into four bytes of seven bits each, highest first; bits above 27 are
// dropped. For example, 300 = 2 × 128 + 44 becomes 00 00 02 2C.
std::string syncsafe32(uint32_t value)
{
    return { char(value >> 21 & 0x7F), char(value >> 14 & 0x7F), char(value >> 7 & 0x7F), char(value & 0x7F) };
}

// An MPEG audio frame header: version bits (3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5), layer bits (1 layer
// III, 2 layer II, 3 layer I), bit-rate index, sampling index, channel mode (3 single channel).
Bytes frame_header(int version, int layer, int bit_rate_index, int sampling_index, int channel_mode = 0)
{
    // The second byte holds three more sync bits and a protection bit of 1, so no CRC follows the
    // header; padding and private bits stay zero. For example, frame_header(3, 1, 9, 0) gives FF
    // FB 90 00.
    return { char(0xFF), char(0xE0 | version << 3 | layer << 1 | 1), char(bit_rate_index << 4 | sampling_index << 2),
        char(channel_mode << 6) };
}

const Bytes mpeg1_layer3_128k = frame_header(3, 1, 9, 0); // 128 kbit/s, 44,100 Hz, stereo

// A first frame whose side information (32 bytes for MPEG-1 stereo) is followed by a VBR header.
Bytes vbr_frame(const char* name, uint32_t frames, uint32_t flags = 0x0F)
{
    // The header name goes right after the 4-byte header and 32 bytes of side information,
    // followed by the big-endian flags and then the frame count. A test that clears flag bit 0x01
    // (0x0E) shows that this bit is the one that makes the count valid.
    Bytes frame = mpeg1_layer3_128k + Bytes(32, '\0') + name + be32(flags) + be32(frames);
    // Pads the frame to 417 bytes, one MPEG-1 layer III frame at 128 kbit/s and 44,100 Hz without
    // padding: 144 × 128,000 / 44,100 = 417.9, truncated to 417. Callers pass four-character
    // names, which keep the built part below that length.
    return frame + Bytes(417 - frame.size(), '\0');
}

// Audio of `size` bytes: the first frame, then silence.
Bytes audio(const Bytes& first_frame, size_t size)
{
    // Requires size to be at least the first frame's length. The zeros hold no further sync, so
    // the probe finds only the header at the start; audio(mpeg1_layer3_128k, 1024) is 4 header
    // bytes and 1,020 zeros.
    return first_frame + Bytes(size - first_frame.size(), '\0');
}

// An ID3v2 frame in the layout of the tag's major version.
Bytes id3_frame(int major, const std::string& id, const Bytes& content, uint8_t format_flags = 0)
{
    // The size counts the content exactly as given, so content a caller has already stuffed is
    // measured with its stuffing, which is the 2.4 per-frame rule.
    uint32_t size = uint32_t(content.size());
    // Version 2.2 frames have a three-character id, a 24-bit big-endian size and no flag bytes.
    if (major == 2)
        return id + Bytes { char(size >> 16), char(size >> 8), char(size) } + content;
    // Version 2.3 writes the size as plain big-endian and 2.4 as syncsafe; both then add a zero
    // status byte and the format-flags byte. A 301-byte content reads 00 00 01 2D in 2.3 but 00 00
    // 02 2D in 2.4.
    return id + (major == 4 ? syncsafe32(size) : be32(size)) + '\0' + char(format_flags) + content;
}

// Bytes as unsynchronisation stores them: a zero after each FF that a zero, a byte of E0 or more or
// the end follows.
Bytes unsynchronised(const Bytes& plain)
{
    Bytes stored;
    for (size_t i = 0; i < plain.size(); ++i) {
        stored += plain[i];
        // Examples: FF FE becomes FF 00 FE, because FE is E0 or more; FF 41 stays as it is; a
        // final FF gains a trailing zero.
        if (uint8_t(plain[i]) == 0xFF && (i + 1 == plain.size() || plain[i + 1] == '\0' || uint8_t(plain[i + 1]) >= 0xE0))
            stored += '\0';
    }
    return stored;
}

// Builds the 10-byte tag header ("ID3", major version, revision 0, flags) and a syncsafe size that
// counts the frames and the padding but not the header. Flags pass through unchanged: the tests
// use 0x80 for unsynchronisation and 0x40 for an extended header, or for compression in 2.2.
Bytes id3_tag(int major, const Bytes& frames, int flags = 0, size_t padding = 16)
{
    Bytes body = frames + Bytes(padding, '\0');
    return "ID3" + Bytes { char(major), 0, char(flags) } + syncsafe32(uint32_t(body.size())) + body;
}

// The leading zero is the text-encoding byte. The tests use 0 for narrow text decoded through the
// ANSI code page, 1 for UTF-16 with a byte-order mark, 2 for big-endian UTF-16 and 3 for UTF-8.
Bytes latin1_text(const std::string& text)
{
    return '\0' + text;
}

Bytes id3v1_tag(const std::string& title, const std::string& artist, const std::string& album, uint8_t genre)
{
    // Pads each field with zeros to 30 bytes; the text must not be longer than 30 bytes.
    auto field = [](const std::string& text) { return text + Bytes(30 - text.size(), '\0'); };
    // The result is 3 + 3 × 30 + 4 + 30 + 1 = 128 bytes: "TAG", title, artist, album, a zeroed
    // year and comment, then the genre byte. The tests append it at the end of the file.
    return "TAG" + field(title) + field(artist) + field(album) + Bytes(4 + 30, '\0') + char(genre);
}

// An ADTS frame header of `length` bytes (header included) and `blocks` raw data blocks.
Bytes adts_frame(int frequency_index, int channels, uint32_t length, int blocks = 1)
{
    // A 7-byte header: 0xF1 ends the sync and sets protection-absent, so no CRC follows. The third
    // byte carries profile bits 01, the frequency index and the top channel bit. The 13-bit length
    // (8191 at most) is spread over bytes 3 to 5, and the buffer-fullness bits are all ones. The
    // last byte stores the number of blocks minus one.
    Bytes frame { char(0xFF), char(0xF1), char(1 << 6 | frequency_index << 2 | channels >> 2),
        char((channels & 3) << 6 | (length >> 11 & 3)), char(length >> 3), char((length & 7) << 5 | 0x1F),
        char(0xFC | (blocks - 1)) };
    // The length includes the header, so it must be at least 7; the rest of the frame is zeros.
    return frame + Bytes(length - frame.size(), '\0');
}

// Every test gets its own test device and a freshly initialised info; the file that probe writes
// lives on that device.
class MpegAudioProbeTest : public ::testing::Test {
protected:
    std::unique_ptr<Device> device = make_test_device();
    _tag_MEDIA_INFO info = new_media_info();

    // Stores the bytes as a device file and probes it, opened as the probe chain opens files.
    int probe(const Bytes& bytes)
    {
        // Every call writes to the same path, so each case replaces the previous image. A zero
        // result means the write succeeded.
        EXPECT_EQ(write_device_file(u"\\NAND\\probe.mp3", bytes), 0u);
        // Opened read-only and for existing files only, with read sharing.
        HANDLE file = CreateFile(u"\\NAND\\probe.mp3", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        // Across these tests the result is 1 when the probe claims the file and 0 when it does
        // not; the probe also fills info.
        int claimed = ProbeMpegAudio(info, file);
        // The handle is closed whether or not the file was claimed.
        CloseHandle(file);
        return claimed;
    }

    // The slot holds at most 127 characters followed by a zero, and the returned string stops at
    // that zero.
    std::u16string slot_text(MediaTagSlot slot) const { return info.tags[slot]; }
};

// --- Claiming ---------------------------------------------------------------------------------

TEST_F(MpegAudioProbeTest, ClaimsOnlyFilesWhoseAudioStartsWithAFrameSync)
{
    // This tag is 38 bytes: a 10-byte header, a 12-byte TIT2 frame and 16 bytes of padding.
    const Bytes tag = id3_tag(3, id3_frame(3, "TIT2", latin1_text("x")));
    struct Case {
        const char* name;
        Bytes file;
        int claimed;
    } cases[] = {
        { "frame at the start", audio(mpeg1_layer3_128k, 1024), 1 },
        { "ADTS at the start", audio(adts_frame(4, 2, 300), 1024), 1 },
        { "frame right after the tag", tag + audio(mpeg1_layer3_128k, 1024), 1 },
        { "smaller than 1024 bytes", audio(mpeg1_layer3_128k, 1023), 0 },
        { "tag and less than 1024 bytes after its size", tag + audio(mpeg1_layer3_128k, 1000), 0 },
        { "junk between the tag and the frame", tag + Bytes(1, '\0') + audio(mpeg1_layer3_128k, 1024), 0 },
        { "no sync", Bytes(1, char(0xFF)) + Bytes(1023, char(0xD0)), 0 },
        { "a tag that says it is larger than the file", Bytes("ID3\3\0\0\x7F\x7F\x7F\x7F", 10) + audio(mpeg1_layer3_128k, 2000), 0 },
    };
    // The 1,024-byte minimum is counted after the tag: 1,023 bytes of audio, or 1,000 bytes after
    // a tag, are too few. A single byte of junk between the tag and the sync is also enough to
    // refuse the file. The tag with size bytes 7F 7F 7F 7F claims 2^28 − 1 bytes, far more than
    // the 2,010-byte file.
    for (const Case& c : cases) {
        info = new_media_info();
        EXPECT_EQ(probe(c.file), c.claimed) << c.name;
        // file_size is set only on a claim, and then covers the whole file, tag included.
        EXPECT_EQ(info.file_size, c.claimed ? int64_t(c.file.size()) : 0) << c.name;
        if (!c.claimed) {
            // A refused file leaves status at 1, not S_OK.
            EXPECT_EQ(info.status, 1) << c.name;
        }
    }
}

// --- Frame header and duration -------------------------------------------------------------------

TEST_F(MpegAudioProbeTest, ConstantBitRateDurationComesFromTheAudioBytes)
{
    // 1,600,000 bytes at 16,000 bytes a second; the tag before them is not counted.
    ASSERT_EQ(probe(id3_tag(3, id3_frame(3, "TIT2", latin1_text("t"))) + audio(mpeg1_layer3_128k, 1'600'000)), 1);
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.format, MEDIA_MP3);
    EXPECT_EQ(info.audio_tag, AUDIO_TAG_MPEG_LAYER3);
    EXPECT_EQ(info.audio_bit_rate, 128000);
    EXPECT_EQ(info.sample_rate, 44100);
    EXPECT_EQ(info.channels, 2);
    // Duration is in whole seconds: 1,600,000 / (128,000 / 8) = 100.
    EXPECT_EQ(info.duration, 100);
}

TEST_F(MpegAudioProbeTest, XingFrameCountGivesDurationAndAverageBitRate)
{
    // 1000 frames of 1152 samples at 44,100 Hz: 26.1 s.
    ASSERT_EQ(probe(audio(vbr_frame("Xing", 1000), 417'000)), 1);
    EXPECT_EQ(info.status, S_OK);
    // 1000 × 1152 / 44,100 = 26.12 seconds, truncated to 26.
    EXPECT_EQ(info.duration, 26);
    // The average rate is bytes × 8 / seconds = 417,000 × 8 × 44,100 / (1000 × 1152), which
    // reduces to 417 × 44,100 / 144 = 127,706.
    EXPECT_EQ(info.audio_bit_rate, 417 * 44100 / 144);
}

TEST_F(MpegAudioProbeTest, HeadersThatCountNoFramesLeaveTheConstantBitRateArithmetic)
{
    struct Case {
        const char* name;
        Bytes frame;
    } cases[] = {
        // An "Info" header marks a constant bit rate: its frame is audio like any other.
        { "Info header", vbr_frame("Info", 1000) },
        { "Xing count 0", vbr_frame("Xing", 0) },
        { "Xing without the frame-count flag", vbr_frame("Xing", 1000, 0x0E) },
    };
    // Each header either counts no frames or marks its count as absent, so the probe falls back to
    // the header's 128 kbit/s and 1,600,000 / 16,000 = 100 s.
    for (const Case& c : cases) {
        info = new_media_info();
        ASSERT_EQ(probe(audio(c.frame, 1'600'000)), 1) << c.name;
        EXPECT_EQ(info.status, S_OK) << c.name;
        EXPECT_EQ(info.audio_bit_rate, 128000) << c.name;
        EXPECT_EQ(info.duration, 100) << c.name;
    }
}

TEST_F(MpegAudioProbeTest, VersionsLayersAndModesPickTheirTables)
{
    struct Case {
        Bytes header;
        int32_t audio_tag, bit_rate, sample_rate, channels;
    } cases[] = {
        { frame_header(3, 3, 14, 1), AUDIO_TAG_MPEG, 448000, 48000, 2 },         // MPEG-1 layer I
        { frame_header(3, 2, 10, 2, 1), AUDIO_TAG_MPEG, 192000, 32000, 2 },      // layer II, joint stereo
        { frame_header(2, 1, 8, 0, 3), AUDIO_TAG_MPEG_LAYER3, 64000, 22050, 1 }, // MPEG-2 layer III mono
        { frame_header(0, 1, 1, 2, 2), AUDIO_TAG_MPEG_LAYER3, 8000, 8000, 2 },   // MPEG-2.5
    };
    for (const Case& c : cases) {
        info = new_media_info();
        ASSERT_EQ(probe(audio(c.header, 48000)), 1);
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.audio_tag, c.audio_tag);
        EXPECT_EQ(info.audio_bit_rate, c.bit_rate);
        EXPECT_EQ(info.sample_rate, c.sample_rate);
        EXPECT_EQ(info.channels, c.channels);
        // Durations are 48,000 bytes over bytes per second: 0 s at 448 kbit/s, 2 s at 192, 6 s at
        // 64 and 48 s at 8 kbit/s. Joint stereo still gives two channels, and only mode 3 gives
        // one.
        EXPECT_EQ(info.duration, 48000 / (c.bit_rate / 8));
    }
}

TEST_F(MpegAudioProbeTest, FreeFormatHasNoBitRateAndNoDuration)
{
    // Bit-rate index 0 is free format, with no table rate. The sampling rate is still read, but
    // bit rate and duration stay 0.
    ASSERT_EQ(probe(audio(frame_header(3, 1, 0, 0), 100'000)), 1);
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.audio_bit_rate, 0);
    EXPECT_EQ(info.duration, 0);
    EXPECT_EQ(info.sample_rate, 44100);
}

// Reserved header values lie outside the tables: the file is claimed but not understood, and the
// tags read before the header stay.
TEST_F(MpegAudioProbeTest, ReservedHeaderValuesStoreFailure)
{
    const Bytes tag = id3_tag(3, id3_frame(3, "TIT2", latin1_text("kept")));
    struct Case {
        const char* name;
        Bytes header;
    } cases[] = {
        { "version 01", frame_header(1, 1, 9, 0) },
        // Layer 00 with version bits 1x is an ADTS header; with the others it is reserved.
        { "layer 00", frame_header(0, 0, 9, 0) },
        { "bit-rate index 15", frame_header(3, 1, 15, 0) },
        { "sampling index 3", frame_header(3, 1, 9, 3) },
        { "ADTS sampling index 13", adts_frame(13, 2, 300) },
        { "ADTS sampling index 15", adts_frame(15, 2, 300) },
    };
    for (const Case& c : cases) {
        info = new_media_info();
        // The tag comes before the bad header, so its title has already been stored when the
        // header fails. The file is still claimed, but status is E_FAIL, format is MEDIA_NONE and
        // sample_rate is 0, while the title stays.
        ASSERT_EQ(probe(tag + audio(c.header, 4096)), 1) << c.name;
        EXPECT_EQ(info.status, E_FAIL) << c.name;
        EXPECT_EQ(info.format, MEDIA_NONE) << c.name;
        EXPECT_EQ(info.sample_rate, 0) << c.name;
        EXPECT_EQ(slot_text(TAG_TITLE), u"kept") << c.name;
    }
}

// --- ADTS -----------------------------------------------------------------------------------------

TEST_F(MpegAudioProbeTest, AdtsBitRateIsAveragedOverTheFirst500Frames)
{
    // 500 frames of 400 bytes and 2 blocks, then larger frames that must not count.
    Bytes stream;
    // Frequency index 4 is 44,100 Hz and channel configuration 2 is two channels; each raw data
    // block is 1,024 samples.
    for (int i = 0; i < 500; ++i)
        stream += adts_frame(4, 2, 400, 2);
    for (int i = 0; i < 20; ++i)
        stream += adts_frame(4, 2, 2000, 1);
    ASSERT_EQ(probe(stream), 1);
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.format, MEDIA_MP3);
    EXPECT_EQ(info.audio_tag, AUDIO_TAG_AAC);
    EXPECT_EQ(info.sample_rate, 44100);
    EXPECT_EQ(info.channels, 2);
    // 500 frames hold 1,000 blocks and 200,000 bytes: 44,100 × 400 × 8 / 2 / 1,024 = 68,906. The
    // 2,000-byte frames after them would raise the average if they were counted.
    const int32_t bit_rate = 44100 * 400 * 8 / 2 / 1024;
    EXPECT_EQ(info.audio_bit_rate, bit_rate);
    // Duration uses the whole 240,000-byte stream at 68,906 / 8 = 8,613 bytes a second, giving 27
    // s.
    EXPECT_EQ(info.duration, int32_t(stream.size() / (bit_rate / 8)));
}

TEST_F(MpegAudioProbeTest, AdtsRatesAndChannelsCoverTheirWholeTables)
{
    struct Case {
        int frequency_index, channel_configuration;
        uint32_t frame_length;
        int32_t sample_rate, channels, bit_rate;
    } cases[] = {
        // 96 kHz with the largest frames: the arithmetic needs more than 32 bits.
        { 0, 1, 8191, 96000, 1, int32_t(96000LL * 8191 * 8 / 1024) },
        { 12, 7, 300, 7350, 8, 7350 * 300 * 8 / 1024 },
        { 3, 6, 500, 48000, 6, 48000 * 500 * 8 / 1024 },
        { 11, 0, 200, 8000, 0, 8000 * 200 * 8 / 1024 },
    };
    // Every frame in a case has the same length and one block, so the average equals one frame's
    // rate, rate × length × 8 / 1,024, however many frames the walk counts. Configuration 7 maps
    // to 8 channels and 0 to 0.
    for (const Case& c : cases) {
        info = new_media_info();
        Bytes stream;
        while (stream.size() < 600'000)
            stream += adts_frame(c.frequency_index, c.channel_configuration, c.frame_length);
        ASSERT_EQ(probe(stream), 1);
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.sample_rate, c.sample_rate);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.audio_bit_rate, c.bit_rate);
    }
}

TEST_F(MpegAudioProbeTest, AdtsWalkStopsAtTheFirstFrameThatIsNot)
{
    struct Case {
        const char* name;
        Bytes stream;
        int32_t bit_rate;
    } cases[] = {
        // Only the first frame counts; the junk after it ends the walk.
        { "junk after one frame", adts_frame(4, 2, 1024) + Bytes(4000, 'j'), 44100 * 8 },
        // A frame length of 10 or less counts nothing, so there is no bit rate.
        { "too short a first frame", adts_frame(4, 2, 10) + Bytes(4000, '\0'), 0 },
        // The stream ends inside its last frame.
        { "cut inside a frame", (adts_frame(4, 2, 700) + adts_frame(4, 2, 700)).substr(0, 1100), 44100 * 8 * 1400 / 2 / 1024 },
    };
    for (const Case& c : cases) {
        info = new_media_info();
        ASSERT_EQ(probe(c.stream), 1) << c.name;
        EXPECT_EQ(info.status, S_OK) << c.name;
        EXPECT_EQ(info.audio_bit_rate, c.bit_rate) << c.name;
        // Duration is checked only when there is no rate; it must then be 0 instead of coming from
        // a division.
        if (c.bit_rate == 0) {
            EXPECT_EQ(info.duration, 0) << c.name;
        }
    }
}

// --- ID3v2 ----------------------------------------------------------------------------------------

TEST_F(MpegAudioProbeTest, Id3v2VersionsEachReadTheirFrameLayout)
{
    // A frame of more than 127 bytes before the texts: its size reads differently as syncsafe.
    const Bytes large = Bytes(1, '\0') + Bytes(300, 'z');
    for (int major : { 2, 3, 4 }) {
        // Version 2.2 uses the three-character ids; 2.3 and 2.4 share the four-character ones and
        // differ only in how sizes are stored.
        bool old = major == 2;
        Bytes frames = id3_frame(major, old ? "COM" : "COMM", large) + id3_frame(major, old ? "TT2" : "TIT2", latin1_text("Title"))
            + id3_frame(major, old ? "TP1" : "TPE1", latin1_text("Artist")) + id3_frame(major, old ? "TAL" : "TALB", latin1_text("Album"))
            + id3_frame(major, old ? "TRK" : "TRCK", latin1_text("4/12")) + id3_frame(major, old ? "TCO" : "TCON", latin1_text("(13)Pop"));
        info = new_media_info();
        ASSERT_EQ(probe(id3_tag(major, frames) + audio(mpeg1_layer3_128k, 2048)), 1) << major;
        EXPECT_EQ(slot_text(TAG_TITLE), u"Title") << major;
        EXPECT_EQ(slot_text(TAG_ARTIST), u"Artist") << major;
        EXPECT_EQ(slot_text(TAG_ALBUM), u"Album") << major;
        EXPECT_EQ(slot_text(TAG_TRACK), u"4/12") << major;
        EXPECT_EQ(slot_text(TAG_GENRE), u"(13)Pop") << major;
        // The genre index comes from the number in parentheses at the start of the genre text; the
        // text is kept whole.
        EXPECT_EQ(info.genre_index, 13) << major;
        // After these five texts, every entry of tag_present must be 1.
        for (int present : info.tag_present)
            EXPECT_EQ(present, 1) << major;
    }
}

TEST_F(MpegAudioProbeTest, ExtendedHeaderIsSkipped)
{
    struct Case {
        int major;
        Bytes extended;
    } cases[] = {
        { 3, be32(6) + Bytes(6, '\0') },       // its size counts neither itself nor the size field
        { 4, syncsafe32(6) + Bytes { 1, 0 } }, // its size counts itself
    };
    for (const Case& c : cases) {
        info = new_media_info();
        // Tag flag 0x40 announces the extended header, which the reader must step over to reach
        // TIT2.
        Bytes tag = id3_tag(c.major, c.extended + id3_frame(c.major, "TIT2", latin1_text("After")), 0x40);
        ASSERT_EQ(probe(tag + audio(mpeg1_layer3_128k, 2048)), 1);
        EXPECT_EQ(slot_text(TAG_TITLE), u"After") << c.major;
    }
}

// Unsynchronisation stuffs a zero after FF: after a UTF-16 mark, inside "ÿ" (FF 00) and at a
// Latin-1 "ÿ" that ends a frame. Before version 2.4 it covers the whole tag and the frame sizes
// count the bytes without it; in 2.4 each frame is stuffed by itself and its size counts the
// stuffed bytes.
TEST_F(MpegAudioProbeTest, UnsynchronisedTagsAreReadWithoutTheirStuffing)
{
    // The mark FF FE, then the FF 00 of "ÿ", both need stuffing, and so does the album's final FF.
    const Bytes title = Bytes("\1\xFF\xFE\xFF\0\x71\x67\xAC\x4E", 9); // "ÿ東京" in UTF-16 little-endian
    const Bytes artist = Bytes("\1\xFF\xFE\xC6\0\x72\0\xF8\0", 9);    // "Ærø"
    const Bytes album = Bytes("\0Caf\xE9 \xFF", 7);                   // "Café ÿ"
    // Builds the three 2.4 frames. Frame flag 0x40 puts a group byte first and 0x01 adds the
    // syncsafe length of the unstuffed title; the title text follows. These bytes are stuffed
    // together when the tag-wide flag or the frame's 0x02 applies. In the cases, 0x08 with 0x01
    // marks compression and 0x04 marks encryption.
    auto frames_v4 = [&](uint8_t title_flags, uint8_t artist_flags, bool stuffed) {
        auto stored = [&](const Bytes& content, uint8_t flags) { return stuffed || (flags & 0x02) ? unsynchronised(content) : content; };
        Bytes length = title_flags & 0x01 ? syncsafe32(uint32_t(title.size())) : "";
        Bytes group = title_flags & 0x40 ? "\x07" : "";
        return id3_frame(4, "TIT2", stored(group + length + title, title_flags), title_flags) + id3_frame(4, "TPE1", stored(artist, artist_flags), artist_flags)
            + id3_frame(4, "TALB", stored(album, 0), 0);
    };
    const Bytes frames_v2 = id3_frame(2, "TT2", title) + id3_frame(2, "TP1", artist) + id3_frame(2, "TAL", album);
    const Bytes frames_v3 = id3_frame(3, "TIT2", title) + id3_frame(3, "TPE1", artist) + id3_frame(3, "TALB", album);
    // These 2.3 extended-header bytes hold FF E0, so the stuffing has to be removed before the
    // header is skipped; its size of 6 counts the bytes without stuffing.
    const Bytes extended_v3 = be32(6) + Bytes("\xFF\xE0\0\0\0\0", 6); // bytes that need the stuffing themselves
    struct Case {
        const char* name;
        Bytes tag;
        const char16_t* title; // the artist and the album are read whole whenever this is
    } cases[] = {
        { "2.2, the whole tag", id3_tag(2, unsynchronised(frames_v2), 0x80), u"ÿ東京" },
        { "2.3, the whole tag", id3_tag(3, unsynchronised(frames_v3), 0x80), u"ÿ東京" },
        { "2.3 with an extended header", id3_tag(3, unsynchronised(extended_v3 + frames_v3), 0xC0), u"ÿ東京" },
        { "2.3 without the flag keeps zeros after FF", id3_tag(3, frames_v3), u"ÿ東京" },
        { "2.4, the tag's flag for every frame", id3_tag(4, frames_v4(0, 0, true), 0x80), u"ÿ東京" },
        { "2.4, each frame's own flag", id3_tag(4, frames_v4(0x02, 0x02, false)), u"ÿ東京" },
        { "2.4, the flag with a data length", id3_tag(4, frames_v4(0x03, 0x02, false)), u"ÿ東京" },
        { "2.4, a group and a data length, no stuffing", id3_tag(4, frames_v4(0x41, 0, false)), u"ÿ東京" },
        // A compressed or encrypted text cannot be read: the frames after it still are.
        { "2.4, a compressed title", id3_tag(4, frames_v4(0x09, 0x02, false)), u"" },
        { "2.4, an encrypted title", id3_tag(4, frames_v4(0x04, 0x02, false)), u"" },
        { "2.3, a compressed title", id3_tag(3, id3_frame(3, "TIT2", be32(9) + title, 0x80) + id3_frame(3, "TPE1", artist) + id3_frame(3, "TALB", album)), u"" },
        { "2.3, a grouped title", id3_tag(3, id3_frame(3, "TIT2", "\x07" + title, 0x20) + id3_frame(3, "TPE1", artist) + id3_frame(3, "TALB", album)), u"ÿ東京" },
    };
    // Encoding-0 texts are decoded through the ANSI code page; code page 1252 turns the album's E9
    // and FF into é and ÿ.
    device->component<CodePages>().set_ansi_code_page(1252);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info = new_media_info();
        ASSERT_EQ(probe(c.tag + audio(mpeg1_layer3_128k, 2048)), 1);
        // Compressed or encrypted titles give an empty slot, while the artist and album frames
        // after them are still read in every case.
        EXPECT_EQ(slot_text(TAG_TITLE), c.title);
        EXPECT_EQ(slot_text(TAG_ARTIST), u"Ærø");
        EXPECT_EQ(slot_text(TAG_ALBUM), u"Café ÿ");
    }
}

TEST_F(MpegAudioProbeTest, TextEncodingsBecomeUtf16)
{
    // With code page 950, the encoding-0 bytes decode as two characters. The little-endian case
    // ends with a zero terminator that must not reach the slot, and the emoji becomes a surrogate
    // pair of two units.
    device->component<CodePages>().set_ansi_code_page(950);
    struct Case {
        const char* name;
        Bytes content;
        std::u16string text;
    } cases[] = {
        { "code page 950", Bytes("\0\xAA\x46\xA8\xCA", 5), u"東京" },
        { "UTF-16 little-endian mark", Bytes("\1\xFF\xFE\x71\x67\xAC\x4E\0\0", 9), u"東京" },
        { "UTF-16 big-endian mark", Bytes("\1\xFE\xFF\x67\x71\x4E\xAC", 7), u"東京" },
        { "UTF-16 big-endian", Bytes("\2\x67\x71\x4E\xAC", 5), u"東京" },
        { "UTF-8", "\3" + std::string("東京"), u"東京" },
        { "UTF-8 with a character of two units", "\3" + std::string("a😀"), u"a😀" },
    };
    for (const Case& c : cases) {
        info = new_media_info();
        ASSERT_EQ(probe(id3_tag(3, id3_frame(3, "TIT2", c.content)) + audio(mpeg1_layer3_128k, 2048)), 1) << c.name;
        EXPECT_EQ(slot_text(TAG_TITLE), c.text) << c.name;
        EXPECT_EQ(info.tag_present[TAG_TITLE], 1) << c.name;
    }
}

TEST_F(MpegAudioProbeTest, LongTextsKeep127CharactersAndTheWalkGoesOn)
{
    std::string utf16 = "\1\xFF\xFE";
    for (int i = 0; i < 200; ++i)
        utf16 += std::string { char('a' + i % 26), 0 };
    Bytes frames = id3_frame(3, "TIT2", utf16) + id3_frame(3, "TALB", latin1_text(std::string(300, 'b')))
        + id3_frame(3, "TPE1", latin1_text("next"));
    ASSERT_EQ(probe(id3_tag(3, frames) + audio(mpeg1_layer3_128k, 2048)), 1);
    std::u16string title = slot_text(TAG_TITLE);
    // Only the first 127 units are kept, but the walk still moves on by the frame's full size, so
    // TPE1 after the two long frames is read.
    ASSERT_EQ(title.size(), 127u);
    EXPECT_EQ(title.substr(0, 3), u"abc");
    EXPECT_EQ(slot_text(TAG_ALBUM), std::u16string(127, u'b'));
    // The slot is terminated at index 127, right after the last kept character.
    EXPECT_EQ(info.tags[TAG_ALBUM][127], 0);
    EXPECT_EQ(slot_text(TAG_ARTIST), u"next");
}

TEST_F(MpegAudioProbeTest, FramesAreTakenInOrderWithinTheirBounds)
{
    struct Case {
        const char* name;
        Bytes frames;
        std::u16string title, artist;
    } cases[] = {
        { "a frame found twice: the later wins",
            id3_frame(3, "TIT2", latin1_text("first")) + id3_frame(3, "TIT2", latin1_text("second")), u"second", u"" },
        { "an empty frame is skipped", id3_frame(3, "TIT2", "") + id3_frame(3, "TPE1", latin1_text("a")), u"", u"a" },
        { "an empty text clears the flag", id3_frame(3, "TIT2", latin1_text("")), u"", u"" },
        // A size that reaches beyond the tag ends the walk without reading the frame.
        { "a frame beyond the tag", id3_frame(3, "TPE1", latin1_text("a")) + "TIT2" + be32(5000) + Bytes(2, '\0') + latin1_text("beyond"),
            u"", u"a" },
        { "padding ends the walk", id3_frame(3, "TPE1", latin1_text("a")) + Bytes(10, '\0') + id3_frame(3, "TIT2", latin1_text("after")),
            u"", u"a" },
    };
    // Cases: of two TIT2 frames, the later one overwrites the earlier. A zero-size frame is
    // stepped over. An empty text leaves the title flag at 0. A size of 5,000 that runs past the
    // tag ends the walk before the frame. Ten zero bytes read as a frame header end the walk, so
    // TIT2 after them is lost.
    for (const Case& c : cases) {
        info = new_media_info();
        ASSERT_EQ(probe(id3_tag(3, c.frames) + audio(mpeg1_layer3_128k, 2048)), 1) << c.name;
        EXPECT_EQ(slot_text(TAG_TITLE), c.title) << c.name;
        EXPECT_EQ(slot_text(TAG_ARTIST), c.artist) << c.name;
        // The title flag follows the text: it is set only when the slot holds something.
        EXPECT_EQ(info.tag_present[TAG_TITLE], c.title.empty() ? 0 : 1) << c.name;
        EXPECT_EQ(info.status, S_OK) << c.name;
    }
}

TEST_F(MpegAudioProbeTest, GenreNumberInParentheses)
{
    struct Case {
        const char* text;
        int32_t index, present;
    } cases[] = {
        { "(13)", 13, 1 },
        { "Rock (0)", 0, 1 },
        { "(254)", 254, 1 },
        { "(255)", -1, 0 },
        { "(1234)", -1, 1 },
        { "(1a)", -1, 1 },
        { "()", -1, 1 },
        { "(13", -1, 1 },
        { "Rock", -1, 1 },
    };
    // The number may appear anywhere in the text. Only 0 to 254 give an index; "(255)" gives -1
    // and also clears the genre flag. Other malformed numbers give -1 but keep the flag, since the
    // text is kept.
    for (const Case& c : cases) {
        info = new_media_info();
        ASSERT_EQ(probe(id3_tag(3, id3_frame(3, "TCON", latin1_text(c.text))) + audio(mpeg1_layer3_128k, 2048)), 1) << c.text;
        EXPECT_EQ(info.genre_index, c.index) << c.text;
        EXPECT_EQ(info.tag_present[TAG_GENRE], c.present) << c.text;
    }
}

// --- ID3v1 ----------------------------------------------------------------------------------------

TEST_F(MpegAudioProbeTest, Id3v1FillsOnlyWhatId3v2Left)
{
    Bytes tag = id3_tag(3, id3_frame(3, "TIT2", latin1_text("new title")));
    // The 4,096 bytes of audio put the ID3v1 tag in the file's last 128 bytes.
    Bytes file = tag + audio(mpeg1_layer3_128k, 4096) + id3v1_tag("old title", "old artist", "old album", 17);
    ASSERT_EQ(probe(file), 1);
    EXPECT_EQ(slot_text(TAG_TITLE), u"new title");
    EXPECT_EQ(slot_text(TAG_ARTIST), u"old artist");
    EXPECT_EQ(slot_text(TAG_ALBUM), u"old album");
    // Only slots that ID3v2 left empty are filled from ID3v1. Its genre byte 17 sets the index and
    // the flag but writes no genre text, and its all-zero comment leaves the track flag at 0.
    EXPECT_EQ(info.genre_index, 17);
    EXPECT_EQ(info.tag_present[TAG_GENRE], 1);
    EXPECT_EQ(slot_text(TAG_GENRE), u"");
    EXPECT_EQ(info.tag_present[TAG_TRACK], 0);
}

TEST_F(MpegAudioProbeTest, Id3v1FieldsFillTheirWholeWidth)
{
    device->component<CodePages>().set_ansi_code_page(950);
    Bytes full_title(30, 't');
    // A 30-byte title with no zero is read over its whole width. The artist bytes decode through
    // code page 950, the empty album leaves its flag at 0, and genre 255 gives index -1 with the
    // flag at 0.
    ASSERT_EQ(probe(audio(mpeg1_layer3_128k, 4096) + id3v1_tag(full_title, "\xAA\x46\xA8\xCA", "", 255)), 1);
    EXPECT_EQ(slot_text(TAG_TITLE), std::u16string(30, u't'));
    EXPECT_EQ(slot_text(TAG_ARTIST), u"東京");
    EXPECT_EQ(info.tag_present[TAG_ALBUM], 0);
    EXPECT_EQ(info.tag_present[TAG_GENRE], 0);
    EXPECT_EQ(info.genre_index, -1);
}

// --- Damaged and hostile files --------------------------------------------------------------------

TEST_F(MpegAudioProbeTest, HostileTagsEndTheWalkInsideTheTag)
{
    struct Case {
        const char* name;
        Bytes tag;
    } cases[] = {
        { "frame size of all ones", id3_tag(3, "TIT2" + be32(0xFFFFFFFF) + Bytes(2, '\0') + latin1_text("x")) },
        { "frame header cut by the tag's end", id3_tag(3, "TIT2" + be32(1), 0, 0) },
        { "extended header larger than the tag", id3_tag(3, be32(0x7FFFFFF0) + id3_frame(3, "TIT2", latin1_text("x")), 0x40) },
        { "extended header cut", id3_tag(4, Bytes(2, '\0'), 0x40, 0) },
        { "compressed version 2.2", id3_tag(2, id3_frame(2, "TT2", latin1_text("x")), 0x40) },
        { "UTF-16 of one byte", id3_tag(3, id3_frame(3, "TIT2", "\1\xFF")) },
        { "UTF-16 of half a character", id3_tag(3, id3_frame(3, "TIT2", "\2a")) },
    };
    for (const Case& c : cases) {
        info = new_media_info();
        // In each case the walk ends inside the tag and the audio after it is still probed.
        // Examples: a frame size of 0xFFFFFFFF; only 8 header bytes before the tag's end; a 2-byte
        // extended header shorter than its size field; a 2.2 tag with flag 0x40; text too short
        // for a UTF-16 mark or character.
        ASSERT_EQ(probe(c.tag + audio(mpeg1_layer3_128k, 2048)), 1) << c.name;
        EXPECT_EQ(info.status, S_OK) << c.name;
        EXPECT_EQ(info.tag_present[TAG_TITLE], 0) << c.name;
    }
}

// --- Files made by Debian's encoders, read as ffprobe, mediainfo and exiftool read them --------

References references(const std::string& media)
{
    // MPEG_AUDIO_MEDIA gives the directory that holds the media and their reference files.
    return read_references(std::filesystem::path(MPEG_AUDIO_MEDIA) / media);
}

Bytes media_bytes(const std::string& media)
{
    return file_bytes(std::filesystem::path(MPEG_AUDIO_MEDIA) / media);
}

int64_t number(const References& fields, const std::string& key)
{
    // Converts the stored text of a reference field to a number.
    return reference_number(fields, key);
}

TEST_F(MpegAudioProbeTest, EncodedFilesMatchTheReferenceTools)
{
    struct Case {
        const char* media;
        int32_t audio_tag;
        // Averaged bit rates are estimates that differ a little between tools; 0 means exact.
        double bit_rate_tolerance;
        bool mediainfo_rate_and_length; // mediainfo gives none for raw ADTS
    } cases[] = {
        { "cbr128.mp3", AUDIO_TAG_MPEG_LAYER3, 0, true },
        { "cbr320.mp3", AUDIO_TAG_MPEG_LAYER3, 0, true },
        { "mono22.mp3", AUDIO_TAG_MPEG_LAYER3, 0, true },
        { "vbr.mp3", AUDIO_TAG_MPEG_LAYER3, 0.04, true },
        { "layer2.mp2", AUDIO_TAG_MPEG, 0, true },
        { "adts.aac", AUDIO_TAG_AAC, 0.02, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.media);
        info = new_media_info();
        auto reference = references(c.media);
        // The whole media file is probed, tags included.
        ASSERT_EQ(probe(media_bytes(c.media)), 1);
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, MEDIA_MP3);
        EXPECT_EQ(info.audio_tag, c.audio_tag);
        EXPECT_EQ(info.sample_rate, number(reference, "ffprobe.sample_rate"));
        EXPECT_EQ(info.sample_rate, number(reference, "mediainfo.sample_rate"));
        EXPECT_EQ(info.channels, number(reference, "ffprobe.channels"));
        EXPECT_EQ(info.channels, number(reference, "mediainfo.channels"));
        std::vector<int64_t> bit_rates { number(reference, "ffprobe.bit_rate") };
        if (c.mediainfo_rate_and_length)
            bit_rates.push_back(number(reference, "mediainfo.bit_rate"));
        for (int64_t bit_rate : bit_rates)
            EXPECT_LE(std::abs(info.audio_bit_rate - bit_rate), int64_t(bit_rate * c.bit_rate_tolerance)) << bit_rate;
        // Whole seconds, cut; the files last half a second past a whole one, so the first frame
        // (an "Info" frame taken as audio) and the tags never reach the next.
        EXPECT_EQ(info.duration, int32_t(std::stod(reference.at("ffprobe.format_duration"))));
        if (c.mediainfo_rate_and_length) {
            // Milliseconds divided by 1,000 in integers, which also truncates.
            EXPECT_EQ(info.duration, number(reference, "mediainfo.duration_ms") / 1000);
        }
    }
}

TEST_F(MpegAudioProbeTest, TaggedFilesReadAsExiftoolReadsThem)
{
    // Only these two genre names are mapped; at() throws std::out_of_range for any other name in a
    // reference.
    const std::map<std::string, int32_t> genre_numbers { { "Pop", 13 }, { "Rock", 17 } };
    constexpr struct {
        const char* field;
        MediaTagSlot slot;
    } slots[] = { { "Title", TAG_TITLE }, { "Artist", TAG_ARTIST }, { "Album", TAG_ALBUM }, { "Track", TAG_TRACK } };
    // The unsynchronised tags hold a Latin-1 text; the others' narrow texts are ASCII.
    device->component<CodePages>().set_ansi_code_page(1252);
    for (const char* media : { "tags-v23-utf16.mp3", "tags-v24-large.mp3", "tags-v1.mp3", "tags-genre.mp3", "unsync-v23.mp3", "unsync-v24.mp3" }) {
        SCOPED_TRACE(media);
        info = new_media_info();
        auto reference = references(media);
        ASSERT_EQ(probe(media_bytes(media)), 1);
        EXPECT_EQ(info.status, S_OK);
        for (const auto& slot : slots) {
            auto found = reference.find(std::string("exiftool.") + slot.field);
            // A field missing from the reference means the slot must be empty and its flag 0;
            // reference texts are UTF-8, converted to UTF-16 for the comparison.
            std::u16string expected = found == reference.end() ? u"" : from_utf8(found->second);
            EXPECT_EQ(slot_text(slot.slot), expected) << slot.field;
            EXPECT_EQ(info.tag_present[slot.slot], expected.empty() ? 0 : 1) << slot.field;
            // mutagen, which reads unsynchronisation on its own, gives the same texts.
            if (auto read = reference.find(std::string("mutagen.") + slot.field); read != reference.end()) {
                // The check runs only when the reference has a mutagen value for the field.
                EXPECT_EQ(slot_text(slot.slot), from_utf8(read->second)) << slot.field;
            }
        }
        auto genre = reference.find("exiftool.Genre");
        // With no genre in the reference, the index must stay -1; otherwise the genre name's
        // number from the map is expected.
        EXPECT_EQ(info.genre_index, genre == reference.end() ? -1 : genre_numbers.at(genre->second));
    }
}

} // namespace
