// setting-run: the settings program alone on a device of its own, on the real clock. It makes the
// device from a root folder, starts "setting.exe" and ends with the program's exit code.

#include "platform/drivers/FactoryContents.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/RunAlone.h"
#include "platform/storage/ProgramImages.h"
#include "shell/setting/CSettingApp.h"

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
    auto device_alone = kivo::make_device_alone(argv[1]);
    kivo::Device& device = *device_alone;
    kivo::install_stream_drivers(device);
    register_setting(device);
    device.component<kivo::ProgramImages>().install();
    kivo::install_factory_contents(device);
    auto exit_code = kivo::run_program_to_end(device, setting_image_path, u"", "setting-run");
    if (!exit_code)
        return 2;
    return static_cast<int>(*exit_code);
}
