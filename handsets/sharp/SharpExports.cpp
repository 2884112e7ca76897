// The plug-in's exports. Device, call and message work goes to ATgen and Edgekit with the
// manager's send callback and log context; the AT-only exports refuse while the link is in OBEX
// mode, since the phone would take their commands for OBEX data.

#include "handsets/sharp/CSharpApp.h"
#include "handsets/sharp/Sharp.h"
#include "handsets/sharp/SharpModels.h"
#include "libraries/zolcommon/ZolCommon.h"

#include <cstring>
#include <string>

namespace {

// Size of the text buffers used by the model exports. GetModel clears this many bytes of the
// caller's buffer, so the caller must pass at least this much room.
constexpr int kModelRoom = 260;
// Milliseconds that CheckConnectStatus sleeps before each AT probe.
constexpr DWORD kWaitBeforeCheck = 2000;

// Runs an export's work with the process's application object. While the process lets the plug-in
// go its state is gone, and nothing is done.
template<typename Work>
int WithApp(Work work)
{
    // A null from Find answers DRV_NOT_SUPPORTED for every export that goes through here.
    CSharpApp* app = CSharpApp::Find();
    return app ? work(*app) : DRV_NOT_SUPPORTED;
}

// A non-zero m_bObexLink means the serial link is in OBEX mode; the AT-only exports then answer
// DRV_LINK_BUSY and send nothing.
bool LinkBusy(const CSharpApp& app)
{
    return app.m_bObexLink != 0;
}

} // namespace

// Only stores the manager's phone record, callbacks and log context, and sends nothing to the
// phone. It has to come before Initialise, which hands these to the libraries.
int SetConnectparameter(int reserved, PhoneInfoRecord* phone, StatusCallbackFn status, SendFrameFn send, int log,
    RegisterIncomingFn registerIncoming)
{
    return WithApp([&](CSharpApp& app) {
        app.m_nReserved = reserved;
        app.m_pPhone = phone;
        app.m_pfnStatus = status;
        app.m_pfnSend = send;
        app.m_nLog = log;
        // A new connection may be another handset of the same identity: its device information is
        // read again rather than taken from the last phone.
        CSharpApp::ClearFlag(app.m_bModelKnown);
        // registerIncoming is optional; when given, it receives ATgen's handlers for incoming
        // calls and messages.
        if (registerIncoming)
            registerIncoming(ATGEN_ReplyIncomingCall, ATGEN_ReplyIncomingSMS);
        return DRV_OK;
    });
}

int Initialise()
{
    return WithApp([&](CSharpApp& app) {
        // The status callback is called here only when the phone record lacks feature 17 and a
        // callback was given.
        if (!IsPhoneFeatureAvailable(app.m_pPhone, 17) && app.m_pfnStatus)
            app.m_pfnStatus(0, 1, 2);
        // The link starts in AT mode. OBEX and the Sharp AT layer are set up before ATgen, and
        // only ATgen's result is returned; incoming reports are enabled whatever that result is.
        CSharpApp::ClearFlag(app.m_bObexLink);
        SHARPOBEX_Initialise(0, app.m_nLog);
        SHARPAT_Initialise(app.m_pPhone, app.m_pfnStatus, app.m_pfnSend, app.m_nLog);
        int result = ATGEN_Initialise(app.m_pPhone, app.m_pfnStatus, app.m_pfnSend, app.m_nLog);
        ATGEN_EnableIncomingCall(1, app.m_pfnSend, app.m_nLog);
        ATGEN_EnableIncomingSMS(1, app.m_pfnSend, app.m_nLog);
        return result;
    });
}

int Terminate()
{
    return WithApp([&](CSharpApp& app) {
        // The capabilities are cleared so the next GetModel fills them for whichever phone
        // connects next.
        app.m_capabilities.clear();
        // The OBEX disconnect is sent only while in OBEX mode; the AT side is always terminated,
        // and its result is returned.
        if (app.m_bObexLink)
            SHARPOBEX_Disconnect(0, app.m_pfnSend, app.m_nLog);
        return ATGEN_Terminate(app.m_pfnSend, app.m_nLog);
    });
}

int CheckConnectStatus()
{
    return WithApp([&](CSharpApp& app) {
        char text[kModelRoom] = {};
        if (app.m_bObexLink) {
            // A transfer on another thread holds the link: it is alive.
            if (app.m_bTransfer)
                return DRV_OK;
            // The switch has to come first, because GetIMEI refuses with DRV_LINK_BUSY while in
            // OBEX mode.
            app.SwitchToAt();
            return GetIMEI(text);
        }
        Sleep(kWaitBeforeCheck);
        // m_bProbeImei flips on each call. Starting from false, the first call queries activity,
        // the second reads the IMEI and the third queries activity again.
        bool imei = app.m_bProbeImei;
        app.m_bProbeImei = !imei;
        if (imei)
            return GetIMEI(text);
        PhoneActivityRecord activity {};
        return ATGEN_GetPhoneActivityStatus(&activity, app.m_pfnSend, app.m_nLog);
    });
}

int GetManufacturer(char* text)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return ATGEN_GetManufacturer(text, app.m_pfnSend, app.m_nLog);
    });
}

// Reads the identity string over AT and picks the model name by its kind. The name is copied into
// text, stored wide in the phone record, and used to fill the capabilities that the OBEX exports
// check.
int GetModel(char* text)
{
    std::memset(text, 0, kModelRoom);
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        char identity[kModelRoom] = {};
        int result = ATGEN_GetModel2(identity, app.m_pfnSend, app.m_nLog);
        if (result != DRV_OK)
            return result;
        std::string name;
        switch (SharpIdentityOf(identity)) {
        case SharpIdentity::DeviceInformation: {
            // After one device-information read per connection, the name kept in the phone record
            // is reused instead of read again; SetConnectparameter clears this flag.
            if (app.m_bModelKnown) {
                char known[kModelRoom] = {};
                DecodeWide(known, kModelRoom, app.m_pPhone->model);
                // If the stored name is empty, the caller's text stays zeroed, but the
                // capabilities are still filled from that empty name.
                if (known[0])
                    std::strcpy(text, known);
                app.FillCapabilities(known);
                return DRV_OK;
            }
            char decoded[ZOL_MODEL_BYTES] = {};
            // The flag is set only after a successful read, so a failed read is tried again on the
            // next call.
            result = app.ReadDeviceInformation(decoded);
            if (result != DRV_OK)
                return result;
            CSharpApp::SetFlag(app.m_bModelKnown);
            name = SharpModelFromDeviceInformation(decoded);
            break;
        }
        case SharpIdentity::Gxt300:
            name = "GXT300";
            break;
        case SharpIdentity::Gx31:
            name = "GX31";
            break;
        case SharpIdentity::Generic: {
            char generic[kModelRoom] = {};
            result = ATGEN_GetModel(generic, app.m_pfnSend, app.m_nLog);
            if (result != DRV_OK)
                return result;
            name = generic;
            break;
        }
        }
        // The name is cut to leave room for the terminator; a 300-character name keeps 259
        // characters plus the zero.
        name.resize(std::min<size_t>(name.size(), kModelRoom - 1));
        std::memcpy(text, name.c_str(), name.size() + 1);
        // This stored copy is what the model-known path above decodes on later calls.
        EncodeWide(app.m_pPhone->model, PHONE_INFO_TEXT_CHARS, name.c_str());
        app.FillCapabilities(name);
        return DRV_OK;
    });
}

int GetFirmware(char* text)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return ATGEN_GetFirmware(text, app.m_pfnSend, app.m_nLog);
    });
}

int GetIMEI(char* text)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return ATGEN_GetIMEI(text, app.m_pfnSend, app.m_nLog);
    });
}

int GetPhoneDateTime(PhoneDateTime* date)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return ATGEN_GetDateTime(date, app.m_pfnSend, app.m_nLog);
    });
}

int SetPhoneDateTime(PhoneDateTime* date)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return ATGEN_SetDateTime(date, app.m_pfnSend, app.m_nLog);
    });
}

int PhoneReset(int hard)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return ATGEN_Reset(hard, app.m_pfnSend, app.m_nLog);
    });
}

int GetNetworkInfo(NetworkInfoRecord* network)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return ATGEN_GetNetworkInfo(network, app.m_pfnSend, app.m_nLog);
    });
}

int GetSignalQuality(SignalQualityRecord* signal)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return ATGEN_GetSignalQuality(signal, app.m_pfnSend, app.m_nLog);
    });
}

int GetBatteryCharge(BatteryChargeRecord* battery)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return ATGEN_GetBatteryCharge(battery, app.m_pfnSend, app.m_nLog);
    });
}

// Only ATgen's incoming setting changes, and nothing is sent, yet the export still refuses in OBEX
// mode like the other device exports.
int SetIncomingCallBack(int calls, int messages, int reserved)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return ATGEN_SetIncomingCallBack(calls, messages, reserved);
    });
}

// These answers don't touch the application object, so they come back even when Find would return
// null.
int CheckSIMCard()
{
    return DRV_NOT_IMPLEMENTED;
}

int GetPhoneBitmap()
{
    return DRV_NOT_SUPPORTED;
}

int DialVoice(const char* number)
{
    return WithApp([&](CSharpApp& app) {
        return ATGEN_DialVoice(number, app.m_pfnSend, app.m_nLog);
    });
}

int DialDTMF(const char* tones)
{
    return WithApp([&](CSharpApp& app) {
        return ATGEN_DialDTMF(tones, app.m_pfnSend, app.m_nLog);
    });
}

int MemoryDial(int location)
{
    return WithApp([&](CSharpApp& app) {
        return ATGEN_MemoryDial(location, app.m_pfnSend, app.m_nLog);
    });
}

int CallWaiting(int enable)
{
    return WithApp([&](CSharpApp& app) {
        return ATGEN_CallWaiting(enable, app.m_pfnSend, app.m_nLog);
    });
}

int CancelCall(int)
{
    return WithApp([&](CSharpApp& app) {
        return ATGEN_CancelCall(app.m_pfnSend, app.m_nLog);
    });
}

int AnswerCall(int)
{
    return WithApp([&](CSharpApp& app) {
        return ATGEN_AnswerCall(app.m_pfnSend, app.m_nLog);
    });
}

int ReDial(int)
{
    return WithApp([&](CSharpApp& app) {
        return ATGEN_ReDial(app.m_pfnSend, app.m_nLog);
    });
}

int QueryCurrentCall(int* count, int* state, int* direction, char* number)
{
    return WithApp([&](CSharpApp& app) {
        return ATGEN_QueryCurrentCall(count, state, direction, number, app.m_pfnSend, app.m_nLog);
    });
}

int GetSMSStatus(SmsStatusRecord* status)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return SHARPAT_GetSMSStatus(status, app.m_pfnSend, app.m_nLog);
    });
}

int GetSMSMessage(SmsRecord* sms)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return SHARPAT_GetSMS(app.m_pPhone, sms, 0, app.m_pfnSend, app.m_nLog);
    });
}

int GetNextSMSMessage(SmsRecord* sms, int start)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        int result = SHARPAT_GetNextSMS(app.m_pPhone, sms, start, app.m_pfnSend, app.m_nLog);
        // DRV_EMPTY from SHARPAT_GetNextSMS is answered as DRV_OK; every other result passes
        // through.
        return result == DRV_EMPTY ? DRV_OK : result;
    });
}

int SetSMS(SmsRecord*)
{
    return DRV_NOT_SUPPORTED;
}

int AddSMS(SmsRecord* sms)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return SHARPAT_AddSMS(app.m_pPhone, sms, app.m_pfnStatus, app.m_pfnSend, app.m_nLog);
    });
}

int DeleteSMSMessage(SmsRecord* sms)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return SHARPAT_DeleteSMS(app.m_pPhone, sms, app.m_pfnSend, app.m_nLog);
    });
}

int SendSMSMessage(SmsRecord* sms)
{
    return WithApp([&](CSharpApp& app) {
        if (LinkBusy(app))
            return DRV_LINK_BUSY;
        return SHARPAT_SendSMS(sms, app.m_pfnStatus, app.m_pfnSend, app.m_nLog);
    });
}

// Synchronisation is never started: started is set to 0 when given, and the call still succeeds.
int InitSyncPIM(int, int, int, int, int, BYTE* started)
{
    if (started)
        *started = 0;
    return DRV_OK;
}

int SyncGetNexUpdateToDoData()
{
    return DRV_NOT_SUPPORTED;
}

int SyncGetNexUpdateCalendarData()
{
    return DRV_NOT_SUPPORTED;
}

int SyncGetNextUpdatePhonbookData()
{
    return DRV_NOT_SUPPORTED;
}

int TerminateSyncPIM()
{
    return DRV_OK;
}

// Each store that is given gets count -1; null stores are skipped.
int InitSyncGetData(StoreInfoRecord* first, StoreInfoRecord* second, StoreInfoRecord* third, StoreInfoRecord* fourth, StoreInfoRecord* fifth)
{
    for (StoreInfoRecord* store : { first, second, third, fourth, fifth }) {
        if (store)
            store->count = -1;
    }
    return DRV_OK;
}

// Like the other common file exports, this answers without looking at the application object.
int GetNextFileFolder()
{
    return DRV_NOT_IMPLEMENTED;
}

int GetFilePart()
{
    return DRV_NOT_IMPLEMENTED;
}

int AddFilePart()
{
    return DRV_NOT_IMPLEMENTED;
}

int GetFileSystemStatus()
{
    return DRV_NOT_IMPLEMENTED;
}

int DeleteFilePart()
{
    return DRV_NOT_IMPLEMENTED;
}

int AddFolder()
{
    return DRV_NOT_IMPLEMENTED;
}

int SetFilesLocations()
{
    return DRV_NOT_IMPLEMENTED;
}

int GetObjectSubList()
{
    return DRV_NOT_IMPLEMENTED;
}

// Every DLL notification is passed to AfxDllMain for CSharpApp, the type whose object WithApp
// looks up.
extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    return AfxDllMain<CSharpApp>(instance, reason);
}
