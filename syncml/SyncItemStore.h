#pragma once

// The engine's local item store: item files in the item folder, the item maps that name them, the
// update lists and the index files that list a kind's item files for a later clean-up.

#include "SyncRecords.h"

#include <list>

class CSyncEngineApp;

// Deletes the contacts item file of every entry of the contacts map and empties the map.
void ClearContactMap(CSyncEngineApp& app);
// Empties the calendar and to-do maps; their item files stay.
void ClearCalendarMaps(CSyncEngineApp& app);
// Empties the SMS map; its item files stay.
void ClearSmsMap(CSyncEngineApp& app);
// Deletes the file of every entry that names one, then empties the list.
void DeleteUpdateListFiles(std::list<UpdateEntry>& updates);
// Deletes the item files the index file lists (item folder, number, extension), as far as the file
// holds numbers, then the index file itself.
void DeleteIndexedItemFiles(const CSyncEngineApp& app, const WCHAR* indexPath, const WCHAR* extension);
