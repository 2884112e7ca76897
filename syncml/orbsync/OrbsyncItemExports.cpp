/*
 * Maps the Orbsync item exports onto the shared item operations. Each call picks a SYNC_KIND for
 * contacts, calendar or to-do and passes the process's COrbsyncApp. Whole-store reads use
 * ReadWholeStore, sync changes use ReadSyncChanges, adds use AddItem, and deletes use DeleteItem,
 * which takes either a location or a luid and gets null for the other.
 */
#include "syncml/SyncItemOperations.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/orbsync/Orbsync.h"

int Orbsync_InitPhonebookGet(int* count)
{
    // Contacts have a single count, so the second out is null.
    return ReadWholeStore(COrbsyncApp::Get(), SYNC_KIND_CONTACTS, count, nullptr);
}

int Orbsync_InitCalendarGet(int* calendarCount, int* todoCount)
{
    // The calendar read fills both the calendar count and the to-do count.
    return ReadWholeStore(COrbsyncApp::Get(), SYNC_KIND_CALENDAR, calendarCount, todoCount);
}

// The two unnamed ints are dropped.
int Orbsync_InitSyncGetData(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo, int, int, ProgressCallbackFn progress)
{
    return ReadSyncChanges(COrbsyncApp::Get(), contacts, calendar, todo, progress);
}

int Orbsync_SetMemory(const WCHAR* file, int* number, int phase)
{
    return AddItem(COrbsyncApp::Get(), SYNC_KIND_CONTACTS, file, number, phase);
}

int Orbsync_AddCalendar(const WCHAR* file, int* number, int phase)
{
    return AddItem(COrbsyncApp::Get(), SYNC_KIND_CALENDAR, file, number, phase);
}

int Orbsync_AddToDo(const WCHAR* file, int* number, int phase)
{
    return AddItem(COrbsyncApp::Get(), SYNC_KIND_TODO, file, number, phase);
}

int Orbsync_DeleteMemory(PhonebookEntry* entry, int phase)
{
    // Only the entry's location is used; a null entry passes a null location and no luid.
    return DeleteItem(COrbsyncApp::Get(), SYNC_KIND_CONTACTS, entry ? entry->location : nullptr, nullptr, phase);
}

int Orbsync_DelCalendar(CalendarEntry* entry, int phase)
{
    return DeleteItem(COrbsyncApp::Get(), SYNC_KIND_CALENDAR, entry ? entry->location : nullptr, nullptr, phase);
}

int Orbsync_DelToDo(ToDoEntry* entry, int phase)
{
    return DeleteItem(COrbsyncApp::Get(), SYNC_KIND_TODO, entry ? entry->location : nullptr, nullptr, phase);
}

int Orbsync_DeleteMemoryEx(int, int phase, const char* luid)
{
    // Deletes by luid with no location; the unnamed int is ignored.
    return DeleteItem(COrbsyncApp::Get(), SYNC_KIND_CONTACTS, nullptr, luid, phase);
}

int Orbsync_DelCalendarEx(int, int phase, const char* luid)
{
    return DeleteItem(COrbsyncApp::Get(), SYNC_KIND_CALENDAR, nullptr, luid, phase);
}

int Orbsync_DelToDoEx(int, int phase, const char* luid)
{
    return DeleteItem(COrbsyncApp::Get(), SYNC_KIND_TODO, nullptr, luid, phase);
}
