#include "syncml/SyncSession.h"

#include "kitbase/Kitbase.h"
#include "libraries/tagcodec/Tagcodec.h"
#include "libraries/zolcommon/ZolCommon.h"
#include "syncml/ObexTransport.h"
#include "syncml/SyncFieldText.h"
#include "syncml/SyncPackageText.h"
#include "syncml/SyncPhoneAnchors.h"
#include "syncml/SyncPhoneModels.h"
#include "syncml/SyncReplyHandlers.h"
#include "syncml/SyncResponseBuilder.h"
#include "syncml/SyncmlEncoder.h"
#include "syncml/SyncmlReaders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace {

// The Base64 text of the user name and password of the session start's basic authentication.
constexpr std::string_view kCredential = KIVO_SYNCML_CREDENTIAL;
static_assert(kCredential.size() == 12, "the session credential is 12 Base64 characters");

constexpr const char* kDevInfXmlType = "application/vnd.syncml-devinf+xml";
constexpr const char* kDevInfWbxmlType = "application/vnd.syncml-devinf+wbxml";
constexpr const char* kDevInfTarget = "./devinf11";
constexpr const char* kDesktopServerName = "Teleca Desktop Synchronisation Server";

// Tokens the session layer writes beyond the encoder's own.
constexpr BYTE kCredToken = 0x4E;
constexpr BYTE kSyncToken = 0x6A;
constexpr BYTE kNumberOfChangesToken = 0x73;
constexpr BYTE kFormatToken = 0x47;
constexpr BYTE kInlineString = 0x03;
constexpr BYTE kLiteral = 0x04;
constexpr BYTE kWithAttributes = 0x80;

// The string-table offsets of the OrbsyncZ start's two xmlns pairs: "xmlns" then "syncml:metinf".
constexpr BYTE kFirstPairName = 30;
constexpr BYTE kFirstPairValue = 36;
constexpr BYTE kSecondPairName = 50;
constexpr BYTE kSecondPairValue = 56;
constexpr int kStartZPairs = 3;
constexpr int kPhoneCalendarPairs = 2;

// What the Add sender keeps free of the phone's message size for the package's end.
constexpr int kMessageReserve = 100;

// The session start's Alert code: two-way sync alerted by the server.
constexpr int kTwoWayByServerAlert = 206;
constexpr int kSlowSyncAlert = 201;
constexpr int kAlertAccepted = 200;

// The first value of the key in the phone's package, empty when none.
std::string KeyValue(std::string_view package, const char* key)
{
    char value[260] = {};
    if (!SyncGetKeyValue(package.data(), static_cast<int>(package.size()), key, value))
        return {};
    return value;
}

// The session's own anchors as the response builder compares them with the phone's.
SyncAlertAnchors SessionLastAnchors(const CSyncEngineApp& app)
{
    SyncAlertAnchors anchors;
    anchors.contacts = app.m_contactsLastAnchor;
    anchors.calendar = app.m_calendarLastAnchor;
    if (app.m_policy.pluvo)
        anchors.sms = app.m_smsLastAnchor;
    return anchors;
}

// The package file the file-based exchanges stream their package into: a temp file in the temp
// folder, deleted when the exchange ends whatever became of it.
class PackageFile {
public:
    PackageFile() = default;
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;
    ~PackageFile()
    {
        if (m_file)
            fclose(m_file);
        if (m_path[0])
            DeleteFile(m_path);
    }

    // 1, or 28 when the temp file cannot be made or opened.
    DriverResult Open()
    {
        WCHAR folder[260] = {};
        DWORD length = ZOLGetTempPath(260, folder);
        if (length == 0 || length >= 260)
            return DRV_CANT_OPEN_FILE;
        if (folder[length - 1] == u'\\')
            folder[length - 1] = 0;
        if (!GetTempFileName(folder, u"zol", 0, m_path)) {
            m_path[0] = 0;
            return DRV_CANT_OPEN_FILE;
        }
        m_file = _wfopen(m_path, u"w+b");
        if (!m_file)
            return DRV_CANT_OPEN_FILE;
        if (!GetDiskFreeSize(folder, &m_freeHigh, &m_freeLow))
            m_freeHigh = m_freeLow = 0;
        return DRV_OK;
    }

    // Whether the volume takes `more` bytes beyond those written.
    bool HasRoomFor(size_t more) const { return m_freeHigh != 0 || static_cast<uint64_t>(m_written) + more <= m_freeLow; }

    // Writes what the encoder holds and empties it: 1, 26 when the volume has no room for it, 11
    // when the write fails.
    DriverResult Write(SyncmlEncoder& encoder)
    {
        size_t size = encoder.Size();
        if (!HasRoomFor(size))
            return DRV_FULL;
        if (size && fwrite(encoder.Bytes().data(), 1, size, m_file) != size)
            return DRV_WRITE_ERROR;
        m_written += size;
        encoder.Truncate(0);
        return DRV_OK;
    }

    DriverResult Close()
    {
        int closed = fclose(m_file);
        m_file = nullptr;
        return closed == 0 ? DRV_OK : DRV_WRITE_ERROR;
    }

    size_t Written() const { return m_written; }
    const WCHAR* Path() const { return m_path; }

private:
    WCHAR m_path[260] = {};
    FILE* m_file = nullptr;
    DWORD m_freeHigh = 0;
    DWORD m_freeLow = 0;
    size_t m_written = 0;
};

// Empties the answer record and fetches the phone's next package into it.
DriverResult Fetch(CSyncEngineApp& app, MessageRecord* answer)
{
    ReleasePackage(answer);
    int result = GetFilePart(app, answer, kSyncmlWbxmlType, app.m_send);
    return result == DRV_EMPTY ? DRV_OK : result;
}

// Puts a package held in memory from a buffer of its own size; 1 once the phone took it all.
DriverResult PutFromMemory(CSyncEngineApp& app, const SyncmlEncoder& encoder, int lastTimeout)
{
    MessageRecord package {};
    const auto& bytes = encoder.Bytes();
    HANDLE mapping = nullptr;
    void* block = ReAllocMemory(nullptr, 0, static_cast<DWORD>(bytes.size()), package.mappingName, &mapping);
    if (!block)
        return DRV_FULL;
    package.mapping = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mapping));
    memcpy(block, bytes.data(), bytes.size());
    package.file.length = static_cast<int32_t>(bytes.size());
    package.file.data = kivo::issue_block_token(block, bytes.size());
    int sent = 0;
    int result;
    do {
        result = PutPackagePart(app, &package, &sent, kSyncmlWbxmlType, app.m_send, app.m_logContext, lastTimeout);
    } while (result == DRV_OK);
    ReleasePackage(&package);
    return result == DRV_EMPTY ? DRV_OK : result;
}

// The last part of a memory package waits as long as any other.
constexpr int kMemoryLastPartTimeout = 40;
// The OrbsyncZ starts wait less for the phone to take a package's last part.
constexpr int kOrbsyncZLastPartTimeout = 12;

// Puts a finished memory package and fetches the answer when a record is given.
DriverResult PutMemoryAndFetch(CSyncEngineApp& app, const SyncmlEncoder& encoder, MessageRecord* answer, int lastTimeout)
{
    int result = PutFromMemory(app, encoder, lastTimeout);
    if (result != DRV_OK || !answer)
        return result;
    return Fetch(app, answer);
}

// Closes and puts a finished package file, raising the MsgID whatever the put gave, and fetches the
// answer when a record is given.
DriverResult PutFileAndFetch(CSyncEngineApp& app, PackageFile& file, MessageRecord* answer)
{
    int result = file.Close();
    if (result != DRV_OK)
        return result;
    result = PutPackageFile(app, file.Path(), kSyncmlWbxmlType, app.m_send, app.m_logContext);
    ++app.m_msgId;
    if (result == DRV_EMPTY)
        result = DRV_OK;
    if (result != DRV_OK || !answer)
        return result;
    return Fetch(app, answer);
}

// The reply frame up to the answer to the phone's package: the head (written to the file at once
// when there is one) and the builder's Statuses and Results in the encoder; `cmdId` runs on.
DriverResult BeginReply(CSyncEngineApp& app, std::string_view phoneXml, PackageFile* file, SyncmlEncoder& encoder, int& cmdId,
    const SyncAlertAnchors& anchors, SyncReplyHead& head)
{
    int result = ReadReplyHead(phoneXml, head);
    if (result != DRV_OK)
        return result;
    if (file) {
        result = file->Open();
        if (result != DRV_OK)
            return result;
    }
    encoder.StandardHead();
    encoder.SyncHdr("1.1", "SyncML/1.1", head.sessionId.c_str(), app.m_msgId, head.maxMsgSize);
    if (file) {
        result = file->Write(encoder);
        if (result != DRV_OK)
            return result;
    } else {
        ++app.m_msgId;
    }
    encoder.BodyStart();
    cmdId = 1;
    return AnswerPackage(app, encoder, cmdId, phoneXml, anchors);
}

// A whole file-based exchange: the answer, the exchange's own commands, the tail.
template<typename Commands>
DriverResult FileExchange(CSyncEngineApp& app, const MessageRecord& phoneXml, MessageRecord* answer, bool final, const SyncAlertAnchors& anchors,
    Commands commands)
{
    PackageFile file;
    SyncmlEncoder encoder(app);
    SyncReplyHead head;
    int cmdId = 1;
    int result = BeginReply(app, PackageText(phoneXml), &file, encoder, cmdId, anchors, head);
    if (result != DRV_OK)
        return result;
    commands(encoder, cmdId);
    encoder.Tail(final);
    result = file.Write(encoder);
    if (result != DRV_OK)
        return result;
    return PutFileAndFetch(app, file, answer);
}

// The Alert and Get of the device information that follow the answer in a reply with the phone's
// device information asked for.
void DevInfAlertAndGet(SyncmlEncoder& encoder, int& cmdId, std::string_view phoneXml, int alertCode)
{
    std::string next = KeyValue(phoneXml, "Next");
    std::string last = KeyValue(phoneXml, "Last");
    encoder.Alert(cmdId++, alertCode, "./Contacts", "./contacts", nullptr, next.c_str(), last.c_str());
    encoder.Get(cmdId++, kDevInfXmlType, kDevInfTarget);
}

// The Cred of the standard session start: inline strings, the credential built into the package.
void WriteCred(SyncmlEncoder& encoder)
{
    auto inlineString = [&](std::string_view text) {
        encoder.Token(kInlineString);
        encoder.Append({ reinterpret_cast<const BYTE*>(text.data()), text.size() });
        encoder.Token(0);
    };
    encoder.Token(kCredToken);
    encoder.Token(SML_META);
    encoder.SwitchPage(1);
    encoder.Token(kFormatToken);
    inlineString("b64");
    encoder.End();
    encoder.Token(MINF_TYPE);
    inlineString("syncml:auth-basic");
    encoder.End();
    encoder.End();
    encoder.SwitchPage(0);
    encoder.Token(SML_DATA);
    inlineString(kCredential);
    encoder.End();
    encoder.End();
}

// The Cred of the OrbsyncZ start: the xmlns attributes named in the string table, OPAQUE texts.
void WriteCredZ(SyncmlEncoder& encoder)
{
    auto opaque = [&](std::string_view text) {
        encoder.EncodeOpaque(static_cast<int>(text.size()));
        encoder.Append({ reinterpret_cast<const BYTE*>(text.data()), text.size() });
    };
    encoder.Token(kCredToken);
    encoder.Token(SML_META);
    encoder.SwitchPage(1);
    encoder.Append(std::initializer_list<BYTE> { static_cast<BYTE>(kFormatToken | kWithAttributes), kLiteral, kFirstPairName,
        kLiteral, kFirstPairValue, WBXML_END });
    opaque("b64");
    encoder.End();
    encoder.Append(std::initializer_list<BYTE> { static_cast<BYTE>(MINF_TYPE | kWithAttributes), kLiteral, kSecondPairName,
        kLiteral, kSecondPairValue, WBXML_END });
    opaque("syncml:auth-basic");
    encoder.End();
    encoder.End();
    encoder.SwitchPage(0);
    encoder.Token(SML_DATA);
    opaque(kCredential);
    encoder.End();
    encoder.End();
}

// The SyncHdr of a start, its END left off when a Cred follows.
void StartHeader(CSyncEngineApp& app, SyncmlEncoder& encoder, int sessionId, bool open)
{
    encoder.SyncHdr("1.1", "SyncML/1.1", sessionId, app.m_msgId, 0);
    if (open)
        encoder.Truncate(encoder.Size() - 1);
}

// The store's names from its record, the default where the record leaves one empty.
void TakeNames(const StoreInfoRecord& record, char (&local)[260], char (&remote)[260], const char* localDefault, const char* remoteDefault)
{
    CopyText(local, record.localStore[0] ? record.localStore : localDefault);
    CopyText(remote, record.remoteStore[0] ? record.remoteStore : remoteDefault);
}

void TakeAnchors(const StoreInfoRecord& record, char (&last)[260], char (&next)[260])
{
    CopyText(last, record.lastAnchor);
    CopyText(next, record.nextAnchor);
}

// The stores of a start that alerts the contacts and the calendar, from the manager's records:
// names (the build's own where a record has none; Pluvo leaves the phone's names empty) and
// anchors. The to-do list stands in for a missing calendar; Orbsync also keeps the to-do store's
// names and anchors beside the calendar's.
void TakeContactsAndCalendar(CSyncEngineApp& app, const StoreInfoRecord* contacts, const StoreInfoRecord* calendar, const StoreInfoRecord* todo)
{
    const SyncBuildPolicy& policy = app.m_policy;
    auto localDefault = [&](const char* remote) { return policy.pluvo ? "" : remote; };
    app.m_sessionStores = 0;
    if (contacts) {
        TakeNames(*contacts, app.m_contactsLocalStore, app.m_contactsRemoteStore, localDefault(policy.contactsRemoteStore), policy.contactsRemoteStore);
        TakeAnchors(*contacts, app.m_contactsLastAnchor, app.m_contactsNextAnchor);
        app.m_sessionStores |= SYNC_STORE_CONTACTS;
    }
    if (!calendar)
        calendar = todo;
    if (calendar) {
        TakeNames(*calendar, app.m_calendarLocalStore, app.m_calendarRemoteStore, localDefault(policy.calendarRemoteStore), policy.calendarRemoteStore);
        TakeAnchors(*calendar, app.m_calendarLastAnchor, app.m_calendarNextAnchor);
        if (todo && policy.todoRemoteStore) {
            TakeNames(*todo, app.m_todoLocalStore, app.m_todoRemoteStore, policy.todoRemoteStore, policy.todoRemoteStore);
            TakeAnchors(*todo, app.m_todoLastAnchor, app.m_todoNextAnchor);
        }
        app.m_sessionStores |= SYNC_STORE_CALENDAR;
    }
    app.m_currentStore = contacts ? SYNC_KIND_CONTACTS : SYNC_KIND_CALENDAR;
}

// After a start's exchange: the session is open and the phone's answer is the current package.
// The local record is released on every path.
DriverResult OpenWith(CSyncEngineApp& app, MessageRecord& local)
{
    app.m_noSession = 0;
    ReleasePackage(&app.m_phoneXml);
    bool converted = ConvertPackage(local, app.m_phoneXml);
    ReleasePackage(&local);
    return converted ? DRV_OK : DRV_BAD_PACKAGE;
}

int ToInt(const std::string& text)
{
    return static_cast<int>(strtol(text.c_str(), nullptr, 10));
}

// Each section of that name in the package, in turn, the search going on after the whole section.
template<typename Visit>
void ForEachWholeSection(const CSyncEngineApp& app, std::string_view package, const char* name, Visit visit)
{
    const char* text = package.data();
    int length = static_cast<int>(package.size());
    const char* start = nullptr;
    int sectionLength = 0;
    int offset = 0;
    while (length > 0 && SyncGetSpecialSection(text, length, name, &start, &sectionLength, &offset, app.m_policy.sectionStopsAtSyncmlEnd)) {
        visit(std::string_view(start, static_cast<size_t>(sectionLength)));
        int consumed = static_cast<int>(start - text) + sectionLength;
        if (consumed <= 0)
            break;
        text += consumed;
        length -= consumed;
    }
}

// The MaxIDs of the device information the phone sent, by the store its SourceRef names.
void ReadMaxIds(CSyncEngineApp& app, std::string_view package, int* contactsMaxId, int* calendarMaxId, int* todoMaxId)
{
    ForEachWholeSection(app, package, "DataStore", [&](std::string_view section) {
        std::string sourceRef = KeyValue(section, "SourceRef");
        std::string maxId = KeyValue(section, "MaxID");
        if (sourceRef.empty() || maxId.empty())
            return;
        if (contactsMaxId && strcasecmp(sourceRef.c_str(), app.m_contactsRemoteStore) == 0)
            *contactsMaxId = ToInt(maxId);
        else if (calendarMaxId && strcasecmp(sourceRef.c_str(), app.m_calendarRemoteStore) == 0)
            *calendarMaxId = ToInt(maxId);
        else if (todoMaxId && strcasecmp(sourceRef.c_str(), app.m_todoRemoteStore) == 0)
            *todoMaxId = ToInt(maxId);
    });
}

// "SGH-G608": the free item count its Alerts carry stands for the MaxID of the store they name.
void ReadFreeIds(CSyncEngineApp& app, std::string_view package, int* contactsMaxId, int* calendarMaxId)
{
    ForEachWholeSection(app, package, "Alert", [&](std::string_view section) {
        std::string locUri = KeyValue(section, "LocURI");
        std::string freeId = KeyValue(section, "FreeID");
        if (locUri.empty() || freeId.empty())
            return;
        if (contactsMaxId && strcasecmp(locUri.c_str(), app.m_contactsRemoteStore) == 0)
            *contactsMaxId = ToInt(freeId);
        else if (calendarMaxId && strcasecmp(locUri.c_str(), app.m_calendarRemoteStore) == 0)
            *calendarMaxId = ToInt(freeId);
    });
}

// Steps 1 to 10 of the standard sync start, the answer to the phone's package left to the caller.
DriverResult OpenSyncSession(CSyncEngineApp& app, const StoreInfoRecord* contacts, const StoreInfoRecord* calendar,
    const StoreInfoRecord* todo, int* contactsMaxId, int* calendarMaxId, BYTE alertVariant)
{
    app.m_useAlertVariant = alertVariant;
    app.m_indexWritable = 0;
    MessageRecord local {};
    FinishOpenSession(app);
    app.m_sessionStores = 0;
    if (contacts) {
        TakeNames(*contacts, app.m_contactsLocalStore, app.m_contactsRemoteStore, "CONTACTS", "CONTACTS");
        TakeAnchors(*contacts, app.m_contactsLastAnchor, app.m_contactsNextAnchor);
        app.m_sessionStores |= SYNC_STORE_CONTACTS;
    }
    if (calendar) {
        TakeNames(*calendar, app.m_calendarLocalStore, app.m_calendarRemoteStore, "AGENDA", "AGENDA");
        TakeAnchors(*calendar, app.m_calendarLastAnchor, app.m_calendarNextAnchor);
        // Calendar and to-do travel together; a missing to-do record leaves the to-do store as it was.
        if (todo) {
            TakeNames(*todo, app.m_todoLocalStore, app.m_todoRemoteStore, "TASKS", "TASKS");
            TakeAnchors(*todo, app.m_todoLastAnchor, app.m_todoNextAnchor);
        }
        app.m_sessionStores |= SYNC_STORE_CALENDAR;
    }
    app.m_currentStore = contacts ? SYNC_KIND_CONTACTS : SYNC_KIND_CALENDAR;
    int result = StartSession(app, &local, app.m_sessionStores);
    if (result != DRV_OK) {
        ReleasePackage(&local);
        return result;
    }
    result = OpenWith(app, local);
    if (result != DRV_OK)
        return result;
    TakeStartAnswer(app, PackageText(app.m_phoneXml), true, contactsMaxId, calendarMaxId, nullptr);
    return DRV_OK;
}

// Answers the current package at once and makes the phone's answer the current one; the local
// record is released on every path and a failed exchange is returned as it is.
DriverResult AnswerAtOnce(CSyncEngineApp& app, bool withDevInfo)
{
    MessageRecord local {};
    int result = withDevInfo ? SendReplyWithDevInfo(app, app.m_phoneXml, &local, true) : SendReplyPackage(app, app.m_phoneXml, &local, true);
    ReleasePackage(&app.m_phoneXml);
    if (result != DRV_OK) {
        ReleasePackage(&local);
        return result;
    }
    return OpenWith(app, local);
}

} // namespace

bool IsG608(const CSyncEngineApp& app)
{
    return !app.m_policy.pluvo && app.m_phoneInfo && ReadRecordText(app.m_phoneInfo->model) == kModelG608;
}

SyncStoreOfKind SyncStoreFor(CSyncEngineApp& app, int kind)
{
    switch (kind) {
    case SYNC_KIND_CONTACTS:
        return { "text/x-vcard", app.m_contactsLocalStore, app.m_contactsRemoteStore };
    case SYNC_KIND_TODO:
        if (!app.m_policy.todoUsesCalendarStore)
            return { "text/x-vcalendar", app.m_todoLocalStore, app.m_todoRemoteStore };
        break;
    case SYNC_KIND_SMS:
        if (app.m_policy.smsRemoteStore)
            return { "text/x-vMessage", app.m_smsLocalStore, app.m_smsRemoteStore };
        break;
    default:
        break;
    }
    return { "text/x-vcalendar", app.m_calendarLocalStore, app.m_calendarRemoteStore };
}

namespace {

// Answers the phone's latest package with Final and fetches nothing. When that package ended the
// phone's changes (it carried Final), the phone commits the session.
DriverResult AnswerLastPackage(CSyncEngineApp& app)
{
    bool phoneFinal = PackageHasFinal(app, PackageText(app.m_phoneXml));
    NotePhonePackage(app, PackageText(app.m_phoneXml));
    int result = SendReplyPackage(app, app.m_phoneXml, nullptr, true);
    if (result == DRV_OK && phoneFinal)
        PhoneCommitted(app);
    return result;
}

} // namespace

void FinishOpenSession(CSyncEngineApp& app)
{
    if (app.m_noSession || app.m_phoneXml.file.length <= 0)
        return;
    // A single-item session ends as a terminate ends it: the phone's changes stay with it.
    if (app.m_itemSession)
        AnswerLastPackage(app);
    else
        FinishSync(app, &app.m_phoneXml, true);
    ReleasePackage(&app.m_phoneXml);
    app.m_noSession = 1;
    app.m_itemSession = 0;
    ForgetExpectedCommits(app);
}

void TakeStartAnswer(CSyncEngineApp& app, std::string_view package, bool standard, int* contactsMaxId, int* calendarMaxId, int* todoMaxId)
{
    if (standard) {
        const char* start = nullptr;
        int sectionLength = 0;
        int offset = 0;
        std::string source;
        if (SyncGetSpecialSection(package.data(), static_cast<int>(package.size()), "Source", &start, &sectionLength, &offset,
                app.m_policy.sectionStopsAtSyncmlEnd))
            source = KeyValue({ start, static_cast<size_t>(sectionLength) }, "LocURI");
        if (!source.empty())
            CopyText(app.m_targetLocUri, source.c_str());
    }
    ReadMaxIds(app, package, contactsMaxId, calendarMaxId, standard ? nullptr : todoMaxId);
    if (standard && IsG608(app))
        ReadFreeIds(app, package, contactsMaxId, calendarMaxId);
}

bool ConvertPackage(const MessageRecord& wbxml, MessageRecord& xml)
{
    auto data = MessageRecordData(wbxml);
    if (!data || data->empty())
        return false;
    uint32_t token = 0;
    int length = 0;
    if (!WBXML2XML(data->data(), &token, static_cast<int>(data->size()), &length) || length < 0)
        return false;
    xml = {};
    xml.file.length = length;
    xml.file.data = token;
    return true;
}

DriverResult SendReplyPackage(CSyncEngineApp& app, const MessageRecord& phoneXml, MessageRecord* answer, bool final)
{
    return FileExchange(app, phoneXml, answer, final, SessionLastAnchors(app), [](SyncmlEncoder&, int&) {});
}

DriverResult SendReplyWithDevInfo(CSyncEngineApp& app, const MessageRecord& phoneXml, MessageRecord* answer, bool final)
{
    std::string_view package = PackageText(phoneXml);
    return FileExchange(app, phoneXml, answer, final, SessionLastAnchors(app),
        [&](SyncmlEncoder& encoder, int& cmdId) { DevInfAlertAndGet(encoder, cmdId, package, kAlertAccepted); });
}

DriverResult SendStoreAlert(CSyncEngineApp& app, const MessageRecord& phoneXml, MessageRecord* answer, int alertCode, const char* last,
    const char* next, int kind, const SyncAlertAnchors* anchors)
{
    SyncStoreOfKind store = SyncStoreFor(app, kind);
    // No Final: a phone that has the server's Final sends its own changes and, once they are
    // answered, keeps the session's Next as its Last. A single-item session stores none of them,
    // so the phone's anchors stay where the last change read left them and the next change read
    // brings what changed since (the item written here with it) instead of a slow sync of all;
    // only an end that finishes the session whole lets the phone commit it (SyncPhoneAnchors.h).
    return FileExchange(app, phoneXml, answer, false, anchors ? *anchors : SessionLastAnchors(app), [&](SyncmlEncoder& encoder, int& cmdId) {
        if (app.m_policy.pluvo)
            encoder.Alert(cmdId++, alertCode, store.remote, store.local, store.type, next, last);
        else
            encoder.AlertWithToDo(cmdId++, alertCode, store.local, store.remote, store.type, next, last);
    });
}

DriverResult SendSlowSyncAlert(CSyncEngineApp& app, const MessageRecord& phoneXml, MessageRecord* answer, int kind)
{
    SyncmlEncoder encoder(app);
    SyncReplyHead head;
    int cmdId = 1;
    int result = BeginReply(app, PackageText(phoneXml), nullptr, encoder, cmdId, SessionLastAnchors(app), head);
    if (result != DRV_OK)
        return result;
    PhoneDateTime now {};
    GSM_GetCurrentDateTime(&now);
    char next[32];
    snprintf(next, sizeof(next), "%04d%02d%02dT%02d%02d%02dZ", now.year, now.month, now.day, now.hour, now.minute, now.second);
    SyncStoreOfKind store = SyncStoreFor(app, kind);
    if (app.m_policy.pluvo) {
        encoder.Alert(cmdId++, kSlowSyncAlert, store.remote, store.local, nullptr, next, nullptr);
        encoder.Get(cmdId++, kDevInfWbxmlType, kDevInfTarget);
    } else {
        encoder.AlertWithToDo(cmdId++, kSlowSyncAlert, store.remote, store.local, nullptr, next, nullptr);
        encoder.Get(cmdId++, kDevInfWbxmlType, kDevInfTarget);
    }
    encoder.Tail(true);
    return PutMemoryAndFetch(app, encoder, answer, kMemoryLastPartTimeout);
}

DriverResult SendGetDataReply(CSyncEngineApp& app, const MessageRecord& phoneXml, MessageRecord* answer, int stores,
    const SyncAlertAnchors& anchors)
{
    SyncmlEncoder encoder(app);
    SyncReplyHead head;
    int cmdId = 1;
    std::string_view package = PackageText(phoneXml);
    int result = BeginReply(app, package, nullptr, encoder, cmdId, anchors, head);
    if (result != DRV_OK)
        return result;
    if (app.m_policy.pluvo) {
        struct Alerted {
            int bit;
            const char* local;
            const char* remote;
            const char* last;
            const char* next;
            const BYTE* slow;
        };
        const Alerted alerted[] = {
            { SYNC_STORE_CONTACTS, app.m_contactsLocalStore, app.m_contactsRemoteStore, app.m_contactsLastAnchor, app.m_contactsNextAnchor,
                anchors.contactsFlag },
            { SYNC_STORE_CALENDAR, app.m_calendarLocalStore, app.m_calendarRemoteStore, app.m_calendarLastAnchor, app.m_calendarNextAnchor,
                anchors.calendarFlag },
            { PLUVO_STORE_SMS, app.m_smsLocalStore, app.m_smsRemoteStore, app.m_smsLastAnchor, app.m_smsNextAnchor, anchors.smsFlag },
        };
        for (auto& store : alerted) {
            if (!(stores & store.bit))
                continue;
            bool slow = store.slow && *store.slow;
            encoder.Alert(cmdId++, slow ? kSlowSyncAlert : kTwoWayByServerAlert, store.remote, store.local, nullptr, store.next, slow ? "" : store.last);
        }
    } else if (IsG608(app)) {
        DevInfAlertAndGet(encoder, cmdId, package, kSlowSyncAlert);
        // The phone answers this slow sync with its whole phonebook, whatever its anchors said:
        // the flag tells the caller so, lest the whole store pass for the phone's changes.
        if (anchors.contactsFlag)
            *anchors.contactsFlag = 1;
    }
    encoder.Tail(true);
    return PutMemoryAndFetch(app, encoder, answer, kMemoryLastPartTimeout);
}

namespace {

// The entries a Sync of commands is made from, walked from the position the caller keeps, which
// names the entry the next package starts with.
class SyncCommandEntries {
public:
    virtual ~SyncCommandEntries() = default;
    virtual bool AtEnd() const = 0;
    // Writes the entry's command under the id; false when the entry has none to send.
    virtual bool Encode(SyncmlEncoder&, int cmdId, const SyncStoreOfKind&) = 0;
    virtual void Next() = 0;
};

// A Sync of the kind's store with one command per entry from the position on, as many as fit the
// phone's message size less its reserve, without Final: 22 when the entries are done, 1 when some
// remain, 26 when the position's command does not fit even an otherwise empty package (that
// package is still put and answered, so that the session goes on; the position stays there).
DriverResult SendSyncCommands(CSyncEngineApp& app, const MessageRecord& phoneXml, MessageRecord* answer, int kind, SyncCommandEntries& entries)
{
    PackageFile file;
    SyncmlEncoder encoder(app);
    SyncReplyHead head;
    int cmdId = 1;
    int result = BeginReply(app, PackageText(phoneXml), &file, encoder, cmdId, SessionLastAnchors(app), head);
    if (result != DRV_OK)
        return result;
    SyncStoreOfKind store = SyncStoreFor(app, kind);
    encoder.Token(kSyncToken);
    encoder.EncodeInt(SML_CMDID, cmdId++);
    encoder.Token(SML_TARGET);
    encoder.EncodeChar(SML_LOCURI, store.local);
    encoder.End();
    encoder.Token(SML_SOURCE);
    encoder.EncodeChar(SML_LOCURI, store.remote);
    encoder.End();
    result = file.Write(encoder);
    if (result != DRV_OK)
        return result;

    const size_t budget = static_cast<size_t>(head.maxMsgSize - kMessageReserve);
    int attempted = 0;
    int added = 0;
    bool oversize = false;
    for (; !entries.AtEnd(); entries.Next()) {
        if (!entries.Encode(encoder, cmdId, store))
            continue;
        ++attempted;
        if (file.Written() + encoder.Size() >= budget) {
            // Left for the next package; alone in one it would never fit.
            encoder.Truncate(0);
            oversize = added == 0;
            break;
        }
        ++cmdId;
        result = file.Write(encoder);
        if (result != DRV_OK)
            return result;
        ++added;
    }
    if (attempted == 0)
        encoder.EncodeInt(kNumberOfChangesToken, 0);
    encoder.End();
    encoder.Tail(false);
    result = file.Write(encoder);
    if (result != DRV_OK)
        return result;
    result = PutFileAndFetch(app, file, answer);
    if (result != DRV_OK)
        return result;
    if (oversize)
        return DRV_FULL;
    return entries.AtEnd() ? DRV_EMPTY : DRV_OK;
}

// The manager's list of items to add: the position is its node.
class AddEntries final : public SyncCommandEntries {
public:
    AddEntries(const SentItemList* list, SentItemNode** position)
        : m_position(position)
    {
        *m_position = *position ? *position : (list ? list->head : nullptr);
    }
    bool AtEnd() const override { return !*m_position; }
    bool Encode(SyncmlEncoder& encoder, int cmdId, const SyncStoreOfKind& store) override
    {
        const SentItem* item = (*m_position)->data;
        if (!item || !item->path[0])
            return false;
        char number[16];
        snprintf(number, sizeof(number), "%d", item->number);
        encoder.AddCmd(cmdId, store.type, item->path, number, number, 1);
        return true;
    }
    void Next() override { *m_position = (*m_position)->next; }

private:
    SentItemNode** m_position;
};

// The items to delete, by the phone's identifier or by the item number the kind's map knows.
class DeleteEntries final : public SyncCommandEntries {
public:
    DeleteEntries(CSyncEngineApp& app, int kind, const std::vector<std::u16string>& texts, size_t* position, bool textsAreLuids)
        : m_map(ItemKindOf(app, kind).map)
        , m_texts(texts)
        , m_position(position)
        , m_luids(textsAreLuids)
    {
    }
    bool AtEnd() const override { return *m_position >= m_texts.size(); }
    bool Encode(SyncmlEncoder& encoder, int cmdId, const SyncStoreOfKind& store) override
    {
        const std::u16string& text = m_texts[*m_position];
        std::string luid;
        if (m_luids) {
            // A character to a byte, as the identifiers were widened.
            for (char16_t c : text)
                luid += static_cast<char>(c);
        } else {
            auto found = m_map.find(text);
            if (text.empty() || found == m_map.end() || !found->second)
                return false;
            luid.assign(found->second->luid, strnlen(found->second->luid, sizeof(found->second->luid)));
        }
        encoder.DeleteCmd(cmdId, store.type, luid.c_str());
        return true;
    }
    void Next() override { ++*m_position; }

private:
    const ItemMap& m_map;
    const std::vector<std::u16string>& m_texts;
    size_t* m_position;
    bool m_luids;
};

} // namespace

DriverResult SendAddCmd(CSyncEngineApp& app, const MessageRecord& phoneXml, MessageRecord* answer, const SentItemList* list,
    SentItemNode** position, int kind)
{
    if (!position)
        return DRV_BAD_ARGUMENT;
    AddEntries entries(list, position);
    return SendSyncCommands(app, phoneXml, answer, kind, entries);
}

DriverResult SendDeleteCmd(CSyncEngineApp& app, const MessageRecord& phoneXml, MessageRecord* answer, const std::vector<std::u16string>& texts,
    size_t* position, int kind, bool textsAreLuids)
{
    if (!position)
        return DRV_BAD_ARGUMENT;
    DeleteEntries entries(app, kind, texts, position, textsAreLuids);
    return SendSyncCommands(app, phoneXml, answer, kind, entries);
}

DriverResult StartSession(CSyncEngineApp& app, MessageRecord* answer, int stores)
{
    // A new session: what one left open would have committed at its end is no longer due.
    ForgetExpectedCommits(app);
    SyncmlEncoder encoder(app);
    encoder.StandardHead();
    bool cred = IsG608(app);
    StartHeader(app, encoder, 1, cred);
    if (cred) {
        WriteCred(encoder);
        encoder.End();
    }
    encoder.BodyStart();
    if (app.m_policy.pluvo) {
        int cmdId = 1;
        if (stores & SYNC_STORE_CONTACTS)
            encoder.Alert(cmdId++, kTwoWayByServerAlert, app.m_contactsRemoteStore, app.m_contactsLocalStore, "text/x-vcard", nullptr, nullptr);
        if (stores & SYNC_STORE_CALENDAR)
            encoder.Alert(cmdId++, kTwoWayByServerAlert, app.m_calendarRemoteStore, app.m_calendarLocalStore, "text/x-vcalendar", nullptr, nullptr);
        if (stores & PLUVO_STORE_SMS)
            encoder.Alert(cmdId++, kTwoWayByServerAlert, app.m_smsRemoteStore, app.m_smsLocalStore, "text/x-vMessage", nullptr, nullptr);
        encoder.Get(cmdId, kDevInfWbxmlType, kDevInfTarget);
    } else {
        encoder.SessionAlert(1, kTwoWayByServerAlert, stores);
    }
    encoder.Tail(true);
    int result = PutFromMemory(app, encoder, kMemoryLastPartTimeout);
    ++app.m_msgId;
    if (result != DRV_OK || !answer)
        return result;
    return Fetch(app, answer);
}

DriverResult StartSessionZ(CSyncEngineApp& app, MessageRecord* answer, int stores)
{
    ForgetExpectedCommits(app);
    SyncmlEncoder encoder(app);
    encoder.StringTableHead(kStartZPairs);
    CopyText(app.m_localName, kDesktopServerName);
    StartHeader(app, encoder, 0, true);
    WriteCredZ(encoder);
    encoder.End();
    encoder.BodyStart();
    encoder.MultiSyncAlertEx(1, stores);
    encoder.Tail(true);
    int result = PutFromMemory(app, encoder, kOrbsyncZLastPartTimeout);
    ++app.m_msgId;
    if (result != DRV_OK || !answer)
        return result;
    return Fetch(app, answer);
}

DriverResult InitSyncSessionPhoneCalendar(CSyncEngineApp& app, MessageRecord* answer, int stores)
{
    ForgetExpectedCommits(app);
    SyncmlEncoder encoder(app);
    int pairs = kPhoneCalendarPairs;
    if (strstr(app.m_contactsNextAnchor, "zolsoft"))
        pairs += 1;
    if (strstr(app.m_calendarNextAnchor, "zolsoft"))
        pairs += 2;
    encoder.StringTableHead(pairs);
    CopyText(app.m_localName, kDesktopServerName);
    StartHeader(app, encoder, 0, false);
    encoder.BodyStart();
    encoder.MultiSyncAlert(1, stores);
    encoder.Tail(true);
    int result = PutFromMemory(app, encoder, kOrbsyncZLastPartTimeout);
    ++app.m_msgId;
    if (result != DRV_OK || !answer)
        return result;
    return Fetch(app, answer);
}

DriverResult FinishSync(CSyncEngineApp& app, MessageRecord* package, bool answerFinal)
{
    int result = DRV_OK;
    MessageRecord local {};
    auto hasFinal = [&] {
        std::string_view text = PackageText(*package);
        const char* start = nullptr;
        int length = 0;
        int offset = 0;
        if (text.empty())
            return false;
        return SyncGetSpecialSection(text.data(), static_cast<int>(text.size()), "Final", &start, &length, &offset,
                   app.m_policy.sectionStopsAtSyncmlEnd)
            != 0;
    };
    bool final = hasFinal();
    // What the phone sends here a single-item session does not store.
    NotePhonePackage(app, PackageText(*package));
    for (int packages = 0; !final && result == DRV_OK; ++packages) {
        if (packages == kMaxFinishPackages) {
            result = DRV_UNKNOWN_RESPONSE;
            break;
        }
        result = SendReplyPackage(app, *package, &local, true);
        ReleasePackage(package);
        if (result != DRV_OK)
            break;
        if (!ConvertPackage(local, *package))
            result = DRV_BAD_PACKAGE;
        ReleasePackage(&local);
        NotePhonePackage(app, PackageText(*package));
        final = result == DRV_OK && hasFinal();
    }
    if (result == DRV_OK && final && answerFinal) {
        result = SendReplyPackage(app, *package, nullptr, true);
        if (result == DRV_OK)
            PhoneCommitted(app);
    }
    ReleasePackage(&local);
    return result;
}

DriverResult InitSyncPIM(CSyncEngineApp& app, const StoreInfoRecord* contacts, const StoreInfoRecord* calendar, const StoreInfoRecord* todo,
    int* contactsMaxId, int* calendarMaxId)
{
    return OpenSyncSession(app, contacts, calendar, todo, contactsMaxId, calendarMaxId, 0);
}

DriverResult ContinueSyncPIM(CSyncEngineApp& app, const StoreInfoRecord* contacts, const StoreInfoRecord* calendar,
    const StoreInfoRecord* todo, int* contactsMaxId, int* calendarMaxId)
{
    int result = OpenSyncSession(app, contacts, calendar, todo, contactsMaxId, calendarMaxId, 1);
    if (result != DRV_OK)
        return result;
    return AnswerAtOnce(app, IsG608(app));
}

DriverResult InitSyncPIMZ(CSyncEngineApp& app, const StoreInfoRecord* contacts, const StoreInfoRecord* calendar, const StoreInfoRecord* todo,
    int* contactsMaxId, int* calendarMaxId, int* todoMaxId, bool answerAtOnce)
{
    app.m_useAlertVariant = answerAtOnce ? 1 : 0;
    app.m_indexWritable = 0;
    MessageRecord local {};
    if (!answerAtOnce)
        FinishOpenSession(app);
    app.m_sessionStores = 0;
    app.m_currentStore = SYNC_KIND_CONTACTS;
    if (contacts) {
        TakeNames(*contacts, app.m_contactsLocalStore, app.m_contactsRemoteStore, "CONTACTS", "CONTACTS");
        if (answerAtOnce)
            TakeAnchors(*contacts, app.m_contactsLastAnchor, app.m_contactsNextAnchor);
        app.m_sessionStores |= SYNC_STORE_CONTACTS;
    }
    // The start that answers at once lets the calendar win over the to-do store, the other the to-do.
    auto takeCalendar = [&] {
        TakeNames(*calendar, app.m_calendarLocalStore, app.m_calendarRemoteStore, "AGENDA", "AGENDA");
        TakeAnchors(*calendar, app.m_calendarLastAnchor, app.m_calendarNextAnchor);
        app.m_sessionStores |= SYNC_STORE_CALENDAR;
        app.m_currentStore = SYNC_KIND_CALENDAR;
    };
    auto takeTodo = [&] {
        TakeNames(*todo, app.m_todoLocalStore, app.m_todoRemoteStore, "TASKS", "TASKS");
        TakeAnchors(*todo, app.m_todoLastAnchor, app.m_todoNextAnchor);
        app.m_sessionStores |= ORBSYNCZ_STORE_TODO;
        app.m_currentStore = SYNC_KIND_TODO;
    };
    if (answerAtOnce) {
        if (todo)
            takeTodo();
        if (calendar)
            takeCalendar();
    } else {
        if (calendar)
            takeCalendar();
        if (todo)
            takeTodo();
    }
    int result = StartSessionZ(app, &local, app.m_sessionStores);
    if (result != DRV_OK) {
        ReleasePackage(&local);
        return result;
    }
    result = OpenWith(app, local);
    if (result != DRV_OK)
        return result;
    TakeStartAnswer(app, PackageText(app.m_phoneXml), false, contactsMaxId, calendarMaxId, todoMaxId);
    if (!answerAtOnce)
        return DRV_OK;
    return AnswerAtOnce(app, false);
}

DriverResult InitSyncPhoneCalendar(CSyncEngineApp& app, const StoreInfoRecord* contacts, const StoreInfoRecord* calendar,
    const StoreInfoRecord* todo)
{
    app.m_useAlertVariant = 0;
    app.m_indexWritable = 0;
    MessageRecord local {};
    FinishOpenSession(app);
    TakeContactsAndCalendar(app, contacts, calendar, todo);
    int result = InitSyncSessionPhoneCalendar(app, &local, app.m_sessionStores);
    if (result != DRV_OK) {
        ReleasePackage(&local);
        return result;
    }
    return OpenWith(app, local);
}

DriverResult PluvoInitSyncPIM(CSyncEngineApp& app, const StoreInfoRecord* contacts, const StoreInfoRecord* calendar,
    const StoreInfoRecord* todo)
{
    app.m_indexWritable = 0;
    MessageRecord local {};
    FinishOpenSession(app);
    TakeContactsAndCalendar(app, contacts, calendar, todo);
    int result = StartSession(app, &local, app.m_sessionStores);
    if (result != DRV_OK) {
        ReleasePackage(&local);
        return result;
    }
    return OpenWith(app, local);
}

DriverResult TerminateSession(CSyncEngineApp& app)
{
    if (app.m_noSession || app.m_phoneXml.file.length <= 0)
        return DRV_OK;
    int result = AnswerLastPackage(app);
    ReleasePackage(&app.m_phoneXml);
    app.m_noSession = 1;
    app.m_itemSession = 0;
    ForgetExpectedCommits(app);
    return result;
}

DriverResult TerminateSessionS40(CSyncEngineApp& app)
{
    if (app.m_noSession || app.m_phoneXml.file.length <= 0)
        return DRV_OK;
    // The phone's package is let go only once it was answered, so that a later end can still
    // answer it when this one could not.
    MessageRecord local {};
    if (SendReplyPackage(app, app.m_phoneXml, &local, true) != DRV_OK) {
        ReleasePackage(&local);
        return DRV_OK;
    }
    if (OpenWith(app, local) == DRV_OK) {
        FinishSync(app, &app.m_phoneXml, true);
        ReleasePackage(&app.m_phoneXml);
        app.m_noSession = 1;
        app.m_itemSession = 0;
        ForgetExpectedCommits(app);
    }
    return DRV_OK;
}
