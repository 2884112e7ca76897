#include "tv/screens/PromptResources.h"

#include "platform/include/program_services.h"
#include "tv/core/TelvixPictures.h"
#include "tv/screens/CCardWarnDlg.h"
#include "tv/screens/CExitDlg.h"
#include "tv/screens/CTunerWarnDlg.h"
#include "tv/screens/ScreenPictures.h"
#include "tv/screens/TvScreenResources.h"

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;

// The overlays cover the picture: their lower part is one plain colour, which the buttons' corners
// take instead of the video key, so no video shows through them.
constexpr COLORREF BAR_COLOUR = Palette::panel;
constexpr int PLAIN_TOP = 160;

void add_ok_button(kivo::ResourceTable& resources, UINT up, UINT down)
{
    constexpr int width = 63, height = 39, radius = 7;
    for (bool pressed : { false, true }) {
        resources.add_bitmap(pressed ? down : up, width, height, [pressed](BitmapCanvas& c) {
            c.fill(BAR_COLOUR);
            c.fill_round_rect({ 0, 0, width, height }, radius, pressed ? Palette::highlight : PICTURE_RIM);
            c.fill_round_rect({ 2, 2, width - 2, height - 2 }, radius - 1, pressed ? PICTURE_PRESSED_FACE : Palette::ok);
            DrawTickSymbol(c, width, height);
        });
    }
}

// A warning sign: a triangle with an exclamation mark, filling the rectangle.
void warning_sign(BitmapCanvas& c, const RECT& box, COLORREF colour)
{
    c.arrow(box, BitmapCanvas::Direction::Up, colour);
    int cx = (box.left + box.right) / 2;
    int height = box.bottom - box.top;
    c.fill_rect({ cx - 2, box.top + height * 2 / 5, cx + 3, box.top + height * 3 / 4 }, Palette::black);
    c.fill_rect({ cx - 2, box.top + height * 4 / 5, cx + 3, box.top + height * 4 / 5 + 5 }, Palette::black);
}

// A memory card: a slab with a cut corner and its contacts.
void card_sign(BitmapCanvas& c, int left, int top)
{
    c.fill_rect({ left, top + 8, left + 34, top + 44 }, Palette::white);
    c.fill_rect({ left + 8, top, left + 34, top + 8 }, Palette::white);
    for (int i = 0; i < 4; ++i)
        c.fill_rect({ left + 11 + i * 6, top + 2, left + 14 + i * 6, top + 10 }, Palette::highlight);
}

// An aerial: a mast with its two arms.
void aerial_sign(BitmapCanvas& c, int left, int top)
{
    int cx = left + 20;
    for (int d = -1; d <= 1; ++d) {
        c.line(cx + d, top + 14, cx + d, top + 44, Palette::white);
        c.line(cx + d, top + 14, left + 2 + d, top, Palette::white);
        c.line(cx + d, top + 14, left + 38 + d, top, Palette::white);
    }
    c.fill_rect({ cx - 10, top + 42, cx + 11, top + 46 }, Palette::white);
}

// The full-screen background: dark above, lightening into the plain colour of the lower part, where
// the button sits; the sign of what is wrong in the top left corner.
void background(BitmapCanvas& c, bool card)
{
    c.vertical_gradient({ 0, 0, 480, PLAIN_TOP }, RGB(4, 10, 20), BAR_COLOUR);
    c.fill_rect({ 0, PLAIN_TOP, 480, 272 }, BAR_COLOUR);
    c.fill_rect({ 0, 0, 480, 6 }, Palette::warning);
    if (card)
        card_sign(c, 18, 14);
    else
        aerial_sign(c, 16, 14);
}

// A message image: the warning sign over the message, Chinese above English.
void add_message(kivo::ResourceTable& resources, UINT id, std::u16string_view chinese, std::u16string_view english)
{
    resources.add_bitmap(id, WARNING_IMAGE_WIDTH, WARNING_IMAGE_HEIGHT, [chinese, english](BitmapCanvas& c) {
        c.fill(PICTURE_FACE);
        c.frame_rect(c.bounds(), PICTURE_RIM, 2);
        warning_sign(c, { 131, 10, 179, 52 }, Palette::highlight);
        c.label({ 6, 60, WARNING_IMAGE_WIDTH - 6, 92 }, chinese, Palette::white, 22);
        c.label({ 6, 96, WARNING_IMAGE_WIDTH - 6, 126 }, english, Palette::white, 18);
    });
}

void add_prompt_pictures(kivo::ResourceTable& resources)
{
    resources.add_bitmap(IDB_CARD_WARNING_BACKGROUND, 480, 272, [](BitmapCanvas& c) { background(c, true); });
    resources.add_bitmap(IDB_TUNER_WARNING_BACKGROUND, 480, 272, [](BitmapCanvas& c) { background(c, false); });
    add_ok_button(resources, IDB_CARD_WARNING_OK_UP, IDB_CARD_WARNING_OK_DOWN);
    add_ok_button(resources, IDB_TUNER_WARNING_OK_UP, IDB_TUNER_WARNING_OK_DOWN);
    add_message(resources, CARD_NO_CARD, u"未插入記憶卡", u"No memory card");
    add_message(resources, CARD_ERROR, u"記憶卡錯誤", u"Memory card error");
    add_message(resources, CARD_NO_NAVIGATION, u"找不到導航程式", u"No navigation program");
    add_message(resources, CARD_WRITE_PROTECTED, u"記憶卡防寫", u"Memory card is write-protected");
    add_message(resources, CARD_FULL, u"記憶卡已滿", u"Memory card is full");
    add_message(resources, IDB_TUNER_NOT_READY, u"電視調諧器未就緒", u"TV tuner not ready");
}

// The screens place every control themselves: the templates only declare them. The overlays start
// hidden.
void add_prompt_templates(HMODULE module)
{
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    constexpr RECT screen { 0, 0, 480, 272 };

    kivo::DialogTemplate exit { CExitDlg::IDD, WS_POPUP, 0, screen, u"", {}, true };
    exit.controls = { TemplateControl(IDOK, u"BUTTON", button), TemplateControl(IDCANCEL, u"BUTTON", button) };
    kivo::dialog_templates().add(module, std::move(exit));

    for (UINT id : { CCardWarnDlg::IDD, CTunerWarnDlg::IDD }) {
        kivo::DialogTemplate overlay { id, WS_POPUP, 0, screen, u"", {}, true };
        overlay.controls = { TemplateControl(IDOK, u"BUTTON", button) };
        kivo::dialog_templates().add(module, std::move(overlay));
    }
}

} // namespace

void AddPromptResources(HMODULE module)
{
    add_prompt_pictures(kivo::module_resources(module));
    add_prompt_templates(module);
}
