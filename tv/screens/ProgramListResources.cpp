/*
 * Draws the channel list's pictures on bitmap canvases and registers them with the list's dialog
 * template in a module's resources. Each helper paints its picture across the whole canvas, so the
 * size given at registration decides its shape; AddProgramListResources pairs each ID with a size
 * and a helper.
 */
#include "tv/screens/ProgramListResources.h"

#include "tv/screens/CProgramListDlg.h"
#include "tv/screens/TvScreenResources.h"

#include "platform/include/program_services.h"
#include "tv/core/TelvixPictures.h"

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;

void column_head(BitmapCanvas& c)
{
    // Lighter at the top, fading to the face; the last two rows become an amber line.
    c.vertical_gradient(c.bounds(), Palette::panel_light, PICTURE_FACE);
    c.fill_rect({ 0, c.height() - 2, c.width(), c.height() }, Palette::highlight);
}

void word_box(BitmapCanvas& c)
{
    // The face fill comes first so the pixels outside the rounded corners keep the panel colour.
    c.fill(PICTURE_FACE);
    c.fill_round_rect(c.bounds(), 5, Palette::highlight);
    // Inset by one pixel with a radius one smaller, leaving a 1-pixel amber rim round the pressed
    // face.
    c.fill_round_rect({ 1, 1, c.width() - 1, c.height() - 1 }, 4, PICTURE_PRESSED_FACE);
}

void text_well(BitmapCanvas& c)
{
    c.fill(PICTURE_WELL);
    c.fill_rect({ 0, c.height() - 1, c.width(), c.height() }, Palette::panel_light);
}

// A row: the plain one on the panel's face with a rule under it, the selected one lit in amber so
// its black caption stands out.
void list_row(BitmapCanvas& c, bool selected)
{
    if (selected) {
        // The early return keeps the plain row's bottom rule off the selected row.
        c.vertical_gradient(c.bounds(), RGB(255, 214, 120), Palette::highlight);
        c.frame_rect(c.bounds(), Palette::white);
        return;
    }
    c.vertical_gradient(c.bounds(), Palette::panel_light, PICTURE_FACE);
    c.fill_rect({ 0, c.height() - 1, c.width(), c.height() }, PICTURE_RIM);
}

} // namespace

void AddProgramListResources(HMODULE module)
{
    auto& resources = kivo::module_resources(module);
    resources.add_bitmap(IDB_LIST_COLUMN_HEAD, 204, 33, column_head);
    resources.add_bitmap(IDB_LIST_WORD_BOX, 50, 22, word_box);
    // The time and name boxes share one drawing and one size, 107 by 20.
    resources.add_bitmap(IDB_LIST_TIME_BOX, 107, 20, text_well);
    resources.add_bitmap(IDB_LIST_NAME_BOX, 107, 20, text_well);
    resources.add_bitmap(IDB_LIST_ROW, 204, 36, [](BitmapCanvas& c) { list_row(c, false); });
    resources.add_bitmap(IDB_LIST_ROW_SELECTED, 204, 36, [](BitmapCanvas& c) { list_row(c, true); });

    // The template only declares the controls: the list places each one itself. 1036 is declared
    // and never used.
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    kivo::DialogTemplate dialog { CProgramListDlg::IDD, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, { 0, 0, 480, 272 }, u"", {}, true };
    dialog.controls.push_back(TemplateControl(CProgramListDlg::IDC_PAGE_UP, u"BUTTON", button, { 420, 8, 472, 60 }));
    dialog.controls.push_back(TemplateControl(CProgramListDlg::IDC_PAGE_DOWN, u"BUTTON", button, { 420, 76, 472, 128 }));
    dialog.controls.push_back(TemplateControl(CProgramListDlg::IDC_EXIT, u"BUTTON", button, { 420, 212, 472, 264 }));
    dialog.controls.push_back(TemplateControl(CProgramListDlg::IDC_TITLE, u"STATIC", WS_CHILD | WS_VISIBLE | SS_BITMAP, { 8, 8, 392, 43 }));
    // Lacks WS_VISIBLE, so it is created hidden at 1 by 1.
    dialog.controls.push_back(TemplateControl(CProgramListDlg::IDC_UNUSED, u"STATIC", WS_CHILD, { 0, 0, 1, 1 }));
    kivo::dialog_templates().add(module, std::move(dialog));
}
