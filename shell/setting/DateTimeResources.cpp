/*
 * Builds the date and time page's resources in code. The background, the field and frame pictures
 * and the four stepping buttons are added as drawing callbacks to the module's resource table, and
 * the page's dialog template with its two owner-drawn buttons is added to the templates. The
 * background takes its layout from date_field_rects, so moving a field in the header moves its
 * name and separators with it.
 */
#include "shell/setting/DateTimeResources.h"

#include "platform/include/program_services.h"
#include "shell/setting/PagePictures.h"
#include "shell/setting/SettingResources.h"

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

constexpr COLORREF field_colour = RGB(14, 30, 40);
constexpr int frame_thickness = 2;

// The page: its title band, each row's name on its left, each field's name above it, and the
// separators between the fields: "/" between the parts of the date, ":" between those of the time.
void draw_background(BitmapCanvas& canvas)
{
    draw_page_background(canvas, u"日期與時間");
    // The names follow field order, year to second, one per entry of date_field_rects.
    const char16_t* names[date_field_count] = { u"年", u"月", u"日", u"時", u"分", u"秒" };
    for (int field = 0; field < date_field_count; ++field) {
        const RECT& box = date_field_rects[field];
        // Each name sits in a strip from 22 to 3 pixels above its field, widened by 8 on the left
        // and 12 on the right.
        canvas.label({ box.left - 8, box.top - 22, box.right + 12, box.top - 3 }, names[field], Palette::frame, 15);
    }
    for (int row = 0; row < 2; ++row) {
        // Row 0 uses fields 0 to 2 and row 1 uses fields 3 to 5; for example, the time row's label
        // starts at field 3's top, 173.
        const RECT& first = date_field_rects[row * 3];
        canvas.label({ 4, first.top, first.left - 6, first.top + date_field_picture_height }, row == 0 ? u"日期" : u"時間", Palette::white, 17, true);
        for (int gap = 0; gap < 2; ++gap) {
            const RECT& left = date_field_rects[row * 3 + gap];
            const RECT& right = date_field_rects[row * 3 + gap + 1];
            // A separator fills the gap from the end of the left field's picture to the start of
            // the right field; on the date row, for example, from 87 + 64 = 151 to 177.
            canvas.label({ left.left + date_field_picture_width, left.top, right.left, left.top + date_field_picture_height }, row == 0 ? u"/" : u":", Palette::white, 24, true);
        }
    }
}

// A field's frame: a rim round the field, its inside left to the field.
void draw_field_frame(BitmapCanvas& canvas, COLORREF rim)
{
    // Filling with the transparent key first means only the 2-pixel rim covers the field when the
    // frame is drawn transparently.
    canvas.fill(BitmapCanvas::transparent_key);
    canvas.frame_rect(canvas.bounds(), rim, frame_thickness);
}

// A stepping button: the face of the page's buttons with an arrow pointing up or down.
void draw_step(BitmapCanvas& canvas, Direction direction, bool pressed)
{
    draw_button_face(canvas, pressed, 6);
    canvas.arrow({ 9, 11, 33, 31 }, direction, pressed ? Palette::white : Palette::highlight);
}

} // namespace

void add_date_time_resources(HINSTANCE module)
{
    auto& resources = kivo::module_resources(module);
    // The background covers the whole 480 by 272 page.
    resources.add_bitmap(IDB_DATE_BACKGROUND, 480, 272, draw_background);
    resources.add_bitmap(IDB_DATE_FIELD, date_field_picture_width, date_field_picture_height, [](BitmapCanvas& canvas) {
        canvas.fill(field_colour);
    });
    resources.add_bitmap(IDB_DATE_FRAME_SELECTED, date_field_picture_width, date_field_picture_height,
        [](BitmapCanvas& canvas) { draw_field_frame(canvas, Palette::highlight); });
    resources.add_bitmap(IDB_DATE_FRAME, date_field_picture_width, date_field_picture_height,
        [](BitmapCanvas& canvas) { draw_field_frame(canvas, Palette::frame); });
    struct Step {
        UINT picture;
        Direction direction;
        bool pressed;
    };
    // Two pictures for each direction: up and pressed.
    for (Step step : { Step { IDB_STEP_UP, Direction::Up, false }, Step { IDB_STEP_UP_PRESSED, Direction::Up, true },
             Step { IDB_STEP_DOWN, Direction::Down, false }, Step { IDB_STEP_DOWN_PRESSED, Direction::Down, true } }) {
        resources.add_bitmap(step.picture, step_button_size, step_button_size,
            [step](BitmapCanvas& canvas) { draw_step(canvas, step.direction, step.pressed); });
    }

    // The two buttons stand at the confirm and back places, (405, 60) and (405, 215), each 68 by
    // 40.
    kivo::dialog_templates().add(module,
        { IDD_DATE_TIME, WS_POPUP, 0, { 0, 0, 480, 272 }, u"date and time",
            {
                { static_cast<int>(IDC_DATE_OK), u"BUTTON", u"ok", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, { 405, 60, 473, 100 }, 0 },
                { static_cast<int>(IDC_DATE_UNDO), u"BUTTON", u"undo", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, { 405, 215, 473, 255 }, 0 },
            },
            true });
}
