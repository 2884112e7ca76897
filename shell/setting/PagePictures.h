#pragma once

#include "platform/include/program_services.h"

#include <string_view>

// How the settings program's pictures are drawn, shared by its pages so that they look alike.

// The band across the top of a page background, with the page's name; the battery indicator
// stands on its right end, cut from the background at (420, 15).
constexpr int page_title_band_height = 50;
// The band's dark blue, which other pictures take up for their own bands and panels.
constexpr COLORREF title_band_colour = RGB(22, 50, 64);

// The green of a tick, on the confirm button and in a check box.
constexpr COLORREF tick_green = RGB(96, 216, 112);

// A page background of 480 by 272: the background colour under the title band, which carries the
// program's gear at its left end and the page's name centred.
void draw_page_background(kivo::BitmapCanvas&, std::u16string_view title);

// A button's face filling the canvas: a rounded tile on the page's background colour, lit while
// pressed.
void draw_button_face(kivo::BitmapCanvas&, bool pressed, int radius = 8);
// The colour of a button's face, for the parts of a symbol cut out of it.
COLORREF button_face_colour(bool pressed);

// A line three pixels thick.
void draw_thick_line(kivo::BitmapCanvas&, int x0, int y0, int x1, int y1, COLORREF colour);

// A gear filling the box, its hub in `hub`: the settings program's own symbol.
void draw_gear(kivo::BitmapCanvas&, const RECT& box, COLORREF colour, COLORREF hub);

// The pictures every page uses: the confirm and back buttons and the battery indicator's six.
void add_page_pictures(kivo::ResourceTable&);
