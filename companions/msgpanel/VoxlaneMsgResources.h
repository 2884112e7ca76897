#pragma once

#include "platform/include/platform.h"

// The resource numbers of the message test panel: its dialog, its icon and its 23 buttons.
constexpr UINT IDD_VOXLANEMSG_DIALOG = 102;
constexpr UINT IDR_MAINFRAME = 128;

constexpr int IDC_BTN_SHOW = 1001;
constexpr int IDC_BTN_START = 1002;
constexpr int IDC_BTN_HIDE = 1003;
constexpr int IDC_BTN_CLOSE = 1004;
constexpr int IDC_BTN_SHOWDIALPAD = 1005;
constexpr int IDC_BTN_HIDEDIALPAD = 1006;
constexpr int IDC_BTN_SHOWSETTING = 1007;
constexpr int IDC_BTN_HIDESETTING = 1008;
constexpr int IDC_BTN_SHOWFLOATING = 1009;
constexpr int IDC_BTN_HIDEFLOATING = 1010;
constexpr int IDC_BTN_REGISTERWND = 1011;
constexpr int IDC_BTN_UNREGISTERWND = 1012;
constexpr int IDC_BTN_BTPOWERON = 1013;
constexpr int IDC_BTN_GETBTPOWER = 1015;
constexpr int IDC_BTN_GETCALLSTATUS = 1016;
constexpr int IDC_BTN_GETMISSCALL = 1017;
constexpr int IDC_BTN_DIALOUT = 1018;
constexpr int IDC_BTN_HANGUP = 1019;
constexpr int IDC_BTN_QUERYFUNCTION = 1020;
constexpr int IDC_BTN_GPRSCONNECT = 1021;
constexpr int IDC_BTN_GPRSDISCONNECT = 1022;
constexpr int IDC_BTN_CHANGELANG = 1023;
constexpr int IDC_BTN_BTPOWEROFF = 1052;

// The height of the title band the panel paints at its top, in pixels (14 dialog units): the
// device's window system would draw the caption there.
constexpr int VOXLANEMSG_TITLE_HEIGHT = 21;

// Puts the dialog and the icon into the running program's resources, once.
void add_voxlanemsg_resources();
