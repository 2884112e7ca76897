/*
 * Script commands for the board's stream drivers. 'driver NAME missing|present' sets what opening
 * a driver answers. expect_driver_call checks the control calls a driver has recorded. Both look a
 * driver up with find_driver, whose error lists the names the device does have. expect_driver_call
 * keeps a cursor for each driver in the caller's map, so each check searches only the calls after
 * the one the previous check matched, and a failed check leaves that cursor where it was.
 */
#include "sim/DriverCommands.h"

#include "platform/drivers/StreamDriver.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/include/kernel/Errors.h"
#include "platform/include/kernel/WideText.h"
#include "sim/ScriptWords.h"
#include "sim/Simulator.h"

#include <algorithm>
#include <cstdio>

namespace kivo {

namespace {

// How many of the calls looked at a failed 'expect driver' lists, the newest.
constexpr size_t calls_listed = 8;

// Comma-separated names of the device's drivers, used only in find_driver's error; it is empty
// when the device has none.
std::string driver_names(Device& device)
{
    std::string names;
    for (auto* driver : stream_drivers(device))
        names += (names.empty() ? "" : ", ") + to_utf8(driver->name());
    return names;
}

// Sets `driver` to the driver found, or to null, and returns the error only in the null case.
std::optional<std::string> find_driver(Device& device, const std::string& name, StreamDriver*& driver)
{
    driver = find_stream_driver(device, to_utf16(name));
    if (!driver)
        return "the device has no driver \"" + name + "\" (its drivers: " + driver_names(device) + ")";
    return std::nullopt;
}

// A text as a control call's input carries it: UTF-16LE with its terminating zero.
std::vector<uint8_t> wide_input(const std::string& text)
{
    std::vector<uint8_t> bytes;
    // The appended u'\0' makes the terminator part of the input, and each unit goes low byte
    // first, so a 2-character text gives 6 bytes.
    for (char16_t c : to_utf16(text) + u'\0') {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

std::string code_text(DWORD code)
{
    // Ten characters ("0x" and eight hex digits) plus the terminating zero fit in 16.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    return text;
}

// "0x01040008 "card"" for an input that is a text with its terminating zero, else its size.
std::string describe_driver_call(const DriverCall& call)
{
    const auto& in = call.input;
    std::u16string text;
    for (size_t i = 0; i + 1 < in.size(); i += 2)
        text += static_cast<char16_t>(in[i] | (in[i + 1] << 8));
    // A text needs an even size, at least one unit, and its first zero as its last unit; a 4-byte
    // input whose upper two bytes are zero also passes and shows as a one-character text.
    bool is_text = in.size() % 2 == 0 && !text.empty() && text.find(u'\0') == text.size() - 1;
    if (is_text)
        return code_text(call.code) + " \"" + to_utf8(text.substr(0, text.size() - 1)) + "\"";
    return code_text(call.code) + " (" + std::to_string(in.size()) + " bytes)";
}

std::optional<std::string> driver_command(Simulator& simulator, const std::vector<std::string>& words)
{
    // Exactly three words, with the state spelled as one of the two words.
    if (words.size() != 3 || (words[2] != "missing" && words[2] != "present"))
        return std::string("usage: driver NAME missing|present (NAME as BTD0:)");
    if (auto error = simulator.device_for_commands())
        return error;
    StreamDriver* driver = nullptr;
    if (auto error = find_driver(simulator.device(), words[1], driver))
        return error;
    // The error CreateFile answers for a name no driver is installed under.
    driver->set_open_failure(words[2] == "missing" ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS);
    return std::nullopt;
}

} // namespace

// The lambda holds the simulator by reference, so the simulator must outlive the command map.
void add_driver_commands(std::map<std::string, ScriptCommand>& commands, Simulator& simulator)
{
    commands["driver"] = [&simulator](const std::vector<std::string>& words, const std::string&) {
        return driver_command(simulator, words);
    };
}

std::optional<std::string> expect_driver_call(Simulator& simulator, const std::vector<std::string>& words,
    std::map<std::u16string, uint64_t>& cursors)
{
    // CODE is the fourth word, after "expect driver NAME"; any other word count leaves code empty
    // and gives the usage.
    auto code = words.size() == 4 || words.size() == 5 ? script_number(words[3]) : std::nullopt;
    // The range check makes the DWORD casts below exact.
    if (!code || *code < 0 || *code > 0xFFFFFFFFLL)
        return std::string("usage: expect driver NAME CODE [TEXT] (CODE a 32-bit number; TEXT in double quotes when it has blanks)");
    StreamDriver* driver = nullptr;
    if (auto error = find_driver(simulator.device(), words[2], driver))
        return error;
    std::optional<std::vector<uint8_t>> input;
    if (words.size() == 5)
        input = wide_input(words[4]);
    // The cursor is keyed by the driver's own name rather than the script's spelling, and
    // operator[] starts a new driver at 0.
    uint64_t& cursor = cursors[driver->name()];
    auto calls = driver->calls_since(cursor);
    auto found = std::find_if(calls.begin(), calls.end(), [&](const auto& entry) {
        return entry.second.code == static_cast<DWORD>(*code) && (!input || entry.second.input == *input);
    });
    if (found != calls.end()) {
        // The cursor moves just past the matched entry's number, so unmatched calls before it are
        // passed over for good.
        cursor = found->first + 1;
        return std::nullopt;
    }
    std::string seen;
    // With 11 calls since the cursor, first is 3, the newest 8 are listed, and "... " marks the
    // omitted ones.
    size_t first = calls.size() > calls_listed ? calls.size() - calls_listed : 0;
    for (size_t i = first; i < calls.size(); ++i)
        seen += (seen.empty() ? "" : ", ") + describe_driver_call(calls[i].second);
    if (first > 0)
        seen = "... " + seen;
    std::string wanted = code_text(static_cast<DWORD>(*code)) + (input ? " with the input \"" + words[4] + "\"" : "");
    return "expected " + to_utf8(driver->name()) + " to have received the control code " + wanted
        + " since its last 'expect driver', found " + (seen.empty() ? "no call" : seen);
}

} // namespace kivo
