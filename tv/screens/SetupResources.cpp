#include "SetupResources.h"

#include "CBrightnessDlg.h"
#include "CLanguageDlg.h"
#include "CLocationDlg.h"
#include "CTimeZoneDlg.h"
#include "TelvixPictures.h"
#include "program_services.h"

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

// The value box's trough, where the level's fill or the time zone's text shows.
constexpr COLORREF trough_colour = RGB(6, 18, 34);
constexpr RECT trough { 42, 4, 162, 26 };

// An arrow button in the look of the program's buttons, but lying on a panel: its rounded
// corners show the panel's face, not the picture behind the panel.
void add_arrow(kivo::ResourceTable& resources, UINT up, UINT down, Direction direction)
{
    for (bool pressed : { false, true }) {
        resources.add_bitmap(pressed ? down : up, 40, 30, [=](BitmapCanvas& c) {
            c.fill(PICTURE_FACE);
            c.fill_round_rect({ 0, 0, 40, 30 }, 6, pressed ? Palette::highlight : PICTURE_RIM);
            c.fill_round_rect({ 2, 2, 38, 28 }, 5, pressed ? PICTURE_PRESSED_FACE : PICTURE_FACE);
            c.arrow(direction == Direction::Left ? RECT { 12, 7, 26, 23 } : RECT { 14, 7, 28, 23 }, direction, Palette::white);
        });
    }
}

void add_pictures(kivo::ResourceTable& resources)
{
    add_arrow(resources, IDB_SETUP_DECREASE_UP, IDB_SETUP_DECREASE_DOWN, Direction::Left);
    add_arrow(resources, IDB_SETUP_INCREASE_UP, IDB_SETUP_INCREASE_DOWN, Direction::Right);
    resources.add_bitmap(IDB_SETUP_VALUE_BOX, 204, 30, [](BitmapCanvas& c) {
        c.fill(PICTURE_FACE);
        c.frame_rect(c.bounds(), PICTURE_RIM, 1);
        c.fill_rect(trough, trough_colour);
        c.frame_rect({ trough.left - 1, trough.top - 1, trough.right + 1, trough.bottom + 1 }, PICTURE_RIM, 1);
    });
}

kivo::DialogControl Control(UINT id, const char16_t* className, DWORD style)
{
    return { static_cast<int>(id), className, u"", style, { 0, 0, 10, 10 }, 0 };
}

// The screens place every control themselves: the templates only declare them. They clip their
// children, so what a screen paints never covers its buttons and labels.
void add_templates(HMODULE module)
{
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    constexpr DWORD label = WS_CHILD | WS_VISIBLE | SS_BITMAP;
    constexpr RECT screen { 0, 0, 480, 272 };
    constexpr DWORD style = WS_POPUP | WS_CLIPCHILDREN;

    for (UINT id : { CBrightnessDlg::IDD, CTimeZoneDlg::IDD }) {
        kivo::DialogTemplate dialog { id, style, 0, screen, u"", {}, true };
        dialog.controls = { Control(IDOK, u"BUTTON", button), Control(CValueSetupScreen::IDC_DECREASE, u"BUTTON", button),
            Control(CValueSetupScreen::IDC_INCREASE, u"BUTTON", button) };
        kivo::dialog_templates().add(module, std::move(dialog));
    }
    for (UINT id : { CLanguageDlg::IDD, CLocationDlg::IDD }) {
        kivo::DialogTemplate dialog { id, style, 0, screen, u"", {}, true };
        dialog.controls = { Control(IDOK, u"BUTTON", button), Control(COptionSetupScreen::IDC_TITLE, u"STATIC", label),
            Control(COptionSetupScreen::IDC_CURRENT, u"STATIC", label) };
        kivo::dialog_templates().add(module, std::move(dialog));
    }
}

} // namespace

void AddSetupResources(HMODULE module)
{
    add_pictures(kivo::module_resources(module));
    add_templates(module);
}
