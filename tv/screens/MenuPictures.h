#pragma once

#include "platform.h"

// The menu's button pictures, 65 by 52, each an up and a down picture. The TV/radio switch shows
// the mode it is in: a television in TV mode, a radio in radio mode.
inline constexpr UINT IDB_MENU_LOCATION_DOWN = 140;
inline constexpr UINT IDB_MENU_LOCATION_UP = 141;
inline constexpr UINT IDB_MENU_TV_DOWN = 142;
inline constexpr UINT IDB_MENU_TV_UP = 143;
inline constexpr UINT IDB_MENU_BRIGHTNESS_DOWN = 144;
inline constexpr UINT IDB_MENU_BRIGHTNESS_UP = 145;
inline constexpr UINT IDB_MENU_CHANNEL_LIST_DOWN = 146;
inline constexpr UINT IDB_MENU_CHANNEL_LIST_UP = 147;
inline constexpr UINT IDB_MENU_PROGRAM_INFO_DOWN = 148;
inline constexpr UINT IDB_MENU_PROGRAM_INFO_UP = 149;
inline constexpr UINT IDB_MENU_LANGUAGE_DOWN = 150;
inline constexpr UINT IDB_MENU_LANGUAGE_UP = 151;
inline constexpr UINT IDB_MENU_NEXT_PAGE_DOWN = 152;
inline constexpr UINT IDB_MENU_NEXT_PAGE_UP = 153;
inline constexpr UINT IDB_MENU_PREVIOUS_PAGE_DOWN = 154;
inline constexpr UINT IDB_MENU_PREVIOUS_PAGE_UP = 155;
inline constexpr UINT IDB_MENU_PREVIEW_DOWN = 156;
inline constexpr UINT IDB_MENU_PREVIEW_UP = 157;
inline constexpr UINT IDB_MENU_SCAN_DOWN = 158;
inline constexpr UINT IDB_MENU_SCAN_UP = 159;
inline constexpr UINT IDB_MENU_RADIO_DOWN = 160;
inline constexpr UINT IDB_MENU_RADIO_UP = 161;
inline constexpr UINT IDB_MENU_AUDIO_DOWN = 162;
inline constexpr UINT IDB_MENU_AUDIO_UP = 163;
inline constexpr UINT IDB_MENU_TIME_ZONE_DOWN = 164;
inline constexpr UINT IDB_MENU_TIME_ZONE_UP = 165;

inline constexpr int menu_picture_width = 65;
inline constexpr int menu_picture_height = 52;

// Puts the menu's pictures into a module's resources (the program's own).
void AddMenuPictures(HMODULE module);
