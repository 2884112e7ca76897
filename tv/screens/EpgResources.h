#pragma once

#include "platform/include/platform.h"

// The programme guide's pictures: the selected day tab and the event rows, plain and selected.
constexpr UINT IDB_EPG_TAB_SELECTED = 268;
constexpr UINT IDB_EPG_ROW = 270;
constexpr UINT IDB_EPG_ROW_SELECTED = 269;
// The selected tab's rounded ends are this wide; the columns between them are all alike.
constexpr int EPG_TAB_CORNER = 6;

// Puts the guide's and the event detail's dialog templates and the guide's pictures into a
// module's resources (the program's own).
void AddEpgResources(HMODULE module);
