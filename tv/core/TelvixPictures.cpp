/*
 * Draws the television program's pictures in code and registers each one, with a fixed size and a
 * drawing callback on a BitmapCanvas, under its resource number in a module's resource table.
 * AddTelvixPictures is the entry point. It adds the icon, the battery pictures, nine button pairs,
 * the volume bar's three pictures, the panels, the radio background and the option cells. Every
 * button pair shares the frame built by AddPictureButton: a rounded rim and face on the video key
 * colour. A Symbol function then draws on that face and is given the face colour, so it can clear
 * parts of what it drew.
 */
#include "tv/core/TelvixPictures.h"

#include "dvbt/RadioBackground.h"
#include "platform/include/program_services.h"
#include "support/BatteryPictures.h"

#include <algorithm>

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

constexpr COLORREF video_key = PICTURE_VIDEO_KEY;
constexpr COLORREF face_colour = PICTURE_FACE;
constexpr COLORREF rim_colour = PICTURE_RIM;
constexpr COLORREF pressed_face_colour = PICTURE_PRESSED_FACE;
// The trough the volume bar runs in.
constexpr COLORREF trough_colour = PICTURE_WELL;

// The speaker spans x to x+15 and y to y+22. A box 7 wide from y+7 to y+15 sits under a
// left-pointing arrow from x+3 that forms the cone.
void draw_speaker(BitmapCanvas& canvas, int x, int y, COLORREF colour)
{
    canvas.fill_rect({ x, y + 7, x + 7, y + 15 }, colour);
    canvas.arrow({ x + 3, y, x + 15, y + 22 }, Direction::Left, colour);
}

// A ring drawn as a disc with its middle cleared to the face beneath.
void draw_ring(BitmapCanvas& canvas, RECT outer, int thickness, COLORREF colour, COLORREF face)
{
    // This works only on a face of one colour, since the inner ellipse is overwritten with face.
    // For example, outer {19,13,45,39} with thickness 4 clears the inner disc {23,17,41,35}.
    canvas.fill_ellipse(outer, colour);
    canvas.fill_ellipse({ outer.left + thickness, outer.top + thickness, outer.right - thickness, outer.bottom - thickness }, face);
}

void draw_cross(BitmapCanvas& canvas, RECT box, COLORREF colour)
{
    // Each diagonal is drawn three times, shifted by -1, 0 and +1 in x, which makes it three
    // pixels wide.
    for (int d = -1; d <= 1; ++d) {
        canvas.line(box.left + d, box.top, box.right + d, box.bottom, colour);
        canvas.line(box.right + d, box.top, box.left + d, box.bottom, colour);
    }
}

// The symbols of the buttons, white on a face of the given colour, centred on (32, 26).
using Symbol = void (*)(BitmapCanvas&, COLORREF face);

void exit_symbol(BitmapCanvas& c, COLORREF face)
{
    // The power sign: a ring open at the top with a bar through the opening.
    draw_ring(c, { 19, 13, 45, 39 }, 4, Palette::white, face);
    // The face-coloured rectangle from x 27 to 37, down to y 24, opens the ring's top. The bar
    // then runs from y 9 to 27, above the ring's top edge at 13.
    c.fill_rect({ 27, 9, 37, 24 }, face);
    c.fill_round_rect({ 30, 9, 34, 27 }, 2, Palette::white);
}

void menu_symbol(BitmapCanvas& c, COLORREF)
{
    // Three bars 4 high at y 15, 24 and 33, spaced 9 apart.
    for (int row = 0; row < 3; ++row)
        c.fill_round_rect({ 19, 15 + row * 9, 46, 19 + row * 9 }, 2, Palette::white);
}

// A screen on its stand, at the left of the channel buttons.
void draw_screen(BitmapCanvas& c)
{
    // A 2-pixel frame as the screen, with a neck and a wider foot beneath it.
    c.frame_rect({ 12, 14, 38, 34 }, Palette::white, 2);
    c.fill_rect({ 22, 34, 28, 37 }, Palette::white);
    c.fill_rect({ 17, 37, 33, 39 }, Palette::white);
}

void channel_up_symbol(BitmapCanvas& c, COLORREF)
{
    draw_screen(c);
    // The arrow head sits above a shaft from y 25 to 39; the down symbol mirrors this with the
    // shaft on top.
    c.arrow({ 41, 12, 55, 25 }, Direction::Up, Palette::white);
    c.fill_rect({ 46, 25, 50, 39 }, Palette::white);
}

void channel_down_symbol(BitmapCanvas& c, COLORREF)
{
    draw_screen(c);
    c.fill_rect({ 46, 13, 50, 27 }, Palette::white);
    c.arrow({ 41, 27, 55, 40 }, Direction::Down, Palette::white);
}

void volume_down_symbol(BitmapCanvas& c, COLORREF)
{
    draw_speaker(c, 13, 15, Palette::white);
    // A horizontal bar from x 36 to 51 as the minus sign.
    c.fill_rect({ 36, 24, 51, 28 }, Palette::white);
}

void volume_up_symbol(BitmapCanvas& c, COLORREF)
{
    draw_speaker(c, 13, 15, Palette::white);
    c.fill_rect({ 36, 24, 51, 28 }, Palette::white);
    // A vertical bar from x 41 to 46 across the minus makes the plus.
    c.fill_rect({ 41, 19, 46, 33 }, Palette::white);
}

void muted_symbol(BitmapCanvas& c, COLORREF)
{
    draw_speaker(c, 13, 15, Palette::white);
    // The cross is drawn in the warning colour, not white.
    draw_cross(c, { 37, 19, 50, 33 }, Palette::warning);
}

void unmuted_symbol(BitmapCanvas& c, COLORREF face)
{
    // Two waves to the right of the speaker: rings with their left halves covered.
    draw_ring(c, { 17, 9, 53, 43 }, 3, Palette::white, face);
    draw_ring(c, { 25, 17, 45, 35 }, 3, Palette::white, face);
    // The order matters. The face rectangle from x 8 to 35 hides the rings' left halves first, and
    // the speaker (x 13 to 28) is drawn afterwards; drawn earlier, it would be cleared too.
    c.fill_rect({ 8, 6, 35, 46 }, face);
    draw_speaker(c, 13, 15, Palette::white);
}

void recall_symbol(BitmapCanvas& c, COLORREF face)
{
    // A map pin standing on its spot.
    c.fill_ellipse({ 19, 40, 45, 46 }, Palette::frame);
    c.fill_ellipse({ 21, 6, 43, 28 }, Palette::white);
    c.arrow({ 23, 20, 41, 43 }, Direction::Down, Palette::white);
    c.fill_ellipse({ 27, 12, 37, 22 }, face);
}

void add_button(kivo::ResourceTable& resources, UINT normal, UINT pressed, Symbol symbol)
{
    // Every button picture is 65 by 52.
    AddPictureButton(resources, normal, pressed, button_picture_width, button_picture_height, symbol);
}

void add_buttons(kivo::ResourceTable& resources)
{
    add_button(resources, IDB_EXIT, IDB_EXIT_PRESSED, exit_symbol);
    add_button(resources, IDB_MENU, IDB_MENU_PRESSED, menu_symbol);
    add_button(resources, IDB_CHANNEL_UP, IDB_CHANNEL_UP_PRESSED, channel_up_symbol);
    add_button(resources, IDB_CHANNEL_DOWN, IDB_CHANNEL_DOWN_PRESSED, channel_down_symbol);
    add_button(resources, IDB_VOLUME_DOWN, IDB_VOLUME_DOWN_PRESSED, volume_down_symbol);
    add_button(resources, IDB_VOLUME_UP, IDB_VOLUME_UP_PRESSED, volume_up_symbol);
    add_button(resources, IDB_MUTED, IDB_MUTED_PRESSED, muted_symbol);
    add_button(resources, IDB_UNMUTED, IDB_UNMUTED_PRESSED, unmuted_symbol);
    add_button(resources, IDB_RECALL, IDB_RECALL_PRESSED, recall_symbol);
}

// The volume bar's strip: a speaker at the left (the mute sign covers it, crossed), the trough
// the bar fills and the place of the number at the right. The mute sign repeats the strip's left
// end so it fits over it.
constexpr int volume_width = 253;
// mute_sign_width 58 covers the strip's left end, where the speaker (x 20 to 35) and the cross (x
// 38 to 49) lie.
constexpr int volume_height = 30;
constexpr int mute_sign_width = 58;
constexpr RECT bar_trough { 64, 4, 188, 26 };

void draw_volume_strip(BitmapCanvas& c, bool muted)
{
    // The video key fill shows outside the rounded corners.
    c.fill(video_key);
    c.fill_round_rect({ 0, 0, volume_width, volume_height }, 8, rim_colour);
    c.fill_round_rect({ 2, 2, volume_width - 2, volume_height - 2 }, 7, face_colour);
    draw_speaker(c, 20, 4, Palette::white);
    // Only the mute sign gets the cross; the background is drawn unmuted.
    if (muted)
        draw_cross(c, { 38, 9, 49, 21 }, Palette::warning);
}

void add_volume_bar(kivo::ResourceTable& resources)
{
    resources.add_bitmap(IDB_VOLUME_BACKGROUND, volume_width, volume_height, [](BitmapCanvas& c) {
        draw_volume_strip(c, false);
        // The trough is 124 by 22 from x 64, with a 1-pixel light frame drawn just outside it.
        c.fill_rect(bar_trough, trough_colour);
        c.frame_rect({ bar_trough.left - 1, bar_trough.top - 1, bar_trough.right + 1, bar_trough.bottom + 1 }, Palette::panel_light);
    });
    // The bar picture is exactly the trough's size: 188 − 64 = 124 by 26 − 4 = 22.
    resources.add_bitmap(IDB_VOLUME_BAR, bar_trough.right - bar_trough.left, bar_trough.bottom - bar_trough.top,
        [](BitmapCanvas& c) { c.vertical_gradient(c.bounds(), RGB(128, 216, 255), RGB(24, 112, 200)); });
    resources.add_bitmap(IDB_VOLUME_MUTE_SIGN, mute_sign_width, volume_height, [](BitmapCanvas& c) { draw_volume_strip(c, true); });
}

// The panels: the caption's, and the message panel with its title bar and a warning sign in its
// left margin, clear of the messages and questions written across its middle.
void add_panels(kivo::ResourceTable& resources)
{
    resources.add_bitmap(IDB_CAPTION, 285, 52, [](BitmapCanvas& c) {
        c.fill(video_key);
        c.fill_round_rect({ 0, 0, 285, 52 }, 6, rim_colour);
        c.fill_round_rect({ 2, 2, 283, 50 }, 5, face_colour);
        // A 2-pixel highlight line across the caption near its bottom.
        c.fill_rect({ 6, 40, 279, 42 }, Palette::highlight);
    });
    resources.add_bitmap(IDB_PANEL, 220, 130, [](BitmapCanvas& c) {
        c.fill(face_colour);
        c.frame_rect(c.bounds(), rim_colour, 2);
        // An upward arrow as a triangle, with two face-coloured cuts (y 42 to 51 and 53 to 56)
        // forming a stroke and a dot.
        c.arrow({ 8, 34, 36, 58 }, Direction::Up, Palette::highlight);
        c.fill_rect({ 20, 42, 24, 51 }, face_colour);
        c.fill_rect({ 20, 53, 24, 56 }, face_colour);
    });
    resources.add_bitmap(IDB_PANEL_TITLE, 216, 24, [](BitmapCanvas& c) { c.vertical_gradient(c.bounds(), RGB(200, 56, 44), RGB(128, 24, 24)); });
}

void draw_radio_background(BitmapCanvas& c)
{
    // Row by row, each run of one colour as one rectangle.
    for (int y = 0; y < radio_background_height; ++y) {
        int run_start = 0;
        RadioBackgroundColour run = radio_background_colour(0, y);
        // The loop runs one step past the last pixel to flush the final run. For example, a row of
        // colours A A B gives x 0 to 2 in A when x reaches 2, then x 2 to 3 in B at x = 3.
        for (int x = 1; x <= radio_background_width; ++x) {
            if (x < radio_background_width && radio_background_colour(x, y) == run)
                continue;
            c.fill_rect({ run_start, y, x, y + 1 }, RGB(run.red, run.green, run.blue));
            if (x < radio_background_width) {
                run_start = x;
                run = radio_background_colour(x, y);
            }
        }
    }
}

void add_option_cells(kivo::ResourceTable& resources)
{
    for (bool selected : { false, true }) {
        // selected is captured by value, so each callback keeps its own flag.
        resources.add_bitmap(selected ? IDB_OPTION_CELL_SELECTED : IDB_OPTION_CELL, 70, 30, [selected](BitmapCanvas& c) {
            c.fill(selected ? Palette::highlight : Palette::panel_light);
            c.frame_rect(c.bounds(), selected ? Palette::white : rim_colour);
        });
    }
}

} // namespace

// The corner radius is min(width, height)/5, so a 65 by 52 button gets 10, and the face, inset 2
// pixels, gets 9. The two pictures differ only in the face colour and in a highlight rim on the
// pressed one. symbol is captured by value with the rest.
void AddPictureButton(kivo::ResourceTable& resources, UINT normal, UINT pressed, int width, int height, PictureSymbol symbol)
{
    for (bool down : { false, true }) {
        resources.add_bitmap(down ? pressed : normal, width, height, [=](BitmapCanvas& c) {
            COLORREF face = down ? pressed_face_colour : face_colour;
            c.fill(video_key);
            int radius = std::min(width, height) / 5;
            c.fill_round_rect({ 0, 0, width, height }, radius, down ? Palette::highlight : rim_colour);
            c.fill_round_rect({ 2, 2, width - 2, height - 2 }, radius - 1, face);
            symbol(c, face);
        });
    }
}

void AddTelvixPictures(HMODULE module)
{
    auto& resources = kivo::module_resources(module);
    resources.add_icon(IDI_TELVIX, 32, 32, [](BitmapCanvas& c) {
        // The icon is drawn on the canvas's transparent key, not on the video key the other
        // pictures use.
        c.fill(BitmapCanvas::transparent_key);
        c.fill_round_rect({ 0, 0, 32, 32 }, 6, Palette::panel_light);
        c.line(10, 3, 16, 9, Palette::white);
        c.line(22, 3, 16, 9, Palette::white);
        c.fill_round_rect({ 4, 9, 28, 27 }, 3, Palette::white);
        c.fill_rect({ 6, 11, 26, 25 }, face_colour);
    });
    // A full-screen picture in the video key colour only.
    resources.add_bitmap(IDB_BATTERY_BACKGROUND, 480, 272, [](BitmapCanvas& c) { c.fill(video_key); });
    // The battery pictures are numbered from IDB_BATTERY_EMPTY and are 38 by 23.
    add_battery_pictures(resources, IDB_BATTERY_EMPTY, 38, 23);
    add_buttons(resources);
    add_volume_bar(resources);
    add_panels(resources);
    resources.add_bitmap(IDB_RADIO_BACKGROUND, radio_background_width, radio_background_height, draw_radio_background);
    add_option_cells(resources);
}
