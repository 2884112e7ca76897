/*
 * Draws the photo viewer's browser and information-screen pictures in code and registers them,
 * with the two dialog templates, under the module's resource handle. add_glimmo_resources is the
 * one entry point: it returns at once when the browser template is already in the module's
 * template table, and otherwise adds the background, cell pictures, button faces, battery
 * pictures, information pictures and icon, then the templates last. Each button gets a normal and
 * a pressed picture from one template that draws the same rounded face in two colours and then a
 * symbol lambda. All positions are fixed for a 480 x 272 screen, and the cell and button layouts
 * must stay inside the bands the background draws.
 */
#include "media/photo/GlimmoResources.h"

#include "platform/include/program_services.h"
#include "support/BatteryPictures.h"

#include <vector>

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;
// The canvas's transparent_key. The frame pictures are filled with it everywhere except their
// border.
constexpr COLORREF key = BitmapCanvas::transparent_key;

// Also the backdrop of every browser button's face and of the information screen's exit, so the
// corners outside their rounded faces match the band.
constexpr COLORREF band_colour = RGB(20, 44, 54);
constexpr COLORREF cell_face = RGB(30, 64, 76);
constexpr COLORREF browser_button_face = RGB(44, 92, 108);
constexpr int frame_thickness = 2;

// Where the browser's cells lie: four columns and two rows.
RECT cell_rect(int cell)
{
    // Pitch of 115 x 79 for cells of 107 x 72 leaves gaps of 8 and 7 pixels. For example, cell 5
    // is column 1, row 1, giving 130, 124 to 237, 196. Cells 4 to 7 end at 196, above the line at
    // 208.
    LONG left = (cell % 4) * 115 + 15;
    LONG top = (cell / 4) * 79 + 45;
    return { left, top, left + cell_size.cx, top + cell_size.cy };
}

void draw_browser_background(BitmapCanvas& c)
{
    // Begins at start_colour, the colour the frame buffer holds before the browser first paints.
    c.vertical_gradient(c.bounds(), start_colour, RGB(24, 52, 62));
    // The band of the folder's name, the page and the battery, and the band of the buttons.
    c.fill_rect({ 0, 0, 480, 36 }, band_colour);
    // Two-pixel lines under the top band and over the button band; the cells lie between them,
    // from 45 to 196.
    c.fill_rect({ 0, 36, 480, 38 }, Palette::frame);
    c.fill_rect({ 0, 208, 480, 210 }, Palette::frame);
    c.fill_rect({ 0, 210, 480, 272 }, band_colour);
    // Each cell framed plainly, as a cell left by the selection is.
    for (int cell = 0; cell < 8; ++cell) {
        RECT r = cell_rect(cell);
        c.fill_rect(r, cell_face);
        c.frame_rect(r, Palette::frame, frame_thickness);
    }
}

// A cell's face with its plain frame, as the icons cover the whole cell.
void draw_cell(BitmapCanvas& c)
{
    // The same face and frame as the background's cells, so a folder or unshown picture placed on
    // a cell matches the plain cells around it.
    c.fill(cell_face);
    c.frame_rect(c.bounds(), Palette::frame, frame_thickness);
}

void draw_folder(BitmapCanvas& c)
{
    draw_cell(c);
    // Above the band of 20 pixels where the folder's name goes.
    c.fill_rect({ 30, 8, 52, 14 }, Palette::highlight);
    c.fill_rect({ 30, 12, 78, 46 }, Palette::highlight);
    c.fill_rect({ 33, 18, 75, 43 }, RGB(255, 208, 96));
}

// A picture that cannot be shown: a landscape crossed out.
void draw_not_shown(BitmapCanvas& c)
{
    draw_cell(c);
    c.fill_rect({ 28, 12, 80, 58 }, Palette::grey);
    c.fill_rect({ 31, 15, 77, 55 }, RGB(90, 110, 120));
    c.fill_ellipse({ 60, 19, 70, 29 }, RGB(200, 200, 200));
    c.arrow({ 34, 32, 62, 53 }, Direction::Up, RGB(150, 160, 160));
    // d from -1 to 1 draws three one-pixel lines side by side for a stroke 3 pixels wide, corner
    // to corner over the grey box.
    for (int d = -1; d <= 1; ++d) {
        c.line(28 + d, 12, 80 + d, 58, Palette::warning);
        c.line(80 + d, 12, 28 + d, 58, Palette::warning);
    }
}

void draw_frame(BitmapCanvas& c, COLORREF colour)
{
    // Only the 2-pixel border differs from the key colour.
    c.fill(key);
    c.frame_rect(c.bounds(), colour, frame_thickness);
}

template<typename Symbol>
void add_browser_button(kivo::ResourceTable& resources, UINT normal, UINT pressed, Symbol symbol)
{
    // The lambda captures down and the symbol by value, so each picture keeps its own state
    // whether add_bitmap draws at once or later.
    for (bool down : { false, true }) {
        resources.add_bitmap(down ? pressed : normal, button_size.cx, button_size.cy, [=](BitmapCanvas& c) {
            c.fill(band_colour);
            // The outer round rectangle becomes a 2-pixel border once the face, inset by 2 with
            // radius 7, is drawn over it. A held button gets the highlight border and
            // pressed_button_face.
            c.fill_round_rect(c.bounds(), 8, down ? Palette::highlight : Palette::frame);
            c.fill_round_rect({ 2, 2, c.width() - 2, c.height() - 2 }, 7, down ? pressed_button_face : browser_button_face);
            symbol(c);
        });
    }
}

void add_browser_buttons(kivo::ResourceTable& resources)
{
    add_browser_button(resources, IDB_FOLDER_UP, IDB_FOLDER_UP_PRESSED, [](BitmapCanvas& c) {
        c.fill_rect({ 16, 20, 28, 25 }, Palette::highlight);
        c.fill_rect({ 16, 24, 50, 42 }, Palette::highlight);
        c.arrow({ 24, 6, 42, 20 }, Direction::Up, Palette::white);
        c.fill_rect({ 30, 18, 36, 34 }, Palette::white);
    });
    add_browser_button(resources, IDB_SLIDE_SHOW, IDB_SLIDE_SHOW_PRESSED, [](BitmapCanvas& c) {
        c.frame_rect({ 12, 10, 46, 40 }, Palette::white, 2);
        c.fill_rect({ 16, 14, 42, 36 }, Palette::panel_light);
        c.arrow({ 34, 18, 54, 40 }, Direction::Right, Palette::highlight);
    });
    add_browser_button(resources, IDB_PREV_PAGE, IDB_PREV_PAGE_PRESSED, [](BitmapCanvas& c) {
        c.arrow({ 14, 13, 32, 37 }, Direction::Left, Palette::white);
        c.arrow({ 32, 13, 50, 37 }, Direction::Left, Palette::white);
    });
    add_browser_button(resources, IDB_NEXT_PAGE, IDB_NEXT_PAGE_PRESSED, [](BitmapCanvas& c) {
        c.arrow({ 15, 13, 33, 37 }, Direction::Right, Palette::white);
        c.arrow({ 33, 13, 51, 37 }, Direction::Right, Palette::white);
    });
    add_browser_button(resources, IDB_INFO, IDB_INFO_PRESSED, [](BitmapCanvas& c) {
        c.fill_ellipse({ 18, 7, 48, 37 + 6 }, Palette::white);
        c.label({ 18, 9, 48, 41 }, u"i", browser_button_face, 26, true);
    });
    add_browser_button(resources, IDB_EXIT, IDB_EXIT_PRESSED, [](BitmapCanvas& c) {
        for (int d = -1; d <= 1; ++d) {
            c.line(22 + d, 14, 43 + d, 35, Palette::white);
            c.line(43 + d, 14, 22 + d, 35, Palette::white);
        }
    });
}

void add_info_pictures(kivo::ResourceTable& resources)
{
    // The information screen's backdrop uses the same gradient and button band as the browser.
    resources.add_bitmap(IDB_INFO_BACKGROUND, 480, 272, [](BitmapCanvas& c) {
        c.vertical_gradient(c.bounds(), start_colour, RGB(24, 52, 62));
        // A frame around the preview box (13, 18 to 235, 206), and a panel behind the six lines.
        c.fill_rect({ 10, 15, 238, 209 }, Palette::frame);
        c.fill_rect({ 13, 18, 235, 206 }, Palette::black);
        c.fill_round_rect({ 236, 32, 474, 196 }, 8, band_colour);
        c.fill_rect({ 0, 210, 480, 272 }, band_colour);
    });
    for (bool down : { false, true }) {
        // The exit is wider than the browser's buttons, so its faces are drawn here rather than by
        // add_browser_button.
        resources.add_bitmap(down ? IDB_INFO_EXIT_PRESSED : IDB_INFO_EXIT, info_exit_size.cx, info_exit_size.cy, [down](BitmapCanvas& c) {
            c.fill(band_colour);
            c.fill_round_rect(c.bounds(), 9, down ? Palette::highlight : Palette::frame);
            c.fill_round_rect({ 2, 2, c.width() - 2, c.height() - 2 }, 8, down ? pressed_button_face : browser_button_face);
            c.label(c.bounds(), u"離開", Palette::white, 22, true);
        });
    }
}

void add_browser_templates(HINSTANCE module)
{
    constexpr DWORD button_style = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    // Left to right: folder up, slide show, previous page, next page, information, exit.
    constexpr UINT browser_buttons[] = { IDC_FOLDER_UP, IDC_SLIDE_SHOW, IDC_PREV_PAGE, IDC_NEXT_PAGE, IDC_INFO, IDC_EXIT };
    std::vector<kivo::DialogControl> controls;
    for (int k = 0; k < 6; ++k) {
        // Pitch of 75 for buttons 65 wide. For example, k = 0 spans 18 to 83 and k = 5 spans 393
        // to 458. The row 217 to 267 sits inside the bottom band (210 to 272).
        int x = 18 + 75 * k;
        controls.push_back({ static_cast<int>(browser_buttons[k]), u"BUTTON", u"", button_style,
            { x, 217, x + button_size.cx, 217 + button_size.cy }, 0 });
    }
    auto& templates = kivo::dialog_templates();
    // The device's windows clip their children: the pictures drawn over the whole screen leave the
    // buttons whole.
    templates.add(module, { IDD_GLIMMO, WS_POPUP | WS_CLIPCHILDREN, 0, { 0, 0, 480, 272 }, u"photo", controls, true });
    // The exit comes hidden and disabled; the first paint places and shows it.
    templates.add(module,
        { IDD_INFO, WS_POPUP | WS_CLIPCHILDREN, 0, { 0, 0, 480, 272 }, u"",
            { { static_cast<int>(IDC_EXIT), u"BUTTON", u"", WS_CHILD | WS_DISABLED | BS_OWNERDRAW,
                { 375, 217, 375 + info_exit_size.cx, 217 + info_exit_size.cy }, 0 } },
            true });
}

} // namespace

void add_glimmo_resources()
{
    // Both the bitmaps and the templates are keyed by this handle.
    HINSTANCE module = AfxGetResourceHandle();
    // The module's table lasts as long as the device: a second start finds it filled.
    if (kivo::dialog_templates().find(module, IDD_GLIMMO))
        return;
    auto& resources = kivo::module_resources(module);
    // The background and cell pictures are drawn at the sizes the browser lays out: the full
    // screen, and cell_size for each cell.
    resources.add_bitmap(IDB_BACKGROUND, 480, 272, draw_browser_background);
    resources.add_bitmap(IDB_FOLDER, cell_size.cx, cell_size.cy, draw_folder);
    resources.add_bitmap(IDB_NOT_SHOWN, cell_size.cx, cell_size.cy, draw_not_shown);
    // The two cell frames differ only in colour: a plain frame and the frame of the selected cell.
    resources.add_bitmap(IDB_PLAIN_FRAME, cell_size.cx, cell_size.cy, [](BitmapCanvas& c) { draw_frame(c, Palette::frame); });
    resources.add_bitmap(IDB_HIGHLIGHT_FRAME, cell_size.cx, cell_size.cy, [](BitmapCanvas& c) { draw_frame(c, Palette::highlight); });
    add_browser_buttons(resources);
    add_battery_pictures(resources, IDB_BATTERY_FIRST);
    add_info_pictures(resources);
    resources.add_icon(IDI_GLIMMO, 32, 32, [](BitmapCanvas& c) {
        c.fill_round_rect({ 0, 0, 32, 32 }, 6, browser_button_face);
        c.fill_rect({ 5, 7, 27, 25 }, Palette::white);
        c.fill_rect({ 7, 9, 25, 23 }, Palette::panel_light);
        c.fill_ellipse({ 17, 10, 23, 16 }, Palette::highlight);
        c.arrow({ 8, 13, 22, 23 }, Direction::Up, Palette::ok);
    });
    // Added last, so the template that the guard above looks for only appears once every picture
    // has been added.
    add_browser_templates(module);
}
