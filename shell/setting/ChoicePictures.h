#pragma once

#include "platform/include/program_services.h"

// Pictures more than one page uses: the pair of arrows that steps a value (the screen and
// display-mode pages' pickers, the power-off option) and the YES/NO pair of a question (the
// calibration and factory-reset options, the card format's questions).

// The arrows, 42 by 42: up and pressed.
constexpr UINT IDB_ARROW_LEFT_UP = 165;
constexpr UINT IDB_ARROW_LEFT_DOWN = 166;
constexpr UINT IDB_ARROW_RIGHT_UP = 170;
constexpr UINT IDB_ARROW_RIGHT_DOWN = 171;
constexpr int arrow_button_size = 42;

// The YES/NO pair, 86 by 56: each answer chosen, not chosen and pressed.
constexpr UINT IDB_YES_NOT_CHOSEN = 180;
constexpr UINT IDB_YES_CHOSEN = 181;
constexpr UINT IDB_YES_DOWN = 182;
constexpr UINT IDB_NO_NOT_CHOSEN = 183;
constexpr UINT IDB_NO_CHOSEN = 184;
constexpr UINT IDB_NO_DOWN = 178;
constexpr int answer_button_width = 86;
constexpr int answer_button_height = 56;

void add_choice_pictures(kivo::ResourceTable&);
