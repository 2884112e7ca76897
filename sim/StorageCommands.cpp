/*
 * Implements the script's `storage` command, which sets failure and timing knobs on the device's
 * StorageManager. storage_command first asks the simulator for a device it can configure, then
 * dispatches on words[1]. clear resets all five calls and the format time, format-time sets how
 * long a format takes, and fail sets one call's error code. The knobs are only stored on the
 * manager; the command runs nothing on the device.
 */
#include "sim/StorageCommands.h"

#include "platform/include/kernel/Errors.h"
#include "platform/storage/StorageManager.h"
#include "sim/ScriptWords.h"
#include "sim/Simulator.h"

#include <array>
#include <climits>
#include <utility>

namespace kivo {

namespace {

constexpr const char* storage_usage = "usage: storage fail open-store|open-partition|dismount|mount|format CODE|format-time MS|clear";

using Call = StorageManager::Call;

// Maps each script name to the manager call it configures. clear walks the whole table and fail
// looks up its CALL word here, so a new call needs only a new row.
constexpr std::array<std::pair<const char*, Call>, 5> calls { {
    { "open-store", Call::OpenStore },
    { "open-partition", Call::OpenPartition },
    { "dismount", Call::Dismount },
    { "mount", Call::Mount },
    { "format", Call::Format },
} };

std::optional<std::string> storage_command(Simulator& simulator, const std::vector<std::string>& words)
{
    if (words.size() < 2)
        return std::string(storage_usage);
    // device_for_commands returns a reason when no device can be configured, and that reason
    // becomes the line's failure.
    if (auto error = simulator.device_for_commands())
        return error;
    auto& manager = simulator.device().component<StorageManager>();
    const std::string& knob = words[1];
    if (knob == "clear" && words.size() == 2) {
        // Sets ERROR_SUCCESS for every call and a format time of 0, the same as "fail CALL 0" for
        // each call plus "format-time 0".
        for (auto& [name, call] : calls)
            manager.set_failure(call, ERROR_SUCCESS);
        manager.set_format_duration(0);
        return std::nullopt;
    }
    if (knob == "format-time" && words.size() == 3) {
        auto ms = script_number(words[2]);
        // Accepts 0 to INT_MAX ms. For example "format-time 0x1F4" sets 500 ms, and -1 is refused.
        if (!ms || *ms < 0 || *ms > INT_MAX)
            return "not a time in milliseconds: " + words[2];
        manager.set_format_duration(static_cast<uint64_t>(*ms));
        return std::nullopt;
    }
    if (knob == "fail" && words.size() == 4) {
        for (auto& [name, call] : calls) {
            if (words[2] != name)
                continue;
            // 0 clears the failure; any other code is what the call answers from now on.
            auto code = script_number(words[3]);
            // Codes run from 0 to UINT_MAX, so any 32-bit DWORD can be given.
            if (!code || *code < 0 || *code > UINT_MAX)
                return "not an error code: " + words[3];
            manager.set_failure(call, static_cast<DWORD>(*code));
            return std::nullopt;
        }
        // Reached only when words[2] matched no row of calls.
        return "not a call of the storage manager: " + words[2];
    }
    return std::string(storage_usage);
}

} // namespace

void add_storage_commands(std::map<std::string, ScriptCommand>& commands, Simulator& simulator)
{
    commands["storage"] = [&simulator](const std::vector<std::string>& words, const std::string&) {
        return storage_command(simulator, words);
    };
}

} // namespace kivo
