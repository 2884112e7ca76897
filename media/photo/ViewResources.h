#pragma once

#include "platform/include/platform.h"

// The resource numbers of the photo view and the slide show.
constexpr UINT IDD_VIEW = 148;
constexpr UINT IDD_SLIDE_SHOW = 172;

// The static control the picture is drawn in, and the view's buttons left to right.
constexpr UINT IDC_VIEW_PICTURE = 1002;
constexpr UINT IDC_VIEW_PREVIOUS = 1020;
constexpr UINT IDC_VIEW_NEXT = 1019;
constexpr UINT IDC_VIEW_ROTATE = 1018;
constexpr UINT IDC_VIEW_ACTUAL_SIZE = 1017;
constexpr UINT IDC_VIEW_ZOOM_IN = 1016;
constexpr UINT IDC_VIEW_ZOOM_OUT = 1015;
constexpr UINT IDC_VIEW_EXIT = 1000;

// The view's buttons: normal and pressed faces.
constexpr UINT IDB_VIEW_ZOOM_OUT_PRESSED = 149;
constexpr UINT IDB_VIEW_ACTUAL_SIZE = 150;
constexpr UINT IDB_VIEW_ACTUAL_SIZE_PRESSED = 151;
constexpr UINT IDB_VIEW_ROTATE = 152;
constexpr UINT IDB_VIEW_ROTATE_PRESSED = 153;
constexpr UINT IDB_VIEW_EXIT = 154;
constexpr UINT IDB_VIEW_EXIT_PRESSED = 155;
constexpr UINT IDB_VIEW_NEXT = 156;
constexpr UINT IDB_VIEW_NEXT_PRESSED = 157;
constexpr UINT IDB_VIEW_PREVIOUS = 158;
constexpr UINT IDB_VIEW_PREVIOUS_PRESSED = 159;
constexpr UINT IDB_VIEW_ZOOM_IN = 160;
constexpr UINT IDB_VIEW_ZOOM_IN_PRESSED = 161;
constexpr UINT IDB_VIEW_ZOOM_OUT = 162;
constexpr UINT IDB_VIEW_BACKGROUND = 163;
// Shown in the picture area instead of a picture that does not open, or is too large.
constexpr UINT IDB_VIEW_CANNOT_OPEN = 179;
constexpr UINT IDB_VIEW_TOO_LARGE = 180;

constexpr SIZE view_button_size { 60, 50 };
constexpr SIZE view_message_size { 174, 190 };

// Puts the view's and the slide show's pictures and dialogs into the running program's resources.
void add_view_resources();
