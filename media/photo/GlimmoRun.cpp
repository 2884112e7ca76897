// glimmo-run: the photo viewer alone on a device of its own, on the real clock. It makes the
// device from a root folder (with what the factory leaves, so the display's size is there), starts
// "Glimmo.exe" and ends with the program's exit code.

#include "media/photo/CGlimmoApp.h"
#include "platform/drivers/FactoryContents.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/imaging/ImagingFactory.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/RunAlone.h"
#include "platform/storage/ProgramImages.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fputs("usage: glimmo-run ROOT\n"
                   "Runs the photo viewer on a device made from the folder ROOT, its debug output on stderr.\n",
            stderr);
        return 2;
    }
    auto device_alone = kivo::make_device_alone(argv[1]);
    kivo::Device& device = *device_alone;
    kivo::install_stream_drivers(device);
    kivo::install_imaging_classes(device);
    register_glimmo(device);
    device.component<kivo::ProgramImages>().install();
    std::string error;
    if (!kivo::install_factory_contents(device, &error)) {
        std::fprintf(stderr, "glimmo-run: %s\n", error.c_str());
        return 2;
    }
    auto exit_code = kivo::run_program_to_end(device, glimmo_image_path, u"", "glimmo-run");
    if (!exit_code)
        return 2;
    return static_cast<int>(*exit_code);
}
