// setting-run: the settings program alone on a device of its own, on the real clock. It makes the
// device from a root folder, starts "setting.exe" and ends with the program's exit code.

#include "CSettingApp.h"
#include "Device.h"
#include "FactoryContents.h"
#include "ProgramImages.h"
#include "StreamDrivers.h"
#include "kernel/Process.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fputs("usage: setting-run ROOT\n"
                   "Runs the settings program on a device made from the folder ROOT, its debug output on stderr.\n",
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
    kivo::install_stream_drivers(device);
    register_setting(device);
    device.component<kivo::ProgramImages>().install();
    kivo::install_factory_contents(device);
    DWORD code = 0;
    auto process = device.create_process(setting_image_path, u"", code);
    if (!process) {
        std::fprintf(stderr, "setting-run: cannot start the program (error %lu)\n", static_cast<unsigned long>(code));
        return 2;
    }
    device.run_until([&] { return process->ended(); }, 24ull * 3600 * 1000);
    return static_cast<int>(process->exit_code());
}
