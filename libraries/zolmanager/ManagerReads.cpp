#include "libraries/zolmanager/ManagerReads.h"

#include "libraries/atgen/ATgen.h"
#include "libraries/zolmanager/DeviceFiles.h"
#include "libraries/zolmanager/JexaLink.h"
#include "libraries/zolmanager/LinkFiles.h"
#include "libraries/zolmanager/LinkMessages.h"
#include "libraries/zolmanager/ManagerCodes.h"
#include "libraries/zolmanager/ModuleFiles.h"
#include "libraries/zolmanager/ModuleRecords.h"
#include "libraries/zolmanager/PhonebookCards.h"
#include "libraries/zolmanager/PhonebookLink.h"
#include "libraries/zolmanager/SyncItemRecords.h"
#include "platform/bluetooth/BluetoothPeers.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kivo {

namespace {

// The handset module's record of the message store (+CPMS): used and total of its first memory.
struct SmsStoreStatus {
    int32_t used;
    int32_t total;
};
static_assert(sizeof(SmsStoreStatus) == 8);

void append_packed(std::vector<uint8_t>& run, int memory_type, std::string_view location, const std::vector<PhonebookField>& fields)
{
    PackedPhonebookEntry head {};
    head.fieldCount = static_cast<int32_t>(std::min<size_t>(fields.size(), PHONEBOOK_MAX_FIELDS));
    head.memoryType = memory_type;
    std::memcpy(head.location, location.data(), std::min(location.size(), sizeof(head.location) - 1));
    auto* bytes = reinterpret_cast<const uint8_t*>(&head);
    run.insert(run.end(), bytes, bytes + sizeof(head));
    for (int i = 0; i < head.fieldCount; ++i) {
        auto* field = reinterpret_cast<const uint8_t*>(&fields[i]);
        run.insert(run.end(), field, field + sizeof(PhonebookField));
    }
}

// A numeric field of the handset modules (group, melody and picture ids) keeps its number, not
// text.
bool numeric_field(int type)
{
    return type == 14 || type == 31 || type == 32 || type == 33;
}

// A store of a SyncML handset read through its plug-in: the full read, then each item's file by
// the Get export of its number, then the session terminated.
struct SyncRead {
    const char* read;
    const char* get;
    const char* terminate;
    // What the items are, for the debug line of one that is skipped.
    const char* what;
};
constexpr SyncRead orbsync_contacts { "Orbsync_InitPhonebookGet", "Orbsync_GetMemory", "Orbsync_TerminateSession", "contact" };
constexpr SyncRead pluvo_contacts { "PLUVO_InitPhonebookGet", "PLUVO_GetMemory", "PLUVO_TerminateSession", "contact" };
constexpr SyncRead pluvo_messages { "PLUVO_InitSMSGet", "PLUVO_GetSMS", "PLUVO_TerminateSession", "message" };

// Reads the store through the connected phone's plug-in, when it offers one of the reads: each
// item's bytes go to `take` on the calling thread (false when they make no record: the item is
// skipped, as its debug line says), with progress after each record. The session is terminated
// at the end, also after a failure or a stop. None when the connection has no such plug-in.
std::optional<int> sync_read(ManagerState& state, PhoneAddress phone, std::initializer_list<SyncRead> reads, int kind,
    ManagerProgressFn progress, const std::function<bool(int number, std::string_view item, std::string& failure)>& take, int& delivered)
{
    using InitGet_t = int (*)(int*);
    using GetItem_t = int (*)(int, WCHAR*);
    using TerminateSession_t = int (*)();
    const SyncRead* used = nullptr;
    int total = 0;
    auto read = state.module_work([&](const HandsetModule& module) -> std::optional<int> {
        for (auto& each : reads) {
            if (auto function = module.find(each.read)) {
                used = &each;
                return reinterpret_cast<InitGet_t>(function)(&total);
            }
        }
        return std::nullopt;
    });
    if (!read)
        return std::nullopt;
    auto terminate = [&] {
        state.module_call(used->terminate, [](FARPROC function) { return reinterpret_cast<TerminateSession_t>(function)(); });
    };
    delivered = 0;
    // A link lost on the way takes the plug-in with it, or leaves it failing.
    auto failed = [&](int result) {
        int code = still_connected(state, phone) ? HandsetModule::manager_code(result) : MANAGER_NOT_CONNECTED;
        if (code == MANAGER_OK)
            code = ZOL_HANDSET_ERROR;
        report_end(progress, kind, delivered, total, code);
        return code;
    };
    if (*read != DRV_OK) {
        if (still_connected(state, phone))
            terminate();
        return failed(*read);
    }
    total = std::max(total, 0);
    // The full read numbers its items from 1.
    for (int number = 1; number <= total; ++number) {
        // The link lost: the plug-in goes with it, ending its session.
        if (!still_connected(state, phone))
            return failed(DRV_TIMEOUT);
        WCHAR path[MAX_PATH] = {};
        auto got = state.module_call(used->get, [&](FARPROC function) { return reinterpret_cast<GetItem_t>(function)(number, path); });
        if (!got)
            return failed(DRV_TIMEOUT);
        std::optional<std::vector<uint8_t>> bytes;
        std::string failure = "not in the plug-in's store";
        if (*got == DRV_OK) {
            path[MAX_PATH - 1] = 0;
            bytes = read_device_file(path);
            failure = "its file is not readable";
        }
        if (bytes && take(number, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), failure)) {
            ++delivered;
            // The program asked to stop: what came is the answer, without a last report.
            if (!report_progress(progress, kind, delivered, total)) {
                terminate();
                return MANAGER_OK;
            }
            continue;
        }
        state.device().write_debug(to_utf16("zol: " + std::string(used->what) + " " + std::to_string(number) + " of the phone skipped: " + failure + "\r\n"));
    }
    terminate();
    report_end(progress, kind, delivered, delivered, MANAGER_OK);
    return MANAGER_OK;
}

// The phone's own memory, the one "MT" reads first.
constexpr int phone_memory = 1;

// The object of a call list in the Phone Book Access service's names.
std::u16string_view call_history_name(CallList list)
{
    switch (list) {
    case CallList::Received:
        return u"telecom/ich.vcf";
    case CallList::Dialled:
        return u"telecom/och.vcf";
    case CallList::Missed:
        break;
    }
    return u"telecom/mch.vcf";
}

// The phone's AT phonebooks through ATgen with the manager's send callback, in the first
// character set of UCS2, UTF-8, HEX and GSM the phone takes.
ContactSource linked_atgen_source(ManagerState& state)
{
    return {
        [&state](PhonebookStatus& status) -> std::optional<int> {
            return state.run([&](SendFrameFn send, int log) {
                return PhonebookLink::with_atgen([&](const PhonebookLink::Atgen& atgen) {
                    int charset = ATGEN_CHARSET_UCS2;
                    if (int set = atgen.set_charset(&charset, send, log); set != DRV_OK)
                        return set;
                    return atgen.prepare(&status, nullptr, send, log);
                });
            });
        },
        [&state](PhonebookEntry& entry) -> std::optional<int> {
            return state.run([&](SendFrameFn send, int log) {
                return PhonebookLink::with_atgen([&](const PhonebookLink::Atgen& atgen) { return atgen.read(&entry, send, log); });
            });
        },
    };
}

// The program's progress callback of a copy through Jexa, on the manager's thread, and whether
// it asked to stop.
thread_local ManagerProgressFn t_copy_progress = nullptr;
thread_local bool t_copy_stopped = false;

int jexa_progress(int done, int total)
{
    if (report_progress(t_copy_progress, ZOL_PROGRESS_FILE, done, total))
        return 1;
    t_copy_stopped = true;
    return 0;
}

// A file of an LG phone comes through Jexa, over the link: none when the connection has no Jexa,
// else MANAGER_OK with the bytes, a failure code, or 0 when the program asked to stop.
std::optional<int> fetch_through_jexa(ManagerState& state, PhoneAddress phone, const FileEntry& file, ManagerProgressFn progress, std::vector<uint8_t>& bytes)
{
    auto data = state.phones().phone(phone);
    bool g7050 = data && equals_ignoring_case(data->identity.model, u"G7050");
    bool stopped = false;
    auto result = state.with_jexa([&](const HandsetModule& module, SendFrameFn send, const std::string&) {
        t_copy_progress = progress;
        t_copy_stopped = false;
        // The G7050 gives its files in Base64 only.
        int fetched = JexaLink::get_file(module, send, file, g7050, g7050, jexa_progress, bytes);
        stopped = t_copy_stopped;
        t_copy_progress = nullptr;
        return fetched;
    });
    if (!result)
        return std::nullopt;
    if (*result == DRV_CANCELED && stopped)
        return 0;
    // A transfer the handset ended is no success.
    return *result == DRV_OK ? MANAGER_OK : HandsetModule::manager_code(*result == DRV_CANCELED ? DRV_UNKNOWN : *result);
}

// Any other phone's file comes over OBEX File Transfer, each packet's bytes written as they come,
// so a card pulled in the middle stops the copy there. Progress is reported with each packet, so a
// stop is answered within one packet's time on the link. Answers MANAGER_OK, a failure code, or 0
// when the program asked to stop.
int fetch_over_link(ManagerState& state, PhoneAddress phone, const FileEntry& file, ManagerProgressFn progress,
    const std::function<bool(std::span<const uint8_t>)>& write)
{
    int total = file.size;
    size_t done = 0;
    bool stopped = false;
    bool write_failed = false;
    auto receive = [&](std::span<const uint8_t> bytes, int length) {
        if (length >= 0)
            total = length;
        if (!write(bytes)) {
            write_failed = true;
            return false;
        }
        done += bytes.size();
        stopped = !report_progress(progress, ZOL_PROGRESS_FILE, static_cast<int>(done), total);
        return !stopped;
    };
    std::u16string source = ReadRecordText(file.id);
    int fetched = state.with_obex_link([&](SendFrameFn send, int) { return LinkFiles::get(send, source, receive); });
    if (stopped)
        return 0;
    if (write_failed)
        return MANAGER_COPY_FAILED;
    if (fetched != DRV_OK) {
        if (!still_connected(state, phone))
            return MANAGER_NOT_CONNECTED;
        return fetched == DRV_NOT_FOUND ? ZOL_NO_SUCH_FILE : HandsetModule::manager_code(fetched);
    }
    return MANAGER_OK;
}

} // namespace

ZolRecord& record()
{
    return Device::current().component<ZolRecord>();
}

std::optional<int> module_text_call(ManagerState& state, const char* name, const std::string& text)
{
    using TextCall_t = int (*)(const char*);
    auto result = state.module_call(name, [&](FARPROC function) { return reinterpret_cast<TextCall_t>(function)(text.c_str()); });
    return result ? std::optional<int>(HandsetModule::manager_code(*result)) : std::nullopt;
}

std::optional<int> module_plain_call(ManagerState& state, const char* name)
{
    // The module's call exports take an argument they do not use.
    using PlainCall_t = int (*)(int);
    auto result = state.module_call(name, [](FARPROC function) { return reinterpret_cast<PlainCall_t>(function)(0); });
    return result ? std::optional<int>(HandsetModule::manager_code(*result)) : std::nullopt;
}

int connected_phone(ManagerState& state, PhoneFunction function, PhoneData& out)
{
    auto address = state.phones().connected_phone();
    auto phone = address ? state.phones().phone(*address) : std::nullopt;
    if (!phone)
        return MANAGER_NOT_CONNECTED;
    if (!phone->offers(function))
        return ZOL_NOT_SUPPORTED;
    out = std::move(*phone);
    return MANAGER_OK;
}

bool still_connected(ManagerState& state, PhoneAddress address)
{
    return state.phones().connected_phone() == address;
}

void* hand_out(const char* entry, const void* bytes, size_t size)
{
    if (!size)
        return nullptr;
    void* buffer = LocalAlloc(LMEM_FIXED, size);
    if (!buffer)
        return nullptr;
    std::memcpy(buffer, bytes, size);
    record().handed_out(entry, buffer, size);
    return buffer;
}

bool report_progress(ManagerProgressFn progress, int kind, int done, int total)
{
    if (!progress)
        return true;
    int answer = progress(kind, done, total, 0, 0);
    record().record_callback("ManagerProgressFn",
        std::to_string(kind) + ", " + std::to_string(done) + ", " + std::to_string(total) + ", 0, 0", answer);
    return answer != 0;
}

void report_end(ManagerProgressFn progress, int kind, int done, int total, int result)
{
    if (!progress)
        return;
    int answer = progress(kind, done, total, result, 1);
    record().record_callback("ManagerProgressFn",
        std::to_string(kind) + ", " + std::to_string(done) + ", " + std::to_string(total) + ", " + std::to_string(result) + ", 1", answer);
}

std::optional<int> module_messages(ManagerState& state, ManagerProgressFn progress, SmsRecord** records, int* count)
{
    using GetSMSStatus_t = int (*)(SmsStoreStatus*);
    using GetNextSMSMessage_t = int (*)(SmsRecord*, int);
    SmsStoreStatus status {};
    auto counted = state.module_call("GetSMSStatus", [&](FARPROC function) { return reinterpret_cast<GetSMSStatus_t>(function)(&status); });
    if (!counted)
        return std::nullopt;
    if (*counted != DRV_OK)
        return HandsetModule::manager_code(*counted);
    int total = std::max(status.used, 0);
    std::vector<SmsRecord> delivered;
    bool stopped = false;
    int result = DRV_OK;
    while (static_cast<int>(delivered.size()) < total) {
        SmsRecord record {};
        auto read = state.module_call("GetNextSMSMessage", [&](FARPROC function) {
            return reinterpret_cast<GetNextSMSMessage_t>(function)(&record, delivered.empty() ? 1 : 0);
        });
        if (!read)
            return std::nullopt;
        result = *read;
        // The end of the listing leaves the record as it was.
        static const SmsRecord none {};
        if (result != DRV_OK || std::memcmp(&record, &none, sizeof(record)) == 0)
            break;
        delivered.push_back(record);
        if (!report_progress(progress, ZOL_PROGRESS_SMS, static_cast<int>(delivered.size()), total)) {
            stopped = true;
            break;
        }
    }
    int code = HandsetModule::manager_code(result);
    if (code != MANAGER_OK) {
        report_end(progress, ZOL_PROGRESS_SMS, static_cast<int>(delivered.size()), total, code);
        return code;
    }
    *records = static_cast<SmsRecord*>(hand_out("ZOL_GetSMSs", delivered.data(), delivered.size() * sizeof(SmsRecord)));
    *count = static_cast<int>(delivered.size());
    if (!stopped)
        report_end(progress, ZOL_PROGRESS_SMS, *count, *count, MANAGER_OK);
    return MANAGER_OK;
}

ContactSource module_source(ManagerState& state)
{
    using InitPHKGetEx_t = int (*)(PhonebookStatus*, ProgressCallbackFn);
    using GetMemory_t = int (*)(PhonebookEntry*);
    return {
        [&state](PhonebookStatus& status) {
            return state.module_call("InitPHKGetEx", [&](FARPROC function) { return reinterpret_cast<InitPHKGetEx_t>(function)(&status, nullptr); });
        },
        [&state](PhonebookEntry& entry) {
            return state.module_call("GetMemory", [&](FARPROC function) { return reinterpret_cast<GetMemory_t>(function)(&entry); });
        },
    };
}

ContactSource atgen_source(ManagerState& state)
{
    return {
        [&state](PhonebookStatus& status) {
            return state.with_jexa([&](const HandsetModule& module, SendFrameFn send, const std::string&) { return JexaLink::prepare_memory(module, send, status); });
        },
        [&state](PhonebookEntry& entry) {
            return state.with_jexa([&](const HandsetModule& module, SendFrameFn send, const std::string&) { return JexaLink::read_entry(module, send, entry); });
        },
    };
}

std::optional<int> read_contacts(const ContactSource& source, const std::vector<int>& memories, int kind, ManagerProgressFn progress,
    BYTE** entries, int* count)
{
    std::vector<uint8_t> run;
    int delivered = 0;
    int result = DRV_OK;
    bool stopped = false;
    auto entry = std::make_unique<PhonebookEntry>();
    for (int memory : memories) {
        PhonebookStatus status { 0, memory, 0 };
        auto prepared = source.prepare(status);
        if (!prepared)
            return std::nullopt;
        result = *prepared;
        if (result != DRV_OK)
            break;
        int used = std::max(status.used, 0);
        int last = used + std::max(status.free, 0);
        int read = 0;
        for (int location = 1; read < used && location <= last && !stopped; ++location) {
            *entry = {};
            entry->memoryType = memory;
            std::snprintf(entry->location, sizeof(entry->location), "%d", location);
            auto got = source.read(*entry);
            if (!got)
                return std::nullopt;
            if (*got == DRV_EMPTY)
                continue;
            if (*got != DRV_OK) {
                result = *got;
                break;
            }
            ++read;
            std::vector<PhonebookField> fields(entry->fields, entry->fields + std::clamp(entry->fieldCount, 0, PHONEBOOK_MAX_FIELDS));
            for (auto& field : fields) {
                if (!numeric_field(field.type))
                    WriteRecordText(field.text, ModuleRecords::text(field.text, PHONEBOOK_TEXT_CHARS));
            }
            append_packed(run, entry->memoryType, std::string_view(entry->location, strnlen(entry->location, sizeof(entry->location))), fields);
            ++delivered;
            stopped = !report_progress(progress, kind, delivered, -1);
        }
        if (result != DRV_OK || stopped)
            break;
    }
    int code = HandsetModule::manager_code(result);
    if (code != MANAGER_OK) {
        report_end(progress, kind, delivered, delivered, code);
        return code;
    }
    *entries = static_cast<BYTE*>(hand_out("ZOL_GetContactsEx", run.data(), run.size()));
    *count = delivered;
    if (!stopped)
        report_end(progress, kind, delivered, delivered, MANAGER_OK);
    return MANAGER_OK;
}

std::optional<int> sync_contacts(ManagerState& state, PhoneAddress phone, ManagerProgressFn progress, BYTE** entries, int* count)
{
    std::vector<uint8_t> run;
    int delivered = 0;
    auto result = sync_read(
        state, phone, { orbsync_contacts, pluvo_contacts }, ZOL_PROGRESS_CONTACTS, progress,
        [&](int number, std::string_view item, std::string& failure) {
            auto fields = SyncItemRecords::contact(item, failure);
            if (fields)
                append_packed(run, phone_memory, std::to_string(number), *fields);
            return fields.has_value();
        },
        delivered);
    if (result && *result == MANAGER_OK) {
        *entries = static_cast<BYTE*>(hand_out("ZOL_GetContactsEx", run.data(), run.size()));
        *count = delivered;
    }
    return result;
}

std::optional<int> sync_messages(ManagerState& state, PhoneAddress phone, ManagerProgressFn progress, SmsRecord** records, int* count)
{
    std::vector<SmsRecord> delivered_records;
    int delivered = 0;
    auto result = sync_read(
        state, phone, { pluvo_messages }, ZOL_PROGRESS_SMS, progress,
        [&](int number, std::string_view item, std::string& failure) {
            auto record = SyncItemRecords::message(item, number, failure);
            if (record)
                delivered_records.push_back(*record);
            return record.has_value();
        },
        delivered);
    if (result && *result == MANAGER_OK) {
        *records = static_cast<SmsRecord*>(hand_out("ZOL_GetSMSs", delivered_records.data(), delivered_records.size() * sizeof(SmsRecord)));
        *count = static_cast<int>(delivered_records.size());
    }
    return result;
}

int memory_type_of(CallList list)
{
    switch (list) {
    case CallList::Dialled:
        return PHONEBOOK_MEMORY_DIALLED;
    case CallList::Received:
        return PHONEBOOK_MEMORY_RECEIVED;
    case CallList::Missed:
        break;
    }
    return PHONEBOOK_MEMORY_MISSED;
}

int link_contacts(ManagerState& state, const PhoneData& phone, std::optional<CallList> list, int kind, ManagerProgressFn progress, BYTE** entries,
    int* count)
{
    auto failed = [&](int result) {
        int code = still_connected(state, phone.identity.address) ? HandsetModule::manager_code(result) : MANAGER_NOT_CONNECTED;
        if (code == MANAGER_OK)
            code = ZOL_HANDSET_ERROR;
        report_end(progress, kind, 0, 0, code);
        return code;
    };
    // A SyncML plug-in holds the link in OBEX mode: a session of ours goes beside its own, and
    // AT commands are not heard.
    auto binding = state.module_work([](const HandsetModule& module) -> std::optional<int> { return static_cast<int>(module.binding()); });
    bool in_obex = binding == static_cast<int>(HandsetModule::Binding::Sync);
    auto& targets = phone.obex_targets;
    if (std::find(targets.begin(), targets.end(), "PBAP") == targets.end()) {
        if (in_obex)
            return failed(DRV_NOT_SUPPORTED);
        // ATgen stays loaded for the whole read, so the entries it read at once are kept for it.
        HMODULE atgen = LoadLibrary(u"\\NAND\\App\\BT\\ATgen.dll");
        int memory = list ? memory_type_of(*list) : phone_memory;
        auto read = read_contacts(linked_atgen_source(state), { memory }, kind, progress, entries, count);
        if (atgen)
            FreeLibrary(atgen);
        return read ? *read : failed(DRV_NOT_SUPPORTED);
    }
    std::vector<PhonebookLink::Pull> pulls;
    if (list)
        pulls.push_back({ std::u16string(call_history_name(*list)) });
    else
        pulls = { { u"telecom/pb.vcf" }, { u"SIM1/telecom/pb.vcf" } };
    // Each step on the manager's thread; the progress between them on the caller's.
    auto on_link = [&](const std::function<int(SendFrameFn)>& step) { return state.run([&](SendFrameFn send, int) { return step(send); }); };
    PhonebookLink::Session session;
    int result = on_link([&](SendFrameFn send) { return PhonebookLink::open(send, in_obex, session); });
    if (result != DRV_OK)
        return failed(result);
    // The cards to come, when the phone says how many; progress after each card that came whole.
    int total = 0;
    for (auto& pull : pulls) {
        std::optional<int> cards;
        result = on_link([&](SendFrameFn send) { return PhonebookLink::size(send, session, pull.name, cards); });
        if (result != DRV_OK)
            break;
        total = cards && total >= 0 ? total + *cards : -1;
    }
    int done = 0;
    bool stopped = false;
    for (auto& pull : pulls) {
        PhonebookCards::Counter counter;
        int before = done;
        while (result == DRV_OK && pull.more && !stopped) {
            result = on_link([&](SendFrameFn send) { return PhonebookLink::next_part(send, session, pull); });
            int arrived = before + counter.feed(pull.object);
            while (result == DRV_OK && !stopped && done < arrived) {
                ++done;
                stopped = !report_progress(progress, kind, done, total);
            }
        }
        if (result != DRV_OK || stopped)
            break;
    }
    if (stopped)
        on_link([&](SendFrameFn send) {
            PhonebookLink::abort(send, session);
            return DRV_OK;
        });
    on_link([&](SendFrameFn send) {
        PhonebookLink::close(send, session);
        return DRV_OK;
    });
    if (result != DRV_OK)
        return failed(result);
    std::vector<PhonebookCards::Record> records;
    std::vector<std::string> skipped;
    if (list) {
        records = PhonebookCards::calls(pulls[0].object, storage_name(*list), memory_type_of(*list), skipped);
    } else {
        // The phone memory's contacts, then the SIM's (a phone without a SIM has no object for it).
        constexpr int memories[] { phone_memory, 2 };
        for (size_t i = 0; i < pulls.size(); ++i) {
            auto read = PhonebookCards::contacts(pulls[i].object, memories[i], static_cast<int>(records.size()) + 1, skipped);
            records.insert(records.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
        }
    }
    for (auto& reason : skipped)
        state.device().write_debug(to_utf16("zol: " + reason + "\r\n"));
    // A stop keeps what the program was told of.
    if (stopped && records.size() > static_cast<size_t>(done))
        records.resize(static_cast<size_t>(done));
    std::vector<uint8_t> run;
    for (auto& record : records)
        append_packed(run, record.memory_type, record.location, record.fields);
    *entries = static_cast<BYTE*>(hand_out("ZOL_GetContactsEx", run.data(), run.size()));
    *count = static_cast<int>(records.size());
    if (!stopped)
        report_end(progress, kind, *count, *count, MANAGER_OK);
    return MANAGER_OK;
}

int copy_file(ManagerState& state, PhoneAddress phone, const GetFileRequest& request, ManagerProgressFn progress)
{
    std::u16string target = ReadRecordText(request.destination);
    if (target.empty())
        return ZOL_BAD_ARGUMENT;
    // Through Jexa the bytes come whole, with progress reported on the way.
    std::vector<uint8_t> fetched;
    auto through_jexa = fetch_through_jexa(state, phone, request.file, progress, fetched);
    if (through_jexa && *through_jexa != MANAGER_OK)
        return *through_jexa;
    std::u16string temporary = target + u".part";
    DeleteFile(temporary.c_str());
    HANDLE file = CreateFile(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return MANAGER_COPY_FAILED;
    auto write = [&](std::span<const uint8_t> bytes) {
        DWORD written = 0;
        return bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size());
    };
    int result = MANAGER_OK;
    if (through_jexa)
        result = write(fetched) ? MANAGER_OK : MANAGER_COPY_FAILED;
    else
        result = fetch_over_link(state, phone, request.file, progress, write);
    bool closed = CloseHandle(file);
    if (result == MANAGER_OK && !closed)
        result = MANAGER_COPY_FAILED;
    if (result == MANAGER_OK) {
        bool existed = GetFileAttributes(target.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!(existed ? DeleteAndRenameFile(target.c_str(), temporary.c_str()) : MoveFile(temporary.c_str(), target.c_str())))
            result = MANAGER_COPY_FAILED;
    }
    if (result != MANAGER_OK)
        DeleteFile(temporary.c_str());
    return result;
}

std::optional<int> module_copy(ManagerState& state, const GetFileRequest& request, ManagerProgressFn progress)
{
    std::u16string target = ReadRecordText(request.destination);
    bool stopped = false;
    auto copied = state.module_work([&](const HandsetModule& module) {
        return ModuleFiles::get(module, request.file, target, [&](int done, int total) {
            stopped = !report_progress(progress, ZOL_PROGRESS_FILE, done, total);
            return !stopped;
        });
    });
    if (!copied)
        return std::nullopt;
    if (stopped)
        return 0;
    return *copied == DRV_CANT_OPEN_FILE ? MANAGER_COPY_FAILED : HandsetModule::manager_code(*copied);
}

} // namespace kivo
