#include "shell/upvane/UpvaneResources.h"

#include "platform/include/program_services.h"

void add_upvane_resources()
{
    using kivo::BitmapCanvas;
    using Palette = BitmapCanvas::Palette;
    HINSTANCE module = AfxGetResourceHandle();
    // The module's table lasts as long as the device: a second start finds it filled.
    if (kivo::dialog_templates().find(module, IDD_UPVANE))
        return;
    // The icon: a memory card with an arrow down into the device.
    kivo::module_resources(module).add_icon(IDI_UPVANE, 32, 32, [](BitmapCanvas& canvas) {
        canvas.fill_round_rect({ 2, 2, 30, 30 }, 5, Palette::panel_light);
        canvas.fill_rect({ 9, 5, 23, 15 }, Palette::white);
        canvas.fill_rect({ 9, 5, 13, 8 }, Palette::panel_light);
        canvas.arrow({ 8, 16, 24, 28 }, BitmapCanvas::Direction::Down, Palette::highlight);
    });
    // A caption-less pop-up of 252 by 97 dialog units in the 8-point "System" font: the title
    // across the top, the detail under it and the bordered progress bar at the bottom.
    kivo::dialog_templates().add(module,
        { IDD_UPVANE, WS_POPUP | WS_BORDER, 0, { 0, 0, 252, 97 }, u"",
            {
                { IDC_UPVANE_PROGRESS, PROGRESS_CLASS, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, { 15, 75, 245, 89 }, 0 },
                { IDC_UPVANE_TITLE, WC_STATIC, u"Check application file in the SDMMC", WS_CHILD | WS_VISIBLE | SS_CENTER, { 5, 10, 245, 33 }, 0 },
                { IDC_UPVANE_DETAIL, WC_STATIC, u"check file in the SD card", WS_CHILD | WS_VISIBLE | SS_LEFT, { 15, 50, 240, 70 }, 0 },
            },
            false, u"System", 8 });
}
