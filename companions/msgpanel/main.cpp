// voxlanemsg-run: the message test panel on a device of its own, on the real clock. It makes the
// device from a root folder (with the phone link's files and the default phones on first run, so
// that "Start" finds the phone link beside the panel), starts "VoxlaneMsg.exe" and ends with its
// exit code.

#include "CDialdeckApp.h"
#include "CVoxlaneMsgApp.h"
#include "Device.h"
#include "DialdeckInstall.h"
#include "Process.h"
#include "ProgramImages.h"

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
    std::filesystem::path root = argv[1];
    std::error_code failure;
    std::filesystem::create_directories(root, failure);
    kivo::Device::Options options;
    options.root = root;
    options.clock.mode = kivo::ClockMode::Real;
    options.echo_debug_output = true;
    kivo::Device device(options);
    register_voxlanemsg(device);
    register_dialdeck(device);
    device.component<kivo::ProgramImages>().install();
    std::string error;
    if (!install_dialdeck(device, &error)) {
        std::fprintf(stderr, "voxlanemsg-run: %s\n", error.c_str());
        return 2;
    }
    DWORD code = 0;
    auto process = device.create_process(voxlanemsg_image_path, u"", code);
    if (!process) {
        std::fprintf(stderr, "voxlanemsg-run: cannot start the program (error %lu)\n", static_cast<unsigned long>(code));
        return 2;
    }
    device.run_until([&] { return process->ended(); }, 24ull * 3600 * 1000);
    return static_cast<int>(process->exit_code());
}
