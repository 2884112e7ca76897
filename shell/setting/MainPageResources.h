#pragma once

#include "platform/include/platform.h"

// The main page's dialog, controls and pictures.
constexpr UINT IDD_SETTING_MAIN = 102;
constexpr UINT IDB_MAIN_BACKGROUND = 130;

// The four setting areas, the exit and the hidden display-mode control.
constexpr UINT IDC_TIME = 1001;
constexpr UINT IDC_SCREEN = 1002;
constexpr UINT IDC_FORMAT = 1003;
constexpr UINT IDC_SYSTEM = 1004;
constexpr UINT IDC_EXIT = 1005;
constexpr UINT IDC_DISPLAY_MODE = 1006;

// The five buttons' pictures, up and down, and their places: 88 by 130, in a row at y 90.
struct MainButton {
    UINT id;
    UINT up;
    UINT down;
    int x;
};
constexpr int main_button_count = 5;
constexpr int main_button_y = 90;
constexpr int main_button_width = 88;
constexpr int main_button_height = 130;
constexpr MainButton main_buttons[main_button_count] = {
    { IDC_TIME, 132, 131, 10 },
    { IDC_SCREEN, 143, 134, 103 },
    { IDC_FORMAT, 135, 136, 196 },
    { IDC_SYSTEM, 137, 138, 289 },
    { IDC_EXIT, 139, 133, 382 },
};

// Puts the main page's pictures, the program's icon and the page's dialog into the resources of
// the module.
void add_main_page_resources(HINSTANCE module);
