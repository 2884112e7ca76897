/*
 * Draws the settings program's main page and builds its dialog, putting both into the module's
 * resources. The main_buttons table drives everything: for each row, add_main_page_resources draws
 * an up and a down picture and places an owner-drawn button of the same size at the row's x. Each
 * picture is the shared button face, then the row's symbol function, then the row's name. The
 * program's icon and the page background come from the same gear and title-band helpers the other
 * pages use. A hidden push button for the display-mode command is added after the five visible
 * ones.
 */
#include "shell/setting/MainPageResources.h"

#include "platform/include/program_services.h"
#include "shell/setting/CSettingMainDlg.h"
#include "shell/setting/PagePictures.h"
#include "shell/setting/SettingResources.h"

#include <cmath>
#include <numbers>

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

// Where a button's symbol and its name go on its 88 by 130 picture.
constexpr RECT button_symbol_box { 14, 16, 74, 76 };
// The name band spans the picture's width less 2 pixels on each side, from y 86 to 116, below the
// symbol box, which ends at y 76.
constexpr RECT name_box { 2, 86, main_button_width - 2, 116 };

// A clock: its face, twelve o'clock and three o'clock marks, and two hands.
void draw_clock(BitmapCanvas& canvas, COLORREF face)
{
    canvas.fill_ellipse(button_symbol_box, Palette::white);
    // This disc sits 4 pixels inside the white one, leaving a 4-pixel white rim. Its colour is the
    // button's own face colour, passed in by draw_button, so it follows the pressed state.
    canvas.fill_ellipse({ button_symbol_box.left + 4, button_symbol_box.top + 4, button_symbol_box.right - 4, button_symbol_box.bottom - 4 }, face);
    // The marks stand around the box centre (44, 46): each is a 2 by 6 or 6 by 2 bar at the top,
    // right, bottom and left of the face.
    canvas.fill_rect({ 43, 21, 45, 27 }, Palette::white);
    canvas.fill_rect({ 63, 45, 69, 47 }, Palette::white);
    canvas.fill_rect({ 43, 65, 45, 71 }, Palette::white);
    canvas.fill_rect({ 19, 45, 25, 47 }, Palette::white);
    // One hand runs straight up from the centre to y 28, the other thickly toward (57, 53), lower
    // right. The small white disc drawn last covers the point where they meet.
    canvas.fill_rect({ 43, 28, 46, 47 }, Palette::highlight);
    draw_thick_line(canvas, 44, 46, 57, 53, Palette::highlight);
    canvas.fill_ellipse({ 41, 43, 48, 50 }, Palette::white);
}

// The sun of the screen's brightness: a disc with eight rays.
void draw_sun(BitmapCanvas& canvas, COLORREF)
{
    // Ray i lies at i times 45 degrees and runs from radius 21 to 28 around (46, 46). For example,
    // i = 0 gives (67, 46) to (74, 46), and i = 2 gives (46, 67) to (46, 74).
    constexpr double centre = 46;
    for (int i = 0; i < 8; ++i) {
        double angle = i * std::numbers::pi / 4;
        // The lambda takes cos or sin as a function pointer, so one helper yields both x and y.
        // lround snaps each result to the nearest pixel.
        auto at = [&](double radius, double (*along)(double)) {
            return static_cast<int>(std::lround(centre + radius * along(angle)));
        };
        draw_thick_line(canvas, at(21, std::cos), at(21, std::sin), at(28, std::cos), at(28, std::sin), Palette::highlight);
    }
    // The disc has a radius of about 14.5, so a gap is left between it and the rays, which begin
    // at radius 21.
    canvas.fill_ellipse({ 32, 32, 61, 61 }, Palette::highlight);
}

// A memory card: its outline with the cut corner and its contacts.
void draw_card_symbol(BitmapCanvas& canvas, COLORREF face)
{
    canvas.fill_round_rect({ 26, 16, 62, 76 }, 4, Palette::white);
    // Each line paints face colour from (50 + row, 16) to (63, 28 - row). Row 0 runs from (50, 16)
    // to (63, 28), and row 11 from (61, 16) to (63, 17). Together they erase the triangle that
    // forms the cut corner.
    for (int row = 0; row < 12; ++row)
        canvas.line(50 + row, 16, 63, 16 + 12 - row, face);
    // The four contacts are 3 pixels wide at a 5-pixel pitch, at x 30, 35, 40 and 45, from y 20 to
    // 30.
    for (int contact = 0; contact < 4; ++contact)
        canvas.fill_rect({ 30 + contact * 5, 20, 33 + contact * 5, 30 }, Palette::highlight);
    // These stripes are cut back into the card in the face colour.
    canvas.fill_rect({ 30, 48, 58, 50 }, face);
    canvas.fill_rect({ 30, 56, 52, 58 }, face);
}

// The system's gear.
void draw_system(BitmapCanvas& canvas, COLORREF face)
{
    // The hub takes the face colour, so it reads as a hole through the gear.
    draw_gear(canvas, button_symbol_box, Palette::white, face);
}

// An open door with an arrow going out through it.
void draw_exit(BitmapCanvas& canvas, COLORREF)
{
    canvas.frame_rect({ 18, 16, 50, 76 }, Palette::white, 3);
    canvas.fill_ellipse({ 40, 44, 46, 50 }, Palette::white);
    // This bar crosses the door's right side at x 50, and the arrowhead from x 58 points right, so
    // the arrow leaves through the door.
    canvas.fill_rect({ 34, 42, 60, 52 }, Palette::highlight);
    canvas.arrow({ 58, 34, 76, 60 }, Direction::Right, Palette::highlight);
}

void draw_button(BitmapCanvas& canvas, const MainButton& button, bool pressed)
{
    // A radius of 12 rounds the corners more than the page buttons' default of 8.
    draw_button_face(canvas, pressed, 12);
    // The face colour is passed on so that any parts a symbol cuts out match the pressed or
    // unpressed face.
    button.draw_symbol(canvas, button_face_colour(pressed));
    canvas.label(name_box, button.name, Palette::white, 17, true);
}

} // namespace

// The row order is the controls' order and runs left to right: x 10, 103, 196, 289 and 382. That
// is a 93-pixel pitch, an 88-pixel button plus a 5-pixel gap, ending at x 470.
const MainButton main_buttons[main_button_count] = {
    { IDC_TIME, u"time", 132, 131, 10, u"日期/時間", draw_clock, &CSettingMainDlg::OnTime },
    { IDC_SCREEN, u"Screen", 143, 134, 103, u"螢幕", draw_sun, &CSettingMainDlg::OnScreen },
    { IDC_FORMAT, u"Format", 135, 136, 196, u"格式化", draw_card_symbol, &CSettingMainDlg::OnFormat },
    { IDC_SYSTEM, u"sys", 137, 138, 289, u"系統", draw_system, &CSettingMainDlg::OnSystem },
    { IDC_EXIT, u"exit", 139, 133, 382, u"離開", draw_exit, &CSettingMainDlg::OnExit },
};

void add_main_page_resources(HINSTANCE module)
{
    auto& resources = kivo::module_resources(module);
    resources.add_bitmap(IDB_MAIN_BACKGROUND, 480, 272, [](BitmapCanvas& canvas) {
        draw_page_background(canvas, u"設定");
        // The prompt sits at y 58 to 84, between the title band and its line (ending at y 52) and
        // the buttons at y 90.
        canvas.label({ 0, 58, 480, 84 }, u"請選擇要設定的項目", Palette::frame, 17);
    });
    for (const MainButton& button : main_buttons) {
        for (bool pressed : { false, true }) {
            // Capturing the button by reference is sound because it points into the static
            // main_buttons array, which outlives any later drawing.
            resources.add_bitmap(pressed ? button.down : button.up, main_button_width, main_button_height,
                [&button, pressed](BitmapCanvas& canvas) { draw_button(canvas, button, pressed); });
        }
    }
    // The icon is a rounded tile in the page background colour with the gear inset by 3 pixels.
    // The gear's hub takes that same colour.
    resources.add_icon(IDI_SETTING, 32, 32, [](BitmapCanvas& canvas) {
        canvas.fill_round_rect({ 0, 0, 32, 32 }, 6, setting_background);
        draw_gear(canvas, { 3, 3, 29, 29 }, Palette::white, setting_background);
    });

    std::vector<kivo::DialogControl> controls;
    for (const MainButton& button : main_buttons) {
        // Each control's rectangle matches its pictures, 88 by 130. BS_OWNERDRAW means the dialog
        // paints the pictures itself.
        controls.push_back({ static_cast<int>(button.id), u"BUTTON", button.text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
            { button.x, main_button_y, button.x + main_button_width, main_button_y + main_button_height }, 0 });
    }
    // The display-mode page is reached only by this control's command: it is never shown.
    controls.push_back({ static_cast<int>(IDC_DISPLAY_MODE), u"BUTTON", u"PIP", WS_CHILD | BS_PUSHBUTTON, { 10, 230, 98, 262 }, 0 });
    kivo::dialog_templates().add(module, { IDD_SETTING_MAIN, WS_POPUP, 0, { 0, 0, 480, 272 }, u"setting", controls, true });
}
