/*
 * Exports the Pluvo plug-in's item calls as thin forwards to shared sync operations, each run on
 * the app that CPluvoApp::Get() answers. Each call fixes the store kind: contacts, calendar, to-do
 * or SMS. Reads fill counts, and the calendar read also fills a to-do count. Adds pass a file and
 * phase and take a number back. Deletes go either by an entry's location or by a luid. No state is
 * kept in these functions; whatever they change lives in the app object.
 */
#include "syncml/SyncItemOperations.h"
#include "syncml/pluvo/CPluvoApp.h"
#include "syncml/pluvo/Pluvo.h"

int PLUVO_InitPhonebookGet(int* count)
{
    return ReadWholeStore(CPluvoApp::Get(), SYNC_KIND_CONTACTS, count, nullptr);
}

int PLUVO_InitCalendarGet(int* calendarCount, int* todoCount)
{
    return ReadWholeStore(CPluvoApp::Get(), SYNC_KIND_CALENDAR, calendarCount, todoCount);
}

int PLUVO_InitSyncGetData(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo, int, int, ProgressCallbackFn progress)
{
    return ReadSyncChanges(CPluvoApp::Get(), contacts, calendar, todo, progress);
}

int PLUVO_SetMemory(const WCHAR* file, int* number, int phase)
{
    return AddItem(CPluvoApp::Get(), SYNC_KIND_CONTACTS, file, number, phase);
}

int PLUVO_AddCalendar(const WCHAR* file, int* number, int phase)
{
    return AddItem(CPluvoApp::Get(), SYNC_KIND_CALENDAR, file, number, phase);
}

int PLUVO_AddToDo(const WCHAR* file, int* number, int phase)
{
    return AddItem(CPluvoApp::Get(), SYNC_KIND_TODO, file, number, phase);
}

int PLUVO_DeleteMemory(PhonebookEntry* entry, int phase)
{
    // A null entry passes a null location as well as a null luid, so the delete gets neither to go
    // by.
    return DeleteItem(CPluvoApp::Get(), SYNC_KIND_CONTACTS, entry ? entry->location : nullptr, nullptr, phase);
}

int PLUVO_DelCalendar(CalendarEntry* entry, int phase)
{
    return DeleteItem(CPluvoApp::Get(), SYNC_KIND_CALENDAR, entry ? entry->location : nullptr, nullptr, phase);
}

int PLUVO_DelToDo(ToDoEntry* entry, int phase)
{
    return DeleteItem(CPluvoApp::Get(), SYNC_KIND_TODO, entry ? entry->location : nullptr, nullptr, phase);
}

int PLUVO_DeleteMemoryEx(int, int phase, const char* luid)
{
    // The leading int is ignored; only the luid and phase reach the delete.
    return DeleteItem(CPluvoApp::Get(), SYNC_KIND_CONTACTS, nullptr, luid, phase);
}

int PLUVO_DelCalendarEx(int, int phase, const char* luid)
{
    return DeleteItem(CPluvoApp::Get(), SYNC_KIND_CALENDAR, nullptr, luid, phase);
}

int PLUVO_DelToDoEx(int, int phase, const char* luid)
{
    return DeleteItem(CPluvoApp::Get(), SYNC_KIND_TODO, nullptr, luid, phase);
}

int PLUVO_InitSMSGet(int* count)
{
    return ReadWholeStore(CPluvoApp::Get(), SYNC_KIND_SMS, count, nullptr);
}

int PLUVO_AddSMS(const WCHAR* file, int* number, const char* folder, int sent)
{
    return AddSms(CPluvoApp::Get(), file, number, folder, sent);
}

int PLUVO_DeleteSMS(SmsRecord* message)
{
    return DeleteSms(CPluvoApp::Get(), message);
}
