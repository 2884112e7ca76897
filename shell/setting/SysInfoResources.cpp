#include "shell/setting/SysInfoResources.h"

#include "platform/include/program_services.h"
#include "shell/setting/PagePictures.h"
#include "shell/setting/SettingResources.h"

#include <vector>

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

// The edge every row's icon carries; the frame of a row that is not selected is drawn in it, so it
// takes the selected frame away again.
constexpr COLORREF row_edge_colour = RGB(88, 132, 152);
// The box the power-off time's label is written into, in black.
constexpr COLORREF label_box_colour = RGB(232, 240, 244);

// Where a row's symbol stands and its words go, on its 184 by 38 icon.
constexpr RECT row_symbol_box { 8, 4, 38, 34 };
constexpr RECT words_box { 42, 0, system_row_width - 6, system_row_height };

void draw_row_face(BitmapCanvas& canvas, bool pressed)
{
    canvas.fill(row_edge_colour);
    canvas.fill_rect({ system_row_edge, system_row_edge, system_row_width - system_row_edge, system_row_height - system_row_edge },
        button_face_colour(pressed));
}

// A check box, ticked while the antenna stays on.
void draw_check_box(BitmapCanvas& canvas, bool ticked)
{
    canvas.frame_rect({ 11, 8, 33, 30 }, Palette::white, 2);
    if (!ticked)
        return;
    for (int dx = 0; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            canvas.line(15 + dx, 19 + dy, 20 + dx, 24 + dy, tick_green);
            canvas.line(20 + dx, 24 + dy, 29 + dx, 13 + dy, tick_green);
        }
    }
}

// A loudspeaker with two waves in front of it.
void draw_speaker(BitmapCanvas& canvas)
{
    canvas.fill_rect({ 10, 15, 16, 24 }, Palette::white);
    canvas.arrow({ 12, 8, 24, 31 }, Direction::Left, Palette::white);
    canvas.fill_rect({ 27, 15, 29, 24 }, Palette::highlight);
    canvas.fill_rect({ 32, 11, 34, 28 }, Palette::highlight);
}

// A ring, from which the power, target and restore symbols are cut.
void draw_ring(BitmapCanvas& canvas, COLORREF face)
{
    canvas.fill_ellipse(row_symbol_box, Palette::white);
    canvas.fill_ellipse({ row_symbol_box.left + 4, row_symbol_box.top + 4, row_symbol_box.right - 4, row_symbol_box.bottom - 4 }, face);
}

// The power symbol: a ring open at the top with a bar through the opening.
void draw_power(BitmapCanvas& canvas, COLORREF face)
{
    draw_ring(canvas, face);
    canvas.fill_rect({ 18, 2, 28, 15 }, face);
    canvas.fill_rect({ 21, 3, 25, 19 }, Palette::highlight);
}

// Cross hairs over a target: where the stylus taps during a calibration.
void draw_target(BitmapCanvas& canvas, COLORREF face)
{
    draw_ring(canvas, face);
    canvas.fill_rect({ 4, 18, 42, 20 }, Palette::highlight);
    canvas.fill_rect({ 22, 0, 24, 38 }, Palette::highlight);
    canvas.fill_ellipse({ 20, 16, 26, 22 }, Palette::white);
}

// An arrow going round back to its start: the settings as they left the factory.
void draw_restore(BitmapCanvas& canvas, COLORREF face)
{
    draw_ring(canvas, face);
    canvas.fill_rect({ 26, 4, 39, 19 }, face);
    canvas.arrow({ 28, 13, 40, 23 }, Direction::Up, Palette::highlight);
}

void draw_row_icon(BitmapCanvas& canvas, int row, bool alternate)
{
    // The GPS row's second picture is the antenna not kept on; the others' is the pressed icon.
    bool pressed = row != 0 && alternate;
    draw_row_face(canvas, pressed);
    COLORREF face = button_face_colour(pressed);
    const char16_t* words = u"";
    switch (row) {
    case 0:
        draw_check_box(canvas, !alternate);
        words = u"GPS 常開";
        break;
    case option_key_click:
        draw_speaker(canvas);
        words = u"按鍵音";
        break;
    case option_power_off:
        draw_power(canvas, face);
        words = u"自動關機";
        break;
    case option_calibration:
        draw_target(canvas, face);
        words = u"螢幕校正";
        break;
    default:
        draw_restore(canvas, face);
        words = u"原廠設定";
        break;
    }
    canvas.label(words_box, words, Palette::white, 15, true);
}

void draw_row_frame(BitmapCanvas& canvas, COLORREF colour)
{
    canvas.fill(BitmapCanvas::transparent_key);
    canvas.frame_rect(canvas.bounds(), colour, system_row_edge);
}

// The system page: its title, and the names of the six texts the page writes beside them.
void draw_system_background(BitmapCanvas& canvas)
{
    draw_page_background(canvas, u"系統");
    struct Name {
        RECT box;
        const char16_t* text;
    };
    const Name names[] = {
        { { 212, 56, 278, 74 }, u"產品編號" },
        { { 212, 83, 308, 101 }, u"應用程式" },
        { { 212, 105, 308, 123 }, u"系統" },
        { { 212, 130, 348, 148 }, u"開機程式" },
        { { 212, 191, 281, 209 }, u"容量" },
        { { 212, 214, 281, 232 }, u"可用" },
    };
    for (auto& name : names)
        canvas.label(name.box, name.text, Palette::frame, 13);
    canvas.fill_rect({ 216, 163, 398, 164 }, row_edge_colour);
    canvas.label({ 212, 166, 400, 186 }, u"記憶卡", Palette::frame, 13, true);
}

// An option's background: its title, the question and a line saying what the answer does.
void draw_option_background(BitmapCanvas& canvas, const char16_t* title, const char16_t* question, const char16_t* detail)
{
    draw_page_background(canvas, title);
    canvas.label({ 40, 78, 416, 108 }, question, Palette::white, 20, true);
    canvas.label({ 40, 112, 416, 136 }, detail, Palette::frame, 15);
}

// The key click's answers: the chosen one lit, the other plain, a pressed one on the pressed face.
void draw_click_answer(BitmapCanvas& canvas, const char16_t* word, bool chosen, bool pressed)
{
    constexpr int width = 86;
    constexpr int height = 56;
    draw_button_face(canvas, pressed || chosen, 10);
    bool lit = chosen && !pressed;
    if (lit)
        canvas.fill_round_rect({ 4, 4, width - 4, height - 4 }, 8, Palette::highlight);
    canvas.label({ 0, 0, width, height }, word, lit ? Palette::black : Palette::white, 22, true);
}

} // namespace

void add_system_page_resources(HINSTANCE module)
{
    auto& resources = kivo::module_resources(module);
    resources.add_bitmap(IDB_SYSTEM_BACKGROUND, 480, 272, draw_system_background);
    for (int row = 0; row < system_row_count; ++row) {
        for (bool alternate : { false, true }) {
            const SystemRowIcons& icons = system_row_icons[row];
            resources.add_bitmap(alternate ? icons.pressed : icons.normal, system_row_width, system_row_height,
                [row, alternate](BitmapCanvas& canvas) { draw_row_icon(canvas, row, alternate); });
        }
    }
    resources.add_bitmap(IDB_ROW_FRAME_SELECTED, system_row_width, system_row_height,
        [](BitmapCanvas& canvas) { draw_row_frame(canvas, Palette::highlight); });
    resources.add_bitmap(IDB_ROW_FRAME, system_row_width, system_row_height,
        [](BitmapCanvas& canvas) { draw_row_frame(canvas, row_edge_colour); });

    resources.add_bitmap(IDB_OPTION_KEY_CLICK, 480, 272, [](BitmapCanvas& canvas) {
        draw_option_background(canvas, u"按鍵音", u"點選時要發出按鍵音嗎?", u"「開」發出按鍵音,「關」則不發出");
    });
    resources.add_bitmap(IDB_OPTION_POWER_OFF, 480, 272, [](BitmapCanvas& canvas) {
        draw_option_background(canvas, u"自動關機", u"閒置多久後關機", u"以箭頭選擇時間");
        canvas.fill_round_rect(option_power_off_label, 6, Palette::frame);
        RECT inner = option_power_off_label;
        canvas.fill_round_rect({ inner.left + 2, inner.top + 2, inner.right - 2, inner.bottom - 2 }, 5, label_box_colour);
    });
    resources.add_bitmap(IDB_OPTION_CALIBRATION, 480, 272, [](BitmapCanvas& canvas) {
        draw_option_background(canvas, u"螢幕校正", u"要校正觸控螢幕嗎?", u"選「是」開始校正");
    });
    resources.add_bitmap(IDB_OPTION_FACTORY_SETTINGS, 480, 272, [](BitmapCanvas& canvas) {
        draw_option_background(canvas, u"原廠設定", u"要恢復原廠設定嗎?", u"書籤、電視頻道與設定將被刪除");
    });
    struct Answer {
        UINT picture;
        const char16_t* word;
        bool chosen;
        bool pressed;
    };
    for (Answer answer : { Answer { IDB_CLICK_ON_CHOSEN, u"開", true, false }, Answer { IDB_CLICK_ON_NOT_CHOSEN, u"開", false, false },
             Answer { IDB_CLICK_ON_DOWN, u"開", false, true }, Answer { IDB_CLICK_OFF_CHOSEN, u"關", true, false },
             Answer { IDB_CLICK_OFF_NOT_CHOSEN, u"關", false, false }, Answer { IDB_CLICK_OFF_DOWN, u"關", false, true } }) {
        resources.add_bitmap(answer.picture, 86, 56,
            [answer](BitmapCanvas& canvas) { draw_click_answer(canvas, answer.word, answer.chosen, answer.pressed); });
    }

    auto button = [](UINT id, const char16_t* text) {
        return kivo::DialogControl { static_cast<int>(id), u"BUTTON", text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, { 0, 0, 10, 10 }, 0 };
    };
    kivo::dialog_templates().add(module,
        { IDD_SYSTEM_PAGE, WS_POPUP, 0, { 0, 0, 480, 272 }, system_page_title, { button(IDC_SYSTEM_OK, u"Ok"), button(IDC_SYSTEM_EXIT, u"exit") },
            true });
    kivo::dialog_templates().add(module,
        { IDD_OPTION, WS_POPUP, 0, { 0, 0, 480, 272 }, option_title,
            { button(IDC_OPTION_YES, u"YES"), button(IDC_OPTION_NO, u"NO"), button(IDC_SYSTEM_OK, u"Ok"),
                button(IDC_SYSTEM_EXIT, u"exit") },
            true });
}
