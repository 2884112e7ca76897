#pragma once

#include "platform/include/platform.h"

// The resource numbers of the photo viewer's browser and information screen. Other programs give
// the same names other numbers, and the simulator holds them all in one image: these have internal
// linkage, so each program keeps its own.
constexpr UINT IDD_GLIMMO = 102;
constexpr UINT IDD_INFO = 174;
constexpr UINT IDI_GLIMMO = 128;

constexpr UINT IDB_BACKGROUND = 129;
// The browser's buttons: normal and pressed faces.
constexpr UINT IDB_EXIT = 130;
constexpr UINT IDB_EXIT_PRESSED = 131;
constexpr UINT IDB_INFO = 132;
constexpr UINT IDB_INFO_PRESSED = 133;
constexpr UINT IDB_NEXT_PAGE = 134;
constexpr UINT IDB_NEXT_PAGE_PRESSED = 135;
constexpr UINT IDB_PREV_PAGE = 138;
constexpr UINT IDB_PREV_PAGE_PRESSED = 139;
constexpr UINT IDB_SLIDE_SHOW = 140;
constexpr UINT IDB_SLIDE_SHOW_PRESSED = 141;
constexpr UINT IDB_FOLDER_UP_PRESSED = 142;
constexpr UINT IDB_FOLDER_UP = 143;
constexpr UINT IDB_FOLDER = 144;
constexpr UINT IDB_PLAIN_FRAME = 170;
constexpr UINT IDB_HIGHLIGHT_FRAME = 171;
constexpr UINT IDB_INFO_BACKGROUND = 173;
constexpr UINT IDB_INFO_EXIT_PRESSED = 175;
constexpr UINT IDB_INFO_EXIT = 176;
constexpr UINT IDB_NOT_SHOWN = 177;
constexpr UINT IDB_BATTERY_FIRST = 183; // six pictures, 183 to 188

// The browser's buttons, and the information screen's exit.
constexpr UINT IDC_EXIT = 1009;
constexpr UINT IDC_INFO = 1010;
constexpr UINT IDC_NEXT_PAGE = 1011;
constexpr UINT IDC_PREV_PAGE = 1012;
constexpr UINT IDC_SLIDE_SHOW = 1013;
constexpr UINT IDC_FOLDER_UP = 1014;

constexpr SIZE button_size { 65, 50 };
constexpr SIZE info_exit_size { 90, 50 };
constexpr SIZE cell_size { 107, 72 };

constexpr COLORREF glimmo_text_colour = RGB(255, 255, 255);
// The frame buffer's colour at start, before the browser paints.
constexpr COLORREF start_colour = RGB(52, 99, 110);
// The face of a button held down, on every screen of the program.
constexpr COLORREF pressed_button_face = RGB(120, 80, 16);

// Puts the browser's and the information screen's pictures and dialogs into the running
// program's resources.
void add_glimmo_resources();
