/*
 * Registers the scan screens' pictures and the dialog templates of the no-programme prompt, the
 * search-area choice and the scan progress screen. add_scan_pictures paints the pictures on
 * canvases and add_scan_templates declares each dialog's controls; AddScanResources runs the two
 * in that order.
 */
#include "tv/screens/ScanResources.h"

#include "platform/include/program_services.h"
#include "tv/core/TelvixPictures.h"
#include "tv/screens/CNoProgramDlg.h"
#include "tv/screens/CScanDlg.h"
#include "tv/screens/CSearchAreaDlg.h"
#include "tv/screens/TvScreenResources.h"

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;

void add_scan_pictures(kivo::ResourceTable& resources)
{
    // The search buttons carry their caption over a plain face.
    AddPictureButton(resources, IDB_SEARCH_BUTTON_UP, IDB_SEARCH_BUTTON_DOWN, 94, 28, [](BitmapCanvas&, COLORREF) {});
    // 188 by 135: the face with a 1-pixel rim, and a well from row 36 down that leaves 3 pixels of
    // face at the sides and bottom.
    resources.add_bitmap(IDB_NAME_PANEL, 188, 135, [](BitmapCanvas& c) {
        c.fill(PICTURE_FACE);
        c.frame_rect(c.bounds(), PICTURE_RIM, 1);
        c.fill_rect({ 3, 36, 185, 132 }, PICTURE_WELL);
    });
    resources.add_bitmap(IDB_NAME_PANEL_TITLE, 184, 32, [](BitmapCanvas& c) {
        c.vertical_gradient(c.bounds(), Palette::panel_light, PICTURE_FACE);
        // Rows 30 and 31 make a 2-pixel amber line along the bottom.
        c.fill_rect({ 0, 30, 184, 32 }, Palette::highlight);
    });
    // The frame's inside is 168 by 31 within its 2-pixel rim; the fill below is also 31 high.
    resources.add_bitmap(IDB_PROGRESS_FRAME, 172, 35, [](BitmapCanvas& c) {
        c.fill(PICTURE_WELL);
        c.frame_rect(c.bounds(), PICTURE_RIM, 2);
    });
    // A vertical gradient, so stretching it along the bar keeps it.
    resources.add_bitmap(IDB_PROGRESS_FILL, 84, 31, [](BitmapCanvas& c) { c.vertical_gradient(c.bounds(), RGB(255, 208, 96), RGB(200, 112, 16)); });
    resources.add_bitmap(IDB_SCAN_FIELD, 108, 35, [](BitmapCanvas& c) {
        c.vertical_gradient(c.bounds(), Palette::panel_light, PICTURE_FACE);
        c.frame_rect(c.bounds(), PICTURE_RIM, 1);
    });
    // The value box is the well colour with a 1-pixel rim, against the field's gradient.
    resources.add_bitmap(IDB_SCAN_VALUE, 60, 35, [](BitmapCanvas& c) {
        c.fill(PICTURE_WELL);
        c.frame_rect(c.bounds(), PICTURE_RIM, 1);
    });
}

// The screens place every control themselves: the templates only declare them.
void add_scan_templates(HMODULE module)
{
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    constexpr DWORD label = WS_CHILD | WS_VISIBLE | SS_BITMAP;
    constexpr RECT screen { 0, 0, 480, 272 };

    // An OK and a Cancel button, both owner-drawn.
    kivo::DialogTemplate prompt { CNoProgramDlg::IDD, WS_POPUP, 0, screen, u"", {}, true };
    prompt.controls = { TemplateControl(IDOK, u"BUTTON", button), TemplateControl(IDCANCEL, u"BUTTON", button) };
    kivo::dialog_templates().add(module, std::move(prompt));

    // Three owner-drawn buttons for full search, fast search and close.
    kivo::DialogTemplate area { CSearchAreaDlg::IDD, WS_POPUP, 0, screen, u"", {}, true };
    area.controls = { TemplateControl(CSearchAreaDlg::IDC_FULL_SEARCH, u"BUTTON", button),
        TemplateControl(CSearchAreaDlg::IDC_FAST_SEARCH, u"BUTTON", button), TemplateControl(CSearchAreaDlg::IDC_CLOSE, u"BUTTON", button) };
    kivo::dialog_templates().add(module, std::move(area));

    // WS_CLIPCHILDREN keeps the dialog's own painting out from under its labels and button.
    kivo::DialogTemplate scan { CScanDlg::IDD, WS_POPUP | WS_CLIPCHILDREN, 0, screen, u"", {}, true };
    for (UINT id : { CScanDlg::IDC_TITLE, CScanDlg::IDC_CHANNEL_CAPTION, CScanDlg::IDC_FREQUENCY_CAPTION,
             CScanDlg::IDC_PROGRESS_CAPTION, CScanDlg::IDC_FREQUENCY, CScanDlg::IDC_CHANNEL, CScanDlg::IDC_PERCENT })
        scan.controls.push_back(TemplateControl(id, u"STATIC", label));
    // The two totals have no WS_VISIBLE, so they start hidden, unlike the labels above.
    for (UINT id : { CScanDlg::IDC_TV_TOTAL, CScanDlg::IDC_RADIO_TOTAL })
        scan.controls.push_back(TemplateControl(id, u"STATIC", WS_CHILD | SS_BITMAP));
    // The exit button is the only button on the scan screen.
    scan.controls.push_back(TemplateControl(CScanDlg::IDC_EXIT, u"BUTTON", button));
    kivo::dialog_templates().add(module, std::move(scan));
}

} // namespace

void AddScanResources(HMODULE module)
{
    add_scan_pictures(kivo::module_resources(module));
    add_scan_templates(module);
}
