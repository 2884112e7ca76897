/*
 * Draws the pictures that the TV screens share into a module's resource table. The title gradient,
 * the full-screen background, the panels and the title strip are added as plain bitmaps. The
 * close, OK, Cancel and two scroll buttons go through AddPictureButton with one drawing callback
 * per button id pair; each callback ignores its colour argument and draws its symbol in white.
 * DrawTickSymbol is exported so other screens can draw the same tick.
 */
#include "tv/screens/ScreenPictures.h"

#include "platform/include/program_services.h"
#include "tv/core/TelvixPictures.h"

#include <algorithm>

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

// A cross, the symbol of Cancel.
void cross_symbol(BitmapCanvas& c, int width, int height)
{
    // For a 94×28 button, size is min(94, 28) / 4 = 7, so each diagonal runs 7 pixels each way
    // from the centre (47, 14).
    int cx = width / 2, cy = height / 2, size = std::min(width, height) / 4;
    // Drawing each diagonal three times, shifted by -1, 0 and +1 pixel sideways, makes the strokes
    // 3 pixels thick.
    for (int d = -1; d <= 1; ++d) {
        c.line(cx - size + d, cy - size, cx + size + d, cy + size, Palette::white);
        c.line(cx + size + d, cy - size, cx - size + d, cy + size, Palette::white);
    }
}

// A return arrow, the symbol of leaving a full screen.
void back_symbol(BitmapCanvas& c)
{
    // The head spans x 12–26 and the bar x 24–40, so the two overlap and read as one arrow with a
    // shaft.
    c.arrow({ 12, 14, 26, 38 }, Direction::Left, Palette::white);
    c.fill_rect({ 24, 22, 40, 30 }, Palette::white);
}

void add_scroll_button(kivo::ResourceTable& resources, UINT up, UINT down, Direction direction)
{
    // Both scroll buttons are 52×52 with the arrow inset 14 pixels on every side; only the
    // direction differs between them.
    AddPictureButton(resources, up, down, 52, 52, [direction](BitmapCanvas& c, COLORREF) { c.arrow({ 14, 14, 38, 38 }, direction, Palette::white); });
}

void panel(BitmapCanvas& c)
{
    // This is shared by the large panel and the option panel: a flat face with a 2-pixel rim.
    c.fill(PICTURE_FACE);
    c.frame_rect(c.bounds(), PICTURE_RIM, 2);
}

void title_strip(BitmapCanvas& c)
{
    c.vertical_gradient(c.bounds(), Palette::panel_light, PICTURE_FACE);
    // This adds a 2-pixel highlight line along the strip's bottom edge.
    c.fill_rect({ 0, c.bounds().bottom - 2, c.bounds().right, c.bounds().bottom }, Palette::highlight);
}

} // namespace

void DrawTickSymbol(BitmapCanvas& c, int width, int height)
{
    // For 94×28 (cx 47, cy 14, size 7), the short stroke runs from (40, 14) to (45, 18) and the
    // long one up to (54, 10); d thickens both vertically.
    int cx = width / 2, cy = height / 2, size = std::min(width, height) / 4;
    for (int d = -1; d <= 1; ++d) {
        c.line(cx - size, cy + d, cx - size / 3, cy + size * 2 / 3 + d, Palette::white);
        c.line(cx - size / 3, cy + size * 2 / 3 + d, cx + size, cy - size * 2 / 3 + d, Palette::white);
    }
}

void AddScreenPictures(HMODULE module)
{
    auto& resources = kivo::module_resources(module);
    resources.add_bitmap(IDB_PROMPT_TITLE, 216, 24, [](BitmapCanvas& c) { c.vertical_gradient(c.bounds(), Palette::panel_light, PICTURE_FACE); });
    AddPictureButton(resources, IDB_CLOSE_UP, IDB_CLOSE_DOWN, 52, 52, [](BitmapCanvas& c, COLORREF) { back_symbol(c); });
    AddPictureButton(resources, IDB_OK_UP, IDB_OK_DOWN, 94, 28, [](BitmapCanvas& c, COLORREF) { DrawTickSymbol(c, 94, 28); });
    AddPictureButton(resources, IDB_CANCEL_UP, IDB_CANCEL_DOWN, 94, 28, [](BitmapCanvas& c, COLORREF) { cross_symbol(c, 94, 28); });
    add_scroll_button(resources, IDB_SCROLL_UP_UP, IDB_SCROLL_UP_DOWN, Direction::Up);
    add_scroll_button(resources, IDB_SCROLL_DOWN_UP, IDB_SCROLL_DOWN_DOWN, Direction::Down);
    resources.add_bitmap(IDB_SCREEN_BACKGROUND, 480, 272, [](BitmapCanvas& c) { c.vertical_gradient(c.bounds(), RGB(10, 26, 48), RGB(4, 10, 20)); });
    resources.add_bitmap(IDB_LARGE_PANEL, 384, 220, panel);
    resources.add_bitmap(IDB_TITLE_STRIP, 384, 35, title_strip);
    resources.add_bitmap(IDB_OPTION_PANEL, 382, 186, panel);
}
