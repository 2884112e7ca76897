// The pictures of the phonebook, the number chooser, the call log and the call detail, drawn by
// code. The list screens share the title band, the list with its rows and the column on the right;
// the signs of the column's buttons and of the chooser's number buttons are part of their frames,
// dim on the disabled ones.

#include "phone/skin/PhoneSkinDrawing.h"

namespace kivo {

namespace {

using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

// The colours of the list icons.
constexpr COLORREF contact_ink = Palette::white;
constexpr COLORREF empty_contact_ink = RGB(52, 76, 108);
constexpr COLORREF phone_badge = RGB(136, 200, 248);
constexpr COLORREF sim_gold = RGB(224, 184, 64);
constexpr COLORREF sim_chip = RGB(160, 120, 32);
constexpr COLORREF received_ink = RGB(96, 208, 112);
constexpr COLORREF dialled_ink = RGB(136, 200, 248);
constexpr COLORREF missed_ink = RGB(240, 72, 72);

// A round arrow turning clockwise: a ring open at its top right quarter, its head pointing right
// at the top.
void draw_refresh_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    // sign_corner puts the 24 pixel square 8 pixels in from the frame's left and centres it
    // vertically; on these 36 pixel frames its top is the frame's top plus (36 - 24) / 2 = 6.
    auto [x, y] = sign_corner(frame);
    // The face disc drawn over the ink disc leaves a ring 4 pixels wide (2 to 22 outside, 6 to 18
    // inside).
    canvas.fill_ellipse({ x + 2, y + 2, x + 22, y + 22 }, frame.ink);
    canvas.fill_ellipse({ x + 6, y + 6, x + 18, y + 18 }, frame.face);
    // Painting the face over the top right quarter opens the ring. This must come after both
    // discs, or they would paint over the gap again.
    canvas.fill_rect({ x + 13, y, x + 24, y + 11 }, frame.face);
    // The arrow head is drawn last so it lies over the opened gap and is not cut by the face
    // rectangle.
    canvas.arrow({ x + 12, y, x + 20, y + 9 }, Direction::Right, frame.ink);
}

// A clock at three o'clock: the calls made and taken lately.
void draw_clock_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    // Here the ring is 3 pixels wide (1 to 23 outside, 4 to 20 inside).
    auto [x, y] = sign_corner(frame);
    canvas.fill_ellipse({ x + 1, y + 1, x + 23, y + 23 }, frame.ink);
    canvas.fill_ellipse({ x + 4, y + 4, x + 20, y + 20 }, frame.face);
    // The hand running up and the hand running right are each 2 pixels thick. Both cover 11 to 13
    // near the centre, so they join in a corner that reads as three o'clock.
    canvas.fill_rect({ x + 11, y + 6, x + 13, y + 13 }, frame.ink);
    canvas.fill_rect({ x + 11, y + 11, x + 18, y + 13 }, frame.ink);
}

// The dial pad's keys: four rows of three.
void draw_keypad_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    // Keys are 5 by 4 at a pitch of 7 across and 6 down. The three columns span x + 3 to x + 22
    // and the four rows span y + 1 to y + 23, so the grid stays inside the 24 pixel square.
    auto [x, y] = sign_corner(frame);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column) {
            int left = x + 3 + column * 7;
            int top = y + 1 + row * 6;
            canvas.fill_rect({ left, top, left + 5, top + 4 }, frame.ink);
        }
}

// A name in two parts, the given name solid and the family name hollow: value 0 shows the given
// name first, value 1 the family name first.
void draw_name_order_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    // Unlike the other signs, this one is 32 pixels across: two bars 14 wide with a gap of 4, each
    // 10 high from y + 7 to y + 17.
    auto [x, y] = sign_corner(frame);
    RECT first { x, y + 7, x + 14, y + 17 };
    RECT second { x + 18, y + 7, x + 32, y + 17 };
    // Only value 0 keeps the solid given-name bar at the left; any other value swaps the two bars.
    RECT given = frame.value == 0 ? first : second;
    RECT family = frame.value == 0 ? second : first;
    canvas.fill_rect(given, frame.ink);
    // frame_rect with a thickness of 2 draws the family-name bar hollow.
    canvas.frame_rect(family, frame.ink, 2);
}

// A handset lying on its side, 24 pixels across, centred on (x, y).
void draw_handset_at(BitmapCanvas& canvas, int x, int y, COLORREF colour)
{
    // A crossbar 22 across spans y - 3 to y + 2. Two end pieces 7 wide hang from it down to y + 6.
    // Altogether the handset covers x - 12 to x + 12 and y - 3 to y + 6.
    canvas.fill_round_rect({ x - 11, y - 3, x + 11, y + 2 }, 2, colour);
    canvas.fill_round_rect({ x - 12, y - 1, x - 5, y + 6 }, 2, colour);
    canvas.fill_round_rect({ x + 5, y - 1, x + 12, y + 6 }, 2, colour);
}

// The numbers' signs, each in a 24 pixel square at the left of its button.
void draw_mobile_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    // The body is 12 by 24 with round corners. A face rectangle 8 by 13 cuts the screen, and a 2
    // by 3 slot below it cuts the button.
    auto [x, y] = sign_corner(frame);
    canvas.fill_round_rect({ x + 6, y, x + 18, y + 24 }, 3, frame.ink);
    canvas.fill_rect({ x + 8, y + 3, x + 16, y + 16 }, frame.face);
    canvas.fill_rect({ x + 11, y + 18, x + 13, y + 21 }, frame.face);
}

void draw_office_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    // A block 16 by 22, with windows 2 pixels square in three columns and four rows at a pitch of
    // 4. The last row ends at y + 19, so the door cut from y + 20 down to the base never meets a
    // window.
    auto [x, y] = sign_corner(frame);
    canvas.fill_rect({ x + 4, y + 2, x + 20, y + 24 }, frame.ink);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            canvas.fill_rect({ x + 7 + column * 4, y + 5 + row * 4, x + 9 + column * 4, y + 7 + row * 4 }, frame.face);
    canvas.fill_rect({ x + 10, y + 20, x + 14, y + 24 }, frame.face);
}

void draw_fax_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    // A sheet 10 by 10 with two printed lines. The rounded body begins one row above the sheet's
    // bottom, so the sheet appears to come out of it. The face then cuts the slot stripe, a
    // display and two buttons.
    auto [x, y] = sign_corner(frame);
    canvas.fill_rect({ x + 7, y, x + 17, y + 10 }, frame.ink);
    canvas.fill_rect({ x + 9, y + 3, x + 15, y + 4 }, frame.face);
    canvas.fill_rect({ x + 9, y + 6, x + 15, y + 7 }, frame.face);
    canvas.fill_round_rect({ x + 1, y + 9, x + 23, y + 23 }, 3, frame.ink);
    canvas.fill_rect({ x + 5, y + 12, x + 19, y + 14 }, frame.face);
    canvas.fill_rect({ x + 4, y + 17, x + 12, y + 20 }, frame.face);
    canvas.fill_rect({ x + 15, y + 17, x + 17, y + 19 }, frame.face);
    canvas.fill_rect({ x + 19, y + 17, x + 21, y + 19 }, frame.face);
}

void draw_home_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    auto [x, y] = sign_corner(frame);
    // The roof is an upward arrow as wide as the square and 12 high. The walls start at y + 11 and
    // overlap it by one row, so no gap shows between them. The door is 4 wide and runs to the
    // base.
    canvas.arrow({ x, y, x + 24, y + 12 }, Direction::Up, frame.ink);
    canvas.fill_rect({ x + 4, y + 11, x + 20, y + 24 }, frame.ink);
    canvas.fill_rect({ x + 10, y + 16, x + 14, y + 24 }, frame.face);
}

void draw_other_number_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    // Centred at (x + 12, y + 13), the handset covers y + 10 to y + 19, inside the 24 pixel
    // square.
    auto [x, y] = sign_corner(frame);
    draw_handset_at(canvas, x + 12, y + 13, frame.ink);
}

// A person, head and shoulders, in the 28 pixel square of an icon.
void draw_person(BitmapCanvas& canvas, COLORREF colour)
{
    // The coordinates are absolute, so this draws correctly only on a canvas that is the icon's
    // own 28 pixel square. The head is a 10 pixel disc and the body is 18 by 14. That leaves the
    // lower right free for the badges the contact icons add.
    canvas.fill_ellipse({ 6, 1, 16, 11 }, colour);
    canvas.fill_round_rect({ 2, 12, 20, 26 }, 8, colour);
}

} // namespace

std::vector<PhoneSkinPicture> phone_book_pictures()
{
    // Each entry holds the picture's path, its width and height, a description, and the painter
    // run on a canvas of exactly that size.
    std::vector<PhoneSkinPicture> pictures;
    pictures.push_back({ u"PhoneBook\\title.bmp", 480, 40,
        "the title band of the phonebook, the number chooser, the call log, the call detail and the message "
        "list and view: a blue gradient with a light line under it (the close cross is a button of its own)",
        draw_title_band });
    pictures.push_back({ u"PhoneBook\\list.bmp", 340, 232,
        "the list of the phonebook, the call log and the message list below the title: a dark blue body with a "
        "near-black recess in a blue line (4 to 336 across, 2 to 230 down) behind the five rows",
        [](BitmapCanvas& canvas) {
            canvas.fill(box_face);
            canvas.fill_round_rect({ 4, 2, 336, 230 }, 8, Palette::panel_light);
            canvas.fill_round_rect({ 5, 3, 335, 229 }, 7, well_face);
        } });
    // The width 960 is three frames of 320.
    pictures.push_back({ u"PhoneBook\\row.bmp", 960, 40,
        "a row of the phonebook and the call log in three frames of 320 by 40: blue (normal), orange "
        "(pressed), an empty near-black slot (disabled); the icon and the name or number come from the screen",
        [](BitmapCanvas& canvas) {
            // The key colour goes down first, so the corners outside each rounded frame stay
            // transparent.
            canvas.fill(skin_key);
            // lines and faces are indexed by frame: 0 normal, 1 pressed, 2 disabled.
            const COLORREF lines[] = { Palette::frame, Palette::frame, empty_row_line };
            const COLORREF faces[] = { row_face, Palette::highlight, well_face };
            for (int frame = 0; frame < 3; ++frame) {
                int left = frame * 320;
                canvas.fill_round_rect({ left, 0, left + 320, 40 }, 6, lines[frame]);
                canvas.fill_round_rect({ left + 1, 1, left + 319, 39 }, 5, faces[frame]);
            }
        } });
    // The recess leaves a margin of 4 pixels on each side of the 140 pixel column.
    pictures.push_back({ u"PhoneBook\\side.bmp", 140, 232,
        "the column right of the list of the phonebook, the call log and the message list: dark blue with the "
        "page counter's near-black recess (4 to 136 across, 44 to 68 down) below the page buttons",
        [](BitmapCanvas& canvas) {
            canvas.fill(box_face);
            canvas.fill_round_rect({ 4, 44, 136, 68 }, 6, well_face);
        } });
    // draw_arrow_frames divides the width by three, giving 64 pixels per frame. Each arrow is 24
    // wide, centred 32 pixels into its frame.
    pictures.push_back({ u"PhoneBook\\pageup.bmp", 192, 36,
        "the previous-page button of the phonebook, the call log and the message list (and the message view's "
        "page of text up) in three frames of 64 by 36: a white arrow pointing up on blue (normal), on orange "
        "(pressed), a dim one on slate (disabled)",
        [](BitmapCanvas& canvas) { draw_arrow_frames(canvas, Direction::Up); } });
    pictures.push_back({ u"PhoneBook\\pagedn.bmp", 192, 36,
        "the next-page button of the phonebook, the call log and the message list (and the message view's "
        "page of text down) in three frames of 64 by 36: a white arrow pointing down on blue (normal), on "
        "orange (pressed), a dim one on slate (disabled)",
        [](BitmapCanvas& canvas) { draw_arrow_frames(canvas, Direction::Down); } });
    // Two normal faces give two values of three frames each, so the strip is 6 × 132 = 792 wide.
    // The painter reads frame.value to decide which side is solid.
    pictures.push_back({ u"PhoneBook\\sorttype.bmp", 792, 36,
        "the phonebook's name-order toggle in six frames of 132 by 36, a name in two parts at the left, the "
        "given name a solid bar and the family name a hollow one: value 0 (first name first) solid then "
        "hollow, value 1 (last name first) hollow then solid; each on blue (normal), orange (pressed) and "
        "slate (disabled); the caption comes from the skin",
        [](BitmapCanvas& canvas) { draw_sign_frames(canvas, { band_face, band_face }, 8, draw_name_order_sign); } });
    // One normal face gives three frames, so the strip is 3 × 132 = 396 wide.
    pictures.push_back({ u"PhoneBook\\refresh.bmp", 396, 36,
        "the refresh button of the phonebook, the call log and the message list in three frames of 132 by 36: a round arrow "
        "turning clockwise at the left, white on blue (normal), on orange (pressed), dim on slate (disabled); "
        "the caption comes from the skin",
        [](BitmapCanvas& canvas) { draw_sign_frames(canvas, { Palette::panel_light }, 8, draw_refresh_sign); } });
    pictures.push_back({ u"PhoneBook\\calllog.bmp", 396, 36,
        "the phonebook's call-log button in three frames of 132 by 36: a clock at the left, white on blue "
        "(normal), on orange (pressed), dim on slate (disabled); the caption comes from the skin",
        [](BitmapCanvas& canvas) { draw_sign_frames(canvas, { Palette::panel_light }, 8, draw_clock_sign); } });
    // Uses the same frame size and radius as the refresh and call-log buttons; only the normal
    // face changes to Palette::ok.
    pictures.push_back({ u"PhoneBook\\dial.bmp", 396, 36,
        "the phonebook's dial-pad button in three frames of 132 by 36: twelve keys in four rows of three at "
        "the left, white on green (normal), on orange (pressed), dim on slate (disabled); the caption comes "
        "from the skin",
        [](BitmapCanvas& canvas) { draw_sign_frames(canvas, { Palette::ok }, 8, draw_keypad_sign); } });
    // row_icon fills the key colour first, so only the figure and its badge are opaque.
    pictures.push_back({ u"PhoneBook\\memory.bmp", row_icon_size, row_icon_size,
        "the icon of a contact kept in the phone's memory: a white person with a light blue handset, its "
        "screen dark, at the lower right, on the key colour",
        row_icon([](BitmapCanvas& canvas) {
            draw_person(canvas, contact_ink);
            // The box_face outline is drawn before the badge, one pixel larger. Where it overlaps
            // the person's body (x 17 to 20), it leaves a dark border between them.
            canvas.fill_round_rect({ 17, 11, 28, 28 }, 2, box_face);
            canvas.fill_round_rect({ 18, 12, 27, 27 }, 2, phone_badge);
            canvas.fill_rect({ 20, 14, 25, 22 }, box_face);
        }) });
    pictures.push_back({ u"PhoneBook\\sim.bmp", row_icon_size, row_icon_size,
        "the icon of a contact kept on the SIM card: a white person with a gold SIM card, its top right "
        "corner cut and a darker chip, at the lower right, on the key colour",
        row_icon([](BitmapCanvas& canvas) {
            draw_person(canvas, contact_ink);
            // The same approach as the handset badge: a box_face square 12 by 12 behind a gold
            // card 10 by 10, so a one pixel border remains.
            canvas.fill_rect({ 16, 14, 28, 28 }, box_face);
            canvas.fill_rect({ 17, 15, 27, 27 }, sim_gold);
            // A staircase of key-coloured rows, each starting one pixel further right: row 0
            // covers x 23 to 28 at y 14, row 3 covers 26 to 28 at y 17. This cuts the card and its
            // border at the top right corner and makes that corner transparent.
            for (int row = 0; row < 4; ++row)
                canvas.fill_rect({ 23 + row, 14 + row, 28, 15 + row }, skin_key);
            canvas.fill_rect({ 19, 19, 25, 25 }, sim_chip);
        }) });
    // This is the same person as the contact icons in a fainter colour, with no badge.
    pictures.push_back({ u"PhoneBook\\nocontact.bmp", row_icon_size, row_icon_size,
        "the icon of an empty phonebook row: a faint blue person, on the key colour",
        row_icon([](BitmapCanvas& canvas) { draw_person(canvas, empty_contact_ink); }) });
    pictures.push_back({ u"PhoneBook\\received.bmp", row_icon_size, row_icon_size,
        "the icon of a received call: a light green handset with an arrow pointing down into it, on the key "
        "colour",
        row_icon([](BitmapCanvas& canvas) {
            // The stem runs down from the top to y 6 and meets the downward arrow head, which
            // starts at y 5. The handset at (14, 20) covers y 17 to 26.
            canvas.fill_rect({ 12, 0, 16, 6 }, received_ink);
            canvas.arrow({ 7, 5, 21, 14 }, Direction::Down, received_ink);
            draw_handset_at(canvas, 14, 20, received_ink);
        }) });
    pictures.push_back({ u"PhoneBook\\dialled.bmp", row_icon_size, row_icon_size,
        "the icon of a dialled call: a light blue handset with an arrow pointing up away from it, on the key "
        "colour",
        row_icon([](BitmapCanvas& canvas) {
            // Here the head is at the top (y 0 to 9) and the stem below it starts at y 8,
            // overlapping by one row.
            canvas.arrow({ 7, 0, 21, 9 }, Direction::Up, dialled_ink);
            canvas.fill_rect({ 12, 8, 16, 14 }, dialled_ink);
            draw_handset_at(canvas, 14, 20, dialled_ink);
        }) });
    pictures.push_back({ u"PhoneBook\\missed.bmp", row_icon_size, row_icon_size,
        "the icon of a missed call: a red handset with a red cross above it, on the key colour",
        row_icon([](BitmapCanvas& canvas) {
            // Each diagonal is drawn three times, shifted one pixel right each time, making
            // strokes 3 pixels thick. The cross covers x 8 to 20 and y 1 to 11.
            for (int shift : { 0, 1, 2 }) {
                canvas.line(8 + shift, 1, 18 + shift, 11, missed_ink);
                canvas.line(18 + shift, 1, 8 + shift, 11, missed_ink);
            }
            draw_handset_at(canvas, 14, 20, missed_ink);
        }) });
    // This is the same recess pattern as list.bmp, widened to 480 with the inside running from 5
    // to 475.
    pictures.push_back({ u"PhoneBook\\numbers.bmp", 480, 232,
        "the number chooser below the title: a dark blue body with a near-black recess in a blue line (4 to "
        "476 across, 2 to 230 down) behind the five number buttons",
        [](BitmapCanvas& canvas) {
            canvas.fill(box_face);
            canvas.fill_round_rect({ 4, 2, 476, 230 }, 8, Palette::panel_light);
            canvas.fill_round_rect({ 5, 3, 475, 229 }, 7, well_face);
        } });
    // A plain function pointer is enough here, because every sign painter is a free function from
    // this file.
    struct NumberButton {
        const char16_t* path;
        const char* what;
        void (*sign)(BitmapCanvas&, const SignFrame&);
    };
    const NumberButton numbers[] = {
        { u"PhoneBook\\mobile.bmp",
            "the number chooser's mobile number in three frames of 440 by 40 with a mobile phone at the left: "
            "white on blue (normal), on orange (pressed), dim on slate (disabled); the number comes from the "
            "screen",
            draw_mobile_sign },
        { u"PhoneBook\\office.bmp",
            "the number chooser's office number in three frames of 440 by 40 with an office building at the "
            "left: white on blue (normal), on orange (pressed), dim on slate (disabled); the number comes from "
            "the screen",
            draw_office_sign },
        { u"PhoneBook\\fax.bmp",
            "the number chooser's fax number in three frames of 440 by 40 with a fax machine and its sheet at "
            "the left: white on blue (normal), on orange (pressed), dim on slate (disabled); the number comes "
            "from the screen",
            draw_fax_sign },
        { u"PhoneBook\\home.bmp",
            "the number chooser's home number in three frames of 440 by 40 with a house at the left: white on "
            "blue (normal), on orange (pressed), dim on slate (disabled); the number comes from the screen",
            draw_home_sign },
        { u"PhoneBook\\othernumber.bmp",
            "the number chooser's other number in three frames of 440 by 40 with a handset at the left: white "
            "on blue (normal), on orange (pressed), dim on slate (disabled); the number comes from the screen",
            draw_other_number_sign },
    };
    // The painter keeps its own copy of the pointer. The numbers array is local and ends when this
    // function returns, but the painters are called later.
    for (auto& number : numbers) {
        auto sign = number.sign;
        // One normal face, row_face, gives three frames of 440, so the strip is 1320 wide; the
        // radius is 6 here.
        pictures.push_back({ number.path, 1320, 40, number.what,
            [sign](BitmapCanvas& canvas) { draw_sign_frames(canvas, { row_face }, 6, sign); } });
    }
    // The panel's line is 2 pixels wide (30 to 450 outside, 32 to 448 inside), with radii of 10
    // and 9.
    pictures.push_back({ u"PhoneBook\\callinfo.bmp", 480, 232,
        "the call detail below the title: a dark blue body with the panel (36, 76, 94) of the call's name, "
        "number, date and time (30 to 450 across, 8 to 152 down); the call-back button is a button of its own",
        [](BitmapCanvas& canvas) {
            canvas.fill(box_face);
            canvas.fill_round_rect({ 30, 8, 450, 152 }, 10, Palette::frame);
            canvas.fill_round_rect({ 32, 10, 448, 150 }, 9, call_info_face);
        } });
    // The entries are returned in the order they were pushed.
    return pictures;
}

} // namespace kivo
