// A handset module for the test maker's phones, loaded by the manager as it loads the real ones:
// bound as a driver, it tells what the manager handed it (the phone record and the log context),
// asks the phone for its model through the manager's send callback and hears incoming calls and
// messages. Each step goes to the debug output as "TestHandset: ...".

#include "libraries/phonedriver/PhoneDriver.h"
#include "platform/include/platform.h"

#include <cstring>
#include <string>

namespace {

// The module's state, as a handset module keeps it: one phone at a time.
struct State {
    PhoneInfoRecord* phone = nullptr;
    SendFrameFn send = nullptr;
    int log = 0;
    std::string reply;
};

State& state()
{
    static State instance;
    return instance;
}

void say(const std::string& line)
{
    OutputDebugString(kivo::to_utf16("TestHandset: " + line + "\r\n").c_str());
}

int keep_reply(ReplyMessage reply)
{
    if (reply.type != 0)
        return DRV_UNKNOWN_RESPONSE;
    state().reply = ReplyText(reply);
    return state().reply.ends_with("\r\nOK\r\n") ? DRV_OK : DRV_UNKNOWN;
}

int heard(const char* what, ReplyMessage reply)
{
    std::string text(ReplyText(reply));
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    say(std::string(what) + " " + text);
    return DRV_OK;
}

int incoming_call(ReplyMessage reply)
{
    return heard("incoming call", reply);
}

int incoming_sms(ReplyMessage reply)
{
    return heard("incoming message", reply);
}

int send_at(std::string_view command, std::string_view word)
{
    auto table = MakeAtReplyTable({ word });
    std::string frame = std::string(command) + "\r";
    return state().send(reinterpret_cast<const BYTE*>(frame.data()), static_cast<int>(frame.size()), FRAME_AT, 2, FRAME_FLAG_AT, 0, &table, keep_reply);
}

} // namespace

extern "C" {

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    say(reason == DLL_PROCESS_ATTACH ? "loaded" : "freed");
    return TRUE;
}

int SetConnectparameter(int, PhoneInfoRecord* phone, StatusCallbackFn status, SendFrameFn send, int log, RegisterIncomingFn register_incoming)
{
    state() = { phone, send, log, {} };
    register_incoming(incoming_call, incoming_sms);
    say("log context " + std::string(LogContextModule(log)));
    // The model is native text at byte 1044; the features a byte each.
    say("phone " + kivo::to_utf8(ReadRecordText(phone->model)) + ", feature 17 " + (phone->features[17] ? "yes" : "no")
        + ", feature 19 " + (phone->features[19] ? "yes" : "no"));
    status(0, 1, 2);
    return DRV_OK;
}

int Initialise()
{
    int result = send_at("ATE0", "ATE0");
    say("Initialise = " + std::to_string(result));
    return result;
}

int GetModel(char* buffer)
{
    std::memset(buffer, 0, 260);
    int result = send_at("AT+CGMM", "AT+CGMM");
    if (result != DRV_OK)
        return result;
    // "\r\nMODEL\r\n\r\nOK\r\n": the first line is the model.
    auto& reply = state().reply;
    size_t start = reply.find_first_not_of("\r\n");
    size_t end = reply.find_first_of("\r\n", start);
    std::string model = start == std::string::npos ? std::string() : reply.substr(start, end - start);
    std::memcpy(buffer, model.data(), std::min<size_t>(model.size(), 259));
    return DRV_OK;
}

int Terminate()
{
    say("Terminate");
    state() = {};
    return DRV_OK;
}

} // extern "C"
