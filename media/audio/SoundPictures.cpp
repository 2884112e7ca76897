/*
 * Draws each picture of the sound dialog at run time and registers it in the module's resource
 * table under its MelodoResources ID: the 480×272 background, a plain and a selected tile for each
 * equaliser preset, and a normal and a pressed form of each button. After the pictures it adds the
 * dialog template, whose four owner-drawn buttons sit where the background leaves room for them.
 * Each picture is a function or lambda that add_bitmap is given along with the bitmap's size. The
 * lambdas copy what they need (preset, selection, button). Tile size and places come from
 * CSoundDlg's constants, so the empty places drawn on the background line up with the dialog's
 * tiles.
 */
#include "media/audio/SoundPictures.h"

#include "media/audio/CSoundDlg.h"
#include "media/audio/MelodoResources.h"
#include "platform/include/program_services.h"

#include <array>
#include <cstdlib>

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;

constexpr COLORREF orange = RGB(255, 157, 11);
constexpr COLORREF teal = RGB(22, 138, 146);
// The strip along the bottom that the surround buttons and "X" stand on; their corners take its
// colour, as the corners of "OK" take the dialog's.
constexpr COLORREF strip_colour = RGB(20, 44, 58);
// The rounded panel behind the tile places. The strip runs from y 196 to 268, so the 56-high ON
// and OFF buttons and the 51-high "X", all placed at y 205, end inside it at 261 and 256.
constexpr RECT tile_panel { 8, 60, 472, 180 };
constexpr RECT bottom_strip { 4, 196, 476, 268 };
// The colour of an empty tile place on the background. tile_colour is the tile bitmaps' inner
// fill, and the pictures draw "cuts" with it, so any change to it must stay the same in both.
constexpr COLORREF empty_tile_colour = RGB(34, 70, 84);
constexpr COLORREF tile_colour = RGB(28, 58, 74);
constexpr COLORREF gold = RGB(232, 184, 48);
constexpr COLORREF silver = RGB(206, 210, 220);

// Scales each channel to three quarters, multiplying before dividing so that little is lost to
// integer division. For example, gold (232, 184, 48) becomes (174, 138, 36).
COLORREF darker(COLORREF colour)
{
    return RGB(GetRValue(colour) * 3 / 4, GetGValue(colour) * 3 / 4, GetBValue(colour) * 3 / 4);
}

// A stroke `width` pixels wide, made of parallel lines across its direction.
void stroke(BitmapCanvas& c, int x0, int y0, int x1, int y1, int width, COLORREF colour)
{
    // A steep stroke is thickened by shifting copies along x, a flat one along y, so the copies
    // always spread across the direction. d runs over exactly `width` values: 5 gives -2..2, 4
    // gives -2..1, 1 gives only 0, and 0 draws nothing.
    bool steep = std::abs(y1 - y0) >= std::abs(x1 - x0);
    for (int d = -width / 2; d < width - width / 2; ++d) {
        if (steep)
            c.line(x0 + d, y0, x1 + d, y1, colour);
        else
            c.line(x0, y0 + d, x1, y1 + d, colour);
    }
}

void draw_sound_background(BitmapCanvas& c)
{
    // Order matters: the panel covers the fill, the empty tile places go on the panel, and the
    // strip and its label come last.
    c.fill(dialog_colour);
    c.frame_rect({ 2, 2, 478, 270 }, Palette::frame, 2);
    c.fill_round_rect(tile_panel, 10, panel_colour);
    for (int left : CSoundDlg::tile_left) {
        RECT place { left, CSoundDlg::tile_top, left + CSoundDlg::tile_width, CSoundDlg::tile_top + CSoundDlg::tile_height };
        c.fill_round_rect(place, 8, empty_tile_colour);
    }
    c.fill_rect(bottom_strip, strip_colour);
    // Between the places of "ON" (138 to 194) and "OFF" (285 to 341).
    c.label({ 194, 205, 285, 261 }, u"SURROUND", Palette::white, 15, true);
}

// The five presets' pictures, drawn into the upper part of a tile on the tile's colour.
void draw_disc_with_notes(BitmapCanvas& c)
{
    // Nested discs form a CD. The centre hole is drawn in tile_colour so it looks cut through to
    // the tile. Like the other pictures, it keeps above y 88, where the tile's name label begins.
    c.fill_ellipse({ 8, 18, 56, 66 }, silver);
    c.fill_ellipse({ 14, 24, 50, 60 }, RGB(168, 174, 190));
    c.fill_ellipse({ 24, 34, 40, 50 }, orange);
    c.fill_ellipse({ 30, 40, 34, 44 }, tile_colour);
    // Two beamed quavers.
    c.fill_ellipse({ 52, 52, 62, 60 }, Palette::white);
    // The stems rise from the right edges of the two heads (60–63 and 66–77), and the 5-wide
    // stroke joins their tops as the beam.
    c.fill_ellipse({ 66, 46, 76, 54 }, Palette::white);
    c.fill_rect({ 60, 22, 63, 57 }, Palette::white);
    c.fill_rect({ 74, 16, 77, 51 }, Palette::white);
    stroke(c, 60, 22, 77, 16, 5, Palette::white);
}

void draw_drum_kit(BitmapCanvas& c)
{
    // Hi-hat and cymbal on their stands.
    c.line(12, 22, 12, 80, silver);
    // The cymbals are flat gold ellipses set on the top ends of their stand lines.
    c.fill_ellipse({ 2, 18, 24, 24 }, gold);
    c.line(74, 16, 74, 80, silver);
    c.fill_ellipse({ 60, 12, 86, 18 }, gold);
    // Two toms.
    for (int left : { 20, 46 }) {
        c.fill_rect({ left, 32, left + 20, 46 }, RGB(196, 40, 40));
        c.fill_ellipse({ left, 28, left + 20, 36 }, silver);
    }
    // The bass drum, its front head facing out.
    c.fill_ellipse({ 22, 42, 64, 84 }, RGB(196, 40, 40));
    c.fill_ellipse({ 26, 46, 60, 80 }, RGB(236, 236, 236));
    c.fill_ellipse({ 36, 56, 50, 70 }, RGB(196, 40, 40));
    // Sticks.
    stroke(c, 30, 8, 44, 26, 2, RGB(230, 200, 150));
    stroke(c, 56, 8, 42, 26, 2, RGB(230, 200, 150));
}

void draw_violin(BitmapCanvas& c)
{
    constexpr COLORREF wood = RGB(176, 92, 36);
    c.fill_ellipse({ 28, 30, 58, 56 }, wood);
    c.fill_ellipse({ 24, 48, 62, 84 }, wood);
    c.fill_rect({ 32, 46, 54, 60 }, wood);
    // The waist's two cuts.
    c.fill_ellipse({ 22, 48, 32, 60 }, tile_colour);
    c.fill_ellipse({ 54, 48, 64, 60 }, tile_colour);
    // Neck, scroll and pegs.
    c.fill_rect({ 40, 8, 46, 40 }, RGB(40, 24, 16));
    c.fill_ellipse({ 38, 2, 48, 12 }, wood);
    c.line(34, 8, 52, 8, RGB(40, 24, 16));
    // F-holes, bridge, tailpiece and strings.
    c.line(33, 56, 35, 66, RGB(40, 24, 16));
    c.line(53, 56, 51, 66, RGB(40, 24, 16));
    c.fill_rect({ 36, 66, 50, 68 }, RGB(236, 220, 180));
    c.fill_rect({ 40, 72, 46, 82 }, RGB(40, 24, 16));
    // The strings are drawn after the bridge and tailpiece, so they lie over them. The bow is
    // drawn after everything and crosses the whole instrument.
    for (int x : { 41, 43, 45 })
        c.line(x, 10, x, 74, RGB(236, 236, 236));
    // The bow across.
    stroke(c, 8, 80, 78, 14, 2, RGB(236, 220, 180));
    stroke(c, 12, 84, 80, 20, 1, RGB(120, 70, 40));
}

void draw_saxophone(BitmapCanvas& c)
{
    // Mouthpiece and neck, the body down to the bow, the bell rising.
    stroke(c, 26, 8, 36, 16, 3, RGB(40, 40, 40));
    // This body is steep and 9 wide, so stroke draws copies from x 32 to 40. The white keys at x
    // 34–41 sit over it.
    stroke(c, 36, 16, 38, 64, 9, gold);
    c.fill_ellipse({ 32, 56, 62, 80 }, gold);
    c.fill_ellipse({ 42, 60, 52, 70 }, darker(gold));
    stroke(c, 56, 66, 60, 34, 10, gold);
    c.fill_ellipse({ 48, 22, 74, 38 }, gold);
    c.fill_ellipse({ 52, 25, 70, 35 }, RGB(124, 84, 16));
    for (int y : { 26, 36, 46, 56 })
        c.fill_ellipse({ 34, y, 41, y + 7 }, Palette::white);
}

void draw_headphones(BitmapCanvas& c)
{
    // The band: an arch of a ring.
    c.fill_ellipse({ 14, 8, 72, 66 }, silver);
    // The inner disc turns the silver disc into a ring. The tile-coloured rectangle from y 38 down
    // erases the ring's lower half, which leaves the arch. The ear cups are drawn afterwards, over
    // the cut.
    c.fill_ellipse({ 20, 14, 66, 60 }, tile_colour);
    c.fill_rect({ 10, 38, 78, 86 }, tile_colour);
    for (int left : { 8, 62 }) {
        c.fill_round_rect({ left, 34, left + 16, 70 }, 6, RGB(60, 60, 72));
        c.fill_round_rect({ left + 3, 38, left + 13, 66 }, 4, orange);
    }
}

void add_tiles(kivo::ResourceTable& resources)
{
    struct Preset {
        const char16_t* name;
        void (*picture)(BitmapCanvas&);
    };
    // The order gives each preset's number, the same numbering WaveDriver.h lists for the driver
    // (0 NORMAL to 4 POP).
    const std::array<Preset, eq_preset_count> presets = { {
        { u"NORMAL", draw_disc_with_notes },
        { u"ROCK", draw_drum_kit },
        { u"CLASSIC", draw_violin },
        { u"JAZZ", draw_saxophone },
        { u"POP", draw_headphones },
    } };
    for (int preset = 0; preset < eq_preset_count; ++preset) {
        const Preset& tile = presets[static_cast<size_t>(preset)];
        for (bool selected : { false, true }) {
            // Each preset takes two IDs, plain then selected. For example, JAZZ (3) selected is
            // IDB_TILE_FIRST + 7.
            UINT id = IDB_TILE_FIRST + 2 * static_cast<UINT>(preset) + (selected ? 1 : 0);
            resources.add_bitmap(id, CSoundDlg::tile_width, CSoundDlg::tile_height, [=](BitmapCanvas& c) {
                // The panel colour shows in the rounded corners, since the tile stands on the
                // panel. The 3-pixel rim and the name turn orange when the tile is selected.
                c.fill(panel_colour);
                c.fill_round_rect({ 0, 0, CSoundDlg::tile_width, CSoundDlg::tile_height }, 8, selected ? orange : Palette::frame);
                c.fill_round_rect({ 3, 3, CSoundDlg::tile_width - 3, CSoundDlg::tile_height - 3 }, 6, tile_colour);
                tile.picture(c);
                c.label({ 0, 88, CSoundDlg::tile_width, 106 }, tile.name, selected ? orange : Palette::white, 13, true);
            });
        }
    }
}

// A button's two forms, normal then pressed (darker), on the colour it stands on.
template<typename Face>
void add_sound_button_pair(kivo::ResourceTable& resources, UINT id, int width, int height, COLORREF behind, Face face)
{
    // The pressed form takes id + 1. The background fill matches the surface the button stands on,
    // so its corners blend in.
    for (bool pressed : { false, true })
        resources.add_bitmap(id + (pressed ? 1 : 0), width, height, [=](BitmapCanvas& c) {
            c.fill(behind);
            face(c, pressed);
        });
}

void add_sound_buttons(kivo::ResourceTable& resources)
{
    struct Surround {
        UINT id;
        const char16_t* text;
        COLORREF colour;
    };
    // Each of ON and OFF comes in an orange and a teal face, each face with its own normal and
    // pressed IDs.
    for (const Surround& button : { Surround { IDB_ON_ORANGE, u"ON", orange }, Surround { IDB_ON_TEAL, u"ON", teal },
             Surround { IDB_OFF_ORANGE, u"OFF", orange }, Surround { IDB_OFF_TEAL, u"OFF", teal } }) {
        add_sound_button_pair(resources, button.id, 56, 56, strip_colour, [button](BitmapCanvas& c, bool pressed) {
            COLORREF face = pressed ? darker(button.colour) : button.colour;
            c.fill_ellipse({ 1, 1, 55, 55 }, Palette::frame);
            c.fill_ellipse({ 3, 3, 53, 53 }, face);
            c.label({ 0, 0, 56, 56 }, button.text, Palette::white, 18, true);
        });
    }
    // "OK" stands above the strip, at (397, 20), so its corners take dialog_colour. Its tick is
    // two strokes meeting at (28, 28).
    add_sound_button_pair(resources, IDB_SOUND_OK, 63, 39, dialog_colour, [](BitmapCanvas& c, bool pressed) {
        c.fill_round_rect({ 0, 0, 63, 39 }, 8, pressed ? orange : Palette::frame);
        c.fill_round_rect({ 2, 2, 61, 37 }, 7, pressed ? RGB(120, 80, 16) : Palette::panel_light);
        stroke(c, 20, 19, 28, 28, 4, Palette::white);
        stroke(c, 28, 28, 44, 10, 4, Palette::white);
    });
    // The two diagonals of the "X" cross at (26, 25), the middle of its 53×51 face.
    add_sound_button_pair(resources, IDB_SOUND_X, 53, 51, strip_colour, [](BitmapCanvas& c, bool pressed) {
        c.fill_round_rect({ 0, 0, 53, 51 }, 8, pressed ? orange : Palette::frame);
        c.fill_round_rect({ 2, 2, 51, 49 }, 7, pressed ? RGB(120, 80, 16) : Palette::panel_light);
        stroke(c, 15, 14, 37, 36, 3, Palette::white);
        stroke(c, 37, 14, 15, 36, 3, Palette::white);
    });
}

kivo::DialogControl sound_button_control(UINT id, int x, int y, int width, int height)
{
    // Turns an x, y, width and height into a left, top, right, bottom rectangle. BS_OWNERDRAW with
    // empty text leaves the whole face for the dialog to draw.
    return { static_cast<int>(id), u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, { x, y, x + width, y + height }, 0 };
}

} // namespace

void add_sound_pictures(HINSTANCE module)
{
    auto& resources = kivo::module_resources(module);
    // The background is the same 480×272 as the template's rectangle below.
    resources.add_bitmap(IDB_SOUND_BACKGROUND, 480, 272, draw_sound_background);
    add_tiles(resources);
    add_sound_buttons(resources);
    // The tiles are painted by the dialog; its four buttons are windows.
    kivo::dialog_templates().add(module,
        { IDD_SOUND, WS_POPUP, 0, { 0, 0, 480, 272 }, u"",
            { sound_button_control(IDC_SURROUND_ON, 138, 205, 56, 56), sound_button_control(IDC_SURROUND_OFF, 285, 205, 56, 56),
                sound_button_control(IDC_OK, 397, 20, 63, 39), sound_button_control(IDC_CLOSE_X, 418, 205, 53, 51) },
            true });
}
