#pragma once

#include "platform.h"

// The resource numbers of the message test panel: its dialog, its icon and its 23 buttons.
inline constexpr UINT IDD_VOXLANEMSG_DIALOG = 102;
inline constexpr UINT IDR_MAINFRAME = 128;

inline constexpr int IDC_BTN_SHOW = 1001;
inline constexpr int IDC_BTN_START = 1002;
inline constexpr int IDC_BTN_HIDE = 1003;
inline constexpr int IDC_BTN_CLOSE = 1004;
inline constexpr int IDC_BTN_SHOWDIALPAD = 1005;
inline constexpr int IDC_BTN_HIDEDIALPAD = 1006;
inline constexpr int IDC_BTN_SHOWSETTING = 1007;
inline constexpr int IDC_BTN_HIDESETTING = 1008;
inline constexpr int IDC_BTN_SHOWFLOATING = 1009;
inline constexpr int IDC_BTN_HIDEFLOATING = 1010;
inline constexpr int IDC_BTN_REGISTERWND = 1011;
inline constexpr int IDC_BTN_UNREGISTERWND = 1012;
inline constexpr int IDC_BTN_BTPOWERON = 1013;
inline constexpr int IDC_BTN_GETBTPOWER = 1015;
inline constexpr int IDC_BTN_GETCALLSTATUS = 1016;
inline constexpr int IDC_BTN_GETMISSCALL = 1017;
inline constexpr int IDC_BTN_DIALOUT = 1018;
inline constexpr int IDC_BTN_HANGUP = 1019;
inline constexpr int IDC_BTN_QUERYFUNCTION = 1020;
inline constexpr int IDC_BTN_GPRSCONNECT = 1021;
inline constexpr int IDC_BTN_GPRSDISCONNECT = 1022;
inline constexpr int IDC_BTN_CHANGELANG = 1023;
inline constexpr int IDC_BTN_BTPOWEROFF = 1052;

// The height of the title band the panel paints at its top, in pixels (14 dialog units): the
// device's window system would draw the caption there.
inline constexpr int VOXLANEMSG_TITLE_HEIGHT = 21;

// Puts the dialog and the icon into the running program's resources, once.
void add_voxlanemsg_resources();
