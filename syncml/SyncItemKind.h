#pragma once

// One kind of item as the store keeps it: its map, update list, next-item counter, file extension
// and index file.

#include "syncml/SyncRecords.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class CSyncEngineApp;

// An item map: the item number as UTF-16 decimal text to its value.
using ItemMap = std::map<std::u16string, std::unique_ptr<ItemMapValue>>;

// An item map's key: the decimal text, a byte to a character.
inline std::u16string Widen(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

struct SyncItemKind {
    ItemMap& map;
    std::list<UpdateEntry>& updates;
    int& nextNumber;
    const WCHAR* extension;
    const WCHAR* indexPath;
};

// The store of a kind (SYNC_KIND_*); the SMS kind only where the build keeps SMS.
SyncItemKind ItemKindOf(CSyncEngineApp& app, int kind);
