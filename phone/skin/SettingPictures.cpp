// The pictures of the settings screen and its option pages, drawn by code. The settings screen's
// buttons carry their signs at their left, in their frames; the option pages show one switch a
// row, whose frames for off and on differ by the switch at the row's right.

#include "phone/skin/PhoneSkinDrawing.h"

namespace kivo {

namespace {

using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

// The settings screen's signs are smaller than the lists' buttons'.
constexpr int setting_sign_size = 20;
// The switch at the right of an option's row, and its track's colour when off.
constexpr int switch_width = 60;
constexpr int switch_height = 24;
constexpr int switch_margin = 16;
constexpr COLORREF switch_off_track = RGB(96, 104, 116);

// A mobile phone standing upright, its top left corner at (x, y): 14 by 22, its screen in `face`.
void draw_mobile(BitmapCanvas& canvas, int x, int y, COLORREF ink, COLORREF face)
{
    canvas.fill_round_rect({ x, y, x + 14, y + 22 }, 3, ink);
    canvas.fill_rect({ x + 2, y + 3, x + 12, y + 15 }, face);
    canvas.fill_rect({ x + 5, y + 17, x + 9, y + 19 }, face);
}

// The Bluetooth rune in a box of 12 by 16, its top left corner at (x, y).
void draw_rune(BitmapCanvas& canvas, int x, int y, COLORREF ink)
{
    int middle = x + 5;
    canvas.line(middle, y, middle, y + 15, ink);
    canvas.line(middle, y, middle + 5, y + 4, ink);
    canvas.line(middle + 5, y + 4, middle - 4, y + 11, ink);
    canvas.line(middle, y + 15, middle + 5, y + 11, ink);
    canvas.line(middle + 5, y + 11, middle - 4, y + 4, ink);
}

// The pair list: three rows, a dot and a line each.
void draw_list_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    auto [x, y] = sign_corner(frame, setting_sign_size);
    for (int top : { 2, 9, 16 }) {
        canvas.fill_rect({ x, y + top, x + 3, y + top + 3 }, frame.ink);
        canvas.fill_rect({ x + 6, y + top, x + 20, y + top + 3 }, frame.ink);
    }
}

// The search: a magnifying glass, its handle to the bottom right.
void draw_search_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    auto [x, y] = sign_corner(frame, setting_sign_size);
    canvas.fill_ellipse({ x, y, x + 15, y + 15 }, frame.ink);
    canvas.fill_ellipse({ x + 3, y + 3, x + 12, y + 12 }, frame.face);
    for (int shift : { -1, 0, 1 })
        canvas.line(x + 12 + shift, y + 12, x + 19 + shift, y + 19, frame.ink);
}

// The phonebook: an open book, its spine in the middle.
void draw_book_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    auto [x, y] = sign_corner(frame, setting_sign_size);
    canvas.fill_rect({ x, y + 2, x + 20, y + 18 }, frame.ink);
    canvas.fill_rect({ x + 9, y + 2, x + 11, y + 18 }, frame.face);
    for (int top : { 6, 10, 14 }) {
        canvas.line(x + 2, y + top, x + 7, y + top, frame.face);
        canvas.line(x + 13, y + top, x + 18, y + top, frame.face);
    }
}

// The messages: a closed envelope.
void draw_envelope_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    auto [x, y] = sign_corner(frame, setting_sign_size);
    canvas.fill_rect({ x, y + 4, x + 20, y + 17 }, frame.ink);
    for (int shift : { 0, 1 }) {
        canvas.line(x + 1, y + 5 + shift, x + 10, y + 12 + shift, frame.face);
        canvas.line(x + 18, y + 5 + shift, x + 10, y + 12 + shift, frame.face);
    }
}

// Hands-free: a headset, the band over the top, two ear cups and the microphone's arm.
void draw_headset_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    auto [x, y] = sign_corner(frame, setting_sign_size);
    canvas.fill_ellipse({ x + 1, y, x + 19, y + 18 }, frame.ink);
    canvas.fill_ellipse({ x + 4, y + 3, x + 16, y + 15 }, frame.face);
    canvas.fill_rect({ x + 1, y + 9, x + 19, y + 18 }, frame.face);
    canvas.fill_round_rect({ x, y + 8, x + 6, y + 17 }, 2, frame.ink);
    canvas.fill_round_rect({ x + 14, y + 8, x + 20, y + 17 }, 2, frame.ink);
    for (int shift : { 0, 1 })
        canvas.line(x + 3, y + 16 + shift, x + 10, y + 18 + shift, frame.ink);
}

// The connection: two links of a chain, apart with a gap at value 0, joined at value 1.
void draw_link_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    // Named variables, not a structured binding: the lambda below captures y.
    const POINT corner = sign_corner(frame, setting_sign_size);
    const int x = corner.x;
    const int y = corner.y;
    auto link = [&](int left, int right) {
        canvas.fill_round_rect({ left, y + 5, right, y + 15 }, 4, frame.ink);
        canvas.fill_round_rect({ left + 2, y + 7, right - 2, y + 13 }, 2, frame.face);
    };
    if (frame.value == 0) {
        link(x, x + 9);
        link(x + 11, x + 20);
        canvas.line(x + 10, y + 1, x + 10, y + 3, frame.ink);
        canvas.line(x + 10, y + 17, x + 10, y + 19, frame.ink);
    } else {
        link(x, x + 12);
        link(x + 8, x + 20);
        canvas.fill_rect({ x + 8, y + 5, x + 12, y + 7 }, frame.ink);
        canvas.fill_rect({ x + 8, y + 13, x + 12, y + 15 }, frame.ink);
    }
}

// Closing the program: the power sign, a ring open at the top with a bar through the gap.
void draw_power_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    auto [x, y] = sign_corner(frame, setting_sign_size);
    canvas.fill_ellipse({ x + 1, y + 1, x + 19, y + 19 }, frame.ink);
    canvas.fill_ellipse({ x + 4, y + 4, x + 16, y + 16 }, frame.face);
    canvas.fill_rect({ x + 7, y, x + 13, y + 8 }, frame.face);
    canvas.fill_rect({ x + 9, y, x + 11, y + 10 }, frame.ink);
}

// Going back: an arrow pointing left.
void draw_back_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    auto [x, y] = sign_corner(frame, setting_sign_size);
    canvas.arrow({ x, y + 2, x + 10, y + 18 }, Direction::Left, frame.ink);
    canvas.fill_rect({ x + 9, y + 7, x + 20, y + 13 }, frame.ink);
}

// A row of an option page: for each value the frames normal, pressed (orange) and disabled
// (slate), with the switch at the right: off, a grey track with the knob at its left; on, a green
// track with the knob at its right.
void draw_switch_rows(BitmapCanvas& canvas)
{
    draw_sign_frames(canvas, { row_face, row_face }, 8, [](BitmapCanvas& canvas, const SignFrame& frame) {
        bool on = frame.value == 1;
        bool disabled = frame.face == disabled_face;
        int right = frame.rect.right - switch_margin;
        int top = (frame.rect.bottom - frame.rect.top - switch_height) / 2;
        RECT track { right - switch_width, top, right, top + switch_height };
        COLORREF track_colour = disabled ? disabled_face : (on ? Palette::ok : switch_off_track);
        canvas.fill_round_rect(track, switch_height / 2, Palette::frame);
        canvas.fill_round_rect({ track.left + 1, track.top + 1, track.right - 1, track.bottom - 1 }, switch_height / 2 - 1, track_colour);
        int knob_left = on ? track.right - switch_height + 2 : track.left + 2;
        canvas.fill_ellipse({ knob_left, track.top + 2, knob_left + switch_height - 4, track.bottom - 2 }, frame.ink);
    });
}

// A panel of the phone's name in the light frame, on the dark body around it.
void draw_phone_panel(BitmapCanvas& canvas, const RECT& panel)
{
    canvas.fill_round_rect(panel, 10, Palette::frame);
    canvas.fill_round_rect({ panel.left + 2, panel.top + 2, panel.right - 2, panel.bottom - 2 }, 9, call_info_face);
}

} // namespace

std::vector<PhoneSkinPicture> setting_pictures()
{
    std::vector<PhoneSkinPicture> pictures;
    pictures.push_back({ u"Mainskin\\settingbody.bmp", 480, 232,
        "the settings screen below the title: a dark blue body, with a near-black recess behind the three rows of "
        "buttons (4 to 476 across, 60 to 230 down)",
        [](BitmapCanvas& canvas) {
            canvas.fill(box_face);
            canvas.fill_round_rect({ 4, 60, 476, 230 }, 8, well_face);
        } });
    pictures.push_back({ u"Mainskin\\settingstatus.bmp", 464, 52,
        "the settings screen's status panel (36, 76, 94) in a light frame: a white mobile phone at the left of "
        "the phone's name, and the Bluetooth rune under it at the left of the version",
        [](BitmapCanvas& canvas) {
            canvas.fill(box_face);
            draw_phone_panel(canvas, canvas.bounds());
            draw_mobile(canvas, 16, 4, Palette::white, call_info_face);
            draw_rune(canvas, 17, 31, Palette::white);
        } });
    struct SignedButton {
        const char16_t* path;
        int width;
        std::vector<COLORREF> faces;
        const char* what;
        void (*sign)(BitmapCanvas&, const SignFrame&);
    };
    const SignedButton buttons[] = {
        { u"Mainskin\\setpairlist.bmp", 444, { Palette::panel_light },
            "the settings screen's pair-list button in three frames of 148 by 50, a list of three rows at the left: "
            "white on blue (normal), on orange (pressed), dim on slate (disabled)",
            draw_list_sign },
        { u"Mainskin\\setsearch.bmp", 444, { Palette::panel_light },
            "the settings screen's search button in three frames of 148 by 50, a magnifying glass at the left: "
            "white on blue (normal), on orange (pressed), dim on slate (disabled)",
            draw_search_sign },
        { u"Mainskin\\setconnect.bmp", 888, { box_face, Palette::ok },
            "the settings screen's connection toggle in six frames of 148 by 50, two links of a chain at the left: "
            "off, the links apart on dark blue; on, the links joined on green; each normal, pressed (orange) and "
            "disabled (slate, the links dim)",
            draw_link_sign },
        { u"Mainskin\\setphonebook.bmp", 444, { Palette::panel_light },
            "the settings screen's button of the phonebook's options in three frames of 148 by 50, an open book at "
            "the left: white on blue (normal), on orange (pressed), dim on slate (disabled)",
            draw_book_sign },
        { u"Mainskin\\setsms.bmp", 444, { Palette::panel_light },
            "the settings screen's button of the messages' options in three frames of 148 by 50, an envelope at the "
            "left: white on blue (normal), on orange (pressed), dim on slate (disabled)",
            draw_envelope_sign },
        { u"Mainskin\\sethf.bmp", 444, { Palette::panel_light },
            "the settings screen's button of the hands-free options in three frames of 148 by 50, a headset at the "
            "left: white on blue (normal), on orange (pressed), dim on slate (disabled)",
            draw_headset_sign },
        { u"Mainskin\\setquit.bmp", 681, { Palette::warning },
            "the settings screen's button that closes the program in three frames of 227 by 50, the power sign at "
            "the left: white on red (normal), on orange (pressed), dim on slate (disabled)",
            draw_power_sign },
        { u"Mainskin\\setback.bmp", 681, { Palette::panel_light },
            "the settings screen's button back to the panel in three frames of 227 by 50, an arrow pointing left at "
            "the left: white on blue (normal), on orange (pressed), dim on slate (disabled)",
            draw_back_sign },
    };
    for (const SignedButton& button : buttons) {
        auto faces = button.faces;
        auto sign = button.sign;
        pictures.push_back({ button.path, button.width, 50, button.what,
            [faces, sign](BitmapCanvas& canvas) { draw_sign_frames(canvas, faces, 8, sign); } });
    }
    pictures.push_back({ u"Mainskin\\setpage.bmp", 480, 272,
        "an option page: the title band (a blue gradient with a light line under it), a dark blue body and the "
        "panel (36, 76, 94) of the phone's name under the band (8 to 472 across, 46 to 84 down) with a white "
        "mobile phone at its left",
        [](BitmapCanvas& canvas) {
            canvas.fill(box_face);
            canvas.vertical_gradient({ 0, 0, 480, 40 }, band_face, box_face);
            canvas.line(0, 39, 479, 39, Palette::frame);
            draw_phone_panel(canvas, { 8, 46, 472, 84 });
            draw_mobile(canvas, 20, 54, Palette::white, call_info_face);
        } });
    pictures.push_back({ u"Mainskin\\switch.bmp", 2784, 52,
        "an option's row in six frames of 464 by 52, the switch at its right: off, a grey track with a white knob "
        "at its left; on, a green track with the knob at its right; each on blue (normal), orange (pressed) and "
        "slate (disabled, the track slate and the knob dim); the option's name comes from the skin",
        draw_switch_rows });
    return pictures;
}

} // namespace kivo
