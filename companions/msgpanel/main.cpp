// voxlanemsg-run: the message test panel on a device of its own, on the real clock. It makes the
// device from a root folder (with the phone link's files and the default phones on first run, so
// that "Start" finds the phone link beside the panel), starts "VoxlaneMsg.exe" and ends with its
// exit code.

#include "companions/msgpanel/CVoxlaneMsgApp.h"
#include "phone/app/CDialdeckApp.h"
#include "phone/app/DialdeckInstall.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/RunAlone.h"
#include "platform/storage/ProgramImages.h"
#include "world/phones/SimulatedPhones.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fputs("usage: voxlanemsg-run ROOT\n"
                   "Runs the phone link's message test panel on a device made from the folder ROOT, its debug output on stderr.\n",
            stderr);
        return 2;
    }
    auto device_alone = kivo::make_device_alone(argv[1]);
    kivo::Device& device = *device_alone;
    // The phones around the device, as the simulator lets them in.
    device.let_in<kivo::BluetoothPeers, kivo::SimulatedPhones>();
    register_voxlanemsg(device);
    register_dialdeck(device);
    device.component<kivo::ProgramImages>().install();
    std::string error;
    if (!install_dialdeck(device, &error)) {
        std::fprintf(stderr, "voxlanemsg-run: %s\n", error.c_str());
        return 2;
    }
    auto exit_code = kivo::run_program_to_end(device, voxlanemsg_image_path, u"", "voxlanemsg-run");
    if (!exit_code)
        return 2;
    return static_cast<int>(*exit_code);
}
