// The photo viewer's JPEG decoder against libjpeg-turbo over two 4000 x 3000 camera pictures held in
// memory (bench/media/make-camera-pictures.sh makes them when the first benchmark starts), each
// benchmark timing both, call by call, in the same run. libjpeg-turbo runs through its libjpeg API
// (TurboJPEG has no RGB565): RGB565 without dithering, the fast integer transform, replicated
// chroma, its DCT scaling to the smallest size not below the area the picture takes in the target,
// then the same nearest-pixel fit, centred. The iteration time is the decoder's; the counters give
// both times and "speedup", libjpeg-turbo's time over the decoder's. Both are the thread's CPU
// time: on a shared, loaded machine the time another process takes lands on either side at random
// in the wall clock's figures.

#include "bench/BenchDevice.h"
#include "media/photo/jpeg/CJpegCodec.h"
#include "media/photo/jpeg/JpegDecoder.h"
#include "media/photo/jpeg/JpegOutRgb565.h"
#include "platform/kernel/HostFiles.h"
#include "platform/storage/Volumes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <jpeglib.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The calling thread's CPU time, as a clock.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return time_point(duration(int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec));
    }
};

std::filesystem::path pictures_folder() { return std::filesystem::temp_directory_path() / "kivo-bench-camera-pictures"; }

// "baseline" or "progressive", made once.
const std::string& picture(const std::string& name)
{
    static std::map<std::string, std::string> pictures;
    if (pictures.empty()) {
        std::string command = "bash '" MEDIA_SCRIPTS "/make-camera-pictures.sh' '" + pictures_folder().string() + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("the camera pictures could not be made");
        for (const char* kind : { "baseline", "progressive" })
            pictures[kind] = kivo::read_host_file(pictures_folder() / (std::string(kind) + ".jpg")).value();
    }
    return pictures.at(name);
}

// The area a picture takes when fitted into a target, with its place: one ratio from the axis that
// needs the larger reduction, the other axis centred.
struct Fit {
    int64_t ratio, width, height, left, top;
};

Fit fit(int64_t picture_width, int64_t picture_height, int64_t width, int64_t height)
{
    int64_t x_ratio = picture_width * 65536 / width;
    int64_t y_ratio = picture_height * 65536 / height;
    Fit result { std::max(x_ratio, y_ratio), width, height, 0, 0 };
    if (x_ratio > y_ratio)
        result.height = std::max<int64_t>(1, picture_height * 65536 / result.ratio);
    else
        result.width = std::max<int64_t>(1, picture_width * 65536 / result.ratio);
    result.left = (width - result.width) / 2;
    result.top = (height - result.height) / 2;
    return result;
}

void decode_with_decoder(const std::string& jpeg, int width, int height, std::vector<uint16_t>& output)
{
    FILE* file = fmemopen(const_cast<char*>(jpeg.data()), jpeg.size(), "rb");
    auto decoder = std::make_unique<JpegDecoder>();
    std::vector<uint32_t> tables(2 * size_t(std::max(width, height)));
    JpegDecInfo info {};
    if (TCCXXX_JPEGDEC_Init2(*decoder, file, width, height, tables.data(), &info, fread) != 0)
        throw std::runtime_error("the decoder refused a camera picture");
    std::unique_ptr<uint8_t[]> work(new uint8_t[size_t(info.work_size)]);
    while (TCCXXX_JPEGDEC_Decode(*decoder, output.data(), work.get(), JpegOutRgb565) > 0) {
    }
    std::fclose(file);
}

void decode_with_libjpeg(const std::string& jpeg, int width, int height, std::vector<uint16_t>& output)
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB565;
    info.dither_mode = JDITHER_NONE;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    Fit area = fit(info.image_width, info.image_height, width, height);
    info.scale_denom = 8;
    for (info.scale_num = 1; info.scale_num < 16; ++info.scale_num) {
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= area.width && info.output_height >= area.height)
            break;
    }
    jpeg_start_decompress(&info);
    size_t scaled_width = info.output_width;
    std::vector<uint16_t> scaled(scaled_width * info.output_height);
    while (info.output_scanline < info.output_height) {
        auto* row = reinterpret_cast<JSAMPROW>(&scaled[info.output_scanline * scaled_width]);
        jpeg_read_scanlines(&info, &row, 1);
    }
    Fit placed = fit(int64_t(scaled_width), info.output_height, width, height);
    for (int64_t y = 0; y < placed.height; ++y) {
        const uint16_t* source = &scaled[size_t((y * placed.ratio) >> 16) * scaled_width];
        uint16_t* target = &output[size_t((placed.top + y) * width + placed.left)];
        for (int64_t x = 0; x < placed.width; ++x)
            target[x] = source[(x * placed.ratio) >> 16];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// How alike the two outputs are: PSNR of the green channel (6 bits), a check that both decoded.
double green_psnr(const std::vector<uint16_t>& first, const std::vector<uint16_t>& second)
{
    double squares = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        int delta = int((first[i] >> 5) & 63) - int((second[i] >> 5) & 63);
        squares += delta * delta;
    }
    double mean = squares / double(first.size());
    return mean == 0 ? 99 : 10 * std::log10(63.0 * 63.0 / mean);
}

void report(benchmark::State& state, Clock::duration decoder, Clock::duration reference, double psnr)
{
    double iterations = double(state.iterations());
    double decoder_ms = std::chrono::duration<double, std::milli>(decoder).count() / iterations;
    double reference_ms = std::chrono::duration<double, std::milli>(reference).count() / iterations;
    state.counters["decoder_ms"] = decoder_ms;
    state.counters["libjpeg_ms"] = reference_ms;
    state.counters["speedup"] = reference_ms / decoder_ms;
    state.counters["green_psnr"] = psnr;
}

// The decoder core at a target size, as the benchmark's goals ask.
void DecoderAgainstLibjpeg(benchmark::State& state, const char* kind, int width, int height)
{
    const std::string& jpeg = picture(kind);
    std::vector<uint16_t> ours(size_t(width) * height);
    std::vector<uint16_t> theirs(size_t(width) * height);
    Clock::duration decoder {};
    Clock::duration reference {};
    for (auto _ : state) {
        auto start = Clock::now();
        decode_with_decoder(jpeg, width, height, ours);
        auto middle = Clock::now();
        decode_with_libjpeg(jpeg, width, height, theirs);
        auto end = Clock::now();
        decoder += middle - start;
        reference += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    report(state, decoder, reference, green_psnr(ours, theirs));
}

// The photo view's own path: CJpegCodec prepares a 4000 x 3000 picture on the card (fitted to
// 1450 x 1088, the full inverse DCT), decodes it and selects its bitmap.
void ViewerAgainstLibjpeg(benchmark::State& state, const char* kind)
{
    const std::string& jpeg = picture(kind);
    auto device = kivo::make_bench_device("kivo-bench-jpeg");
    auto host = device->component<kivo::Volumes>().host_folder(kivo::VolumeId::Nand) / "camera.jpg";
    std::ofstream(host, std::ios::binary).write(jpeg.data(), std::streamsize(jpeg.size()));
    const int width = 1450;
    const int height = 1088;
    std::vector<uint16_t> ours(size_t(width) * height);
    std::vector<uint16_t> theirs(size_t(width) * height);
    Clock::duration decoder {};
    Clock::duration reference {};
    for (auto _ : state) {
        auto start = Clock::now();
        {
            CJpegCodec codec;
            int bytes = 0;
            if (!codec.PrepareImage(u"\\NAND\\camera.jpg", 4000, 3000))
                throw std::runtime_error("the codec refused a camera picture");
            auto* pixels = static_cast<uint16_t*>(codec.Decode(bytes));
            if (!pixels || bytes != width * height * 2)
                throw std::runtime_error("the codec did not decode a camera picture");
            codec.EndDecode();
            std::copy(pixels, pixels + ours.size(), ours.begin());
        }
        auto middle = Clock::now();
        decode_with_libjpeg(jpeg, width, height, theirs);
        auto end = Clock::now();
        decoder += middle - start;
        reference += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    report(state, decoder, reference, green_psnr(ours, theirs));
}

} // namespace

// Goal: speedup at least 1.0 (DC-only blocks: 3000 >= 8 x 272).
BENCHMARK_CAPTURE(DecoderAgainstLibjpeg, fit_480x272_baseline, "baseline", 480, 272)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecoderAgainstLibjpeg, fit_480x272_progressive, "progressive", 480, 272)->UseManualTime()->Unit(benchmark::kMillisecond);
// Goals: at least 3 for the progressive picture, at least 1.0 for the baseline one.
BENCHMARK_CAPTURE(DecoderAgainstLibjpeg, thumbnail_50x50_baseline, "baseline", 50, 50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecoderAgainstLibjpeg, thumbnail_50x50_progressive, "progressive", 50, 50)->UseManualTime()->Unit(benchmark::kMillisecond);
// No goal: the viewer's path at its output size.
BENCHMARK_CAPTURE(ViewerAgainstLibjpeg, viewer_1450x1088_baseline, "baseline")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ViewerAgainstLibjpeg, viewer_1450x1088_progressive, "progressive")->UseManualTime()->Unit(benchmark::kMillisecond);
