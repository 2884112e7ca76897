#pragma once

#include "platform/include/platform.h"

// The resource numbers of the audio player's dialog and pictures.
constexpr UINT IDD_MELODO = 102;
constexpr UINT IDI_MELODO = 128;
constexpr UINT IDC_SEEK_BAR = 1013;

constexpr UINT IDB_BACKGROUND = 130;
constexpr UINT IDB_BACKGROUND_NAVI = 131;

// Each button picture's pressed form has the next number.
constexpr UINT IDB_VOLUME_DOWN = 140;
constexpr UINT IDB_VOLUME_UP = 142;
constexpr UINT IDB_PREVIOUS = 144;
constexpr UINT IDB_NEXT = 146;
constexpr UINT IDB_STOP = 148;
constexpr UINT IDB_PLAY = 150;
constexpr UINT IDB_PAUSE = 152;
constexpr UINT IDB_LIST = 154;
// The mode button's four forms, by the mode a tap selects: once, repeat one, repeat all, shuffle.
constexpr UINT IDB_MODE_FIRST = 156;
constexpr UINT IDB_SOUND = 164;
constexpr UINT IDB_CLOSE = 166;
constexpr UINT IDB_NAVIGATION = 168;

// The seek bar's pictures.
constexpr UINT IDB_SEEK_THUMB_PRESSED = 280;
constexpr UINT IDB_SEEK_TRACK = 281;
constexpr UINT IDB_SEEK_FILLED = 282;
constexpr UINT IDB_SEEK_THUMB = 283;

constexpr UINT IDB_DIGIT_FIRST = 200; // 0 to 9
constexpr UINT IDB_COLON = 210;
constexpr UINT IDB_MODE_LABEL_FIRST = 211; // by play mode
constexpr UINT IDB_SPEAKER = 215;
constexpr UINT IDB_SPEAKER_MUTED = 216;
constexpr UINT IDB_EQ_LABEL_FIRST = 220; // NORMAL, ROCK, CLASSIC, JAZZ, POP
constexpr UINT IDB_SURROUND = 225;
constexpr UINT IDB_ARTIST_ICON = 226;
constexpr UINT IDB_TITLE_ICON = 227;
constexpr UINT IDB_BATTERY_FIRST = 230; // six pictures, 230 to 235

// The dialogs the main screen opens, and their controls.
constexpr UINT IDD_SOUND = 205;
constexpr UINT IDD_PLAYLIST = 227;
constexpr UINT IDD_ADDFILE = 239;
constexpr UINT IDD_MESSAGE = 243;
constexpr UINT IDC_CLOSE_X = 1000;
constexpr UINT IDC_SURROUND_OFF = 1001;
constexpr UINT IDC_ADD_ONE = 1002;
constexpr UINT IDC_DELETE_ONE = 1003;
constexpr UINT IDC_DELETE_ALL = 1004;
constexpr UINT IDC_RELOAD_ALL = 1006;
constexpr UINT IDC_SURROUND_ON = 1006;
constexpr UINT IDC_SELECT = 1007;
constexpr UINT IDC_OK = 1007;
constexpr UINT IDC_PLAYLIST = 1008;
constexpr UINT IDC_FILES = 1010;

// The skinned list's header strip and scroll-bar pictures, in the order the bars take them:
// vertical up, up pressed, down, down pressed, track, thumb, thumb pressed; horizontal right, right
// pressed, left, left pressed, track, thumb, thumb pressed.
constexpr UINT IDB_LIST_HEADER = 300;
constexpr UINT IDB_VSCROLL_FIRST = 301;
constexpr UINT IDB_HSCROLL_FIRST = 308;

// The message dialog: the five messages by mode, the frame behind modes 3 and 4, its OK and X
// (pressed forms next).
constexpr UINT IDB_MESSAGE_FIRST = 320;
constexpr UINT IDB_MESSAGE_FRAME = 325;
constexpr UINT IDB_MESSAGE_OK = 326;
constexpr UINT IDB_MESSAGE_X = 328;

// The play list editor and the file browser (pressed forms next).
constexpr UINT IDB_EDITOR_BACKGROUND = 340;
constexpr UINT IDB_BROWSER_BACKGROUND = 341;
constexpr UINT IDB_RELOAD_ALL = 342;
constexpr UINT IDB_ADD_ONE = 344;
constexpr UINT IDB_DELETE_ONE = 346;
constexpr UINT IDB_DELETE_ALL = 348;
constexpr UINT IDB_LIST_CLOSE = 350;
constexpr UINT IDB_SELECT = 352;
constexpr UINT IDB_FOLDER_ICON = 354;
constexpr UINT IDB_FILE_ICON = 355;
// Their buttons stand in a column at the right; the browser's rows carry the icons.
constexpr int list_button_x = 392;
constexpr int list_button_width = 75;
constexpr int list_button_height = 40;
constexpr int list_icon_width = 33;
constexpr int list_icon_height = 24;

// The sound dialog: the background, each preset's tile plain then selected, ON and OFF in orange
// and teal, OK (also the OK of messages 3 and 4) and X (pressed forms next).
constexpr UINT IDB_SOUND_BACKGROUND = 360;
constexpr UINT IDB_TILE_FIRST = 361; // plain 361 + 2p, selected 362 + 2p
constexpr UINT IDB_ON_ORANGE = 371;
constexpr UINT IDB_ON_TEAL = 373;
constexpr UINT IDB_OFF_ORANGE = 375;
constexpr UINT IDB_OFF_TEAL = 377;
constexpr UINT IDB_SOUND_OK = 379;
constexpr UINT IDB_SOUND_X = 381;

constexpr int seek_bar_width = 386;
constexpr int seek_bar_height = 20;
constexpr int digit_width = 18;
constexpr int digit_height = 25;
constexpr int play_mode_count = 4;
constexpr int eq_preset_count = 5;

// The screen's colours: the dialog's, the title panel's behind the scrolling texts, and the text.
constexpr COLORREF dialog_colour = RGB(37, 75, 93);
constexpr COLORREF panel_colour = RGB(48, 97, 110);
constexpr COLORREF melodo_text_colour = RGB(255, 255, 255);

// Puts the pictures and the dialog into the running program's resources.
void add_melodo_resources();
