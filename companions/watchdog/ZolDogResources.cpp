#include "ZolDogResources.h"

#include "program_services.h"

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
        // Ears, head and muzzle.
        c.fill_ellipse({ 4, 6, 12, 20 }, Palette::panel);
        c.fill_ellipse({ 20, 6, 28, 20 }, Palette::panel);
        c.fill_ellipse({ 8, 7, 24, 25 }, Palette::white);
        c.fill_ellipse({ 11, 17, 21, 28 }, Palette::white);
        // Eyes and nose.
        c.fill_ellipse({ 12, 12, 15, 15 }, Palette::black);
        c.fill_ellipse({ 17, 12, 20, 15 }, Palette::black);
        c.fill_ellipse({ 14, 19, 18, 22 }, Palette::black);
        c.line(16, 22, 16, 25, Palette::black);
    });
}
