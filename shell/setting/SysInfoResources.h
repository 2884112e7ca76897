#pragma once

#include "platform/include/platform.h"

// The system page's and the option dialog's dialogs, controls and pictures.

constexpr UINT IDD_SYSTEM_PAGE = 188;
constexpr UINT IDD_OPTION = 208;
// Their window titles.
constexpr const char16_t* system_page_title = u"sysinfo";
constexpr const char16_t* option_title = u"option";

// The buttons of both: confirm ("Ok") and back ("exit"); the option dialog's two answers.
constexpr UINT IDC_SYSTEM_OK = 1008;
constexpr UINT IDC_SYSTEM_EXIT = 1005;
constexpr UINT IDC_OPTION_YES = 1016;
constexpr UINT IDC_OPTION_NO = 1017;

// The system page's background and the frame around its selected row (202) and around the others
// (203), drawn over a row's icon with the transparent key inside.
constexpr UINT IDB_SYSTEM_BACKGROUND = 189;
constexpr UINT IDB_ROW_FRAME_SELECTED = 202;
constexpr UINT IDB_ROW_FRAME = 203;

// The five rows: the GPS antenna kept on, and the four that open the option dialog of the same
// kind (the row's index). Each row's icon, as it stands and pressed; the GPS row shows whether the
// antenna stays on instead.
constexpr int system_row_count = 5;
constexpr int system_row_left = 22;
constexpr int system_row_top = 55;
constexpr int system_row_step = 40;
constexpr int system_row_width = 184;
constexpr int system_row_height = 38;
constexpr int system_row_edge = 3;

constexpr UINT IDB_GPS_ON = 199;
constexpr UINT IDB_GPS_OFF = 200;
struct SystemRowIcons {
    UINT normal;
    UINT pressed;
};
// By row; row 0's pair is the GPS antenna's on and off.
constexpr SystemRowIcons system_row_icons[system_row_count] = {
    { IDB_GPS_ON, IDB_GPS_OFF },
    { 197, 198 },
    { 195, 196 },
    { 193, 194 },
    { 191, 192 },
};

// The option dialog's kinds, by the row that opens it, and each kind's background.
enum OptionKind : int {
    option_key_click = 1,
    option_power_off = 2,
    option_calibration = 3,
    option_factory_settings = 4,
};
constexpr UINT IDB_OPTION_FACTORY_SETTINGS = 204;
constexpr UINT IDB_OPTION_POWER_OFF = 205;
constexpr UINT IDB_OPTION_KEY_CLICK = 206;
constexpr UINT IDB_OPTION_CALIBRATION = 207;

// The key click's answers, 86 by 56: on and off, each chosen, not chosen and pressed.
constexpr UINT IDB_CLICK_ON_DOWN = 209;
constexpr UINT IDB_CLICK_OFF_CHOSEN = 210;
constexpr UINT IDB_CLICK_OFF_DOWN = 211;
constexpr UINT IDB_CLICK_ON_CHOSEN = 212;
constexpr UINT IDB_CLICK_OFF_NOT_CHOSEN = 213;
constexpr UINT IDB_CLICK_ON_NOT_CHOSEN = 214;

// Where the answers stand: the two pictures side by side, or the power-off time's arrows with its
// label between them.
constexpr POINT option_yes_place { 120, 170 };
constexpr POINT option_no_place { 250, 170 };
constexpr POINT option_left_arrow_place { 100, 165 };
constexpr POINT option_right_arrow_place { 340, 165 };
constexpr RECT option_power_off_label { 190, 175, 290, 210 };

// Puts both dialogs and their pictures into the resources of the module.
void add_system_page_resources(HINSTANCE module);
