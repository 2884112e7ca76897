/*
 * Forwards the Pluvo plug-in's store queries to shared sync query helpers on the app from
 * CPluvoApp::Get(): item paths and luids by number for contacts, calendar, to-do and SMS, and
 * change updates for contacts, calendar and to-do. The to-do calls take another shape: the luid
 * lookup takes its number as a string, and the update call takes its index by value and writes a
 * number back.
 */
#include "syncml/SyncItemQueries.h"
#include "syncml/pluvo/CPluvoApp.h"
#include "syncml/pluvo/Pluvo.h"

int PLUVO_GetMemory(int number, WCHAR* path)
{
    return SyncGetItemPath(CPluvoApp::Get(), SYNC_KIND_CONTACTS, number, path);
}

int PLUVO_GetCalendar(int number, WCHAR* path)
{
    return SyncGetItemPath(CPluvoApp::Get(), SYNC_KIND_CALENDAR, number, path);
}

int PLUVO_GetToDo(int number, WCHAR* path)
{
    return SyncGetItemPath(CPluvoApp::Get(), SYNC_KIND_TODO, number, path);
}

int PLUVO_GetSMS(int number, WCHAR* path)
{
    return SyncGetItemPath(CPluvoApp::Get(), SYNC_KIND_SMS, number, path);
}

int PLUVO_GetMemoryOriIndex(int number, char* luid)
{
    return SyncGetItemLuid(CPluvoApp::Get(), SYNC_KIND_CONTACTS, number, luid);
}

int PLUVO_GetCalendarOriIndex(int number, char* luid)
{
    return SyncGetItemLuid(CPluvoApp::Get(), SYNC_KIND_CALENDAR, number, luid);
}

int PLUVO_GetToDoOriIndex(const char* number, char* luid)
{
    return SyncGetToDoLuid(CPluvoApp::Get(), number, luid);
}

int PLUVO_GetUpdateMemory(int* index, WCHAR* path, char* luid, int* change)
{
    return SyncGetUpdate(CPluvoApp::Get(), SYNC_KIND_CONTACTS, index, path, luid, change);
}

int PLUVO_GetUpdateCalendar(int* index, WCHAR* path, char* luid, int* change)
{
    return SyncGetUpdate(CPluvoApp::Get(), SYNC_KIND_CALENDAR, index, path, luid, change);
}

int PLUVO_GetUpdateToDo(int index, char* number, WCHAR* path, char* luid, int* change)
{
    return SyncGetUpdateToDo(CPluvoApp::Get(), index, number, path, luid, change);
}
