#pragma once

// The session layer: the exchanges that answer the phone's package, put the answer and fetch the
// phone's next package, and the starts that open a session. The phone's packages come in as XML
// records (converted from WBXML), the answers are fetched as WBXML into the record given; every
// routine returns a DriverResult.

#include "syncml/CSyncEngineApp.h"
#include "syncml/SyncResponseBuilder.h"

#include <string>
#include <string_view>
#include <vector>

// The most packages a finish answers while the phone keeps sending without Final.
inline constexpr int kMaxFinishPackages = 1000;

// The exchanges. `answer` (may be null: nothing is fetched) is given empty and holds the phone's
// next package on success. A phone package without SessionID or with a MaxMsgSize that is missing,
// not a number or no more than 100 gives 17 with nothing sent.
DriverResult SendReplyPackage(CSyncEngineApp&, const MessageRecord& phoneXml, MessageRecord* answer, bool final);
DriverResult SendReplyWithDevInfo(CSyncEngineApp&, const MessageRecord& phoneXml, MessageRecord* answer, bool final);
DriverResult SendSlowSyncAlert(CSyncEngineApp&, const MessageRecord& phoneXml, MessageRecord* answer, int kind);
// The first answer of a single-item session: the store's Alert, without Final (the session's
// package goes on with the item's Sync). The phone's Alerts are compared with `anchors` where given,
// else with the session's own.
DriverResult SendStoreAlert(CSyncEngineApp&, const MessageRecord& phoneXml, MessageRecord* answer, int alertCode, const char* last,
    const char* next, int kind, const SyncAlertAnchors* anchors = nullptr);
// Orbsync: the "SGH-G608"'s Alert and Get after the answer; Pluvo: an Alert for each of the stores.
DriverResult SendGetDataReply(CSyncEngineApp&, const MessageRecord& phoneXml, MessageRecord* answer, int stores, const SyncAlertAnchors&);
// A Sync of the kind's store with one Add per item from the position on, as many as fit the
// phone's message size: 22 when the list is done, 1 when items remain (the position names the
// next), 26 when the position's item does not fit even an otherwise empty package (that package
// is still put and answered; the position stays at the item).
DriverResult SendAddCmd(CSyncEngineApp&, const MessageRecord& phoneXml, MessageRecord* answer, const SentItemList* list,
    SentItemNode** position, int kind);
// Its twin for Deletes: from the position (an index into the texts) on, one Delete per text that
// names an item, the text itself as the phone's identifier or an item number looked up in the
// kind's map (an empty text or a number without entry is passed over). Results as the Add
// sender's; a Sync that carries no command says so with NumberOfChanges 0.
DriverResult SendDeleteCmd(CSyncEngineApp&, const MessageRecord& phoneXml, MessageRecord* answer, const std::vector<std::u16string>& texts,
    size_t* position, int kind, bool textsAreLuids);

// The kind's item type and its store names: the phone's (local, the Target of the Syncs) and the
// engine's own (remote, their Source). The to-do kind of a build without to-do names, and a kind
// the build does not keep, use the calendar's.
struct SyncStoreOfKind {
    const char* type;
    char* local;
    char* remote;
};
SyncStoreOfKind SyncStoreFor(CSyncEngineApp&, int kind);

// The session starts.
DriverResult StartSession(CSyncEngineApp&, MessageRecord* answer, int stores);
DriverResult StartSessionZ(CSyncEngineApp&, MessageRecord* answer, int stores);
DriverResult InitSyncSessionPhoneCalendar(CSyncEngineApp&, MessageRecord* answer, int stores);

// What a start takes from the phone's first package: the MaxIDs of the stores its device
// information names; the standard starts also its Source LocURI (the Target of every later
// package) and, from a "SGH-G608", the free ids its Alerts carry as the MaxIDs. Outs may be null.
void TakeStartAnswer(CSyncEngineApp&, std::string_view package, bool standard, int* contactsMaxId, int* calendarMaxId, int* todoMaxId);

// The phone's answer (WBXML) converted into the XML record; false when it cannot be.
bool ConvertPackage(const MessageRecord& wbxml, MessageRecord& xml);

// Finishes a session still open (one whose phone package is kept) before another opens; its
// result does not matter. No session is open afterwards.
void FinishOpenSession(CSyncEngineApp&);

// Answers the phone's packages until one with Final has come, then that one when `answerFinal`.
// The package record holds the latest package the phone sent (the caller releases it). 16 after
// kMaxFinishPackages packages without Final.
DriverResult FinishSync(CSyncEngineApp&, MessageRecord* package, bool answerFinal);

// The session exports of both builds. The MaxID outs may be null.
DriverResult InitSyncPIM(CSyncEngineApp&, const StoreInfoRecord* contacts, const StoreInfoRecord* calendar, const StoreInfoRecord* todo,
    int* contactsMaxId, int* calendarMaxId);
DriverResult ContinueSyncPIM(CSyncEngineApp&, const StoreInfoRecord* contacts, const StoreInfoRecord* calendar,
    const StoreInfoRecord* todo, int* contactsMaxId, int* calendarMaxId);
DriverResult InitSyncPIMZ(CSyncEngineApp&, const StoreInfoRecord* contacts, const StoreInfoRecord* calendar, const StoreInfoRecord* todo,
    int* contactsMaxId, int* calendarMaxId, int* todoMaxId, bool answerAtOnce);
DriverResult InitSyncPhoneCalendar(CSyncEngineApp&, const StoreInfoRecord* contacts, const StoreInfoRecord* calendar,
    const StoreInfoRecord* todo);
DriverResult PluvoInitSyncPIM(CSyncEngineApp&, const StoreInfoRecord* contacts, const StoreInfoRecord* calendar,
    const StoreInfoRecord* todo);
DriverResult TerminateSession(CSyncEngineApp&);
// Lets the phone send all it has and commit its anchors before the session ends; always 1.
DriverResult TerminateSessionS40(CSyncEngineApp&);
