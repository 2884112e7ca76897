#pragma once

#include "platform/include/platform.h"

// The screen page and the display-mode page: their dialogs, controls and pictures. Both show two
// pickers, each a value in a frame between a left and a right arrow, over one background.

constexpr UINT IDD_SCREEN = 162;
constexpr UINT IDD_DISPLAY_MODE = 215;

// The screen page's arrows: brightness (picker 0) and backlight-off time (picker 1).
constexpr UINT IDC_BRIGHT_DOWN = 1012;
constexpr UINT IDC_BRIGHT_UP = 1013;
constexpr UINT IDC_BACKLIGHT_DOWN = 1014;
constexpr UINT IDC_BACKLIGHT_UP = 1015;

// The display-mode page's arrows: the two display options of navigation and television.
constexpr UINT IDC_LAYOUT_DOWN = 1018;
constexpr UINT IDC_LAYOUT_UP = 1019;
constexpr UINT IDC_PRIORITY_DOWN = 1020;
constexpr UINT IDC_PRIORITY_UP = 1021;

// Each page's background, which names its pickers above them, and a picker's frame with the
// focus and without it.
constexpr UINT IDB_PICKER_BACKGROUND = 164;
constexpr UINT IDB_DISPLAY_MODE_BACKGROUND = 241;
constexpr UINT IDB_PICKER_FOCUSED = 168;
constexpr UINT IDB_PICKER_OTHER = 176;

// The brightness bar of levels 1 to 5 (level 0 shows none), indexed by the level.
constexpr UINT level_bars[6] = { 0, 233, 173, 174, 175, 163 };
constexpr int level_bar_height = 16;
// A bar is one step for each level, each step this wide with this gap after it.
constexpr int level_step_width = 24;
constexpr int level_step_gap = 4;
constexpr int level_bar_width(int level)
{
    return level * level_step_width + (level - 1) * level_step_gap;
}

// Where the pickers stand: each frame at its left-top corner, its tap area the rectangle to its
// right-bottom corner, the bounds excluded; the arrows left and right of it.
struct PickerPlace {
    RECT area;
    int arrow_y;
};
constexpr int picker_count = 2;
constexpr PickerPlace picker_places[picker_count] = {
    { { 175, 100, 331, 140 }, 100 },
    { { 175, 207, 331, 247 }, 210 },
};
constexpr int picker_width = 156;
constexpr int picker_height = 40;
constexpr int left_arrow_x = 128;
constexpr int right_arrow_x = 336;

// A value's bar at (10, 12) in its frame; a value's label at (8, 8), 136 by 20.
constexpr POINT picker_bar_offset { 10, 12 };
constexpr RECT picker_label_box { 8, 8, 144, 28 };
constexpr int picker_label_height = 20;

// Puts both pages' pictures and dialogs into the resources of the module.
void add_screen_resources(HINSTANCE module);
