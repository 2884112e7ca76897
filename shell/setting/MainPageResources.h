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

namespace kivo {
class BitmapCanvas;
}
class CSettingMainDlg;

// One row per button of the main page: its control and the text its control carries, its
// pictures up and down, its place in the row at y 90 (88 by 130), the name drawn under its
// symbol, its symbol and the page's command it runs.
struct MainButton {
    UINT id;
    const char16_t* text;
    UINT up;
    UINT down;
    int x;
    const char16_t* name;
    void (*draw_symbol)(kivo::BitmapCanvas&, COLORREF face);
    void (CSettingMainDlg::*command)();
};
constexpr int main_button_count = 5;
constexpr int main_button_y = 90;
constexpr int main_button_width = 88;
constexpr int main_button_height = 130;
extern const MainButton main_buttons[main_button_count];

// Puts the main page's pictures, the program's icon and the page's dialog into the resources of
// the module.
void add_main_page_resources(HINSTANCE module);
