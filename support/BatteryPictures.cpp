/*
 * Draws the battery status pictures and registers them as bitmap resources. Every picture is a
 * white outlined battery with a terminal nub on the right. Pictures 1 to 3 add that many bars in
 * the ok colour, 0 adds a short warning bar, 4 a plug and 5 a warning cross. add_battery_pictures
 * gives each picture its own id from first_id on and centres it in the bitmap.
 */
#include "support/BatteryPictures.h"

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;

void draw_battery_picture(BitmapCanvas& canvas, int picture, int x, int y)
{
    // Moves a picture-relative rectangle by the offset, e.g. {0,2,32,18} at x=10, y=5 becomes
    // {10,7,42,23}.
    auto at = [x, y](RECT rect) { return RECT { rect.left + x, rect.top + y, rect.right + x, rect.bottom + y }; };
    canvas.fill(BitmapCanvas::transparent_key);
    canvas.frame_rect(at({ 0, 2, 32, 18 }), Palette::white, 2);
    canvas.fill_rect(at({ 32, 7, 36, 13 }), Palette::white);
    // Any value outside 1 to 3 draws no bars.
    int bars = picture >= 1 && picture <= 3 ? picture : 0;
    for (int bar = 0; bar < bars; ++bar)
        canvas.fill_rect(at({ 4 + bar * 9, 6, 11 + bar * 9, 14 }), Palette::ok);
    if (picture == 0)
        canvas.fill_rect(at({ 4, 6, 8, 14 }), Palette::warning);
    if (picture == 4) {
        // A plug on its cord: the cord from the left, the body, two prongs pointing right.
        canvas.fill_rect(at({ 4, 9, 12, 11 }), Palette::highlight);
        canvas.fill_round_rect(at({ 11, 5, 20, 15 }), 2, Palette::highlight);
        canvas.fill_rect(at({ 20, 7, 26, 9 }), Palette::highlight);
        canvas.fill_rect(at({ 20, 11, 26, 13 }), Palette::highlight);
    }
    if (picture == 5) {
        canvas.line(x, y, x + 35, y + 19, Palette::warning);
        canvas.line(x + 35, y, x, y + 19, Palette::warning);
    }
}

void add_battery_pictures(kivo::ResourceTable& resources, UINT first_id, int width, int height)
{
    // A bitmap smaller than the picture gives a negative offset.
    int x = (width - battery_picture_width) / 2;
    int y = (height - battery_picture_height) / 2;
    for (int picture = 0; picture < battery_picture_count; ++picture) {
        resources.add_bitmap(first_id + static_cast<UINT>(picture), width, height,
            [picture, x, y](BitmapCanvas& canvas) { draw_battery_picture(canvas, picture, x, y); });
    }
}
