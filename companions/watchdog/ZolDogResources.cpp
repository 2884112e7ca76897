#include "companions/watchdog/ZolDogResources.h"

#include "platform/include/program_services.h"

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;

} // namespace

void add_zoldog_resources()
{
    HINSTANCE module = AfxGetResourceHandle();
    auto& templates = kivo::dialog_templates();
    if (templates.find(module, IDD_ZOLDOG_DIALOG))
        return;
    // The dialog moves itself to the corner with no size as it starts, so it holds nothing.
    templates.add(module, { IDD_ZOLDOG_DIALOG, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, { 0, 0, 160, 60 }, u"ZolDog", {}, false });
    // A dog's head on a green tile: the phone link's guard.
    kivo::module_resources(module).add_icon(IDR_MAINFRAME, 32, 32, [](BitmapCanvas& c) {
        c.fill_round_rect({ 0, 0, 32, 32 }, 6, Palette::ok);
        // Floppy ears, head and muzzle.
        c.fill_ellipse({ 3, 7, 12, 25 }, Palette::panel);
        c.fill_ellipse({ 20, 7, 29, 25 }, Palette::panel);
        c.fill_ellipse({ 8, 5, 24, 23 }, Palette::white);
        c.fill_ellipse({ 10, 15, 22, 28 }, Palette::white);
        // Eyes, nose and mouth.
        c.fill_ellipse({ 11, 11, 14, 14 }, Palette::black);
        c.fill_ellipse({ 18, 11, 21, 14 }, Palette::black);
        c.fill_ellipse({ 13, 17, 19, 21 }, Palette::black);
        c.line(16, 20, 16, 23, Palette::black);
        c.line(16, 23, 13, 24, Palette::black);
        c.line(16, 23, 19, 24, Palette::black);
    });
}
