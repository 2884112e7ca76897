// What the home screen costs the host: booting it to its first paint, a day of it on the virtual
// clock, where its click threads wake every 200 ms, and a few idle seconds of it on the real clock.

#include "bench/BenchDevice.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/gdi/DrawLog.h"
#include "platform/gdi/Gdi.h"
#include "platform/include/platform.h"
#include "platform/kernel/Device.h"
#include "programs/shell/Explorer.h"
#include "shell/hubscreen/CHubscreenApp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <sys/resource.h>

using namespace kivo;

namespace {

std::unique_ptr<Device> make_device(ClockMode clock = ClockMode::Virtual)
{
    std::unique_ptr<Device> device;
    if (clock == ClockMode::Virtual) {
        device = make_bench_device("kivo-bench-home", true);
    } else {
        auto root = std::filesystem::temp_directory_path() / "kivo-bench-home-real";
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        device = std::make_unique<Device>(Device::Options { root, { .mode = ClockMode::Real }, false });
    }
    install_stream_drivers(*device);
    register_hubscreen(*device);
    register_explorer(*device);
    return device;
}

// Starts the home screen and runs the device until its window shows something on the screen.
void boot_to_first_paint(Device& device)
{
    auto& log = device.component<Gdi>().draw_log();
    log.set_recording(true);
    DWORD error = 0;
    device.create_process(hubscreen_image_path, u"", error);
    device.run_until([&] { return !log.entries().empty(); }, 10'000);
    log.set_recording(false);
}

// Times the process's threads went to sleep of their own accord: on a loaded machine a steadier
// measure of how often an idle device wakes than its CPU time.
double process_voluntary_switches()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_nvcsw);
}

double process_cpu_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

// Host time from starting the home screen to its first paint (a fresh device each time, made
// outside the measured time).
static void HomeScreenBootToFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto device = make_device();
        state.ResumeTiming();
        boot_to_first_paint(*device);
        state.PauseTiming();
        device.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(HomeScreenBootToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// Twenty-four hours of the idle home screen on the virtual clock. The figure that matters is the
// host CPU time of the whole process (every host thread), reported as "cpu_s".
static void HomeScreenVirtualDay(benchmark::State& state)
{
    auto device = make_device();
    boot_to_first_paint(*device);
    device->run_until_idle();
    constexpr uint64_t day_ms = 24ull * 60 * 60 * 1000;
    double cpu = 0;
    for (auto _ : state) {
        double before = process_cpu_seconds();
        device->advance(day_ms);
        cpu += process_cpu_seconds() - before;
    }
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(HomeScreenVirtualDay)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The idle home screen on the real clock, as the simulator runs it: booted, settled, then left
// alone. The figure that matters is the host CPU time of the whole process per second of idling,
// reported as "cpu_ms_per_s", beside its voluntary context switches per second, "sleeps_per_s".
static void HomeScreenRealClockIdle(benchmark::State& state)
{
    auto device = make_device(ClockMode::Real);
    boot_to_first_paint(*device);
    device->run_until_idle();
    // Past the start-up card check and the first polls, so only what repeats is measured.
    device->advance(2'000);
    double cpu = 0;
    double sleeps = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto wall_before = std::chrono::steady_clock::now();
        double before = process_cpu_seconds();
        double sleeps_before = process_voluntary_switches();
        device->advance(static_cast<uint64_t>(state.range(0)) * 1000);
        cpu += process_cpu_seconds() - before;
        sleeps += process_voluntary_switches() - sleeps_before;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    }
    state.counters["cpu_ms_per_s"] = cpu * 1000 / seconds;
    state.counters["sleeps_per_s"] = sleeps / seconds;
}
BENCHMARK(HomeScreenRealClockIdle)->Arg(10)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
