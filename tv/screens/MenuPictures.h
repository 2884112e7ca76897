#pragma once

#include "platform/include/platform.h"

// The menu's button pictures, 65 by 52, each an up and a down picture. The TV/radio switch shows
// the mode it is in: a television in TV mode, a radio in radio mode.
constexpr UINT IDB_MENU_LOCATION_DOWN = 140;
constexpr UINT IDB_MENU_LOCATION_UP = 141;
constexpr UINT IDB_MENU_TV_DOWN = 142;
constexpr UINT IDB_MENU_TV_UP = 143;
constexpr UINT IDB_MENU_BRIGHTNESS_DOWN = 144;
constexpr UINT IDB_MENU_BRIGHTNESS_UP = 145;
constexpr UINT IDB_MENU_CHANNEL_LIST_DOWN = 146;
constexpr UINT IDB_MENU_CHANNEL_LIST_UP = 147;
constexpr UINT IDB_MENU_PROGRAM_INFO_DOWN = 148;
constexpr UINT IDB_MENU_PROGRAM_INFO_UP = 149;
constexpr UINT IDB_MENU_LANGUAGE_DOWN = 150;
constexpr UINT IDB_MENU_LANGUAGE_UP = 151;
constexpr UINT IDB_MENU_NEXT_PAGE_DOWN = 152;
constexpr UINT IDB_MENU_NEXT_PAGE_UP = 153;
constexpr UINT IDB_MENU_PREVIOUS_PAGE_DOWN = 154;
constexpr UINT IDB_MENU_PREVIOUS_PAGE_UP = 155;
constexpr UINT IDB_MENU_PREVIEW_DOWN = 156;
constexpr UINT IDB_MENU_PREVIEW_UP = 157;
constexpr UINT IDB_MENU_SCAN_DOWN = 158;
constexpr UINT IDB_MENU_SCAN_UP = 159;
constexpr UINT IDB_MENU_RADIO_DOWN = 160;
constexpr UINT IDB_MENU_RADIO_UP = 161;
constexpr UINT IDB_MENU_AUDIO_DOWN = 162;
constexpr UINT IDB_MENU_AUDIO_UP = 163;
constexpr UINT IDB_MENU_TIME_ZONE_DOWN = 164;
constexpr UINT IDB_MENU_TIME_ZONE_UP = 165;

constexpr int menu_picture_width = 65;
constexpr int menu_picture_height = 52;

// Puts the menu's pictures into a module's resources (the program's own).
void AddMenuPictures(HMODULE module);
