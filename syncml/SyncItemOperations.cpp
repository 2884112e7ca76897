#include "syncml/SyncItemOperations.h"

#include "libraries/zolcommon/ZolCommon.h"
#include "syncml/SyncFieldText.h"
#include "syncml/SyncItemFiles.h"
#include "syncml/SyncItemKind.h"
#include "syncml/SyncItemStore.h"
#include "syncml/SyncPackageText.h"
#include "syncml/SyncPhoneAnchors.h"
#include "syncml/SyncReplyHandlers.h"
#include "syncml/SyncResponseBuilder.h"
#include "syncml/SyncSession.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr int kTwoWayAlert = 200;
// A location text fills at most the 100 bytes of the manager's record; it need not end in a zero.
constexpr size_t kLocationBytes = 100;
constexpr size_t kTextField = 260;

// A text field of a manager's record, read within its size.
std::string_view FieldText(const char* field, size_t size)
{
    return field ? std::string_view(field, strnlen(field, size)) : std::string_view();
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool SameWideName(std::u16string_view a, std::u16string_view b)
{
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

// Two paths of the device name one file when they match without regard to case; the item folder
// is written without the leading backslash that the device's root gives other paths.
bool SamePath(std::u16string_view a, std::u16string_view b)
{
    auto rooted = [](std::u16string_view path) {
        while (!path.empty() && path.front() == u'\\')
            path.remove_prefix(1);
        return path;
    };
    return SameWideName(rooted(a), rooted(b));
}

std::u16string PathText(const WCHAR* path)
{
    return std::u16string(path, std::find(path, path + MAX_PATH - 1, 0));
}

// The build's own name of the kind's store, which a full read starts with.
const char* OwnStoreName(const SyncBuildPolicy& policy, int kind)
{
    switch (kind) {
    case SYNC_KIND_CALENDAR:
    case SYNC_KIND_TODO:
        return policy.calendarRemoteStore;
    case SYNC_KIND_SMS:
        return policy.smsRemoteStore ? policy.smsRemoteStore : policy.contactsRemoteStore;
    default:
        return policy.contactsRemoteStore;
    }
}

// The kinds a build keeps; any other counts as contacts.
int KnownKind(const CSyncEngineApp& app, int kind)
{
    if (kind == SYNC_KIND_CALENDAR || kind == SYNC_KIND_TODO || (kind == SYNC_KIND_SMS && app.m_policy.smsRemoteStore))
        return kind;
    return SYNC_KIND_CONTACTS;
}

// The current time as the anchors carry it.
std::string AnchorNow()
{
    PhoneDateTime now {};
    GSM_GetCurrentDateTime(&now);
    char text[32];
    snprintf(text, sizeof(text), "%04d%02d%02dT%02d%02d%02dZ", now.year, now.month, now.day, now.hour, now.minute, now.second);
    return text;
}

// The SMS store's names and markers, set when an SMS operation opens a session or reads.
void SetUpSmsStore(CSyncEngineApp& app)
{
    app.m_currentStore = SYNC_KIND_SMS;
    app.m_smsLocalStore[0] = 0;
    FillText(app.m_smsRemoteStore, app.m_policy.smsRemoteStore ? app.m_policy.smsRemoteStore : "");
    app.m_sessionStores = PLUVO_STORE_SMS;
}

bool HasFinal(const CSyncEngineApp& app)
{
    return PackageHasFinal(app, PackageText(app.m_phoneXml));
}

// The phone's answer becomes the current package; false when it cannot be read. The answer is
// released either way.
bool TakeAnswer(CSyncEngineApp& app, MessageRecord& answer)
{
    ReleasePackage(&app.m_phoneXml);
    bool converted = ConvertPackage(answer, app.m_phoneXml);
    ReleasePackage(&answer);
    return converted;
}

// The end of an exchange within a session: its answer becomes the current package (17 when it
// cannot be read); a failed exchange lets the current package and the answer go and is returned.
DriverResult TakeExchange(CSyncEngineApp& app, int result, MessageRecord& answer)
{
    if (result != DRV_OK) {
        ReleasePackage(&app.m_phoneXml);
        ReleasePackage(&answer);
        return result;
    }
    return TakeAnswer(app, answer) ? DRV_OK : DRV_BAD_PACKAGE;
}

// Answers the current package and reads the next until the phone's last message has come, storing
// the items of each: 1 with Final seen, the exchange's failure, 17 for a package that cannot be
// read, 16 after kMaxReadPackages packages without Final.
template<typename Store>
DriverResult ReadUntilFinal(CSyncEngineApp& app, bool& final, Store store)
{
    final = HasFinal(app);
    for (int packages = 0; !final; ++packages) {
        if (packages == kMaxReadPackages)
            return DRV_UNKNOWN_RESPONSE;
        MessageRecord answer {};
        int result = TakeExchange(app, SendReplyPackage(app, app.m_phoneXml, &answer, true), answer);
        if (result != DRV_OK)
            return result;
        store();
        final = HasFinal(app);
    }
    return DRV_OK;
}

// Whether the phone refused an Add as its store is full.
bool AddRefusedAsFull(const CSyncEngineApp& app, std::string_view package)
{
    return !ForEachPackageSection(app, package, "Status", [](std::string_view status) {
        return !(SameName(PackageValue(status, "Cmd"), "Add") && PackageValue(status, "Data") == "420");
    });
}

// The answer of a command package when it came: after a package put and answered, also one that
// ended with an item that never fits, so that the session goes on.
bool Answered(int sent, const MessageRecord& answer)
{
    return sent == DRV_OK || (sent == DRV_FULL && answer.file.length > 0);
}

// Sends an operation's commands package by package until the sender has sent them all (22). Each
// answer of the phone becomes the current package and `decide` reads it for the operation's
// result; a package that cannot be read leaves none, so the next pass fails in the sender. A failed
// exchange is returned as it is.
template<typename Send, typename Decide>
DriverResult SendUntilAllSent(CSyncEngineApp& app, Send send, Decide decide)
{
    int sent = DRV_OK;
    int decided = DRV_BAD_ARGUMENT;
    for (bool done = false; sent == DRV_OK && !done;) {
        MessageRecord answer {};
        sent = send(answer);
        if (sent == DRV_EMPTY) {
            done = true;
            sent = DRV_OK;
        }
        bool answered = Answered(sent, answer);
        ReleasePackage(&app.m_phoneXml);
        if (answered && ConvertPackage(answer, app.m_phoneXml))
            decided = decide(PackageText(app.m_phoneXml));
        ReleasePackage(&answer);
    }
    return sent != DRV_OK ? sent : decided;
}

// Copies an item file into the item folder under its number, then deletes the given file; false
// (and the file kept) when the copy could not be made.
bool MoveIntoItemFolder(const std::u16string& from, const std::u16string& to)
{
    FILE* file = _wfopen(from.c_str(), u"rb");
    if (!file)
        return false;
    std::string bytes;
    char part[4096];
    size_t got = 0;
    while ((got = fread(part, 1, sizeof(part), file)) > 0)
        bytes.append(part, got);
    bool read = !ferror(file);
    fclose(file);
    if (!read || PutItemFile(to, {}, bytes, false) != DRV_OK)
        return false;
    DeleteFile(from.c_str());
    return true;
}

// Runs an operation, and again after a pause while it does not give 1, as often as the build
// retries; the last result.
template<typename Run>
DriverResult WithRetries(CSyncEngineApp& app, bool retried, Run run)
{
    int result = run();
    for (int again = 0; retried && result != DRV_OK && again < app.m_policy.itemRetries; ++again) {
        Sleep(app.m_policy.retryPauseMs);
        result = run();
    }
    return result;
}

// One run of the add flow: the number, the session, the Add until sent, the decision. `opened`
// tells whether the session was open for it.
DriverResult AddOnce(CSyncEngineApp& app, int kind, const WCHAR* file, int* number, bool& opened)
{
    SyncItemKind items = ItemKindOf(app, kind);
    if (kind == SYNC_KIND_CONTACTS) {
        *number = items.nextNumber;
        items.nextNumber += app.m_policy.contactNumberStep;
    } else if (kind == SYNC_KIND_SMS || *number <= 0) {
        *number = items.nextNumber++;
    }
    opened = false;
    int result = OpenItemSession(app, kind);
    if (result != DRV_OK)
        return result;
    opened = true;

    SentItem item {};
    std::u16string path = PathText(file);
    std::copy(path.begin(), path.end(), item.path);
    item.number = *number;
    SentItemNode node { nullptr, &item };
    SentItemList list { &node };
    SentItemNode* position = nullptr;
    const std::u16string key = Widen(std::to_string(*number));
    return SendUntilAllSent(
        app, [&](MessageRecord& answer) { return SendAddCmd(app, app.m_phoneXml, &answer, &list, &position, kind); },
        [&](std::string_view package) {
            ApplyStatusAndMap(app, package, &list, kind);
            auto mapped = items.map.find(key);
            int decided = DRV_BAD_ARGUMENT;
            if (mapped != items.map.end() && mapped->second && mapped->second->luid[0])
                decided = DRV_OK;
            else if (app.m_policy.addFullOn420 && AddRefusedAsFull(app, package))
                decided = DRV_FULL;
            WriteIndexFile(app, kind);
            return decided;
        });
}

// Deletes the file the manager gave for an add, unless the add made it the item's own file.
void DeleteGivenFile(CSyncEngineApp& app, int kind, const WCHAR* file, int number)
{
    std::u16string path = PathText(file);
    if (path.empty())
        return;
    SyncItemKind items = ItemKindOf(app, kind);
    auto mapped = items.map.find(Widen(std::to_string(number)));
    if (mapped != items.map.end() && SamePath(path, NumberedItemPath(app, number, items.extension)))
        return;
    DeleteFile(path.c_str());
}

// One run of the delete flow for one text: an identifier of the phone, or an item number.
DriverResult DeleteOnce(CSyncEngineApp& app, int kind, const std::u16string& text, bool byLuid)
{
    int result = OpenItemSession(app, kind);
    if (result != DRV_OK)
        return result;
    app.m_confirmedDeletes.clear();
    SyncItemKind items = ItemKindOf(app, kind);
    const std::vector<std::u16string> texts { text };
    size_t position = 0;
    return SendUntilAllSent(
        app, [&](MessageRecord& answer) { return SendDeleteCmd(app, app.m_phoneXml, &answer, texts, &position, kind, byLuid); },
        [&](std::string_view package) {
            ApplyStatusAndMap(app, package, nullptr, kind);
            bool gone = byLuid ? std::find(app.m_confirmedDeletes.begin(), app.m_confirmedDeletes.end(), text) != app.m_confirmedDeletes.end()
                               : items.map.find(text) == items.map.end();
            WriteIndexFile(app, kind);
            return gone ? DRV_OK : DRV_BAD_ARGUMENT;
        });
}

} // namespace

int SessionSelectorOf(const CSyncEngineApp& app, int kind)
{
    switch (KnownKind(app, kind)) {
    case SYNC_KIND_CALENDAR:
    case SYNC_KIND_TODO:
        return SYNC_STORE_CALENDAR;
    case SYNC_KIND_SMS:
        return PLUVO_STORE_SMS;
    default:
        return SYNC_STORE_CONTACTS;
    }
}

DriverResult ReadWholeStore(CSyncEngineApp& app, int kind, int* count, int* todoCount)
{
    kind = KnownKind(app, kind == SYNC_KIND_TODO ? SYNC_KIND_CALENDAR : kind);
    if (count)
        *count = 0;
    if (todoCount)
        *todoCount = 0;
    app.m_indexWritable = 1;
    app.m_currentStore = kind;
    app.m_sessionStores = SessionSelectorOf(app, kind);
    SyncStoreOfKind store = SyncStoreFor(app, kind);
    store.local[0] = 0;
    FillText(store.remote, kTextField, OwnStoreName(app.m_policy, kind));
    FinishOpenSession(app);

    MessageRecord answer {};
    int result = StartSession(app, &answer, app.m_sessionStores);
    if (result != DRV_OK) {
        ReleasePackage(&answer);
        return result;
    }
    MessageRecord first {};
    if (!ConvertPackage(answer, first))
        result = DRV_BAD_PACKAGE;
    ReleasePackage(&answer);
    if (result == DRV_OK)
        result = SendSlowSyncAlert(app, first, &answer, kind);
    ReleasePackage(&first);
    if (result == DRV_OK && !TakeAnswer(app, answer))
        result = DRV_BAD_PACKAGE;
    ReleasePackage(&answer);

    std::vector<int> kinds { kind };
    if (kind == SYNC_KIND_CALENDAR)
        kinds.push_back(SYNC_KIND_TODO);
    if (result == DRV_OK) {
        // The previous read's items go: those of the maps, then those its index files list.
        if (kind == SYNC_KIND_CONTACTS)
            ClearContactMap(app);
        else if (kind == SYNC_KIND_CALENDAR)
            ClearCalendarMaps(app);
        else
            ClearSmsMap(app);
        for (int each : kinds) {
            SyncItemKind items = ItemKindOf(app, each);
            DeleteIndexedItemFiles(app, items.indexPath, items.extension);
            items.nextNumber = 1;
        }
        auto storeItems = [&app] { StoreReadItems(app, PackageText(app.m_phoneXml)); };
        storeItems();
        bool final = false;
        result = ReadUntilFinal(app, final, storeItems);
        // The phone's last package is answered by the session's finish, with which the phone
        // commits the read.
        if (final) {
            app.m_noSession = 0;
            ExpectWholeReadCommit(app, kind);
        }
        for (int each : kinds)
            WriteIndexFile(app, each);
    }
    if (count)
        *count = static_cast<int>(ItemKindOf(app, kind).map.size());
    if (todoCount && kind == SYNC_KIND_CALENDAR)
        *todoCount = static_cast<int>(app.m_todoMap.size());
    return result;
}

DriverResult ReadSyncChanges(CSyncEngineApp& app, StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo,
    ProgressCallbackFn progress)
{
    if (app.m_noSession || app.m_phoneXml.file.length <= 0)
        return DRV_BAD_PACKAGE;
    const SyncBuildPolicy& policy = app.m_policy;
    int stores = 0;
    std::string contactsAnchor;
    std::string calendarAnchor;
    if (contacts) {
        stores |= SYNC_STORE_CONTACTS;
        contactsAnchor = FieldText(contacts->anchorOut, sizeof(contacts->anchorOut));
    }
    if (calendar || todo)
        stores |= SYNC_STORE_CALENDAR;
    // Orbsync lets the to-do record's anchor win; Pluvo takes it only without a calendar record.
    if (calendar)
        calendarAnchor = FieldText(calendar->anchorOut, sizeof(calendar->anchorOut));
    if (todo && !(policy.todoUsesCalendarStore && calendar))
        calendarAnchor = FieldText(todo->anchorOut, sizeof(todo->anchorOut));
    if (progress && !progress(-1, -1))
        return DRV_CANCELED;
    // A manager's anchor from before sessions the phone committed without a change read stands for
    // the phone's Last since, where the engine followed them.
    if (contacts)
        contactsAnchor = ChangeReadAnchor(app, SYNC_STORE_CONTACTS, contactsAnchor);
    if (calendar || todo)
        calendarAnchor = ChangeReadAnchor(app, SYNC_STORE_CALENDAR, calendarAnchor);

    BYTE flags[2] = { 1, 1 };
    SyncAlertAnchors anchors;
    anchors.contacts = contactsAnchor.c_str();
    anchors.calendar = calendarAnchor.c_str();
    anchors.contactsFlag = &flags[0];
    anchors.calendarFlag = &flags[1];
    MessageRecord answer {};
    int result = SendGetDataReply(app, app.m_phoneXml, &answer, stores, anchors);
    // With the server's Final the phone sends its changes, which this read stores.
    app.m_itemSession = 0;
    if (result == DRV_OK) {
        ReleasePackage(&app.m_phoneXml);
        const char* todoNext = policy.todoUsesCalendarStore ? app.m_calendarPhoneNext : app.m_todoPhoneNext;
        auto takeAnchor = [](StoreInfoRecord* record, const char* next, BYTE flag) {
            if (!record)
                return;
            FillText(record->anchorOut, FieldText(next, kTextField));
            record->flag = flag;
        };
        takeAnchor(contacts, app.m_contactsPhoneNext, flags[0]);
        takeAnchor(calendar, app.m_calendarPhoneNext, flags[1]);
        takeAnchor(todo, todoNext, flags[1]);
        if (!TakeAnswer(app, answer))
            result = DRV_BAD_PACKAGE;
    }
    ReleasePackage(&answer);
    if (result == DRV_OK) {
        ClearCalendarMaps(app);
        ClearContactMap(app);
        for (int kind : { SYNC_KIND_CONTACTS, SYNC_KIND_CALENDAR, SYNC_KIND_TODO }) {
            SyncItemKind items = ItemKindOf(app, kind);
            DeleteUpdateListFiles(items.updates);
            items.nextNumber = 1;
        }
        bool perItem = policy.perItemChangesForG608 && app.m_phoneInfo && ReadRecordText(app.m_phoneInfo->model) == u"SGH-G608";
        auto storeChanges = [&app, perItem] {
            std::string_view package = PackageText(app.m_phoneXml);
            if (perItem)
                StoreSyncChangesPerItem(app, package);
            else
                StoreSyncChanges(app, package);
        };
        storeChanges();
        if (!HasFinal(app) && progress && !progress(-1, -1))
            return DRV_CANCELED;
        bool final = false;
        result = ReadUntilFinal(app, final, storeChanges);
        if (final) {
            app.m_noSession = 0;
            ExpectChangeReadCommit(app, stores);
        }
    }
    auto fill = [&app](StoreInfoRecord* record, int kind) {
        if (!record)
            return;
        SyncStoreOfKind store = SyncStoreFor(app, kind);
        FillText(record->localStore, FieldText(store.local, kTextField));
        FillText(record->remoteStore, FieldText(store.remote, kTextField));
        record->count = static_cast<int32_t>(ItemKindOf(app, kind).updates.size());
    };
    fill(contacts, SYNC_KIND_CONTACTS);
    fill(calendar, SYNC_KIND_CALENDAR);
    fill(todo, SYNC_KIND_TODO);
    return result;
}

DriverResult OpenItemSession(CSyncEngineApp& app, int kind)
{
    if (!app.m_noSession && app.m_phoneXml.file.length > 0)
        return DRV_OK;
    kind = KnownKind(app, kind);
    if (kind == SYNC_KIND_SMS)
        SetUpSmsStore(app);
    MessageRecord answer {};
    int result = StartSession(app, &answer, SessionSelectorOf(app, kind));
    if (result != DRV_OK) {
        ReleasePackage(&answer);
        return result;
    }
    if (!TakeAnswer(app, answer))
        return DRV_BAD_PACKAGE;
    std::string last(app.m_lastAlertAnchor, strnlen(app.m_lastAlertAnchor, sizeof(app.m_lastAlertAnchor)));
    std::string next = AnchorNow();
    // Pluvo's S40 end finishes the session whole, and the phone then sends what it counts as
    // changed: its whole store unless its Alert is answered 200. The phone's Alert is therefore
    // compared as a change read's would be, with the end of the trail of its anchors.
    int stores = SessionSelectorOf(app, kind);
    BYTE flags[2] = { 1, 1 };
    std::string contactsAnchor(FieldText(app.m_contactsLastAnchor, sizeof(app.m_contactsLastAnchor)));
    std::string calendarAnchor(FieldText(app.m_calendarLastAnchor, sizeof(app.m_calendarLastAnchor)));
    if (app.m_policy.pluvo) {
        contactsAnchor = ItemSessionAnchor(app, SYNC_STORE_CONTACTS, contactsAnchor);
        calendarAnchor = ItemSessionAnchor(app, SYNC_STORE_CALENDAR, calendarAnchor);
    }
    SyncAlertAnchors anchors;
    anchors.contacts = contactsAnchor.c_str();
    anchors.calendar = calendarAnchor.c_str();
    anchors.contactsFlag = &flags[0];
    anchors.calendarFlag = &flags[1];
    if (app.m_policy.pluvo)
        anchors.sms = app.m_smsLastAnchor;
    result = TakeExchange(app,
        SendStoreAlert(app, app.m_phoneXml, &answer, kTwoWayAlert, last.empty() ? nullptr : last.c_str(), next.c_str(), kind, &anchors), answer);
    if (result != DRV_OK)
        return result;
    app.m_noSession = 0;
    app.m_itemSession = 1;
    // Only an end that finishes the session whole (Pluvo's S40 end) lets the phone commit it.
    bool refreshed = ((stores & SYNC_STORE_CONTACTS) && flags[0]) || ((stores & SYNC_STORE_CALENDAR) && flags[1]);
    ExpectItemSessionCommit(app, stores, refreshed);
    return DRV_OK;
}

DriverResult AddItem(CSyncEngineApp& app, int kind, const WCHAR* file, int* number, int phase)
{
    if (phase == BATCH_END)
        return DRV_OK;
    kind = KnownKind(app, kind);
    if (!file || !file[0] || !number || (kind == SYNC_KIND_CONTACTS && *number < 0))
        return DRV_BAD_ARGUMENT;
    // Where the build retries a contact, the file goes after the last run whatever became of it.
    bool retried = kind == SYNC_KIND_CONTACTS && app.m_policy.itemRetries > 0;
    bool opened = false;
    int result = WithRetries(app, retried, [&] { return AddOnce(app, kind, file, number, opened); });
    if (retried || opened)
        DeleteGivenFile(app, kind, file, *number);
    return result;
}

DriverResult DeleteItem(CSyncEngineApp& app, int kind, const char* location, const char* luid, int phase)
{
    if (phase == BATCH_END)
        return DRV_OK;
    kind = KnownKind(app, kind);
    bool byLuid = luid != nullptr;
    std::string_view text = byLuid ? FieldText(luid, kTextField - 1) : FieldText(location, kLocationBytes);
    if (!location && !luid)
        return DRV_BAD_ARGUMENT;
    if (byLuid && text.empty())
        return DRV_BAD_ARGUMENT;
    bool retried = kind == SYNC_KIND_CONTACTS && !byLuid && app.m_policy.itemRetries > 0;
    std::u16string wide = Widen(text);
    return WithRetries(app, retried, [&] { return DeleteOnce(app, kind, wide, byLuid); });
}

void ApplyStatusAndMap(CSyncEngineApp& app, std::string_view package, const SentItemList* list, int kind)
{
    SyncItemKind items = ItemKindOf(app, KnownKind(app, kind));
    ForEachPackageSection(app, package, "Status", [&](std::string_view status) {
        std::string cmd = PackageValue(status, "Cmd");
        std::string targetRef = PackageValue(status, "TargetRef");
        std::string data = PackageValue(status, "Data");
        // A Replace's status changes nothing; a Delete's counts when the phone deleted the item or
        // never had it.
        if (!SameName(cmd, "Delete") || targetRef.empty() || (data != "200" && data != "211"))
            return true;
        app.m_confirmedDeletes.push_back(Widen(targetRef));
        NoteOwnItem(app, targetRef);
        auto found = std::find_if(items.map.begin(), items.map.end(), [&](const auto& entry) {
            return entry.second && SameName(FieldText(entry.second->luid, kTextField), targetRef);
        });
        if (found != items.map.end()) {
            DeleteFile(NumberedItemPath(app, atoi(found->second->number), items.extension).c_str());
            items.map.erase(found);
        }
        return true;
    });

    auto map = PackageSection(app, package, "Map");
    if (!map)
        return;
    ForEachPackageSection(app, *map, "MapItem", [&](std::string_view mapItem) {
        auto locUri = [&](const char* name) {
            auto section = PackageSection(app, mapItem, name);
            return section ? PackageValue(*section, "LocURI") : std::string();
        };
        std::string number = locUri("Target");
        std::string luid = locUri("Source");
        if (number.empty() && luid.empty())
            return true;
        NoteOwnItem(app, luid);
        std::u16string key = Widen(number);
        if (auto known = items.map.find(key); known != items.map.end() && known->second) {
            FillText(known->second->luid, luid);
            return true;
        }
        int itemNumber = atoi(number.c_str());
        for (const SentItemNode* node = list ? list->head : nullptr; node; node = node->next) {
            const SentItem* sent = node->data;
            if (!sent || sent->number != itemNumber)
                continue;
            auto value = std::make_unique<ItemMapValue>();
            FillText(value->luid, luid);
            FillText(value->number, number);
            std::u16string from = PathText(sent->path);
            std::u16string to = NumberedItemPath(app, itemNumber, items.extension);
            // A file already in its place stays; another is moved there (kept where the copy fails).
            if (!SamePath(from, to))
                MoveIntoItemFolder(from, to);
            items.map[key] = std::move(value);
            break;
        }
        return true;
    });
}

DriverResult AddSms(CSyncEngineApp& app, const WCHAR* file, int* number, const char* folder, int sent)
{
    if (!file || !file[0] || !number || *number < 0)
        return DRV_BAD_ARGUMENT;
    FillText(app.m_smsFolder, FieldText(folder, sizeof(app.m_smsFolder) - 1));
    app.m_smsSent = static_cast<BYTE>(sent);
    bool opened = false;
    int result = WithRetries(app, true, [&] { return AddOnce(app, SYNC_KIND_SMS, file, number, opened); });
    DeleteGivenFile(app, SYNC_KIND_SMS, file, *number);
    const SyncBuildPolicy& policy = app.m_policy;
    if (sent && policy.sentSmsPauseModel && app.m_phoneInfo
        && SameWideName(ReadRecordText(app.m_phoneInfo->model), policy.sentSmsPauseModel))
        Sleep(policy.sentSmsPauseMs);
    return result;
}

DriverResult DeleteSms(CSyncEngineApp& app, const SmsRecord* message)
{
    if (!message)
        return DRV_BAD_ARGUMENT;
    // The item number the manager keeps at byte 560 of its record.
    int32_t number = 0;
    memcpy(&number, reinterpret_cast<const BYTE*>(message) + kSmsRecordNumberOffset, sizeof(number));
    std::u16string text = Widen(std::to_string(number));
    return WithRetries(app, true, [&] { return DeleteOnce(app, SYNC_KIND_SMS, text, false); });
}
