// upvane-run: the updater alone on a device of its own, on the real clock. It makes the device
// from a root folder, starts "\Windows\Upvane.exe" with the launch number given (0 without one)
// and ends when the program ends, saying whether it gave the launcher its start signal.

#include "CUpvaneApp.h"
#include "Device.h"
#include "Process.h"
#include "ProgramImages.h"
#include "WideText.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
        std::fputs("usage: upvane-run ROOT [LAUNCH-NUMBER]\n"
                   "Runs the updater on a device made from the folder ROOT, its debug output on stderr.\n"
                   "An update is on the card when ROOT/SDMMC/APP holds its files and Upvane.ini.\n",
            stderr);
        return 2;
    }
    std::filesystem::path root = argv[1];
    std::string launch_number = argc == 3 ? argv[2] : "0";
    std::error_code failure;
    std::filesystem::create_directories(root, failure);
    kivo::Device::Options options;
    options.root = root;
    options.clock.mode = kivo::ClockMode::Real;
    options.echo_debug_output = true;
    kivo::Device device(options);
    register_upvane(device);
    device.component<kivo::ProgramImages>().install();
    DWORD code = 0;
    auto process = device.create_process(upvane_image_path, kivo::to_utf16(launch_number), code);
    if (!process) {
        std::fprintf(stderr, "upvane-run: cannot start the program (error %lu)\n", static_cast<unsigned long>(code));
        return 2;
    }
    device.run_until([&] { return process->ended(); }, 24ull * 3600 * 1000);
    bool signalled = device.boot_launcher().was_signalled(static_cast<DWORD>(std::atoi(launch_number.c_str())));
    std::fprintf(stderr, "upvane-run: launch number %s %s\n", launch_number.c_str(), signalled ? "signalled" : "not signalled");
    return signalled ? 0 : 1;
}
