#include "tv/screens/EpgResources.h"

#include "platform/include/program_services.h"
#include "tv/core/TelvixPictures.h"
#include "tv/screens/CEpgDlg.h"
#include "tv/screens/CEventDetailDlg.h"
#include "tv/screens/TvScreenResources.h"

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;

constexpr COLORREF SELECTED_TOP = RGB(255, 214, 120);
constexpr COLORREF SELECTED_BOTTOM = Palette::highlight;
constexpr COLORREF SELECTED_RIM = RGB(150, 96, 16);

// The selected day tab: a raised amber face for black text, the strip showing around its corners.
void selected_tab(BitmapCanvas& c)
{
    c.fill(BitmapCanvas::transparent_key);
    RECT face = c.bounds();
    c.fill_round_rect(face, EPG_TAB_CORNER, SELECTED_RIM);
    c.fill_round_rect({ 1, 1, face.right - 1, face.bottom - 1 }, EPG_TAB_CORNER - 1, SELECTED_BOTTOM);
    c.vertical_gradient({ 3, 2, face.right - 3, face.bottom / 2 }, SELECTED_TOP, SELECTED_BOTTOM);
}

// An event row on the panel: the panel's face with a rule under it, so the rows read apart.
void plain_row(BitmapCanvas& c)
{
    RECT all = c.bounds();
    c.fill(PICTURE_FACE);
    c.fill_rect({ 6, all.bottom - 1, all.right - 6, all.bottom }, Palette::panel_light);
}

// The selected event row: an amber bar for black text, its left end marked.
void selected_row(BitmapCanvas& c)
{
    RECT all = c.bounds();
    c.fill(PICTURE_FACE);
    c.fill_round_rect({ 1, 1, all.right - 1, all.bottom - 1 }, 6, SELECTED_RIM);
    c.fill_round_rect({ 2, 2, all.right - 2, all.bottom - 2 }, 5, SELECTED_BOTTOM);
    c.vertical_gradient({ 4, 3, all.right - 4, all.bottom / 2 }, SELECTED_TOP, SELECTED_BOTTOM);
}

// A full-screen template whose controls the screen places itself: three picture buttons and its
// labels. The screen paints its whole background around its children.
void add_template(HMODULE module, UINT id, std::initializer_list<UINT> labels)
{
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    kivo::DialogTemplate dialog { id, WS_POPUP | WS_CLIPCHILDREN, 0, { 0, 0, 480, 272 }, u"", {}, true };
    dialog.controls.push_back(TemplateControl(CEpgDlg::IDC_PAGE_UP, u"BUTTON", button, { 420, 8, 472, 60 }));
    dialog.controls.push_back(TemplateControl(CEpgDlg::IDC_PAGE_DOWN, u"BUTTON", button, { 420, 76, 472, 128 }));
    dialog.controls.push_back(TemplateControl(CEpgDlg::IDC_EXIT, u"BUTTON", button, { 420, 212, 472, 264 }));
    LONG top = 8;
    for (UINT label : labels) {
        dialog.controls.push_back(TemplateControl(label, u"STATIC", WS_CHILD | WS_VISIBLE | SS_BITMAP, { 8, top, 392, top + 35 }));
        top += 34;
    }
    kivo::dialog_templates().add(module, std::move(dialog));
}

} // namespace

void AddEpgResources(HMODULE module)
{
    auto& resources = kivo::module_resources(module);
    resources.add_bitmap(IDB_EPG_TAB_SELECTED, 45, 26, selected_tab);
    resources.add_bitmap(IDB_EPG_ROW, 378, 36, plain_row);
    resources.add_bitmap(IDB_EPG_ROW_SELECTED, 378, 36, selected_row);
    add_template(module, CEpgDlg::IDD, { CEpgDlg::IDC_CAPTION });
    add_template(module, CEventDetailDlg::IDD, { CEventDetailDlg::IDC_TITLE, CEventDetailDlg::IDC_DATE });
}
