/*
 * Runs the sync-start, sync-continue and sync-end operations by calling the SyncML plug-in's
 * exports in the target's handset module, and logs each call to the device's debug output. A start
 * builds store records with anchors from SyncAnchors::begin, which saves a new next anchor. It
 * then calls PLUVO_InitSyncPIM when the module has it, else the OrbsyncZ export when
 * target.orbsync_z is set, else the Orbsync one. A failed start abandons the phone's next anchors
 * and a successful end commits them, so each begin is followed by a commit or an abandon.
 */
#include "SyncOperations.h"

#include "Device.h"
#include "HandsetModule.h"
#include "SyncAnchors.h"
#include "WideText.h"

#include <cstring>

namespace kivo {

namespace {

extern "C" {
using InitSyncPIM_t = int (*)(StoreInfoRecord*, StoreInfoRecord*, StoreInfoRecord*, int, int, int*, int*);
using InitSyncPIMZ_t = int (*)(StoreInfoRecord*, StoreInfoRecord*, StoreInfoRecord*, int, int, int*, int*, int*);
using PLUVO_InitSyncPIM_t = int (*)(StoreInfoRecord*, StoreInfoRecord*, StoreInfoRecord*);
using TerminateSession_t = int (*)();
}

void line(const OperationTarget& target, const std::string& text)
{
    target.device.write_debug(to_utf16("handset: " + text + "\r\n"));
}

// The export of that name; none, with the line that says so, when the module lacks it.
FARPROC sync_export(const OperationTarget& target, const char* name)
{
    // A null module is treated like a missing export: it writes the "no handset module" line and
    // returns null, which callers answer with DRV_NOT_SUPPORTED.
    FARPROC function = target.module ? target.module->find(name) : nullptr;
    if (!function)
        target.device.write_debug(u"zol: no handset module " + (target.needed_module.empty() ? u"" : target.needed_module + u" ") + u"for "
            + target.model + u"\r\n");
    return function;
}

// Truncates to the field's size minus one and always adds the NUL terminator. With an 8-byte
// field, "123456789" becomes "1234567".
void put_text(char (&field)[STORE_INFO_TEXT], const std::string& text)
{
    size_t length = std::min(text.size(), sizeof(field) - 1);
    std::memcpy(field, text.data(), length);
    field[length] = 0;
}

// The store records of a start: those the words name (both without words), with the manager's
// anchors of the phone; the to-do store travels with the calendar.
struct StartRecords {
    StoreInfoRecord contacts {};
    StoreInfoRecord calendar {};
    StoreInfoRecord todo {};
    bool with_contacts = false;
    bool with_calendar = false;
};

std::optional<StartRecords> start_records(const std::vector<std::string>& arguments, const OperationTarget& target)
{
    StartRecords records;
    // An unknown word returns before any anchor is read or written. Repeated words are accepted.
    for (auto& word : arguments) {
        if (word == "contacts")
            records.with_contacts = true;
        else if (word == "calendar")
            records.with_calendar = true;
        else
            return std::nullopt;
    }
    if (!records.with_contacts && !records.with_calendar)
        records.with_contacts = records.with_calendar = true;
    SyncAnchors anchors(target.anchors_file);
    std::string imei = to_utf8(target.imei);
    auto take = [&](StoreInfoRecord& record, const char* store) {
        SyncAnchors::Anchor anchor = anchors.begin(imei, store);
        put_text(record.lastAnchor, anchor.last);
        put_text(record.nextAnchor, anchor.next);
        // Every record starts with count -1.
        record.count = -1;
    };
    if (records.with_contacts)
        take(records.contacts, "contacts");
    if (records.with_calendar) {
        take(records.calendar, "calendar");
        take(records.todo, "todo");
    }
    return records;
}

int start_session(const std::vector<std::string>& arguments, const OperationTarget& target, bool answer_at_once)
{
    auto records = start_records(arguments, target);
    if (!records)
        return DRV_BAD_ARGUMENT;
    StoreInfoRecord* contacts = records->with_contacts ? &records->contacts : nullptr;
    StoreInfoRecord* calendar = records->with_calendar ? &records->calendar : nullptr;
    StoreInfoRecord* todo = records->with_calendar ? &records->todo : nullptr;
    int contacts_max = 0;
    int calendar_max = 0;
    int todo_max = 0;
    // The PLUVO start has no continue form, so sync-continue on such a module is refused.
    if (target.module && target.module->find("PLUVO_InitSyncPIM")) {
        if (answer_at_once)
            return DRV_NOT_SUPPORTED;
        int result = reinterpret_cast<PLUVO_InitSyncPIM_t>(target.module->find("PLUVO_InitSyncPIM"))(contacts, calendar, todo);
        line(target, "PLUVO_InitSyncPIM = " + std::to_string(result));
        return result;
    }
    if (target.orbsync_z) {
        const char* name = answer_at_once ? "OrbsyncZ_ContinueSyncPIM" : "OrbsyncZ_InitSyncPIM";
        auto function = reinterpret_cast<InitSyncPIMZ_t>(sync_export(target, name));
        if (!function)
            return DRV_NOT_SUPPORTED;
        // The max ids that come back are only logged.
        int result = function(contacts, calendar, todo, 0, 0, &contacts_max, &calendar_max, &todo_max);
        line(target, std::string(name) + " = " + std::to_string(result) + " maxid " + std::to_string(contacts_max) + " " + std::to_string(calendar_max) + " " + std::to_string(todo_max));
        return result;
    }
    const char* name = answer_at_once ? "Orbsync_ContinueSyncPIM" : "Orbsync_InitSyncPIM";
    auto function = reinterpret_cast<InitSyncPIM_t>(sync_export(target, name));
    if (!function)
        return DRV_NOT_SUPPORTED;
    int result = function(contacts, calendar, todo, 0, 0, &contacts_max, &calendar_max);
    line(target, std::string(name) + " = " + std::to_string(result) + " maxid " + std::to_string(contacts_max) + " " + std::to_string(calendar_max));
    return result;
}

// A start that opened no session leaves the anchors where they were: the end that may follow
// (terminate answers 1 without a session) must not move them past what the phone holds.
int start(const std::vector<std::string>& arguments, const OperationTarget& target, bool answer_at_once)
{
    int result = start_session(arguments, target, answer_at_once);
    // Any failure abandons, a bad argument too. That still rewrites the file with the phone's next
    // anchors set back to the last ones.
    if (result != DRV_OK)
        SyncAnchors(target.anchors_file).abandon(to_utf8(target.imei));
    return result;
}

int end(const std::vector<std::string>& arguments, const OperationTarget& target)
{
    // Only the single word "s40" is accepted. It matters only when the module has
    // PLUVO_TerminateSession; otherwise Orbsync_TerminateSession is called.
    bool s40 = arguments.size() == 1 && arguments[0] == "s40";
    if (!arguments.empty() && !s40)
        return DRV_BAD_ARGUMENT;
    const char* name = "Orbsync_TerminateSession";
    if (target.module && target.module->find("PLUVO_TerminateSession"))
        name = s40 ? "PLUVO_TerminateSessionS40" : "PLUVO_TerminateSession";
    auto function = reinterpret_cast<TerminateSession_t>(sync_export(target, name));
    if (!function)
        return DRV_NOT_SUPPORTED;
    int result = function();
    line(target, std::string(name) + " = " + std::to_string(result));
    // The result of commit is not checked; the caller gets the export's result.
    if (result == DRV_OK)
        SyncAnchors(target.anchors_file).commit(to_utf8(target.imei));
    return result;
}

} // namespace

// Any other name gives none, so the caller can try another set of operations.
std::optional<int> SyncOperations::run(std::string_view name, const std::vector<std::string>& arguments, const OperationTarget& target)
{
    if (name == "sync-start")
        return start(arguments, target, false);
    if (name == "sync-continue")
        return start(arguments, target, true);
    if (name == "sync-end")
        return end(arguments, target);
    return std::nullopt;
}

} // namespace kivo
