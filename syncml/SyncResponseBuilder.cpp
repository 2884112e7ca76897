/*
 * Builds the Status commands that answer the phone's converted package, the XML text, into a
 * SyncmlEncoder. Sections are found by name through SyncGetSpecialSection and values read through
 * SyncGetKeyValue, both wrapped by the small helpers in the anonymous namespace. AnswerPackage
 * writes the SyncHdr Status first, then hands the Alerts to one of three answerers, then writes
 * Results, the Syncs with their Add, Replace and Delete commands, Map, Put and Get. Every Status
 * written takes `nextCmdId` and raises it by one. The Alert answerers also store each store's
 * names and the phone's anchors in the engine state, and the to-do case later reads the calendar
 * Last stored there.
 */
#include "syncml/SyncResponseBuilder.h"

#include "syncml/CSyncEngineApp.h"
#include "syncml/SyncPhoneModels.h"
#include "syncml/SyncmlEncoder.h"
#include "syncml/SyncmlReaders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// MetInf code page 1, with the content bit: the phone's free memory echoed in an Alert's Status.
constexpr BYTE MINF_FREEID = 0x48;
constexpr BYTE MINF_FREEMEM = 0x49;
// Opens the element that wraps FreeMem and FreeID in the echoed anchor item; EchoFreeMemory closes
// it with the first End after them.
constexpr BYTE MINF_MEM = 0x4D;

// The bytes after a Status's anchors: SWITCH to page 0, END (Data), END (Item), END (Status).
constexpr size_t kStatusAnchorTail = 5;

constexpr int kStatusOk = 200;
constexpr int kStatusItemAdded = 201;
constexpr int kStatusHeaderAccepted = 212;
constexpr int kStatusRefreshRequired = 508;

// The type of the Results that AnswerPackage writes after the Status of a Get.
constexpr const char* kDevInfType = "application/vnd.syncml-devinf+wbxml";

// How far past a found start tag the next search of the same name begins.
constexpr size_t kNextSearch = 5;
// The steps used when a Replace or a Delete is skipped because it has no CmdID or no Source; every
// step is above zero, which keeps ForEachSectionStepping from searching the same place again.
constexpr size_t kNextReplaceSkipped = 7;
constexpr size_t kNextDeleteSkipped = 6;

// Picks which of the state's four sets of store fields an Alert fills; with None, KeepStore writes
// nothing.
enum class Store {
    None,
    Contacts,
    Calendar,
    ToDo,
    Sms,
};

// The key reader's value; a value that begins with "<" is the end tag of an empty element, no text.
std::string Value(std::string_view text, const char* key)
{
    if (text.empty())
        return {};
    // Zeroed so that the value is terminated; a value longer than kValueBytes has no room here.
    char out[kValueBytes] = {};
    // The reader takes an int length, so a longer text is clamped to INT_MAX rather than wrapped
    // negative.
    int length = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    if (!SyncGetKeyValue(text.data(), length, key, out) || out[0] == '<')
        return {};
    return out;
}

// `offset` is where the section starts within the text that was searched, which
// ForEachSectionStepping needs to move its cursor.
struct Found {
    size_t offset;
    std::string_view section;
};

bool FindSection(const CSyncEngineApp& app, std::string_view text, const char* name, Found& found)
{
    if (text.empty())
        return false;
    const char* start = nullptr;
    int length = 0;
    int offset = 0;
    int size = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    if (!SyncGetSpecialSection(text.data(), size, name, &start, &length, &offset, app.m_policy.sectionStopsAtSyncmlEnd))
        return false;
    // The section is cut from the searched text by the reader's offset and length; `start` is not
    // used.
    found = { static_cast<size_t>(offset), text.substr(static_cast<size_t>(offset), static_cast<size_t>(length)) };
    return true;
}

// The first section of that name, or an empty text.
std::string_view Section(const CSyncEngineApp& app, std::string_view text, const char* name)
{
    Found found {};
    return FindSection(app, text, name, found) ? found.section : std::string_view();
}

// The LocURI inside the first section of that name (Target, Source).
std::string LocUri(const CSyncEngineApp& app, std::string_view text, const char* name)
{
    return Value(Section(app, text, name), "LocURI");
}

// Calls `answer` for every section of that name; it tells how far past the section's start the next
// search begins, and the text searched shrinks by what has been passed.
template<typename Answer>
void ForEachSectionStepping(const CSyncEngineApp& app, std::string_view text, const char* name, Answer answer)
{
    // Example: a first section found at offset 40 with a step of 5 moves the cursor to 45. The
    // next search then begins inside that section, past its start tag, so it finds the following
    // section of that name. A step of 0 on a section at offset 0 would repeat the same search
    // forever.
    size_t cursor = 0;
    Found found {};
    while (cursor < text.size() && FindSection(app, text.substr(cursor), name, found))
        cursor += found.offset + answer(found.section);
}

// An empty text becomes null, the form the encoder's optional arguments are given in.
const char* GivenIfAny(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// atoi gives 0 for a CmdID that does not begin with digits.
int CommandRef(const std::string& cmdId)
{
    return atoi(cmdId.c_str());
}

// A null or empty manager anchor never matches. The comparison ignores case, so "A1" matches "a1".
bool AnchorMatches(const char* managerAnchor, const std::string& phoneAnchor)
{
    return managerAnchor && managerAnchor[0] && strcasecmp(managerAnchor, phoneAnchor.c_str()) == 0;
}

void Clear(BYTE* flag)
{
    if (flag)
        *flag = 0;
}

// Cuts the text to the field's size less one and always terminates it.
void Keep(char (&field)[kValueBytes], const std::string& text)
{
    size_t length = std::min(text.size(), sizeof(field) - 1);
    memcpy(field, text.data(), length);
    field[length] = 0;
}

// Every flag that is wanted is set to 1 before any Alert is read, and a matching Alert clears its
// own flag. A flag still at 1 afterwards means no Alert of that store matched; the to-do flag is
// the calendar's.
void SetFlags(const SyncAlertAnchors& anchors)
{
    for (BYTE* flag : { anchors.contactsFlag, anchors.calendarFlag, anchors.smsFlag }) {
        if (flag)
            *flag = 1;
    }
}

// What the Status of an Alert is made of.
struct AlertReading {
    std::string target;
    std::string source;
    std::string last;
    std::string next;
    std::string cmdId;
};

// Target and Source come from the first section of each name. Last, Next and CmdID are the first
// key of that name anywhere in the Alert.
AlertReading ReadAlert(const CSyncEngineApp& app, std::string_view alert)
{
    return {
        .target = LocUri(app, alert, "Target"),
        .source = LocUri(app, alert, "Source"),
        .last = Value(alert, "Last"),
        .next = Value(alert, "Next"),
        .cmdId = Value(alert, "CmdID"),
    };
}

// The phone-store name (the Alert's Source), the own store name (its Target) and the phone's
// anchors of that store.
void KeepStore(CSyncEngineApp& app, Store store, const AlertReading& alert)
{
    // Pointers to the state's arrays, so that the four Keep calls below serve every store.
    struct Fields {
        char (*local)[kValueBytes];
        char (*remote)[kValueBytes];
        char (*last)[kValueBytes];
        char (*next)[kValueBytes];
    };
    Fields fields {};
    switch (store) {
    case Store::Contacts:
        fields = { &app.m_contactsLocalStore, &app.m_contactsRemoteStore, &app.m_contactsPhoneLast, &app.m_contactsPhoneNext };
        break;
    case Store::Calendar:
        fields = { &app.m_calendarLocalStore, &app.m_calendarRemoteStore, &app.m_calendarPhoneLast, &app.m_calendarPhoneNext };
        break;
    case Store::ToDo:
        fields = { &app.m_todoLocalStore, &app.m_todoRemoteStore, &app.m_todoPhoneLast, &app.m_todoPhoneNext };
        break;
    case Store::Sms:
        fields = { &app.m_smsLocalStore, &app.m_smsRemoteStore, &app.m_smsPhoneLast, &app.m_smsPhoneNext };
        break;
    case Store::None:
        return;
    }
    Keep(*fields.local, alert.source);
    Keep(*fields.remote, alert.target);
    Keep(*fields.last, alert.last);
    Keep(*fields.next, alert.next);
}

// The model "SGH-G608" sends its free memory in its Alerts and wants it back inside the Status's
// anchor item, after the Anchor. A Status without anchors has no such item: it is left alone.
void EchoFreeMemory(SyncmlEncoder& out, std::string_view alert, bool statusHasAnchors)
{
    // Must run right after AlertStatus, since it takes back the last five bytes written. It writes
    // Mem with FreeMem and FreeID, then writes those five closing bytes again.
    if (!statusHasAnchors)
        return;
    std::string freeMem = Value(alert, "FreeMem");
    std::string freeId = Value(alert, "FreeID");
    if (freeMem.empty() && freeId.empty())
        return;
    out.Truncate(out.Size() - kStatusAnchorTail);
    out.Token(MINF_MEM);
    if (!freeMem.empty())
        out.EncodeChar(MINF_FREEMEM, freeMem.c_str());
    if (!freeId.empty())
        out.EncodeChar(MINF_FREEID, freeId.c_str());
    out.End();
    out.SwitchPage(kSyncMLPage);
    out.End();
    out.End();
    out.End();
}

void AlertStatus(SyncmlEncoder& out, int& nextCmdId, int msgRef, const AlertReading& alert, int code)
{
    out.Status(nextCmdId++, msgRef, CommandRef(alert.cmdId), "Alert", GivenIfAny(alert.target), GivenIfAny(alert.source), code,
        GivenIfAny(alert.last), GivenIfAny(alert.next));
}

// An Alert without a CmdID is skipped and takes no id. The store is found by case-sensitive
// substrings of the Target, and "./Contacts" counts only for ByAnchor. With ByAnchor, an Alert of
// an unknown store never matches and so gets 508. Example: the manager's contacts anchor "A1" and
// the phone's Last "a1" clear contactsFlag and give 200.
int AnswerOrbsyncAlerts(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, std::string_view package, int msgRef,
    const SyncAlertAnchors& anchors, bool byAnchor)
{
    SetFlags(anchors);
    bool g608 = IsG608(app);
    ForEachSectionStepping(app, package, "Alert", [&](std::string_view section) {
        AlertReading alert = ReadAlert(app, section);
        if (alert.cmdId.empty())
            return kNextSearch;
        Store store = Store::None;
        if (alert.target.find("CONTACTS") != std::string::npos || (byAnchor && alert.target.find("./Contacts") != std::string::npos))
            store = Store::Contacts;
        else if (alert.target.find("AGENDA") != std::string::npos)
            store = Store::Calendar;
        else if (alert.target.find("TASKS") != std::string::npos)
            store = Store::ToDo;

        bool matched = false;
        switch (store) {
        case Store::Contacts:
            matched = AnchorMatches(anchors.contacts, alert.last);
            if (matched)
                Clear(anchors.contactsFlag);
            break;
        case Store::Calendar:
            matched = AnchorMatches(anchors.calendar, alert.last);
            if (matched)
                Clear(anchors.calendarFlag);
            break;
        case Store::ToDo:
            // The to-do store follows the calendar: the manager's calendar anchor against the
            // calendar Last the phone sent so far.
            matched = AnchorMatches(anchors.calendar, app.m_calendarPhoneLast);
            if (matched)
                Clear(anchors.calendarFlag);
            break;
        case Store::Sms:
        case Store::None:
            break;
        }
        KeepStore(app, store, alert);

        int code = kStatusOk;
        if (byAnchor && !matched)
            code = kStatusRefreshRequired;
        AlertStatus(out, nextCmdId, msgRef, alert, code);
        // The echo is done only for the G608 model, and only when the Status carries anchors,
        // because only then does it end with the anchor item.
        if (g608)
            EchoFreeMemory(out, section, !alert.last.empty() || !alert.next.empty());
        return kNextSearch;
    });
    return DRV_OK;
}

// A Status with its command reference alone, for the first section of that name.
void AnswerFirst(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, std::string_view package, int msgRef, const char* name)
{
    // Only the first section of that name is answered; one without a CmdID writes nothing.
    std::string cmdId = Value(Section(app, package, name), "CmdID");
    if (!cmdId.empty())
        out.Status(nextCmdId++, msgRef, CommandRef(cmdId), name, nullptr, nullptr, kStatusOk, nullptr, nullptr);
}

// The Statuses of one kind of command inside a Sync: given its CmdID and its first item's Source,
// and, where asked, a Data section.
void AnswerSyncCommands(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, std::string_view sync, int msgRef, const char* name,
    int code, bool needsData, size_t nextWhenSkipped)
{
    // The search covers only this Sync's text. A Replace without Data gets no Status and takes no
    // id, but the next search still moves on by kNextSearch.
    ForEachSectionStepping(app, sync, name, [&](std::string_view command) {
        std::string cmdId = Value(command, "CmdID");
        std::string source = LocUri(app, command, "Source");
        if (cmdId.empty() || source.empty())
            return nextWhenSkipped;
        if (!needsData || !Section(app, command, "Data").empty())
            out.Status(nextCmdId++, msgRef, CommandRef(cmdId), name, nullptr, source.c_str(), code, nullptr, nullptr);
        return kNextSearch;
    });
}

} // namespace

// The view points into the record's bytes and is valid only while the record holds them.
std::string_view PackageText(const MessageRecord& phoneXml)
{
    auto data = MessageRecordData(phoneXml);
    if (!data || data->empty())
        return {};
    return { reinterpret_cast<const char*>(data->data()), data->size() };
}

int EncodeSyncResponse(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, std::string_view package, int msgRef)
{
    // A Sync without a CmdID gets no Status of its own, but its commands are still answered. All
    // its Adds are answered first, then its Replaces, then its Deletes, not in the order they
    // appear in the package.
    ForEachSectionStepping(app, package, "Sync", [&](std::string_view sync) {
        std::string cmdId = Value(sync, "CmdID");
        if (!cmdId.empty()) {
            std::string target = LocUri(app, sync, "Target");
            std::string source = LocUri(app, sync, "Source");
            out.Status(nextCmdId++, msgRef, CommandRef(cmdId), "Sync", GivenIfAny(target), GivenIfAny(source), kStatusOk, nullptr, nullptr);
        }
        AnswerSyncCommands(app, out, nextCmdId, sync, msgRef, "Add", kStatusItemAdded, false, kNextSearch);
        AnswerSyncCommands(app, out, nextCmdId, sync, msgRef, "Replace", app.m_policy.replaceStatus, true, kNextReplaceSkipped);
        AnswerSyncCommands(app, out, nextCmdId, sync, msgRef, "Delete", kStatusOk, false, kNextDeleteSkipped);
        return kNextSearch;
    });
    return DRV_OK;
}

int AnswerAlertsAccept(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, std::string_view package, int msgRef,
    const SyncAlertAnchors& anchors)
{
    return AnswerOrbsyncAlerts(app, out, nextCmdId, package, msgRef, anchors, false);
}

int AnswerAlertsByAnchor(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, std::string_view package, int msgRef,
    const SyncAlertAnchors& anchors)
{
    return AnswerOrbsyncAlerts(app, out, nextCmdId, package, msgRef, anchors, true);
}

// Each Alert starts at 508. An Alert whose Data is "222" gets the policy's code, and its store
// fields are left as they were. Any other Alert is matched against its store's anchor, where the
// store is found by the case-sensitive substrings "Contacts", "Calendar" and "sms". There is no
// free-memory echo here.
int AnswerAlertsPluvo(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, std::string_view package, int msgRef,
    const SyncAlertAnchors& anchors)
{
    SetFlags(anchors);
    ForEachSectionStepping(app, package, "Alert", [&](std::string_view section) {
        AlertReading alert = ReadAlert(app, section);
        if (alert.cmdId.empty())
            return kNextSearch;
        int code = kStatusRefreshRequired;
        if (strcasecmp(Value(section, "Data").c_str(), "222") == 0) {
            code = app.m_policy.nextMessageAlertStatus;
        } else {
            Store store = Store::None;
            const char* anchor = nullptr;
            BYTE* flag = nullptr;
            if (alert.target.find("Contacts") != std::string::npos) {
                store = Store::Contacts;
                anchor = anchors.contacts;
                flag = anchors.contactsFlag;
            } else if (alert.target.find("Calendar") != std::string::npos) {
                store = Store::Calendar;
                anchor = anchors.calendar;
                flag = anchors.calendarFlag;
            } else if (alert.target.find("sms") != std::string::npos) {
                store = Store::Sms;
                anchor = anchors.sms;
                flag = anchors.smsFlag;
            }
            KeepStore(app, store, alert);
            if (store != Store::None && AnchorMatches(anchor, alert.last)) {
                Clear(flag);
                code = kStatusOk;
            }
        }
        AlertStatus(out, nextCmdId, msgRef, alert, code);
        return kNextSearch;
    });
    return DRV_OK;
}

int AnswerPackage(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, std::string_view package, const SyncAlertAnchors& anchors)
{
    // Returns before anything is written, so the encoder keeps only what the caller wrote before.
    std::string msgId = Value(package, "MsgID");
    if (msgId.empty())
        return DRV_UNKNOWN_RESPONSE;
    int msgRef = atoi(msgId.c_str());

    std::string target = LocUri(app, package, "Target");
    std::string source = LocUri(app, package, "Source");
    // The SyncHdr Status refers to command 0 and echoes the first Target and Source found in the
    // whole package. The G608 model gets 212 here, and every other phone gets 200.
    out.Status(nextCmdId++, msgRef, 0, "SyncHdr", GivenIfAny(target), GivenIfAny(source), IsG608(app) ? kStatusHeaderAccepted : kStatusOk,
        nullptr, nullptr);

    if (app.m_policy.pluvo)
        AnswerAlertsPluvo(app, out, nextCmdId, package, msgRef, anchors);
    else if (app.m_useAlertVariant == 1)
        AnswerAlertsAccept(app, out, nextCmdId, package, msgRef, anchors);
    else
        AnswerAlertsByAnchor(app, out, nextCmdId, package, msgRef, anchors);

    AnswerFirst(app, out, nextCmdId, package, msgRef, "Results");
    EncodeSyncResponse(app, out, nextCmdId, package, msgRef);
    AnswerFirst(app, out, nextCmdId, package, msgRef, "Map");

    std::string_view put = Section(app, package, "Put");
    std::string putCmdId = Value(put, "CmdID");
    if (!putCmdId.empty()) {
        std::string putSource = LocUri(app, put, "Source");
        // The Put's Source goes in the place of the Status's target.
        out.Status(nextCmdId++, msgRef, CommandRef(putCmdId), "Put", GivenIfAny(putSource), nullptr, kStatusOk, nullptr, nullptr);
    }

    std::string_view get = Section(app, package, "Get");
    std::string getCmdId = Value(get, "CmdID");
    if (!getCmdId.empty()) {
        std::string getTarget = LocUri(app, get, "Target");
        // A Get takes two ids: its Status, then the Results, which refer to the same command and
        // are written with the device information type and the Get's Target.
        out.Status(nextCmdId++, msgRef, CommandRef(getCmdId), "Get", GivenIfAny(getTarget), nullptr, kStatusOk, nullptr, nullptr);
        out.ResultCmd(nextCmdId++, msgRef, CommandRef(getCmdId), kDevInfType, getTarget.c_str());
    }
    return DRV_OK;
}

int AnswerPackage(CSyncEngineApp& app, SyncmlEncoder& out, int& nextCmdId, const MessageRecord& phoneXml, const SyncAlertAnchors& anchors)
{
    return AnswerPackage(app, out, nextCmdId, PackageText(phoneXml), anchors);
}

int ReadReplyHead(std::string_view package, SyncReplyHead& head)
{
    std::string sessionId = Value(package, "SessionID");
    // The key includes the attribute text, so only a MaxMsgSize written with exactly that xmlns is
    // found.
    std::string maxMsgSize = Value(package, "MaxMsgSize xmlns=\"syncml:metinf\"");
    if (sessionId.empty() || maxMsgSize.empty())
        return DRV_BAD_PACKAGE;
    // Digits only, so a sign, a space or an empty value is rejected before strtol runs.
    if (!std::all_of(maxMsgSize.begin(), maxMsgSize.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return DRV_BAD_PACKAGE;
    // errno is cleared so that an ERANGE seen next can only come from this strtol.
    errno = 0;
    long size = strtol(maxMsgSize.c_str(), nullptr, 10);
    // Example: "100" is rejected and "101" is taken as 101. The INT_MAX check matters where long
    // is wider than int.
    if (errno == ERANGE || size <= 100 || size > INT_MAX)
        return DRV_BAD_PACKAGE;
    head.sessionId = sessionId;
    head.maxMsgSize = static_cast<int>(size);
    return DRV_OK;
}
