#include "player/MediaInformation.h"
#include "player/programstream/ProgramStreamProbe.h"
#include "player/tests/MediaFixtures.h"
#include "player/tests/PlayerTest.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

using namespace player_test;

namespace {

constexpr uint64_t clock_rate = 90000; // ticks a second of MPEG-1 clocks and of MPEG-2 clock bases
constexpr size_t pack_size = 2048;
constexpr size_t smallest_stream = 256 * 1024;
constexpr uint32_t fourcc_mpg1 = 0x4D504731;
constexpr uint32_t fourcc_mpg2 = 0x4D504732;

uint64_t ticks(double seconds)
{
    return uint64_t(std::llround(seconds * clock_rate));
}

Bytes start_code(uint8_t code)
{
    return Bytes("\0\0\1", 3) + char(code);
}

// Pack headers with their clock reference (MPEG-2: the 90 kHz base and the 27 MHz extension).
Bytes mpeg1_pack_header(uint64_t clock)
{
    return start_code(0xBA) + char(0x21 | (clock >> 29 & 0x0E)) + char(clock >> 22) + char((clock >> 14 & 0xFE) | 1)
        + char(clock >> 7) + char((clock << 1 & 0xFE) | 1) + "\x80\x1B\x6D";
}
Bytes mpeg2_pack_header(uint64_t base, uint32_t extension = 0, int stuffing = 0)
{
    return start_code(0xBA) + char(0x44 | (base >> 27 & 0x38) | (base >> 28 & 0x03)) + char(base >> 20)
        + char((base >> 12 & 0xF8) | 0x04 | (base >> 13 & 0x03)) + char(base >> 5)
        + char((base << 3 & 0xF8) | 0x04 | (extension >> 7 & 0x03)) + char((extension << 1 & 0xFE) | 1) + "\x01\x89\xC3"
        + char(0xF8 | stuffing) + Bytes(size_t(stuffing), '\xFF');
}

// A packet: start code, length, then the body (a PES header and payload, or anything).
Bytes packet(uint8_t stream_id, const Bytes& body)
{
    return start_code(stream_id) + be16(uint32_t(body.size())) + body;
}
Bytes padding_packet(size_t size)
{
    return packet(0xBE, Bytes(size - 6, '\xFF'));
}

// PES headers without time stamps, and the MPEG-2 one with a presentation time stamp.
const Bytes mpeg1_pes = "\x0F";
const Bytes mpeg2_pes = Bytes("\x81\0\0", 3);
const Bytes mpeg2_pes_with_pts = Bytes("\x81\x80\x05\x21\0\x01\0\x01", 8);

Bytes sequence_header(uint32_t width, uint32_t height, int aspect_code, int frame_rate_code, uint32_t bit_rate_value = 0x3FFFF)
{
    return start_code(0xB3) + char(width >> 4) + char((width & 0x0F) << 4 | height >> 8) + char(height)
        + char(aspect_code << 4 | frame_rate_code) + char(bit_rate_value >> 10) + char(bit_rate_value >> 2)
        + char((bit_rate_value & 0x03) << 6 | 0x20) + Bytes(1, '\0');
}
// Version bits (3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5), layer bits (2 layer II, 1 layer III, 0 reserved),
// bit-rate index, sampling index, channel mode (3 single channel).
Bytes mpeg_audio_header(int version, int layer, int bit_rate_index, int sampling_index, int mode = 0)
{
    return { char(0xFF), char(0xE0 | version << 3 | layer << 1 | 1), char(bit_rate_index << 4 | sampling_index << 2), char(mode << 6) };
}
// Private stream 1 payloads: LPCM with its frequency code and channel field; AC-3 with the fields
// of its sync frame's start.
Bytes lpcm_payload(int frequency_code, int channel_field, uint8_t sub_stream = 0xA0)
{
    return Bytes { char(sub_stream), 1, 0, 4, 0, char(frequency_code << 4 | channel_field), char(0x80) } + Bytes(32, '\0');
}
Bytes ac3_payload(int sample_rate_code, int frame_size_code, int coding_mode, int lfe, uint8_t sub_stream = 0x80)
{
    uint32_t bits = uint32_t(coding_mode);
    int count = 3;
    auto add = [&](uint32_t value, int width) {
        bits = bits << width | value;
        count += width;
    };
    if ((coding_mode & 1) && coding_mode != 1)
        add(2, 2); // centre mix level
    if (coding_mode & 4)
        add(1, 2); // surround mix level
    if (coding_mode == 2)
        add(3, 2); // Dolby surround mode
    add(uint32_t(lfe), 1);
    bits <<= 16 - count;
    return Bytes { char(sub_stream), 1, 0, 1, 0x0B, 0x77, 0x12, 0x34, char(sample_rate_code << 6 | frame_size_code), 0x40,
        char(bits >> 8), char(bits) }
    + Bytes(32, '\0');
}

const Bytes video_320x240 = packet(0xE0, mpeg1_pes + sequence_header(320, 240, 1, 3) + Bytes(64, '\0'));
const Bytes mp2_stereo = packet(0xC0, mpeg1_pes + mpeg_audio_header(3, 2, 10, 0) + Bytes(64, '\0')); // 192 kbit/s, 44.1 kHz

// A program stream of `size` bytes in packs of 2048: the first pack carries `packets`, the others
// padding; the clocks rise evenly from `first` to `last` seconds.
struct Stream {
    Bytes packets;
    bool mpeg1 = true;
    double first = 0;
    double last = 12.5;
    size_t size = 300 * 1024;
};

Bytes program_stream(const Stream& plan)
{
    const size_t count = plan.size / pack_size;
    Bytes stream;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t clock = ticks(plan.first + (plan.last - plan.first) * double(i) / double(count - 1));
        Bytes pack = (plan.mpeg1 ? mpeg1_pack_header(clock) : mpeg2_pack_header(clock)) + (i == 0 ? plan.packets : Bytes());
        const size_t wanted = i + 1 < count ? pack_size : plan.size - stream.size();
        if (pack.size() + 6 <= wanted)
            pack += padding_packet(wanted - pack.size());
        stream += pack;
    }
    return stream;
}

class ProgramStreamProbe : public PlayerTest {
protected:
    // The error traces written to the debug output from the log's sequence number `from` on.
    std::vector<std::string> traces_since(size_t from) const
    {
        const auto& log = device->debug_log();
        const auto lines = log.lines();
        std::vector<std::string> traces;
        for (size_t i = from - std::min(from, log.first_sequence()); i < lines.size(); ++i) {
            if (lines[i].text.find("ERROR") != std::string::npos)
                traces.push_back(lines[i].text);
        }
        return traces;
    }

    // Whether the program-stream probe alone claims the bytes as a device file.
    int claims(const Bytes& bytes)
    {
        write(u"\\NAND\\probe.mpg", bytes);
        HANDLE file = CreateFile(u"\\NAND\\probe.mpg", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        _tag_MEDIA_INFO info = new_media_info();
        const int claimed = ProbeMpegProgramStream(info, file);
        CloseHandle(file);
        EXPECT_EQ(info.file_size, claimed ? int64_t(bytes.size()) : 0);
        return claimed;
    }

    static void expect_no_result(const _tag_MEDIA_INFO& info)
    {
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.format, MEDIA_NONE);
        EXPECT_EQ(info.duration, 0);
        EXPECT_EQ(info.width, 0);
    }
};

// --- Claiming -------------------------------------------------------------------------------------

TEST_F(ProgramStreamProbe, ClaimsAPackStartNearTheBeginningOfAFileOf256KiB)
{
    const Bytes stream = program_stream({ .packets = video_320x240 + mp2_stereo, .size = smallest_stream });
    struct Case {
        const char* name;
        Bytes file;
        bool claimed;
    } cases[] = {
        { "256 KiB", stream, true },
        { "one byte less", stream.substr(0, smallest_stream - 1), false },
        { "first pack at offset 251", Bytes(251, 'j') + stream, true },
        { "first pack at offset 252", Bytes(252, 'j') + stream, false },
        { "no pack start", Bytes(4, 'j') + stream.substr(4), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(claims(c.file), c.claimed ? 1 : 0);
        EXPECT_EQ(probe_bytes(c.file).status, c.claimed ? S_OK : 1);
    }
}

// --- The record -----------------------------------------------------------------------------------

TEST_F(ProgramStreamProbe, AThreeHundredKiBMpeg1StreamOfTwelveAndAHalfSeconds)
{
    const Bytes stream = program_stream({ .packets = video_320x240 + mp2_stereo });
    ASSERT_EQ(stream.size(), 300u * 1024);
    const _tag_MEDIA_INFO info = probe_bytes(stream);
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.format, MEDIA_MPEG1_PS);
    EXPECT_EQ(info.video_fourcc, fourcc_mpg1);
    EXPECT_EQ(info.file_size, int64_t(stream.size()));
    EXPECT_EQ(info.duration, 12);
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_EQ(info.frame_period, 40000); // frame-rate code 3, 25 a second
    // 0x3FFFF marks a variable rate and is read as it stands, as ffprobe does.
    EXPECT_EQ(info.video_bit_rate, 104'857'200);
    EXPECT_EQ(info.aspect_x, 1);
    EXPECT_EQ(info.aspect_y, 1);
    EXPECT_EQ(info.audio_tag, AUDIO_TAG_MPEG);
    EXPECT_EQ(info.sample_rate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.audio_bit_rate, 192000);

    _tag_VIDEO_INFO video {};
    std::copy_n(u"\\NAND\\", 7, video.folder);
    std::copy_n(u"probe.media", 12, video.file_name);
    EXPECT_EQ(media_information::GetVideoInfo_1(&video), 0);
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 240);
    EXPECT_EQ(video.frame_rate, 25.0);
    EXPECT_EQ(video.video_bit_rate, 104'857'200);
}

TEST_F(ProgramStreamProbe, DurationRunsFromTheFirstClockToTheLast)
{
    struct Case {
        const char* name;
        bool mpeg1;
        double first, last;
        int32_t duration;
    } cases[] = {
        { "MPEG-2 packs", false, 0, 12.5, 12 },
        { "a clock reset: the last clock is earlier", true, 100, 20, 0 },
        { "the same clock throughout", false, 30, 30, 0 },
        // 1000 s is 90,000,000 ticks: in 100-ns units the clocks need more than 32 bits.
        { "MPEG-1 clocks past 32 bits", true, 1000, 1012.5, 12 },
        { "MPEG-2 clock bases of 33 bits", false, 50000, 50012.5, 12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const _tag_MEDIA_INFO info = probe_bytes(program_stream({ video_320x240 + mp2_stereo, c.mpeg1, c.first, c.last }));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.duration, c.duration);
        EXPECT_EQ(info.format, c.mpeg1 ? MEDIA_MPEG1_PS : MEDIA_MPEG2_PS);
        EXPECT_EQ(info.video_fourcc, c.mpeg1 ? fourcc_mpg1 : fourcc_mpg2);
    }
}

// The 27 MHz extension counts too: 299 of its ticks on the first clock leave the length just short
// of 12 s.
TEST_F(ProgramStreamProbe, Mpeg2ClockExtensionAddsToItsBase)
{
    Bytes stream = program_stream({ .packets = video_320x240 + mp2_stereo, .mpeg1 = false, .last = 12 });
    EXPECT_EQ(probe_bytes(stream).duration, 12);
    stream.replace(0, 14, mpeg2_pack_header(0, 299));
    EXPECT_EQ(probe_bytes(stream).duration, 11);
}

TEST_F(ProgramStreamProbe, MissingClocksLeaveNoResultAndTraceTheirError)
{
    const Bytes packets = video_320x240 + mp2_stereo;
    Bytes bad_mpeg2_marker = program_stream({ .packets = packets, .mpeg1 = false });
    bad_mpeg2_marker[4 + 2] &= ~0x04;
    Bytes bad_mpeg1_marker = program_stream({ .packets = packets });
    bad_mpeg1_marker[4 + 4] &= ~0x01;
    // A second pack within the first bytes stands in for a first one whose clock is damaged.
    Bytes second_pack_in_time = bad_mpeg1_marker;
    second_pack_in_time.insert(12, mpeg1_pack_header(ticks(0.5)));
    second_pack_in_time.resize(bad_mpeg1_marker.size());
    Bytes neither_kind = program_stream({ .packets = packets });
    neither_kind[4] = char(0xC0);
    Bytes no_pack_at_the_end = program_stream({ .packets = packets, .size = 600 * 1024 });
    std::fill(no_pack_at_the_end.end() - 256 * 1024, no_pack_at_the_end.end(), '\0');

    struct Case {
        const char* name;
        Bytes file;
        bool result;
        std::vector<std::string> traces;
    } cases[] = {
        { "MPEG-2 marker bit clear", bad_mpeg2_marker, false, { "ERROR: GetSCR ERROR\n" } },
        { "MPEG-1 marker bit clear", bad_mpeg1_marker, false, { "ERROR: GetSCR ERROR(MPEG1)\n" } },
        { "a later pack in the first bytes", second_pack_in_time, true, { "ERROR: GetSCR ERROR(MPEG1)\n" } },
        { "a pack byte of neither kind", neither_kind, false, { "ERROR: GetSCR ERROR\n" } },
        { "no pack in the last 256 KiB", no_pack_at_the_end, false, {} },
        { "every clock 0", program_stream({ .packets = packets, .first = 0, .last = 0 }), false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t log_end = device->debug_log().end_sequence();
        const _tag_MEDIA_INFO info = probe_bytes(c.file);
        if (c.result) {
            EXPECT_EQ(info.status, S_OK);
            EXPECT_EQ(info.duration, 12);
        } else {
            expect_no_result(info);
            EXPECT_EQ(info.file_size, int64_t(c.file.size()));
        }
        EXPECT_EQ(traces_since(log_end), c.traces);
    }
}

TEST_F(ProgramStreamProbe, SequenceHeaderCodesGiveFramePeriodAndAspect)
{
    struct Case {
        int frame_rate_code;
        int aspect_code;
        int32_t frame_period, aspect_x, aspect_y;
    } cases[] = {
        { 1, 1, 41708, 1, 1 },
        { 2, 2, 41666, 4 * 576, 3 * 720 },
        { 3, 3, 40000, 16 * 576, 9 * 720 },
        { 4, 4, 33366, 211 * 576, 100 * 720 },
        { 5, 0, 33333, 0, 0 },
        { 6, 5, 20000, 0, 0 },
        { 7, 8, 16683, 0, 0 },
        { 8, 15, 16666, 0, 0 },
        { 9, 1, 0, 1, 1 },
        { 15, 1, 0, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame_rate_code);
        const Bytes video = packet(0xE0, mpeg2_pes + sequence_header(720, 576, c.aspect_code, c.frame_rate_code, 15000) + Bytes(16, '\0'));
        const _tag_MEDIA_INFO info = probe_bytes(program_stream({ .packets = video + mp2_stereo, .mpeg1 = false }));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.width, 720);
        EXPECT_EQ(info.height, 576);
        EXPECT_EQ(info.frame_period, c.frame_period);
        EXPECT_EQ(info.aspect_x, c.aspect_x);
        EXPECT_EQ(info.aspect_y, c.aspect_y);
        EXPECT_EQ(info.video_bit_rate, 6'000'000);
    }
}

TEST_F(ProgramStreamProbe, TheFirstVideoAndAudioDescriptionsAreTaken)
{
    const Bytes later_video = packet(0xE0, mpeg1_pes + sequence_header(640, 480, 1, 5) + Bytes(16, '\0'));
    const Bytes mono_mp3 = packet(0xC0, mpeg1_pes + mpeg_audio_header(2, 1, 8, 0, 3) + Bytes(16, '\0'));
    struct Case {
        const char* name;
        Bytes packets;
        uint32_t width;
        int32_t audio_tag, sample_rate, channels;
    } cases[] = {
        { "the first of each", video_320x240 + mp2_stereo + later_video + mono_mp3, 320,
            AUDIO_TAG_MPEG, 44100, 2 },
        { "LPCM before MPEG audio", later_video + packet(0xBD, mpeg1_pes + lpcm_payload(2, 0)) + mp2_stereo, 640, AUDIO_TAG_LPCM, 44100, 1 },
        // Streams other than the first video and audio streams are stepped over.
        { "second streams", packet(0xE1, mpeg1_pes + sequence_header(1920, 1088, 1, 3)) + packet(0xC1, mpeg1_pes + mpeg_audio_header(3, 2, 11, 1)) + later_video + mono_mp3,
            640, AUDIO_TAG_MPEG, 22050, 1 },
        // A sequence header with frame-rate code 0 is not taken for one.
        { "frame-rate code 0", packet(0xE0, mpeg1_pes + sequence_header(1920, 1088, 1, 0) + Bytes(16, '\0')) + later_video + mp2_stereo, 640,
            AUDIO_TAG_MPEG, 44100, 2 },
        { "a sub-picture stream before the sound", packet(0xBD, mpeg1_pes + lpcm_payload(0, 1, 0x20)) + video_320x240 + mono_mp3, 320,
            AUDIO_TAG_MPEG, 22050, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const _tag_MEDIA_INFO info = probe_bytes(program_stream({ .packets = c.packets }));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.width, int32_t(c.width));
        EXPECT_EQ(info.audio_tag, c.audio_tag);
        EXPECT_EQ(info.sample_rate, c.sample_rate);
        EXPECT_EQ(info.channels, c.channels);
    }
}

TEST_F(ProgramStreamProbe, MpegAudioHeadersInTheWalk)
{
    struct Case {
        const char* name;
        Bytes payload;
        int32_t sample_rate, channels, bit_rate;
    } cases[] = {
        { "MPEG-1 layer II stereo", mpeg_audio_header(3, 2, 10, 0), 44100, 2, 192000 },
        // Layer III is named MPEG audio all the same.
        { "MPEG-2 layer III single channel", mpeg_audio_header(2, 1, 8, 0, 3), 22050, 1, 64000 },
        { "MPEG-2.5 layer III", mpeg_audio_header(0, 1, 4, 2, 1), 8000, 2, 32000 },
        // Headers that would index past the tables are passed over for the next one.
        { "layer bits 00 first", mpeg_audio_header(3, 0, 11, 0) + mpeg_audio_header(3, 2, 12, 1), 48000, 2, 256000 },
        { "bit-rate index 15 first", mpeg_audio_header(3, 2, 15, 0) + mpeg_audio_header(3, 2, 12, 1), 48000, 2, 256000 },
        { "sampling index 3 first", mpeg_audio_header(3, 2, 11, 3) + mpeg_audio_header(3, 2, 12, 1), 48000, 2, 256000 },
        { "junk before the sync", Bytes("\x12\xFF\x10", 3) + mpeg_audio_header(3, 2, 12, 1), 48000, 2, 256000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes audio = packet(0xC0, mpeg1_pes + c.payload);
        const _tag_MEDIA_INFO info = probe_bytes(program_stream({ .packets = video_320x240 + audio }));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.audio_tag, AUDIO_TAG_MPEG);
        EXPECT_EQ(info.sample_rate, c.sample_rate);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.audio_bit_rate, c.bit_rate);
    }
}

TEST_F(ProgramStreamProbe, PrivateStreamAudio)
{
    struct Case {
        const char* name;
        Bytes payload;
        int32_t audio_tag, sample_rate, channels, bit_rate;
    } cases[] = {
        { "LPCM stereo 48 kHz", lpcm_payload(0, 1), AUDIO_TAG_LPCM, 48000, 2, 1'536'000 },
        { "LPCM mono 96 kHz", lpcm_payload(1, 0, 0xA7), AUDIO_TAG_LPCM, 96000, 1, 1'536'000 },
        { "LPCM 6 channels 32 kHz counted as two", lpcm_payload(3, 5, 0xAF), AUDIO_TAG_LPCM, 32000, 2, 1'024'000 },
        { "AC-3 3/2 with LFE", ac3_payload(0, 30, 7, 1), AUDIO_TAG_AC3, 48000, 6, 448000 },
        { "AC-3 dual mono", ac3_payload(1, 37, 0, 0, 0x87), AUDIO_TAG_AC3, 44100, 2, 640000 },
        { "AC-3 mono with LFE", ac3_payload(2, 0, 1, 1, 0xC0), AUDIO_TAG_AC3, 32000, 2, 32000 },
        { "AC-3 2/0 surround-coded", ac3_payload(0, 20, 2, 1, 0xCF), AUDIO_TAG_AC3, 48000, 3, 192000 },
        { "AC-3 3/0", ac3_payload(0, 21, 3, 0), AUDIO_TAG_AC3, 48000, 3, 192000 },
        { "AC-3 2/1 with LFE", ac3_payload(0, 16, 4, 1), AUDIO_TAG_AC3, 48000, 4, 128000 },
        { "AC-3 3/1", ac3_payload(0, 17, 5, 0), AUDIO_TAG_AC3, 48000, 4, 128000 },
        { "AC-3 2/2 with LFE", ac3_payload(0, 28, 6, 1), AUDIO_TAG_AC3, 48000, 5, 384000 },
        // Codes outside the tables describe AC-3 without rates.
        { "AC-3 sample-rate code 3", ac3_payload(3, 16, 7, 1), 0, 0, 0, 0 },
        { "AC-3 frame-size code 38", ac3_payload(0, 38, 7, 1), 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes audio = packet(0xBD, mpeg2_pes_with_pts + c.payload);
        const _tag_MEDIA_INFO info = probe_bytes(program_stream({ .packets = video_320x240 + audio, .mpeg1 = false }));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.audio_tag, c.audio_tag);
        EXPECT_EQ(info.sample_rate, c.sample_rate);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.audio_bit_rate, c.bit_rate);
    }
}

TEST_F(ProgramStreamProbe, PictureAndSoundAreBothNeeded)
{
    const Bytes short_lpcm = packet(0xBD, mpeg1_pes + lpcm_payload(0, 1).substr(0, 5));
    const Bytes ac3_without_sync = packet(0xBD, mpeg1_pes + Bytes { char(0x80), 1, 0, 1 } + Bytes(40, '\0'));
    struct Case {
        const char* name;
        Bytes packets;
    } cases[] = {
        { "video only", video_320x240 },
        { "audio only", mp2_stereo },
        { "LPCM header cut short", video_320x240 + short_lpcm },
        { "AC-3 without a sync word", video_320x240 + ac3_without_sync },
        { "video in a stream other than the first", packet(0xE1, mpeg1_pes + sequence_header(320, 240, 1, 3) + Bytes(16, '\0')) + mp2_stereo },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HRESULT opened = E_FAIL;
        write(u"\\NAND\\probe.mpg", program_stream({ .packets = c.packets }));
        expect_no_result(probe(u"\\NAND\\probe.mpg", &opened));
        EXPECT_EQ(opened, S_OK);
    }
}

TEST_F(ProgramStreamProbe, PesHeadersOfBothKindsAreSteppedOver)
{
    const Bytes payload = sequence_header(352, 288, 1, 3) + Bytes(16, '\0');
    struct Case {
        const char* name;
        Bytes header;
        bool found;
        std::vector<std::string> traces;
    } cases[] = {
        { "MPEG-1 stuffing, buffer size, both time stamps", Bytes(16, '\xFF') + "\x60\x2E" + Bytes("\x31\0\x01\0\x01\x11\0\x01\0\x01", 10), true, {} },
        { "MPEG-1 presentation time stamp", Bytes("\x21\0\x01\0\x01", 5), true, {} },
        { "MPEG-1 stuffing of 17 bytes", Bytes(17, '\xFF') + mpeg1_pes, false, {} },
        { "MPEG-2 header with time stamps and more", Bytes("\x81\xC0\x0E", 3) + Bytes(14, '\x01'), true, {} },
        { "MPEG-2 PTS_DTS_flags 01", Bytes("\x81\x40\x05\x21\0\x01\0\x01", 8), false, { "PES Packet Parse ERROR: PTS_DTS_flags =0x01\r\n" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t log_end = device->debug_log().end_sequence();
        const Bytes video = packet(0xE0, c.header + payload);
        const _tag_MEDIA_INFO info = probe_bytes(program_stream({ .packets = video + video_320x240 + mp2_stereo }));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.width, c.found ? 352 : 320);
        EXPECT_EQ(traces_since(log_end), c.traces);
    }
}

// --- Lengths from the file ------------------------------------------------------------------------

// A PES header that claims more bytes than its packet holds ends that packet's reading; what lies
// after the packet is never taken for its payload.
TEST_F(ProgramStreamProbe, PesHeaderLengthsStayInsideTheirPacket)
{
    const Bytes decoy = packet(0xC1, Bytes(2, '\0') + sequence_header(1920, 1088, 1, 3) + Bytes(16, '\0'));
    struct Case {
        const char* name;
        Bytes video;
    } cases[] = {
        { "MPEG-2 header length past the packet", packet(0xE0, Bytes("\x81\0\x40", 3) + Bytes(8, '\0')) },
        { "MPEG-2 header cut", packet(0xE0, Bytes("\x81\0", 2)) },
        { "MPEG-1 time stamps past the packet", packet(0xE0, Bytes("\xFF\xFF\x31\0", 4)) },
        { "MPEG-1 buffer size past the packet", packet(0xE0, Bytes("\xFF\x40", 2)) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const _tag_MEDIA_INFO info = probe_bytes(program_stream({ .packets = c.video + decoy + video_320x240 + mp2_stereo }));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.width, 320);
        EXPECT_EQ(info.height, 240);
    }
}

// Only the first 2 MiB are walked: a packet across their end ends the walk unread.
TEST_F(ProgramStreamProbe, APacketAcrossTheEndOfTheWalkEndsIt)
{
    const size_t walk_end = 2 * 1024 * 1024;
    const Bytes stream = program_stream({ .packets = video_320x240, .size = 3 * 1024 * 1024 });
    // The sound comes in the packet right after the header of the last pack before the walk's end.
    auto with_sound = [&](size_t packet_size) {
        Bytes copy = stream;
        copy.replace(walk_end - pack_size + 12, packet_size, packet(0xC0, mpeg1_pes + mpeg_audio_header(3, 2, 10, 0) + Bytes(packet_size - 11, '\0')));
        return copy;
    };
    EXPECT_EQ(probe_bytes(with_sound(900)).status, S_OK);
    expect_no_result(probe_bytes(with_sound(3000)));
}

// The 2 MiB read from the first pack comes back short when the file is smaller: only the bytes read
// are walked, so a packet that runs past the end of the file is not read, whatever its first bytes.
TEST_F(ProgramStreamProbe, AShortReadIsWalkedOnlyAsFarAsItWent)
{
    const size_t first_pack = 200;
    const size_t size = 300 * 1024;
    Bytes file = Bytes(first_pack, 'j') + program_stream({ .packets = video_320x240, .size = size - first_pack });
    const Bytes audio = mpeg1_pes + mpeg_audio_header(3, 2, 10, 0);
    // The sound comes in the last pack's packet, which runs to the end of the file or `beyond` it.
    const size_t last_packet = first_pack + ((size - first_pack) / pack_size - 1) * pack_size + 12;
    auto with_last_packet = [&](size_t beyond) {
        Bytes copy = file;
        copy.replace(last_packet, 6, start_code(0xC0) + be16(uint32_t(size - last_packet - 6 + beyond)));
        copy.replace(last_packet + 6, audio.size(), audio);
        return copy;
    };
    EXPECT_EQ(probe_bytes(with_last_packet(0)).status, S_OK);
    expect_no_result(probe_bytes(with_last_packet(50)));
}

// A clock reference is read only from bytes of its own read: a pack start code at the end of the
// first 256 bytes, or at the very end of the file, gives no clock.
TEST_F(ProgramStreamProbe, ClockReferencesLieWhollyInsideTheirRead)
{
    const Bytes packets = video_320x240 + mp2_stereo;
    const Bytes rest = program_stream({ .packets = packets, .first = 2, .last = 14.5 }).substr(pack_size);
    Bytes damaged_first = mpeg1_pack_header(0);
    damaged_first[4 + 4] &= ~0x01;
    // The second pack's start code at `at`: its clock ends at `at` + 8, within 256 bytes up to 247.
    auto second_pack_at = [&](size_t at) { return damaged_first + padding_packet(at - 12) + mpeg1_pack_header(ticks(1)) + packets + rest; };
    EXPECT_EQ(probe_bytes(second_pack_at(247)).duration, 13);
    expect_no_result(probe_bytes(second_pack_at(251)));

    // Four of the clock's five bytes at the end of the file.
    const Bytes stream = program_stream({ .packets = packets, .last = 12.5 });
    EXPECT_EQ(probe_bytes(stream + mpeg1_pack_header(ticks(40)).substr(0, 8)).duration, 12);
}

// --- Media made by ffmpeg, read as ffprobe, mediainfo and exiftool read them ---------------------

std::filesystem::path media_path(const std::string& media)
{
    return std::filesystem::path(PROGRAM_STREAM_MEDIA) / media;
}

// The pel aspect ratios by which exiftool names the aspect code (with its MPEG-1 meaning).
int aspect_code_of(double exiftool_ratio)
{
    constexpr double ratios[] = { 0, 1.0, 0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935, 0.9157, 0.9815, 1.0255, 1.0695, 1.0950, 1.1575, 1.2015 };
    for (int code = 1; code < int(std::size(ratios)); ++code) {
        if (std::abs(ratios[code] - exiftool_ratio) < 0.00005)
            return code;
    }
    ADD_FAILURE() << "no aspect code for " << exiftool_ratio;
    return 0;
}

using Ratio = std::pair<int64_t, int64_t>;

Ratio reduced(int64_t x, int64_t y)
{
    const int64_t divisor = std::gcd(x, y);
    return divisor ? Ratio { x / divisor, y / divisor } : Ratio { x, y };
}
// "64:45" as a reduced pair.
Ratio ratio_of(const std::string& text)
{
    const size_t colon = text.find(':');
    return reduced(std::stoll(text.substr(0, colon)), std::stoll(text.substr(colon + 1)));
}

double frame_rate_of(const std::string& text)
{
    const size_t slash = text.find('/');
    return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

TEST_F(ProgramStreamProbe, EncodedStreamsMatchTheReferenceTools)
{
    struct Case {
        const char* media;
        MediaFormat format; // by the muxer: "mpeg" writes MPEG-1 packs, "vob" MPEG-2 packs
        int32_t audio_tag;
    } cases[] = {
        { "mpeg1.mpg", MEDIA_MPEG1_PS, AUDIO_TAG_MPEG },
        { "mpeg1-pal-4x3.mpg", MEDIA_MPEG1_PS, AUDIO_TAG_MPEG },
        { "dvd-lpcm.vob", MEDIA_MPEG2_PS, AUDIO_TAG_LPCM },
        { "dvd-ac3.vob", MEDIA_MPEG2_PS, AUDIO_TAG_AC3 },
        { "dvd-mp2.vob", MEDIA_MPEG2_PS, AUDIO_TAG_MPEG },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.media);
        const References reference = read_references(media_path(c.media));
        const std::u16string device_name = u"\\NAND\\" + std::u16string(c.media, c.media + std::strlen(c.media));
        write(device_name, file_bytes(media_path(c.media)));
        const _tag_MEDIA_INFO info = probe(device_name);
        ASSERT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.video_fourcc, c.format == MEDIA_MPEG1_PS ? fourcc_mpg1 : fourcc_mpg2);
        EXPECT_EQ(info.file_size, int64_t(std::filesystem::file_size(media_path(c.media))));

        for (const char* key : { "ffprobe.video_width", "mediainfo.width", "exiftool.ImageWidth" })
            EXPECT_EQ(info.width, reference_number(reference, key)) << key;
        for (const char* key : { "ffprobe.video_height", "mediainfo.height", "exiftool.ImageHeight" })
            EXPECT_EQ(info.height, reference_number(reference, key)) << key;
        const double frame_rate = frame_rate_of(reference.at("ffprobe.video_r_frame_rate"));
        EXPECT_LT(std::abs(info.frame_period - 1e6 / frame_rate), 1.0);
        EXPECT_NEAR(std::stod(reference.at("exiftool.FrameRate")), frame_rate, 0.01);
        EXPECT_NEAR(std::stod(reference.at("mediainfo.frame_rate")), frame_rate, 0.01);

        // The sequence header's own bit-rate field: MPEG-1 through ffprobe (0x3FFFF included),
        // MPEG-2 through the trace, and through exiftool and mediainfo where it is a real rate.
        const bool mpeg1 = c.format == MEDIA_MPEG1_PS;
        EXPECT_EQ(info.video_bit_rate, mpeg1 ? reference_number(reference, "ffprobe.video_bit_rate") : reference_number(reference, "trace.bit_rate_value") * 400);
        if (reference.at("exiftool.VideoBitrate") != "Variable") {
            EXPECT_EQ(info.video_bit_rate, reference_number(reference, "exiftool.VideoBitrate"));
        }

        // exiftool names the aspect code; the probe reads it with its MPEG-2 meaning. For MPEG-2,
        // and for the square pels of code 1, that is also ffprobe's sample aspect ratio.
        const int aspect_code = aspect_code_of(std::stod(reference.at("exiftool.AspectRatio")));
        if (!mpeg1) {
            EXPECT_EQ(aspect_code, reference_number(reference, "trace.aspect_ratio_information"));
        }
        const Ratio expected_aspect[] = { { 0, 0 }, { 1, 1 }, { 4 * info.height, 3 * info.width },
            { 16 * info.height, 9 * info.width }, { 211 * info.height, 100 * info.width } };
        const Ratio aspect = aspect_code <= 4 ? expected_aspect[aspect_code] : Ratio { 0, 0 };
        const Ratio probed { info.aspect_x, info.aspect_y };
        if (mpeg1 && aspect_code != 1) {
            // ffprobe gives the MPEG-1 pel ratio of the code, which the pair does not follow.
            SCOPED_TRACE(expected_difference(MEDIA_MPEG1_PS, "aspect"));
            EXPECT_EQ(probed, aspect);
        } else {
            EXPECT_EQ(probed, aspect);
            EXPECT_EQ(reduced(info.aspect_x, info.aspect_y), ratio_of(reference.at("ffprobe.video_sample_aspect_ratio")));
        }

        EXPECT_EQ(info.audio_tag, c.audio_tag);
        for (const std::string tool : { "ffprobe.audio_", "mediainfo." }) {
            EXPECT_EQ(info.sample_rate, reference_number(reference, tool + "sample_rate")) << tool;
            EXPECT_EQ(info.channels, reference_number(reference, tool + "channels")) << tool;
        }
        EXPECT_EQ(info.audio_bit_rate, reference_number(reference, "ffprobe.audio_bit_rate"));
        EXPECT_EQ(info.audio_bit_rate, reference_number(reference, "mediainfo.audio_bit_rate"));

        {
            // The last pack's clock lies past the last time stamp by the muxer's delay, less than a
            // second; the tools' fractions are cut to whole seconds.
            SCOPED_TRACE(expected_difference(c.format, "duration"));
            SCOPED_TRACE(expected_difference(MEDIA_NONE, "duration"));
            const int64_t ffprobe_seconds = int64_t(std::stod(reference.at("ffprobe.format_duration")));
            const int64_t mediainfo_seconds = reference_number(reference, "mediainfo.duration_ms") / 1000;
            EXPECT_GE(info.duration, ffprobe_seconds);
            EXPECT_LE(info.duration, ffprobe_seconds + 1);
            EXPECT_GE(info.duration, mediainfo_seconds);
            EXPECT_LE(info.duration, mediainfo_seconds + 1);
        }

        _tag_VIDEO_INFO video {};
        std::copy_n(u"\\NAND\\", 7, video.folder);
        std::copy(device_name.begin() + 6, device_name.end(), video.file_name);
        EXPECT_EQ(media_information::GetVideoInfo_1(&video), 0);
        EXPECT_EQ(video.width, info.width);
        EXPECT_EQ(video.height, info.height);
        EXPECT_NEAR(video.frame_rate, frame_rate, 0.001);
        EXPECT_EQ(video.video_bit_rate, info.video_bit_rate);
    }
}

// Cut and damaged copies of every encoded stream: a status, never a crash or a read outside the
// bytes read.
TEST_F(ProgramStreamProbe, CutAndDamagedStreamsGiveAStatus)
{
    const char* media[] = { "mpeg1.mpg", "mpeg1-pal-4x3.mpg", "dvd-lpcm.vob", "dvd-ac3.vob", "dvd-mp2.vob" };
    for (const char* name : media) {
        SCOPED_TRACE(name);
        const Bytes whole = file_bytes(media_path(name));
        const size_t size = whole.size();
        std::vector<Bytes> copies;
        for (size_t cut : { size_t(4), size_t(255), smallest_stream - 1, smallest_stream, smallest_stream + 5, size / 2, size - 2048 - 9, size - 5, size - 1 })
            copies.push_back(whole.substr(0, cut));
        for (size_t at : { size_t(3), size_t(4), size_t(9), size_t(13), size_t(20), size_t(40), size_t(100), size_t(2048 + 4), size / 3, size - 2048 + 4, size - 10 }) {
            for (char flip : { '\xFF', '\x80', '\x01' }) {
                Bytes copy = whole;
                copy[at] = char(copy[at] ^ flip);
                copies.push_back(copy);
            }
        }
        for (size_t i = 0; i < copies.size(); ++i) {
            SCOPED_TRACE(i);
            const _tag_MEDIA_INFO info = probe_bytes(copies[i]);
            EXPECT_TRUE(info.status == S_OK || info.status == 1) << info.status;
            if (info.status == S_OK) {
                EXPECT_TRUE(info.format == MEDIA_MPEG1_PS || info.format == MEDIA_MPEG2_PS);
                EXPECT_GE(info.duration, 0);
            } else {
                EXPECT_EQ(info.format, MEDIA_NONE);
            }
            if (copies[i].size() < smallest_stream) {
                EXPECT_EQ(claims(copies[i]), 0);
            }
        }
    }
}

} // namespace
