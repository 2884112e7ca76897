#include "libraries/zolmanager/HandsetModule.h"

#include "libraries/zolmanager/ManagerCodes.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"

#include <array>
#include <cstring>

namespace kivo {

namespace {

// Where the device keeps the handset modules.
constexpr std::u16string_view module_folder = u"\\NAND\\App\\BT\\";

struct Maker {
    std::u16string_view maker;
    std::u16string_view module;
};
// The module of each maker whose phones need one; a phone's data may name another.
constexpr std::array<Maker, 3> makers { {
    { u"SHARP", u"Sharp.dll" },
    { u"LG", u"Jexa.dll" },
    { u"KIVOTEST", u"TestHandset.dll" },
} };

struct Kind {
    std::u16string_view module;
    HandsetModule::Binding binding;
    // The exports the binding calls.
    std::array<const char*, 3> exports;
};
// Modules bound otherwise than a driver, which SetConnectparameter, Initialise and Terminate bind.
constexpr std::array<Kind, 3> kinds { {
    { u"Jexa.dll", HandsetModule::Binding::Library, { "LG_JexaInit", nullptr, nullptr } },
    { u"Orbsync.dll", HandsetModule::Binding::Sync, { "Orbsync_GetMobileInfo", "Orbsync_Initialise", "Orbsync_TerminateSession" } },
    { u"Pluvo.dll", HandsetModule::Binding::Sync, { "PLUVO_InitialiseEx", "PLUVO_TerminateSession", nullptr } },
} };
// The Sharp module, which reads the model as it is bound.
constexpr std::u16string_view sharp_module = u"Sharp.dll";
constexpr Kind driver { u"", HandsetModule::Binding::Driver, { "SetConnectparameter", "Initialise", "Terminate" } };

const Kind& kind_of(std::u16string_view module)
{
    for (auto& kind : kinds) {
        if (equals_ignoring_case(kind.module, module))
            return kind;
    }
    return driver;
}

extern "C" {
using SetConnectparameter_t = int (*)(int reserved, PhoneInfoRecord*, StatusCallbackFn, SendFrameFn, int log, RegisterIncomingFn);
using Initialise_t = int (*)();
using Terminate_t = int (*)();
using GetModel_t = int (*)(char* text);
using LG_JexaInit_t = int (*)(StatusCallbackFn);
using Orbsync_GetMobileInfo_t = int (*)(PhoneInfoRecord*);
using Orbsync_Initialise_t = int (*)(const char* phoneLocUri, const char* localName, SendFrameFn, int log, PhoneInfoRecord*);
using PLUVO_InitialiseEx_t = int (*)(PhoneInfoRecord*, const char* phoneLocUri, const char* localName, SendFrameFn, int log);
using TerminateSession_t = int (*)();
}

// The name the SyncML plug-ins give the manager's side of a session.
constexpr const char* sync_local_name = "PC Suite";
constexpr int obex_switch_timeout = 8;

// Binds a SyncML plug-in: the link over to OBEX, then the plug-in initialised on the phone, whose
// LocURI is its IMEI (Orbsync's with "IMEI:" before it; Pluvo puts it there itself).
int bind_sync(const HandsetModule& module, const PhoneData& phone, const ModuleCallbacks& callbacks)
{
    // The SyncML plug-ins never switch the link themselves: the manager takes it over to OBEX first.
    int result = HandsetModule::switch_to_obex(callbacks.send);
    if (result != DRV_OK)
        return result;
    std::string imei = to_utf8(phone.identity.imei);
    if (auto initialise = reinterpret_cast<PLUVO_InitialiseEx_t>(module.find("PLUVO_InitialiseEx")))
        return initialise(callbacks.phone, imei.c_str(), sync_local_name, callbacks.send, callbacks.log);
    reinterpret_cast<Orbsync_GetMobileInfo_t>(module.find("Orbsync_GetMobileInfo"))(callbacks.phone);
    std::string locUri = "IMEI:" + imei;
    return reinterpret_cast<Orbsync_Initialise_t>(module.find("Orbsync_Initialise"))(locUri.c_str(), sync_local_name, callbacks.send,
        callbacks.log, callbacks.phone);
}

} // namespace

int HandsetModule::switch_to_obex(SendFrameFn send)
{
    auto table = MakeAtReplyTable({ "AT+CPROT" });
    static constexpr char line[] = "AT+CPROT=0\r";
    return send(reinterpret_cast<const BYTE*>(line), sizeof(line) - 1, FRAME_AT, obex_switch_timeout, FRAME_FLAG_AT, 0, &table, nullptr);
}

std::u16string HandsetModule::module_for(const PhoneData& phone)
{
    if (!phone.module.empty())
        return phone.module;
    for (auto& maker : makers) {
        if (equals_ignoring_case(maker.maker, phone.identity.maker))
            return std::u16string(maker.module);
    }
    return {};
}

std::unique_ptr<HandsetModule> HandsetModule::load(Device& device, std::u16string_view module, const PhoneData& phone, const ModuleCallbacks& callbacks, int& bound)
{
    bound = DRV_OK;
    auto missing = [&] {
        device.write_debug(u"zol: no handset module " + std::u16string(module) + u" for " + phone.identity.model + u"\r\n");
        return nullptr;
    };
    HMODULE handle = LoadLibrary((std::u16string(module_folder) + std::u16string(module)).c_str());
    if (!handle)
        return missing();
    const Kind& kind = kind_of(module);
    for (const char* name : kind.exports) {
        if (name && !GetProcAddress(handle, name)) {
            FreeLibrary(handle);
            return missing();
        }
    }
    std::unique_ptr<HandsetModule> loaded(new HandsetModule(std::u16string(module), handle, kind.binding));
    switch (kind.binding) {
    case Binding::Driver: {
        auto set = reinterpret_cast<SetConnectparameter_t>(loaded->find("SetConnectparameter"));
        set(0, callbacks.phone, callbacks.status, callbacks.send, callbacks.log, callbacks.register_incoming);
        bound = reinterpret_cast<Initialise_t>(loaded->find("Initialise"))();
        // Sharp learns the model (and so what the handset can do) before anything else is asked.
        auto get_model = equals_ignoring_case(module, sharp_module) ? reinterpret_cast<GetModel_t>(loaded->find("GetModel")) : nullptr;
        if (bound == DRV_OK && get_model) {
            char model[260] = {};
            int result = get_model(model);
            std::u16string name = std::u16string(module.substr(0, module.rfind(u'.')));
            if (result == DRV_OK)
                device.write_debug(u"zol: " + name + u" model " + to_utf16(std::string(model, strnlen(model, sizeof(model)))) + u"\r\n");
            else
                device.write_debug(format_wide(u"zol: %s model not read: %d (%d)\r\n", name.c_str(), result, manager_code(result)));
        }
        break;
    }
    case Binding::Library:
        bound = reinterpret_cast<LG_JexaInit_t>(loaded->find("LG_JexaInit"))(callbacks.status);
        break;
    case Binding::Sync:
        bound = bind_sync(*loaded, phone, callbacks);
        break;
    }
    return loaded;
}

HandsetModule::HandsetModule(std::u16string name, HMODULE module, Binding binding)
    : m_name(std::move(name))
    , m_module(module)
    , m_binding(binding)
{
}

HandsetModule::~HandsetModule()
{
    if (m_binding == Binding::Driver)
        reinterpret_cast<Terminate_t>(find("Terminate"))();
    // A session still open is ended while the link is there: its last answer goes to the phone.
    if (m_binding == Binding::Sync) {
        FARPROC terminate = find("Orbsync_TerminateSession");
        if (!terminate)
            terminate = find("PLUVO_TerminateSession");
        reinterpret_cast<TerminateSession_t>(terminate)();
    }
    FreeLibrary(m_module);
}

FARPROC HandsetModule::find(const char* export_name) const
{
    return GetProcAddress(m_module, export_name);
}

int HandsetModule::manager_code(DriverResult result)
{
    switch (result) {
    case DRV_OK:
    case DRV_EMPTY:    // no more entries: what came is the answer
    case DRV_CANCELED: // the caller asked to stop
        return MANAGER_OK;
    case DRV_TIMEOUT:
        return MANAGER_TIMEOUT;
    case DRV_DEVICE_BUSY:
    case DRV_LINK_BUSY:
        return ZOL_BUSY;
    case DRV_NOT_SUPPORTED:
    case DRV_NOT_IMPLEMENTED:
        return ZOL_NOT_SUPPORTED;
    case DRV_NOT_FOUND:
        return ZOL_NO_SUCH_FILE;
    case DRV_WRITE_ERROR:
    case DRV_CANT_OPEN_FILE:
        return MANAGER_COPY_FAILED;
    case DRV_INVALID_LOCATION:
    case DRV_FULL:
    case DRV_BAD_ARGUMENT:
    case DRV_FILE_EXISTS:
        return ZOL_REQUEST_REFUSED;
    default:
        return ZOL_HANDSET_ERROR;
    }
}

} // namespace kivo
