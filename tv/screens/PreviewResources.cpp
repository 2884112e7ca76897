#include "tv/screens/PreviewResources.h"

#include "tv/screens/CPreviewDlg.h"
#include "tv/screens/TvScreenResources.h"

#include "platform/include/program_services.h"
#include "tv/core/TelvixPictures.h"

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;

// The picture's window inside a cell, and the dark screen it shows without a picture.
constexpr RECT PICTURE_WINDOW = { CPreviewDlg::PICTURE_X, CPreviewDlg::PICTURE_Y, CPreviewDlg::PICTURE_X + CPreviewDlg::PICTURE_WIDTH,
    CPreviewDlg::PICTURE_Y + CPreviewDlg::PICTURE_HEIGHT };
constexpr COLORREF SCREEN_OFF = RGB(4, 8, 16);

// A cell: a rounded face with a rim (amber when selected) around a small screen and a caption
// well below it. The frame's screen is dark (no picture); the overlay's is the transparent colour,
// so the overlay redraws rim and caption well around whatever picture the cell shows.
void cell(BitmapCanvas& c, bool selected, bool overlay)
{
    const COLORREF rim = selected ? Palette::highlight : PICTURE_RIM;
    c.fill(PICTURE_FACE);
    c.frame_rect(c.bounds(), rim, selected ? 3 : 1);
    const RECT bezel = { PICTURE_WINDOW.left - 2, PICTURE_WINDOW.top - 2, PICTURE_WINDOW.right + 2, PICTURE_WINDOW.bottom + 2 };
    c.fill_rect(bezel, selected ? Palette::highlight : Palette::panel_light);
    c.fill_rect(PICTURE_WINDOW, overlay ? BitmapCanvas::transparent_key : SCREEN_OFF);
    if (!overlay) {
        // A small screen symbol in the dark window, so an empty cell reads as a picture to come.
        const int cx = (PICTURE_WINDOW.left + PICTURE_WINDOW.right) / 2;
        const int cy = (PICTURE_WINDOW.top + PICTURE_WINDOW.bottom) / 2;
        c.frame_rect({ cx - 14, cy - 10, cx + 14, cy + 8 }, Palette::grey, 2);
        c.fill_rect({ cx - 6, cy + 10, cx + 6, cy + 12 }, Palette::grey);
    }
    c.fill_rect({ PICTURE_WINDOW.left, 79, PICTURE_WINDOW.right, c.height() - 3 }, PICTURE_WELL);
}

} // namespace

void AddPreviewResources(HMODULE module)
{
    auto& resources = kivo::module_resources(module);
    resources.add_bitmap(IDB_PREVIEW_FRAME, PREVIEW_CELL_WIDTH, PREVIEW_CELL_HEIGHT, [](BitmapCanvas& c) { cell(c, false, false); });
    resources.add_bitmap(IDB_PREVIEW_FRAME_SELECTED, PREVIEW_CELL_WIDTH, PREVIEW_CELL_HEIGHT, [](BitmapCanvas& c) { cell(c, true, false); });
    resources.add_bitmap(IDB_PREVIEW_OVERLAY, PREVIEW_CELL_WIDTH, PREVIEW_CELL_HEIGHT, [](BitmapCanvas& c) { cell(c, false, true); });
    resources.add_bitmap(IDB_PREVIEW_OVERLAY_SELECTED, PREVIEW_CELL_WIDTH, PREVIEW_CELL_HEIGHT, [](BitmapCanvas& c) { cell(c, true, true); });

    // The template only declares the controls: the screen places each one itself.
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    kivo::DialogTemplate dialog { CPreviewDlg::IDD, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, { 0, 0, 480, 272 }, u"", {}, true };
    dialog.controls.push_back(TemplateControl(CPreviewDlg::IDC_PREVIEW_UP, u"BUTTON", button, { 420, 8, 472, 60 }));
    dialog.controls.push_back(TemplateControl(CPreviewDlg::IDC_PREVIEW_DOWN, u"BUTTON", button, { 420, 76, 472, 128 }));
    dialog.controls.push_back(TemplateControl(CPreviewDlg::IDC_PREVIEW_EXIT, u"BUTTON", button, { 420, 212, 472, 264 }));
    dialog.controls.push_back(TemplateControl(CPreviewDlg::IDC_PREVIEW_TITLE, u"STATIC", WS_CHILD | WS_VISIBLE | SS_BITMAP, { 8, 8, 392, 43 }));
    kivo::dialog_templates().add(module, std::move(dialog));
}
