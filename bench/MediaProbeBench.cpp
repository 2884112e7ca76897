// What reading a media file's format, length, rates and tags costs, per container: the player
// library's probe chain (`CMediaParser::Open`) on the device's files, against an in-process reader
// of the same files — TagLib's FileRef with its audio properties where TagLib reads the format,
// else libavformat opening the file and finding its streams. "FfprobeProcessStart" runs ffprobe
// once a file for orientation only: its time is mostly a process start, so it is no comparison
// with the probes. Each shelf's files are made by its script under bench/media when its first benchmark
// starts; the "per_file" counter is the time one file takes.

#include "bench/BenchDevice.h"
#include "platform/storage/Volumes.h"
#include "player/MediaParser.h"

#include <benchmark/benchmark.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kivo;

namespace {

enum class InProcess { TagLib,
    Libavformat };

struct ShelfKind {
    const char* name;                           // also the script's: bench/media/make-NAME.sh
    std::initializer_list<MediaFormat> formats; // what the probe must find
    InProcess reference;
};

const ShelfKind shelf_kinds[] = {
    { "avi", { MEDIA_AVI }, InProcess::Libavformat },
    { "wav", { MEDIA_WAV }, InProcess::TagLib },
    { "mp4", { MEDIA_MP4 }, InProcess::TagLib },
    { "asf", { MEDIA_ASF }, InProcess::TagLib },
    { "ogg", { MEDIA_OGG }, InProcess::TagLib },
    { "mpeg_ps", { MEDIA_MPEG1_PS, MEDIA_MPEG2_PS }, InProcess::Libavformat },
    { "flac", { MEDIA_FLAC }, InProcess::TagLib },
    { "ape", { MEDIA_APE }, InProcess::TagLib },
};

struct MediaFile {
    std::u16string device_path;
    std::filesystem::path host_path;
};

// One device for every shelf; each shelf's folder on its flash disk is filled once.
Device& bench_device()
{
    static std::unique_ptr<Device> device = make_bench_device("kivo-bench-media");
    return *device;
}

const std::vector<MediaFile>& shelf_files(const ShelfKind& kind)
{
    static std::map<std::string, std::vector<MediaFile>> shelves;
    auto [found, added] = shelves.try_emplace(kind.name);
    if (!added)
        return found->second;
    auto folder = bench_device().component<Volumes>().host_folder(VolumeId::Nand) / "Media" / kind.name;
    std::string command = "bash '" MEDIA_SCRIPTS "/make-" + std::string(kind.name) + ".sh' '" + folder.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("the media of a shelf could not be made");
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() == "complete")
            continue;
        auto device_path = std::u16string(Volumes::name_of(VolumeId::Nand)) + u"\\Media\\" + std::u16string(kind.name, kind.name + std::strlen(kind.name))
            + u"\\" + entry.path().filename().u16string();
        found->second.push_back({ device_path, entry.path() });
    }
    if (found->second.size() < 20)
        throw std::runtime_error("a shelf holds fewer than twenty files");
    return found->second;
}

// Reads every file of the shelf once an iteration with `read_one`, which answers false when it read
// a file wrongly (the run then ends with that error).
template<typename ReadOne>
void read_every_file(benchmark::State& state, const ShelfKind& kind, ReadOne read_one)
{
    const auto& files = shelf_files(kind);
    for (auto _ : state) {
        for (const auto& file : files) {
            if (!read_one(file)) {
                state.SkipWithError(("read wrongly: " + file.host_path.filename().string()).c_str());
                return;
            }
        }
    }
    state.counters["per_file"] = benchmark::Counter(double(state.iterations() * files.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void probe_chain(benchmark::State& state, const ShelfKind& kind)
{
    read_every_file(state, kind, [&](const MediaFile& file) {
        CMediaParser parser;
        parser.Open(file.device_path.c_str());
        const auto& info = parser.info();
        benchmark::DoNotOptimize(info);
        return info.status == S_OK && std::find(kind.formats.begin(), kind.formats.end(), info.format) != kind.formats.end();
    });
}

// A process started, ffprobe's start and its output read back for each file: what a program that
// shells out would pay, not what reading the file costs.
void ffprobe_process_start(benchmark::State& state, const ShelfKind& kind)
{
    read_every_file(state, kind, [](const MediaFile& file) {
        std::string command = "ffprobe -v error -show_format -show_streams '" + file.host_path.string() + "'";
        FILE* output = popen(command.c_str(), "r");
        if (!output)
            return false;
        std::string text;
        char chunk[4096];
        while (size_t got = std::fread(chunk, 1, sizeof chunk, output))
            text.append(chunk, got);
        return pclose(output) == 0 && text.find("[STREAM]") != std::string::npos;
    });
}

void in_process_reference(benchmark::State& state, const ShelfKind& kind)
{
    if (kind.reference == InProcess::TagLib) {
        read_every_file(state, kind, [](const MediaFile& file) {
            TagLib::FileRef ref(file.host_path.c_str(), true, TagLib::AudioProperties::Average);
            if (ref.isNull() || !ref.audioProperties())
                return false;
            auto title = ref.tag() ? ref.tag()->title().toWString() : std::wstring();
            benchmark::DoNotOptimize(title);
            return ref.audioProperties()->sampleRate() > 0;
        });
        return;
    }
    read_every_file(state, kind, [](const MediaFile& file) {
        AVFormatContext* context = nullptr;
        if (avformat_open_input(&context, file.host_path.c_str(), nullptr, nullptr) != 0)
            return false;
        bool found = avformat_find_stream_info(context, nullptr) >= 0 && context->nb_streams > 0;
        avformat_close_input(&context);
        return found;
    });
}

// Three benchmarks a shelf, side by side in one run; the probe is compared with the in-process
// reader.
const bool registered = [] {
    for (const ShelfKind& kind : shelf_kinds) {
        const char* reference = kind.reference == InProcess::TagLib ? "TagLib" : "Libavformat";
        benchmark::RegisterBenchmark((std::string("Probe/") + kind.name).c_str(), probe_chain, kind)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string(reference) + "/" + kind.name).c_str(), in_process_reference, kind)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("FfprobeProcessStart/") + kind.name).c_str(), ffprobe_process_start, kind)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
    }
    return true;
}();

} // namespace
