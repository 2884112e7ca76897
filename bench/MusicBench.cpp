// What playing music costs the host, against what decoding it costs FFmpeg alone. In one run: the
// simulated device booted on the real clock as the simulator boots it, then in turns idle on its
// home screen and with the audio player playing a two-minute MP3 from the card (the player is
// closed between turns); and the same file demuxed and decoded to 16-bit PCM with libavformat and
// libavcodec, with no output. Each figure is host CPU time (every thread of the process) per
// second of sound, the median of the turns:
//
//   idle_ms_per_s     the device idle on its home screen
//   playing_ms_per_s  the device with the audio player playing
//   ffmpeg_ms_per_s   FFmpeg's demux and decode of the same song
//   ratio             (playing - idle) / ffmpeg of each turn, its median: what the music costs the
//                     device, in FFmpeg decodes; ratio_min and ratio_max give the spread
//
// An idle turn, a playing turn and FFmpeg's decodes follow each other closely, so that the host's
// own load, which moves every figure by a fifth or more from one minute to the next, weighs on the
// three of a turn alike.
//
// Beside them, the waits of the process's threads per second, idle and playing: each is a thread
// that was woken and went back to sleep, which costs the host far more than its few instructions
// on a busy machine.
//
// Argument 0 runs the device headless, as the simulator runs a script (the stream's level tells
// that the song was heard); argument 1 gives it an output as the simulator's window does, which
// hears the mix a block at a time.

#include "media/audio/AudioBookmark.h"
#include "media/audio/CMelodoApp.h"
#include "platform/audio/SoundDevice.h"
#include "platform/gwes/TouchInput.h"
#include "platform/include/platform.h"
#include "platform/kernel/Device.h"
#include "sim/CardParameterFile.h"
#include "sim/Simulator.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace kivo;

namespace {

using namespace std::chrono_literals;

// How long each case of the device is measured in a turn, on the real clock, and the turns. The
// host's wake-ups move a turn's ratio by half or more either way, so the median is taken over five.
// The player goes on where it was closed, so the turns' playing stays within the two-minute song.
constexpr auto measured_time = 12s;
constexpr int turns = 5;

double process_cpu_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double thread_cpu_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::filesystem::path scratch_folder()
{
    return std::filesystem::temp_directory_path() / "kivo-bench-music";
}

// The card of a fresh device: the song in "Music", and the audio player's list of it with the
// state "playing" at exit, so that the player plays it as soon as it starts.
std::filesystem::path make_card()
{
    auto card = scratch_folder() / "card";
    std::string command = "bash '" SONG_SCRIPT "' '" + (card / "Music").string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("the benchmark's song could not be made");
    AudioBookmark bookmark;
    bookmark.list_count = 1;
    bookmark.list_bytes = static_cast<int32_t>(list_slot_bytes);
    bookmark.exit_state = 2;
    bookmark.current_path = u"\\SDMMC\\Music\\bench.mp3";
    auto record = encode_bookmark(bookmark);
    auto slots = encode_list({ bookmark.current_path });
    if (!write_card_parameter_file("music_bench", card / "bmkAud.rom", record)
        || !write_card_parameter_file("music_bench", card / "listAud.lst", slots))
        throw std::runtime_error("the benchmark's play list could not be written");
    return card;
}

struct Measured {
    double cpu_ms_per_s = 0;
    // How often the process's threads gave up the processor to wait (every wake-up of a thread
    // ends in one): the host's cost of hand-overs, timers and polls, whatever the machine's load.
    double waits_per_s = 0;
};

// Host CPU and waits per second of real time over `span`.
Measured measure(std::chrono::steady_clock::duration span)
{
    rusage before {};
    getrusage(RUSAGE_SELF, &before);
    double cpu = process_cpu_seconds();
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double used = process_cpu_seconds() - cpu;
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    // The measuring thread's own sleep is one of them.
    double waits = static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) - 1;
    return { used * 1000.0 / seconds, waits / seconds };
}

// Waits on the real clock until `done` holds, up to `limit`.
template<typename Done>
bool wait_for(Done done, std::chrono::steady_clock::duration limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// FFmpeg's CPU time for the whole file (demux, decode, conversion to interleaved 16-bit), and the
// seconds of sound it decoded.
std::pair<double, double> ffmpeg_decode(const std::filesystem::path& file)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("FFmpeg cannot open the song");
    double cpu = thread_cpu_seconds();
    avformat_find_stream_info(format, nullptr);
    int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0)
        throw std::runtime_error("FFmpeg finds no sound in the song");
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    context->thread_count = 1;
    if (avcodec_open2(context, codec, nullptr) < 0)
        throw std::runtime_error("FFmpeg cannot open the decoder");
    SwrContext* resampler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<int16_t> pcm;
    int64_t samples = 0;
    auto take_frames = [&] {
        while (avcodec_receive_frame(context, frame) >= 0) {
            if (!resampler) {
                AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
                swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, frame->sample_rate, &frame->ch_layout,
                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
                swr_init(resampler);
            }
            pcm.resize(static_cast<size_t>(frame->nb_samples) * 2);
            auto* out = reinterpret_cast<uint8_t*>(pcm.data());
            int converted = swr_convert(resampler, &out, frame->nb_samples, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            benchmark::DoNotOptimize(pcm.data());
            samples += converted > 0 ? converted : 0;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0)
            take_frames();
        av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    take_frames();
    cpu = thread_cpu_seconds() - cpu;
    double seconds = static_cast<double>(samples) / context->sample_rate;
    swr_free(&resampler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return { cpu, seconds };
}

} // namespace

static void MusicPlaybackAgainstFfmpeg(benchmark::State& state)
{
    auto card = make_card();
    auto root = scratch_folder() / "root";
    std::filesystem::remove_all(root);
    Simulator::Options options;
    options.root = root;
    options.clock = ClockMode::Real;
    options.trace_limit = Simulator::session_trace_limit;
    options.card_media = card;
    // What the output heard last; it outlives the device, whose pump writes it.
    std::vector<int16_t> heard;
    Simulator simulator(options);
    std::string error;
    if (!simulator.boot(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Device& device = simulator.device();
    auto& sound = device.component<SoundDevice>();
    // The mix heard as the simulator's window hears it, copied as the window copies it.
    bool with_output = state.range(0) != 0;
    if (with_output)
        sound.set_output({ 44100, 2 }, [&heard](std::span<const int16_t> samples) { heard.assign(samples.begin(), samples.end()); });

    std::vector<Measured> idle;
    std::vector<Measured> playing;
    std::vector<double> ffmpeg; // ms per second of sound, each turn
    for (auto _ : state) {
        for (int turn = 0; turn < turns; ++turn) {
            // The home screen is up and has settled: the phone link has connected, the boot's
            // work is done and the player of the turn before has gone.
            bool settled = wait_for([&] {
                return FindWindow(nullptr, u"hubscreen") != nullptr && FindWindow(nullptr, u"audio") == nullptr
                    && sound.open_stream_count() == 0;
            },
                30s);
            if (!settled) {
                state.SkipWithError("the home screen did not come back");
                return;
            }
            std::this_thread::sleep_for(turn == 0 ? 5s : 3s);
            idle.push_back(measure(measured_time));

            // FFmpeg's decode of the same file while the device idles, twice over so that the
            // figure settles.
            double ffmpeg_cpu = 0;
            double ffmpeg_seconds = 0;
            for (int pass = 0; pass < 2; ++pass) {
                auto [cpu, seconds] = ffmpeg_decode(card / "Music" / "bench.mp3");
                ffmpeg_cpu += cpu;
                ffmpeg_seconds += seconds;
            }
            ffmpeg.push_back(ffmpeg_cpu * 1000.0 / ffmpeg_seconds);

            // The Music icon; the player comes up and plays on its list's song.
            device.component<TouchInput>().tap(90, 200);
            bool started = wait_for([&] {
                auto plays = sound.stream_plays();
                return !plays.empty() && !plays.back().stop_ms;
            },
                30s);
            if (!started) {
                state.SkipWithError("the audio player did not play");
                return;
            }
            std::this_thread::sleep_for(2s);
            playing.push_back(measure(measured_time));
            auto plays = sound.stream_plays();
            if (plays.empty() || plays.back().stop_ms || plays.back().level <= SoundDevice::silence_level) {
                state.SkipWithError("the song was not heard throughout the measurement");
                return;
            }
            // Its close button; the player keeps its list's state ("playing") for the next turn.
            device.component<TouchInput>().tap(444, 230);
        }
    }

    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    };
    auto each = [](const std::vector<Measured>& turns_measured, double Measured::*field) {
        std::vector<double> values;
        for (auto& measured : turns_measured)
            values.push_back(measured.*field);
        return values;
    };
    std::vector<double> ratios;
    for (size_t turn = 0; turn < idle.size(); ++turn)
        ratios.push_back((playing[turn].cpu_ms_per_s - idle[turn].cpu_ms_per_s) / ffmpeg[turn]);
    state.counters["idle_ms_per_s"] = median(each(idle, &Measured::cpu_ms_per_s));
    state.counters["playing_ms_per_s"] = median(each(playing, &Measured::cpu_ms_per_s));
    state.counters["ffmpeg_ms_per_s"] = median(ffmpeg);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["idle_waits_per_s"] = median(each(idle, &Measured::waits_per_s));
    state.counters["playing_waits_per_s"] = median(each(playing, &Measured::waits_per_s));
}
BENCHMARK(MusicPlaybackAgainstFfmpeg)->ArgName("output")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
