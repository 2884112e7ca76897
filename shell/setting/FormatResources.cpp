#include "shell/setting/FormatResources.h"

#include "platform/include/program_services.h"
#include "shell/setting/ChoicePictures.h"
#include "shell/setting/PagePictures.h"
#include "shell/setting/SettingResources.h"

#include <initializer_list>
#include <string_view>

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

// Inside the warning frame: the low-battery message and the notices stand on it.
constexpr COLORREF warning_inside = RGB(28, 58, 72);
constexpr int page_width = 480;
constexpr int page_height = 272;
constexpr int low_battery_width = 280;
constexpr int notice_width = 300;
constexpr int message_height = 130;

// Lines of text centred one under the other from the top of the area, the first one bold and
// taller when `heading` is given.
void text_lines(BitmapCanvas& canvas, RECT area, std::initializer_list<std::u16string_view> lines, int height, int heading = 0)
{
    LONG top = area.top;
    bool first = true;
    for (std::u16string_view line : lines) {
        int cell = first && heading ? heading : height;
        canvas.label({ area.left, top, area.right, top + cell + 4 }, line, Palette::white, cell, first && heading);
        top += cell + (first && heading ? 10 : 5);
        first = false;
    }
}

// A memory card filling the box: its body with the cut corner (in the colour behind it) and its
// contacts along the top.
void draw_card_in_box(BitmapCanvas& canvas, const RECT& box, COLORREF behind)
{
    int width = box.right - box.left;
    int height = box.bottom - box.top;
    canvas.fill_round_rect(box, 4, Palette::white);
    int cut = width / 3;
    for (int row = 0; row <= cut; ++row)
        canvas.line(box.right - cut + row, box.top, box.right, box.top + cut - row, behind);
    int contact = width / 10;
    for (int i = 0; i < 4; ++i) {
        int left = box.left + contact + i * contact * 3 / 2;
        canvas.fill_rect({ left, box.top + height / 12, left + contact * 3 / 4, box.top + height / 4 }, Palette::highlight);
    }
}

// A tick or a cross in a disc, at the card's lower right corner.
void draw_mark(BitmapCanvas& canvas, int centre_x, int centre_y, bool tick)
{
    constexpr int radius = 15;
    canvas.fill_ellipse({ centre_x - radius, centre_y - radius, centre_x + radius, centre_y + radius }, tick ? Palette::ok : Palette::warning);
    if (tick) {
        draw_thick_line(canvas, centre_x - 8, centre_y, centre_x - 2, centre_y + 7, Palette::white);
        draw_thick_line(canvas, centre_x - 2, centre_y + 7, centre_x + 9, centre_y - 7, Palette::white);
    } else {
        draw_thick_line(canvas, centre_x - 7, centre_y - 7, centre_x + 7, centre_y + 7, Palette::white);
        draw_thick_line(canvas, centre_x - 7, centre_y + 7, centre_x + 7, centre_y - 7, Palette::white);
    }
}

// A padlock, closed.
void draw_lock(BitmapCanvas& canvas, int left, int top)
{
    canvas.fill_round_rect({ left + 3, top, left + 23, top + 22 }, 9, Palette::highlight);
    canvas.fill_round_rect({ left + 8, top + 5, left + 18, top + 22 }, 5, warning_inside);
    canvas.fill_rect({ left, top + 14, left + 26, top + 34 }, Palette::highlight);
    canvas.fill_rect({ left + 11, top + 20, left + 15, top + 28 }, warning_inside);
}

// A battery lying on its side with one red bar left.
void draw_low_battery(BitmapCanvas& canvas, int left, int top)
{
    canvas.fill_rect({ left, top, left + 56, top + 30 }, Palette::white);
    canvas.fill_rect({ left + 3, top + 3, left + 53, top + 27 }, warning_inside);
    canvas.fill_rect({ left + 56, top + 9, left + 62, top + 21 }, Palette::white);
    canvas.fill_rect({ left + 6, top + 6, left + 16, top + 24 }, Palette::warning);
}

// The hourglass of the busy picture, filling the box: glass, frame and sand running down.
void draw_hourglass(BitmapCanvas& canvas, const RECT& box)
{
    int middle = (box.top + box.bottom) / 2;
    canvas.fill_rect({ box.left, box.top, box.right, box.top + 8 }, Palette::frame);
    canvas.fill_rect({ box.left, box.bottom - 8, box.right, box.bottom }, Palette::frame);
    canvas.arrow({ box.left + 8, box.top + 8, box.right - 8, middle + 2 }, Direction::Down, Palette::white);
    canvas.arrow({ box.left + 8, middle - 2, box.right - 8, box.bottom - 8 }, Direction::Up, Palette::white);
    // What is left of the sand above, the thread falling and the heap below.
    int width = box.right - box.left;
    canvas.arrow({ box.left + width / 4, middle - 30, box.right - width / 4, middle }, Direction::Down, Palette::highlight);
    canvas.fill_rect({ box.left + width / 2 - 1, middle, box.left + width / 2 + 2, box.bottom - 30 }, Palette::highlight);
    canvas.arrow({ box.left + 18, box.bottom - 34, box.right - 18, box.bottom - 8 }, Direction::Up, Palette::highlight);
}

// The format question: everything on the card will be deleted.
void draw_question(BitmapCanvas& canvas)
{
    draw_page_background(canvas, u"格式化記憶卡");
    draw_card_in_box(canvas, { 24, 72, 72, 136 }, setting_background);
    text_lines(canvas, { 84, 62, 396, 176 },
        { u"要格式化記憶卡嗎?", u"卡上的資料將全部刪除:", u"導航圖資與軟體、", u"音樂、影片與相片。" }, 16, 20);
    canvas.label({ 0, 240, 400, 266 }, u"請選擇「是」,再按「確定」", Palette::frame, 15);
}

// The second question: is the user sure.
void draw_sure(BitmapCanvas& canvas)
{
    draw_page_background(canvas, u"格式化記憶卡");
    draw_card_in_box(canvas, { 24, 72, 72, 136 }, setting_background);
    canvas.label({ 24, 96, 72, 132 }, u"?", Palette::warning, 30, true);
    text_lines(canvas, { 84, 66, 396, 176 }, { u"您確定嗎?", u"卡上的所有檔案", u"都將永久遺失。" }, 17, 24);
    canvas.label({ 0, 240, 400, 266 }, u"請選擇「是」,再按「確定」開始", Palette::frame, 15);
}

// The format under way. Its top-left part is the plain side band: drawn over the hourglass
// panel, it takes the hourglass away for a moment (the busy animation).
void draw_busy(BitmapCanvas& canvas)
{
    canvas.fill(setting_background);
    canvas.fill_rect({ 0, 0, busy_blank_width, page_height }, title_band_colour);
    draw_gear(canvas, { 45, 206, 105, 266 }, setting_background, title_band_colour);
    canvas.label({ 160, 8, 470, 44 }, u"正在格式化記憶卡", Palette::white, 22, true);
    canvas.fill_rect({ busy_blink_x, busy_blink_y, busy_blink_x + busy_blank_width, busy_blink_y + busy_blank_height }, title_band_colour);
    draw_hourglass(canvas, { busy_blink_x + 35, busy_blink_y + 30, busy_blink_x + busy_blank_width - 35, busy_blink_y + busy_blank_height - 30 });
    text_lines(canvas, { 326, 80, 478, 250 }, { u"請稍候。", u"請勿取出", u"記憶卡,", u"也請勿", u"關閉電源。" }, 16, 18);
}

// The end of a format: done, or failed.
void draw_result(BitmapCanvas& canvas, bool done)
{
    draw_page_background(canvas, u"格式化記憶卡");
    draw_card_in_box(canvas, { 40, 80, 104, 164 }, setting_background);
    draw_mark(canvas, 100, 160, done);
    if (done) {
        text_lines(canvas, { 120, 80, 470, 220 }, { u"格式化完成", u"記憶卡已清空,", u"可以開始使用。" }, 17, 24);
    } else {
        text_lines(canvas, { 120, 80, 470, 220 }, { u"格式化失敗", u"無法格式化記憶卡。", u"請檢查記憶卡", u"後再試一次。" }, 17, 24);
    }
}

// The warning frame the low-battery message and the notices are drawn into.
void draw_warning(BitmapCanvas& canvas)
{
    draw_page_background(canvas, u"記憶卡");
    canvas.fill_round_rect({ 70, 52, 390, 198 }, 10, Palette::highlight);
    canvas.fill_round_rect({ 74, 56, 386, 194 }, 8, warning_inside);
}

void draw_low_battery_message(BitmapCanvas& canvas)
{
    canvas.fill(warning_inside);
    draw_low_battery(canvas, 8, 14);
    text_lines(canvas, { 76, 6, 280, 128 }, { u"電池電量不足", u"請接上電源變壓器,", u"充電後再進行", u"格式化。" }, 16, 18);
}

void draw_notice(BitmapCanvas& canvas, bool no_card)
{
    canvas.fill(warning_inside);
    if (no_card) {
        // The slot empty, the card to go in.
        canvas.frame_rect({ 10, 14, 50, 66 }, Palette::frame, 2);
        canvas.arrow({ 16, 74, 44, 100 }, Direction::Up, Palette::highlight);
        text_lines(canvas, { 60, 10, 300, 128 }, { u"沒有記憶卡", u"請插入記憶卡後", u"再執行本程式。" }, 16, 19);
    } else {
        draw_card_in_box(canvas, { 10, 14, 50, 66 }, warning_inside);
        draw_lock(canvas, 18, 76);
        text_lines(canvas, { 60, 10, 300, 128 }, { u"防寫保護", u"記憶卡已鎖定,", u"無法格式化。" }, 16, 19);
    }
}

kivo::DialogControl format_page_button(UINT id, int x, int y, int width, int height)
{
    return { static_cast<int>(id), u"BUTTON", u"", WS_CHILD | BS_OWNERDRAW, { x, y, x + width, y + height }, 0 };
}

std::vector<kivo::DialogControl> question_controls(UINT confirm_id)
{
    return {
        format_page_button(confirm_id, 405, 60, page_button_width, page_button_height),
        format_page_button(IDCANCEL, 405, 215, page_button_width, page_button_height),
        format_page_button(IDC_FORMAT_YES, format_yes_x, format_answer_y, answer_button_width, answer_button_height),
        format_page_button(IDC_FORMAT_NO, format_no_x, format_answer_y, answer_button_width, answer_button_height),
    };
}

} // namespace

void show_format_choice(CBitmapButton& yes, CBitmapButton& no, int choice)
{
    yes.LoadBitmaps(choice == 1 ? IDB_YES_CHOSEN : IDB_YES_NOT_CHOSEN, IDB_YES_DOWN);
    no.LoadBitmaps(choice == 1 ? IDB_NO_NOT_CHOSEN : IDB_NO_CHOSEN, IDB_NO_DOWN);
    yes.Invalidate();
    no.Invalidate();
}

void add_format_resources(HINSTANCE module)
{
    auto& resources = kivo::module_resources(module);
    resources.add_bitmap(IDB_FORMAT_QUESTION, page_width, page_height, draw_question);
    resources.add_bitmap(IDB_FORMAT_SURE, page_width, page_height, draw_sure);
    resources.add_bitmap(IDB_FORMAT_BUSY, page_width, page_height, draw_busy);
    resources.add_bitmap(IDB_FORMAT_DONE, page_width, page_height, [](BitmapCanvas& canvas) { draw_result(canvas, true); });
    resources.add_bitmap(IDB_FORMAT_FAILED, page_width, page_height, [](BitmapCanvas& canvas) { draw_result(canvas, false); });
    resources.add_bitmap(IDB_FORMAT_WARNING, page_width, page_height, draw_warning);
    resources.add_bitmap(IDB_FORMAT_LOW_BATTERY, low_battery_width, message_height, draw_low_battery_message);
    resources.add_bitmap(IDB_NOTICE_WRITE_PROTECTED, notice_width, message_height, [](BitmapCanvas& canvas) { draw_notice(canvas, false); });
    resources.add_bitmap(IDB_NOTICE_NO_CARD, notice_width, message_height, [](BitmapCanvas& canvas) { draw_notice(canvas, true); });

    auto& templates = kivo::dialog_templates();
    templates.add(module, { IDD_FORMAT_CONFIRM, WS_POPUP, 0, { 0, 0, page_width, page_height }, u"format question", question_controls(IDOK), true });
    templates.add(module,
        { IDD_FORMAT_PROGRESS, WS_POPUP, 0, { 0, 0, page_width, page_height }, u"format progress", question_controls(IDC_FORMAT_GO), true });
    templates.add(module,
        { IDD_SD_NOTICE, WS_POPUP, 0, { 0, 0, page_width, page_height }, u"card notice",
            { format_page_button(IDC_NOTICE_OK, notice_ok_x, notice_ok_y, page_button_width, page_button_height) }, true });
}
