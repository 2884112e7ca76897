#pragma once

#include "platform/include/platform.h"

// The date and time page's dialog, controls and pictures.
constexpr UINT IDD_DATE_TIME = 144;
constexpr UINT IDC_DATE_OK = 1008;
constexpr UINT IDC_DATE_UNDO = 1009;

// The page's background (480 by 272), a field's background and its two frames (the frames'
// insides in the transparent key): the selected field's and the others'.
constexpr UINT IDB_DATE_BACKGROUND = 154;
constexpr UINT IDB_DATE_FIELD = 161;
constexpr UINT IDB_DATE_FRAME_SELECTED = 157;
constexpr UINT IDB_DATE_FRAME = 158;

// The stepping buttons, 42 by 42, up and pressed: up at (368, 105), down at (368, 172).
constexpr UINT IDB_STEP_UP = 149;
constexpr UINT IDB_STEP_UP_PRESSED = 150;
constexpr UINT IDB_STEP_DOWN = 147;
constexpr UINT IDB_STEP_DOWN_PRESSED = 148;
constexpr int step_button_size = 42;
constexpr POINT step_up_place { 368, 105 };
constexpr POINT step_down_place { 368, 172 };

// The six fields, in their order: year, month, day on the upper row, hour, minute, second on the
// lower one. A tap falls on a field when it lies strictly inside its rectangle.
constexpr int date_field_count = 6;
constexpr RECT date_field_rects[date_field_count] = {
    { 87, 115, 147, 145 },
    { 177, 115, 237, 145 },
    { 267, 115, 327, 145 },
    { 87, 173, 147, 203 },
    { 177, 173, 237, 203 },
    { 267, 173, 327, 203 },
};
// A field's background and frames are a little larger than its rectangle, from its corner: the
// value is centred in the rectangle moved by (2, 2), so in the middle of the picture.
constexpr int date_field_picture_width = 64;
constexpr int date_field_picture_height = 34;

// Puts the page's pictures and its dialog into the resources of the module.
void add_date_time_resources(HINSTANCE module);
