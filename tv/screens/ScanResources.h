#pragma once

#include "platform/include/platform.h"

// The pictures of the scan's three screens: the search buttons, the scan's name panels with their
// title strips, its progress bar and the backgrounds of its captions and values.
constexpr UINT IDB_SEARCH_BUTTON_UP = 283;
constexpr UINT IDB_SEARCH_BUTTON_DOWN = 282;
constexpr UINT IDB_NAME_PANEL = 209;
constexpr UINT IDB_NAME_PANEL_TITLE = 166;
constexpr UINT IDB_PROGRESS_FRAME = 208;
constexpr UINT IDB_PROGRESS_FILL = 251;
constexpr UINT IDB_SCAN_FIELD = 205;
constexpr UINT IDB_SCAN_VALUE = 250;

// Puts the pictures and the templates of the no-program prompt, the search-area choice and the
// scan into a module's resources (the program's own).
void AddScanResources(HMODULE module);
