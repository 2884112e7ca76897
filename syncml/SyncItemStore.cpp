#include "syncml/SyncItemStore.h"

#include "syncml/CSyncEngineApp.h"
#include "syncml/SyncFieldText.h"
#include "syncml/SyncItemFiles.h"
#include "syncml/SyncItemKind.h"
#include "syncml/SyncPackageText.h"
#include "syncml/SyncmlReaders.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// The Data section's frame around the item: "<Data>" with its line end, and the line end before
// "</Data>" with that tag.
constexpr size_t kDataHead = 7;
constexpr size_t kDataFrame = 15;

// The index file: 20 bytes of the phone's identifier, the count, then the item numbers.
constexpr size_t kIndexIdentifier = 20;
constexpr long kIndexHeader = 24;
constexpr long kIndexMinimum = 28;

// Pluvo's name for an item read as the phone's change.
constexpr char16_t kUpdatePrefix[] = u"UPDATE_";
// A UTF-16 vMessage begins so; its file gets the byte order mark in front.
constexpr char kUtf16VmsgBegin[] = "B\0E\0G\0I\0N\0:\0V\0M\0S\0G\0";
constexpr std::string_view kByteOrderMark = "\xFF\xFE";

bool Has(std::string_view text, std::string_view word)
{
    return text.find(word) != std::string_view::npos;
}

template<size_t N>
void CopyPath(WCHAR (&field)[N], std::u16string_view path)
{
    size_t length = std::min(path.size(), N - 1);
    std::fill(std::copy_n(path.data(), length, field), field + N, 0);
}

// Orbsync's kind of an item text that lacks its BEGIN line: by the end line, else by a hint.
std::optional<int> KindByEnd(std::string_view text)
{
    if (Has(text, "END:VCARD"))
        return SYNC_KIND_CONTACTS;
    if (Has(text, "END:VEVENT"))
        return SYNC_KIND_CALENDAR;
    if (Has(text, "END:VTODO"))
        return SYNC_KIND_TODO;
    return std::nullopt;
}

int KindByHint(std::string_view text)
{
    if (Has(text, "VE"))
        return SYNC_KIND_CALENDAR;
    if (Has(text, "VT"))
        return SYNC_KIND_TODO;
    if (Has(text, "EV"))
        return SYNC_KIND_CALENDAR;
    if (Has(text, "TO"))
        return SYNC_KIND_TODO;
    return SYNC_KIND_CONTACTS;
}

// Orbsync: the kind, and whether the item goes on in a later Data section (the continuation flag
// then stays set) or finishes an item begun earlier (the append flag is set).
int ClassifyJoining(CSyncEngineApp& app, std::string_view text)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kBegins { {
        { "BEGIN:VCARD", "END:VCARD" },
        { "BEGIN:VEVENT", "END:VEVENT" },
        { "BEGIN:VTODO", "END:VTODO" },
    } };
    for (size_t kind = 0; kind < kBegins.size(); ++kind) {
        if (Has(text, kBegins[kind].first)) {
            app.m_itemContinued = Has(text, kBegins[kind].second) ? 0 : 1;
            return static_cast<int>(kind);
        }
    }
    if (app.m_itemContinued) {
        app.m_itemAppend = 1;
        app.m_itemContinued = 0;
        return KindByEnd(text).value_or(KindByHint(text));
    }
    if (auto kind = KindByEnd(text)) {
        app.m_itemContinued = 0;
        return *kind;
    }
    app.m_itemContinued = 1;
    return KindByHint(text);
}

// Pluvo: the kind named by the item's first BEGIN line of an item kind (a vMessage's originator
// VCARD follows its BEGIN:VMSG), or a UTF-16 vMessage; none for any other text.
std::optional<int> ClassifyByFirstBegin(std::string_view text, bool& utf16)
{
    static constexpr std::array<std::pair<std::string_view, int>, 4> kBegins { {
        { "BEGIN:VCARD", SYNC_KIND_CONTACTS },
        { "BEGIN:VEVENT", SYNC_KIND_CALENDAR },
        { "BEGIN:VTODO", SYNC_KIND_TODO },
        { "BEGIN:VMSG", SYNC_KIND_SMS },
    } };
    utf16 = false;
    size_t first = std::string_view::npos;
    std::optional<int> kind;
    for (auto [begin, each] : kBegins) {
        size_t at = text.find(begin);
        if (at < first) {
            first = at;
            kind = each;
        }
    }
    if (!kind && text.substr(0, sizeof(kUtf16VmsgBegin) - 1) == std::string_view(kUtf16VmsgBegin, sizeof(kUtf16VmsgBegin) - 1)) {
        utf16 = true;
        kind = SYNC_KIND_SMS;
    }
    return kind;
}

// The LocURI of the first Source in the text.
std::string SourceLocUri(const CSyncEngineApp& app, std::string_view text)
{
    auto source = PackageSection(app, text, "Source");
    return source ? PackageValue(*source, "LocURI") : std::string();
}

bool SameStoreName(std::string_view text, const char* name)
{
    return !text.empty() && text.size() == strlen(name) && strncasecmp(text.data(), name, text.size()) == 0;
}

// The kind a Sync's deletions go to, from its own Source and Target (read before its first
// command); `previous` when they name no store.
int DeletionKind(const CSyncEngineApp& app, std::string_view sync, int previous)
{
    size_t commands = sync.size();
    for (std::string_view command : { "<Add>", "<Replace>", "<Delete>", "<Copy>", "<Atomic>", "<Sequence>" })
        commands = std::min(commands, sync.find(command));
    std::string_view head = sync.substr(0, commands);
    std::string source = SourceLocUri(app, head);
    auto targetSection = PackageSection(app, head, "Target");
    std::string target = targetSection ? PackageValue(*targetSection, "LocURI") : std::string();
    if (SameStoreName(source, app.m_contactsLocalStore) || SameStoreName(target, app.m_contactsRemoteStore))
        return SYNC_KIND_CONTACTS;
    if (SameStoreName(source, app.m_calendarLocalStore) || SameStoreName(target, app.m_calendarRemoteStore))
        return SYNC_KIND_CALENDAR;
    if (app.m_policy.smsDataStore && (SameStoreName(source, app.m_smsLocalStore) || SameStoreName(target, app.m_smsRemoteStore)))
        return SYNC_KIND_SMS;
    return previous;
}

void RecordDeletion(CSyncEngineApp& app, int kind, const std::string& luid)
{
    UpdateEntry entry {};
    FillText(entry.luid, luid);
    entry.change = UPDATE_DELETED;
    if (kind == SYNC_KIND_CALENDAR) {
        // A calendar store holds events and to-dos alike; its deletion cannot tell which.
        app.m_calendarUpdates.push_back(entry);
        app.m_todoUpdates.push_back(entry);
        return;
    }
    ItemKindOf(app, kind).updates.push_back(entry);
}

// Stores every item of every command `name` of the Sync that carries a CmdID; each item with its
// Source LocURI and its Data.
int StoreCommandItems(CSyncEngineApp& app, std::string_view sync, const char* name, bool addToUpdates, bool isNew)
{
    int result = DRV_OK;
    ForEachPackageSection(app, sync, name, [&](std::string_view command) {
        if (PackageValue(command, "CmdID").empty())
            return true;
        return ForEachPackageSection(app, command, "Item", [&](std::string_view item) {
            std::string luid = SourceLocUri(app, item);
            auto data = PackageSection(app, item, "Data");
            if (luid.empty() || !data)
                return true;
            result = StoreItem(app, data->data(), static_cast<int>(data->size()), luid.c_str(), addToUpdates, isNew);
            return result == DRV_OK;
        });
    });
    return result;
}

int StoreChanges(CSyncEngineApp& app, std::string_view package, bool replaceIsNew)
{
    int kind = app.m_currentStore == SYNC_KIND_TODO ? SYNC_KIND_CALENDAR : app.m_currentStore;
    int result = DRV_OK;
    ForEachPackageSection(app, package, "Sync", [&](std::string_view sync) {
        kind = DeletionKind(app, sync, kind);
        result = StoreCommandItems(app, sync, "Add", true, true);
        if (result == DRV_OK)
            result = StoreCommandItems(app, sync, "Replace", true, replaceIsNew);
        if (result != DRV_OK)
            return false;
        ForEachPackageSection(app, sync, "Delete", [&](std::string_view command) {
            if (PackageValue(command, "CmdID").empty())
                return true;
            return ForEachPackageSection(app, command, "Item", [&](std::string_view item) {
                std::string luid = SourceLocUri(app, item);
                if (!luid.empty())
                    RecordDeletion(app, kind, luid);
                return true;
            });
        });
        return true;
    });
    return result;
}

} // namespace

int StoreItem(CSyncEngineApp& app, const char* section, int sectionLength, const char* luid, bool addToUpdates, bool isNew)
{
    if (!section || sectionLength < 0)
        return DRV_BAD_ARGUMENT;
    std::string_view data(section, static_cast<size_t>(sectionLength));
    // An empty Data ("<Data>", a line end, "</Data>") is shorter than its frame: an empty item.
    std::string_view text = data.size() > kDataFrame ? data.substr(kDataHead, data.size() - kDataFrame) : std::string_view();

    BYTE continuedBefore = app.m_itemContinued;
    std::string_view head;
    int kind = SYNC_KIND_CONTACTS;
    if (app.m_policy.pluvo) {
        bool utf16 = false;
        auto found = ClassifyByFirstBegin(text, utf16);
        if (!found)
            return DRV_OK;
        kind = *found;
        if (utf16)
            head = kByteOrderMark;
    } else {
        kind = ClassifyJoining(app, text);
    }
    bool append = app.m_itemAppend != 0;
    app.m_itemAppend = 0;
    // Pluvo takes every item whole; Orbsync keeps the number until the item's last part.
    bool partial = !app.m_policy.pluvo && app.m_itemContinued;

    SyncItemKind store = ItemKindOf(app, kind);
    int number = store.nextNumber;
    std::u16string numberText = Widen(std::to_string(number));
    std::u16string path = std::u16string(app.m_itemFolder) + (app.m_policy.pluvo && addToUpdates ? kUpdatePrefix : u"") + numberText
        + store.extension;

    if (int written = PutItemFile(path, head, text, append); written != DRV_OK) {
        app.m_itemContinued = continuedBefore;
        return written;
    }
    if (partial)
        return DRV_OK;
    ++store.nextNumber;

    auto value = std::make_unique<ItemMapValue>();
    FillText(value->luid, luid ? std::string_view(luid) : std::string_view());
    FillText(value->number, std::to_string(number));
    if (addToUpdates) {
        UpdateEntry entry {};
        FillText(entry.number, value->number);
        FillText(entry.luid, value->luid);
        CopyPath(entry.path, path);
        entry.change = isNew ? UPDATE_NEW : UPDATE_REPLACED;
        store.updates.push_back(entry);
    }
    store.map[numberText] = std::move(value);
    return DRV_OK;
}

int StoreReadItems(CSyncEngineApp& app, std::string_view package)
{
    int result = DRV_OK;
    ForEachPackageSection(app, package, "Sync", [&](std::string_view sync) {
        result = StoreCommandItems(app, sync, "Add", false, true);
        return result == DRV_OK;
    });
    return result;
}

int StoreSyncChanges(CSyncEngineApp& app, std::string_view package)
{
    return StoreChanges(app, package, false);
}

int StoreSyncChangesPerItem(CSyncEngineApp& app, std::string_view package)
{
    return StoreChanges(app, package, true);
}

void WriteIndexFile(CSyncEngineApp& app, int kind)
{
    if (!app.m_indexWritable)
        return;
    SyncItemKind store = ItemKindOf(app, kind);
    std::string bytes(app.m_targetLocUri, kIndexIdentifier);
    auto put = [&bytes](int32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>(static_cast<uint32_t>(value) >> shift);
    };
    put(static_cast<int32_t>(store.map.size()));
    for (auto& [key, value] : store.map)
        put(atoi(value->number));
    if (PutIndexFile(store.indexPath, bytes))
        return;
    for (auto& [key, value] : store.map)
        DeleteFile(NumberedItemPath(app, atoi(value->number), store.extension).c_str());
}

void ClearContactMap(CSyncEngineApp& app)
{
    for (auto& [key, value] : app.m_contactMap)
        DeleteFile(NumberedItemPath(app, atoi(value->number), u".vcf").c_str());
    app.m_contactMap.clear();
}

void ClearCalendarMaps(CSyncEngineApp& app)
{
    app.m_calendarMap.clear();
    app.m_todoMap.clear();
}

void ClearSmsMap(CSyncEngineApp& app)
{
    app.m_smsMap.clear();
}

void DeleteUpdateListFiles(std::list<UpdateEntry>& updates)
{
    for (auto& entry : updates) {
        entry.path[259] = 0;
        if (entry.path[0])
            DeleteFile(entry.path);
    }
    updates.clear();
}

void DeleteIndexedItemFiles(const CSyncEngineApp& app, const WCHAR* indexPath, const WCHAR* extension)
{
    if (FILE* index = _wfopen(indexPath, u"rb")) {
        long length = 0;
        if (fseek(index, 0, SEEK_END) == 0)
            length = ftell(index);
        int32_t count = 0;
        char identifier[kIndexIdentifier];
        if (length >= kIndexMinimum && fseek(index, 0, SEEK_SET) == 0 && fread(identifier, sizeof(identifier), 1, index) == 1
            && fread(&count, sizeof(count), 1, index) == 1) {
            long held = (length - kIndexHeader) / static_cast<long>(sizeof(int32_t));
            long numbers = count < 0 ? 0 : std::min<long>(count, held);
            for (long i = 0; i < numbers; ++i) {
                int32_t number = 0;
                if (fread(&number, sizeof(number), 1, index) != 1)
                    break;
                DeleteFile(NumberedItemPath(app, number, extension).c_str());
            }
        }
        fclose(index);
    }
    DeleteFile(indexPath);
}
