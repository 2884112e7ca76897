#pragma once

// The SyncML engine's state: one object in each process that loads a plug-in build, made at load
// and destroyed at unload, holding everything the engine keeps between the manager's calls. The
// two builds derive from it and hand over their policy; members one build does not use keep their
// initial values there. The manager calls one export at a time, so nothing here is locked.

#include "libraries/phonedriver/PhoneDriver.h"
#include "platform/include/platform.h"
#include "syncml/SyncBuildPolicy.h"
#include "syncml/SyncItemKind.h"
#include "syncml/SyncRecords.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The stores whose anchors a change read hands the response builder: contacts, and the calendar
// (which the to-do store follows).
inline constexpr int kSyncAnchorStores = 2;

// The anchors the phone committed for one store, oldest first, since a session that left the
// manager holding the store as the phone held it: a change read (the manager keeps its anchor) or,
// with `afterWholeRead`, a full read (whatever the manager kept before). Each later one is that of a
// single-item session the phone committed, which carried the manager's own write.
struct SyncAnchorTrail {
    bool afterWholeRead = false;
    std::vector<std::string> anchors;
};

// What the open session makes of a store's trail once the phone commits it.
struct SyncExpectedCommit {
    enum class Kind { None,
        WholeRead,
        ChangeRead,
        ItemSession };
    Kind kind = Kind::None;
    // The phone's Last and Next of the session, from its Alert.
    std::string last;
    std::string next;
    // A single-item session whose commit leaves the trail where it was: its Alert was answered 508,
    // or the phone sent items of its own at the end, which the end does not store. The phone then
    // no longer counts them as changed, so only a slow change read brings them.
    bool keepsTrail = false;
    // The phone's identifiers of the items the session wrote (added, deleted). The phone may count
    // them among its changes at the end; the manager holds them already.
    std::vector<std::string> ownItems;
};

class CSyncEngineApp : public CWinApp {
public:
    explicit CSyncEngineApp(const SyncBuildPolicy& policy);
    ~CSyncEngineApp() override;
    CSyncEngineApp(const CSyncEngineApp&) = delete;
    CSyncEngineApp& operator=(const CSyncEngineApp&) = delete;

    // The calling process's object, made when the process loaded the plug-in; Find gives none
    // before that and once the process let it go.
    static CSyncEngineApp& Get();
    static CSyncEngineApp* Find();

    // The unload's clean-up, in its order: the item maps with their item files, the files the
    // update lists name, the SMS map, the files the contacts index (and the SMS index) names; then
    // every list and map is empty. The destructor runs it; running it again finds nothing to do.
    void CleanUp();
    // The index files' paths in the temp folder (with or without its final backslash) and the item
    // folder made from them; the construction takes the folder from ZolCommon.
    void MakePaths(const WCHAR* folder);

    const SyncBuildPolicy& m_policy;

    char m_targetLocUri[260] = {};
    char m_lastAlertAnchor[260] = {};
    int m_msgId = 0;
    char m_localName[260] = "PC Suite";
    // Beamlib's connect writes both as one record: the id, then at once the maximum packet.
    alignas(int32_t) BYTE m_obexConnectionId[4] = {};
    int32_t m_obexMaxPacket = 0;
    int m_logContext = 0;
    SendFrameFn m_send = nullptr;
    PhoneInfoRecord* m_phoneInfo = nullptr;
    WCHAR m_contactsIndexPath[260] = {};
    WCHAR m_calendarIndexPath[260] = {};
    WCHAR m_todoIndexPath[260] = {};
    WCHAR m_itemFolder[260] = {};
    BYTE m_getFinished = 0;
    MessageRecord* m_getRecord = nullptr;
    ItemMap m_contactMap;
    BYTE m_noSession = 1;
    // 1 while the open session is one a single-item write opened: its phone holds its changes back
    // and commits nothing, and an end must not fetch them, which would make the phone commit a
    // session whose changes nobody stored.
    BYTE m_itemSession = 0;
    // Orbsync's only: Pluvo has one way of answering Alerts.
    BYTE m_useAlertVariant = 0;
    BYTE m_itemContinued = 0;
    BYTE m_itemAppend = 0;
    MessageRecord m_phoneXml {};
    ItemMap m_calendarMap;
    ItemMap m_todoMap;
    int m_nextContactNumber = 1;
    int m_nextCalendarNumber = 1;
    int m_nextTodoNumber = 1;
    int m_currentStore = SYNC_KIND_CONTACTS;
    // Pluvo keeps no to-do store names or session anchors: its to-do kind uses the calendar's.
    char m_todoLocalStore[260] = {};
    char m_todoRemoteStore[260] = {};
    char m_contactsLocalStore[260] = {};
    char m_contactsRemoteStore[260] = {};
    char m_calendarLocalStore[260] = {};
    char m_calendarRemoteStore[260] = {};
    char m_contactsLastAnchor[260] = {};
    char m_contactsNextAnchor[260] = {};
    char m_calendarLastAnchor[260] = {};
    char m_calendarNextAnchor[260] = {};
    char m_todoLastAnchor[260] = {};
    char m_todoNextAnchor[260] = {};
    char m_contactsPhoneLast[260] = {};
    char m_contactsPhoneNext[260] = {};
    char m_calendarPhoneLast[260] = {};
    char m_calendarPhoneNext[260] = {};
    char m_todoPhoneLast[260] = {};
    char m_todoPhoneNext[260] = {};
    std::list<UpdateEntry> m_contactUpdates;
    std::list<UpdateEntry> m_calendarUpdates;
    std::list<UpdateEntry> m_todoUpdates;
    std::list<std::u16string> m_confirmedDeletes;
    BYTE m_indexWritable = 1;
    int m_sessionStores = 0;
    ReplyTable m_obexReplyTable {};
    int m_getPos = 0;
    int m_getOldLength = 0;

    // Pluvo's SMS store.
    WCHAR m_smsIndexPath[260] = {};
    char m_smsLocalStore[260] = {};
    char m_smsRemoteStore[260] = {};
    char m_smsLastAnchor[260] = {};
    char m_smsNextAnchor[260] = {};
    // The phone's anchors of its SMS store, from its Alert.
    char m_smsPhoneLast[260] = {};
    char m_smsPhoneNext[260] = {};
    ItemMap m_smsMap;
    std::list<UpdateEntry> m_smsUpdates;
    int m_nextSmsNumber = 1;
    char m_smsFolder[260] = {};
    BYTE m_smsSent = 0;

    // The phone's committed anchors the engine follows for the two anchors a change read compares
    // (contacts, calendar with to-do) and what the open session will commit (SyncPhoneAnchors.h).
    SyncAnchorTrail m_anchorTrails[kSyncAnchorStores];
    SyncExpectedCommit m_expectedCommits[kSyncAnchorStores];
};
