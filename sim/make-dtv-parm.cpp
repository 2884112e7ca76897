// Makes the television's settings file "NAND\DTV.PAR" with the defaults in a chosen language (and
// optionally mode), as the television saves it, and copies it to FILE on this machine. Scripts
// `put` it on the device for runs in English or in radio mode until the setup screens can choose
// them.
//
// usage: make-dtv-parm FILE LANGUAGE [MODE]   (LANGUAGE 0 Chinese, 1 English; MODE 1 TV, 2 radio)

#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "sim/DeviceFileCopy.h"
#include "tv/core/CDtvParmFile.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    auto is_one_of = [](const char* text, const char* first, const char* second) {
        return std::string(text) == first || std::string(text) == second;
    };
    if ((argc != 3 && argc != 4) || !is_one_of(argv[2], "0", "1") || (argc == 4 && !is_one_of(argv[3], "1", "2"))) {
        std::fprintf(stderr, "usage: make-dtv-parm FILE LANGUAGE [MODE] (0 Chinese, 1 English; 1 TV, 2 radio)\n");
        return 2;
    }
    std::filesystem::path target = argv[1];
    int language = std::stoi(argv[2]);
    int mode = argc == 4 ? std::stoi(argv[3]) : DtvParm::defaults().mode;
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("make-dtv-parm-" + std::to_string(getpid()));
    std::error_code failure;
    std::filesystem::remove_all(root, failure);
    std::filesystem::create_directories(root);
    std::vector<char> parm;
    {
        kivo::Device::Options options;
        options.root = root;
        kivo::Device device(options);
        device.programs().add(u"\\NAND\\App\\Settings.exe", [&](std::u16string_view) {
            DtvParm record = DtvParm::defaults();
            record.language = language;
            record.mode = mode;
            if (SaveDtvParmFile(record) == 0)
                parm = read_device_file(DTV_PARM_FILE_NAME);
            return 0;
        });
        DWORD code = 0;
        if (auto process = device.create_process(u"\\NAND\\App\\Settings.exe", u"", code))
            device.run_until([&] { return process->ended(); }, 60000);
    }
    std::filesystem::remove_all(root, failure);
    if (parm.empty() || !write_host_file(target, parm)) {
        std::fprintf(stderr, "make-dtv-parm: cannot make %s\n", target.c_str());
        return 1;
    }
    return 0;
}
