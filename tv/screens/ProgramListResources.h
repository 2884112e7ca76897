#pragma once

#include "platform/include/platform.h"

// The channel list's pictures: the strip under the column head, the box behind the words "Now"
// and "Next", the boxes behind an event's times and name, and a row plain and selected.
constexpr UINT IDB_LIST_COLUMN_HEAD = 228;
constexpr UINT IDB_LIST_WORD_BOX = 229;
constexpr UINT IDB_LIST_TIME_BOX = 266;
constexpr UINT IDB_LIST_NAME_BOX = 265;
constexpr UINT IDB_LIST_ROW = 264;
constexpr UINT IDB_LIST_ROW_SELECTED = 248;

// Puts the pictures and the list's dialog template into a module's resources (the program's own).
void AddProgramListResources(HMODULE module);
