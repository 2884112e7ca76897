/*
 * Makes a device of its own on the real clock over a root folder, then starts one program on it
 * and runs the device until that program ends, returning its exit code.
 */
#include "platform/kernel/RunAlone.h"

#include "platform/kernel/Process.h"

#include <cstdio>

namespace kivo {

std::unique_ptr<Device> make_device_alone(const std::filesystem::path& root)
{
    std::error_code failure;
    // The error_code overload keeps a folder that cannot be made from throwing here.
    std::filesystem::create_directories(root, failure);
    Device::Options options;
    options.root = root;
    options.clock.mode = ClockMode::Real;
    options.echo_debug_output = true;
    return std::make_unique<Device>(options);
}

std::optional<DWORD> run_program_to_end(Device& device, std::u16string_view image, std::u16string_view command_line, const char* tool)
{
    DWORD code = 0;
    auto process = device.create_process(image, command_line, code);
    if (!process) {
        std::fprintf(stderr, "%s: cannot start the program (error %lu)\n", tool, static_cast<unsigned long>(code));
        return std::nullopt;
    }
    // The limit is one day: 24 × 3600 × 1000 = 86,400,000 ms.
    device.run_until([&] { return process->ended(); }, 24ull * 3600 * 1000);
    return process->exit_code();
}

} // namespace kivo
