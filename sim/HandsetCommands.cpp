/*
 * Registers 'handset', which runs one operation on the session of the process holding the phone
 * connection. When no process holds it, the system process's manager is loaded and connects the
 * default phone, and the holder is read again. After the operation, a booted, running device is
 * run until idle before the command answers.
 */
#include "sim/HandsetCommands.h"

#include "libraries/zolmanager/HandsetSessions.h"
#include "libraries/zolmanager/ZolManagerU.h"
#include "platform/kernel/Device.h"
#include "sim/HandsetClient.h"
#include "sim/Simulator.h"
#include "world/phones/SimulatedPhones.h"

namespace kivo {

namespace {

constexpr const char* handset_usage = "usage: handset OPERATION [ARGS] (handset at TEXT, handset model, handset check, handset contacts [ME|SM|DC|RC|MC],"
                                      " handset contact add \"NAME\" NUMBER [...], handset contact delete LOCATION, handset calendar,"
                                      " handset event add START END \"TEXT\" [\"PLACE\"], handset event delete ID, handset files [FOLDER],"
                                      " handset get PHONEPATH FILE [base64], handset put FILE FOLDER [base64] [newname], handset delete PHONEPATH,"
                                      " handset sms, handset sms delete PLACE,"
                                      " handset sync-start|sync-continue [contacts] [calendar], handset sync-end [s40];"
                                      " a SyncML phone's handset contacts, calendar, sms, changes [contacts] [calendar],"
                                      " handset item contact|event|todo|sms NUMBER, handset contact add \"NAME\" NUMBER [...],"
                                      " handset contact add-file PATH, handset event add START END \"TEXT\" [\"PLACE\"], handset todo add \"TEXT\","
                                      " handset sms add NUMBER \"TEXT\" FOLDER sent|read, handset contact|event|todo delete NUMBER|luid:LUID,"
                                      " handset sms delete NUMBER;"
                                      " an LG phone's handset words, charset [force], free)";

std::optional<std::string> handset_command(Simulator& simulator, const std::vector<std::string>& words)
{
    if (words.size() < 2)
        return std::string(handset_usage);
    if (auto error = simulator.device_for_commands())
        return error;
    auto& device = simulator.device();
    // An empty holder means no program holds the connection yet.
    auto session = device.component<HandsetSessions>().holder();
    if (!session) {
        // No program holds the connection: the system process's manager connects the default phone.
        auto& client = device.component<HandsetClient>();
        if (auto error = client.load())
            return error;
        // The manager's answer only feeds the error text; success is judged by whether a holder
        // appears afterwards.
        int result = client.connect();
        session = device.component<HandsetSessions>().holder();
        if (!session)
            return "the manager could not connect the default phone (it answered " + std::to_string(result) + "; 'phone default NAME' makes one)";
    }
    // The operation gets every word after its own name.
    std::vector<std::string> arguments(words.begin() + 2, words.end());
    auto result = session->operation(words[1], arguments);
    // This runs the work the operation started before the script's next line, and it happens even
    // when the operation name turns out to be unknown.
    if (simulator.booted() && device.running())
        device.run_until_idle();
    if (!result)
        return "unknown handset operation '" + words[1] + "' (" + handset_usage + ")";
    return std::nullopt;
}

} // namespace

void add_handset_commands(std::map<std::string, ScriptCommand>& commands, Simulator& simulator)
{
    commands["handset"] = [&simulator](const std::vector<std::string>& words, const std::string&) {
        return handset_command(simulator, words);
    };
}

} // namespace kivo
