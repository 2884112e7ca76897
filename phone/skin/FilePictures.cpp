// The pictures of the file manager and the file copy, drawn by code. The file manager shares the
// phonebook's title band, list, column, page arrows and refresh button; what is its own is the
// rows with their selected look, the icons of the entries and the "get" button, and the copy's
// box with its cancel button.

#include "phone/skin/PhoneSkinDrawing.h"

namespace kivo {

namespace {

using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

constexpr COLORREF page_ink = Palette::white;
constexpr COLORREF page_fold = RGB(176, 196, 220);
constexpr COLORREF page_lines = RGB(120, 140, 168);
constexpr COLORREF empty_page_ink = RGB(52, 76, 108);
constexpr COLORREF folder_back = RGB(200, 148, 40);
constexpr COLORREF folder_front = RGB(240, 196, 72);
constexpr COLORREF card_gold = RGB(224, 184, 64);

// A sheet with its top right corner folded over, in the rectangle, and three lines of text on it;
// the corner folded away shows `beneath`.
void draw_page(BitmapCanvas& canvas, const RECT& rect, COLORREF beneath)
{
    int fold = (rect.right - rect.left) / 3;
    canvas.fill_rect(rect, page_ink);
    for (int row = 0; row < fold; ++row) {
        canvas.fill_rect({ rect.right - fold + row + 1, rect.top + row, rect.right, rect.top + row + 1 }, beneath);
        canvas.fill_rect({ rect.right - fold, rect.top + row, rect.right - fold + row + 1, rect.top + row + 1 }, page_fold);
    }
    for (int row = 0; row < 3; ++row) {
        int y = rect.top + fold + 4 + row * 5;
        canvas.fill_rect({ rect.left + 3, y, rect.right - 3, y + 2 }, page_lines);
    }
}

// A sheet drawn as its outline only: the icon of an empty row.
void draw_empty_page(BitmapCanvas& canvas)
{
    canvas.frame_rect({ 5, 1, 23, 27 }, empty_page_ink, 2);
}

void draw_folder(BitmapCanvas& canvas)
{
    canvas.fill_round_rect({ 2, 4, 13, 10 }, 2, folder_back);
    canvas.fill_round_rect({ 2, 7, 26, 25 }, 2, folder_back);
    canvas.fill_round_rect({ 2, 11, 26, 25 }, 2, folder_front);
}

// An arrow pointing down into an open tray: the copy of a file to the card.
void draw_get_sign(BitmapCanvas& canvas, const SignFrame& frame)
{
    auto [x, y] = sign_corner(frame);
    canvas.fill_rect({ x + 10, y, x + 14, y + 8 }, frame.ink);
    canvas.arrow({ x + 5, y + 7, x + 19, y + 16 }, Direction::Down, frame.ink);
    canvas.fill_rect({ x + 2, y + 20, x + 22, y + 23 }, frame.ink);
    canvas.fill_rect({ x + 2, y + 15, x + 5, y + 23 }, frame.ink);
    canvas.fill_rect({ x + 19, y + 15, x + 22, y + 23 }, frame.ink);
}

// A memory card in the rectangle, its top right corner cut, with its contacts along the top.
void draw_card(BitmapCanvas& canvas, const RECT& rect, COLORREF background)
{
    canvas.fill_rect(rect, card_gold);
    int cut = (rect.right - rect.left) / 3;
    for (int row = 0; row < cut; ++row)
        canvas.fill_rect({ rect.right - cut + row, rect.top + row, rect.right, rect.top + row + 1 }, background);
    for (int x = rect.left + 3; x + 2 < rect.right - cut; x += 4)
        canvas.fill_rect({ x, rect.top + 2, x + 2, rect.top + 7 }, box_face);
}

} // namespace

std::vector<PhoneSkinPicture> file_pictures()
{
    std::vector<PhoneSkinPicture> pictures;
    pictures.push_back({ u"FileManager\\row.bmp", 1920, 40,
        "a row of the file manager in six frames of 320 by 40: value 0 blue (normal), orange (pressed), an "
        "empty near-black slot (disabled); value 1, the selected file, light blue in an orange frame (normal), "
        "orange (pressed), an empty slot (disabled); the icon and the name come from the screen",
        draw_selectable_rows });
    pictures.push_back({ u"FileManager\\file.bmp", row_icon_size, row_icon_size,
        "the icon of a file: a white sheet with its top right corner folded over and three grey lines of "
        "text, on the key colour",
        row_icon([](BitmapCanvas& canvas) { draw_page(canvas, { 5, 1, 23, 27 }, skin_key); }) });
    pictures.push_back({ u"FileManager\\filesel.bmp", row_icon_size, row_icon_size,
        "the icon of the selected file: the file's white sheet with a green round mark and a white tick at "
        "its lower right, on the key colour",
        row_icon([](BitmapCanvas& canvas) {
            draw_page(canvas, { 3, 1, 21, 27 }, skin_key);
            canvas.fill_ellipse({ 13, 13, 28, 28 }, Palette::ok);
            canvas.line(16, 20, 19, 23, Palette::white);
            canvas.line(16, 21, 19, 24, Palette::white);
            canvas.line(19, 23, 24, 17, Palette::white);
            canvas.line(19, 24, 24, 18, Palette::white);
        }) });
    pictures.push_back({ u"FileManager\\folder.bmp", row_icon_size, row_icon_size,
        "the icon of a folder: a gold folder with its tab at the top left and a lighter front, on the key "
        "colour",
        row_icon(draw_folder) });
    pictures.push_back({ u"FileManager\\nofile.bmp", row_icon_size, row_icon_size,
        "the icon of an empty row of the file manager: the outline of a sheet in faint blue, on the key colour",
        row_icon(draw_empty_page) });
    pictures.push_back({ u"FileManager\\get.bmp", 396, 36,
        "the file manager's get button in three frames of 132 by 36: an arrow pointing down into an open tray "
        "at the left, white on green (normal), on orange (pressed), dim on slate (disabled); the caption comes "
        "from the skin",
        [](BitmapCanvas& canvas) { draw_sign_frames(canvas, { Palette::ok }, 8, draw_get_sign); } });
    pictures.push_back({ u"FileManager\\copy.bmp", 447, 100,
        "the file copy's box: dark blue in a light frame, with a flat blue band (40, 88, 144) under the status "
        "line at the top and a light line under the band, and below the bar at the left a white sheet, an "
        "arrow pointing right and a gold memory card",
        [](BitmapCanvas& canvas) {
            canvas.fill(Palette::frame);
            canvas.fill_rect({ 1, 1, 446, 99 }, box_face);
            canvas.fill_rect({ 1, 1, 446, 37 }, band_face);
            canvas.line(1, 37, 445, 37, Palette::frame);
            draw_page(canvas, { 24, 67, 42, 93 }, box_face);
            canvas.arrow({ 50, 72, 66, 88 }, Direction::Right, Palette::white);
            draw_card(canvas, { 72, 67, 94, 93 }, box_face);
        } });
    pictures.push_back({ u"FileManager\\cancel.bmp", 261, 27,
        "the file copy's cancel button in three frames of 87 by 27: red (normal), orange (pressed), grey "
        "(disabled), on the box's dark blue; the caption comes from the skin",
        [](BitmapCanvas& canvas) {
            // The button is a window of its own: its corners show the box's colour rather than the key.
            canvas.fill(box_face);
            const COLORREF faces[] = { Palette::warning, Palette::highlight, Palette::grey };
            for (int frame = 0; frame < 3; ++frame) {
                int left = frame * 87;
                canvas.fill_round_rect({ left, 0, left + 87, 27 }, 6, Palette::frame);
                canvas.fill_round_rect({ left + 1, 1, left + 86, 26 }, 5, faces[frame]);
            }
        } });
    return pictures;
}

} // namespace kivo
