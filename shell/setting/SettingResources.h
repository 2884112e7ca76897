#pragma once

#include "platform/include/platform.h"

// What every page of the settings program shares in its resources, and the one place that puts
// the program's pictures and dialogs into them. A page keeps its own pictures' numbers in a
// header of its own and adds them from its own file (see add_setting_resources).

// The background of every page: the frame buffer is filled with it at start, and it is the
// dialogs' background colour.
constexpr COLORREF setting_background = RGB(36, 76, 94);

// The program's icon, the window icon of the main page.
constexpr UINT IDI_SETTING = 128;

// The confirm and back buttons of the pages (68 by 40), each with its pressed form.
constexpr UINT IDB_CONFIRM_UP = 145;
constexpr UINT IDB_CONFIRM_DOWN = 153;
constexpr UINT IDB_BACK_UP = 151;
constexpr UINT IDB_BACK_DOWN = 152;
constexpr int page_button_width = 68;
constexpr int page_button_height = 40;

// The battery indicator's pictures, in the order CBatteryIcon takes them: empty, low, half,
// full, mains adapter, crossed out.
constexpr UINT IDB_BATTERY_EMPTY = 229;
constexpr UINT IDB_BATTERY_LOW = 230;
constexpr UINT IDB_BATTERY_HALF = 222;
constexpr UINT IDB_BATTERY_FULL = 223;
constexpr UINT IDB_BATTERY_ADAPTER = 224;
constexpr UINT IDB_BATTERY_CROSSED = 225;
constexpr UINT battery_pictures[] = { IDB_BATTERY_EMPTY, IDB_BATTERY_LOW, IDB_BATTERY_HALF, IDB_BATTERY_FULL,
    IDB_BATTERY_ADAPTER, IDB_BATTERY_CROSSED };

// Puts every page's pictures and dialog templates into the running program's resources.
void add_setting_resources();
