// What a second of television costs the host, against FFmpeg doing the same work alone.
//
// The device side boots a device on the real clock with the default multiplexes on the air and the
// channel list a scan leaves, starts the television program, which tunes its first TV service
// (2401 on channel 24, as the simulator shows it), and once its pictures show and its sound plays,
// measures the CPU time of the whole process (every host thread of the device) over some seconds of
// playback, and the part of it that the air took: the broadcast builder making the multiplex's
// packets, which runs on the tuner's thread as it reads them (the radio counts that thread's CPU
// time around each read). The device's own cost is the process's less the air's. The reference
// does the device's work with FFmpeg on one thread: seconds of the same multiplex (the builder's
// channel 24, made before the clock starts) demultiplexed by libavformat, the service's MPEG-2
// video and MPEG-1 layer II sound decoded by libavcodec, and each picture scaled bilinear by
// libswscale to RGB565 at the size the device shows it at (fitted to the 480 × 272 screen with its
// aspect kept: 408 × 272 for 2401's 720 × 480 square pixels).
//
// Counters: "device_ms_per_s" (host CPU per second of playback of the whole process less the air's
// part), "process_ms_per_s" (the whole process, the air included), "air_ms_per_s" (the air's part),
// "ffmpeg_ms_per_s" (CPU per second of stream), "ffmpeg_picture_width" (the width it scaled to), the
// ratio "device_over_ffmpeg" of the first to it;
// "pictures_per_s" and "sound_playing" show that the device really played what it was measured on.
//
// Beside it, the drawing of one picture alone: the video renderer's against libswscale's own
// bilinear RGB565 of the same picture at the same size, the reference's share of that work.

#include "dvbt/StreamwellInstall.h"
#include "platform/audio/SoundDevice.h"
#include "platform/chipfilters/VendorFilters.h"
#include "platform/chipfilters/VideoPicture.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/dshow/MediaClasses.h"
#include "platform/gdi/VideoPlane.h"
#include "platform/include/platform.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/storage/ProgramImages.h"
#include "tv/core/CTelvixApp.h"
#include "world/broadcast/MultiplexBuilder.h"
#include "world/broadcast/Radio.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kivo;

namespace {

// How long the device plays before and while it is measured.
constexpr auto settle_time = std::chrono::seconds(2);
constexpr auto measured_time = std::chrono::seconds(10);

double process_cpu_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string read_host_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Puts `content` at a device path, as the simulator's `put` does.
void put_device_file(Device& device, const char16_t* path, const std::string& content)
{
    Device::HostThreadScope scope(device);
    HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create the channel list on the device");
    DWORD written = 0;
    bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) && written == content.size();
    ok = CloseHandle(file) && ok;
    if (!ok)
        throw std::runtime_error("cannot write the channel list on the device");
}

// Whether a wave-out stream plays at a level above silence, as the simulator's "expect stream
// playing" asks.
bool stream_heard(const SoundDevice& sound)
{
    for (auto& play : sound.stream_plays()) {
        if (!play.stop_ms && play.level > SoundDevice::silence_level)
            return true;
    }
    return false;
}

struct DeviceFigures {
    double cpu_ms_per_s = 0; // the process less the air
    double process_ms_per_s = 0;
    double air_ms_per_s = 0;
    double pictures_per_s = 0;
    bool sound_playing = false;
};

DeviceFigures measure_device()
{
    auto root = std::filesystem::temp_directory_path() / "kivo-bench-television";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    Device::Options options;
    options.root = root;
    options.clock.mode = ClockMode::Real;
    auto device = std::make_unique<Device>(options);
    install_stream_drivers(*device);
    install_media_classes(*device);
    install_vendor_filters(*device);
    device->let_in<TunerAir, Radio>();
    register_telvix(*device);
    device->component<ProgramImages>().install();
    std::string error;
    if (!install_streamwell(*device, &error))
        throw std::runtime_error(error);
    put_device_file(*device, u"\\NAND\\DVBTChannelList.lst", read_host_file(CHANNEL_LIST));

    auto& radio = device->let_in<TunerAir, Radio>();
    auto& plane = device->component<VideoPlane>();
    auto& sound = device->component<SoundDevice>();
    DWORD code = 0;
    auto process = device->create_process(telvix_image_path, u"", code);
    if (!process)
        throw std::runtime_error("the television does not start");
    // The graph, the tuning, the tables and the first whole picture take a few seconds.
    if (!device->run_until([&] { return plane.pictures_presented() > 0 && stream_heard(sound); }, 30'000))
        throw std::runtime_error("the television does not play");
    std::this_thread::sleep_for(settle_time);

    const uint64_t pictures_before = plane.pictures_presented();
    const double cpu_before = process_cpu_seconds();
    const uint64_t air_before = radio.air_cpu_ns();
    const auto start = std::chrono::steady_clock::now();
    // The bench's own thread sleeps meanwhile, so what is measured is the device's.
    std::this_thread::sleep_for(measured_time);
    const double cpu = process_cpu_seconds() - cpu_before;
    const double air = double(radio.air_cpu_ns() - air_before) / 1e9;
    const double wall = seconds_since(start);
    DeviceFigures figures;
    figures.process_ms_per_s = cpu * 1000 / wall;
    figures.air_ms_per_s = air * 1000 / wall;
    figures.cpu_ms_per_s = (cpu - air) * 1000 / wall;
    figures.pictures_per_s = double(plane.pictures_presented() - pictures_before) / wall;
    figures.sound_playing = stream_heard(sound);

    device.reset();
    std::filesystem::remove_all(root);
    return figures;
}

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// How many seconds of the multiplex the reference goes through.
constexpr unsigned reference_seconds = 12;
// The service the device plays, and its transport stream.
constexpr int reference_service = 2401;

// `reference_seconds` of channel 24 as the builder puts it on the air, in a host file.
std::filesystem::path write_multiplex()
{
    const std::string description_path = KIVO_DEFAULT_DESCRIPTIONS_DIR "/channel-24.json";
    std::string error;
    auto description = parse_multiplex_description(read_host_file(description_path), error);
    std::unique_ptr<MultiplexBuilder> builder;
    if (description)
        builder = MultiplexBuilder::open(*description, KIVO_DEFAULT_STREAMS_DIR, error);
    if (!builder)
        throw std::runtime_error(description_path + ": " + error);
    const size_t packets_a_second = size_t(builder->bits_per_second() / 8 / 188);
    std::vector<uint8_t> packets;
    for (unsigned second = 0; second < reference_seconds; ++second) {
        SYSTEMTIME utc { 2026, 12, 5, 11, 12, 10, WORD(second), 0 };
        builder->read(packets_a_second, utc, packets);
    }
    auto path = std::filesystem::temp_directory_path() / "kivo-bench-television.ts";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(packets.data()), std::streamsize(packets.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
    return path;
}

struct Decoder {
    std::unique_ptr<AVCodecContext, CodecCloser> context;
    int stream = -1;
};

Decoder open_decoder(const AVFormatContext& format, int stream)
{
    const AVCodecParameters& parameters = *format.streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    Decoder decoder { std::unique_ptr<AVCodecContext, CodecCloser>(avcodec_alloc_context3(codec)), stream };
    if (!codec || !decoder.context || avcodec_parameters_to_context(decoder.context.get(), &parameters) < 0)
        throw std::runtime_error("no decoder for a stream of the multiplex");
    decoder.context->thread_count = 1;
    if (avcodec_open2(decoder.context.get(), codec, nullptr) < 0)
        throw std::runtime_error("cannot open a decoder of the multiplex");
    return decoder;
}

struct ReferenceFigures {
    double ms_per_s = 0;
    int picture_width = 0;
};

// CPU per second of stream of FFmpeg demultiplexing the multiplex and decoding and scaling the
// service's pictures and sound, as milliseconds.
ReferenceFigures measure_ffmpeg(const std::filesystem::path& multiplex)
{
    av_log_set_level(AV_LOG_ERROR);
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> screen(480 * 272 * 2);
    int64_t pictures = 0;
    int picture_width = 0;
    const double cpu_before = process_cpu_seconds();
    {
        AVFormatContext* opened = nullptr;
        if (avformat_open_input(&opened, multiplex.c_str(), nullptr, nullptr) < 0)
            throw std::runtime_error("cannot open " + multiplex.string());
        std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
        if (avformat_find_stream_info(format.get(), nullptr) < 0)
            throw std::runtime_error("cannot read the streams of " + multiplex.string());
        // The service's two streams; the demultiplexer passes over every other one.
        int video = -1, audio = -1;
        for (unsigned p = 0; p < format->nb_programs; ++p) {
            const AVProgram& program = *format->programs[p];
            if (program.id != reference_service)
                continue;
            for (unsigned i = 0; i < program.nb_stream_indexes; ++i) {
                const int index = int(program.stream_index[i]);
                const AVMediaType type = format->streams[index]->codecpar->codec_type;
                if (type == AVMEDIA_TYPE_VIDEO && video < 0)
                    video = index;
                if (type == AVMEDIA_TYPE_AUDIO && audio < 0)
                    audio = index;
            }
        }
        if (video < 0 || audio < 0)
            throw std::runtime_error("the multiplex does not carry the service's streams");
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = int(i) == video || int(i) == audio ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        Decoder decoders[] = { open_decoder(*format, video), open_decoder(*format, audio) };

        std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
        auto take_frames = [&](Decoder& decoder) {
            while (avcodec_receive_frame(decoder.context.get(), frame.get()) == 0) {
                if (decoder.stream == video) {
                    // Where the device shows it: fitted to the screen with its aspect kept.
                    const AVRational aspect = frame->sample_aspect_ratio;
                    const RECT fitted = fitted_rectangle(RECT { 0, 0, 480, 272 }, frame->width, frame->height, { aspect.num, aspect.den });
                    const int width = int(fitted.right - fitted.left);
                    const int height = int(fitted.bottom - fitted.top);
                    scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                        AV_PIX_FMT_RGB565, SWS_BILINEAR, nullptr, nullptr, nullptr);
                    if (!scaler)
                        throw std::runtime_error("cannot scale the pictures");
                    uint8_t* planes[] = { screen.data() + (size_t(fitted.top) * 480 + size_t(fitted.left)) * 2 };
                    const int strides[] = { 480 * 2 };
                    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
                    benchmark::DoNotOptimize(screen.data());
                    picture_width = width;
                    ++pictures;
                }
                av_frame_unref(frame.get());
            }
        };
        while (av_read_frame(format.get(), packet.get()) >= 0) {
            for (Decoder& decoder : decoders) {
                if (packet->stream_index == decoder.stream) {
                    avcodec_send_packet(decoder.context.get(), packet.get());
                    take_frames(decoder);
                }
            }
            av_packet_unref(packet.get());
        }
        for (Decoder& decoder : decoders) {
            avcodec_send_packet(decoder.context.get(), nullptr);
            take_frames(decoder);
        }
    }
    const double cpu = process_cpu_seconds() - cpu_before;
    sws_freeContext(scaler);
    const double stream_seconds = double(pictures) / 25;
    if (stream_seconds <= 0)
        throw std::runtime_error("the reference decoded nothing");
    return { cpu * 1000 / stream_seconds, picture_width };
}

} // namespace

// One run: the device plays, then FFmpeg does the same work on the same multiplex.
static void TelevisionPlaybackAgainstFfmpeg(benchmark::State& state)
{
    DeviceFigures device;
    ReferenceFigures ffmpeg;
    for (auto _ : state) {
        try {
            const std::filesystem::path multiplex = write_multiplex();
            device = measure_device();
            ffmpeg = measure_ffmpeg(multiplex);
            std::filesystem::remove(multiplex);
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
            return;
        }
    }
    state.counters["device_ms_per_s"] = device.cpu_ms_per_s;
    state.counters["process_ms_per_s"] = device.process_ms_per_s;
    state.counters["air_ms_per_s"] = device.air_ms_per_s;
    state.counters["ffmpeg_ms_per_s"] = ffmpeg.ms_per_s;
    state.counters["ffmpeg_picture_width"] = ffmpeg.picture_width;
    state.counters["device_over_ffmpeg"] = device.cpu_ms_per_s / ffmpeg.ms_per_s;
    state.counters["pictures_per_s"] = device.pictures_per_s;
    state.counters["sound_playing"] = device.sound_playing ? 1 : 0;
}
BENCHMARK(TelevisionPlaybackAgainstFfmpeg)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

namespace {

// A 720 × 480 picture with gradients and edges in every plane, as a decoder hands one over.
VideoPicture bench_picture()
{
    constexpr int width = 720, height = 480;
    std::vector<uint8_t> i420(VideoPicture::i420_size(width, height));
    uint8_t* y = i420.data();
    uint8_t* u = y + width * height;
    uint8_t* v = u + (width / 2) * (height / 2);
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x)
            y[row * width + x] = uint8_t(16 + (x * 3 + row * 5 + ((x / 24 + row / 24) % 2) * 60) % 220);
    }
    for (int row = 0; row < height / 2; ++row) {
        for (int x = 0; x < width / 2; ++x) {
            u[row * (width / 2) + x] = uint8_t(16 + (x * 7 + row) % 225);
            v[row * (width / 2) + x] = uint8_t(16 + (x + row * 3) % 225);
        }
    }
    return *VideoPicture::from_i420(i420, width, height);
}

} // namespace

// One picture onto the screen as the video renderer draws it (scaled bilinear to 408 × 272 and
// converted to RGB565 beside black bars), against libswscale scaling the same picture bilinear to
// RGB565 at that size in one call, which is what the reference above does for each picture.
static void TvPictureOntoTheScreen(benchmark::State& state)
{
    const VideoPicture picture = bench_picture();
    VideoScaler scaler;
    std::vector<uint16_t> screen;
    for (auto _ : state) {
        scaler.draw(picture, { 0, 0, 480, 272 }, screen);
        benchmark::DoNotOptimize(screen.data());
    }
}
BENCHMARK(TvPictureOntoTheScreen)->Unit(benchmark::kMicrosecond);

static void TvPictureOntoTheScreenBySwscale(benchmark::State& state)
{
    const VideoPicture picture = bench_picture();
    SwsContext* scaler = sws_getContext(720, 480, AV_PIX_FMT_YUV420P, 408, 272, AV_PIX_FMT_RGB565, SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::vector<uint16_t> screen(480 * 272);
    const uint8_t* const source[] = { picture.y(), picture.u(), picture.v() };
    const int source_strides[] = { 720, 360, 360 };
    uint8_t* const planes[] = { reinterpret_cast<uint8_t*>(screen.data() + 36) };
    const int strides[] = { 480 * 2 };
    for (auto _ : state) {
        sws_scale(scaler, source, source_strides, 0, 480, planes, strides);
        benchmark::DoNotOptimize(screen.data());
    }
    sws_freeContext(scaler);
}
BENCHMARK(TvPictureOntoTheScreenBySwscale)->Unit(benchmark::kMicrosecond);
