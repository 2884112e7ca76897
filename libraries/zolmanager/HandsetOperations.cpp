/*
 * Runs the 'handset' command's operations on the manager's thread. The names at, model and check
 * are handled here; any other name is offered in turn to the Jexa, Sync, Pim, Message and File
 * operation sets, and the first that knows it answers. Each known operation's result and items are
 * then written to the debug output. The at operation gets its reply text back from the send
 * through a thread-local pointer, because the reply handler is a plain function with no context of
 * its own.
 */
#include "libraries/zolmanager/HandsetOperations.h"

#include "libraries/zolmanager/FileOperations.h"
#include "libraries/zolmanager/HandsetModule.h"
#include "libraries/zolmanager/JexaOperations.h"
#include "libraries/zolmanager/ManagerCodes.h"
#include "libraries/zolmanager/MessageOperations.h"
#include "libraries/zolmanager/PimOperations.h"
#include "libraries/zolmanager/ReplyCollector.h"
#include "libraries/zolmanager/SyncOperations.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"

#include <cstring>

namespace kivo {

namespace {

// The reply of the operation under way; the manager's thread runs one operation at a time.
thread_local std::string* t_operation_reply = nullptr;

// Judges an AT reply by its last line, e.g. "...\r\nOK" gives DRV_OK and "+CME ERROR: ..." gives
// DRV_UNKNOWN. A nonzero type is an OBEX response code, since AT replies are handed over with type
// 0.
int keep_operation_reply(ReplyMessage reply)
{
    if (reply.type != 0)
        return DRV_UNKNOWN_RESPONSE;
    auto text = ReplyText(reply);
    // The text is kept before it is judged, so the caller sees the lines even of a failed or
    // unrecognised reply.
    if (t_operation_reply)
        t_operation_reply->assign(text);
    auto lines = ReplyCollector::lines(text);
    if (lines.empty())
        return DRV_UNKNOWN_RESPONSE;
    auto last = lines.back();
    if (last == "OK" || last.substr(0, 7) == "CONNECT" || last == "> ")
        return DRV_OK;
    if (last == "ERROR" || last.substr(0, 10) == "+CME ERROR" || last.substr(0, 10) == "+CMS ERROR")
        return DRV_UNKNOWN;
    return DRV_UNKNOWN_RESPONSE;
}

// Separates the arguments with single spaces, e.g. {"AT+CPBR=1,5"} gives "AT+CPBR=1,5"; no
// arguments give "".
std::string joined(const std::vector<std::string>& arguments)
{
    std::string text;
    for (auto& argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

void report(Device& device, std::string_view name, const std::string& arguments, int result, const std::vector<std::string>& items)
{
    // The line carries both the module's raw result and its manager code, so one line shows both
    // scales.
    device.write_debug(to_utf16("handset: " + std::string(name) + (arguments.empty() ? "" : " " + arguments) + " = " + std::to_string(result) + " ("
        + std::to_string(HandsetModule::manager_code(result)) + ")\r\n"));
    for (auto& item : items)
        device.write_debug(to_utf16("handset: | " + item + "\r\n"));
}

int at(const std::vector<std::string>& arguments, const OperationTarget& target, std::vector<std::string>& items)
{
    std::string command = joined(arguments);
    // The table names the command by its word, up to what it asks or sets.
    std::string word = command.substr(0, command.find_first_of("=?"));
    auto table = MakeAtReplyTable({ word });
    std::string frame = command + "\r";
    std::string reply;
    // The pointer is set only around the send and cleared after it, so no later handler call
    // writes into this local once it is gone.
    t_operation_reply = &reply;
    int result = target.send(reinterpret_cast<const BYTE*>(frame.data()), static_cast<int>(frame.size()), FRAME_AT,
        HandsetOperations::at_timeout_seconds, FRAME_FLAG_AT, 0, &table, keep_operation_reply);
    t_operation_reply = nullptr;
    // The echo is the command itself.
    for (auto line : ReplyCollector::lines(reply)) {
        if (items.empty() && line == command)
            continue;
        items.emplace_back(line);
    }
    return result;
}

int model(const OperationTarget& target, std::vector<std::string>& items)
{
    using GetModel_t = int (*)(char* buffer);
    auto get_model = reinterpret_cast<GetModel_t>(module_export(target, "GetModel"));
    if (!get_model)
        return DRV_NOT_SUPPORTED;
    char buffer[260] = {};
    int result = get_model(buffer);
    // strnlen bounds the item to the buffer even if the module leaves no terminating zero.
    items.emplace_back(buffer, strnlen(buffer, sizeof(buffer)));
    return result;
}

int check(const OperationTarget& target)
{
    using CheckConnectStatus_t = int (*)();
    auto check_status = reinterpret_cast<CheckConnectStatus_t>(module_export(target, "CheckConnectStatus"));
    // module_export has already written the missing-module line when this answers not supported.
    return check_status ? check_status() : DRV_NOT_SUPPORTED;
}

} // namespace

// The module's export of that name; none, with the line that says so, when the module or the
// export is missing.
FARPROC module_export(const OperationTarget& target, const char* name)
{
    FARPROC function = target.module ? target.module->find(name) : nullptr;
    if (!function)
        target.device.write_debug(u"zol: no handset module " + (target.needed_module.empty() ? u"" : target.needed_module + u" ") + u"for " + target.model + u"\r\n");
    return function;
}

std::optional<int> HandsetOperations::run(std::string_view name, const std::vector<std::string>& arguments, const OperationTarget& target)
{
    std::vector<std::string> items;
    int result;
    // A name no set knows returns none before report, so nothing is written for it.
    if (name == "at")
        result = at(arguments, target, items);
    else if (name == "model")
        result = model(target, items);
    else if (name == "check")
        result = check(target);
    else if (auto jexa = JexaOperations::run(name, arguments, target, items))
        result = *jexa;
    // A SyncML plug-in takes the phonebook and calendar operations before the other modules do.
    else if (auto sync = SyncOperations::run(name, arguments, target, items))
        result = *sync;
    else if (auto pim = PimOperations::run(name, arguments, target, items))
        result = *pim;
    else if (auto messages = MessageOperations::run(name, arguments, target, items))
        result = *messages;
    else if (auto file = FileOperations::run(name, arguments, target, items))
        result = *file;
    else
        return std::nullopt;
    report(target.device, name, joined(arguments), result, items);
    return result;
}

} // namespace kivo
