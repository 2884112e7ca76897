#include "tv/screens/SetupResources.h"

#include "platform/include/program_services.h"
#include "tv/core/TelvixPictures.h"
#include "tv/screens/CBrightnessDlg.h"
#include "tv/screens/CLanguageDlg.h"
#include "tv/screens/CLocationDlg.h"
#include "tv/screens/CTimeZoneDlg.h"
#include "tv/screens/TvScreenResources.h"

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

// The value box's trough, where the level's fill or the time zone's text shows.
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

void add_setup_pictures(kivo::ResourceTable& resources)
{
    add_arrow(resources, IDB_SETUP_DECREASE_UP, IDB_SETUP_DECREASE_DOWN, Direction::Left);
    add_arrow(resources, IDB_SETUP_INCREASE_UP, IDB_SETUP_INCREASE_DOWN, Direction::Right);
    resources.add_bitmap(IDB_SETUP_VALUE_BOX, 204, 30, [](BitmapCanvas& c) {
        c.fill(PICTURE_FACE);
        c.frame_rect(c.bounds(), PICTURE_RIM, 1);
        c.fill_rect(trough, PICTURE_WELL);
        c.frame_rect({ trough.left - 1, trough.top - 1, trough.right + 1, trough.bottom + 1 }, PICTURE_RIM, 1);
    });
}

// The screens place every control themselves: the templates only declare them. They clip their
// children, so what a screen paints never covers its buttons and labels.
void add_setup_templates(HMODULE module)
{
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    constexpr DWORD label = WS_CHILD | WS_VISIBLE | SS_BITMAP;
    constexpr RECT screen { 0, 0, 480, 272 };
    constexpr DWORD style = WS_POPUP | WS_CLIPCHILDREN;

    for (UINT id : { CBrightnessDlg::IDD, CTimeZoneDlg::IDD }) {
        kivo::DialogTemplate dialog { id, style, 0, screen, u"", {}, true };
        dialog.controls = { TemplateControl(IDOK, u"BUTTON", button), TemplateControl(CValueSetupScreen::IDC_DECREASE, u"BUTTON", button),
            TemplateControl(CValueSetupScreen::IDC_INCREASE, u"BUTTON", button) };
        kivo::dialog_templates().add(module, std::move(dialog));
    }
    for (UINT id : { CLanguageDlg::IDD, CLocationDlg::IDD }) {
        kivo::DialogTemplate dialog { id, style, 0, screen, u"", {}, true };
        dialog.controls = { TemplateControl(IDOK, u"BUTTON", button), TemplateControl(COptionSetupScreen::IDC_TITLE, u"STATIC", label),
            TemplateControl(COptionSetupScreen::IDC_CURRENT, u"STATIC", label) };
        kivo::dialog_templates().add(module, std::move(dialog));
    }
}

} // namespace

void AddSetupResources(HMODULE module)
{
    add_setup_pictures(kivo::module_resources(module));
    add_setup_templates(module);
}
