// dialdeck-run: the phone link alone on a device of its own, on the real clock. It makes the
// device from a root folder (with the phone link's files and the default phones on first run),
// starts "Voxlane.exe" with the rest of the command line and ends with the program's exit code.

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
        std::fputs("usage: dialdeck-run ROOT [COMMAND LINE...]\n"
                   "Runs the phone link on a device made from the folder ROOT, its debug output on stderr.\n",
            stderr);
        return 2;
    }
    auto device_alone = kivo::make_device_alone(argv[1]);
    kivo::Device& device = *device_alone;
    // The phones around the device, as the simulator lets them in.
    device.let_in<kivo::BluetoothPeers, kivo::SimulatedPhones>();
    register_dialdeck(device);
    device.component<kivo::ProgramImages>().install();
    std::string error;
    if (!install_dialdeck(device, &error)) {
        std::fprintf(stderr, "dialdeck-run: %s\n", error.c_str());
        return 2;
    }
    std::u16string command_line;
    for (int i = 2; i < argc; ++i)
        command_line += (i > 2 ? u" " : u"") + kivo::to_utf16(argv[i]);
    auto exit_code = kivo::run_program_to_end(device, dialdeck_image_path, command_line, "dialdeck-run");
    if (!exit_code)
        return 2;
    return static_cast<int>(*exit_code);
}
