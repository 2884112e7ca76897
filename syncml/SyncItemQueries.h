#pragma once

// The manager's questions to the item store: the file and the phone's identifier of an item by
// its number, and the changes the phone made, entry by entry. The Get exports of both builds.

#include "syncml/SyncRecords.h"

class CSyncEngineApp;

// The luid queries' answer when the map holds no such number.
inline constexpr DriverResult SYNC_NO_SUCH_LUID = DRV_NOT_SUPPORTED;

// 1 and the item file's path (item folder, number, the kind's extension; MAX_PATH characters with
// the zero) when the kind's map holds the number; DRV_EMPTY otherwise. The contacts number is
// looked up as given, the other kinds take 0 for 1.
int SyncGetItemPath(CSyncEngineApp& app, int kind, int number, WCHAR* path);
// 1 and the phone's identifier (260 bytes with the zero) of the item number; SYNC_NO_SUCH_LUID
// otherwise. The to-do number comes as decimal text.
int SyncGetItemLuid(CSyncEngineApp& app, int kind, int number, char* luid);
int SyncGetToDoLuid(CSyncEngineApp& app, const char* number, char* luid);
// The index-th entry (from 1) of the kind's update list: 1, the index becomes the entry's number (0
// for a deletion), and its path (MAX_PATH characters), luid (260 bytes) and change are given;
// DRV_EMPTY when there is no such entry.
int SyncGetUpdate(CSyncEngineApp& app, int kind, int* index, WCHAR* path, char* luid, int* change);
// The same on the to-do list, with the number given back as text (260 bytes, empty for a deletion).
int SyncGetUpdateToDo(CSyncEngineApp& app, int index, char* number, WCHAR* path, char* luid, int* change);
