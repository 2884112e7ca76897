/*
 * Draws the photo view's background, its seven buttons in normal and pressed pairs, and the two
 * pictures shown in place of a photo, then adds the view and slide-show dialog templates under the
 * module's resource handle. add_view_resources returns at once when the view template is already
 * present, and adds the templates last, so that test finds them only after every picture is in.
 * The picture's static control is placed at picture_area, the same rectangle the background paints
 * black inside a frame.
 */
#include "media/photo/ViewResources.h"

#include "media/photo/GlimmoResources.h"
#include "platform/include/program_services.h"

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

constexpr COLORREF view_face = RGB(34, 70, 82);
constexpr COLORREF view_dark = RGB(18, 40, 48);
// The normal button face. The magnifier and rotate symbols also fill with it to cut out the inside
// of their rings.
constexpr COLORREF view_button_face = RGB(52, 99, 110);
// The picture area on the screen, framed on the background.
constexpr RECT picture_area { 13, 13, 467, 203 };

void draw_view_background(BitmapCanvas& c)
{
    c.vertical_gradient(c.bounds(), RGB(58, 108, 122), view_dark);
    // A 3-pixel frame: 10, 10 to 470, 206.
    c.fill_rect({ picture_area.left - 3, picture_area.top - 3, picture_area.right + 3, picture_area.bottom + 3 }, Palette::frame);
    c.fill_rect(picture_area, Palette::black);
    // A line between the picture and the button row, which starts at 217.
    c.fill_rect({ 0, 210, 480, 212 }, Palette::frame);
}

// A magnifying glass, with a plus or a minus in its lens.
void draw_magnifier(BitmapCanvas& c, bool plus)
{
    // A white disc 26 across with an 18-wide disc of face colour inside leaves a 4-pixel ring.
    c.fill_ellipse({ 15, 7, 41, 33 }, Palette::white);
    c.fill_ellipse({ 19, 11, 37, 29 }, view_button_face);
    // Five side-by-side lines make a handle 5 pixels thick.
    for (int d = -2; d <= 2; ++d)
        c.line(36 + d, 30, 46 + d, 41, Palette::white);
    // The minus bar; the plus adds a vertical bar across its middle.
    c.fill_rect({ 22, 19, 34, 21 }, Palette::white);
    if (plus)
        c.fill_rect({ 27, 14, 29, 26 }, Palette::white);
}

// A ring open at its upper right with an arrow head: a quarter turn the way the picture turns,
// counter-clockwise (the head at the ring's right end points up).
void draw_rotate(BitmapCanvas& c)
{
    // The ring is 4 pixels thick, centred at 30, 23.
    c.fill_ellipse({ 16, 9, 44, 37 }, Palette::white);
    c.fill_ellipse({ 20, 13, 40, 33 }, view_button_face);
    // Covers the ring's upper-right quarter, opening it for the arrow head.
    c.fill_rect({ 30, 7, 46, 23 }, view_button_face);
    c.arrow({ 36, 12, 48, 23 }, Direction::Up, Palette::white);
}

template<typename Symbol>
void add_view_button(kivo::ResourceTable& resources, UINT normal_id, UINT pressed_id, Symbol symbol)
{
    for (bool pressed : { false, true }) {
        // Built like the browser's buttons, on the view's darker backdrop.
        resources.add_bitmap(pressed ? pressed_id : normal_id, view_button_size.cx, view_button_size.cy, [=](BitmapCanvas& c) {
            c.fill(view_dark);
            c.fill_round_rect(c.bounds(), 8, pressed ? Palette::highlight : Palette::frame);
            c.fill_round_rect({ 2, 2, c.width() - 2, c.height() - 2 }, 7, pressed ? pressed_button_face : view_button_face);
            symbol(c);
        });
    }
}

void add_view_buttons(kivo::ResourceTable& resources)
{
    add_view_button(resources, IDB_VIEW_PREVIOUS, IDB_VIEW_PREVIOUS_PRESSED, [](BitmapCanvas& c) {
        // A bar before two left arrows; next mirrors it with the bar last.
        c.fill_rect({ 14, 13, 18, 37 }, Palette::white);
        c.arrow({ 18, 13, 32, 37 }, Direction::Left, Palette::white);
        c.arrow({ 32, 13, 46, 37 }, Direction::Left, Palette::white);
    });
    add_view_button(resources, IDB_VIEW_NEXT, IDB_VIEW_NEXT_PRESSED, [](BitmapCanvas& c) {
        c.arrow({ 14, 13, 28, 37 }, Direction::Right, Palette::white);
        c.arrow({ 28, 13, 42, 37 }, Direction::Right, Palette::white);
        c.fill_rect({ 42, 13, 46, 37 }, Palette::white);
    });
    add_view_button(resources, IDB_VIEW_ROTATE, IDB_VIEW_ROTATE_PRESSED, draw_rotate);
    add_view_button(resources, IDB_VIEW_ACTUAL_SIZE, IDB_VIEW_ACTUAL_SIZE_PRESSED,
        [](BitmapCanvas& c) { c.label(c.bounds(), u"1:1", Palette::white, 24, true); });
    add_view_button(resources, IDB_VIEW_ZOOM_IN, IDB_VIEW_ZOOM_IN_PRESSED, [](BitmapCanvas& c) { draw_magnifier(c, true); });
    add_view_button(resources, IDB_VIEW_ZOOM_OUT, IDB_VIEW_ZOOM_OUT_PRESSED, [](BitmapCanvas& c) { draw_magnifier(c, false); });
    add_view_button(resources, IDB_VIEW_EXIT, IDB_VIEW_EXIT_PRESSED, [](BitmapCanvas& c) {
        for (int d = -1; d <= 1; ++d) {
            c.line(20 + d, 14, 40 + d, 34, Palette::white);
            c.line(40 + d, 14, 20 + d, 34, Palette::white);
        }
    });
}

// What the picture area shows instead of a picture: a picture's frame with a sign, and the text.
template<typename Sign>
void add_message(kivo::ResourceTable& resources, UINT id, std::u16string_view text, Sign sign)
{
    // In a 174 x 190 black picture: a 3-pixel frame from 37, 40 to 137, 120, a face inset 6
    // pixels, the sign over the face, and the text in the band 132 to 160.
    resources.add_bitmap(id, view_message_size.cx, view_message_size.cy, [=](BitmapCanvas& c) {
        c.fill(Palette::black);
        c.frame_rect({ 37, 40, 137, 120 }, Palette::frame, 3);
        c.fill_rect({ 43, 46, 131, 114 }, view_face);
        sign(c);
        c.label({ 0, 132, view_message_size.cx, 160 }, text, Palette::white, 22, true);
    });
}

void add_messages(kivo::ResourceTable& resources)
{
    add_message(resources, IDB_VIEW_CANNOT_OPEN, u"無法開啟", [](BitmapCanvas& c) {
        // Two crossing strokes 5 pixels thick, corner to corner of the face.
        for (int d = -2; d <= 2; ++d) {
            c.line(62 + d, 55, 112 + d, 105, Palette::warning);
            c.line(112 + d, 55, 62 + d, 105, Palette::warning);
        }
    });
    add_message(resources, IDB_VIEW_TOO_LARGE, u"圖片太大", [](BitmapCanvas& c) {
        // Four arrows pointing outward from the face's centre.
        c.arrow({ 47, 70, 63, 90 }, Direction::Left, Palette::highlight);
        c.arrow({ 111, 70, 127, 90 }, Direction::Right, Palette::highlight);
        c.arrow({ 77, 49, 97, 65 }, Direction::Up, Palette::highlight);
        c.arrow({ 77, 95, 97, 111 }, Direction::Down, Palette::highlight);
    });
}

void add_view_templates(HINSTANCE module)
{
    constexpr DWORD button_style = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    // Left to right. Pitch 64 for buttons 60 wide: k = 0 spans 18 to 78, and k = 6 spans 402 to
    // 462.
    const UINT buttons[] = { IDC_VIEW_PREVIOUS, IDC_VIEW_NEXT, IDC_VIEW_ROTATE, IDC_VIEW_ACTUAL_SIZE, IDC_VIEW_ZOOM_IN, IDC_VIEW_ZOOM_OUT,
        IDC_VIEW_EXIT };
    std::vector<kivo::DialogControl> controls;
    // The picture's static control comes first, covering exactly the black picture area.
    controls.push_back({ static_cast<int>(IDC_VIEW_PICTURE), WC_STATIC, u"", WS_CHILD | WS_VISIBLE, picture_area, 0 });
    for (int k = 0; k < 7; ++k) {
        int x = 18 + 64 * k;
        controls.push_back({ static_cast<int>(buttons[k]), u"BUTTON", u"", button_style, { x, 217, x + view_button_size.cx, 217 + view_button_size.cy }, 0 });
    }
    kivo::dialog_templates().add(module, { IDD_VIEW, WS_POPUP, 0, { 0, 0, 480, 272 }, u"", std::move(controls), true });
    // The slide show's template has no controls.
    kivo::dialog_templates().add(module, { IDD_SLIDE_SHOW, WS_POPUP, 0, { 0, 0, 480, 272 }, u"", {}, true });
}

} // namespace

void add_view_resources()
{
    HINSTANCE module = AfxGetResourceHandle();
    // The module's table lasts as long as the device: a second start finds it filled.
    if (kivo::dialog_templates().find(module, IDD_VIEW))
        return;
    auto& resources = kivo::module_resources(module);
    resources.add_bitmap(IDB_VIEW_BACKGROUND, 480, 272, draw_view_background);
    add_view_buttons(resources);
    add_messages(resources);
    add_view_templates(module);
}
