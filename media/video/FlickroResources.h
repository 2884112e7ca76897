#pragma once

#include "platform/include/platform.h"

// The resource numbers of the video player's dialogs and pictures.
constexpr UINT IDD_FLICKRO = 102;
constexpr UINT IDD_FULL_SCREEN = 129;
constexpr UINT IDD_VIDEO_LIST = 130;
constexpr UINT IDD_VIDEO_INFO = 146;
constexpr UINT IDD_VIDEO_MESSAGE = 210;
constexpr UINT IDI_FLICKRO = 128;

constexpr UINT IDC_SEEK_BAR = 1014;
constexpr UINT IDC_MESSAGE_X = 1000;
// The browser's buttons, by their captions: "pre_folder", "pre_page", "next_page", "file_info", "X".
constexpr UINT IDC_PRE_FOLDER = 1000;
constexpr UINT IDC_PRE_PAGE = 1001;
constexpr UINT IDC_NEXT_PAGE = 1002;
constexpr UINT IDC_FILE_INFO = 1003;
constexpr UINT IDC_LIST_X = 1004;
constexpr UINT IDC_INFO_EXIT = 1015;

constexpr UINT IDB_BACKGROUND = 300;

// Each button picture's pressed form has the next number.
constexpr UINT IDB_PLAY = 310;
constexpr UINT IDB_PAUSE = 312;
constexpr UINT IDB_STOP = 314;
constexpr UINT IDB_PREVIOUS = 316;
constexpr UINT IDB_NEXT = 318;
constexpr UINT IDB_FOLDER = 320;
// The three play modes' pictures, by mode: ALL with a loop, 1 with an arrow, 1 with a loop.
constexpr UINT IDB_MODE_FIRST = 322;
constexpr UINT IDB_LOUDER = 328;
constexpr UINT IDB_SOFTER = 330;
constexpr UINT IDB_CLOSE = 332;

constexpr UINT IDB_MODE_LABEL_FIRST = 340; // by play mode
constexpr UINT IDB_SPEAKER = 343;
constexpr UINT IDB_SPEAKER_MUTED = 344;

// The seek bar's pictures.
constexpr UINT IDB_SEEK_TRACK = 345;
constexpr UINT IDB_SEEK_FILLED = 346;
constexpr UINT IDB_SEEK_THUMB = 347;
constexpr UINT IDB_SEEK_THUMB_PRESSED = 348;

constexpr UINT IDB_BATTERY_FIRST = 350; // six pictures, 350 to 355

// The message of a file that cannot be played, and its X (pressed form next).
constexpr UINT IDB_VIDEO_MESSAGE = 360;
constexpr UINT IDB_MESSAGE_X = 361;

// The browser: its background, the folder's and the film's icons (selected forms next), the
// selection frame and the plain frame, and its five buttons (pressed forms next) in the order of
// their controls.
constexpr UINT IDB_LIST_BACKGROUND = 370;
constexpr UINT IDB_FOLDER_ICON = 371;
constexpr UINT IDB_FILM_ICON = 373;
constexpr UINT IDB_SELECTION_FRAME = 375;
constexpr UINT IDB_PLAIN_FRAME = 376;
constexpr UINT IDB_LIST_BUTTON_FIRST = 380; // 380 to 389
// The information screen's background and its "Exit" (pressed form next).
constexpr UINT IDB_INFO_BACKGROUND = 390;
constexpr UINT IDB_INFO_EXIT = 391;

constexpr int button_width = 55;
constexpr int button_height = 34;
constexpr int seek_bar_width = 378;
constexpr int seek_bar_height = 20;
constexpr int play_mode_count = 3;
constexpr SIZE mode_label_size { 60, 20 };
constexpr SIZE speaker_size { 24, 22 };
constexpr SIZE message_size { 366, 209 };
constexpr SIZE message_x_size { 63, 39 };
constexpr SIZE cell_size { 107, 72 };
constexpr SIZE list_button_size { 80, 50 };

// Video shows through wherever the screen holds this colour.
constexpr COLORREF video_key = RGB(16, 0, 16);
// The dialogs' background colour. In the display's 16 bits it is the video key itself, so the main
// screen's background picture covers the whole dialog.
constexpr COLORREF dialog_colour = RGB(16, 1, 16);
constexpr COLORREF flickro_text_colour = RGB(255, 255, 255);
// The strip along the bottom, behind the mode label and the time.
constexpr COLORREF panel_colour = RGB(36, 76, 94);
// Behind the file name shown over the video.
constexpr COLORREF name_strip_colour = RGB(1, 0, 1);

// Puts the pictures and the dialogs into the running program's resources.
void add_flickro_resources();
