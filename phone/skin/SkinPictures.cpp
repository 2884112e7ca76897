// The pictures of the phone link's skin, drawn by code.

#include "phone/skin/PhoneSkinDrawing.h"

namespace kivo {

namespace {

using Palette = BitmapCanvas::Palette;

// A box with round corners on the key colour, a title band and a frame line under the band.
void draw_box(BitmapCanvas& canvas, int band)
{
    // The key colour goes down first so that the corners outside the rounded box stay transparent;
    // the box then covers the rest of the canvas.
    canvas.fill(skin_key);
    RECT all = canvas.bounds();
    // An outer rounded rectangle in the frame colour with an inner one two pixels in leaves a
    // two-pixel frame line all round. For the 320 by 170 message box the inner body spans 2 to 318
    // across and 2 to 168 down.
    canvas.fill_round_rect(all, 10, Palette::frame);
    canvas.fill_round_rect({ 2, 2, all.right - 2, all.bottom - 2 }, 9, box_face);
    // The gradient stops 10 pixels short of each side so that it stays clear of the rounded
    // corners. With band 2, as for the question box, its rectangle has no height and only the line
    // below is drawn.
    canvas.vertical_gradient({ 10, 2, all.right - 10, band }, band_face, box_face);
    canvas.line(8, band, all.right - 9, band, Palette::frame);
}

// A battery of the power strip in a 32 by 24 frame, with `bars` of four filled.
void draw_battery(BitmapCanvas& canvas, int left, int bars, COLORREF fill)
{
    // The 2-pixel outline takes 3 to 27 of the 32 columns, and the nub at 27 to 30 is the
    // battery's positive end.
    canvas.frame_rect({ left + 3, 5, left + 27, 19 }, Palette::white, 2);
    canvas.fill_rect({ left + 27, 9, left + 30, 15 }, Palette::white);
    // Each bar is 4 wide with a 1-pixel gap, so bar i starts at left + 6 + 5i. With four bars the
    // last spans left + 21 to left + 25. Zero bars draws an empty battery, which the power picture
    // uses for its crossed-out frame.
    for (int i = 0; i < bars; ++i)
        canvas.fill_rect({ left + 6 + 5 * i, 8, left + 10 + 5 * i, 16 }, fill);
}

// A handset lying on its side, centred in a rectangle: the call buttons' sign.
void draw_call_handset(BitmapCanvas& canvas, const RECT& around, COLORREF colour)
{
    // The centre is taken by integer division. For the hang-up button {150, 156, 330, 216} this
    // gives (240, 186), so the handset's bar spans 224 to 256 and its two ends hang down to row
    // 195.
    int x = (around.left + around.right) / 2;
    int y = (around.top + around.bottom) / 2;
    canvas.fill_round_rect({ x - 16, y - 4, x + 16, y + 3 }, 3, colour);
    canvas.fill_round_rect({ x - 18, y - 2, x - 8, y + 9 }, 3, colour);
    canvas.fill_round_rect({ x + 8, y - 2, x + 18, y + 9 }, 3, colour);
}

// The whole screen of a call: the title band and, below it, the dark body with the information
// panel.
void draw_call_title(BitmapCanvas& canvas)
{
    // Only the top 40 rows are painted, across the canvas's whole width. Rows below keep whatever
    // the caller filled in before, so the incoming-call screen fills the body before calling this.
    canvas.vertical_gradient({ 0, 0, canvas.width(), 40 }, band_face, box_face);
    canvas.line(0, 39, canvas.width() - 1, 39, Palette::frame);
}

} // namespace

void draw_title_band(BitmapCanvas& canvas)
{
    // The line sits on the canvas's last row whatever its height, so a 40-high band gets its line
    // at row 39.
    int bottom = canvas.height() - 1;
    canvas.vertical_gradient(canvas.bounds(), band_face, box_face);
    canvas.line(0, bottom, canvas.width() - 1, bottom, Palette::frame);
}

void draw_frames(BitmapCanvas& canvas, std::initializer_list<COLORREF> faces, int radius)
{
    canvas.fill(skin_key);
    // Every frame gets the same width by integer division: 330 / 3 gives 110 for the push button
    // and 630 / 6 gives 105 for the toggle. A remainder would be left in the key colour at the
    // right edge. `faces` must not be empty, since its size is the divisor.
    int width = canvas.width() / static_cast<int>(faces.size());
    int left = 0;
    for (COLORREF face : faces) {
        canvas.fill_round_rect({ left, 0, left + width, canvas.height() }, radius, BitmapCanvas::Palette::frame);
        // An inset of one pixel with the radius one smaller leaves a one-pixel frame line around
        // each face.
        canvas.fill_round_rect({ left + 1, 1, left + width - 1, canvas.height() - 1 }, radius - 1, face);
        left += width;
    }
}

void draw_sign_frames(BitmapCanvas& canvas, const std::vector<COLORREF>& normal_faces, int radius, const SignPainter& sign)
{
    canvas.fill(skin_key);
    // Each normal face yields three frames, in the order normal, pressed and disabled. For the
    // connection toggle, 2 faces give 6 frames, and 888 / 6 gives 148 pixels each.
    int frames = static_cast<int>(normal_faces.size()) * 3;
    int width = canvas.width() / frames;
    for (int frame = 0; frame < frames; ++frame) {
        int state = frame % 3;
        COLORREF normal = normal_faces[frame / 3];
        // Frame 4, for example, has state 4 % 3 = 1, so it takes the pressed highlight, and its
        // normal face would be normal_faces[1].
        COLORREF face = state == 0 ? normal : (state == 1 ? Palette::highlight : disabled_face);
        RECT rect { frame * width, 0, (frame + 1) * width, canvas.height() };
        canvas.fill_round_rect(rect, radius, Palette::frame);
        canvas.fill_round_rect({ rect.left + 1, 1, rect.right - 1, rect.bottom - 1 }, radius - 1, face);
        // The sign receives the frame's rectangle and face, dim ink when disabled and white
        // otherwise, and the index of its normal face as its value. The link sign and the option
        // rows draw their off look for value 0 and their on look for value 1.
        sign(canvas, SignFrame { rect, face, state == 2 ? dim_sign : Palette::white, frame / 3 });
    }
}

const std::vector<PhoneSkinPicture>& phone_skin_pictures()
{
    // A function-local static is built once, on the first call, and later calls reuse it.
    static const std::vector<PhoneSkinPicture> pictures = {
        { u"PhoneManager\\msgbox.bmp", 320, 170,
            "the message dialog's box: dark blue with round corners, a lighter title band 36 pixels high and a "
            "white information mark at the band's left",
            [](BitmapCanvas& canvas) {
                // The information mark is a white disc centred at (24, 19). Its stem and dot are
                // cut back out in the band's colour, so the mark reads against the band.
                draw_box(canvas, 36);
                canvas.fill_ellipse({ 12, 7, 36, 31 }, Palette::white);
                canvas.fill_rect({ 23, 17, 26, 27 }, band_face);
                canvas.fill_rect({ 23, 11, 26, 14 }, band_face);
            } },
        { u"PhoneManager\\button.bmp", 330, 40,
            "a push button in three frames of 110 by 40: normal (blue), pressed (orange), disabled (grey); the "
            "caption comes from the skin",
            [](BitmapCanvas& canvas) { draw_frames(canvas, { Palette::panel_light, Palette::highlight, Palette::grey }, 8); } },
        { u"PhoneManager\\close.bmp", 90, 26,
            "the close button in three frames of 30 by 26: a white cross on red (normal), on orange (pressed), "
            "on grey (disabled)",
            [](BitmapCanvas& canvas) {
                // Each frame is 90 / 3 = 30 wide, so the cross is drawn again at offsets 0, 30 and
                // 60. Each pair of lines one pixel apart makes a stroke two pixels thick.
                draw_frames(canvas, { Palette::warning, Palette::highlight, Palette::grey }, 5);
                for (int left : { 0, 30, 60 }) {
                    for (int shift : { 0, 1 }) {
                        canvas.line(left + 9 + shift, 7, left + 20 + shift, 18, Palette::white);
                        canvas.line(left + 20 + shift, 7, left + 9 + shift, 18, Palette::white);
                    }
                }
            } },
        { u"question.bmp", 320, 140,
            "the question box: dark blue with round corners and a white question mark in a circle at the top left",
            [](BitmapCanvas& canvas) {
                // Band 2 gives this box no visible title band, just the frame line near its top.
                draw_box(canvas, 2);
                canvas.fill_ellipse({ 12, 14, 36, 38 }, Palette::white);
                canvas.label({ 12, 14, 36, 38 }, u"?", box_face, 20, true);
            } },
        { u"Mainskin\\title.bmp", 480, 40,
            "the main panel's title band: a blue gradient with a light line under it",
            [](BitmapCanvas& canvas) {
                // The line's end column 479 matches the picture's width of 480, so this hard-coded
                // line holds only for that size.
                canvas.vertical_gradient(canvas.bounds(), band_face, box_face);
                canvas.line(0, 39, 479, 39, Palette::frame);
            } },
        { u"Mainskin\\panel.bmp", 480, 232,
            "the main panel's button area: dark blue with a darker band behind each of its two rows of buttons",
            [](BitmapCanvas& canvas) {
                canvas.fill(Palette::panel);
                for (int top : { 30, 122 })
                    canvas.fill_rect({ 6, top, 474, top + 70 }, RGB(12, 30, 56));
            } },
        { u"Mainskin\\button.bmp", 315, 62,
            "a main-panel button in three frames of 105 by 62: normal (blue), pressed (orange), disabled (slate)",
            [](BitmapCanvas& canvas) { draw_frames(canvas, { Palette::panel_light, Palette::highlight, disabled_face }, 8); } },
        { u"Mainskin\\toggle.bmp", 630, 62,
            "a main-panel toggle in six frames of 105 by 62: off normal (dark blue), pressed (orange), disabled "
            "(slate); on normal (green), pressed (orange), disabled (slate)",
            [](BitmapCanvas& canvas) {
                draw_frames(canvas, { box_face, Palette::highlight, disabled_face, Palette::ok, Palette::highlight, disabled_face }, 8);
            } },
        { u"Mainskin\\btstatus.bmp", 108, 32,
            "the Bluetooth status button in three frames of 36 by 32: a white Bluetooth rune on blue (normal), on "
            "orange (pressed), on slate (disabled)",
            [](BitmapCanvas& canvas) {
                draw_frames(canvas, { Palette::panel_light, Palette::highlight, disabled_face }, 6);
                // The rune is drawn once per 36-pixel frame, its upright at column left + 17, near
                // the frame's middle.
                for (int left : { 0, 36, 72 }) {
                    int x = left + 17;
                    canvas.line(x, 6, x, 26, Palette::white);
                    canvas.line(x, 6, x + 6, 11, Palette::white);
                    canvas.line(x + 6, 11, x - 5, 21, Palette::white);
                    canvas.line(x, 26, x + 6, 21, Palette::white);
                    canvas.line(x + 6, 21, x - 5, 11, Palette::white);
                }
            } },
        { u"Mainskin\\exit.bmp", 96, 32,
            "the main panel's close button in three frames of 32 by 32: a white cross on red (normal), on orange "
            "(pressed), on grey (disabled)",
            [](BitmapCanvas& canvas) {
                draw_frames(canvas, { Palette::warning, Palette::highlight, Palette::grey }, 6);
                for (int left : { 0, 32, 64 }) {
                    for (int shift : { 0, 1 }) {
                        canvas.line(left + 9 + shift, 9, left + 22 + shift, 22, Palette::white);
                        canvas.line(left + 22 + shift, 9, left + 9 + shift, 22, Palette::white);
                    }
                }
            } },
        { u"Mainskin\\power.bmp", 192, 24,
            "the power picture in six frames of 32 by 24 on the title band's blue: a battery with one red bar "
            "(low), two, three and four white bars, a battery crossed out in red (fault), and a green plug "
            "(mains)",
            [](BitmapCanvas& canvas) {
                // The picture fills the band's blue rather than the key colour, so nothing in it
                // is transparent and it sits opaque on the title band.
                canvas.fill(band_face);
                draw_battery(canvas, 0, 1, Palette::warning);
                draw_battery(canvas, 32, 2, Palette::white);
                draw_battery(canvas, 64, 3, Palette::white);
                draw_battery(canvas, 96, 4, Palette::white);
                // The fifth frame starts at 128. The two red lines from column 131 to 158 cross
                // its empty battery.
                draw_battery(canvas, 128, 0, Palette::white);
                canvas.line(131, 4, 158, 20, Palette::warning);
                canvas.line(131, 20, 158, 4, Palette::warning);
                // The sixth frame, from 160 to 192, holds the plug. Its body spans 168 to 182,
                // with two prongs above and a cord below reaching row 23.
                canvas.fill_rect({ 168, 8, 182, 18 }, Palette::ok);
                canvas.fill_rect({ 170, 3, 172, 8 }, Palette::ok);
                canvas.fill_rect({ 178, 3, 180, 8 }, Palette::ok);
                canvas.fill_rect({ 174, 18, 176, 23 }, Palette::ok);
            } },
        { u"Mainskin\\incall.bmp", 480, 272,
            "the incoming-call screen: the title band, a dark blue body and, in it, the panel of the caller's name "
            "and number (36, 76, 94)",
            [](BitmapCanvas& canvas) {
                // The body is filled before the title, because draw_call_title paints only the top
                // 40 rows.
                canvas.fill(box_face);
                draw_call_title(canvas);
                canvas.fill_round_rect({ 30, 60, 450, 170 }, 10, Palette::frame);
                canvas.fill_round_rect({ 32, 62, 448, 168 }, 9, call_info_face);
            } },
        { u"Mainskin\\answer.bmp", 540, 60,
            "the answer button in three frames of 180 by 60: green (normal), orange (pressed), grey (disabled); "
            "the caption comes from the skin",
            [](BitmapCanvas& canvas) { draw_frames(canvas, { Palette::ok, Palette::highlight, Palette::grey }, 10); } },
        { u"Mainskin\\reject.bmp", 540, 60,
            "the reject button in three frames of 180 by 60: red (normal), orange (pressed), grey (disabled); the "
            "caption comes from the skin",
            [](BitmapCanvas& canvas) { draw_frames(canvas, { Palette::warning, Palette::highlight, Palette::grey }, 10); } },
        { u"PhoneBook\\callout_title.bmp", 480, 40,
            "the call-out screen's title band: a blue gradient with a light line under it and the close cross, "
            "white on red, at its right (440 to 472)",
            [](BitmapCanvas& canvas) {
                // On this 40-high canvas the title covers every row, so no fill is needed first.
                draw_call_title(canvas);
                canvas.fill_round_rect({ 440, 4, 472, 36 }, 6, Palette::frame);
                canvas.fill_round_rect({ 441, 5, 471, 35 }, 5, Palette::warning);
                for (int shift : { 0, 1 }) {
                    canvas.line(449 + shift, 13, 462 + shift, 26, Palette::white);
                    canvas.line(462 + shift, 13, 449 + shift, 26, Palette::white);
                }
            } },
        { u"PhoneBook\\callout_info.bmp", 480, 232,
            "the call-out screen below the title: a dark blue body, the panel of the name and number (36, 76, 94), "
            "a red hang-up button with a white handset (150 to 330 across, 156 to 216 down) and a blue button "
            "with a small window (360 to 450) that leaves the call to the dial pad",
            [](BitmapCanvas& canvas) {
                canvas.fill(box_face);
                canvas.fill_round_rect({ 30, 10, 450, 140 }, 10, Palette::frame);
                canvas.fill_round_rect({ 32, 12, 448, 138 }, 9, call_info_face);
                canvas.fill_round_rect({ 150, 156, 330, 216 }, 10, Palette::frame);
                canvas.fill_round_rect({ 151, 157, 329, 215 }, 9, Palette::warning);
                // The handset is centred on the same rectangle as the button's frame, not on its
                // inset face.
                draw_call_handset(canvas, { 150, 156, 330, 216 }, Palette::white);
                canvas.fill_round_rect({ 360, 156, 450, 216 }, 10, Palette::frame);
                canvas.fill_round_rect({ 361, 157, 449, 215 }, 9, Palette::panel_light);
                // The window is an outline with a filled 6-row strip along its top, like a title
                // bar.
                canvas.frame_rect({ 385, 172, 425, 200 }, Palette::white, 2);
                canvas.fill_rect({ 385, 172, 425, 178 }, Palette::white);
            } },
    };
    // Then those drawn in files of their own, one screen a line.
    static const std::vector<PhoneSkinPicture> all = [] {
        // The joined list starts as a copy of the pictures above. Each screen's list is then
        // appended in the order below, and that order is the order the pictures take in the
        // returned list.
        std::vector<PhoneSkinPicture> joined = pictures;
        auto add = [&](std::vector<PhoneSkinPicture> more) { joined.insert(joined.end(), more.begin(), more.end()); };
        add(dial_pad_pictures());
        add(mini_call_pictures());
        add(phone_manager_pictures());
        add(phone_book_pictures());
        add(sms_pictures());
        add(setting_pictures());
        add(file_pictures());
        return joined;
    }();
    // The reference refers to a static, so it stays valid for the rest of the program.
    return all;
}

} // namespace kivo
