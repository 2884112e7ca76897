#pragma once

#include "platform/include/platform.h"
#include "platform/include/program_services.h"

// The pictures the TV screens share (beside the main dialog's panel 257, its title bar 275 and the
// radio background 263). Buttons come as their up and down pictures.
constexpr UINT IDB_PROMPT_TITLE = 258;
constexpr UINT IDB_CLOSE_UP = 186;
constexpr UINT IDB_CLOSE_DOWN = 187;
constexpr UINT IDB_OK_UP = 172;
constexpr UINT IDB_OK_DOWN = 171;
constexpr UINT IDB_CANCEL_UP = 277;
constexpr UINT IDB_CANCEL_DOWN = 276;
constexpr UINT IDB_SCROLL_UP_UP = 221;
constexpr UINT IDB_SCROLL_UP_DOWN = 220;
constexpr UINT IDB_SCROLL_DOWN_UP = 219;
constexpr UINT IDB_SCROLL_DOWN_DOWN = 222;
constexpr UINT IDB_SCREEN_BACKGROUND = 203;
constexpr UINT IDB_LARGE_PANEL = 204;
constexpr UINT IDB_TITLE_STRIP = 206;
constexpr UINT IDB_OPTION_PANEL = 244;

// Puts the screens' shared pictures into a module's resources (the program's own).
void AddScreenPictures(HMODULE module);

// A tick, white, centred on a button of the given size: the symbol of OK and of closing a full
// screen.
void DrawTickSymbol(kivo::BitmapCanvas& c, int width, int height);
