#pragma once

// The engine's local item store: item files in the item folder, the item maps that name them, the
// update lists and the index files that list a kind's item files for a later clean-up.

#include "syncml/SyncRecords.h"

#include <list>
#include <string_view>

class CSyncEngineApp;

// Stores one item of the phone's package: the Data section from its start tag, `sectionLength`
// bytes of which the item's text leaves out the start tag's line and the end tag's line. Orbsync
// joins an item split over several Data sections into one file; Pluvo takes the kind from the
// item's first BEGIN line (other texts are passed over) and names the changes "UPDATE_…". 1;
// DRV_FULL when the volume has no room for the file, DRV_WRITE_ERROR when it could not be written:
// nothing is registered then; DRV_BAD_ARGUMENT without a section. The section is only read.
int StoreItem(CSyncEngineApp& app, const char* section, int sectionLength, const char* luid, bool addToUpdates, bool isNew);
// A full read's package (XML text): every item of every Add of every Sync, not listed as update.
// 1, or the result of the first item that could not be stored (the rest is left).
int StoreReadItems(CSyncEngineApp& app, std::string_view package);
// A change read's package: the Adds' and Replaces' items of every Sync stored as updates, the
// Deletes recorded on the update list of their Sync's kind (a calendar Sync's on both the calendar
// and the to-do list). 1, or the result of the first item that could not be stored.
int StoreSyncChanges(CSyncEngineApp& app, std::string_view package);
// The same for the phone that sends several items in one command, its Replaces stored as new.
int StoreSyncChangesPerItem(CSyncEngineApp& app, std::string_view package);

// Lists the kind's item files in its index file when the index may be written; when it cannot be
// put in place, the kind's item files are deleted instead so that none stays unlisted.
void WriteIndexFile(CSyncEngineApp& app, int kind);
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
