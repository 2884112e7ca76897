#include "media/video/VideoListPictures.h"

#include "media/video/FlickroResources.h"

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;
constexpr COLORREF list_face = RGB(28, 58, 74);
constexpr COLORREF cell_face = RGB(40, 82, 102);
constexpr COLORREF cell_selected_face = RGB(120, 80, 16);

void draw_list_background(BitmapCanvas& c)
{
    c.vertical_gradient(c.bounds(), RGB(44, 90, 112), list_face);
    // The title band with the folder's name and the page, and the button row.
    c.fill_rect({ 0, 0, 480, 38 }, RGB(24, 50, 64));
    c.fill_rect({ 0, 36, 480, 38 }, Palette::frame);
    c.fill_rect({ 0, 208, 480, 210 }, Palette::frame);
    c.fill_rect({ 0, 210, 480, 272 }, RGB(24, 50, 64));
}

void draw_folder(BitmapCanvas& c, bool selected)
{
    c.fill(selected ? cell_selected_face : cell_face);
    c.fill_rect({ 24, 12, 52, 20 }, Palette::highlight);
    c.fill_rect({ 24, 18, 84, 52 }, Palette::highlight);
    c.fill_rect({ 27, 24, 81, 49 }, RGB(255, 208, 96));
}

// A strip of film with a play sign on it.
void draw_film(BitmapCanvas& c, bool selected)
{
    c.fill(selected ? cell_selected_face : cell_face);
    c.fill_rect({ 22, 10, 86, 54 }, RGB(30, 30, 30));
    for (int hole = 0; hole < 7; ++hole) {
        c.fill_rect({ 25 + hole * 9, 13, 30 + hole * 9, 17 }, Palette::white);
        c.fill_rect({ 25 + hole * 9, 47, 30 + hole * 9, 51 }, Palette::white);
    }
    c.fill_rect({ 25, 20, 83, 44 }, Palette::panel_light);
    c.arrow({ 47, 23, 61, 41 }, Direction::Right, Palette::white);
}

void add_list_button(kivo::ResourceTable& resources, UINT normal_id, void (*symbol)(BitmapCanvas&))
{
    for (bool pressed : { false, true }) {
        resources.add_bitmap(normal_id + (pressed ? 1 : 0), list_button_size.cx, list_button_size.cy, [=](BitmapCanvas& c) {
            c.fill(RGB(24, 50, 64));
            c.fill_round_rect(c.bounds(), 9, pressed ? Palette::highlight : Palette::frame);
            c.fill_round_rect({ 2, 2, c.width() - 2, c.height() - 2 }, 8, pressed ? RGB(120, 80, 16) : Palette::panel_light);
            symbol(c);
        });
    }
}

void add_list_buttons(kivo::ResourceTable& resources)
{
    // pre_folder: a folder with an up arrow.
    add_list_button(resources, IDB_LIST_BUTTON_FIRST, [](BitmapCanvas& c) {
        c.fill_rect({ 22, 18, 34, 23 }, Palette::highlight);
        c.fill_rect({ 22, 22, 58, 42 }, Palette::highlight);
        c.arrow({ 31, 6, 49, 20 }, Direction::Up, Palette::white);
        c.fill_rect({ 37, 18, 43, 34 }, Palette::white);
    });
    add_list_button(resources, IDB_LIST_BUTTON_FIRST + 2, [](BitmapCanvas& c) {
        c.arrow({ 22, 13, 40, 37 }, Direction::Left, Palette::white);
        c.arrow({ 40, 13, 58, 37 }, Direction::Left, Palette::white);
    });
    add_list_button(resources, IDB_LIST_BUTTON_FIRST + 4, [](BitmapCanvas& c) {
        c.arrow({ 22, 13, 40, 37 }, Direction::Right, Palette::white);
        c.arrow({ 40, 13, 58, 37 }, Direction::Right, Palette::white);
    });
    // file_info: a film reel.
    add_list_button(resources, IDB_LIST_BUTTON_FIRST + 6, [](BitmapCanvas& c) {
        c.fill_ellipse({ 24, 8, 56, 40 }, Palette::white);
        c.fill_ellipse({ 37, 21, 43, 27 }, Palette::panel_light);
        for (auto [x, y] : { std::pair { 40, 14 }, std::pair { 31, 24 }, std::pair { 49, 24 }, std::pair { 40, 34 } })
            c.fill_ellipse({ x - 4, y - 4, x + 4, y + 4 }, Palette::panel_light);
        c.fill_rect({ 40, 38, 62, 42 }, Palette::white);
    });
    add_list_button(resources, IDB_LIST_BUTTON_FIRST + 8, [](BitmapCanvas& c) {
        for (int d = -1; d <= 1; ++d) {
            c.line(29 + d, 14, 51 + d, 36, Palette::white);
            c.line(51 + d, 14, 29 + d, 36, Palette::white);
        }
    });
}

void add_video_list_templates(HINSTANCE module)
{
    constexpr DWORD button_style = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    auto button = [](UINT id, const char16_t* caption, int x, int y) {
        return kivo::DialogControl { static_cast<int>(id), u"BUTTON", caption, button_style,
            { x, y, x + list_button_size.cx, y + list_button_size.cy }, 0 };
    };
    kivo::dialog_templates().add(module,
        { IDD_VIDEO_LIST, WS_POPUP, 0, { 0, 0, 480, 272 }, u"",
            { button(IDC_PRE_FOLDER, u"pre_folder", 18, 217), button(IDC_PRE_PAGE, u"pre_page", 108, 217),
                button(IDC_NEXT_PAGE, u"next_page", 198, 217), button(IDC_FILE_INFO, u"file_info", 288, 217),
                button(IDC_LIST_X, u"X", 378, 217) },
            true });
    kivo::dialog_templates().add(module,
        { IDD_VIDEO_INFO, WS_POPUP, 0, { 0, 0, 480, 272 }, u"", { button(IDC_INFO_EXIT, u"Exit", 380, 218) }, true });
}

} // namespace

void add_video_list_resources(HINSTANCE module)
{
    auto& resources = kivo::module_resources(module);
    resources.add_bitmap(IDB_LIST_BACKGROUND, 480, 272, draw_list_background);
    for (bool selected : { false, true }) {
        UINT offset = selected ? 1 : 0;
        resources.add_bitmap(IDB_FOLDER_ICON + offset, cell_size.cx, cell_size.cy, [selected](BitmapCanvas& c) { draw_folder(c, selected); });
        resources.add_bitmap(IDB_FILM_ICON + offset, cell_size.cx, cell_size.cy, [selected](BitmapCanvas& c) { draw_film(c, selected); });
    }
    // The frames go over a cell's corner with the key left out: only their border shows.
    resources.add_bitmap(IDB_SELECTION_FRAME, cell_size.cx, cell_size.cy, [](BitmapCanvas& c) {
        c.fill(BitmapCanvas::transparent_key);
        c.frame_rect(c.bounds(), Palette::highlight, 3);
    });
    resources.add_bitmap(IDB_PLAIN_FRAME, cell_size.cx, cell_size.cy, [](BitmapCanvas& c) {
        c.fill(BitmapCanvas::transparent_key);
        c.frame_rect(c.bounds(), Palette::frame, 3);
    });
    add_list_buttons(resources);
    resources.add_bitmap(IDB_INFO_BACKGROUND, 480, 272, [](BitmapCanvas& c) {
        c.vertical_gradient(c.bounds(), RGB(44, 90, 112), list_face);
        // A frame around the preview's place (12, 12 to 200, 200).
        c.fill_rect({ 8, 8, 204, 204 }, Palette::frame);
        c.fill_rect({ 12, 12, 200, 200 }, Palette::black);
    });
    for (bool pressed : { false, true }) {
        resources.add_bitmap(IDB_INFO_EXIT + (pressed ? 1 : 0), list_button_size.cx, list_button_size.cy, [pressed](BitmapCanvas& c) {
            c.fill(list_face);
            c.fill_round_rect(c.bounds(), 9, pressed ? Palette::highlight : Palette::frame);
            c.fill_round_rect({ 2, 2, c.width() - 2, c.height() - 2 }, 8, pressed ? RGB(120, 80, 16) : Palette::panel_light);
            c.label(c.bounds(), u"離開", Palette::white, 22, true);
        });
    }
    add_video_list_templates(module);
}
