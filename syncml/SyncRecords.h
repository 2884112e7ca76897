#pragma once

// The engine's records: the phone's package as a message record, an item of an item map and an
// entry of an update list.

#include "libraries/phonedriver/PhoneDriver.h"

#include <cstdint>
#include <optional>
#include <span>

// The phone's package as received (WBXML) or converted (XML text): the manager's FileEntryEx, its
// length at the start and its data a block token, the Kitbase buffer's name and handle at the end.
using MessageRecord = FileEntryEx;

// The bytes the record's data names, or none when its token does not hold its length.
std::optional<std::span<BYTE>> MessageRecordData(const MessageRecord& record);

// One item of an item map: the phone's identifier of the item and its number as decimal text.
struct ItemMapValue {
    char luid[260];
    char number[260];
};
static_assert(sizeof(ItemMapValue) == 520);
static_assert(offsetof(ItemMapValue, number) == 260);

// Change kinds of an update entry.
inline constexpr int32_t UPDATE_NEW = 1;
inline constexpr int32_t UPDATE_DELETED = 2;
inline constexpr int32_t UPDATE_REPLACED = 3;

// A change read from the phone: number and path empty for a deletion.
struct UpdateEntry {
    char number[260];
    char luid[260];
    WCHAR path[260];
    int32_t change;
};
static_assert(sizeof(UpdateEntry) == 1044);
static_assert(offsetof(UpdateEntry, luid) == 260);
static_assert(offsetof(UpdateEntry, path) == 520);
static_assert(offsetof(UpdateEntry, change) == 1040);

// An item the manager hands to the Add sender: its file and its number.
struct SentItem {
    WCHAR path[260];
    int32_t number;
};
static_assert(sizeof(SentItem) == 524);

// The manager's list of items to add, in the shape of its pointer list: the list names its first
// node, each node the next one and its item. A position is a node, or null for the list's start.
struct SentItemNode {
    SentItemNode* next;
    SentItem* data;
};
struct SentItemList {
    SentItemNode* head;
};
