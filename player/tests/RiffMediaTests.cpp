// AVI and WAV files made by Debian's encoders, read as ffprobe, mediainfo and exiftool read them,
// and damaged copies of them.

#include "player/MediaInformation.h"
#include "player/tests/MediaFixtures.h"
#include "player/tests/PlayerTest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace player_test;

namespace {

// Each name is a fixture file under RIFF_MEDIA, and each has its own set of tool readings that
// read_references loads. The loops below go through the list in order.
const char* const avi_media[] = { "mpeg4-mp3.avi", "mpeg4-pcm.avi", "h264-mp3.avi", "h264-444.avi", "h264-silent.avi" };
const char* const wav_media[] = { "pcm16-stereo.wav", "u8-mono.wav", "mulaw.wav", "adpcm.wav", "six-channel.wav", "float.wav" };

// Joins the fixture directory RIFF_MEDIA and a file name into one path.
std::filesystem::path media_path(std::string_view media)
{
    return std::filesystem::path(RIFF_MEDIA) / media;
}

// "12:11" as its two terms; a ratio the tools do not know ("0:1", "N/A") as none.
std::pair<int32_t, int32_t> ratio(const std::string& text)
{
    // A text with no colon counts as unknown, and so does one with a zero term. For example
    // "12:11" gives {12, 11}, while "N/A", "0:1" and "1:0" all give {0, 0}.
    size_t colon = text.find(':');
    if (colon == text.npos)
        return { 0, 0 };
    int32_t x = std::stoi(text.substr(0, colon));
    int32_t y = std::stoi(text.substr(colon + 1));
    return x && y ? std::pair { x, y } : std::pair { 0, 0 };
}

// A frame rate "30000/1001" as whole microseconds a frame.
int64_t frame_microseconds(const std::string& rate)
{
    // Needs the "numerator/denominator" form. Multiplying before dividing keeps precision, and the
    // division truncates: "30000/1001" gives 1,001,000,000 / 30000 = 33366.
    size_t slash = rate.find('/');
    return 1'000'000 * std::stoll(rate.substr(slash + 1)) / std::stoll(rate.substr(0, slash));
}

double frames_per_second(const std::string& rate)
{
    // The division is done in floating point, so "30000/1001" gives about 29.97003.
    size_t slash = rate.find('/');
    return std::stod(rate.substr(0, slash)) / std::stod(rate.substr(slash + 1));
}

// The audio stream's rate, channels and bit rate as ffprobe, mediainfo and exiftool read them.
void expect_rates_as_references(const _tag_MEDIA_INFO& info, const References& reference)
{
    // Streaming the key name into each failure shows which tool's reading disagreed.
    for (const char* rate : { "ffprobe.audio_sample_rate", "mediainfo.sample_rate", "exiftool.SampleRate" })
        EXPECT_EQ(info.sample_rate, reference_number(reference, rate)) << rate;
    for (const char* channels : { "ffprobe.audio_channels", "mediainfo.channels", "exiftool.NumChannels" })
        EXPECT_EQ(info.channels, reference_number(reference, channels)) << channels;
    // ffprobe and mediainfo report bits per second. exiftool reports bytes per second, so its
    // value is multiplied by 8: for example 176400 bytes/s becomes 1,411,200.
    EXPECT_EQ(info.audio_bit_rate, reference_number(reference, "ffprobe.audio_bit_rate"));
    EXPECT_EQ(info.audio_bit_rate, reference_number(reference, "mediainfo.bit_rate"));
    EXPECT_EQ(info.audio_bit_rate, reference_number(reference, "exiftool.AvgBytesPerSec") * 8);
}

} // namespace

using RiffMedia = PlayerTest;

TEST_F(RiffMedia, AviFilesAgreeWithTheReferenceTools)
{
    for (const char* media : avi_media) {
        SCOPED_TRACE(media);
        // The references are read from the fixture path, but the probe reads a copy written onto
        // the test device.
        const References reference = read_references(media_path(media));
        const std::string bytes = file_bytes(media_path(media));
        write(u"\\NAND\\film.avi", bytes);
        const _tag_MEDIA_INFO info = probe(u"\\NAND\\film.avi");
        // A failed ASSERT returns from the whole test, so the AVI files after this one go
        // unchecked.
        ASSERT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, MEDIA_AVI);
        EXPECT_EQ(info.file_size, int64_t(bytes.size()));

        // The decimal duration is truncated to whole seconds: for example "10.010000" becomes 10.
        // This value is also the divisor for the bit rate below.
        const int32_t seconds = int32_t(std::stod(reference.at("ffprobe.format_duration")));
        {
            // The trace attaches the recorded difference text for duration to any failure inside
            // this block.
            SCOPED_TRACE(expected_difference(MEDIA_NONE, "duration"));
            EXPECT_EQ(info.duration, seconds);
            // Whole milliseconds are divided down to whole seconds: 10010 becomes 10.
            EXPECT_EQ(info.duration, reference_number(reference, "mediainfo.duration_ms") / 1000);
        }
        EXPECT_EQ(info.frame_period, frame_microseconds(reference.at("ffprobe.video_r_frame_rate")));
        // exiftool gives a decimal rate, so the period is rounded to the nearest microsecond
        // rather than truncated as in the line above.
        EXPECT_EQ(info.frame_period, std::llround(1e6 / std::stod(reference.at("exiftool.FrameRate"))));
        for (const char* width : { "ffprobe.video_width", "mediainfo.width", "exiftool.ImageWidth" })
            EXPECT_EQ(info.width, reference_number(reference, width)) << width;
        for (const char* height : { "ffprobe.video_height", "mediainfo.height", "exiftool.ImageHeight" })
            EXPECT_EQ(info.height, reference_number(reference, height)) << height;
        // Each tool's codec string is packed by fourcc and compared with the probe's packed code.
        for (const char* codec : { "ffprobe.video_codec_tag_string", "mediainfo.video_codec_id", "exiftool.VideoCodec" })
            EXPECT_EQ(info.video_fourcc, fourcc(reference.at(codec))) << codec;
        {
            SCOPED_TRACE(expected_difference(MEDIA_AVI, "video_bit_rate"));
            // The bit rate is the video stream's bytes times 8, divided by whole seconds. For
            // example 1,250,000 bytes over 10 s gives 1,000,000.
            EXPECT_EQ(info.video_bit_rate, reference_number(reference, "mediainfo.video_stream_size") * 8 / seconds);
        }

        // The decoder's ratio comes from the coded stream, as the probe's does; an H.264 ratio
        // written out in the parameter set is in the header trace too.
        EXPECT_EQ(std::pair(info.aspect_x, info.aspect_y), ratio(reference.at("ffprobe.frame_sample_aspect_ratio")));
        // The count check comes first, so reference_number is only asked for keys that exist. Only
        // idc 255 has an explicit sar_width and sar_height to compare.
        if (reference.count("trace_headers.aspect_ratio_idc") && reference_number(reference, "trace_headers.aspect_ratio_idc") == 255) {
            EXPECT_EQ(info.aspect_x, reference_number(reference, "trace_headers.sar_width"));
            EXPECT_EQ(info.aspect_y, reference_number(reference, "trace_headers.sar_height"));
        }

        // A film without an audio codec tag must leave every audio field at zero. The continue
        // skips the audio comparisons.
        if (!reference.count("ffprobe.audio_codec_tag")) {
            EXPECT_EQ(info.audio_tag, 0);
            EXPECT_EQ(info.sample_rate, 0);
            EXPECT_EQ(info.channels, 0);
            EXPECT_EQ(info.audio_bit_rate, 0);
            continue;
        }
        // The codec tag text is parsed as hexadecimal; stoi with base 16 also accepts a leading
        // "0x".
        EXPECT_EQ(info.audio_tag, std::stoi(reference.at("ffprobe.audio_codec_tag"), nullptr, 16));
        EXPECT_EQ(info.audio_tag, reference_number(reference, "exiftool.Encoding"));
        expect_rates_as_references(info, reference);
    }
}

// What the video information screen shows of a film.
TEST_F(RiffMedia, VideoInformationOfAviFiles)
{
    // The folder must exist before the film can be written into it.
    ASSERT_TRUE(CreateDirectory(u"\\NAND\\Video", nullptr));
    for (const char* media : avi_media) {
        SCOPED_TRACE(media);
        const References reference = read_references(media_path(media));
        write(u"\\NAND\\Video\\film.avi", file_bytes(media_path(media)));
        // The record is zero-initialised, so the copied names end in a terminator even though
        // copy_n copies exactly 12 and 8 characters without one.
        _tag_VIDEO_INFO info {};
        std::copy_n(u"\\NAND\\Video\\", 12, info.folder);
        std::copy_n(u"film.avi", 8, info.file_name);
        // A return value of 0 is expected for every fixture.
        EXPECT_EQ(media_information::GetVideoInfo_1(&info), 0);
        EXPECT_EQ(info.width, reference_number(reference, "ffprobe.video_width"));
        EXPECT_EQ(info.height, reference_number(reference, "ffprobe.video_height"));
        // Whole microseconds a frame: 29.97 frames a second show as 29.9706.
        const double rate = frames_per_second(reference.at("ffprobe.video_r_frame_rate"));
        // The tolerance is relative, about ±0.003 at 29.97 frames a second, which absorbs the
        // whole-microsecond rounding.
        EXPECT_NEAR(info.frame_rate, rate, rate * 1e-4);
        const int64_t seconds = int64_t(std::stod(reference.at("ffprobe.format_duration")));
        // Uses the same bit-rate formula as the AVI agreement test, with the divisor taken in 64
        // bits.
        EXPECT_EQ(info.video_bit_rate, reference_number(reference, "mediainfo.video_stream_size") * 8 / seconds);
    }
}

TEST_F(RiffMedia, WavFilesAgreeWithTheReferenceTools)
{
    // 0xFFFE is the extensible format tag. For it, the probe reports the tag that exiftool
    // reports.
    constexpr int32_t extensible = 0xFFFE;
    for (const char* media : wav_media) {
        SCOPED_TRACE(media);
        const References reference = read_references(media_path(media));
        write(u"\\NAND\\sound.wav", file_bytes(media_path(media)));
        const _tag_MEDIA_INFO info = probe(u"\\NAND\\sound.wav");
        ASSERT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, MEDIA_WAV);
        EXPECT_EQ(info.audio_tag, reference_number(reference, "exiftool.Encoding"));
        // For extensible files, ffprobe's tag is not compared. Instead, a recorded expected
        // difference for audio_tag must exist.
        if (info.audio_tag != extensible)
            EXPECT_EQ(info.audio_tag, std::stoi(reference.at("ffprobe.audio_codec_tag"), nullptr, 16));
        else
            EXPECT_FALSE(expected_difference(MEDIA_WAV, "audio_tag").empty());
        expect_rates_as_references(info, reference);
        // A WAV result carries no video code and no duration.
        EXPECT_EQ(info.video_fourcc, 0u);
        EXPECT_EQ(info.duration, 0);
    }
}

// --- Damaged copies ----------------------------------------------------------------------------------

// Whatever the damage, the record holds a status the chain knows and, with a result, the file's
// format and no negative count.
void expect_whole_record(const _tag_MEDIA_INFO& info, MediaFormat format)
{
    // A record without a result must have exactly status 1 and format MEDIA_NONE. The early return
    // skips the count checks, which only apply to results.
    if (info.status != S_OK) {
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.format, MEDIA_NONE);
        return;
    }
    EXPECT_EQ(info.format, format);
    // A size read as a large unsigned value must never appear as a negative count.
    for (int32_t count : { info.duration, info.width, info.height, info.frame_period, info.video_bit_rate, info.audio_bit_rate, info.aspect_x, info.aspect_y })
        EXPECT_GE(count, 0);
}

// Cuts at the places a download may stop and at the structures' own bounds; a cut inside the
// movi list keeps the header list's picture and sound without an index.
TEST_F(RiffMedia, TruncatedCopiesGiveAStatus)
{
    for (const char* media : avi_media) {
        SCOPED_TRACE(media);
        const std::string bytes = file_bytes(media_path(media));
        // movi is the position of the movi list's type code, so the LIST header starts 8 bytes
        // earlier. index is the position of the last "idx1".
        const size_t movi = bytes.find("movi");
        const size_t index = bytes.rfind("idx1");
        ASSERT_NE(movi, bytes.npos);
        ASSERT_NE(index, bytes.npos);
        const References reference = read_references(media_path(media));
        // The cuts include: the 256-byte bound, just before the movi LIST header, inside its type
        // code, midway through the frames, inside the index size, inside the entries, and one byte
        // short of the end.
        for (size_t cut : { size_t(255), size_t(256), size_t(300), size_t(4500), movi - 8, movi + 2, movi + 20, (movi + index) / 2, index + 4, index + 30, bytes.size() - 1 }) {
            SCOPED_TRACE(cut);
            write(u"\\NAND\\film.avi", bytes.substr(0, cut));
            const _tag_MEDIA_INFO info = probe(u"\\NAND\\film.avi");
            expect_whole_record(info, MEDIA_AVI);
            // A cut strictly between the movi type and the index leaves no index. The header still
            // gives the width, but duration and frame period stay 0.
            if (cut > movi && cut < index) {
                ASSERT_EQ(info.status, S_OK);
                EXPECT_EQ(info.width, reference_number(reference, "ffprobe.video_width"));
                EXPECT_EQ(info.duration, 0);
                EXPECT_EQ(info.frame_period, 0);
            }
        }
    }
    for (const char* media : wav_media) {
        SCOPED_TRACE(media);
        const std::string bytes = file_bytes(media_path(media));
        // The cuts fall on either side of the 256- and 2048-byte bounds, and one just past 2048.
        for (size_t cut : { size_t(40), size_t(255), size_t(256), size_t(2047), size_t(2048), size_t(2059), bytes.size() - 1 }) {
            SCOPED_TRACE(cut);
            write(u"\\NAND\\sound.wav", bytes.substr(0, cut));
            const _tag_MEDIA_INFO info = probe(u"\\NAND\\sound.wav");
            expect_whole_record(info, MEDIA_WAV);
            // A result must exist exactly when the copy holds at least 2048 bytes: 2047 fails and
            // 2048 succeeds.
            EXPECT_EQ(info.status == S_OK, cut >= 2048);
        }
    }
}

// Sizes, counts, codes and offsets of every structure the probe reads, overwritten with zero, all
// ones and a large odd value.
TEST_F(RiffMedia, DamagedCopiesGiveAStatus)
{
    for (const char* media : avi_media) {
        SCOPED_TRACE(media);
        const std::string bytes = file_bytes(media_path(media));
        const size_t movi = bytes.find("movi");
        const size_t index = bytes.rfind("idx1");
        // Fixed offsets in the file's first header bytes, overwritten on every AVI fixture.
        std::vector<size_t> offsets = { 4, 8, 16, 20, 24, 28, 32, 88, 92, 96, 100, 104, 108, 168, 172, 176, 180, 188 };
        // Each stream list found after byte 100 and before movi adds its own fields. Here list - 4
        // is that LIST's size.
        for (size_t list = bytes.find("strl", 100); list < movi; list = bytes.find("strl", list + 4)) {
            for (size_t at : { list - 4, list + 4, list + 8, list + 68, list + 72, list + 76, list + 84 })
                offsets.push_back(at);
        }
        // movi - 4 is the movi LIST size and index + 4 is the idx1 size. Because each index entry
        // is 16 bytes starting at index + 8, index + 16 and index + 20 are the first entry's
        // offset and size.
        for (size_t at : { movi - 4, movi, movi + 4, movi + 8, index, index + 4, index + 8, index + 16, index + 20, index + 24, index + 32 })
            offsets.push_back(at);
        for (size_t at : offsets) {
            for (uint32_t value : { 0u, 0xFFFFFFFFu, 0x7FFFFFF1u }) {
                SCOPED_TRACE(testing::Message() << at << " " << value);
                // A fresh copy is taken for each value, so only one field is damaged at a time.
                std::string damaged = bytes;
                // Four bytes are overwritten in place with the little-endian value, leaving the
                // file length unchanged.
                damaged.replace(at, 4, le32(value));
                write(u"\\NAND\\film.avi", damaged);
                expect_whole_record(probe(u"\\NAND\\film.avi"), MEDIA_AVI);
            }
        }
    }
    for (const char* media : wav_media) {
        SCOPED_TRACE(media);
        const std::string bytes = file_bytes(media_path(media));
        // Every four-byte word from offset 4 to 35 is overwritten with zero and with all ones.
        for (size_t at : { 4, 8, 12, 16, 20, 24, 28, 32 }) {
            for (uint32_t value : { 0u, 0xFFFFFFFFu }) {
                SCOPED_TRACE(testing::Message() << at << " " << value);
                std::string damaged = bytes;
                damaged.replace(at, 4, le32(value));
                write(u"\\NAND\\sound.wav", damaged);
                expect_whole_record(probe(u"\\NAND\\sound.wav"), MEDIA_WAV);
            }
        }
    }
}
