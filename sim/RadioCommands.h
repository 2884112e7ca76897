#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

class Simulator;

// The broadcast around the device as a script and the window's F11 play it ('tv …'): a multiplex
// put on a frequency, a frequency's signal, a PID of its multiplex withheld, the antenna unplugged
// and plugged in. Each writes a
// "radio:" line to the debug output; a line with bad arguments is refused with a "radio: refused"
// line, leaves the radio as it was and fails the script, as any other bad line does.
// Before 'boot' the commands prepare the device, so they set up the air the device boots into.
class RadioCommands {
public:
    // `script_folder`: where a relative FILE is looked for when the current folder lacks it.
    explicit RadioCommands(Simulator& simulator, std::filesystem::path script_folder = {})
        : m_simulator(simulator)
        , m_script_folder(std::move(script_folder))
    {
    }

    // A 'tv' line split into words (words[0] is "tv"); an error message when no device can be
    // had or the radio refuses the line.
    std::optional<std::string> run(const std::vector<std::string>& words);
    // F11: the radio off when on, on when off.
    std::optional<std::string> toggle_power();

    // FREQ as the commands take it: kHz (533000), or with its unit, as 474MHz, 474.5MHz or
    // 474000kHz; within 47 to 862 MHz. The frequency in kHz.
    static std::optional<uint32_t> frequency_of(const std::string& word);
    // How the lines name a frequency: "533000 kHz".
    static std::string describe(uint32_t frequency_khz);

private:
    std::optional<std::string> refuse(const std::vector<std::string>& words, const std::string& why);
    std::optional<std::string> power(bool on);
    void say(const std::string& line);

    Simulator& m_simulator;
    std::filesystem::path m_script_folder;
};

} // namespace kivo
