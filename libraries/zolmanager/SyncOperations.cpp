/*
 * Carries out the handset operations a connection's plug-in module answers: each export is looked
 * up by name and called with records and buffers laid out for it. run picks the operation by its
 * name. sync-start, sync-continue and sync-end keep SyncAnchors in step with the phone: a start
 * that fails abandons the next anchors it began, and an end that answers DRV_OK commits them. Full
 * reads, item reads and the change read list each item as a text line in `items`. Adds write a
 * generated vCard, vCalendar or vMessage to the device's temporary folder and hand its path to the
 * plug-in. The change read belongs inside a started session, since it sends the phone anchors a
 * committed end left and keeps the phone's Next only for stores that start began.
 */
#include "libraries/zolmanager/SyncOperations.h"

#include "libraries/vobject/SyncmlItems.h"
#include "libraries/zolmanager/DeviceFiles.h"
#include "libraries/zolmanager/HandsetModule.h"
#include "libraries/zolmanager/SyncAnchors.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <span>

namespace kivo {

namespace {

extern "C" {
using InitSyncPIM_t = int (*)(StoreInfoRecord*, StoreInfoRecord*, StoreInfoRecord*, int, int, int*, int*);
using InitSyncPIMZ_t = int (*)(StoreInfoRecord*, StoreInfoRecord*, StoreInfoRecord*, int, int, int*, int*, int*);
using PLUVO_InitSyncPIM_t = int (*)(StoreInfoRecord*, StoreInfoRecord*, StoreInfoRecord*);
using TerminateSession_t = int (*)();
}

// Each line gets the "handset: " prefix and a CRLF before it is converted to UTF-16 for the
// device's debug output.
void line(const OperationTarget& target, const std::string& text)
{
    target.device.write_debug(to_utf16("handset: " + text + "\r\n"));
}

// The needed module is named only when the target knows it, giving "zol: no handset module NAME
// for MODEL" or else "zol: no handset module for MODEL".
void no_module_line(const OperationTarget& target)
{
    target.device.write_debug(u"zol: no handset module " + (target.needed_module.empty() ? u"" : target.needed_module + u" ") + u"for "
        + target.model + u"\r\n");
}

// The export of that name; none, with the line that says so, when the module lacks it.
FARPROC sync_export(const OperationTarget& target, const char* name)
{
    // A missing module and a missing export are reported alike, with the no-module line; callers
    // turn the null into DRV_NOT_SUPPORTED.
    FARPROC function = target.module ? target.module->find(name) : nullptr;
    if (!function)
        no_module_line(target);
    return function;
}

void put_text(char (&field)[STORE_INFO_TEXT], const std::string& text)
{
    // At most one byte less than the field is copied, so the terminating zero always fits; a text
    // as long as the field or longer keeps only its first STORE_INFO_TEXT - 1 bytes.
    size_t length = std::min(text.size(), sizeof(field) - 1);
    std::memcpy(field, text.data(), length);
    field[length] = 0;
}

// The store records of a start: those the words name (both without words), with the manager's
// anchors of the phone, a new next one each when `begin` (a start); the to-do store travels with
// the calendar.
struct StartRecords {
    StoreInfoRecord contacts {};
    StoreInfoRecord calendar {};
    StoreInfoRecord todo {};
    // with_contacts and with_calendar decide which records reach the plug-in; the calendar flag
    // stands for both the calendar and the to-do record.
    bool with_contacts = false;
    bool with_calendar = false;
};

// Any word other than "contacts" or "calendar" refuses the whole operation, and a repeated word
// changes nothing. With begin false, as the change read calls it, the anchor file is not touched
// and the records carry no anchors.
std::optional<StartRecords> start_records(const std::vector<std::string>& arguments, const OperationTarget& target, bool begin = true)
{
    StartRecords records;
    for (auto& word : arguments) {
        if (word == "contacts")
            records.with_contacts = true;
        else if (word == "calendar")
            records.with_calendar = true;
        else
            return std::nullopt;
    }
    // No words at all means both stores.
    if (!records.with_contacts && !records.with_calendar)
        records.with_contacts = records.with_calendar = true;
    if (!begin)
        return records;
    SyncAnchors anchors(target.anchors_file);
    std::string imei = to_utf8(target.imei);
    // Each begin rewrites the anchor file. For example, a store never synchronised gets an empty
    // last anchor and next "1", and one whose last anchor is "41" gets last "41" and next "42".
    auto take = [&](StoreInfoRecord& record, const char* store) {
        SyncAnchors::Anchor anchor = anchors.begin(imei, store);
        put_text(record.lastAnchor, anchor.last);
        put_text(record.nextAnchor, anchor.next);
        record.count = -1;
    };
    if (records.with_contacts)
        take(records.contacts, "contacts");
    // The to-do store is begun only together with the calendar, so its anchors move in step with
    // the calendar's.
    if (records.with_calendar) {
        take(records.calendar, "calendar");
        take(records.todo, "todo");
    }
    return records;
}

// The start export is picked in a fixed order: Pluvo's when the module has it, then OrbsyncZ's
// when the target asks for it, then plain Orbsync's. A store not asked for goes to the plug-in as
// a null record. The maxid values the Orbsync exports return are only logged.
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
    if (target.module && target.module->find("PLUVO_InitSyncPIM")) {
        // Pluvo has no continue export, so a continue on it is refused without a call; start then
        // abandons the anchors just begun, as it does for any result other than DRV_OK.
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
    // The anchors are begun inside start_session before the plug-in is called. On any other result
    // than DRV_OK, even a refused argument, abandon sets back the next anchors and the phone's
    // Next of every store of this phone, not only the stores named.
    int result = start_session(arguments, target, answer_at_once);
    if (result != DRV_OK)
        SyncAnchors(target.anchors_file).abandon(to_utf8(target.imei));
    return result;
}

int end(const std::vector<std::string>& arguments, const OperationTarget& target)
{
    // The only word accepted is "s40", which picks Pluvo's S40 terminate export; with a module
    // without PLUVO_TerminateSession it is accepted but changes nothing.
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
    // Only an end answering DRV_OK makes each store's next anchor of this phone its last, and the
    // phone's kept Next its Last. begin reset the phone's Next to its Last, so a session without a
    // change read leaves the phone's anchor where it was.
    if (result == DRV_OK)
        SyncAnchors(target.anchors_file).commit(to_utf8(target.imei));
    return result;
}

// Which plug-in the connection bound: its export prefix.
struct PlugIn {
    std::string prefix;
};

// The plug-in is told apart by its phonebook-read export. A module with neither export counts as
// no plug-in, and run then leaves the shared operations to the other modules.
std::optional<PlugIn> plug_in_of(const OperationTarget& target)
{
    if (!target.module)
        return std::nullopt;
    if (target.module->find("PLUVO_InitPhonebookGet"))
        return PlugIn { "PLUVO_" };
    if (target.module->find("Orbsync_InitPhonebookGet"))
        return PlugIn { "Orbsync_" };
    return std::nullopt;
}

// The plug-in's export NAME (without its prefix); none, with the line that says so, when it lacks
// it (Orbsync has no SMS store).
template<typename Function>
Function item_export(const OperationTarget& target, const PlugIn& plug_in, const char* name)
{
    // The full name is the prefix joined to NAME, so "PLUVO_" and "GetMemory" give
    // "PLUVO_GetMemory"; a missing export also writes the no-module line.
    return reinterpret_cast<Function>(sync_export(target, (plug_in.prefix + name).c_str()));
}

extern "C" {
using CountRead_t = int (*)(int*);
using CalendarRead_t = int (*)(int*, int*);
using InitSyncGetData_t = int (*)(StoreInfoRecord*, StoreInfoRecord*, StoreInfoRecord*, int, int, ProgressCallbackFn);
using GetItem_t = int (*)(int, WCHAR*);
using GetLuid_t = int (*)(int, char*);
using GetToDoLuid_t = int (*)(const char*, char*);
using GetUpdate_t = int (*)(int*, WCHAR*, char*, int*);
using GetUpdateToDo_t = int (*)(int, char*, WCHAR*, char*, int*);
using AddItem_t = int (*)(const WCHAR*, int*, int);
using AddSms_t = int (*)(const WCHAR*, int*, const char*, int);
using DeleteByLuid_t = int (*)(int, int, const char*);
using DeleteSms_t = int (*)(SmsRecord*);
}

// The device's temporary folder, where the manager leaves an item for the plug-in to send (the
// plug-in deletes it once its session is open).
constexpr std::u16string_view temp_folder = u"\\Temp\\";
// Where Pluvo reads the item number of a message to delete from the manager's record.
constexpr size_t sms_number_offset = 560;
// text_of reads at most this many bytes of an identifier, so one the plug-in left without a zero
// is still cut within the buffer.
constexpr size_t luid_bytes = 260;
// These are the change codes the change read's Get exports give back; change_item lists any other
// value as "changed".
constexpr int change_new = 1;
constexpr int change_deleted = 2;
constexpr int change_replaced = 3;

// One kind of item: its word in the operations, its exports and the extension of the file the
// manager writes for it.
struct ItemKind {
    std::string_view word;
    const char* get;
    // Null for messages, so a listed message carries no luid.
    const char* get_luid;
    const char* add;
    const char16_t* extension;
};
constexpr ItemKind contact_kind { "contact", "GetMemory", "GetMemoryOriIndex", "SetMemory", u".vcf" };
constexpr ItemKind event_kind { "event", "GetCalendar", "GetCalendarOriIndex", "AddCalendar", u".vcs" };
constexpr ItemKind todo_kind { "todo", "GetToDo", "GetToDoOriIndex", "AddToDo", u".vtodo" };
constexpr ItemKind sms_kind { "sms", "GetSMS", nullptr, "AddSMS", u".vmg" };
constexpr const ItemKind* item_kinds[] = { &contact_kind, &event_kind, &todo_kind, &sms_kind };

// The operation's word must match exactly; an unknown word gives null, which read_item turns into
// DRV_BAD_ARGUMENT.
const ItemKind* item_kind(std::string_view word)
{
    for (auto* kind : item_kinds) {
        if (word == kind->word)
            return kind;
    }
    return nullptr;
}

// Only a text that is wholly a decimal int passes, a leading minus allowed: "12" gives 12, while
// "", "12a", " 12", "+3" and a number beyond int's range give none.
std::optional<int> whole_number(std::string_view text)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A text the plug-in filled, read only within its room.
std::string text_of(const WCHAR* text, size_t units)
{
    // The count stops at the first zero or at the buffer's end, so a buffer the plug-in filled to
    // the brim without a zero is still read within bounds.
    size_t length = 0;
    while (length < units && text[length])
        ++length;
    return to_utf8(std::u16string_view(text, length));
}

std::string text_of(const char* text, size_t bytes)
{
    // Like the WCHAR form, the read stops at the first zero or after `bytes`, whichever comes
    // first.
    return std::string(text, strnlen(text, bytes));
}

// The line reads "PREFIXNAME = RESULT", followed by a blank and the outcome when there is one.
void export_line(const OperationTarget& target, const PlugIn& plug_in, const char* name, int result, const std::string& outcome = {})
{
    line(target, plug_in.prefix + name + " = " + std::to_string(result) + (outcome.empty() ? "" : " " + outcome));
}

// The Get export of one item: on 1 the item "[LABEL]NUMBER PATH [luid LUID]".
int list_item(const OperationTarget& target, const PlugIn& plug_in, const ItemKind& kind, int number, std::vector<std::string>& items,
    const std::string& label = {})
{
    // For number 3 with label "event ", the item is "event 3 PATH luid LUID". The identifier is
    // optional: when its export is missing or does not answer DRV_OK, the item is listed without
    // it, and the Get's result is returned either way.
    auto get = item_export<GetItem_t>(target, plug_in, kind.get);
    if (!get)
        return DRV_NOT_SUPPORTED;
    WCHAR path[MAX_PATH] = {};
    int result = get(number, path);
    // A Get that fails adds nothing to `items`.
    if (result != DRV_OK)
        return result;
    std::string item = label + std::to_string(number) + " " + text_of(path, MAX_PATH);
    char luid[luid_bytes] = {};
    int found = DRV_NOT_SUPPORTED;
    // The to-do kind is recognised by its address, since its identifier export takes the number as
    // text instead of as an int.
    if (&kind == &todo_kind) {
        // The to-do's identifier is asked for by the number's text.
        if (auto get_luid = item_export<GetToDoLuid_t>(target, plug_in, kind.get_luid))
            found = get_luid(std::to_string(number).c_str(), luid);
    } else if (kind.get_luid) {
        if (auto get_luid = item_export<GetLuid_t>(target, plug_in, kind.get_luid))
            found = get_luid(number, luid);
    }
    if (found == DRV_OK)
        item += " luid " + text_of(luid, sizeof(luid));
    items.push_back(item);
    return result;
}

// The items a full read numbered, from 1; a Get that does not answer 1 writes its own line.
void list_items(const OperationTarget& target, const PlugIn& plug_in, const ItemKind& kind, int count, std::vector<std::string>& items,
    const std::string& label = {})
{
    // Numbers run from 1 to count, so a count of zero or less lists nothing; a failure on one
    // number is logged and the loop goes on with the next.
    for (int number = 1; number <= count; ++number) {
        int result = list_item(target, plug_in, kind, number, items, label);
        if (result != DRV_OK)
            export_line(target, plug_in, kind.get, result, "for " + std::to_string(number));
    }
}

// A full read that counts one kind of item (the contacts, the messages), then each item listed.
int read_counted(const std::vector<std::string>& arguments, const OperationTarget& target, const PlugIn& plug_in, const char* name,
    const ItemKind& kind, std::vector<std::string>& items)
{
    // Items are listed even when the count export does not answer DRV_OK, using whatever count it
    // left (zero if it set none); the count export's result is returned, not any Get's.
    if (!arguments.empty())
        return DRV_BAD_ARGUMENT;
    auto read = item_export<CountRead_t>(target, plug_in, name);
    if (!read)
        return DRV_NOT_SUPPORTED;
    int count = 0;
    int result = read(&count);
    export_line(target, plug_in, name, result, "count " + std::to_string(count));
    list_items(target, plug_in, kind, count, items);
    return result;
}

// "calendar" takes no words; events are listed before to-dos, each labelled with its kind.
int read_calendar(const std::vector<std::string>& arguments, const OperationTarget& target, const PlugIn& plug_in, std::vector<std::string>& items)
{
    if (!arguments.empty())
        return DRV_BAD_ARGUMENT;
    auto read = item_export<CalendarRead_t>(target, plug_in, "InitCalendarGet");
    if (!read)
        return DRV_NOT_SUPPORTED;
    int events = 0;
    int todos = 0;
    int result = read(&events, &todos);
    export_line(target, plug_in, "InitCalendarGet", result, "calendar " + std::to_string(events) + " todo " + std::to_string(todos));
    list_items(target, plug_in, event_kind, events, items, "event ");
    list_items(target, plug_in, todo_kind, todos, items, "todo ");
    return result;
}

// A new contact gives "contact 5 new PATH luid LUID", while a deleted one gives "contact deleted
// luid LUID", with no number or path.
std::string change_item(std::string_view kind, int number, int change, const WCHAR* path, const char* luid)
{
    std::string item(kind);
    if (change == change_deleted)
        return item + " deleted luid " + text_of(luid, luid_bytes);
    const char* how = " changed ";
    if (change == change_new)
        how = " new ";
    else if (change == change_replaced)
        how = " replaced ";
    item += " " + std::to_string(number) + how + text_of(path, MAX_PATH);
    return item + " luid " + text_of(luid, luid_bytes);
}

// The change read of the open session. Each store's record carries the phone's anchor as the last
// session that ended well left it, so that the phone, finding its Last, sends only what changed;
// the phone's new Next is kept for the end to commit. An item per change, "KIND NUMBER
// new|replaced PATH luid LUID", or "KIND deleted luid LUID".
int read_changes(const std::vector<std::string>& arguments, const OperationTarget& target, const PlugIn& plug_in, std::vector<std::string>& items)
{
    // begin false parses the words without beginning anchors, so the session's next anchors stay
    // as the start left them.
    auto records = start_records(arguments, target, false);
    if (!records)
        return DRV_BAD_ARGUMENT;
    auto read = item_export<InitSyncGetData_t>(target, plug_in, "InitSyncGetData");
    if (!read)
        return DRV_NOT_SUPPORTED;
    SyncAnchors anchors(target.anchors_file);
    std::string imei = to_utf8(target.imei);
    struct Store {
        const char* name;
        StoreInfoRecord* record;
    };
    const Store stores[] = {
        { "contacts", records->with_contacts ? &records->contacts : nullptr },
        { "calendar", records->with_calendar ? &records->calendar : nullptr },
        { "todo", records->with_calendar ? &records->todo : nullptr },
    };
    // phone_anchor gives an empty text for a store never committed, so such a record's anchorOut
    // is just a zero.
    for (auto& store : stores) {
        if (store.record)
            put_text(store.record->anchorOut, anchors.phone_anchor(imei, store.name));
    }
    // Stores not named go in as null. count, flag and anchorOut are read back from each record
    // given, anchorOut being taken as the phone's Next.
    int result = read(stores[0].record, stores[1].record, stores[2].record, 0, 0, nullptr);
    std::string outcome;
    for (auto& store : stores) {
        if (store.record)
            outcome += std::string(outcome.empty() ? "" : " ") + store.name + " " + std::to_string(store.record->count) + " flag "
                + std::to_string(store.record->flag);
    }
    export_line(target, plug_in, "InitSyncGetData", result, outcome);
    // After a failed read, no phone Next is kept and nothing is listed; the Next reset at begin
    // stays, so an end commits the phone's old anchor.
    if (result != DRV_OK)
        return result;
    for (auto& store : stores) {
        // phone_next keeps a value that cannot stand as one word of the anchor file as none, and
        // keeps nothing for a store the session did not begin.
        if (store.record)
            anchors.phone_next(imei, store.name, text_of(store.record->anchorOut, STORE_INFO_TEXT));
    }
    struct Updates {
        std::string_view kind;
        const char* get;
        StoreInfoRecord* record;
    };
    // Contacts and events share one Get signature, which takes the index in `number` and may give
    // back the item's own number there; to-dos have their own export below.
    for (auto& updates : { Updates { "contact", "GetUpdateMemory", stores[0].record }, Updates { "event", "GetUpdateCalendar", stores[1].record } }) {
        auto get = updates.record ? item_export<GetUpdate_t>(target, plug_in, updates.get) : nullptr;
        // Indexes run from 1 to the count InitSyncGetData reported; a store not asked for, or
        // whose export is missing, is skipped.
        for (int index = 1; get && index <= updates.record->count; ++index) {
            int number = index;
            WCHAR path[MAX_PATH] = {};
            char luid[luid_bytes] = {};
            int change = 0;
            int found = get(&number, path, luid, &change);
            if (found == DRV_OK)
                items.push_back(change_item(updates.kind, number, change, path, luid));
            else
                export_line(target, plug_in, updates.get, found, "for " + std::to_string(index));
        }
    }
    auto get_todo = stores[2].record ? item_export<GetUpdateToDo_t>(target, plug_in, "GetUpdateToDo") : nullptr;
    for (int index = 1; get_todo && index <= stores[2].record->count; ++index) {
        char number[luid_bytes] = {};
        WCHAR path[MAX_PATH] = {};
        char luid[luid_bytes] = {};
        int change = 0;
        // The to-do export gives its number as text, and a text that is not a whole number is
        // listed as 0.
        int found = get_todo(index, number, path, luid, &change);
        if (found == DRV_OK)
            items.push_back(change_item("todo", whole_number(text_of(number, sizeof(number))).value_or(0), change, path, luid));
        else
            export_line(target, plug_in, "GetUpdateToDo", found, "for " + std::to_string(index));
    }
    return result;
}

// item KIND NUMBER: the Get export of that item.
int read_item(const std::vector<std::string>& arguments, const OperationTarget& target, const PlugIn& plug_in, std::vector<std::string>& items)
{
    // "item event 4" lists event 4 just as a full read would; a wrong number of words, an unknown
    // kind or a number that is not whole is refused.
    const ItemKind* kind = arguments.size() == 2 ? item_kind(arguments[0]) : nullptr;
    auto number = arguments.size() == 2 ? whole_number(arguments[1]) : std::nullopt;
    if (!kind || !number)
        return DRV_BAD_ARGUMENT;
    return list_item(target, plug_in, *kind, *number, items);
}

// The items the manager adds, written as the phone's own items are (SyncmlItems): a contact with
// its full name split into family and given names (the last word the family name) and a mobile
// number; an event and a to-do with their text; a message, sent with its recipient or received
// (read) with its originator.
std::string contact_card(std::string_view name, std::string_view number)
{
    // "Ann Marie Lee" gives last name "Lee", first name "Ann Marie" and the whole text as the
    // other name; a single word becomes the last name, with no first-name field.
    auto blank = name.rfind(' ');
    std::string_view family = blank == std::string_view::npos ? name : name.substr(blank + 1);
    PhoneContact contact;
    contact.fields.push_back({ phone_field_last_name, to_utf16(family) });
    if (blank != std::string_view::npos)
        contact.fields.push_back({ phone_field_first_name, to_utf16(name.substr(0, blank)) });
    contact.fields.push_back({ phone_field_other_name, to_utf16(name) });
    contact.fields.push_back({ SyncmlItems::mobile_field, to_utf16(number) });
    return SyncmlItems::write_contact(contact);
}

// "YYYYMMDDThhmmss" as the time it names; none for any other text.
std::optional<PhoneTime> calendar_time(std::string_view text)
{
    // Exactly 15 characters, 'T' at index 8 and digits everywhere else, so each slice handed to
    // stoi below is all digits.
    if (text.size() != 15)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 8 ? text[i] != 'T' : text[i] < '0' || text[i] > '9')
            return std::nullopt;
    }
    auto number = [&](size_t at, size_t length) { return std::stoi(std::string(text.substr(at, length))); };
    return PhoneTime { number(0, 4), number(4, 2), number(6, 2), number(9, 2), number(11, 2), number(13, 2) };
}

std::string message(std::string_view number, std::string_view text, bool sent)
{
    PhoneSms sms;
    sms.received = !sent;
    sms.number = to_utf16(number);
    sms.text = to_utf16(text);
    return SyncmlItems::write_sms(sms);
}

// The item written to the temporary folder for the plug-in, beside its place first; none, with the
// line that says so, when it cannot be.
std::optional<std::u16string> item_file(const OperationTarget& target, const ItemKind& kind, const std::string& text)
{
    // Each kind has one fixed file, such as "\Temp\zoladd.vcf" for a contact, so each add
    // overwrites the previous file of its kind.
    std::u16string path = std::u16string(temp_folder) + u"zoladd" + kind.extension;
    if (write_device_file(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())))
        return path;
    target.device.write_debug(u"handset: cannot write " + path + u"\r\n");
    return std::nullopt;
}

// The plug-in's number is pushed to `items` whatever the result, so a failed add lists the number
// the export left, 0 if it set none.
int add(const OperationTarget& target, const PlugIn& plug_in, const ItemKind& kind, const std::u16string& path, int phase,
    std::vector<std::string>& items)
{
    auto add_item = item_export<AddItem_t>(target, plug_in, kind.add);
    if (!add_item)
        return DRV_NOT_SUPPORTED;
    int number = 0;
    int result = add_item(path.c_str(), &number, phase);
    export_line(target, plug_in, kind.add, result, "number " + std::to_string(number));
    items.push_back(std::to_string(number));
    return result;
}

// An item is deleted by its number (the location text of the manager's record) or, given as
// "luid:LUID", by the phone's identifier (the Ex export).
constexpr std::string_view by_luid = "luid:";

template<typename Record>
int delete_item(const OperationTarget& target, const PlugIn& plug_in, const char* name, std::string_view which)
{
    // "luid:ABC" calls NAME's Ex export with 0, BATCH_FIRST and "ABC". Any other text goes into
    // the record's location field, which must leave room for a zero.
    if (which.starts_with(by_luid)) {
        std::string export_name = std::string(name) + "Ex";
        auto remove = item_export<DeleteByLuid_t>(target, plug_in, export_name.c_str());
        if (!remove)
            return DRV_NOT_SUPPORTED;
        int result = remove(0, BATCH_FIRST, std::string(which.substr(by_luid.size())).c_str());
        export_line(target, plug_in, export_name.c_str(), result);
        return result;
    }
    // make_unique value-initialises the record, so every byte besides the copied location is zero,
    // and the location keeps its terminating zero.
    auto record = std::make_unique<Record>();
    if (which.size() >= sizeof(record->location))
        return DRV_BAD_ARGUMENT;
    auto remove = item_export<int (*)(Record*, int)>(target, plug_in, name);
    if (!remove)
        return DRV_NOT_SUPPORTED;
    which.copy(record->location, which.size());
    int result = remove(record.get(), BATCH_FIRST);
    export_line(target, plug_in, name, result);
    return result;
}

int sync_contact(const std::vector<std::string>& arguments, const OperationTarget& target, const PlugIn& plug_in, std::vector<std::string>& items)
{
    // "contact add NAME NUMBER [NAME NUMBER ...]" takes pairs, so the word count must be odd and
    // at least 3. The first pair goes with BATCH_FIRST and the later ones with BATCH_NEXT. The
    // loop stops at the first result other than DRV_OK and returns it, and each attempted add has
    // put a number in `items`.
    if (arguments.size() == 2 && arguments[0] == "delete")
        return delete_item<PhonebookEntry>(target, plug_in, "DeleteMemory", arguments[1]);
    // "add-file PATH" hands an existing file to the plug-in as it stands.
    if (arguments.size() == 2 && arguments[0] == "add-file")
        return add(target, plug_in, contact_kind, to_utf16(arguments[1]), BATCH_FIRST, items);
    if (arguments.size() < 3 || arguments[0] != "add" || arguments.size() % 2 == 0)
        return DRV_BAD_ARGUMENT;
    int result = DRV_OK;
    for (size_t i = 1; i + 1 < arguments.size() && result == DRV_OK; i += 2) {
        auto path = item_file(target, contact_kind, contact_card(arguments[i], arguments[i + 1]));
        if (!path)
            return DRV_CANT_OPEN_FILE;
        result = add(target, plug_in, contact_kind, *path, i == 1 ? BATCH_FIRST : BATCH_NEXT, items);
    }
    return result;
}

int sync_event(const std::vector<std::string>& arguments, const OperationTarget& target, const PlugIn& plug_in, std::vector<std::string>& items)
{
    if (arguments.size() == 2 && arguments[0] == "delete")
        return delete_item<CalendarEntry>(target, plug_in, "DelCalendar", arguments[1]);
    // "event add START END DESCRIPTION [LOCATION]", with both times in calendar_time's form.
    if (arguments.size() < 4 || arguments.size() > 5 || arguments[0] != "add")
        return DRV_BAD_ARGUMENT;
    auto start = calendar_time(arguments[1]);
    auto end = calendar_time(arguments[2]);
    if (!start || !end)
        return DRV_BAD_ARGUMENT;
    PhoneEvent entry;
    entry.start = *start;
    entry.end = *end;
    entry.description = to_utf16(arguments[3]);
    if (arguments.size() == 5)
        entry.location = to_utf16(arguments[4]);
    auto path = item_file(target, event_kind, SyncmlItems::write_event(entry));
    if (!path)
        return DRV_CANT_OPEN_FILE;
    return add(target, plug_in, event_kind, *path, BATCH_FIRST, items);
}

int todo(const std::vector<std::string>& arguments, const OperationTarget& target, const PlugIn& plug_in, std::vector<std::string>& items)
{
    if (arguments.size() == 2 && arguments[0] == "delete")
        return delete_item<ToDoEntry>(target, plug_in, "DelToDo", arguments[1]);
    if (arguments.size() != 2 || arguments[0] != "add")
        return DRV_BAD_ARGUMENT;
    PhoneTodo entry;
    entry.description = to_utf16(arguments[1]);
    auto path = item_file(target, todo_kind, SyncmlItems::write_todo(entry));
    if (!path)
        return DRV_CANT_OPEN_FILE;
    return add(target, plug_in, todo_kind, *path, BATCH_FIRST, items);
}

// sms add NUMBER TEXT FOLDER sent|read; sms delete NUMBER (the item number at the byte of the
// manager's record the plug-in reads it from, the record otherwise zero).
int sms(const std::vector<std::string>& arguments, const OperationTarget& target, const PlugIn& plug_in, std::vector<std::string>& items)
{
    // The record is zeroed, and the number is copied as four bytes at sms_number_offset, where the
    // plug-in reads it.
    if (arguments.size() == 2 && arguments[0] == "delete") {
        auto number = whole_number(arguments[1]);
        if (!number)
            return DRV_BAD_ARGUMENT;
        auto remove = item_export<DeleteSms_t>(target, plug_in, "DeleteSMS");
        if (!remove)
            return DRV_NOT_SUPPORTED;
        auto record = std::make_unique<SmsRecord>();
        std::memset(record.get(), 0, sizeof(SmsRecord));
        std::memcpy(reinterpret_cast<BYTE*>(record.get()) + sms_number_offset, &*number, sizeof(int32_t));
        int result = remove(record.get());
        export_line(target, plug_in, "DeleteSMS", result);
        return result;
    }
    // "sent" builds the message with received false; "read" builds it as received.
    if (arguments.size() != 5 || arguments[0] != "add" || (arguments[4] != "sent" && arguments[4] != "read"))
        return DRV_BAD_ARGUMENT;
    bool sent = arguments[4] == "sent";
    auto add_sms = item_export<AddSms_t>(target, plug_in, "AddSMS");
    if (!add_sms)
        return DRV_NOT_SUPPORTED;
    auto path = item_file(target, sms_kind, message(arguments[1], arguments[2], sent));
    if (!path)
        return DRV_CANT_OPEN_FILE;
    int number = 0;
    // The folder goes to the export as narrow text, with 1 for a sent message and 0 for a read
    // one.
    int result = add_sms(path->c_str(), &number, arguments[3].c_str(), sent ? 1 : 0);
    export_line(target, plug_in, "AddSMS", result, "number " + std::to_string(number));
    items.push_back(std::to_string(number));
    return result;
}

} // namespace

// None means the name is not one this code takes, so the caller can offer it elsewhere. The
// session operations are tried whatever the module. A shared operation with no plug-in gives none,
// leaving it to the other modules, while a plug-in-only operation gives DRV_NOT_SUPPORTED with the
// no-module line.
std::optional<int> SyncOperations::run(std::string_view name, const std::vector<std::string>& arguments, const OperationTarget& target,
    std::vector<std::string>& items)
{
    if (name == "sync-start")
        return start(arguments, target, false);
    if (name == "sync-continue")
        return start(arguments, target, true);
    if (name == "sync-end")
        return end(arguments, target);
    // The phonebook, calendar and message operations are also the other modules' (and a phone's
    // without one); the rest are the plug-ins' alone.
    static constexpr std::string_view shared[] = { "contacts", "calendar", "contact", "event", "sms" };
    static constexpr std::string_view own[] = { "changes", "item", "todo" };
    bool is_shared = std::find(std::begin(shared), std::end(shared), name) != std::end(shared);
    if (!is_shared && std::find(std::begin(own), std::end(own), name) == std::end(own))
        return std::nullopt;
    auto plug_in = plug_in_of(target);
    if (!plug_in && is_shared)
        return std::nullopt;
    if (!plug_in) {
        no_module_line(target);
        return DRV_NOT_SUPPORTED;
    }
    if (name == "contacts")
        return read_counted(arguments, target, *plug_in, "InitPhonebookGet", contact_kind, items);
    if (name == "calendar")
        return read_calendar(arguments, target, *plug_in, items);
    // "sms" with no words is the full message read; with words it is an add or a delete.
    if (name == "sms" && arguments.empty())
        return read_counted(arguments, target, *plug_in, "InitSMSGet", sms_kind, items);
    if (name == "sms")
        return sms(arguments, target, *plug_in, items);
    if (name == "changes")
        return read_changes(arguments, target, *plug_in, items);
    if (name == "item")
        return read_item(arguments, target, *plug_in, items);
    if (name == "contact")
        return sync_contact(arguments, target, *plug_in, items);
    if (name == "event")
        return sync_event(arguments, target, *plug_in, items);
    return todo(arguments, target, *plug_in, items);
}

} // namespace kivo
