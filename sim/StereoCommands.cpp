/*
 * Implements the script's `stereo` command on a booted device, in two halves. Load, unload and the
 * source, sink, volume and avrcp calls go through StereoClient, which holds the loaded
 * ZolStereo.dll and its call exports; write logs each result and callback to the debug output.
 * Answer and peer lines go to the device's StereoService, which is started on demand, to set how
 * it answers next or to act as the remote peer. Load starts the service before loading the module.
 * Loads, unloads, export calls and peer actions end by running the device until idle, so their
 * effects show before the next script line.
 */
#include "sim/StereoCommands.h"

#include "companions/stereo/ZolStereo.h"
#include "libraries/zolmanager/StereoService.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "sim/ScriptWords.h"
#include "sim/Simulator.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace kivo {

namespace {

// Returned for any shape the parser does not accept: too few words, a wrong count, an unknown
// keyword, or an on/off word that is neither.
constexpr const char* stereo_usage = "usage: stereo load|unload | source on|off | sink on|off | volume N | avrcp N | answer ok|fail|timeout|keep"
                                     " | peer reverse source|sink|avrcp | peer event N | peer drop";
constexpr const char16_t* library_path = u"\\NAND\\App\\BT\\ZolStereo.dll";

// The module as the script's client holds it, once for each device.
class StereoClient final : public DeviceComponent {
public:
    explicit StereoClient(Device&) { }

    // Non-null only between a successful load and the next unload. client_call refuses to call
    // while it is null, so pointers left from an earlier load are never used after an unload.
    HMODULE module = nullptr;
    A2DP_SourceConnect_t source_connect = nullptr;
    A2DP_SinkConnect_t sink_connect = nullptr;
    A2DP_SinkSetVolume_t set_volume = nullptr;
    A2DP_AVRCPCommand_t avrcp_command = nullptr;
};

// Every line starts with "stereo: " and ends with CRLF, the form a script matches with 'expect
// debug'.
void write(const std::string& text)
{
    OutputDebugString(to_utf16("stereo: " + text + "\r\n").c_str());
}

// The client's callback, on the module's window thread.
void written_status(int kind, int code)
{
    write("kind " + std::to_string(kind) + " code " + std::to_string(code));
}

// GetProcAddress gives null for a missing export, and the null survives the cast; load checks all
// five results.
template<typename Function>
Function export_of(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(GetProcAddress(module, name));
}

std::optional<std::string> load(Device& device, StereoClient& client)
{
    // A second load is refused rather than loaded over the first, since the client keeps only one
    // module handle.
    if (client.module)
        return std::string("ZolStereo.dll is loaded already (stereo unload first)");
    HMODULE module = LoadLibrary(library_path);
    // GetLastError is read right after the failed LoadLibrary, so the message carries that call's
    // code.
    if (!module)
        return "cannot load ZolStereo.dll (error " + std::to_string(GetLastError()) + ")";
    auto set_callback = export_of<A2DP_SetCallback_t>(module, "A2DP_SetCallback");
    client.source_connect = export_of<A2DP_SourceConnect_t>(module, "A2DP_SourceConnect");
    client.sink_connect = export_of<A2DP_SinkConnect_t>(module, "A2DP_SinkConnect");
    client.set_volume = export_of<A2DP_SinkSetVolume_t>(module, "A2DP_SinkSetVolume");
    client.avrcp_command = export_of<A2DP_AVRCPCommand_t>(module, "A2DP_AVRCPCommand");
    // If any export is missing, the module is freed and client.module stays null. The partly
    // filled pointers are therefore never called.
    if (!set_callback || !client.source_connect || !client.sink_connect || !client.set_volume || !client.avrcp_command) {
        FreeLibrary(module);
        return std::string("ZolStereo.dll lacks one of its five exports");
    }
    client.module = module;
    // The callback is set only after client.module is stored, and its return value is logged.
    // Running until idle then lets callbacks it triggers reach written_status.
    write("A2DP_SetCallback = " + std::to_string(set_callback(written_status)));
    device.run_until_idle();
    return std::nullopt;
}

std::optional<std::string> client_call(Device& device, StereoClient& client, const std::vector<std::string>& words)
{
    // Export lines take exactly one argument: "stereo volume 12" is three words.
    if (words.size() != 3)
        return std::string(stereo_usage);
    if (!client.module)
        return std::string("ZolStereo.dll is not loaded (stereo load first)");
    const std::string& what = words[1];
    std::optional<long long> argument;
    // source and sink map on to 1 and off to 0. Any other word leaves argument empty, which leads
    // to the usage text below.
    if (what == "source" || what == "sink") {
        if (words[2] == "on" || words[2] == "off")
            argument = words[2] == "on" ? 1 : 0;
    } else {
        argument = script_number(words[2]);
        // Other names need a number that fits an int. For example "stereo volume 0x10" passes 16,
        // while 3000000000 is refused.
        if (!argument || *argument < INT_MIN || *argument > INT_MAX)
            return "not a number: " + words[2];
    }
    if (!argument)
        return std::string(stereo_usage);
    int value = static_cast<int>(*argument);
    // Binds each script word to the export name shown in the log and to the loaded pointer. A word
    // matching no row, as in "stereo foo 1", falls out of the loop to the usage text.
    struct Export {
        const char* what;
        const char* name;
        int (*call)(int);
    } exports[] = {
        { "source", "A2DP_SourceConnect", client.source_connect },
        { "sink", "A2DP_SinkConnect", client.sink_connect },
        { "volume", "A2DP_SinkSetVolume", client.set_volume },
        { "avrcp", "A2DP_AVRCPCommand", client.avrcp_command },
    };
    for (auto& each : exports) {
        if (what != each.what)
            continue;
        // The export runs directly and its int result is logged, e.g. "A2DP_SinkSetVolume(12) =
        // 1". The device then runs until idle, so work the call started is done before the next
        // line.
        int result = each.call(value);
        write(std::string(each.name) + "(" + std::to_string(value) + ") = " + std::to_string(result));
        device.run_until_idle();
        return std::nullopt;
    }
    return std::string(stereo_usage);
}

std::optional<std::string> service_command(Device& device, const std::vector<std::string>& words)
{
    auto& service = device.component<StereoService>();
    // The service is started on every answer or peer line; if it cannot start, the line fails
    // before anything else.
    if (!service.start())
        return std::string("cannot start the stereo service");
    // answer only stores the outcome for later connection requests, so it returns without
    // advancing the device.
    if (words[1] == "answer" && words.size() == 3) {
        using Outcome = StereoService::Outcome;
        const std::pair<const char*, Outcome> outcomes[] = {
            { "ok", Outcome::Connected },
            { "fail", Outcome::Failed },
            { "timeout", Outcome::TimedOut },
            { "keep", Outcome::Kept },
        };
        for (auto& [name, outcome] : outcomes) {
            if (words[2] == name) {
                service.set_outcome(outcome);
                return std::nullopt;
            }
        }
        return std::string(stereo_usage);
    }
    std::optional<std::string> refused;
    // The peer forms are told apart by word count and words[2]: reverse and event take four words,
    // drop takes three.
    if (words.size() == 4 && words[2] == "reverse") {
        using Link = StereoService::Link;
        const std::pair<const char*, Link> links[] = { { "source", Link::Source }, { "sink", Link::Sink }, { "avrcp", Link::Avrcp } };
        auto link = std::find_if(std::begin(links), std::end(links), [&](auto& each) { return words[3] == each.first; });
        if (link == std::end(links))
            return std::string(stereo_usage);
        // reverse_connect, target_event and drop each give a refusal text or nothing. That result
        // is returned only after the device has run until idle.
        refused = service.reverse_connect(link->second);
    } else if (words.size() == 4 && words[2] == "event") {
        auto event = script_number(words[3]);
        // Accepts INT_MIN to UINT_MAX, so signed and unsigned 32-bit forms both work. The DWORD
        // cast wraps negatives, e.g. -1 becomes 0xFFFFFFFF.
        if (!event || *event < INT_MIN || *event > UINT_MAX)
            return "not a 32-bit event: " + words[3];
        refused = service.target_event(static_cast<DWORD>(*event));
    } else if (words.size() == 3 && words[2] == "drop") {
        refused = service.drop();
    } else {
        return std::string(stereo_usage);
    }
    device.run_until_idle();
    return refused;
}

std::optional<std::string> stereo_command(Simulator& simulator, const std::vector<std::string>& words)
{
    // Every stereo line needs a booted device; this check comes before the word count.
    if (!simulator.booted())
        return std::string("the device has not been booted (use 'boot' first)");
    if (words.size() < 2)
        return std::string(stereo_usage);
    Device& device = simulator.device();
    auto& client = device.component<StereoClient>();
    const std::string& what = words[1];
    // answer and peer do not need the module loaded; they go straight to the service.
    if (what == "answer" || what == "peer")
        return service_command(device, words);
    // load and unload take no further words. "stereo load x" falls through to client_call and is
    // refused there.
    if (words.size() == 2 && what == "load") {
        // The service is there before the module asks anything of it.
        if (!device.component<StereoService>().start())
            return std::string("cannot start the stereo service");
        return load(device, client);
    }
    if (words.size() == 2 && what == "unload") {
        if (!client.module)
            return std::string("ZolStereo.dll is not loaded");
        // After freeing, module is cleared, so later export lines ask for a new load instead of
        // calling into the freed module.
        FreeLibrary(client.module);
        client.module = nullptr;
        write("unloaded");
        device.run_until_idle();
        return std::nullopt;
    }
    return client_call(device, client, words);
}

} // namespace

void add_stereo_commands(std::map<std::string, ScriptCommand>& commands, Simulator& simulator)
{
    // The lambda keeps a reference to simulator, which must outlive every use of the command map.
    // The raw line argument is ignored.
    commands["stereo"] = [&simulator](const std::vector<std::string>& words, const std::string&) {
        return stereo_command(simulator, words);
    };
}

} // namespace kivo
