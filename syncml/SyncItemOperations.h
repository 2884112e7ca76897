#pragma once

// The item operations toward the phone: the full read of a store, the read of the phone's changes
// inside a sync session, and the adding and deleting of one item. Each is a SyncML exchange in
// the session the engine keeps open between the manager's calls; the items read become files of
// the item store, the items written are named to the phone by their item numbers. Every routine
// returns a DriverResult; a failure keeps what earlier steps changed in the maps and files.

#include "syncml/CSyncEngineApp.h"

#include <string_view>

// The most packages a read answers while the phone keeps sending without Final.
inline constexpr int kMaxReadPackages = 1000;

// The session-start selector (the stores alerted) of a kind: contacts 1, calendar and to-do 2,
// SMS 4; a kind the build does not know counts as contacts.
int SessionSelectorOf(const CSyncEngineApp&, int kind);

// Reads the whole store of the kind (contacts, calendar with to-do, SMS) after finishing a session
// still open; the items become numbered files from 1, the previous read's files are deleted by its
// index, and the session stays open once the phone's last message came. The counts (the second
// only for the calendar: its to-dos; either may be null) are those of the maps afterwards, 0 when
// the start failed. 16 after kMaxReadPackages packages without Final.
DriverResult ReadWholeStore(CSyncEngineApp&, int kind, int* count, int* todoCount);

// Reads the phone's changes in the session a sync start left open: the update lists, item files
// and maps start over, and each given record gets the phone's Next anchor, the slow-sync flag, the
// store names and the count of changes. 17 without an open session; 38 when the progress answers 0.
DriverResult ReadSyncChanges(CSyncEngineApp&, StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo,
    ProgressCallbackFn progress);

// Opens a session for one item's write unless one is open (of any store): the start, then the
// kind's two-way store Alert with the last and a new anchor. Its failure is returned as it is.
DriverResult OpenItemSession(CSyncEngineApp&, int kind);

// Adds the item in the file to the kind's store. *number: contacts and SMS take the counter (the
// contacts counter moves on by the build's step), calendar entries and to-dos keep a positive
// number and take the counter for 0 or less. 1 when the phone mapped the item (its file then lies
// in the item folder under its number), 26 when it refused it as full (where the build tells
// that), else 37; a failure of the exchange as it is. The given file is deleted once the session
// is open, unless it is the item's own file in the item folder. Phase 3 gives 1 and sends nothing.
DriverResult AddItem(CSyncEngineApp&, int kind, const WCHAR* file, int* number, int phase);

// Deletes one item: by the phone's identifier when `luid` is given, else by its item number, the
// location text (its first 100 bytes). 1 when the phone confirmed the identifier, or the number
// is no longer in the kind's map (also a number the map never had); else 37. Phase 3 gives 1.
DriverResult DeleteItem(CSyncEngineApp&, int kind, const char* location, const char* luid, int phase);

// Applies the Status and Map elements of the phone's package: a confirmed Delete (200, 211) puts
// its identifier on the confirmed-delete list and removes the item from the kind's map with its
// file; a MapItem gives its number's entry the phone's identifier, or, for an item of the list
// just sent, moves its file into the item folder under the number and enters it in the map.
void ApplyStatusAndMap(CSyncEngineApp&, std::string_view package, const SentItemList* list, int kind);

// Where the manager's SMS record holds the item number the SMS read gave the message.
inline constexpr size_t kSmsRecordNumberOffset = 560;
static_assert(kSmsRecordNumberOffset + sizeof(int32_t) <= sizeof(SmsRecord));

// The SMS operations of the build that keeps SMS: the add with its folder and sent marks, and the
// delete of the message whose number the manager's record holds at byte 560.
DriverResult AddSms(CSyncEngineApp&, const WCHAR* file, int* number, const char* folder, int sent);
DriverResult DeleteSms(CSyncEngineApp&, const SmsRecord* message);
