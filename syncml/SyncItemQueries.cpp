/*
 * Answers the manager's lookups into the item maps and update lists. Map keys are the item
 * number's decimal text widened a byte to a character, so an int number and the to-do's number
 * text reach the same entry. Update lists are addressed from 1, and every text field goes out cut
 * to 259 bytes plus its ending zero.
 */
#include "syncml/SyncItemQueries.h"

#include "syncml/CSyncEngineApp.h"
#include "syncml/SyncItemFiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// An item map's key: the number's decimal text, a byte to a character.
std::u16string KeyOf(int number)
{
    // For example, 12 gives u"12" and -5 gives u"-5".
    std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

const UpdateEntry* UpdateAt(CSyncEngineApp& app, int kind, int index)
{
    auto& updates = ItemKindOf(app, kind).updates;
    if (index <= 0 || static_cast<size_t>(index) > updates.size())
        return nullptr;
    // Steps index-1 entries from the front, so index 1 is the first entry and the cost grows with
    // the index.
    return &*std::next(updates.begin(), index - 1);
}

// A 260-byte text field into the caller's 260 bytes, always ended.
void CopyFieldOut(char* out, const char (&field)[260])
{
    // strnlen stops at 259, so a field lacking its zero still leaves room for the ending zero in
    // the caller's 260 bytes.
    size_t length = strnlen(field, sizeof(field) - 1);
    memcpy(out, field, length);
    out[length] = 0;
}

void CopyUpdate(const UpdateEntry& entry, WCHAR* path, char* luid, int* change)
{
    // The path is copied up to its zero, at most MAX_PATH-1 characters, and then ended.
    size_t pathLength = static_cast<size_t>(std::find(entry.path, entry.path + MAX_PATH - 1, 0) - entry.path);
    std::copy_n(entry.path, pathLength, path);
    path[pathLength] = 0;
    CopyFieldOut(luid, entry.luid);
    *change = entry.change;
}

int LuidOf(CSyncEngineApp& app, int kind, const std::u16string& key, char* luid)
{
    auto& map = ItemKindOf(app, kind).map;
    auto found = map.find(key);
    // A key whose value is null answers like a missing key.
    if (!luid || found == map.end() || !found->second)
        return SYNC_NO_SUCH_LUID;
    CopyFieldOut(luid, found->second->luid);
    return DRV_OK;
}

} // namespace

int SyncGetItemPath(CSyncEngineApp& app, int kind, int number, WCHAR* path)
{
    // For calendar, to-do and SMS, 0 is looked up as 1.
    if (kind != SYNC_KIND_CONTACTS && number == 0)
        number = 1;
    auto& map = ItemKindOf(app, kind).map;
    auto found = map.find(KeyOf(number));
    if (!path || found == map.end() || !found->second)
        return DRV_EMPTY;
    // The path is built afresh from the number and the kind's extension, not taken from the map
    // entry.
    std::u16string made = NumberedItemPath(app, number, ItemKindOf(app, kind).extension);
    size_t length = std::min<size_t>(made.size(), MAX_PATH - 1);
    std::copy_n(made.data(), length, path);
    path[length] = 0;
    return DRV_OK;
}

int SyncGetItemLuid(CSyncEngineApp& app, int kind, int number, char* luid)
{
    return LuidOf(app, kind, KeyOf(number), luid);
}

int SyncGetToDoLuid(CSyncEngineApp& app, const char* number, char* luid)
{
    if (!number)
        return SYNC_NO_SUCH_LUID;
    // A byte to a character, as the keys were made.
    std::string_view text(number, strnlen(number, 259));
    return LuidOf(app, SYNC_KIND_TODO, std::u16string(text.begin(), text.end()), luid);
}

int SyncGetUpdate(CSyncEngineApp& app, int kind, int* index, WCHAR* path, char* luid, int* change)
{
    // A null index counts as no entry and gives DRV_EMPTY.
    const UpdateEntry* entry = index ? UpdateAt(app, kind, *index) : nullptr;
    if (!entry || !path || !luid || !change)
        return DRV_EMPTY;
    *index = entry->number[0] ? atoi(entry->number) : 0;
    CopyUpdate(*entry, path, luid, change);
    return DRV_OK;
}

int SyncGetUpdateToDo(CSyncEngineApp& app, int index, char* number, WCHAR* path, char* luid, int* change)
{
    const UpdateEntry* entry = UpdateAt(app, SYNC_KIND_TODO, index);
    if (!entry || !number || !path || !luid || !change)
        return DRV_EMPTY;
    CopyFieldOut(number, entry->number);
    CopyUpdate(*entry, path, luid, change);
    return DRV_OK;
}
