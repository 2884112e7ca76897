/*
 * Builds small media files for tests with FFmpeg's muxers and encoders. recipe_of turns each Clip
 * into a container name, the codecs and a Timing. ClipWriter's constructor opens the output, adds
 * the streams (cover, encoded or raw video, audio), opens the file and writes the header, and
 * records in m_ok whether all of that worked. write() must come after the constructor: it sends
 * the cover, the video and then the audio, flushing each encoder, and ends with the trailer.
 * make_clip ties the two together, and the other two functions make damaged copies and map device
 * paths onto host paths.
 */
#include "world/card/TestClips.h"

#include "platform/dshow/FfmpegPointers.h"
#include "platform/kernel/HostFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace kivo::test {

namespace {

// Serves as both the sample rate and the audio time base, so an audio pts counts samples.
constexpr int sample_rate = 44100;

// How long a clip lasts and how its pictures come.
struct Timing {
    int seconds = 3;
    int fps = 25;
    // Mp4SparseKeyFrames sets this to 40 at 10 pictures a second, which is one key frame every 4
    // s.
    int key_frame_interval = 12; // pictures
    int width = 64;
    int height = 48;
    // The last picture's duration is written too, so that the file lasts all its pictures (without
    // it an MP4 ends where its last picture starts).
    bool last_picture_timed = false;
};

// muxer is FFmpeg's short format name, and AV_CODEC_ID_NONE leaves that stream out of the clip.
struct ClipRecipe {
    const char* muxer;
    AVCodecID video;
    AVCodecID audio;
    bool cover;
    bool video_without_encoder = false; // the video packets are made-up bytes, not encoded
    Timing timing = {};
};

ClipRecipe recipe_of(Clip clip)
{
    switch (clip) {
    case Clip::Mp4MpegAac:
        return { "mp4", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, false };
    case Clip::WmvWma:
        return { "asf", AV_CODEC_ID_WMV2, AV_CODEC_ID_WMAV2, false };
    case Clip::Mp3WithCover:
        return { "mp3", AV_CODEC_ID_NONE, AV_CODEC_ID_MP3, true };
    case Clip::MkvUndecodableVideo:
        return { "matroska", AV_CODEC_ID_AVS2, AV_CODEC_ID_AAC, false, true };
    case Clip::Mp4SparseKeyFrames:
        // The Timing fields go in order: 10 s, 10 fps, a key frame every 40 pictures, 32×24, and
        // the last picture timed.
        return { "mp4", AV_CODEC_ID_MPEG4, AV_CODEC_ID_NONE, false, false, { 10, 10, 40, 32, 24, true } };
    }
    return {};
}

// One encoded stream of the clip being written.
struct EncodedStream {
    CodecContextPtr encoder;
    AVStream* stream = nullptr;
};

class ClipWriter {
public:
    explicit ClipWriter(const ClipRecipe& recipe, const std::filesystem::path& path)
        : m_timing(recipe.timing)
    {
        // When allocation fails, m_output stays null and m_ok false, so write() refuses and the
        // destructor has nothing to free.
        avformat_alloc_output_context2(&m_output, nullptr, recipe.muxer, path.c_str());
        if (!m_output)
            return;
        // The order in which streams are added sets their indices: the cover first, then the
        // video, then the audio.
        if (recipe.cover)
            m_cover_stream = add_cover();
        if (recipe.video_without_encoder)
            m_raw_video = add_raw_video(recipe.video);
        else if (recipe.video != AV_CODEC_ID_NONE)
            m_video = add_video(recipe.video);
        if (recipe.audio != AV_CODEC_ID_NONE)
            m_audio = add_audio(recipe.audio);
        // Every stream the recipe asks for must exist before the header is written, because the
        // muxer fixes the list of streams there. The header may also change a stream's time_base,
        // which is why the packets are rescaled later on.
        m_ok = (recipe.video == AV_CODEC_ID_NONE || m_video.encoder || m_raw_video) && (recipe.audio == AV_CODEC_ID_NONE || m_audio.encoder)
            && (!recipe.cover || m_cover_stream) && avio_open(&m_output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0
            && avformat_write_header(m_output, nullptr) >= 0;
    }

    ~ClipWriter()
    {
        if (m_output) {
            avio_closep(&m_output->pb);
            avformat_free_context(m_output);
        }
    }

    // The streams are written one after another rather than by time. av_interleaved_write_frame
    // buffers the packets and orders them by dts across streams, and av_write_trailer flushes what
    // is still held.
    bool write()
    {
        if (!m_ok)
            return false;
        if (m_cover_stream && !write_cover())
            return false;
        if (m_video.encoder && !write_video())
            return false;
        if (m_raw_video && !write_raw_video())
            return false;
        if (m_audio.encoder && !write_audio())
            return false;
        return av_write_trailer(m_output) >= 0;
    }

private:
    // configure runs before avcodec_open2 because an opened encoder's settings are fixed. The
    // stream's parameters are copied from the opened encoder so that its extradata reaches the
    // muxer. A failure gives an EncodedStream with a null encoder, which is what the callers test.
    EncodedStream open_encoder(AVCodecID id, const std::function<void(AVCodecContext&, const AVCodec&)>& configure)
    {
        const AVCodec* codec = avcodec_find_encoder(id);
        if (!codec) {
            ADD_FAILURE() << "no encoder for " << avcodec_get_name(id);
            return {};
        }
        CodecContextPtr encoder(avcodec_alloc_context3(codec));
        configure(*encoder, *codec);
        // Containers with this flag, such as MP4 and Matroska, take the codec's headers as
        // extradata instead of in the packets.
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(encoder.get(), codec, nullptr) < 0) {
            ADD_FAILURE() << "cannot open the encoder " << codec->name;
            return {};
        }
        AVStream* stream = avformat_new_stream(m_output, nullptr);
        avcodec_parameters_from_context(stream->codecpar, encoder.get());
        stream->time_base = encoder->time_base;
        return { std::move(encoder), stream };
    }

    EncodedStream add_video(AVCodecID id)
    {
        return open_encoder(id, [this](AVCodecContext& encoder, const AVCodec&) {
            encoder.width = m_timing.width;
            encoder.height = m_timing.height;
            // With a time base of 1/fps, a picture's pts is simply its index.
            encoder.time_base = { 1, m_timing.fps };
            encoder.framerate = { m_timing.fps, 1 };
            encoder.pix_fmt = AV_PIX_FMT_YUV420P;
            encoder.gop_size = m_timing.key_frame_interval;
            encoder.bit_rate = 200'000;
            // Key frames only where the interval puts them, never at a change of scene.
            av_opt_set_int(encoder.priv_data, "sc_threshold", 1'000'000'000, 0);
        });
    }

    // A video stream of a codec no encoder (and no decoder) is at hand for: packets of made-up bytes.
    AVStream* add_raw_video(AVCodecID id)
    {
        AVStream* stream = avformat_new_stream(m_output, nullptr);
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = id;
        stream->codecpar->width = m_timing.width;
        stream->codecpar->height = m_timing.height;
        stream->time_base = { 1, m_timing.fps };
        return stream;
    }

    bool write_raw_video()
    {
        for (int index = 0; index < m_timing.seconds * m_timing.fps; ++index) {
            PacketPtr packet(av_packet_alloc());
            if (av_new_packet(packet.get(), 200) < 0)
                return false;
            for (int i = 0; i < packet->size; ++i)
                packet->data[i] = static_cast<uint8_t>(i * 7 + index);
            packet->pts = packet->dts = index;
            packet->duration = 1;
            packet->flags = AV_PKT_FLAG_KEY;
            packet->stream_index = m_raw_video->index;
            // This converts from 1/fps to whatever time base the muxer settled on when it wrote
            // the header.
            av_packet_rescale_ts(packet.get(), { 1, m_timing.fps }, m_raw_video->time_base);
            if (av_interleaved_write_frame(m_output, packet.get()) < 0)
                return false;
        }
        return true;
    }

    EncodedStream add_audio(AVCodecID id)
    {
        return open_encoder(id, [](AVCodecContext& encoder, const AVCodec& codec) {
            encoder.sample_rate = sample_rate;
            encoder.time_base = { 1, sample_rate };
            // This takes the first sample format the encoder lists, or S16 when it lists none, and
            // write_audio must fill whichever one comes.
            encoder.sample_fmt = codec.sample_fmts ? codec.sample_fmts[0] : AV_SAMPLE_FMT_S16;
            av_channel_layout_default(&encoder.ch_layout, 2);
            encoder.bit_rate = 64'000;
        });
    }

    // An attached picture: one PNG packet on a video stream marked as the file's cover.
    AVStream* add_cover()
    {
        m_cover = open_encoder(AV_CODEC_ID_PNG, [](AVCodecContext& encoder, const AVCodec&) {
            encoder.width = 16;
            encoder.height = 16;
            encoder.time_base = { 1, 1 };
            encoder.pix_fmt = AV_PIX_FMT_RGB24;
        });
        if (!m_cover.encoder)
            return nullptr;
        // The flag marks the stream as a picture attached to the file rather than timed video.
        m_cover.stream->disposition |= AV_DISPOSITION_ATTACHED_PIC;
        return m_cover.stream;
    }

    bool write_cover()
    {
        FramePtr frame(av_frame_alloc());
        frame->format = AV_PIX_FMT_RGB24;
        frame->width = 16;
        frame->height = 16;
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return false;
        // An RGB24 row holds 16 pixels × 3 bytes = 48 bytes. Rows are reached through linesize
        // because the buffer may pad them.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 48; ++x)
                frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(x * 5 + y * 9);
        // One picture goes in and then the null frame, so the encoder drains and its single packet
        // is written.
        return encode(m_cover, frame.get()) && encode(m_cover, nullptr);
    }

    bool write_video()
    {
        AVCodecContext& encoder = *m_video.encoder;
        for (int index = 0; index < m_timing.seconds * m_timing.fps; ++index) {
            FramePtr frame(av_frame_alloc());
            frame->format = encoder.pix_fmt;
            frame->width = encoder.width;
            frame->height = encoder.height;
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                return false;
            for (int plane = 0; plane < 3; ++plane) {
                // In YUV420P the two chroma planes are half the width and half the height: 64×48
                // luma gives 32×24 chroma.
                int rows = plane ? encoder.height / 2 : encoder.height;
                int columns = plane ? encoder.width / 2 : encoder.width;
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < columns; ++x)
                        frame->data[plane][y * frame->linesize[plane] + x] = static_cast<uint8_t>(x + y * 2 + index * 3 + plane * 40);
            }
            frame->pts = index;
            if (!encode(m_video, frame.get()))
                return false;
        }
        return encode(m_video, nullptr);
    }

    bool write_audio()
    {
        AVCodecContext& encoder = *m_audio.encoder;
        // An encoder that takes frames of any size reports 0, and 1024 samples are used then.
        int frame_size = encoder.frame_size > 0 ? encoder.frame_size : 1024;
        int64_t written = 0;
        // Whole frames are written until the target is reached, so the last one can overrun it.
        // With AAC's 1024, 3 × 44100 = 132300 needs 130 frames, which is 133120 samples.
        while (written < int64_t(m_timing.seconds) * sample_rate) {
            FramePtr frame(av_frame_alloc());
            frame->format = encoder.sample_fmt;
            frame->nb_samples = frame_size;
            frame->sample_rate = encoder.sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &encoder.ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                return false;
            bool planar = av_sample_fmt_is_planar(encoder.sample_fmt);
            int channels = encoder.ch_layout.nb_channels;
            for (int i = 0; i < frame_size; ++i) {
                // A 440 Hz tone at 0.3 of full scale. Using the running count written + i keeps
                // the phase continuous across frames.
                double value = 0.3 * std::sin(2 * M_PI * 440.0 * double(written + i) / sample_rate);
                for (int channel = 0; channel < channels; ++channel) {
                    int plane = planar ? channel : 0;
                    // A planar format has one plane per channel with sample i at slot i. A packed
                    // format interleaves the channels in plane 0, at slot i × channels + channel.
                    int slot = planar ? i : i * channels + channel;
                    switch (encoder.sample_fmt) {
                    case AV_SAMPLE_FMT_FLTP:
                    case AV_SAMPLE_FMT_FLT:
                        reinterpret_cast<float*>(frame->data[plane])[slot] = static_cast<float>(value);
                        break;
                    case AV_SAMPLE_FMT_S16P:
                    case AV_SAMPLE_FMT_S16:
                        reinterpret_cast<int16_t*>(frame->data[plane])[slot] = static_cast<int16_t>(value * 32767);
                        break;
                    case AV_SAMPLE_FMT_S32P:
                    case AV_SAMPLE_FMT_S32:
                        reinterpret_cast<int32_t*>(frame->data[plane])[slot] = static_cast<int32_t>(value * 2147483647.0);
                        break;
                    // Any other format, such as unsigned 8-bit or double, fails the test instead
                    // of going out as silence.
                    default:
                        ADD_FAILURE() << "sample format " << av_get_sample_fmt_name(encoder.sample_fmt) << " not filled";
                        return false;
                    }
                }
            }
            // The pts counts samples, in the 1/44100 time base.
            frame->pts = written;
            written += frame_size;
            if (!encode(m_audio, frame.get()))
                return false;
        }
        return encode(m_audio, nullptr);
    }

    // Sends a frame (null: the end) to the stream's encoder and writes what comes out.
    bool encode(EncodedStream& encoded, AVFrame* frame)
    {
        // A null frame switches the encoder to draining, and once every held packet is out,
        // receive reports AVERROR_EOF.
        if (avcodec_send_frame(encoded.encoder.get(), frame) < 0)
            return false;
        PacketPtr packet(av_packet_alloc());
        for (;;) {
            int received = avcodec_receive_packet(encoded.encoder.get(), packet.get());
            // EAGAIN means the encoder wants more input and EOF means it is drained. Both end this
            // call normally.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0)
                return false;
            // This applies only when Timing asks for it and only to video packets the encoder left
            // without a duration: one picture in 1/fps.
            if (m_timing.last_picture_timed && !packet->duration && encoded.encoder->codec_type == AVMEDIA_TYPE_VIDEO)
                packet->duration = 1;
            av_packet_rescale_ts(packet.get(), encoded.encoder->time_base, encoded.stream->time_base);
            packet->stream_index = encoded.stream->index;
            if (av_interleaved_write_frame(m_output, packet.get()) < 0)
                return false;
        }
    }

    const Timing m_timing;
    AVFormatContext* m_output = nullptr;
    EncodedStream m_video;
    EncodedStream m_audio;
    // The cover's encoder is kept as a member so that it lives until write_cover. m_cover_stream
    // is its stream, which add_cover returns.
    EncodedStream m_cover;
    AVStream* m_cover_stream = nullptr;
    // The stream pointers belong to m_output and are freed with it.
    AVStream* m_raw_video = nullptr;
    bool m_ok = false;
};

} // namespace

std::filesystem::path make_clip(const std::filesystem::path& host_path, Clip clip)
{
    // create_directories without an error_code throws on failure.
    std::filesystem::create_directories(host_path.parent_path());
    ClipWriter writer(recipe_of(clip), host_path);
    // A failed write leaves whatever reached the file on disk. The writer's destructor closes it
    // when this function returns.
    if (!writer.write()) {
        ADD_FAILURE() << "FFmpeg could not write " << host_path;
        return {};
    }
    return host_path;
}

void write_truncated_copy(const std::filesystem::path& from, const std::filesystem::path& to, size_t bytes)
{
    // A source that cannot be read counts as empty, so the assertion fails. ASSERT_GT returns from
    // this void function, which is why it can be used here.
    auto content = read_host_file(from).value_or(std::string());
    ASSERT_GT(content.size(), bytes) << from;
    std::filesystem::create_directories(to.parent_path());
    // The temporary ofstream closes at the end of the statement, so the copy is complete when the
    // function returns.
    std::ofstream(to, std::ios::binary).write(content.data(), static_cast<std::streamsize>(bytes));
}

std::filesystem::path host_path_in(const std::filesystem::path& device_root, std::u16string_view device_path)
{
    std::string path;
    // The leading backslash is dropped so the path joins under device_root. An absolute right-hand
    // side of / would replace the root instead.
    for (char16_t c : device_path.substr(device_path.starts_with(u'\\') ? 1 : 0))
        path += c == u'\\' ? '/' : static_cast<char>(c); // the tests' paths are plain ASCII
    return device_root / path;
}

} // namespace kivo::test
