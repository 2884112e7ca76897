/*
 * Draws the pieces every settings page shares, so the pages look alike: the page background,
 * button faces, thick lines and the gear. It also registers the confirm, back and battery
 * pictures. Button pictures start from draw_button_face, and button_face_colour hands symbol
 * drawers the same face colour so their cut-out parts match the state. add_page_pictures draws
 * each button once unpressed and once pressed, and each battery picture by its index into
 * battery_pictures.
 */
#include "shell/setting/PagePictures.h"

#include "shell/setting/SettingResources.h"
#include "support/BatteryPictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;

constexpr COLORREF face_colour = RGB(56, 108, 130);
constexpr COLORREF pressed_face_colour = RGB(120, 84, 24);

// The confirm button: a tick and "OK".
void draw_confirm(BitmapCanvas& canvas, bool pressed)
{
    draw_button_face(canvas, pressed);
    // Each stroke is drawn at six offsets, two across and three down, to thicken it. The short
    // stroke runs down to (17, 27) and the long one up to (30, 12).
    for (int dx = 0; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            canvas.line(10 + dx, 20 + dy, 17 + dx, 27 + dy, tick_green);
            canvas.line(17 + dx, 27 + dy, 30 + dx, 12 + dy, tick_green);
        }
    }
    // The text starts at x 30, right of the tick, and ends 2 pixels short of the button's right
    // edge.
    canvas.label({ 30, 0, page_button_width - 2, page_button_height }, u"確定", Palette::white, 17, true);
}

// The back button: an arrow pointing left and "返回".
void draw_back(BitmapCanvas& canvas, bool pressed)
{
    draw_button_face(canvas, pressed);
    canvas.arrow({ 7, 11, 19, 29 }, BitmapCanvas::Direction::Left, Palette::white);
    // The shaft overlaps the arrowhead by one pixel so the two join, and the label starts where
    // the shaft ends.
    canvas.fill_rect({ 18, 17, 26, 23 }, Palette::white);
    canvas.label({ 26, 0, page_button_width - 2, page_button_height }, u"返回", Palette::white, 15, true);
}

} // namespace

COLORREF button_face_colour(bool pressed)
{
    return pressed ? pressed_face_colour : face_colour;
}

void draw_button_face(BitmapCanvas& canvas, bool pressed, int radius)
{
    RECT all = canvas.bounds();
    // Filling the canvas first gives the corners outside the rounded tile the page colour. The
    // face is inset by 2 pixels with a radius one smaller, so the 2-pixel rim follows the curve.
    canvas.fill(setting_background);
    canvas.fill_round_rect(all, radius, pressed ? Palette::highlight : Palette::frame);
    canvas.fill_round_rect({ all.left + 2, all.top + 2, all.right - 2, all.bottom - 2 }, radius - 1, button_face_colour(pressed));
}

void draw_thick_line(BitmapCanvas& canvas, int x0, int y0, int x1, int y1, COLORREF colour)
{
    // Nine copies offset by -1 to 1 in x and y give a stroke 3 pixels wide.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy)
            canvas.line(x0 + dx, y0 + dy, x1 + dx, y1 + dy, colour);
    }
}

void draw_gear(BitmapCanvas& canvas, const RECT& box, COLORREF colour, COLORREF hub)
{
    // Using the shorter side keeps the gear round in a box that is not square.
    int size = std::min(box.right - box.left, box.bottom - box.top);
    double centre_x = box.left + (box.right - box.left) / 2.0;
    double centre_y = box.top + (box.bottom - box.top) / 2.0;
    // Take the main page's 60 by 60 box as an example: size 60 gives tooth 10 and reach 25. Teeth
    // then span radius 20 to 30 around (44, 46), over a wheel of radius 22 with a hole of radius
    // 10.
    int tooth = std::max(2, size / 6);
    double reach = size / 2.0 - tooth / 2.0;
    // Eight teeth around a wheel.
    for (int i = 0; i < 8; ++i) {
        double angle = i * std::numbers::pi / 4;
        int x = static_cast<int>(std::lround(centre_x + reach * std::cos(angle)));
        int y = static_cast<int>(std::lround(centre_y + reach * std::sin(angle)));
        // Starting at x - tooth / 2 and spanning tooth keeps an odd-sized tooth its full width.
        canvas.fill_rect({ x - tooth / 2, y - tooth / 2, x - tooth / 2 + tooth, y - tooth / 2 + tooth }, colour);
    }
    int wheel = size * 3 / 8;
    int hole = size / 6;
    // The centre is rounded before adding the radius. For example, (44, 46) with radius 22 gives
    // {22, 24, 66, 68}.
    auto around = [&](int radius) {
        return RECT { static_cast<LONG>(std::lround(centre_x)) - radius, static_cast<LONG>(std::lround(centre_y)) - radius,
            static_cast<LONG>(std::lround(centre_x)) + radius, static_cast<LONG>(std::lround(centre_y)) + radius };
    };
    canvas.fill_ellipse(around(wheel), colour);
    // The hub is drawn last, over the wheel.
    canvas.fill_ellipse(around(hole), hub);
}

void draw_page_background(BitmapCanvas& canvas, std::u16string_view title)
{
    canvas.fill(setting_background);
    canvas.fill_rect({ 0, 0, 480, page_title_band_height }, title_band_colour);
    canvas.fill_rect({ 0, page_title_band_height, 480, page_title_band_height + 2 }, Palette::frame);
    // The 30 by 30 gear is centred vertically in the 50-pixel band, and its hub in the band colour
    // reads as a hole. The title stops at x 400, leaving the band's right end for the battery
    // indicator.
    draw_gear(canvas, { 14, 10, 44, 40 }, Palette::white, title_band_colour);
    canvas.label({ 60, 0, 400, page_title_band_height }, title, Palette::white, 24, true);
}

void add_page_pictures(kivo::ResourceTable& resources)
{
    for (bool pressed : { false, true }) {
        // pressed chooses between the up and down ids and is captured by value, so each bitmap
        // keeps its own state.
        resources.add_bitmap(pressed ? IDB_CONFIRM_DOWN : IDB_CONFIRM_UP, page_button_width, page_button_height,
            [pressed](BitmapCanvas& canvas) { draw_confirm(canvas, pressed); });
        resources.add_bitmap(pressed ? IDB_BACK_DOWN : IDB_BACK_UP, page_button_width, page_button_height,
            [pressed](BitmapCanvas& canvas) { draw_back(canvas, pressed); });
    }
    // picture is captured by value, so each bitmap draws its own index.
    for (int picture = 0; picture < battery_picture_count; ++picture) {
        resources.add_bitmap(battery_pictures[picture], battery_picture_width, battery_picture_height,
            [picture](BitmapCanvas& canvas) { draw_battery_picture(canvas, picture); });
    }
}
