/*
 * Handles the 'manager' command, which sets the ZolRecord knobs on the device: missing, present,
 * an entry that is lacking, failing or delayed, or clear. Entry names are checked against
 * ZOL_ENTRY_NAMES before any device is prepared. Any word count a knob does not take ends in the
 * usage text.
 */
#include "sim/ManagerCommands.h"

#include "libraries/zolmanager/ZolManagerU.h"
#include "libraries/zolmanager/ZolRecord.h"
#include "platform/include/kernel/WideText.h"
#include "sim/ScriptWords.h"
#include "sim/Simulator.h"

#include <algorithm>
#include <climits>

namespace kivo {

namespace {

constexpr const char* manager_usage = "usage: manager missing|present|lacks ENTRY|fail ENTRY CODE [N]|delay ENTRY MS|clear";

bool is_entry(const std::string& name)
{
    // Each entry name is converted to UTF-8 and compared exactly, so case matters.
    return std::any_of(ZOL_ENTRY_NAMES.begin(), ZOL_ENTRY_NAMES.end(), [&](const WCHAR* entry) { return to_utf8(entry) == name; });
}

std::optional<std::string> manager_command(Simulator& simulator, const std::vector<std::string>& words)
{
    if (words.size() < 2)
        return std::string(manager_usage);
    const std::string& knob = words[1];
    bool names_entry = knob == "lacks" || knob == "fail" || knob == "delay";
    if (names_entry && (words.size() < 3 || !is_entry(words[2])))
        return words.size() < 3 ? std::string(manager_usage) : "not an entry of the manager: " + words[2];
    // Knobs set before boot go into the device the next boot starts from.
    if (!simulator.prepared()) {
        std::string error;
        if (!simulator.prepare(&error))
            return error;
    }
    auto& record = simulator.device().component<ZolRecord>();
    // These knobs take no further words; 'missing extra' falls through to the usage at the end.
    if ((knob == "missing" || knob == "present" || knob == "clear") && words.size() == 2) {
        if (knob == "clear")
            record.clear_all();
        else
            record.set_missing(knob == "missing");
        return std::nullopt;
    }
    if (knob == "lacks" && words.size() == 3) {
        record.set_lacking(words[2], true);
        return std::nullopt;
    }
    if (knob == "fail" && (words.size() == 4 || words.size() == 5)) {
        auto code = script_number(words[3]);
        // An omitted N counts as 0, which goes to fail as no count; "fail ENTRY -5 3" records code
        // -5 for 3 calls.
        auto times = words.size() == 5 ? script_number(words[4]) : std::optional<long long>(0);
        if (!code || *code < INT_MIN || *code > INT_MAX)
            return "not a result code: " + words[3];
        // words[4] is read only when times failed, which requires a fifth word, since the default
        // of 0 never fails.
        if (!times || *times < 0 || *times > INT_MAX)
            return "not a number of calls: " + words[4];
        record.fail(words[2], static_cast<int>(*code), *times ? std::optional<int>(static_cast<int>(*times)) : std::nullopt);
        return std::nullopt;
    }
    if (knob == "delay" && words.size() == 4) {
        auto ms = script_number(words[3]);
        if (!ms || *ms < 0 || *ms > INT_MAX)
            return "not a delay in milliseconds: " + words[3];
        record.delay(words[2], static_cast<uint64_t>(*ms));
        return std::nullopt;
    }
    return std::string(manager_usage);
}

} // namespace

void add_manager_commands(std::map<std::string, ScriptCommand>& commands, Simulator& simulator)
{
    commands["manager"] = [&simulator](const std::vector<std::string>& words, const std::string&) {
        return manager_command(simulator, words);
    };
}

} // namespace kivo
