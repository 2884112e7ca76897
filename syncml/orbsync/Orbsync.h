/*
 * Declares the Orbsync plug-in's entry points, each defined in one of the Orbsync export files.
 * Nearly all of them pass their arguments, minus the ignored ones, to shared engine code together
 * with the process's COrbsyncApp. They fall into groups: transport setup, SyncML encoders, text
 * readers, the sync session, the local item store and the item operations. The OrbsyncZ_ names
 * form a separate set beside the Orbsync_ ones: starts with three MaxID outs, a multi-store alert,
 * phone-calendar session starts, and a part sender with a shorter last-part wait.
 */
#pragma once

// Orbsync's exports: plain C names the manager finds by name. The encoders write into the caller's
// buffer at its position and move the position on.

#include "libraries/phonedriver/PhoneDriver.h"

// extern "C" keeps the names unmangled so the manager can look them up by their plain text, and
// default visibility exports them even when the build hides symbols by default.
#define ORBSYNC_API extern "C" __attribute__((visibility("default")))

// Hands all its arguments, the phone record included, to TransportInitialise.
ORBSYNC_API int Orbsync_Initialise(const char* phoneLocUri, const char* localName, SendFrameFn send, int log, PhoneInfoRecord* phone);
// Only stores the record pointer in the state object, not a copy of the record.
ORBSYNC_API int Orbsync_GetMobileInfo(PhoneInfoRecord* phone);
// The log flag is accepted but not handed on to GetFilePart.
ORBSYNC_API int Orbsync_GetFilePart(FileEntryEx* record, const char* type, SendFrameFn send, int log);
// Sends a package part with kOrbsyncZLastPartTimeout (12) as the wait for the last part; sent goes
// on to PutPackagePart.
ORBSYNC_API int OrbsyncZ_AddFilePart(FileEntryEx* package, int* sent, const char* type, SendFrameFn send, int log);

ORBSYNC_API void Orbsync_EncodeSyncHdr(BYTE* buffer, int* position, const char* verDtd, const char* verProto, int sessionId, int msgId,
    int maxMsgSize);
// Writes the Alert with the to-do handling (AlertWithToDo), not the plain Alert.
ORBSYNC_API void Orbsync_EncodeAlert(BYTE* buffer, int* position, int cmdId, int alertCode, const char* source, const char* target,
    const char* type, const char* next, const char* last);
// The plain Alert, without the to-do handling that Orbsync_EncodeAlert adds.
ORBSYNC_API void Orbsync_EncodeAlert_2(BYTE* buffer, int* position, int cmdId, int alertCode, const char* source, const char* target,
    const char* type, const char* next, const char* last);
ORBSYNC_API void Orbsync_EncodeStatus(BYTE* buffer, int* position, int cmdId, int msgRef, int cmdRef, const char* cmd, const char* targetRef,
    const char* sourceRef, int code, const char* last, const char* next);
ORBSYNC_API void Orbsync_EncodeResultCmd(BYTE* buffer, int* position, int cmdId, int msgRef, int cmdRef, const char* type,
    const char* targetRef);
// The three unused ints are dropped; the remaining arguments go to SyncEncodeAddCmd in the same
// order.
ORBSYNC_API void Orbsync_EncodeAddCmd(BYTE* buffer, int* position, int cmdId, int unused1, int unused2, int unused3, const char* type,
    const WCHAR* path, const char* target, const char* source, BYTE add);
ORBSYNC_API void Orbsync_EncodeDeleteCmd(BYTE* buffer, int* position, int cmdId, int unused1, int unused2, int unused3, const char* type,
    const char* target);
// The unused int sits before the store count.
ORBSYNC_API void OrbsyncZ_EncodeMultiSyncAlert(BYTE* buffer, int* position, int cmdId, int unused, int stores);
ORBSYNC_API int Orbsync_EncodeSyncResponse(BYTE* buffer, int* position, int* nextCmdId, FileEntryEx package, int msgRef);

// value needs kValueBytes (260) bytes of room.
ORBSYNC_API int Orbsync_GetKeyValue(const char* text, int length, const char* name, char* value);
// Whether a section still open at "</SyncML>" is given up comes from the Orbsync policy's
// sectionStopsAtSyncmlEnd, not from the caller.
ORBSYNC_API int Orbsync_GetSpecialSection(const char* text, int length, const char* name, const char** start, int* sectionLength,
    int* offset);

// The sync session. The store records of a start may be null; the MaxID outs may be null.
struct SentItemList;
struct SentItemNode;
ORBSYNC_API int Orbsync_InitSyncPIM(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo, int unused1, int unused2,
    int* contactsMaxId, int* calendarMaxId);
ORBSYNC_API int Orbsync_ContinueSyncPIM(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo, int unused1,
    int unused2, int* contactsMaxId, int* calendarMaxId);
// Needs a package, answering DRV_BAD_ARGUMENT without one, and releases it after FinishSync
// whatever the result; any nonzero answerFinal counts as true.
ORBSYNC_API int Orbsync_FinishSync(FileEntryEx* package, BYTE answerFinal);
// Creates no state: if no state object is left, the answer is DRV_OK.
ORBSYNC_API int Orbsync_TerminateSession();
ORBSYNC_API int Orbsync_SendAddCmd(FileEntryEx package, FileEntryEx* answer, SentItemList* list, SentItemNode** position, int kind);
// Goes to InitSyncPIMZ with false; OrbsyncZ_ContinueSyncPIM makes the same call with true.
ORBSYNC_API int OrbsyncZ_InitSyncPIM(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo, int unused1, int unused2,
    int* contactsMaxId, int* calendarMaxId, int* todoMaxId);
ORBSYNC_API int OrbsyncZ_ContinueSyncPIM(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo, int unused1,
    int unused2, int* contactsMaxId, int* calendarMaxId, int* todoMaxId);
ORBSYNC_API int OrbsyncZ_InitSyncPhoneCalendar(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo);
ORBSYNC_API int OrbsyncZ_InitSyncSessionPhoneCalendar(FileEntryEx* answer, int stores);

// The local item store (the items read from the phone, by number; the phone's changes by entry).
ORBSYNC_API int Orbsync_GetMemory(int number, WCHAR* path);
ORBSYNC_API int Orbsync_GetCalendar(int number, WCHAR* path);
ORBSYNC_API int Orbsync_GetToDo(int number, WCHAR* path);
ORBSYNC_API int Orbsync_GetMemoryOriIndex(int number, char* luid);
ORBSYNC_API int Orbsync_GetCalendarOriIndex(int number, char* luid);
// Unlike the contacts and calendar lookups, the to-do lookup takes its number as text.
ORBSYNC_API int Orbsync_GetToDoOriIndex(const char* number, char* luid);
ORBSYNC_API int Orbsync_GetUpdateMemory(int* index, WCHAR* path, char* luid, int* change);
ORBSYNC_API int Orbsync_GetUpdateCalendar(int* index, WCHAR* path, char* luid, int* change);
// index comes by value here, while the other two update readers take a pointer.
ORBSYNC_API int Orbsync_GetUpdateToDo(int index, char* number, WCHAR* path, char* luid, int* change);
// Both BYTE flags count as true when nonzero.
ORBSYNC_API int Orbsync_AddNeworReplaceServerDataToDB(const char* section, int length, const char* luid, BYTE addToUpdates, BYTE isNew);

// The item operations: a store read whole, the phone's changes in a sync session, one item added or
// deleted (the delete records are read only for their location text; phase 3 sends nothing).
ORBSYNC_API int Orbsync_InitPhonebookGet(int* count);
// One call fills both the calendar count and the to-do count.
ORBSYNC_API int Orbsync_InitCalendarGet(int* calendarCount, int* todoCount);
ORBSYNC_API int Orbsync_InitSyncGetData(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo, int unused1, int unused2,
    ProgressCallbackFn progress);
ORBSYNC_API int Orbsync_SetMemory(const WCHAR* file, int* number, int phase);
ORBSYNC_API int Orbsync_AddCalendar(const WCHAR* file, int* number, int phase);
ORBSYNC_API int Orbsync_AddToDo(const WCHAR* file, int* number, int phase);
// Only the entry's location is passed on; a null entry deletes with a null location.
ORBSYNC_API int Orbsync_DeleteMemory(PhonebookEntry* entry, int phase);
ORBSYNC_API int Orbsync_DelCalendar(CalendarEntry* entry, int phase);
ORBSYNC_API int Orbsync_DelToDo(ToDoEntry* entry, int phase);
// The Ex forms delete by luid with no location; the first int is ignored.
ORBSYNC_API int Orbsync_DeleteMemoryEx(int unused, int phase, const char* luid);
ORBSYNC_API int Orbsync_DelCalendarEx(int unused, int phase, const char* luid);
ORBSYNC_API int Orbsync_DelToDoEx(int unused, int phase, const char* luid);
