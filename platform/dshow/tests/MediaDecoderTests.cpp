/*
 * Tests the media decoder on clips the fixture writes to the test device and on packets encoded on
 * the spot with FFmpeg. decode_stream opens the path from MediaFile to MediaDecoder: it feeds
 * every packet of one stream to the decoder, drains it with a null packet, and counts refused
 * calls. The parameterized suite decodes each clip twice and, when ffprobe is installed, compares
 * frame count, times, samples and key frames with it. standalone_frames encodes independent frames
 * so a test can set each packet's time and drive a decoder created from bare codec parameters. The
 * remaining tests cover handed-back picture buffers, a stream with no decoder, a truncated file, a
 * corrupted packet, times after a flush, and channel mix-down.
 */
#include "platform/dshow/tests/MediaTesting.h"

#include "platform/dshow/MediaDecoder.h"
#include "platform/dshow/MediaTime.h"
#include "platform/storage/Volumes.h"

#include <cmath>
#include <cstring>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace kivo::test {
namespace {

// Returns null when create fails. The expectation records the failure, but callers must still
// check for null.
std::unique_ptr<MediaDecoder> decoder_for(const MediaFile& file, int stream)
{
    std::unique_ptr<MediaDecoder> decoder;
    EXPECT_EQ(MediaDecoder::create(file, stream, decoder), S_OK);
    return decoder;
}

// Frames of one stream in the order the decoder gave them, plus how many decode calls failed, the
// final drain included.
struct Decoded {
    std::vector<DecodedFrame> frames;
    int failures = 0; // packets the decoder refused
};

// Reads the whole file and decodes one stream of it.
Decoded decode_stream(MediaFile& file, int stream)
{
    Decoded result;
    auto decoder = decoder_for(file, stream);
    // With no decoder the result stays empty, so callers that assert frames exist fail there
    // instead of crashing.
    if (!decoder)
        return result;
    PacketPtr packet(av_packet_alloc());
    // read_packet gives 0 for each packet read, so the loop ends at end of file or on a read
    // error. Packets of other streams are skipped but still unreferenced.
    while (file.read_packet(*packet) == 0) {
        if (packet->stream_index == stream && FAILED(decoder->decode(packet.get(), result.frames)))
            ++result.failures;
        // The packet is reused for every read, so its data is released before the next one.
        av_packet_unref(packet.get());
    }
    // A null packet drains the frames still held inside the decoder. A failing drain counts as a
    // failure too.
    if (FAILED(decoder->decode(nullptr, result.frames)))
        ++result.failures;
    return result;
}

// Packets of frames that each decode alone, made with FFmpeg's encoders: MPEG-1 layer II sound
// (1152 samples at 48 kHz, stereo, a tone) or MPEG-2 pictures of 64 by 48 that are all key frames
// (25 a second). Their times are left for the test to give.
std::vector<PacketPtr> standalone_frames(AVCodecID codec_id, int count)
{
    std::vector<PacketPtr> packets;
    const AVCodec* codec = avcodec_find_encoder(codec_id);
    // With no encoder the vector comes back empty, and the caller's size assertion reports it.
    if (!codec) {
        ADD_FAILURE() << "no encoder for " << avcodec_get_name(codec_id);
        return packets;
    }
    CodecContextPtr encoder(avcodec_alloc_context3(codec));
    const bool video = codec->type == AVMEDIA_TYPE_VIDEO;
    if (video) {
        encoder->width = 64;
        encoder->height = 48;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->time_base = { 1, 25 };
        encoder->framerate = { 25, 1 };
        // A group of one with no B frames makes every picture a key frame, so any packet decodes
        // without its neighbours, even right after a flush.
        encoder->gop_size = 1;
        encoder->max_b_frames = 0;
        encoder->bit_rate = 400'000;
    } else {
        encoder->sample_fmt = AV_SAMPLE_FMT_S16;
        encoder->sample_rate = 48'000;
        encoder->time_base = { 1, 48'000 };
        encoder->bit_rate = 128'000;
        av_channel_layout_default(&encoder->ch_layout, 2);
    }
    // Opening the encoder sets frame_size, which the sound frames below read for their sample
    // count.
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0) {
        ADD_FAILURE() << "cannot open the encoder " << codec->name;
        return packets;
    }
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    // The reused packet is cloned before it is unreferenced. The loop stops when receive returns
    // nonzero, meaning nothing is ready or the encoder is finished.
    auto take_packets = [&] {
        while (avcodec_receive_packet(encoder.get(), packet.get()) == 0) {
            packets.emplace_back(av_packet_clone(packet.get()));
            av_packet_unref(packet.get());
        }
    };
    for (int index = 0; index < count; ++index) {
        if (video) {
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = 64;
            frame->height = 48;
        } else {
            frame->format = AV_SAMPLE_FMT_S16;
            frame->sample_rate = 48'000;
            frame->nb_samples = encoder->frame_size;
            av_channel_layout_default(&frame->ch_layout, 2);
        }
        // Each pass needs new buffers because the previous frame was unreferenced after sending.
        if (av_frame_get_buffer(frame.get(), 0) < 0) {
            ADD_FAILURE() << "no memory for a frame";
            return packets;
        }
        if (video) {
            // Every row of each plane is filled with one value that depends on the frame index,
            // the row and the plane, so consecutive pictures differ. Chroma planes are 32 by 24
            // for 4:2:0. For example, frame 1, luma row 0 gets 16 + 9 % 200 = 25.
            for (int plane = 0; plane < 3; ++plane)
                for (int row = 0; row < (plane ? 24 : 48); ++row)
                    std::memset(frame->data[plane] + ptrdiff_t(row) * frame->linesize[plane], 16 + (index * 9 + row * 3 + plane * 40) % 200, size_t(plane ? 32 : 64));
        } else {
            auto* pcm = reinterpret_cast<int16_t*>(frame->data[0]);
            // The sample position counts across frames (index * nb_samples + i), so the 440 Hz
            // tone runs on without breaks. The same value goes to both interleaved channels.
            for (int i = 0; i < frame->nb_samples; ++i)
                pcm[2 * i] = pcm[2 * i + 1] = static_cast<int16_t>(8000 * std::sin((index * frame->nb_samples + i) * 2 * M_PI * 440 / 48'000));
        }
        // pts is in the encoder's time base: the frame number at 1/25 for pictures, the first
        // sample's number at 1/48000 for sound. For example, sound frame 2 gets 2 * 1152 = 2304.
        frame->pts = video ? index : int64_t(index) * encoder->frame_size;
        if (avcodec_send_frame(encoder.get(), frame.get()) < 0) {
            ADD_FAILURE() << "the encoder refused a frame";
            return packets;
        }
        av_frame_unref(frame.get());
        take_packets();
    }
    // A null frame flushes the encoder so its buffered packets come out.
    avcodec_send_frame(encoder.get(), nullptr);
    take_packets();
    return packets;
}

struct DecodeCase {
    Clip clip;
    std::u16string device_path;
    int stream;
};

// Lets gtest print a case as its path and stream instead of raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << to_utf8(c.device_path) << " stream " << c.stream;
}

class StreamDecoding : public MediaTest
    , public ::testing::WithParamInterface<DecodeCase> {
};

TEST_P(StreamDecoding, GivesTheFramesFfprobeDecodesTheSameEveryTime)
{
    const DecodeCase& param = GetParam();
    auto host = make(param.device_path, param.clip);
    // An empty host path means the fixture could not make the clip.
    ASSERT_FALSE(host.empty());

    std::vector<Decoded> runs;
    // Each run opens the file afresh, so the second decode checks that results repeat from the
    // start of the file.
    for (int run = 0; run < 2; ++run) {
        std::unique_ptr<MediaFile> file;
        ASSERT_EQ(MediaFile::open(param.device_path, file), S_OK);
        runs.push_back(decode_stream(*file, param.stream));
    }
    const auto& frames = runs[0].frames;
    EXPECT_EQ(runs[0].failures, 0);
    ASSERT_FALSE(frames.empty());
    // A nonzero width on the first frame marks a picture stream. Sound frames are checked on
    // samples and channels instead.
    bool video = frames[0].width > 0;
    for (const DecodedFrame& frame : frames) {
        if (video) {
            EXPECT_EQ(frame.width, 64);
            EXPECT_EQ(frame.height, 48);
            // One 64 by 48 luma plane and two 32 by 24 chroma planes: 3072 + 2 * 768 = 4608 bytes,
            // plus the read padding.
            EXPECT_EQ(frame.data.size(), 64u * 48 + 2 * 32 * 24 + picture_read_padding);
            // Durations are in 100 ns units: 10,000,000 / 25 = 400,000.
            EXPECT_EQ(frame.duration, 400'000) << "25 pictures a second";
        } else {
            // Sound comes out as 16-bit stereo at 44100 Hz. The size is samples * 2 channels * 2
            // bytes, and the duration is the samples rescaled to 100 ns; for example, 441 samples
            // give 100,000.
            EXPECT_EQ(frame.sample_rate, 44100);
            EXPECT_EQ(frame.channels, 2);
            EXPECT_EQ(frame.data.size(), size_t(frame.samples) * 2 * sizeof(int16_t));
            EXPECT_EQ(frame.duration, av_rescale(frame.samples, 10'000'000, 44100));
        }
    }
    // Bit for bit the same, times included.
    ASSERT_EQ(runs[1].frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(runs[1].frames[i].start, frames[i].start) << i;
        EXPECT_TRUE(runs[1].frames[i].data == frames[i].data) << "frame " << i << " differs between two decodes";
    }
    // Not a still: the pictures of the clip change from one to the next.
    if (video) {
        // Comparing the first and last picture guards against the decoder repeating one picture.
        EXPECT_NE(frames.front().data, frames.back().data);
    }

    // The checks above still run without ffprobe; only the comparison is skipped.
    if (!ffprobe_present())
        GTEST_SKIP() << "ffprobe is not installed (setup.sh installs it): not compared";
    auto probed = ffprobe_frames(host, param.stream);
    ASSERT_EQ(frames.size(), probed.size());
    ASSERT_TRUE(probed.front().time);
    // printed_rounding allows for the precision at which ffprobe prints its times.
    EXPECT_NEAR(double(frames.front().start), double(*probed.front().time), double(printed_rounding));
    if (probed.back().time) {
        EXPECT_NEAR(double(frames.back().start), double(*probed.back().time), double(printed_rounding));
    } else {
        // The decoder's last frame came out without a time: it follows on from the one before.
        ASSERT_GE(frames.size(), 2u);
        const DecodedFrame& before = frames[frames.size() - 2];
        ASSERT_TRUE(probed[frames.size() - 2].time);
        EXPECT_NEAR(double(before.start), double(*probed[frames.size() - 2].time), double(printed_rounding));
        // An untimed last frame must start exactly where the one before it ends.
        EXPECT_EQ(frames.back().start, before.start + before.duration);
    }
    // Samples are compared as totals over all frames, and key-frame flags frame by frame for
    // pictures.
    int samples = 0;
    int probed_samples = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        samples += frames[i].samples;
        probed_samples += probed[i].samples;
        if (video) {
            EXPECT_EQ(frames[i].key_frame, probed[i].key_frame) << i;
        }
    }
    EXPECT_EQ(samples, probed_samples);
}

// Each clip gives one case per stream. The mkv case uses only stream 1, since its stream 0 has no
// decoder, as a later test checks.
INSTANTIATE_TEST_SUITE_P(Clips, StreamDecoding,
    ::testing::Values(DecodeCase { Clip::Mp4MpegAac, u"\\SDMMC\\Video\\clip.mp4", 0 }, DecodeCase { Clip::Mp4MpegAac, u"\\SDMMC\\Video\\clip.mp4", 1 },
        DecodeCase { Clip::WmvWma, u"\\NAND\\Video\\clip.wmv", 0 }, DecodeCase { Clip::WmvWma, u"\\NAND\\Video\\clip.wmv", 1 },
        DecodeCase { Clip::Mp3WithCover, u"\\SDMMC\\Music\\a.mp3", 0 }, DecodeCase { Clip::MkvUndecodableVideo, u"\\SDMMC\\Video\\clip.mkv", 1 }),
    [](const auto& info) {
        // The test name is the path's extension plus the stream, for example "mp4_stream1", which
        // is unique for each case listed.
        const auto& path = info.param.device_path;
        return to_utf8(path.substr(path.rfind(u'.') + 1)) + "_stream" + std::to_string(info.param.stream);
    });

// A picture's buffer goes back to its decoder when the sample carrying it is released and takes a
// later picture: the pictures are the same as when each has memory of its own, and a sample that
// outlives its decoder is released safely.
TEST_F(MediaTest, PicturesInBuffersHandedBackAreThoseInFreshOnes)
{
    make(u"\\SDMMC\\Video\\clip.mp4", Clip::Mp4MpegAac);
    std::vector<SamplePtr> kept;              // every sample held: no buffer comes back
    std::vector<std::vector<uint8_t>> copied; // each sample released once copied
    SamplePtr outliving;
    // The first pass holds every sample, so no buffer can return to the decoder. The second
    // releases each one after copying, so later pictures land in handed-back buffers.
    for (bool keep : { true, false }) {
        std::unique_ptr<MediaFile> file;
        ASSERT_EQ(MediaFile::open(u"\\SDMMC\\Video\\clip.mp4", file), S_OK);
        auto decoder = decoder_for(*file, 0);
        ASSERT_NE(decoder, nullptr);
        std::vector<DecodedFrame> frames;
        auto take = [&] {
            for (DecodedFrame& frame : frames) {
                SamplePtr sample = sample_of(frame);
                if (keep)
                    kept.push_back(sample);
                else
                    copied.push_back(sample->data);
                // Keeps the last sample alive past the decoder, which is destroyed at the end of
                // each pass. It is released only at the reset below.
                outliving = sample;
            }
            frames.clear();
        };
        PacketPtr packet(av_packet_alloc());
        while (file->read_packet(*packet) == 0) {
            if (packet->stream_index == 0)
                decoder->decode(packet.get(), frames);
            av_packet_unref(packet.get());
            // Samples are taken after every packet, so the second pass releases buffers as soon as
            // the decoder may reuse them.
            take();
        }
        decoder->decode(nullptr, frames);
        take();
    }
    outliving.reset();
    // More than two pictures are needed for any buffer to come back and be reused.
    ASSERT_GT(kept.size(), 2u);
    ASSERT_EQ(copied.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(copied[i] == kept[i]->data) << "picture " << i;
}

TEST_F(MediaTest, AStreamWithoutADecoderIsUnsupported)
{
    make(u"\\SDMMC\\Video\\clip.mkv", Clip::MkvUndecodableVideo);
    std::unique_ptr<MediaFile> file;
    ASSERT_EQ(MediaFile::open(u"\\SDMMC\\Video\\clip.mkv", file), S_OK);
    std::unique_ptr<MediaDecoder> decoder;
    // An unsupported stream gives VFW_E_UNSUPPORTED_STREAM and leaves the decoder null.
    EXPECT_EQ(MediaDecoder::create(*file, 0, decoder), VFW_E_UNSUPPORTED_STREAM);
    EXPECT_EQ(decoder, nullptr);
}

TEST_F(MediaTest, ATruncatedClipDecodesWhatItHasAndEnds)
{
    auto whole = make(u"\\SDMMC\\Video\\whole.wmv", Clip::WmvWma);
    // The cut copy keeps only the first half of the file plus 77 bytes.
    write_truncated_copy(whole, host_path(u"\\SDMMC\\Video\\cut.wmv"), std::filesystem::file_size(whole) / 2 + 77);
    for (int stream : { 0, 1 }) {
        std::unique_ptr<MediaFile> whole_file;
        std::unique_ptr<MediaFile> cut_file;
        ASSERT_EQ(MediaFile::open(u"\\SDMMC\\Video\\whole.wmv", whole_file), S_OK);
        ASSERT_EQ(MediaFile::open(u"\\SDMMC\\Video\\cut.wmv", cut_file), S_OK);
        size_t all = decode_stream(*whole_file, stream).frames.size();
        size_t some = decode_stream(*cut_file, stream).frames.size();
        // The cut file must still give more than a quarter of the full frame count, but fewer than
        // all. Refused packets are not checked here.
        EXPECT_GT(some, all / 4) << "stream " << stream;
        EXPECT_LT(some, all) << "stream " << stream;
    }
}

TEST_F(MediaTest, APacketTheDecoderRefusesFailsAloneAndIsTold)
{
    make(u"\\SDMMC\\Video\\clip.mp4", Clip::Mp4MpegAac);
    std::unique_ptr<MediaFile> file;
    ASSERT_EQ(MediaFile::open(u"\\SDMMC\\Video\\clip.mp4", file), S_OK);
    auto decoder = decoder_for(*file, 1);
    ASSERT_NE(decoder, nullptr);
    PacketPtr packet(av_packet_alloc());
    std::vector<DecodedFrame> frames;
    std::vector<PacketPtr> sound;
    // Collects the first four packets of stream 1, the sound, cloned so they outlive the reused
    // read packet.
    while (sound.size() < 4 && file->read_packet(*packet) == 0) {
        if (packet->stream_index == 1)
            sound.emplace_back(av_packet_clone(packet.get()));
        av_packet_unref(packet.get());
    }
    ASSERT_EQ(sound.size(), 4u);
    // Two good packets come first, so the decoder is running when the bad one arrives.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(decoder->decode(sound[size_t(i)].get(), frames), S_OK);
    // An AAC frame whose bytes are noise.
    PacketPtr noise(av_packet_clone(sound[2].get()));
    // The clone shares its buffer with sound[2], so it is made writable before being overwritten.
    ASSERT_EQ(av_packet_make_writable(noise.get()), 0);
    for (int i = 0; i < noise->size; ++i)
        noise->data[i] = static_cast<uint8_t>(0xE7 ^ (i * 13));
    size_t before = frames.size();
    // A refused packet gives E_FAIL, adds no frames, and leaves a line in the device's debug
    // output.
    EXPECT_EQ(decoder->decode(noise.get(), frames), E_FAIL);
    EXPECT_EQ(frames.size(), before);
    EXPECT_TRUE(device->debug_log().contains("MediaDecoder: aac")) << "the refusal is not in the debug output";
    // The decoder keeps working after the refusal: the fourth good packet decodes.
    EXPECT_EQ(decoder->decode(sound[3].get(), frames), S_OK);
    EXPECT_GT(frames.size(), before) << "the next good packet gives no sound";
}

// After a flush the times count from elsewhere (a new run starts again at 0, a seek counts from its
// landing), so where the frames before it ended says nothing about a frame after it. A frame whose
// packet has no time comes out only once a frame with a time has, and then follows on from it;
// one before that is dropped, never placed where the frames before the flush ended (the renderer
// would hold it, and what queues behind it, until then).
TEST_F(MediaTest, AfterAFlushAFrameWithoutATimeWaitsForOneWithATime)
{
    struct Case {
        AVCodecID codec;
        LONGLONG frame_time;
    };
    // Frame times in 100 ns: MP2's 1152 samples at 48 kHz last 0.024 s, or 240,000; MPEG-2 at 25 a
    // second lasts 400,000.
    for (Case c : { Case { AV_CODEC_ID_MP2, 240'000 }, Case { AV_CODEC_ID_MPEG2VIDEO, 400'000 } }) {
        SCOPED_TRACE(avcodec_get_name(c.codec));
        auto packets = standalone_frames(c.codec, 16);
        ASSERT_GE(packets.size(), 16u);
        AVCodecParameters* parameters = avcodec_parameters_alloc();
        parameters->codec_type = c.codec == AV_CODEC_ID_MP2 ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
        parameters->codec_id = c.codec;
        std::unique_ptr<MediaDecoder> decoder;
        // The time base is 100 ns, so the pts values set below are already in the units of the
        // decoded times.
        HRESULT created = MediaDecoder::create(*parameters, hundred_nanoseconds, { 25, 1 }, 0, decoder);
        avcodec_parameters_free(&parameters);
        ASSERT_EQ(created, S_OK);
        auto decode = [&](size_t index, std::optional<LONGLONG> time, std::vector<DecodedFrame>& frames) {
            AVPacket* packet = packets[index].get();
            // Only pts carries a time; dts and duration are cleared, so the decoder gets times
            // from the values given here alone.
            packet->pts = time.value_or(AV_NOPTS_VALUE);
            packet->dts = AV_NOPTS_VALUE;
            packet->duration = 0;
            EXPECT_EQ(decoder->decode(packet, frames), S_OK) << "packet " << index;
        };

        // A run that had come to 20 s.
        std::vector<DecodedFrame> before;
        for (size_t i = 0; i < 5; ++i)
            decode(i, 200'000'000 + LONGLONG(i) * c.frame_time, before);
        ASSERT_FALSE(before.empty());
        decoder->flush();

        // The next run: three packets without a time (a sound PES cut by the retune), then times
        // from 0.5 s, where every third packet has none (a PES holding several frames).
        std::vector<DecodedFrame> after;
        constexpr LONGLONG first_time = 5'000'000;
        // Packets j = 0 to 2 get no time. From j = 3, times run from first_time, but j = 5 and j =
        // 8 have none, since (j - 3) % 3 == 2.
        for (size_t j = 0; j < 11; ++j) {
            std::optional<LONGLONG> time;
            if (j >= 3 && (j - 3) % 3 != 2)
                time = first_time + LONGLONG(j - 3) * c.frame_time;
            decode(5 + j, time, after);
        }
        std::vector<DecodedFrame> held;
        // Draining after the last packet collects frames the decoder still holds.
        decoder->decode(nullptr, held);
        for (DecodedFrame& frame : held)
            after.push_back(std::move(frame));

        // 8 is the packets j = 3 to 10: the three untimed ones before the first time are dropped.
        // j = 5 and j = 8 follow on from their neighbours, so frame k starts at first_time + k *
        // frame_time.
        EXPECT_EQ(after.size(), 8u) << "the frames without a time before the first with one are not dropped";
        for (size_t k = 0; k < std::min<size_t>(after.size(), 8); ++k) {
            EXPECT_EQ(after[k].start, first_time + LONGLONG(k) * c.frame_time) << "frame " << k;
            EXPECT_EQ(after[k].duration, c.frame_time) << "frame " << k;
        }
    }
}

// Sound of more than two channels is mixed down to two; one channel stays one.
TEST_F(MediaTest, SoundIsMixedDownToTwoChannelsAndMonoStaysMono)
{
    struct Case {
        int channels;
        int expected;
    };
    for (Case c : { Case { 6, 2 }, Case { 1, 1 }, Case { 2, 2 } }) {
        AVCodecParameters* parameters = avcodec_parameters_alloc();
        parameters->codec_type = AVMEDIA_TYPE_AUDIO;
        parameters->codec_id = AV_CODEC_ID_PCM_F32LE;
        parameters->format = AV_SAMPLE_FMT_FLT;
        parameters->sample_rate = 22050;
        av_channel_layout_default(&parameters->ch_layout, c.channels);
        std::unique_ptr<MediaDecoder> decoder;
        // For sound the time base is 1/22050, one tick per sample; the frame rate is given as 0/1.
        HRESULT created = MediaDecoder::create(*parameters, { 1, 22050 }, { 0, 1 }, 0, decoder);
        avcodec_parameters_free(&parameters);
        ASSERT_EQ(created, S_OK) << c.channels;

        // 100 samples: the front left channel positive, the front right negative, every other
        // channel silent, and the second 50 samples silent.
        constexpr int samples = 100;
        PacketPtr packet(av_packet_alloc());
        // 100 samples of interleaved 32-bit floats: 100 * channels * 4 bytes.
        ASSERT_EQ(av_new_packet(packet.get(), samples * c.channels * 4), 0);
        auto* values = reinterpret_cast<float*>(packet->data);
        for (int i = 0; i < samples; ++i)
            for (int channel = 0; channel < c.channels; ++channel)
                values[i * c.channels + channel] = i >= samples / 2 ? 0.0f : channel == 0 ? 0.5f
                    : channel == 1                                                        ? -0.5f
                                                                                          : 0.0f;
        // 2205 ticks at 1/22050 is 0.1 s, which is 1,000,000 in 100 ns units.
        packet->pts = packet->dts = 2205;
        std::vector<DecodedFrame> frames;
        ASSERT_EQ(decoder->decode(packet.get(), frames), S_OK);
        ASSERT_EQ(frames.size(), 1u);
        const DecodedFrame& frame = frames[0];
        EXPECT_EQ(frame.channels, c.expected) << c.channels;
        EXPECT_EQ(frame.samples, samples);
        EXPECT_EQ(frame.start, 1'000'000) << "0.1 s";
        EXPECT_EQ(frame.duration, av_rescale(samples, 10'000'000, 22050));
        // The output is 16-bit: 2 bytes per sample per output channel.
        ASSERT_EQ(frame.data.size(), size_t(samples) * c.expected * 2);
        std::vector<int16_t> pcm(frame.data.size() / 2);
        std::memcpy(pcm.data(), frame.data.data(), frame.data.size());
        // Front left at 0.5 scales to about 16384 in 16 bits. The 4000 threshold allows for the
        // level lost when six channels are mixed down.
        EXPECT_GT(pcm[0], 4000) << c.channels << " channels: the left is lost";
        if (c.expected == 2) {
            EXPECT_LT(pcm[1], 0) << c.channels << " channels: the right is not the other channels";
        }
        // The second 50 samples are silent, so the last output value must be exactly 0.
        EXPECT_EQ(pcm.back(), 0);
    }
}

} // namespace
} // namespace kivo::test
