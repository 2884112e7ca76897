// The exported entries of ZolManagerU.dll. Each entry is recorded with its arguments and result
// (ZolRecord), passes the failure knobs, then acts on the simulated phones through their device's
// side with the calling process's manager state.

#include "platform/include/platform.h"

#include "libraries/atgen/ATgen.h"
#include "libraries/zolmanager/DeviceFiles.h"
#include "libraries/zolmanager/JexaLink.h"
#include "libraries/zolmanager/LinkFiles.h"
#include "libraries/zolmanager/LinkMessages.h"
#include "libraries/zolmanager/ManagerCodes.h"
#include "libraries/zolmanager/ManagerReads.h"
#include "libraries/zolmanager/ManagerState.h"
#include "libraries/zolmanager/MobileSettings.h"
#include "libraries/zolmanager/ModuleFiles.h"
#include "libraries/zolmanager/ModuleRecords.h"
#include "libraries/zolmanager/PhonebookCards.h"
#include "libraries/zolmanager/PhonebookLink.h"
#include "libraries/zolmanager/SyncItemRecords.h"
#include "libraries/zolmanager/ZolRecord.h"
#include "platform/bluetooth/BluetoothPeers.h"
#include "platform/include/kernel/ProcessLocal.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/HostMutex.h"
#include "platform/kernel/Process.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

using namespace kivo;

namespace {

// The state of each process the library is attached to.
struct Managers {
    // The lock guards only the map: state_of_caller and detach hold it just long enough to find or
    // take out a state, and no entry's body runs under it.
    HostMutex lock { LockRank::ZolManagers };
    // Keyed by process; an entry is added on DLL_PROCESS_ATTACH and removed by detach. Shared
    // ownership lets an entry that is running keep its state after detach has taken it out of the
    // map.
    std::map<const Process*, std::shared_ptr<ManagerState>> states;
};

Managers& managers()
{
    // A function-local static is built on the first call, so DllMain and the entries reach one map
    // whichever of them runs first.
    static Managers instance;
    return instance;
}

std::shared_ptr<ManagerState> state_of_caller()
{
    auto& all = managers();
    std::lock_guard guard(all.lock);
    // A process that has no state here gets null, and run_entry answers ZOL_NOT_ATTACHED.
    auto it = all.states.find(&Process::current());
    return it == all.states.end() ? nullptr : it->second;
}

// Runs an entry: recorded, then the knobs, then the body with the caller's state.
template<typename Body>
int run_entry(const char* name, std::string arguments, Body&& body)
{
    // Each call gets a ticket first, so a knob's answer and a missing state are recorded with
    // their results too.
    auto& calls = record();
    auto ticket = calls.begin_call(name, std::move(arguments));
    // A failure knob set for this name gives a code that is returned at once, without the state;
    // only this path passes true as end_call's third argument.
    if (auto code = calls.before_entry(name)) {
        calls.end_call(ticket, *code, true);
        return *code;
    }
    auto state = state_of_caller();
    if (!state) {
        calls.end_call(ticket, ZOL_NOT_ATTACHED);
        return ZOL_NOT_ATTACHED;
    }
    // entered and left bracket the body, and left comes after end_call, so the result is recorded
    // before the state counts the entry as finished.
    state->entered();
    int result = body(*state);
    calls.end_call(ticket, result);
    state->left();
    return result;
}

// Goes through run_entry like every other entry, so a knob's code or ZOL_NOT_ATTACHED comes before
// ZOL_ENTRY_NOT_SUPPORTED.
int not_offered(const char* name)
{
    return run_entry(name, "", [name](ManagerState& state) {
        state.device().write_debug(u"zol: " + to_utf16(name) + u" is not supported\r\n");
        return ZOL_ENTRY_NOT_SUPPORTED;
    });
}

// A program's text, read no further than the limit: a longer one is refused as too long by the
// phones rather than read past its end.
std::u16string_view bounded_text(const WCHAR* text)
{
    // Counts up to the first zero or 1024 units, whichever comes first; a 2000-unit text gives a
    // view of its first 1024 units, with no terminator in the view.
    size_t length = 0;
    while (length < 1024 && text[length])
        ++length;
    return { text, length };
}

// Arguments as the record shows them.
std::string text_argument(const WCHAR* text)
{
    // A null text shows as "null", so the record tells a missing text from an empty one.
    return text ? to_utf8(bounded_text(text)) : "null";
}

std::string pointer_argument(const void* pointer, const char* what = "out")
{
    return pointer ? what : "null";
}

PhoneAddress address_of(int low, int high)
{
    // Only the low 16 bits of high are kept, placed above the 32 bits of low, which makes a 48-bit
    // address: low 0x12345678 with high 0x0001ABCD gives 0xABCD12345678. Casting low to uint32_t
    // first keeps a negative low from spreading sign bits into the top half.
    return (static_cast<uint64_t>(static_cast<uint32_t>(high) & 0xFFFF) << 32) | static_cast<uint32_t>(low);
}

std::string address_argument(int low, int high)
{
    return address_text(address_of(low, high));
}

// PhoneExists and BadValue share ZOL_BAD_VALUE, and a value that none of the cases names also
// falls through to ZOL_BAD_VALUE.
int code_of(PhoneError error)
{
    switch (error) {
    case PhoneError::None:
        return MANAGER_OK;
    case PhoneError::RadioOff:
        return ZOL_RADIO_OFF;
    case PhoneError::UnknownPhone:
        return ZOL_UNKNOWN_PHONE;
    case PhoneError::PhoneExists:
    case PhoneError::BadValue:
        return ZOL_BAD_VALUE;
    case PhoneError::OutOfRange:
        return ZOL_OUT_OF_RANGE;
    case PhoneError::NotPaired:
        return ZOL_NOT_PAIRED;
    case PhoneError::WrongPin:
        return ZOL_WRONG_PIN;
    case PhoneError::NotConnected:
        return MANAGER_NOT_CONNECTED;
    case PhoneError::Busy:
        return ZOL_BUSY;
    case PhoneError::NoCall:
        return ZOL_NO_CALL;
    case PhoneError::NotSupported:
        return ZOL_NOT_SUPPORTED;
    case PhoneError::NoNumber:
        return ZOL_NOTHING_TO_REDIAL;
    case PhoneError::MemoryFull:
        return ZOL_REQUEST_REFUSED;
    }
    return ZOL_BAD_VALUE;
}

// Where a Pluvo plug-in reads the item number of a message to delete in the manager's record.
constexpr size_t pluvo_item_number_offset = 560;

// The default phone, kept in the registry.
constexpr const WCHAR* settings_key = u"Software\\ZOLSOFT\\ZolManager";
constexpr const WCHAR* default_phone_value = u"DefaultPhone";

std::optional<PhoneAddress> default_phone()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, settings_key, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    WCHAR text[16] = {};
    // The buffer starts zeroed and the size given leaves out its last unit, so the text stays
    // terminated even when the value fills the space; at most 15 units are read.
    DWORD size = sizeof(text) - sizeof(WCHAR);
    DWORD type = 0;
    LONG read = RegQueryValueEx(key, default_phone_value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    // A missing key, a missing value or one that is not REG_SZ means no default phone; otherwise
    // the answer is whatever parse_address makes of the text.
    if (read != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    return parse_address(to_utf8(ReadRecordText(text)));
}

// Sets or clears the default phone and flushes the registry, so that a choice made survives a power
// cut; false when the registry refused it or could not be written.
bool set_default_phone(std::optional<PhoneAddress> address)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    // RegCreateKeyEx opens the key or creates it, so a device's first choice still has a place to
    // be written.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, settings_key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS)
        return false;
    LONG done;
    if (address) {
        std::u16string text = to_utf16(address_text(*address));
        // The size is in bytes and counts the terminating zero: (text.size() + 1) * sizeof(WCHAR).
        done = RegSetValueEx(key, default_phone_value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
            static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    } else {
        done = RegDeleteValue(key, default_phone_value);
        // Clearing a default that was never set counts as done.
        if (done == ERROR_FILE_NOT_FOUND)
            done = ERROR_SUCCESS;
    }
    // The flush runs only after a write that worked, and a failed flush fails the whole change.
    if (done == ERROR_SUCCESS)
        done = RegFlushKey(key);
    RegCloseKey(key);
    return done == ERROR_SUCCESS;
}

// Makes `address` the default phone; when that fails the one before is put back, so that a refused
// choice is neither kept in the tree nor written with a later flush.
bool change_default_phone(std::optional<PhoneAddress> address, std::optional<PhoneAddress> before)
{
    if (set_default_phone(address))
        return true;
    // The restore's own result is not checked; the false answer stands either way.
    set_default_phone(before);
    return false;
}

std::u16string settings_file(ManagerState& state)
{
    WCHAR path[MAX_PATH] = {};
    GetModuleFileName(state.module(), path, MAX_PATH);
    std::u16string library(path);
    // The path is kept up to its last backslash, so the file sits beside the library's module; a
    // path with no backslash gives npos, npos + 1 wraps to 0, and the file name stands alone.
    return library.substr(0, library.find_last_of(u'\\') + 1) + u"mobile_setting.ini";
}

// The callbacks the manager hands the handset modules of a process; each reaches the calling
// process's state.
int send_frame(const BYTE* data, int length, int type, int timeout, int flag, int, const ReplyTable* table, ReplyHandlerFn handler)
{
    auto state = state_of_caller();
    // A process without a state gets DRV_TIMEOUT for the frame, as though the phone never
    // answered.
    return state ? state->link().send(data, length, type, timeout, flag, table, handler) : DRV_TIMEOUT;
}

int register_incoming(ReplyHandlerFn call, ReplyHandlerFn sms)
{
    if (auto state = state_of_caller())
        state->link().register_incoming(call, sms);
    // Answers 1 whether or not the process has a state to register with.
    return 1;
}

void module_status(int first, int second, int third)
{
    // The three values are only written to the current device's debug output.
    Device::current().write_debug(format_wide(u"zol: handset status %d, %d, %d\r\n", first, second, third));
}

// Stops a process's state as the process lets go of the library.
void detach(Process& process)
{
    auto& all = managers();
    std::shared_ptr<ManagerState> state;
    {
        // The state leaves the map under the lock, and stop runs only after the lock is released,
        // so other processes' entries can still find their states while it stops.
        std::lock_guard guard(all.lock);
        if (auto it = all.states.find(&process); it != all.states.end()) {
            state = std::move(it->second);
            all.states.erase(it);
        }
    }
    if (state)
        state->stop();
}

// The device's system process never lets go of the library before the device goes, so its state
// stops when the device releases the process's state, while the phones it hears are still there.
struct ProcessHold {
    // Set on attach. It is still null when attach failed, and then the destructor does nothing.
    Process* process = nullptr;
    ~ProcessHold()
    {
        if (process)
            detach(*process);
    }
};
// One hold per process. Its destructor and DLL_PROCESS_DETACH can both call detach, and a second
// detach finds nothing in the map and does nothing.
ProcessLocal<ProcessHold> process_hold;

// A stop between the two writes of a choice of default phone leaves the settings file naming the
// phone chosen before, whose identity the phone link would stamp on the new
// phone's files: the registry's phone is the choice, and the file is brought in line before the
// phone link reads it.
void settle_settings_file(ManagerState& state)
{
    // There is nothing to settle without a registry choice, or when that phone is unknown to the
    // phones or not paired.
    auto address = default_phone();
    if (!address)
        return;
    auto phone = state.phones().phone(*address);
    auto path = settings_file(state);
    if (!phone || !phone->paired)
        return;
    // Only a file that names another phone is such a leftover; one without an IMEI (written by
    // hand, or before any phone was chosen) stays as it is.
    auto imei = mobile_settings_imei(path);
    // The registry names phone B with IMEI X while the file names IMEI Y: the file is rewritten
    // with B's identity. A file naming X, naming no IMEI or an empty one stays as it is.
    if (!imei || imei->empty() || *imei == to_utf8(phone->identity.imei))
        return;
    // A failed write is only reported in the debug output; ZOL_ManagerInitial still answers
    // MANAGER_OK.
    if (!write_mobile_settings(path, phone->identity))
        state.device().write_debug(u"zol: mobile_setting.ini does not name the default phone and could not be written\r\n");
}

} // namespace

extern "C" {

BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    auto& all = managers();
    Process& process = Process::current();
    if (reason == DLL_PROCESS_ATTACH) {
        // The handset callbacks are the plain functions above, and each finds the state again
        // through the calling process.
        auto state = std::make_shared<ManagerState>(Device::current(), process, instance, HandsetCallbacks { send_frame, register_incoming, module_status });
        // A state that fails to start refuses the attach with FALSE, and nothing is kept in the
        // map or the hold.
        if (!state->start())
            return FALSE;
        process_hold->process = &process;
        std::lock_guard guard(all.lock);
        all.states[&process] = std::move(state);
        return TRUE;
    }
    // Any other reason, such as a thread attaching or leaving, answers TRUE and does nothing.
    if (reason == DLL_PROCESS_DETACH)
        detach(process);
    return TRUE;
}

int ZOL_ManagerInitial(ZolStartFn start)
{
    return run_entry("ZOL_ManagerInitial", pointer_argument(reinterpret_cast<void*>(start), "callback"), [&](ManagerState& state) {
        // The file is settled before the start callback is set, so that what the phone link reads
        // names the registry's phone.
        settle_settings_file(state);
        state.set_start_callback(start);
        return MANAGER_OK;
    });
}

int ZOL_ManagerClose()
{
    return run_entry("ZOL_ManagerClose", "", [](ManagerState& state) {
        // Close clears the callbacks and stops an inquiry, but a connection, the radio and the
        // default phone stay as they are.
        state.set_connect_callback(nullptr);
        state.set_frame_callbacks(nullptr, nullptr);
        state.stop_inquiry();
        return MANAGER_OK;
    });
}

int ZOL_GPRSConnection()
{
    return run_entry("ZOL_GPRSConnection", "", [](ManagerState& state) {
        if (!state.phones().connected_phone())
            return MANAGER_NOT_CONNECTED;
        // Dial-up time is spent only after a connected phone is found, and open_dial_up's error is
        // mapped by code_of.
        Sleep(ZOL_DIAL_UP_MS);
        return code_of(state.phones().open_dial_up());
    });
}

int ZOL_GPRSDisconnection()
{
    return run_entry("ZOL_GPRSDisconnection", "", [](ManagerState& state) {
        // Any error from close_dial_up answers ZOL_NO_DIAL_UP.
        return state.phones().close_dial_up() == PhoneError::None ? MANAGER_OK : ZOL_NO_DIAL_UP;
    });
}

int ZOL_DeviceInitial()
{
    // Bringing the stack up switches the radio on, as the device's Bluetooth card does at start.
    return run_entry("ZOL_DeviceInitial", "", [](ManagerState& state) {
        state.phones().set_radio_power(true);
        return MANAGER_OK;
    });
}

int ZOL_DeviceClose()
{
    return run_entry("ZOL_DeviceClose", "", [](ManagerState& state) {
        // The inquiry stops, then the state hears of the disconnection, then the phones
        // disconnect: the same order as ZOL_DisconnectMobile, with the inquiry stopped first.
        state.stop_inquiry();
        state.disconnected();
        state.phones().disconnect();
        return MANAGER_OK;
    });
}

int ZOL_DeviceInquiry(InquiryFn callback)
{
    return run_entry("ZOL_DeviceInquiry", pointer_argument(reinterpret_cast<void*>(callback), "callback"), [&](ManagerState& state) {
        // A null callback is checked before the radio, so with both wrong the answer is
        // ZOL_BAD_ARGUMENT.
        if (!callback)
            return ZOL_BAD_ARGUMENT;
        if (!state.phones().radio_power())
            return ZOL_RADIO_OFF;
        state.start_inquiry(callback);
        return MANAGER_OK;
    });
}

int ZOL_DeviceInquiryStop()
{
    return run_entry("ZOL_DeviceInquiryStop", "", [](ManagerState& state) {
        state.stop_inquiry();
        return MANAGER_OK;
    });
}

int ZOL_DevicePair(int address_low, int address_high, const WCHAR* pin, BYTE* out)
{
    std::string arguments = address_argument(address_low, address_high) + ", " + text_argument(pin) + ", " + pointer_argument(out);
    return run_entry("ZOL_DevicePair", std::move(arguments), [&](ManagerState& state) {
        if (!pin)
            return ZOL_BAD_ARGUMENT;
        // The pairing time is spent even when the pairing then fails. out is written only on
        // success and only when given, so a null out does not stop the pairing.
        Sleep(ZOL_PAIR_MS);
        int result = code_of(state.phones().pair_with_pin(address_of(address_low, address_high), bounded_text(pin)));
        if (out && result == MANAGER_OK)
            *out = 1;
        return result;
    });
}

int ZOL_ActivateMobile(int address_low, int address_high)
{
    return run_entry("ZOL_ActivateMobile", address_argument(address_low, address_high), [&](ManagerState& state) {
        PhoneAddress address = address_of(address_low, address_high);
        auto phone = state.phones().phone(address);
        if (!phone)
            return ZOL_UNKNOWN_PHONE;
        if (!phone->paired)
            return ZOL_NOT_PAIRED;
        // The registry's default phone is the choice, flushed first; the settings file, which the
        // phone link takes the phone's identity from, follows it. A failure of either puts the old
        // choice back; a stop between the two is settled at the manager's next start.
        auto before = default_phone();
        if (!change_default_phone(address, before))
            return ZOL_SETTINGS_NOT_WRITTEN;
        if (!write_mobile_settings(settings_file(state), phone->identity)) {
            // With no earlier choice, before is empty, and restoring it deletes the registry
            // value.
            set_default_phone(before);
            return ZOL_SETTINGS_NOT_WRITTEN;
        }
        return MANAGER_OK;
    });
}

int ZOL_DeleteDefaultPhone(int address_low, int address_high)
{
    return run_entry("ZOL_DeleteDefaultPhone", address_argument(address_low, address_high), [&](ManagerState& state) {
        PhoneAddress address = address_of(address_low, address_high);
        // The registry is touched only when this address is the default. If clearing it fails, the
        // address is put back and the call returns before any disconnect.
        if (default_phone() == address && !change_default_phone(std::nullopt, address))
            return ZOL_SETTINGS_NOT_WRITTEN;
        // A connected phone is disconnected and any other is handed to forget_lost_phone. The
        // answer is MANAGER_OK either way, even for an address no phone has.
        if (state.phones().connected_phone() == address) {
            state.disconnected();
            state.phones().disconnect();
        } else {
            state.forget_lost_phone(address);
        }
        return MANAGER_OK;
    });
}

int ZOL_GetContactsEx(const char* storage, BYTE** entries, int* count, ManagerProgressFn progress)
{
    // Reads at most 8 bytes of storage for the record, so the argument needs no terminator.
    std::string arguments = (storage ? std::string(storage, strnlen(storage, 8)) : std::string("null")) + ", " + pointer_argument(entries) + ", " + pointer_argument(count)
        + ", " + pointer_argument(reinterpret_cast<void*>(progress), "callback");
    return run_entry("ZOL_GetContactsEx", std::move(arguments), [&](ManagerState& state) {
        if (!storage || !entries || !count)
            return ZOL_BAD_ARGUMENT;
        *entries = nullptr;
        *count = 0;
        // Only the first three bytes count: "MT" or a call list that parse_call_list accepts;
        // "MTX" is neither and gets ZOL_BAD_ARGUMENT.
        std::string_view asked(storage, strnlen(storage, 3));
        auto list = parse_call_list(asked);
        if (asked != "MT" && !list)
            return ZOL_BAD_ARGUMENT;
        PhoneData phone;
        // The function the phone must support follows the request: CallLog for a call list,
        // Phonebook for "MT".
        if (int found = connected_phone(state, list ? PhoneFunction::CallLog : PhoneFunction::Phonebook, phone); found != MANAGER_OK)
            return found;
        // A SyncML handset's phonebook comes through its plug-in; its call lists over the link (below).
        if (!list) {
            // An empty optional means the phone is not served this way, and the read goes on
            // below.
            if (auto read = sync_contacts(state, phone.identity.address, progress, entries, count))
                return *read;
        }
        // An LG phone's character set is settled first; its records then come through ATgen in it.
        auto lg = state.with_jexa([&](const HandsetModule& module, SendFrameFn send, const std::string& word) {
            // lg holds a value whenever the phone goes through Jexa, whatever set_charset
            // answered, and that alone picks the ATgen source below.
            return JexaLink::set_charset(state.device(), module, send, word);
        });
        // A phone with a handset module is read through it: "MT" is phone then SIM memory.
        int kind = list ? ZOL_PROGRESS_CALL_LIST : ZOL_PROGRESS_CONTACTS;
        // A call list comes from its one memory; the phonebook comes from memory 1, then memory 2.
        std::vector<int> memories = list ? std::vector<int> { memory_type_of(*list) } : std::vector<int> { 1, 2 };
        if (auto read = read_contacts(lg ? atgen_source(state) : module_source(state), memories, kind, progress, entries, count))
            return *read;
        // Any other phone the manager reads itself, over the link.
        return link_contacts(state, phone, list, kind, progress, entries, count);
    });
}

int ZOL_ReleaseMemory(void* buffer)
{
    return run_entry("ZOL_ReleaseMemory", pointer_argument(buffer, "buffer"), [&](ManagerState&) {
        // A null buffer counts as released.
        if (!buffer)
            return MANAGER_OK;
        // Only a buffer the record lists as handed out is freed, so LocalFree never gets a pointer
        // this library did not give.
        if (!record().release(buffer))
            return ZOL_UNKNOWN_BUFFER;
        LocalFree(buffer);
        return MANAGER_OK;
    });
}

int ZOL_GetSMSs(SmsRecord** records, int* count, void* extra, ManagerProgressFn progress)
{
    std::string arguments = pointer_argument(records) + ", " + pointer_argument(count) + ", " + pointer_argument(extra)
        + ", " + pointer_argument(reinterpret_cast<void*>(progress), "callback");
    return run_entry("ZOL_GetSMSs", std::move(arguments), [&](ManagerState& state) {
        if (!records || !count)
            return ZOL_BAD_ARGUMENT;
        *records = nullptr;
        *count = 0;
        PhoneData phone;
        if (int found = connected_phone(state, PhoneFunction::SmsList, phone); found != MANAGER_OK)
            return found;
        if (auto read = sync_messages(state, phone.identity.address, progress, records, count))
            return *read;
        if (auto read = module_messages(state, progress, records, count))
            return *read;
        // Any other phone is read over its link's message commands.
        std::vector<SmsRecord> listed;
        int result = state.with_at_link([&](SendFrameFn send, int) { return LinkMessages::read(send, listed); });
        if (result != DRV_OK) {
            // A failure on a phone that is no longer connected is reported as
            // MANAGER_NOT_CONNECTED; the end report carries the same code the call returns.
            int code = still_connected(state, phone.identity.address) ? HandsetModule::manager_code(result) : MANAGER_NOT_CONNECTED;
            report_end(progress, ZOL_PROGRESS_SMS, 0, 0, code);
            return code;
        }
        int total = static_cast<int>(listed.size());
        std::vector<SmsRecord> delivered;
        bool stopped = false;
        // Each record is copied with a report after it. A false from report_progress stops the
        // copying, and only the records reported so far are handed out: with 5 messages and a stop
        // at the 3rd, count is 3 and no end report follows.
        for (auto& message : listed) {
            delivered.push_back(message);
            if (!report_progress(progress, ZOL_PROGRESS_SMS, static_cast<int>(delivered.size()), total)) {
                stopped = true;
                break;
            }
        }
        *records = static_cast<SmsRecord*>(hand_out("ZOL_GetSMSs", delivered.data(), delivered.size() * sizeof(SmsRecord)));
        *count = static_cast<int>(delivered.size());
        // A stopped read still answers MANAGER_OK with its partial list.
        if (!stopped)
            report_end(progress, ZOL_PROGRESS_SMS, total, total, MANAGER_OK);
        return MANAGER_OK;
    });
}

int ZOL_DeleteSMS(const SmsRecord* message)
{
    return run_entry("ZOL_DeleteSMS", message ? std::to_string(message->location) : std::string("null"), [&](ManagerState& state) {
        if (!message)
            return ZOL_BAD_ARGUMENT;
        PhoneData phone;
        if (int found = connected_phone(state, PhoneFunction::SmsList, phone); found != MANAGER_OK)
            return found;
        // A copy, so the module and the link work on a record of their own and never on the
        // caller's.
        SmsRecord record = *message;
        // Through the handset module when it deletes messages: Sharp's by the record's places, a
        // Pluvo plug-in's by the item number it gave, which it reads at byte 560.
        if (auto removed = state.module_call("DeleteSMSMessage", [&](FARPROC function) { return reinterpret_cast<int (*)(SmsRecord*)>(function)(&record); }))
            return HandsetModule::manager_code(*removed);
        // The Pluvo plug-in gets a zeroed record with only location copied, into the bytes
        // starting at pluvo_item_number_offset.
        if (auto removed = state.module_call("PLUVO_DeleteSMS", [&](FARPROC function) {
                SmsRecord numbered {};
                std::memcpy(reinterpret_cast<BYTE*>(&numbered) + pluvo_item_number_offset, &record.location, sizeof(record.location));
                return reinterpret_cast<int (*)(SmsRecord*)>(function)(&numbered);
            }))
            return HandsetModule::manager_code(*removed);
        int result = state.with_at_link([&](SendFrameFn send, int) { return LinkMessages::remove(send, record); });
        if (result != DRV_OK && !still_connected(state, phone.identity.address))
            return MANAGER_NOT_CONNECTED;
        // A success and a failure on a still-connected phone both go through manager_code.
        return HandsetModule::manager_code(result);
    });
}

int ZOL_FileTransferGetFileList(FileEntry folder, FileEntry** list, int* count)
{
    // The root goes by "/" whatever its id holds; any other folder goes by its id text.
    std::u16string path = ModuleFiles::is_root(folder) ? u"/" : ReadRecordText(folder.id);
    std::string arguments = to_utf8(path) + ", " + pointer_argument(list) + ", " + pointer_argument(count);
    return run_entry("ZOL_FileTransferGetFileList", std::move(arguments), [&](ManagerState& state) {
        if (!list || !count)
            return ZOL_BAD_ARGUMENT;
        *list = nullptr;
        *count = 0;
        PhoneData phone;
        if (int found = connected_phone(state, PhoneFunction::FileTransfer, phone); found != MANAGER_OK)
            return found;
        // An LG phone lists its numbered folders and their files through Jexa, over the link.
        std::vector<FileEntry> entries;
        auto listed = state.with_jexa([&](const HandsetModule& module, SendFrameFn send, const std::string&) {
            // Jexa takes the empty path as the root.
            return JexaLink::list(module, send, ModuleFiles::is_root(folder) ? u"" : path, entries);
        });
        // listed holds a value only when Jexa served the phone; its result, good or bad, then ends
        // the call.
        if (listed) {
            if (*listed != DRV_OK)
                return HandsetModule::manager_code(*listed);
            *list = static_cast<FileEntry*>(hand_out("ZOL_FileTransferGetFileList", entries.data(), entries.size() * sizeof(FileEntry)));
            *count = static_cast<int>(entries.size());
            return MANAGER_OK;
        }
        // A Sharp phone's module lists its folders over OBEX.
        if (auto read = state.module_work([&](const HandsetModule& module) { return ModuleFiles::list(module, folder, entries); })) {
            if (*read != DRV_OK)
                return HandsetModule::manager_code(*read);
            *list = static_cast<FileEntry*>(hand_out("ZOL_FileTransferGetFileList", entries.data(), entries.size() * sizeof(FileEntry)));
            *count = static_cast<int>(entries.size());
            return MANAGER_OK;
        }
        // Any other phone lists its folders over OBEX File Transfer on the link.
        int over_link = state.with_obex_link([&](SendFrameFn send, int) { return LinkFiles::list(send, path, entries); });
        if (over_link != DRV_OK) {
            if (!still_connected(state, phone.identity.address))
                return MANAGER_NOT_CONNECTED;
            // A folder missing on the link becomes ZOL_NO_SUCH_FILE; any other failure goes
            // through manager_code.
            return over_link == DRV_NOT_FOUND ? ZOL_NO_SUCH_FILE : HandsetModule::manager_code(over_link);
        }
        *list = static_cast<FileEntry*>(hand_out("ZOL_FileTransferGetFileList", entries.data(), entries.size() * sizeof(FileEntry)));
        *count = static_cast<int>(entries.size());
        return MANAGER_OK;
    });
}

int ZOL_FileTransferGetFile(GetFileRequest** requests, int count, ManagerProgressFn progress)
{
    std::string arguments;
    // The record shows at most 16 requests and leaves out null ones, which the body then refuses.
    for (int i = 0; requests && i < count && i < 16; ++i) {
        if (requests[i])
            arguments += to_utf8(ReadRecordText(requests[i]->file.id)) + " to " + to_utf8(ReadRecordText(requests[i]->destination)) + ", ";
    }
    arguments += std::to_string(count) + ", " + pointer_argument(reinterpret_cast<void*>(progress), "callback");
    return run_entry("ZOL_FileTransferGetFile", std::move(arguments), [&](ManagerState& state) {
        // A single null request refuses the whole call before any file is copied.
        if (!requests || count < 1 || std::any_of(requests, requests + count, [](GetFileRequest* request) { return !request; }))
            return ZOL_BAD_ARGUMENT;
        PhoneData phone;
        // When no suitable phone is connected the loop never runs, and the end report carries that
        // code.
        int result = connected_phone(state, PhoneFunction::FileTransfer, phone);
        // The copying stops at the first result other than MANAGER_OK. A module copy is tried
        // first, and copy_file runs only when module_copy did not handle the request.
        for (int i = 0; result == MANAGER_OK && i < count; ++i) {
            auto copied = module_copy(state, *requests[i], progress);
            result = copied ? *copied : copy_file(state, phone.identity.address, *requests[i], progress);
            // The program asked to stop: the call returns without its last report.
            if (result == 0)
                return MANAGER_OK;
        }
        // One end report covers all count files, carrying the first failure or success.
        report_end(progress, ZOL_PROGRESS_FILE, count, count, result);
        return result;
    });
}

void ZOL_SetConnectStatusCallBack(ConnectStatusFn callback)
{
    run_entry("ZOL_SetConnectStatusCallBack", pointer_argument(reinterpret_cast<void*>(callback), "callback"), [&](ManagerState& state) {
        state.set_connect_callback(callback);
        return MANAGER_OK;
    });
}

int ZOL_ConnectMobile()
{
    return run_entry("ZOL_ConnectMobile", "", [](ManagerState& state) {
        auto address = default_phone();
        if (!address)
            return ZOL_NO_DEFAULT_PHONE;
        // Already connected to the default: linked_already is called and MANAGER_OK comes back at
        // once, with no connect time spent.
        if (state.phones().connected_phone() == address) {
            state.linked_already(*address);
            return MANAGER_OK;
        }
        // The connect time is spent before connect is tried, and the state hears connected only
        // when connect succeeds.
        return state.while_connecting([&] {
            Sleep(ZOL_CONNECT_MS);
            if (int result = code_of(state.phones().connect(*address)); result != MANAGER_OK)
                return result;
            state.connected(*address);
            return MANAGER_OK;
        });
    });
}

int ZOL_DisconnectMobile()
{
    return run_entry("ZOL_DisconnectMobile", "", [](ManagerState& state) {
        // The handset module goes first, so it may still talk to the phone; not linked is as good as
        // disconnected.
        state.disconnected();
        state.phones().disconnect();
        return MANAGER_OK;
    });
}

int ZOL_Dial(const WCHAR* number)
{
    return run_entry("ZOL_Dial", text_argument(number), [&](ManagerState& state) {
        if (!number)
            return ZOL_BAD_ARGUMENT;
        // The module is tried first; the simulated phone dials only when module_text_call gives no
        // answer. The number is bounded before it is turned into UTF-8.
        if (auto result = module_text_call(state, "DialVoice", to_utf8(bounded_text(number))))
            return *result;
        return code_of(state.phones().dial_on_device(bounded_text(number)));
    });
}

int ZOL_AnswerCall()
{
    return run_entry("ZOL_AnswerCall", "", [](ManagerState& state) {
        auto answered = module_plain_call(state, "AnswerCall");
        int result = answered ? *answered : code_of(state.phones().answer_on_device());
        // Without hands-free the call's sound stays on the handset.
        if (result == MANAGER_OK && !state.hands_free())
            state.phones().transfer_audio(false);
        return result;
    });
}

int ZOL_HangupCall()
{
    return run_entry("ZOL_HangupCall", "", [](ManagerState& state) {
        // Tried on the module first; without its answer the simulated phone hangs up.
        if (auto result = module_plain_call(state, "CancelCall"))
            return *result;
        return code_of(state.phones().hang_up_on_device());
    });
}

int ZOL_SetIncomingframeCallBack(CallStatusFn call, IncomingSmsFn sms)
{
    std::string arguments = pointer_argument(reinterpret_cast<void*>(call), "callback") + ", " + pointer_argument(reinterpret_cast<void*>(sms), "callback");
    return run_entry("ZOL_SetIncomingframeCallBack", std::move(arguments), [&](ManagerState& state) {
        state.set_frame_callbacks(call, sms);
        return MANAGER_OK;
    });
}

int ZOL_GetPhoneSupportFun(PhoneSupportFun* out)
{
    return run_entry("ZOL_GetPhoneSupportFun", pointer_argument(out), [&](ManagerState& state) {
        if (!out)
            return ZOL_BAD_ARGUMENT;
        *out = {};
        auto address = state.phones().connected_phone();
        auto phone = address ? state.phones().phone(*address) : std::nullopt;
        // A connected address that the phones no longer know is also reported as not connected.
        if (!phone)
            return MANAGER_NOT_CONNECTED;
        // out was zeroed first, so every answer other than MANAGER_OK leaves all its functions at
        // zero.
        std::copy(phone->functions.begin(), phone->functions.end(), out->functions);
        return MANAGER_OK;
    });
}

int ZOL_DialDTMF(const WCHAR* digits)
{
    return run_entry("ZOL_DialDTMF", text_argument(digits), [&](ManagerState& state) {
        if (!digits)
            return ZOL_BAD_ARGUMENT;
        if (auto result = module_text_call(state, "DialDTMF", to_utf8(bounded_text(digits))))
            return *result;
        return code_of(state.phones().send_dtmf(bounded_text(digits)));
    });
}

int ZOL_ReDial()
{
    return run_entry("ZOL_ReDial", "", [](ManagerState& state) {
        if (auto result = module_plain_call(state, "ReDial"))
            return *result;
        return code_of(state.phones().redial_on_device());
    });
}

int ZOL_HFInitial()
{
    return run_entry("ZOL_HFInitial", "", [](ManagerState&) { return MANAGER_OK; });
}

int ZOL_HFAudioConnect(int on)
{
    return run_entry("ZOL_HFAudioConnect", std::to_string(on), [&](ManagerState& state) {
        state.set_hands_free(on != 0);
        return MANAGER_OK;
    });
}

int ZOL_GetHFStatus(BYTE* audio_on)
{
    return run_entry("ZOL_GetHFStatus", pointer_argument(audio_on), [&](ManagerState& state) {
        if (!audio_on)
            return ZOL_BAD_ARGUMENT;
        auto address = state.phones().connected_phone();
        auto world = address ? state.phones().world_of(*address) : std::nullopt;
        if (!world) {
            *audio_on = 0;
            return MANAGER_NOT_CONNECTED;
        }
        // During a call the answer is whether the call's sound is on the device; with no call it
        // is the hands-free setting.
        bool on = world->call.state == CallState::Idle ? state.hands_free() : world->call.audio_on_device;
        *audio_on = on ? 1 : 0;
        return MANAGER_OK;
    });
}

int ZOL_SetDeviceVol(int device, int value)
{
    // The callers read any non-zero answer as done, so a refusal answers 0.
    return run_entry("ZOL_SetDeviceVol", std::to_string(device) + ", " + std::to_string(value), [&](ManagerState& state) {
        // For the microphone, any non-zero value means on and any value is accepted.
        if (device == ZOL_DEVICE_MICROPHONE) {
            state.phones().set_microphone_on(value != 0);
            return MANAGER_OK;
        }
        // The speaker takes 0 to 15. Any other value, or any other device, answers 0, the refusal
        // named above.
        if (device == ZOL_DEVICE_SPEAKER && value >= 0 && value <= 15) {
            state.phones().set_speaker_volume(value);
            return MANAGER_OK;
        }
        return 0;
    });
}

int ZOL_SetBTPower(int on)
{
    return run_entry("ZOL_SetBTPower", std::to_string(on), [&](ManagerState& state) {
        state.phones().set_radio_power(on != 0);
        return MANAGER_OK;
    });
}

int ZOL_GetBTPower()
{
    // Answers 1 or 0 for the radio rather than a result code.
    return run_entry("ZOL_GetBTPower", "", [](ManagerState& state) { return state.phones().radio_power() ? 1 : 0; });
}

int ZOL_TransferAudio(int value)
{
    return run_entry("ZOL_TransferAudio", std::to_string(value), [&](ManagerState& state) {
        // Any non-zero value moves the sound to the device, and the phones' error is mapped by
        // code_of.
        return code_of(state.phones().transfer_audio(value != 0));
    });
}

// The entries this manager does not offer: each answers ZOL_ENTRY_NOT_SUPPORTED.
int ZOL_DeviceUnPair() { return not_offered("ZOL_DeviceUnPair"); }
int ZOL_ActivateFTPDevice() { return not_offered("ZOL_ActivateFTPDevice"); }
int ZOL_GetDevicePaired() { return not_offered("ZOL_GetDevicePaired"); }
int ZOL_ActivateHeadset() { return not_offered("ZOL_ActivateHeadset"); }
int ZOL_ActivateMP3() { return not_offered("ZOL_ActivateMP3"); }
int ZOL_GetOperatorInfo() { return not_offered("ZOL_GetOperatorInfo"); }
int ZOL_GetSignalQualityInfo() { return not_offered("ZOL_GetSignalQualityInfo"); }
int ZOL_GetBatteryChargeInfo() { return not_offered("ZOL_GetBatteryChargeInfo"); }
int ZOL_DeviceRefuse() { return not_offered("ZOL_DeviceRefuse"); }
int ZOL_DeviceInversePair() { return not_offered("ZOL_DeviceInversePair"); }
int ZOL_GetContacts() { return not_offered("ZOL_GetContacts"); }
int ZOL_AddContacts() { return not_offered("ZOL_AddContacts"); }
int ZOL_DeleteContacts() { return not_offered("ZOL_DeleteContacts"); }
int ZOL_ModifyContact() { return not_offered("ZOL_ModifyContact"); }
int ZOL_GetCalendars() { return not_offered("ZOL_GetCalendars"); }
int ZOL_AddCalendars() { return not_offered("ZOL_AddCalendars"); }
int ZOL_DeleteCalendars() { return not_offered("ZOL_DeleteCalendars"); }
int ZOL_ModifyCalendar() { return not_offered("ZOL_ModifyCalendar"); }
int ZOL_GetTasks() { return not_offered("ZOL_GetTasks"); }
int ZOL_AddTasks() { return not_offered("ZOL_AddTasks"); }
int ZOL_DeleteTasks() { return not_offered("ZOL_DeleteTasks"); }
int ZOL_ModifyTask() { return not_offered("ZOL_ModifyTask"); }
int ZOL_AddSMSs() { return not_offered("ZOL_AddSMSs"); }
int ZOL_SendSMSs() { return not_offered("ZOL_SendSMSs"); }
int ZOL_FileTransferDeleteFile() { return not_offered("ZOL_FileTransferDeleteFile"); }
int ZOL_FileTransferPutFile() { return not_offered("ZOL_FileTransferPutFile"); }
int ZOL_InitSynchronization() { return not_offered("ZOL_InitSynchronization"); }
int ZOL_GetSupportMailSystem() { return not_offered("ZOL_GetSupportMailSystem"); }
int ZOL_GetOutlookProfileList() { return not_offered("ZOL_GetOutlookProfileList"); }
int ZOL_GetOutlookFolderList() { return not_offered("ZOL_GetOutlookFolderList"); }
int ZOL_Synchronization() { return not_offered("ZOL_Synchronization"); }
int ZOL_MemoryDial() { return not_offered("ZOL_MemoryDial"); }
int ZOL_HFVoiceDial() { return not_offered("ZOL_HFVoiceDial"); }
int ZOL_CallWaiting() { return not_offered("ZOL_CallWaiting"); }
int ZOL_QueryCurrentCall() { return not_offered("ZOL_QueryCurrentCall"); }
int ZOL_Mute() { return not_offered("ZOL_Mute"); }
int ZOL_HSConnect() { return not_offered("ZOL_HSConnect"); }
int ZOL_StereoConnect() { return not_offered("ZOL_StereoConnect"); }
int ZOL_MP3StereoConnect() { return not_offered("ZOL_MP3StereoConnect"); }
int ZOL_MP3StereoSetVolume() { return not_offered("ZOL_MP3StereoSetVolume"); }
int ZOL_AVRCPCommand() { return not_offered("ZOL_AVRCPCommand"); }
int ZOL_SetStereoConnectStatusCallBack() { return not_offered("ZOL_SetStereoConnectStatusCallBack"); }
int ZOL_GetDeviceSupportProfile() { return not_offered("ZOL_GetDeviceSupportProfile"); }
int ZOL_GetDeviceVol() { return not_offered("ZOL_GetDeviceVol"); }
int ZOL_AddContact2MSOT() { return not_offered("ZOL_AddContact2MSOT"); }
int ZOL_AddCalendar2MSOT() { return not_offered("ZOL_AddCalendar2MSOT"); }
int ZOL_AddTask2MSOT() { return not_offered("ZOL_AddTask2MSOT"); }
int ZOL_AddSMS2MSOT() { return not_offered("ZOL_AddSMS2MSOT"); }

} // extern "C"
