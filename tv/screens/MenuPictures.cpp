#include "tv/screens/MenuPictures.h"

#include "platform/include/program_services.h"
#include "tv/core/TelvixPictures.h"

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

constexpr COLORREF ink = Palette::white;

// A ring: a disc with its middle cleared to the face beneath.
void ring(BitmapCanvas& c, RECT outer, int thickness, COLORREF face)
{
    c.fill_ellipse(outer, ink);
    c.fill_ellipse({ outer.left + thickness, outer.top + thickness, outer.right - thickness, outer.bottom - thickness }, face);
}

void thick_line(BitmapCanvas& c, int x0, int y0, int x1, int y1)
{
    for (int d = -1; d <= 1; ++d) {
        c.line(x0 + d, y0, x1 + d, y1, ink);
        c.line(x0, y0 + d, x1, y1 + d, ink);
    }
}

// Three rows of a list, each a bullet and its line.
void channel_list_symbol(BitmapCanvas& c, COLORREF)
{
    for (int row = 0; row < 3; ++row) {
        int y = 13 + row * 10;
        c.fill_rect({ 17, y, 22, y + 5 }, ink);
        c.fill_round_rect({ 26, y + 1, 48, y + 4 }, 1, ink);
    }
}

// Six small screens, three by two.
void preview_symbol(BitmapCanvas& c, COLORREF)
{
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            int x = 14 + column * 13, y = 14 + row * 13;
            c.frame_rect({ x, y, x + 11, y + 10 }, ink, 2);
        }
    }
}

// A speaker beside an antenna mast.
void audio_symbol(BitmapCanvas& c, COLORREF)
{
    c.fill_rect({ 11, 21, 17, 30 }, ink);
    c.arrow({ 14, 14, 26, 37 }, Direction::Left, ink);
    c.fill_rect({ 42, 18, 45, 40 }, ink);
    thick_line(c, 43, 19, 35, 11);
    thick_line(c, 43, 19, 51, 11);
    c.fill_rect({ 37, 39, 51, 41 }, ink);
}

// A television with its antenna.
void tv_symbol(BitmapCanvas& c, COLORREF face)
{
    c.line(26, 9, 32, 15, ink);
    c.line(38, 9, 32, 15, ink);
    c.fill_round_rect({ 16, 15, 49, 39 }, 3, ink);
    c.fill_rect({ 19, 18, 46, 36 }, face);
    c.fill_rect({ 24, 40, 41, 42 }, ink);
}

// A radio: a body with a speaker grille, a dial and a rod aerial.
void radio_symbol(BitmapCanvas& c, COLORREF face)
{
    c.line(22, 19, 42, 9, ink);
    c.line(22, 20, 42, 10, ink);
    c.fill_round_rect({ 13, 19, 52, 41 }, 4, ink);
    c.fill_rect({ 16, 22, 49, 38 }, face);
    c.fill_ellipse({ 18, 23, 32, 37 }, ink);
    c.fill_ellipse({ 22, 27, 28, 33 }, face);
    c.fill_rect({ 36, 25, 47, 27 }, ink);
    c.fill_rect({ 36, 30, 47, 32 }, ink);
    c.fill_rect({ 36, 35, 47, 37 }, ink);
}

// A globe with its meridian and equator.
void language_symbol(BitmapCanvas& c, COLORREF face)
{
    ring(c, { 18, 12, 46, 40 }, 3, face);
    ring(c, { 26, 12, 38, 40 }, 2, face);
    c.fill_rect({ 19, 25, 45, 27 }, ink);
}

// Two arrow heads: on to the other page, and back (the close button has an arrow with a shaft).
void next_page_symbol(BitmapCanvas& c, COLORREF)
{
    c.arrow({ 16, 14, 32, 38 }, Direction::Right, ink);
    c.arrow({ 32, 14, 48, 38 }, Direction::Right, ink);
}

void previous_page_symbol(BitmapCanvas& c, COLORREF)
{
    c.arrow({ 17, 14, 33, 38 }, Direction::Left, ink);
    c.arrow({ 33, 14, 49, 38 }, Direction::Left, ink);
}

// A sun: a disc with eight rays.
void brightness_symbol(BitmapCanvas& c, COLORREF)
{
    c.fill_ellipse({ 24, 18, 41, 35 }, ink);
    thick_line(c, 32, 6, 32, 13);
    thick_line(c, 32, 40, 32, 46);
    thick_line(c, 12, 26, 19, 26);
    thick_line(c, 46, 26, 53, 26);
    thick_line(c, 18, 12, 22, 16);
    thick_line(c, 46, 12, 42, 16);
    thick_line(c, 18, 40, 22, 36);
    thick_line(c, 46, 40, 42, 36);
}

// A pin over a folded map.
void location_symbol(BitmapCanvas& c, COLORREF face)
{
    c.frame_rect({ 12, 30, 53, 46 }, Palette::frame, 2);
    c.fill_rect({ 25, 30, 27, 46 }, Palette::frame);
    c.fill_rect({ 39, 30, 41, 46 }, Palette::frame);
    c.fill_ellipse({ 23, 5, 42, 24 }, ink);
    c.arrow({ 25, 17, 40, 39 }, Direction::Down, ink);
    c.fill_ellipse({ 28, 10, 37, 19 }, face);
}

// A clock face with its two hands.
void time_zone_symbol(BitmapCanvas& c, COLORREF face)
{
    ring(c, { 17, 11, 47, 41 }, 3, face);
    c.fill_rect({ 31, 16, 34, 27 }, ink);
    thick_line(c, 32, 26, 40, 30);
}

// An information mark in a ring: a dot over a bar.
void program_info_symbol(BitmapCanvas& c, COLORREF face)
{
    ring(c, { 18, 12, 46, 40 }, 3, face);
    c.fill_ellipse({ 29, 17, 35, 23 }, ink);
    c.fill_rect({ 30, 25, 34, 35 }, ink);
}

// A magnifying glass.
void scan_symbol(BitmapCanvas& c, COLORREF face)
{
    ring(c, { 17, 9, 39, 31 }, 3, face);
    for (int d = -2; d <= 2; ++d)
        c.line(36 + d, 30, 46 + d, 41, ink);
}

struct MenuPicture {
    UINT up;
    UINT down;
    PictureSymbol symbol;
};

} // namespace

void AddMenuPictures(HMODULE module)
{
    auto& resources = kivo::module_resources(module);
    const MenuPicture pictures[] = {
        { IDB_MENU_CHANNEL_LIST_UP, IDB_MENU_CHANNEL_LIST_DOWN, channel_list_symbol },
        { IDB_MENU_PREVIEW_UP, IDB_MENU_PREVIEW_DOWN, preview_symbol },
        { IDB_MENU_AUDIO_UP, IDB_MENU_AUDIO_DOWN, audio_symbol },
        { IDB_MENU_TV_UP, IDB_MENU_TV_DOWN, tv_symbol },
        { IDB_MENU_RADIO_UP, IDB_MENU_RADIO_DOWN, radio_symbol },
        { IDB_MENU_LANGUAGE_UP, IDB_MENU_LANGUAGE_DOWN, language_symbol },
        { IDB_MENU_NEXT_PAGE_UP, IDB_MENU_NEXT_PAGE_DOWN, next_page_symbol },
        { IDB_MENU_BRIGHTNESS_UP, IDB_MENU_BRIGHTNESS_DOWN, brightness_symbol },
        { IDB_MENU_LOCATION_UP, IDB_MENU_LOCATION_DOWN, location_symbol },
        { IDB_MENU_TIME_ZONE_UP, IDB_MENU_TIME_ZONE_DOWN, time_zone_symbol },
        { IDB_MENU_PROGRAM_INFO_UP, IDB_MENU_PROGRAM_INFO_DOWN, program_info_symbol },
        { IDB_MENU_SCAN_UP, IDB_MENU_SCAN_DOWN, scan_symbol },
        { IDB_MENU_PREVIOUS_PAGE_UP, IDB_MENU_PREVIOUS_PAGE_DOWN, previous_page_symbol },
    };
    for (const auto& picture : pictures)
        AddPictureButton(resources, picture.up, picture.down, menu_picture_width, menu_picture_height, picture.symbol);
}
