/*
 * Draws the video player's pictures and its icon in code, then registers them and the dialog
 * templates under the module's resource handle. add_flickro_resources is the entry point: it adds
 * the background, the button faces, the seek bar, the labels, the battery pictures and the
 * message, then the templates, then the browser's resources. Each picture is a lambda that draws
 * on a canvas of the size it is given. Button faces and the message's X come in pairs, with the
 * pressed face at the normal id plus one.
 */
#include "media/video/FlickroResources.h"

#include "media/video/VideoListPictures.h"
#include "platform/include/program_services.h"
#include "support/BatteryPictures.h"

#include <algorithm>

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

// The columns and bars around the video rectangle (62, 38 to 419, 250), which the screen fills
// with the video key when it paints.
constexpr COLORREF frame_dark = RGB(20, 44, 58);
// Shared by the button tiles, the seek thumb's centre and the program icon.
constexpr COLORREF button_face = RGB(44, 92, 116);
// 357 by 212 pixels, with columns 62 and 61 wide at the sides and a 38-pixel band above.
constexpr RECT video_area { 62, 38, 419, 250 };

void draw_background(BitmapCanvas& c)
{
    c.fill(panel_colour);
    // The top band fades into the panel colour, and the side columns fade from the panel colour to
    // frame_dark.
    c.vertical_gradient({ 0, 0, 480, 38 }, RGB(52, 104, 126), panel_colour);
    c.vertical_gradient({ 0, 38, 62, 250 }, panel_colour, frame_dark);
    c.vertical_gradient({ 419, 38, 480, 250 }, panel_colour, frame_dark);
    // A dark screen face where the film goes; the paint puts the key over it.
    c.fill_rect(video_area, Palette::black);
    // A two-pixel frame line under the video; rows 252 to 271 keep the panel fill.
    c.fill_rect({ 0, 250, 480, 252 }, Palette::frame);
}

// A button's face: a rounded tile, lit while pressed, with its symbol drawn over it.
template<typename Symbol>
void add_button(kivo::ResourceTable& resources, UINT normal_id, Symbol symbol)
{
    // Because pressed is normal_id + 1, ids passed here must be at least two apart; the mode
    // buttons below step by 2 for this reason.
    for (bool pressed : { false, true }) {
        resources.add_bitmap(normal_id + (pressed ? 1 : 0), button_width, button_height, [=](BitmapCanvas& c) {
            c.fill(panel_colour);
            // The outer tile fills the whole bitmap, and the inner tile inset by 2 covers it,
            // leaving a 2-pixel rim that is lit while pressed.
            c.fill_round_rect(c.bounds(), 7, pressed ? Palette::highlight : Palette::frame);
            c.fill_round_rect({ 2, 2, button_width - 2, button_height - 2 }, 6, pressed ? RGB(120, 80, 16) : button_face);
            // Every symbol is drawn in white; the folder symbol ignores the colour and uses its
            // own.
            symbol(c, Palette::white);
        });
    }
}

void draw_speaker(BitmapCanvas& c, int x, int y, int size, COLORREF colour)
{
    // For size 20 at (11, 7): the body is 11..17 by 13..20, and the cone is a left arrow from x 14
    // to 24 over the full height.
    c.fill_rect({ x, y + size / 3, x + size / 3, y + 2 * size / 3 }, colour);
    c.arrow({ x + size / 6, y, x + 2 * size / 3, y + size }, Direction::Left, colour);
}

// The play modes' symbols in a box: mode 0 the word ALL with a loop, mode 1 the digit 1 with an
// arrow, mode 2 the digit 1 with a loop.
void draw_mode_symbol(BitmapCanvas& c, int mode, RECT box, COLORREF colour)
{
    // For the button box {7, 6, 48, 28}: h = 22, mid = 17, text_height = 16.
    LONG h = box.bottom - box.top;
    LONG mid = box.top + h / 2;
    int text_height = static_cast<int>(h) - 6;
    if (mode == 1) {
        // Mode 1 in that box: the digit fills 7..29, the bar runs 29..38 at rows 16..19, and the
        // arrow runs 38..47.
        c.label({ box.left, box.top, box.left + h, box.bottom }, u"1", colour, text_height + 2, true);
        c.fill_rect({ box.left + h, mid - 1, box.right - 10, mid + 2 }, colour);
        c.arrow({ box.right - 10, mid - 6, box.right - 1, mid + 7 }, Direction::Right, colour);
        return;
    }
    // A loop with its arrow head on the top edge, then ALL or 1, the word no wider than its room.
    LONG loop_right = box.left + h * 2 / 3;
    c.frame_rect({ box.left + 1, box.top + 4, loop_right, box.bottom - 3 }, colour, 2);
    c.arrow({ loop_right - 7, box.top + 1, loop_right + 1, box.top + 8 }, Direction::Right, colour);
    RECT text { loop_right + 3, box.top, box.right, box.bottom };
    if (mode == 0)
        text_height = std::min<int>(text_height, static_cast<int>(text.right - text.left) * 10 / 17);
    // A lone digit gets 2 more pixels, the same as in mode 1.
    c.label(text, mode == 2 ? u"1" : u"ALL", colour, text_height + (mode == 2 ? 2 : 0), true);
}

void add_buttons(kivo::ResourceTable& resources)
{
    add_button(resources, IDB_PLAY, [](BitmapCanvas& c, COLORREF colour) { c.arrow({ 20, 7, 36, 27 }, Direction::Right, colour); });
    add_button(resources, IDB_PAUSE, [](BitmapCanvas& c, COLORREF colour) {
        c.fill_rect({ 19, 8, 25, 26 }, colour);
        c.fill_rect({ 30, 8, 36, 26 }, colour);
    });
    add_button(resources, IDB_STOP, [](BitmapCanvas& c, COLORREF colour) { c.fill_rect({ 19, 9, 36, 26 }, colour); });
    add_button(resources, IDB_PREVIOUS, [](BitmapCanvas& c, COLORREF colour) {
        c.fill_rect({ 13, 8, 16, 26 }, colour);
        c.arrow({ 16, 8, 28, 26 }, Direction::Left, colour);
        c.arrow({ 28, 8, 40, 26 }, Direction::Left, colour);
    });
    add_button(resources, IDB_NEXT, [](BitmapCanvas& c, COLORREF colour) {
        c.arrow({ 15, 8, 27, 26 }, Direction::Right, colour);
        c.arrow({ 27, 8, 39, 26 }, Direction::Right, colour);
        c.fill_rect({ 39, 8, 42, 26 }, colour);
    });
    add_button(resources, IDB_FOLDER, [](BitmapCanvas& c, COLORREF) {
        c.fill_rect({ 15, 8, 26, 12 }, Palette::highlight);
        c.fill_rect({ 15, 11, 40, 27 }, Palette::highlight);
        c.fill_rect({ 17, 15, 38, 25 }, RGB(255, 208, 96));
    });
    for (int mode = 0; mode < play_mode_count; ++mode) {
        // Mode m uses IDB_MODE_FIRST + 2m, with its pressed face at + 3m's neighbour id,
        // IDB_MODE_FIRST + 2m + 1.
        add_button(resources, IDB_MODE_FIRST + 2 * static_cast<UINT>(mode),
            [mode](BitmapCanvas& c, COLORREF colour) { draw_mode_symbol(c, mode, { 7, 6, 48, 28 }, colour); });
    }
    add_button(resources, IDB_LOUDER, [](BitmapCanvas& c, COLORREF colour) {
        draw_speaker(c, 11, 7, 20, colour);
        for (int bar = 0; bar < 3; ++bar)
            c.fill_rect({ 32 + bar * 5, 22 - bar * 5, 35 + bar * 5, 27 }, colour);
    });
    add_button(resources, IDB_SOFTER, [](BitmapCanvas& c, COLORREF colour) {
        // A smaller speaker and a single short bar tell this button apart from the louder one.
        draw_speaker(c, 18, 10, 14, colour);
        c.fill_rect({ 34, 20, 37, 24 }, colour);
    });
    add_button(resources, IDB_CLOSE, [](BitmapCanvas& c, COLORREF colour) {
        // Three one-pixel lines offset by -1..1 make each stroke of the cross about 3 pixels wide,
        // from (19, 8) to (36, 25).
        for (int d = -1; d <= 1; ++d) {
            c.line(19 + d, 8, 36 + d, 25, colour);
            c.line(36 + d, 8, 19 + d, 25, colour);
        }
    });
}

void add_seek_bar(kivo::ResourceTable& resources)
{
    for (bool filled : { false, true }) {
        // The track and the filled part share the gradient and the groove at rows 6..14, and
        // differ only in the groove's inner fill.
        resources.add_bitmap(filled ? IDB_SEEK_FILLED : IDB_SEEK_TRACK, seek_bar_width, seek_bar_height, [filled](BitmapCanvas& c) {
            c.vertical_gradient(c.bounds(), RGB(50, 101, 123), RGB(40, 84, 104));
            c.fill_round_rect({ 0, 6, seek_bar_width, 14 }, 4, Palette::frame);
            c.fill_round_rect({ 1, 7, seek_bar_width - 1, 13 }, 3, filled ? Palette::highlight : frame_dark);
        });
    }
    for (bool pressed : { false, true }) {
        resources.add_bitmap(pressed ? IDB_SEEK_THUMB_PRESSED : IDB_SEEK_THUMB, 16, seek_bar_height, [pressed](BitmapCanvas& c) {
            // A transparent key fill leaves only the circle visible: a 16-pixel white disc with a
            // 10-pixel centre.
            c.fill(BitmapCanvas::transparent_key);
            c.fill_ellipse({ 0, 2, 16, 18 }, Palette::white);
            c.fill_ellipse({ 3, 5, 13, 15 }, pressed ? Palette::highlight : button_face);
        });
    }
}

void add_labels(kivo::ResourceTable& resources)
{
    for (int mode = 0; mode < play_mode_count; ++mode) {
        // Mode labels take consecutive ids with no pressed face, and each is drawn to fill its
        // whole bitmap in the highlight colour.
        resources.add_bitmap(IDB_MODE_LABEL_FIRST + static_cast<UINT>(mode), mode_label_size.cx, mode_label_size.cy, [mode](BitmapCanvas& c) {
            c.fill(panel_colour);
            draw_mode_symbol(c, mode, c.bounds(), Palette::highlight);
        });
    }
    for (bool muted : { false, true }) {
        resources.add_bitmap(muted ? IDB_SPEAKER_MUTED : IDB_SPEAKER, speaker_size.cx, speaker_size.cy, [muted](BitmapCanvas& c) {
            c.fill(BitmapCanvas::transparent_key);
            draw_speaker(c, 2, 2, 18, Palette::white);
            if (muted) {
                // Two crossing two-pixel lines from corner to corner mark the muted speaker.
                for (int d = 0; d <= 1; ++d) {
                    c.line(d, 0, 23, 23 - d, Palette::warning);
                    c.line(23 - d, 0, 0, 23 - d, Palette::warning);
                }
            }
        });
    }
}

// The message of a file that cannot be played: "the file is damaged", "or", "the file's format is
// not supported", with the X's place (260, 155) left free.
void add_message(kivo::ResourceTable& resources)
{
    resources.add_bitmap(IDB_VIDEO_MESSAGE, message_size.cx, message_size.cy, [](BitmapCanvas& c) {
        c.fill(Palette::frame);
        // The inset of 3 leaves a 3-pixel frame around the message.
        c.fill_rect({ 3, 3, message_size.cx - 3, message_size.cy - 3 }, RGB(36, 76, 90));
        c.fill_ellipse({ 20, 24, 68, 72 }, Palette::warning);
        c.label({ 20, 24, 68, 72 }, u"!", Palette::white, 36, true);
        c.label({ 70, 22, 350, 52 }, u"檔案已損毀", Palette::white, 24);
        c.label({ 70, 56, 350, 80 }, u"或", Palette::white, 20);
        c.label({ 70, 84, 350, 114 }, u"檔案格式不支援", Palette::white, 24);
    });
    for (bool pressed : { false, true }) {
        resources.add_bitmap(IDB_MESSAGE_X + (pressed ? 1 : 0), message_x_size.cx, message_x_size.cy, [pressed](BitmapCanvas& c) {
            // The fill and the rim use the message's inner colour, so the rounded corners blend
            // into the picture behind the button.
            c.fill(RGB(36, 76, 90));
            c.fill_round_rect(c.bounds(), 8, pressed ? Palette::highlight : Palette::frame);
            c.fill_round_rect({ 2, 2, c.width() - 2, c.height() - 2 }, 7, pressed ? RGB(120, 80, 16) : Palette::panel_light);
            for (int d = -1; d <= 1; ++d) {
                // The same three-line cross, from (21, 9) to (41, 29).
                c.line(21 + d, 9, 41 + d, 29, Palette::white);
                c.line(41 + d, 9, 21 + d, 29, Palette::white);
            }
        });
    }
}

void add_flickro_templates(HINSTANCE module)
{
    auto& templates = kivo::dialog_templates();
    // The seek bar is the main screen's only control; its buttons are painted.
    templates.add(module,
        { IDD_FLICKRO, WS_POPUP, 0, { 0, 0, 480, 272 }, u"video",
            { { static_cast<int>(IDC_SEEK_BAR), PROGRESS_CLASS, u"", WS_CHILD | WS_VISIBLE, { 51, 15, 51 + seek_bar_width, 15 + seek_bar_height }, 0 } },
            true });
    // The full-screen template has no controls.
    templates.add(module, { IDD_FULL_SCREEN, WS_POPUP, 0, { 0, 0, 480, 272 }, u"", {}, true });
    templates.add(module,
        { IDD_VIDEO_MESSAGE, WS_POPUP, 0, { 0, 0, message_size.cx, message_size.cy }, u"",
            { { static_cast<int>(IDC_MESSAGE_X), u"BUTTON", u"X", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                { 260, 155, 260 + message_x_size.cx, 155 + message_x_size.cy }, 0 } },
            true });
}

} // namespace

void add_flickro_resources()
{
    // The templates and pictures are keyed by this module handle.
    HINSTANCE module = AfxGetResourceHandle();
    // The module's table lasts as long as the device: a second start finds it filled.
    if (kivo::dialog_templates().find(module, IDD_FLICKRO))
        return;
    auto& resources = kivo::module_resources(module);
    // The background is drawn at the full 480 by 272 screen size.
    resources.add_bitmap(IDB_BACKGROUND, 480, 272, draw_background);
    add_buttons(resources);
    add_seek_bar(resources);
    add_labels(resources);
    // The battery pictures start at IDB_BATTERY_FIRST.
    add_battery_pictures(resources, IDB_BATTERY_FIRST);
    add_message(resources);
    // The icon is a rounded tile with a white frame and a play arrow.
    resources.add_icon(IDI_FLICKRO, 32, 32, [](BitmapCanvas& c) {
        c.fill_round_rect({ 0, 0, 32, 32 }, 6, button_face);
        c.frame_rect({ 4, 7, 28, 25 }, Palette::white, 2);
        c.arrow({ 12, 10, 22, 22 }, Direction::Right, Palette::white);
    });
    // The templates are added after every picture, so finding IDD_FLICKRO at the check above means
    // everything before it is already in place.
    add_flickro_templates(module);
    // The browser's resources are skipped along with the rest when the check returns early.
    add_video_list_resources(module);
}
