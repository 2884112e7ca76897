/*
 * Maps Orbsync's local item store exports onto the shared queries with the process's COrbsyncApp.
 * The by-number reads give an item's file path or its luid for one kind. The update reads give a
 * path, a luid and a change out for an index. The store call puts a section of server data into
 * the local store, either as new or as a replacement.
 */
#include "syncml/SyncItemQueries.h"
#include "syncml/SyncItemStore.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/orbsync/Orbsync.h"

int Orbsync_GetMemory(int number, WCHAR* path)
{
    return SyncGetItemPath(COrbsyncApp::Get(), SYNC_KIND_CONTACTS, number, path);
}

int Orbsync_GetCalendar(int number, WCHAR* path)
{
    return SyncGetItemPath(COrbsyncApp::Get(), SYNC_KIND_CALENDAR, number, path);
}

int Orbsync_GetToDo(int number, WCHAR* path)
{
    return SyncGetItemPath(COrbsyncApp::Get(), SYNC_KIND_TODO, number, path);
}

int Orbsync_GetMemoryOriIndex(int number, char* luid)
{
    return SyncGetItemLuid(COrbsyncApp::Get(), SYNC_KIND_CONTACTS, number, luid);
}

int Orbsync_GetCalendarOriIndex(int number, char* luid)
{
    return SyncGetItemLuid(COrbsyncApp::Get(), SYNC_KIND_CALENDAR, number, luid);
}

int Orbsync_GetToDoOriIndex(const char* number, char* luid)
{
    // To-do luids have their own query, which takes the number as text.
    return SyncGetToDoLuid(COrbsyncApp::Get(), number, luid);
}

int Orbsync_GetUpdateMemory(int* index, WCHAR* path, char* luid, int* change)
{
    return SyncGetUpdate(COrbsyncApp::Get(), SYNC_KIND_CONTACTS, index, path, luid, change);
}

int Orbsync_GetUpdateCalendar(int* index, WCHAR* path, char* luid, int* change)
{
    return SyncGetUpdate(COrbsyncApp::Get(), SYNC_KIND_CALENDAR, index, path, luid, change);
}

int Orbsync_GetUpdateToDo(int index, char* number, WCHAR* path, char* luid, int* change)
{
    // To-do updates have their own query, which takes the index by value and fills a number buffer
    // as well.
    return SyncGetUpdateToDo(COrbsyncApp::Get(), index, number, path, luid, change);
}

int Orbsync_AddNeworReplaceServerDataToDB(const char* section, int length, const char* luid, BYTE addToUpdates, BYTE isNew)
{
    // Each BYTE flag becomes true when nonzero.
    return StoreItem(COrbsyncApp::Get(), section, length, luid, addToUpdates != 0, isNew != 0);
}
