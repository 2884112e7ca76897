// The pictures of the device manager, the pair list and the progress dialog, drawn by code.

#include "phone/skin/PhoneSkinDrawing.h"

namespace kivo {

namespace {

using Palette = BitmapCanvas::Palette;

// The progress dialog's band under the status line; the dialog fills the line with this colour
// (its skin's "brush") before drawing a new text on it.
constexpr COLORREF progress_band = band_face;

} // namespace

// The frame width is the canvas width divided by six; for row.bmp that is 2040 / 6 = 340. Looks 0
// to 2 are value 0, and looks 3 to 5 are value 1.
void draw_selectable_rows(BitmapCanvas& canvas)
{
    struct Look {
        COLORREF line;
        int thickness;
        COLORREF face;
    };
    const Look looks[] = {
        { Palette::frame, 1, row_face },
        { Palette::frame, 1, Palette::highlight },
        { empty_row_line, 1, well_face },
        { Palette::highlight, 2, Palette::panel_light },
        { Palette::frame, 1, Palette::highlight },
        { empty_row_line, 1, well_face },
    };
    // Filling with the key colour first keeps the rounded corners transparent. Any pixels left
    // over from the integer division, at the right edge, stay key-coloured too.
    canvas.fill(skin_key);
    int width = canvas.width() / 6;
    int left = 0;
    for (auto& look : looks) {
        int inset = look.thickness;
        canvas.fill_round_rect({ left, 0, left + width, canvas.height() }, 6, look.line);
        canvas.fill_round_rect({ left + inset, inset, left + width - inset, canvas.height() - inset }, 6 - inset, look.face);
        left += width;
    }
}

// paint is captured by value, so the returned painter can run after this call has returned.
std::function<void(BitmapCanvas&)> row_icon(std::function<void(BitmapCanvas&)> paint)
{
    return [paint](BitmapCanvas& canvas) {
        canvas.fill(skin_key);
        paint(canvas);
    };
}

void draw_arrow_frames(BitmapCanvas& canvas, BitmapCanvas::Direction direction)
{
    // The three faces are laid down first, then the arrows go on top of them.
    draw_frames(canvas, { band_face, Palette::highlight, disabled_face }, 8);
    // For the phone manager's 288 pixel strip, each frame is 96 wide and its middle is at 48. For
    // the phonebook's 192 pixel strip, the frames are 64 wide with the middle at 32.
    int width = canvas.width() / 3;
    int middle = width / 2;
    for (int frame = 0; frame < 3; ++frame) {
        int x = frame * width + middle;
        // Each arrow is 24 wide and keeps 8 pixels clear at the top and bottom: 20 high on a 36
        // pixel frame. Only frame 2, the disabled one, gets dim_sign.
        canvas.arrow({ x - 12, 8, x + 12, canvas.height() - 8 }, direction, frame == 2 ? dim_sign : Palette::white);
    }
}

std::vector<PhoneSkinPicture> phone_manager_pictures()
{
    std::vector<PhoneSkinPicture> pictures;
    // The frame colour fills the whole box, then the body is inset by one pixel, leaving a frame 1
    // pixel wide. The band is drawn over the body's top rows, and the line is drawn at y 37 on the
    // band's lower edge.
    pictures.push_back({ u"PhoneManager\\progress.bmp", 447, 100,
        "the progress dialog's box: dark blue in a light frame, with a flat blue band (40, 88, 144) under the "
        "status line at the top and a light line under the band",
        [](BitmapCanvas& canvas) {
            canvas.fill(Palette::frame);
            canvas.fill_rect({ 1, 1, 446, 99 }, box_face);
            canvas.fill_rect({ 1, 1, 446, 37 }, progress_band);
            canvas.line(1, 37, 445, 37, Palette::frame);
        } });
    // A frame one pixel wide around a 410 by 20 well leaves an inside of 408 by 18, the size of
    // progressbar.bmp.
    pictures.push_back({ u"PhoneManager\\progressbk.bmp", 410, 20,
        "the progress bar's well: near-black blue in a light frame one pixel wide",
        [](BitmapCanvas& canvas) {
            canvas.fill(Palette::frame);
            canvas.fill_rect({ 1, 1, 409, 19 }, well_face);
        } });
    // The gradient covers the whole canvas, from light at the top to darker at the bottom.
    pictures.push_back({ u"PhoneManager\\progressbar.bmp", 408, 18,
        "the progress bar's filling: a light blue gradient, lightest at the top",
        [](BitmapCanvas& canvas) { canvas.vertical_gradient(canvas.bounds(), RGB(136, 200, 248), RGB(40, 120, 200)); } });
    // The width 261 is three frames of 87.
    pictures.push_back({ u"PhoneManager\\cancel.bmp", 261, 27,
        "the progress dialog's cancel button in three frames of 87 by 27: normal (blue), pressed (orange), "
        "disabled (grey), on the box's dark blue; the caption comes from the skin",
        [](BitmapCanvas& canvas) {
            // The button is a window of its own: its corners show the box's colour rather than the key.
            canvas.fill(box_face);
            // faces is indexed by frame: 0 normal, 1 pressed, 2 disabled.
            const COLORREF faces[] = { Palette::panel_light, Palette::highlight, Palette::grey };
            for (int frame = 0; frame < 3; ++frame) {
                int left = frame * 87;
                canvas.fill_round_rect({ left, 0, left + 87, 27 }, 6, Palette::frame);
                canvas.fill_round_rect({ left + 1, 1, left + 86, 26 }, 5, faces[frame]);
            }
        } });
    // This is the same painter as the phonebook's title band; only the path differs.
    pictures.push_back({ u"PhoneManager\\title.bmp", 480, 40,
        "the title band of the device manager and the pair list: a blue gradient with a light line under it "
        "(the close cross is a button of its own)",
        draw_title_band });
    // This is the same recess pattern as the phonebook list, widened to 360 to hold the 340 pixel
    // rows.
    pictures.push_back({ u"PhoneManager\\list.bmp", 360, 232,
        "the list of the device manager and the pair list below the title: a dark blue body with a "
        "near-black recess in a blue line (4 to 356 across, 2 to 230 down) behind the five rows",
        [](BitmapCanvas& canvas) {
            canvas.fill(box_face);
            canvas.fill_round_rect({ 4, 2, 356, 230 }, 8, Palette::panel_light);
            canvas.fill_round_rect({ 5, 3, 355, 229 }, 7, well_face);
        } });
    // The recess leaves a margin of 4 pixels on each side of the 120 pixel column.
    pictures.push_back({ u"PhoneManager\\side.bmp", 120, 232,
        "the column right of the list: dark blue with the page counter's near-black recess (4 to 116 across, "
        "42 to 66 down) between the page buttons",
        [](BitmapCanvas& canvas) {
            canvas.fill(box_face);
            canvas.fill_round_rect({ 4, 42, 116, 66 }, 6, well_face);
        } });
    // draw_selectable_rows splits the width by six: 2040 / 6 = 340 per frame.
    pictures.push_back({ u"PhoneManager\\row.bmp", 2040, 40,
        "a row of the device lists in six frames of 340 by 40: value 0 blue (normal), orange (pressed), an "
        "empty near-black slot (disabled); value 1, the selected row, light blue in an orange frame (normal), "
        "orange (pressed), an empty slot (disabled); the name comes from the screen",
        draw_selectable_rows });
    // 288 / 3 gives frames of 96. The arrows are the same size as the phonebook's but sit in wider
    // frames.
    pictures.push_back({ u"PhoneManager\\pageup.bmp", 288, 36,
        "the previous-page button in three frames of 96 by 36: a white arrow pointing up on blue (normal), "
        "on orange (pressed), a dim one on slate (disabled)",
        [](BitmapCanvas& canvas) { draw_arrow_frames(canvas, BitmapCanvas::Direction::Up); } });
    pictures.push_back({ u"PhoneManager\\pagedn.bmp", 288, 36,
        "the next-page button in three frames of 96 by 36: a white arrow pointing down on blue (normal), on "
        "orange (pressed), a dim one on slate (disabled)",
        [](BitmapCanvas& canvas) { draw_arrow_frames(canvas, BitmapCanvas::Direction::Down); } });
    // These frames carry no sign; only the face colours differ between the three buttons that
    // follow.
    pictures.push_back({ u"PhoneManager\\search.bmp", 288, 36,
        "the search button in three frames of 96 by 36: light blue (normal), orange (pressed), slate "
        "(disabled); the caption comes from the skin",
        [](BitmapCanvas& canvas) { draw_frames(canvas, { Palette::panel_light, Palette::highlight, disabled_face }, 8); } });
    pictures.push_back({ u"PhoneManager\\delete.bmp", 288, 36,
        "the pair list's delete button in three frames of 96 by 36: red (normal), orange (pressed), slate "
        "(disabled); the caption comes from the skin",
        [](BitmapCanvas& canvas) { draw_frames(canvas, { Palette::warning, Palette::highlight, disabled_face }, 8); } });
    pictures.push_back({ u"PhoneManager\\connect.bmp", 288, 36,
        "the pair list's connect button in three frames of 96 by 36: green (normal), orange (pressed), slate "
        "(disabled); the caption comes from the skin",
        [](BitmapCanvas& canvas) { draw_frames(canvas, { Palette::ok, Palette::highlight, disabled_face }, 8); } });
    // The entries are returned in the order they were pushed.
    return pictures;
}

} // namespace kivo
