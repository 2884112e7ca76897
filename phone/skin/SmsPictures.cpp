// The pictures of the message list, the message view and the incoming-message popup, drawn by code.
// The list and the view share the phonebook's title band, list, column and page arrows; what is
// theirs alone is the envelope on the rows, the view's body with its text box and the arrows that
// step through the messages, and the popup.

#include "phone/skin/PhoneSkinDrawing.h"

namespace kivo {

namespace {

using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

// The sheet the message text is shown on; the view's skin gives its text box the same colour
// ("bg_color" of "st_SMSText"), so the sheet continues into the margin around the box.
constexpr COLORREF message_sheet = RGB(240, 244, 250);
// The popup's band is flat: its title, drawn only after a language change, fills its rectangle
// with this colour first (the skin's "BkColor" of "st_Title").
constexpr COLORREF popup_band = band_face;

// A closed envelope in the rectangle: its body in `ink`, the flap's edges in `face`.
void draw_envelope(BitmapCanvas& canvas, const RECT& rect, COLORREF ink, COLORREF face)
{
    canvas.fill_rect(rect, ink);
    int middle = (rect.left + rect.right) / 2;
    int fold = rect.top + (rect.bottom - rect.top) * 3 / 5;
    for (int shift : { 0, 1 }) {
        canvas.line(rect.left + 1, rect.top + 1 + shift, middle, fold + shift, face);
        canvas.line(rect.right - 2, rect.top + 1 + shift, middle, fold + shift, face);
    }
}

// A row of the list: for each state a frame of 320 by 40 with the envelope at its left; a disabled
// row is an empty slot of the list, without the envelope.
void draw_rows(BitmapCanvas& canvas)
{
    canvas.fill(skin_key);
    const COLORREF lines[] = { Palette::frame, Palette::frame, empty_row_line };
    const COLORREF faces[] = { row_face, Palette::highlight, well_face };
    for (int frame = 0; frame < 3; ++frame) {
        int left = frame * 320;
        canvas.fill_round_rect({ left, 0, left + 320, 40 }, 6, lines[frame]);
        canvas.fill_round_rect({ left + 1, 1, left + 319, 39 }, 5, faces[frame]);
        if (frame < 2)
            draw_envelope(canvas, { left + 10, 11, left + 38, 29 }, Palette::white, faces[frame]);
    }
}

// The view below the title: the panel of the party and the date, the framed sheet of the text box
// and, right of the sheet, the groove between the text's page buttons.
void draw_view(BitmapCanvas& canvas)
{
    canvas.fill(box_face);
    canvas.fill_round_rect({ 8, 6, 336, 66 }, 10, Palette::frame);
    canvas.fill_round_rect({ 10, 8, 334, 64 }, 9, call_info_face);
    canvas.fill_rect({ 8, 70, 404, 230 }, Palette::frame);
    canvas.fill_rect({ 9, 71, 403, 229 }, message_sheet);
    canvas.fill_round_rect({ 438, 114, 450, 186 }, 5, well_face);
}

// The popup: a box with round corners, the flat band with a white envelope at its left and a light
// line under it, and the panel of the sender and the date.
void draw_popup(BitmapCanvas& canvas)
{
    canvas.fill(skin_key);
    RECT all = canvas.bounds();
    canvas.fill_round_rect(all, 10, Palette::frame);
    canvas.fill_round_rect({ 2, 2, all.right - 2, all.bottom - 2 }, 9, popup_band);
    // The body below the band: square at the band, round at the box's bottom corners.
    canvas.fill_round_rect({ 2, 37, all.right - 2, all.bottom - 2 }, 9, box_face);
    canvas.fill_rect({ 2, 37, all.right - 2, all.bottom - 12 }, box_face);
    canvas.line(2, 36, all.right - 3, 36, Palette::frame);
    draw_envelope(canvas, { 12, 9, 40, 29 }, Palette::white, popup_band);
    canvas.fill_round_rect({ 10, 44, 350, 108 }, 10, Palette::frame);
    canvas.fill_round_rect({ 12, 46, 348, 106 }, 9, call_info_face);
}

} // namespace

std::vector<PhoneSkinPicture> sms_pictures()
{
    std::vector<PhoneSkinPicture> pictures;
    pictures.push_back({ u"SMS\\row.bmp", 960, 40,
        "a row of the message list in three frames of 320 by 40, a white envelope at the left of the blue "
        "(normal) and the orange (pressed) frame, the disabled frame an empty near-black slot; the number "
        "comes from the screen",
        draw_rows });
    pictures.push_back({ u"SMS\\view.bmp", 480, 232,
        "the message view below the title: a dark blue body with the panel (36, 76, 94) of the party and the "
        "date (8 to 336 across, 6 to 66 down), a light sheet (240, 244, 250) in a light frame under it (8 to "
        "404, 70 to 230) on which the text box lies, and a dark groove (438 to 450, 114 to 186) right of it "
        "between the buttons that page the text",
        draw_view });
    pictures.push_back({ u"SMS\\prevsms.bmp", 192, 36,
        "the message view's previous-message button in three frames of 64 by 36: a white arrow pointing left "
        "on blue (normal), on orange (pressed), a dim one on slate (disabled)",
        [](BitmapCanvas& canvas) { draw_arrow_frames(canvas, Direction::Left); } });
    pictures.push_back({ u"SMS\\nextsms.bmp", 192, 36,
        "the message view's next-message button in three frames of 64 by 36: a white arrow pointing right on "
        "blue (normal), on orange (pressed), a dim one on slate (disabled)",
        [](BitmapCanvas& canvas) { draw_arrow_frames(canvas, Direction::Right); } });
    pictures.push_back({ u"Mainskin\\insms.bmp", 360, 200,
        "the incoming-message popup: a dark blue box with round corners in a light frame, a flat blue band "
        "(40, 88, 144) 36 pixels high with a white envelope at its left and a light line under it, and the "
        "panel (36, 76, 94) of the sender and the date (10 to 350 across, 44 to 108 down)",
        draw_popup });
    pictures.push_back({ u"Mainskin\\smsread.bmp", 330, 40,
        "the popup's read button in three frames of 110 by 40: green (normal), orange (pressed), slate "
        "(disabled); the caption comes from the skin",
        [](BitmapCanvas& canvas) { draw_frames(canvas, { Palette::ok, Palette::highlight, disabled_face }, 8); } });
    return pictures;
}

} // namespace kivo
