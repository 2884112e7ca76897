// zoldog-run: the watchdog on a device of its own, on the real clock, beside the phone link it
// watches (installed on first run). It starts "ZolDog.exe" with the rest of its own command line
// ("-t" and "-f" as the phone link gives them) and ends with its exit code.

#include "CDialdeckApp.h"
#include "CZolDogApp.h"
#include "Device.h"
#include "DialdeckInstall.h"
#include "Process.h"
#include "ProgramImages.h"
#include "WideText.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fputs("usage: zoldog-run ROOT [ARGUMENTS...]\n"
                   "Runs the phone link's watchdog with ARGUMENTS on a device made from the folder ROOT, its debug output on stderr.\n",
            stderr);
        return 2;
    }
    std::filesystem::path root = argv[1];
    std::string arguments;
    for (int i = 2; i < argc; ++i)
        arguments += (arguments.empty() ? "" : " ") + std::string(argv[i]);
    std::error_code failure;
    std::filesystem::create_directories(root, failure);
    kivo::Device::Options options;
    options.root = root;
    options.clock.mode = kivo::ClockMode::Real;
    options.echo_debug_output = true;
    kivo::Device device(options);
    register_zoldog(device);
    register_dialdeck(device);
    device.component<kivo::ProgramImages>().install();
    std::string error;
    if (!install_dialdeck(device, &error)) {
        std::fprintf(stderr, "zoldog-run: %s\n", error.c_str());
        return 2;
    }
    DWORD code = 0;
    auto process = device.create_process(zoldog_image_path, kivo::to_utf16(arguments), code);
    if (!process) {
        std::fprintf(stderr, "zoldog-run: cannot start the program (error %lu)\n", static_cast<unsigned long>(code));
        return 2;
    }
    device.run_until([&] { return process->ended(); }, 24ull * 3600 * 1000);
    return static_cast<int>(process->exit_code());
}
