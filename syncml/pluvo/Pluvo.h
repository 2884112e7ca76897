#pragma once

// Pluvo's exports: plain C names the manager finds by name. The encoders write into the caller's
// buffer at its position and move the position on.

#include "libraries/phonedriver/PhoneDriver.h"

#define PLUVO_API extern "C" __attribute__((visibility("default")))

PLUVO_API int PLUVO_Initialise(const char* phoneLocUri, const char* localName, SendFrameFn send, int log);
PLUVO_API int PLUVO_InitialiseEx(PhoneInfoRecord* phone, const char* phoneLocUri, const char* localName, SendFrameFn send, int log);
PLUVO_API int PLUVO_SetHostName(const char* name);

PLUVO_API void PLUVO_EncodeStatus(BYTE* buffer, int* position, int cmdId, int msgRef, int cmdRef, const char* cmd, const char* targetRef,
    const char* sourceRef, int code, const char* last, const char* next);
PLUVO_API void PLUVO_EncodeResultCmd(BYTE* buffer, int* position, int cmdId, int msgRef, int cmdRef, const char* type, const char* targetRef);
PLUVO_API void PLUVO_EncodeAddCmd(BYTE* buffer, int* position, int cmdId, int unused1, int unused2, int unused3, const char* type,
    const WCHAR* path, const char* target, const char* source, BYTE add);
PLUVO_API void PLUVO_EncodeDeleteCmd(BYTE* buffer, int* position, int cmdId, int unused1, int unused2, int unused3, const char* type,
    const char* target);
PLUVO_API void PLUVO_EncodeGet(BYTE* buffer, int* position, int cmdId, const char* type, const char* target);
PLUVO_API int PLUVO_EncodeChar(BYTE* buffer, int* position, int tag, const char* text);
PLUVO_API void PLUVO_EncodeInt(BYTE* buffer, int* position, int tag, int value);
PLUVO_API int PLUVO_EncodeSyncResponse(BYTE* buffer, int* position, int* nextCmdId, FileEntryEx package, int msgRef);

PLUVO_API int PLUVO_GetKeyValue(const char* text, int length, const char* name, char* value);
PLUVO_API int PLUVO_GetSpecialSection(const char* text, int length, const char* name, const char** start, int* sectionLength, int* offset);

// The sync session. The store records may be null.
PLUVO_API int PLUVO_InitSyncPIM(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo);
PLUVO_API int PLUVO_TerminateSession();
PLUVO_API int PLUVO_TerminateSessionS40();

// The local item store (the items read from the phone, by number; the phone's changes by entry).
PLUVO_API int PLUVO_GetMemory(int number, WCHAR* path);
PLUVO_API int PLUVO_GetCalendar(int number, WCHAR* path);
PLUVO_API int PLUVO_GetToDo(int number, WCHAR* path);
PLUVO_API int PLUVO_GetSMS(int number, WCHAR* path);
PLUVO_API int PLUVO_GetMemoryOriIndex(int number, char* luid);
PLUVO_API int PLUVO_GetCalendarOriIndex(int number, char* luid);
PLUVO_API int PLUVO_GetToDoOriIndex(const char* number, char* luid);
PLUVO_API int PLUVO_GetUpdateMemory(int* index, WCHAR* path, char* luid, int* change);
PLUVO_API int PLUVO_GetUpdateCalendar(int* index, WCHAR* path, char* luid, int* change);
PLUVO_API int PLUVO_GetUpdateToDo(int index, char* number, WCHAR* path, char* luid, int* change);

// The item operations: a store read whole, the phone's changes in a sync session, one item added or
// deleted (the delete records are read only for their location text; phase 3 sends nothing).
PLUVO_API int PLUVO_InitPhonebookGet(int* count);
PLUVO_API int PLUVO_InitCalendarGet(int* calendarCount, int* todoCount);
PLUVO_API int PLUVO_InitSyncGetData(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo, int unused1, int unused2,
    ProgressCallbackFn progress);
PLUVO_API int PLUVO_SetMemory(const WCHAR* file, int* number, int phase);
PLUVO_API int PLUVO_AddCalendar(const WCHAR* file, int* number, int phase);
PLUVO_API int PLUVO_AddToDo(const WCHAR* file, int* number, int phase);
PLUVO_API int PLUVO_DeleteMemory(PhonebookEntry* entry, int phase);
PLUVO_API int PLUVO_DelCalendar(CalendarEntry* entry, int phase);
PLUVO_API int PLUVO_DelToDo(ToDoEntry* entry, int phase);
PLUVO_API int PLUVO_DeleteMemoryEx(int unused, int phase, const char* luid);
PLUVO_API int PLUVO_DelCalendarEx(int unused, int phase, const char* luid);
PLUVO_API int PLUVO_DelToDoEx(int unused, int phase, const char* luid);

// The SMS store: all messages read as files, one message added with its folder and sent mark, one
// deleted by the item number the manager's record holds.
PLUVO_API int PLUVO_InitSMSGet(int* count);
PLUVO_API int PLUVO_AddSMS(const WCHAR* file, int* number, const char* folder, int sent);
PLUVO_API int PLUVO_DeleteSMS(SmsRecord* message);
