/*
 * Turns a 'tv' line into calls on the device's Radio, which is reached through `let_in<TunerAir,
 * Radio>()` once `device_for_commands` has let a device be had. `run` chooses the case by the
 * second word and the count of words, checks FREQ, the percentages and the PID, and then calls the
 * radio. Success is told through `say`, which writes a "radio:" debug line. Failure goes through
 * `refuse`, which writes the same text as it returns, so the debug output and the script's error
 * agree. `toggle_power` reads the radio's state and hands the opposite to `power`.
 */
#include "sim/RadioCommands.h"

#include "platform/include/kernel/WideText.h"
#include "sim/ScriptWords.h"
#include "sim/Simulator.h"
#include "world/broadcast/Radio.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kivo {

namespace {

// Appended to every refusal of a malformed line, so the script's error shows each form the command
// takes.
constexpr const char* tv_usage = "usage: tv mux FREQ FILE | tv signal FREQ STRENGTH QUALITY | tv withhold|restore FREQ PID | tv off | tv on "
                                 "(FREQ in kHz, such as 533000, or with its unit, 533MHz; STRENGTH and QUALITY 0-100; PID 0x20-0x1FFE)";

// Each byte goes through `unsigned char` before `tolower`, since a negative `char` is not a valid
// argument to it.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Only one to three digits pass, so a sign, a blank or a fraction is refused and `stoi` cannot
// overflow. "100" gives 100, while "101" and "0100" give nothing (the second by its length).
std::optional<int> percent(const std::string& word)
{
    if (word.empty() || word.size() > 3 || !std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    int value = std::stoi(word);
    if (value > 100)
        return std::nullopt;
    return value;
}

} // namespace

// Splits the word at its first character that is neither a digit nor a dot. "474.5MHz" becomes
// "474.5mhz", so the number is "474.5" and the unit is "mhz", which gives 474.5 × 1000 = 474500
// kHz. "533000" has no unit and stays 533000. "474.0001MHz" gives 474000.1, which is not a whole
// kHz and is refused.
std::optional<uint32_t> RadioCommands::frequency_of(const std::string& word)
{
    std::string text = lower(word);
    auto digits_end = text.find_first_not_of("0123456789.");
    std::string number = text.substr(0, digits_end);
    std::string unit = digits_end == std::string::npos ? std::string() : text.substr(digits_end);
    // A number with two dots, or one starting or ending in a dot (".5", "5."), is refused before
    // `strtod` reads it. The ten-character cap keeps absurd inputs out.
    if (number.empty() || number.size() > 10 || std::count(number.begin(), number.end(), '.') > 1 || number.front() == '.' || number.back() == '.')
        return std::nullopt;
    // A bare number is kHz: a channel number would mean one frequency in one country's plan and
    // another in the next, while the television may be set to either.
    double value = std::strtod(number.c_str(), nullptr);
    // The -1 stays when the unit is neither "mhz" nor "khz" ("ghz", "hz"), and the range check
    // below then refuses it.
    double khz = -1;
    if (unit == "mhz")
        khz = value * 1000;
    else if (unit == "khz" || unit.empty())
        khz = value;
    // The UHF and VHF bands a tuner receives, to the kHz.
    if (khz < 47'000 || khz > 862'000 || khz != std::floor(khz))
        return std::nullopt;
    // The cast is exact, since the value was checked to be whole and within 47000 to 862000.
    return static_cast<uint32_t>(khz);
}

std::string RadioCommands::describe(uint32_t frequency_khz)
{
    return std::to_string(frequency_khz) + " kHz";
}

void RadioCommands::say(const std::string& line)
{
    // Each line gets the "radio: " prefix and a CRLF and is converted to UTF-16 for the device's
    // debug output.
    m_simulator.device().write_debug(to_utf16("radio: " + line + "\r\n"));
}

// The words are joined with single blanks, so the refusal shows the line's words, not its original
// spacing or quotes.
std::optional<std::string> RadioCommands::refuse(const std::vector<std::string>& words, const std::string& why)
{
    std::string line;
    for (auto& word : words)
        line += (line.empty() ? "" : " ") + word;
    say("refused '" + line + "': " + why);
    return "refused '" + line + "': " + why;
}

std::optional<std::string> RadioCommands::run(const std::vector<std::string>& words)
{
    // This check comes before anything else, so a line that cannot have a device fails with that
    // reason rather than with a usage message.
    if (auto error = m_simulator.device_for_commands())
        return error;
    auto& radio = m_simulator.device().let_in<TunerAir, Radio>();
    // A bare "tv" leaves `what` empty, which matches no case and ends in the usage refusal.
    std::string what = words.size() > 1 ? words[1] : std::string();
    // "on" and "off" take no further words; "tv on now" falls through to the usage refusal.
    if ((what == "on" || what == "off") && words.size() == 2)
        return power(what == "on");
    if (what == "mux" && words.size() == 4) {
        auto frequency = frequency_of(words[2]);
        if (!frequency)
            return refuse(words, "no frequency " + words[2] + " (" + tv_usage + ")");
        std::filesystem::path file = script_host_file(words[3], m_script_folder);
        // The radio's own failure text (a file it cannot use, say) becomes the refusal's reason.
        if (auto failure = radio.put_multiplex(*frequency, file))
            return refuse(words, *failure);
        say(describe(*frequency) + " carries " + file.filename().string());
        return std::nullopt;
    }
    if (what == "signal" && words.size() == 5) {
        auto frequency = frequency_of(words[2]);
        auto strength = percent(words[3]);
        auto quality = percent(words[4]);
        // All three values are parsed first, but the frequency is reported first, so a line with
        // several bad values names the frequency.
        if (!frequency)
            return refuse(words, "no frequency " + words[2] + " (" + tv_usage + ")");
        if (!strength || !quality)
            return refuse(words, "strength and quality are percentages, 0 to 100");
        if (auto failure = radio.set_signal(*frequency, *strength, *quality))
            return refuse(words, *failure);
        say(describe(*frequency) + " signal strength " + words[3] + "% quality " + words[4] + "%");
        return std::nullopt;
    }
    if ((what == "withhold" || what == "restore") && words.size() == 4) {
        // A PID of the multiplex kept off the air (its picture or its sound missing), or let
        // through again. It lasts while the device runs, and is not stored with the radio.
        auto frequency = frequency_of(words[2]);
        auto pid = script_number(words[3]);
        if (!frequency)
            return refuse(words, "no frequency " + words[2] + " (" + tv_usage + ")");
        // The PID may be given in any form `script_number` accepts, and must fall within 0x20 to
        // 0x1FFE.
        if (!pid || *pid < 0x20 || *pid > 0x1FFE)
            return refuse(words, "a PID is 0x20 to 0x1FFE, not " + words[3]);
        // The last argument is true to withhold the PID and false to let it through again.
        radio.withhold(*frequency, static_cast<uint16_t>(*pid), what == "withhold");
        char hex[16];
        // The debug line shows the PID in upper-case hex with "0x" (512 shows as "0x200"),
        // whatever form the script used.
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(*pid));
        say(describe(*frequency) + (what == "withhold" ? " withholds PID " : " carries PID ") + hex + (what == "withhold" ? "" : " again"));
        return std::nullopt;
    }
    // Any other second word, or a known one with the wrong count of words, ends here.
    return refuse(words, tv_usage);
}

// `power` has no script words of its own, since F11 reaches it too, so a refusal names the line as
// "tv on" or "tv off".
std::optional<std::string> RadioCommands::power(bool on)
{
    if (auto failure = m_simulator.device().let_in<TunerAir, Radio>().set_on(on))
        return refuse({ "tv", on ? "on" : "off" }, *failure);
    say(on ? "on (antenna plugged in)" : "off (antenna unplugged)");
    return std::nullopt;
}

std::optional<std::string> RadioCommands::toggle_power()
{
    if (auto error = m_simulator.device_for_commands())
        return error;
    // The state is read only after the device check, and the new state is its opposite.
    return power(!m_simulator.device().let_in<TunerAir, Radio>().on());
}

} // namespace kivo
