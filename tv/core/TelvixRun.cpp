// telvix-run: the television program alone on a device of its own, on the real clock. It makes the
// device from a root folder (the default multiplexes on the air, the radio background picture on
// first run), starts "Telvix.exe" and ends with the program's exit code.

#include "dvbt/StreamwellInstall.h"
#include "platform/chipfilters/VendorFilters.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/dshow/MediaClasses.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/RunAlone.h"
#include "platform/storage/ProgramImages.h"
#include "tv/core/CTelvixApp.h"
#include "world/broadcast/Radio.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fputs("usage: telvix-run ROOT\n"
                   "Runs the television program on a device made from the folder ROOT, its debug output on stderr.\n",
            stderr);
        return 2;
    }
    auto device_alone = kivo::make_device_alone(argv[1]);
    kivo::Device& device = *device_alone;
    kivo::install_stream_drivers(device);
    kivo::install_media_classes(device);
    kivo::install_vendor_filters(device);
    device.let_in<kivo::TunerAir, kivo::Radio>();
    register_telvix(device);
    device.component<kivo::ProgramImages>().install();
    std::string error;
    if (!install_streamwell(device, &error)) {
        std::fprintf(stderr, "telvix-run: %s\n", error.c_str());
        return 2;
    }
    auto exit_code = kivo::run_program_to_end(device, telvix_image_path, u"", "telvix-run");
    if (!exit_code)
        return 2;
    return static_cast<int>(*exit_code);
}
