// upvane-run: the updater alone on a device of its own, on the real clock. It makes the device
// from a root folder, starts "\Windows\Upvane.exe" with the launch number given (0 without one)
// and ends when the program ends, saying whether it gave the launcher its start signal.

#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/RunAlone.h"
#include "platform/storage/ProgramImages.h"
#include "shell/upvane/CUpvaneApp.h"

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
    std::string launch_number = argc == 3 ? argv[2] : "0";
    auto device_alone = kivo::make_device_alone(argv[1]);
    kivo::Device& device = *device_alone;
    register_upvane(device);
    device.component<kivo::ProgramImages>().install();
    auto exit_code = kivo::run_program_to_end(device, upvane_image_path, kivo::to_utf16(launch_number), "upvane-run");
    if (!exit_code)
        return 2;
    bool signalled = device.boot_launcher().was_signalled(static_cast<DWORD>(std::atoi(launch_number.c_str())));
    std::fprintf(stderr, "upvane-run: launch number %s %s\n", launch_number.c_str(), signalled ? "signalled" : "not signalled");
    return signalled ? 0 : 1;
}
