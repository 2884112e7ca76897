// Makes the television's settings file "NAND\DTV.PAR" with the defaults in a chosen language, as
// the television saves it, and copies it to FILE on this machine. Scripts `put` it on the device
// for runs in English until the language screen can choose it.
//
// usage: make-dtv-parm FILE LANGUAGE   (LANGUAGE 0 Chinese, 1 English)

#include "CDtvParmFile.h"
#include "Device.h"
#include "kernel/Process.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<char> read_device_file(const WCHAR* path)
{
    std::vector<char> bytes;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char block[256];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), block, block + got);
    CloseHandle(file);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::string(argv[2]) != "0" && std::string(argv[2]) != "1")) {
        std::fprintf(stderr, "usage: make-dtv-parm FILE LANGUAGE (0 Chinese, 1 English)\n");
        return 2;
    }
    std::filesystem::path target = argv[1];
    int language = std::stoi(argv[2]);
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
            if (SaveDtvParmFile(record) == 0)
                parm = read_device_file(DTV_PARM_FILE_NAME);
            return 0;
        });
        DWORD code = 0;
        if (auto process = device.create_process(u"\\NAND\\App\\Settings.exe", u"", code))
            device.run_until([&] { return process->ended(); }, 60000);
    }
    std::filesystem::remove_all(root, failure);
    bool made = false;
    if (!parm.empty()) {
        auto temporary = target;
        temporary += ".new";
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(parm.data(), static_cast<std::streamsize>(parm.size()));
        out.close();
        std::error_code renamed;
        if (out)
            std::filesystem::rename(temporary, target, renamed);
        made = out && !renamed;
        if (!made)
            std::filesystem::remove(temporary, renamed);
    }
    if (!made) {
        std::fprintf(stderr, "make-dtv-parm: cannot make %s\n", target.c_str());
        return 1;
    }
    return 0;
}
