// Makes the television's channel list "\NAND\DVBTChannelList.lst" of the default multiplexes, as a
// channel scan leaves it: a device on the virtual clock scans every default channel through the
// engine and writes the list, which is copied to FILE on this machine. Scripts `put` it on the
// device, so the television starts with its channels until the scan screen can make them.
//
// usage: make-channel-list FILE [MODE]   (MODE 1 TV, the default, or 2 radio)

#include "dvbt/TsPlayer.h"
#include "dvbt/cInformation.h"
#include "dvbt/tests/DefaultMultiplexScan.h"
#include "platform/chipfilters/VendorFilters.h"
#include "platform/drivers/Board.h"
#include "platform/dshow/MediaClasses.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "sim/DeviceFileCopy.h"
#include "world/broadcast/Radio.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Scans the default multiplexes as the scan screen does and writes the list in the given mode.
bool scan_and_write(DWORD mode)
{
    CoInitializeEx(nullptr, 0);
    bool written = false;
    {
        CTsPlayer player;
        cInformation info(player);
        if (player.CreateFilter() && player.AddFilter() && player.ConnectFilterForScan() && player.Run() == 0) {
            info.SetCallback();
            scan_default_multiplexes(info, [](const cService&) { return true; });
            info.m_dwMode = mode;
            written = info.Write() == 1;
            player.Stop();
            player.DisconnectFilterForScan();
        }
        player.RemoveFilter();
        player.DestroyFilter();
    }
    CoUninitialize();
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make-channel-list FILE [MODE]\n");
        return 2;
    }
    std::filesystem::path target = argv[1];
    DWORD mode = argc == 3 ? static_cast<DWORD>(std::stoul(argv[2])) : 1;
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("make-channel-list-" + std::to_string(getpid()));
    std::error_code failure;
    std::filesystem::remove_all(root, failure);
    std::filesystem::create_directories(root);
    bool made = false;
    {
        kivo::Device::Options options;
        options.root = root;
        kivo::Device device(options);
        kivo::install_media_classes(device);
        kivo::install_vendor_filters(device);
        device.let_in<kivo::TunerAir, kivo::Radio>();
        // The tuner fitted and powered, as the television leaves it while it runs.
        auto& board = device.component<kivo::Board>();
        board.set_tuner_fitted(true);
        board.set_gpio_bit(kivo::Board::gpio_port_f_data, 0, true);
        board.set_gpio_bit(kivo::Board::gpio_port_f_data, 7, true);
        std::vector<char> list;
        device.programs().add(u"\\NAND\\App\\Scan.exe", [&](std::u16string_view) {
            if (scan_and_write(mode))
                list = read_device_file(cInformation::mpszInformationFileName);
            return 0;
        });
        DWORD code = 0;
        auto process = device.create_process(u"\\NAND\\App\\Scan.exe", u"", code);
        if (process) {
            device.run_until([&] { return process->ended(); }, 10ull * 60 * 1000);
            if (!list.empty()) {
                made = write_host_file(target, list);
            }
        }
    }
    std::filesystem::remove_all(root, failure);
    if (!made) {
        std::fprintf(stderr, "make-channel-list: cannot make %s\n", target.c_str());
        return 1;
    }
    return 0;
}
