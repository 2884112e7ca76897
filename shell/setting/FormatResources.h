#pragma once

#include "platform/include/platform.h"

// The card format's dialogs, controls and pictures: the format question, the progress page with
// its second question, and the notice of a card that cannot be formatted.

// The store the format works on.
constexpr const char16_t* format_store_name = u"SD Memory Card";

constexpr UINT IDD_FORMAT_CONFIRM = 177;
constexpr UINT IDD_FORMAT_PROGRESS = 185;
constexpr UINT IDD_SD_NOTICE = 221;

// The answers of both questions, the progress page's own OK and the notice's OK.
constexpr UINT IDC_FORMAT_YES = 1016;
constexpr UINT IDC_FORMAT_NO = 1017;
constexpr UINT IDC_FORMAT_GO = 1018;
constexpr UINT IDC_NOTICE_OK = 1008;

// The YES/NO buttons' places on both questions, and the notice's OK.
constexpr int format_yes_x = 126;
constexpr int format_no_x = 250;
constexpr int format_answer_y = 180;
constexpr int notice_ok_x = 395;
constexpr int notice_ok_y = 200;

// 480 by 272: the question (everything on the card goes), the second question ("are you
// sure"), the format under way, the format done and the format failed.
constexpr UINT IDB_FORMAT_QUESTION = 179;
constexpr UINT IDB_FORMAT_SURE = 217;
constexpr UINT IDB_FORMAT_BUSY = 218;
constexpr UINT IDB_FORMAT_DONE = 216;
constexpr UINT IDB_FORMAT_FAILED = 240;
// 480 by 272: the warning frame under the low-battery message and the notices.
constexpr UINT IDB_FORMAT_WARNING = 220;
// 280 by 130 at (100, 60): the battery is too low to format.
constexpr UINT IDB_FORMAT_LOW_BATTERY = 234;
constexpr int low_battery_x = 100;
constexpr int low_battery_y = 60;
// 300 by 130 at (80, 60): the card is write-protected; no card.
constexpr UINT IDB_NOTICE_WRITE_PROTECTED = 219;
constexpr UINT IDB_NOTICE_NO_CARD = 231;
constexpr int notice_x = 80;
constexpr int notice_y = 60;

// The busy animation: the top-left part of the busy picture, which holds nothing but its plain
// side band, is drawn over the middle, where the hourglass stands, and the whole picture again
// after a moment, so that the hourglass blinks.
constexpr int busy_blank_width = 150;
constexpr int busy_blank_height = 200;
constexpr int busy_blink_x = 170;
constexpr int busy_blink_y = 50;

class CBitmapButton;

// The YES/NO buttons' pictures for a choice (1 yes, 0 no), drawn again.
void show_format_choice(CBitmapButton& yes, CBitmapButton& no, int choice);

// Puts the card format's pictures and dialogs into the resources of the module.
void add_format_resources(HINSTANCE module);
