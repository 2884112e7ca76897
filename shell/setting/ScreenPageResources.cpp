#include "shell/setting/ScreenPageResources.h"

#include "platform/include/program_services.h"
#include "shell/setting/ChoicePictures.h"
#include "shell/setting/PagePictures.h"
#include "shell/setting/SettingResources.h"

#include <vector>

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;

// The inside of a picker's frame, under its bar or label.
constexpr COLORREF picker_inside = Palette::panel;
// The bar's steps, a warm light like the sun of the main page's Screen button.
constexpr COLORREF bar_colour = RGB(255, 208, 64);
// The band of a picker's name above its frame.
constexpr int picker_name_height = 24;
constexpr int picker_name_left = 100;
constexpr int picker_name_right = 400;

// A frame: a rounded box on the page's colour, its rim lit when it has the focus.
void draw_picker_frame(BitmapCanvas& canvas, bool focused)
{
    RECT all = canvas.bounds();
    int rim = focused ? 3 : 2;
    canvas.fill(setting_background);
    canvas.fill_round_rect(all, 8, focused ? Palette::highlight : Palette::frame);
    canvas.fill_round_rect({ all.left + rim, all.top + rim, all.right - rim, all.bottom - rim }, 8 - rim, picker_inside);
}

// A level's bar: one step for each level, each a little taller than the one before, standing on
// the bar's bottom.
void draw_level_bar(BitmapCanvas& canvas, int level)
{
    canvas.fill(picker_inside);
    for (int step = 0; step < level; ++step) {
        int left = step * (level_step_width + level_step_gap);
        int top = level_bar_height - (8 + 2 * step);
        canvas.fill_rect({ left, top, left + level_step_width, level_bar_height }, bar_colour);
    }
}

// A page's background: its title, each picker's name just above it, and the hint at the foot.
void draw_picker_page_background(BitmapCanvas& canvas, std::u16string_view title, const std::u16string_view (&names)[picker_count])
{
    draw_page_background(canvas, title);
    for (int picker = 0; picker < picker_count; ++picker) {
        LONG top = picker_places[picker].area.top;
        canvas.label({ picker_name_left, top - picker_name_height - 4, picker_name_right, top - 4 }, names[picker],
            Palette::white, 17, true);
    }
    canvas.label({ 0, 250, 400, 270 }, u"點選數值即可選取,以箭頭變更", Palette::frame, 13);
}

kivo::DialogControl picker_page_button(UINT id, const char16_t* text, int x, int y, int width, int height)
{
    return { static_cast<int>(id), u"BUTTON", text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, { x, y, x + width, y + height }, 0 };
}

// A page's template: the arrows of its two pickers (left and right, picker by picker), OK and
// Cancel.
kivo::DialogTemplate picker_page(UINT id, const char16_t* caption, const UINT (&arrows)[picker_count][2])
{
    std::vector<kivo::DialogControl> controls;
    for (int picker = 0; picker < picker_count; ++picker) {
        int y = picker_places[picker].arrow_y;
        controls.push_back(picker_page_button(arrows[picker][0], u"<", left_arrow_x, y, arrow_button_size, arrow_button_size));
        controls.push_back(picker_page_button(arrows[picker][1], u">", right_arrow_x, y, arrow_button_size, arrow_button_size));
    }
    controls.push_back(picker_page_button(IDOK, u"OK", 405, 60, page_button_width, page_button_height));
    controls.push_back(picker_page_button(IDCANCEL, u"Cancel", 405, 215, page_button_width, page_button_height));
    return { id, WS_POPUP, 0, { 0, 0, 480, 272 }, caption, controls, true };
}

} // namespace

void add_screen_resources(HINSTANCE module)
{
    auto& resources = kivo::module_resources(module);
    resources.add_bitmap(IDB_PICKER_BACKGROUND, 480, 272, [](BitmapCanvas& canvas) {
        draw_picker_page_background(canvas, u"螢幕", { u"亮度", u"背光自動關閉" });
    });
    resources.add_bitmap(IDB_DISPLAY_MODE_BACKGROUND, 480, 272, [](BitmapCanvas& canvas) {
        draw_picker_page_background(canvas, u"顯示模式", { u"導航與電視的畫面配置", u"導航與電視同時執行時" });
    });
    for (bool focused : { true, false }) {
        resources.add_bitmap(focused ? IDB_PICKER_FOCUSED : IDB_PICKER_OTHER, picker_width, picker_height,
            [focused](BitmapCanvas& canvas) { draw_picker_frame(canvas, focused); });
    }
    for (int level = 1; level <= 5; ++level) {
        resources.add_bitmap(level_bars[level], level_bar_width(level), level_bar_height,
            [level](BitmapCanvas& canvas) { draw_level_bar(canvas, level); });
    }

    auto& templates = kivo::dialog_templates();
    const UINT screen_arrows[picker_count][2] = { { IDC_BRIGHT_DOWN, IDC_BRIGHT_UP }, { IDC_BACKLIGHT_DOWN, IDC_BACKLIGHT_UP } };
    templates.add(module, picker_page(IDD_SCREEN, u"screen", screen_arrows));
    const UINT mode_arrows[picker_count][2] = { { IDC_LAYOUT_DOWN, IDC_LAYOUT_UP }, { IDC_PRIORITY_DOWN, IDC_PRIORITY_UP } };
    templates.add(module, picker_page(IDD_DISPLAY_MODE, u"display mode", mode_arrows));
}
