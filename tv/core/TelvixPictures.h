#pragma once

#include "platform/include/platform.h"
#include "platform/include/program_services.h"

#include <functional>

// The resource numbers of the television program's pictures.
constexpr UINT IDI_TELVIX = 128;

// The battery: the background its indicator restores itself from (the whole screen's, in the video
// key colour), then one picture per charge: empty, three rising levels, full, on the mains
// adapter, crossed out.
constexpr UINT IDB_BATTERY_BACKGROUND = 188;
constexpr UINT IDB_BATTERY_EMPTY = 189;
constexpr UINT IDB_BATTERY_LOW = 190;
constexpr UINT IDB_BATTERY_HALF = 191;
constexpr UINT IDB_BATTERY_FULL = 192;
constexpr UINT IDB_BATTERY_MAINS = 193;
constexpr UINT IDB_BATTERY_CROSSED = 194;

// The buttons, each a normal and a pressed picture.
constexpr UINT IDB_EXIT = 183;
constexpr UINT IDB_EXIT_PRESSED = 182;
constexpr UINT IDB_MENU = 173;
constexpr UINT IDB_MENU_PRESSED = 184;
constexpr UINT IDB_CHANNEL_UP = 179;
constexpr UINT IDB_CHANNEL_UP_PRESSED = 167;
constexpr UINT IDB_CHANNEL_DOWN = 181;
constexpr UINT IDB_CHANNEL_DOWN_PRESSED = 180;
constexpr UINT IDB_VOLUME_DOWN = 177;
constexpr UINT IDB_VOLUME_DOWN_PRESSED = 176;
constexpr UINT IDB_VOLUME_UP = 168;
constexpr UINT IDB_VOLUME_UP_PRESSED = 178;
constexpr UINT IDB_MUTED = 170;
constexpr UINT IDB_MUTED_PRESSED = 169;
constexpr UINT IDB_UNMUTED = 288;
constexpr UINT IDB_UNMUTED_PRESSED = 289;
constexpr UINT IDB_RECALL = 284;
constexpr UINT IDB_RECALL_PRESSED = 285;
constexpr int button_picture_width = 65;
constexpr int button_picture_height = 52;

// The volume bar: its background, the bar stretched to the level and the mute sign over its left.
constexpr UINT IDB_VOLUME_BACKGROUND = 200;
constexpr UINT IDB_VOLUME_BAR = 199;
constexpr UINT IDB_VOLUME_MUTE_SIGN = 198;

// The channel caption's background, the message panel and its title bar, the radio background.
constexpr UINT IDB_CAPTION = 201;
constexpr UINT IDB_PANEL = 257;
constexpr UINT IDB_PANEL_TITLE = 275;
constexpr UINT IDB_RADIO_BACKGROUND = 263;

// The setup screens' option cells.
constexpr UINT IDB_OPTION_CELL = 247;
constexpr UINT IDB_OPTION_CELL_SELECTED = 246;

// Puts the pictures into a module's resources (the program's own: AfxGetResourceHandle()).
void AddTelvixPictures(HMODULE module);

// The look the program's pictures share, for the TV screens' pictures too: what lies around their
// rounded corners (the video key, so the picture shows there), the controls' faces, their rims,
// a face pressed down, and the dark well that values, texts and bars sit in.
constexpr COLORREF PICTURE_VIDEO_KEY = RGB(16, 0, 16);
constexpr COLORREF PICTURE_FACE = kivo::BitmapCanvas::Palette::panel;
constexpr COLORREF PICTURE_RIM = kivo::BitmapCanvas::Palette::frame;
constexpr COLORREF PICTURE_PRESSED_FACE = RGB(150, 96, 16);
constexpr COLORREF PICTURE_WELL = RGB(6, 18, 34);

// Draws a button's symbol, white, on a face of the given colour.
using PictureSymbol = std::function<void(kivo::BitmapCanvas&, COLORREF face)>;
// A button's two pictures, normal and pressed: a rounded face with the symbol on it.
void AddPictureButton(kivo::ResourceTable& resources, UINT normal, UINT pressed, int width, int height, PictureSymbol symbol);
