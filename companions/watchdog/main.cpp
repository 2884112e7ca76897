// zoldog-run: the watchdog on a device of its own, on the real clock, beside the phone link it
// watches (installed on first run). It starts "ZolDog.exe" with the rest of its own command line
// ("-t" and "-f" as the phone link gives them) and ends with its exit code.

#include "companions/watchdog/CZolDogApp.h"
#include "phone/app/CDialdeckApp.h"
#include "phone/app/DialdeckInstall.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/RunAlone.h"
#include "platform/storage/ProgramImages.h"
#include "world/phones/SimulatedPhones.h"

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
    std::string arguments;
    for (int i = 2; i < argc; ++i)
        arguments += (arguments.empty() ? "" : " ") + std::string(argv[i]);
    auto device_alone = kivo::make_device_alone(argv[1]);
    kivo::Device& device = *device_alone;
    // The phones around the device, as the simulator lets them in.
    device.let_in<kivo::BluetoothPeers, kivo::SimulatedPhones>();
    register_zoldog(device);
    register_dialdeck(device);
    device.component<kivo::ProgramImages>().install();
    std::string error;
    if (!install_dialdeck(device, &error)) {
        std::fprintf(stderr, "zoldog-run: %s\n", error.c_str());
        return 2;
    }
    auto exit_code = kivo::run_program_to_end(device, zoldog_image_path, kivo::to_utf16(arguments), "zoldog-run");
    if (!exit_code)
        return 2;
    return static_cast<int>(*exit_code);
}
