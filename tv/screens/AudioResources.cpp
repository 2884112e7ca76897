#include "tv/screens/AudioResources.h"

#include "platform/include/program_services.h"
#include "tv/core/TelvixPictures.h"
#include "tv/screens/CAudioDlg.h"

namespace {

using kivo::BitmapCanvas;
using Direction = BitmapCanvas::Direction;
using Palette = BitmapCanvas::Palette;

constexpr int ROW_WIDTH = 229;
constexpr int ROW_HEIGHT = 35;
constexpr int ARROW_WIDTH = CAudioDlg::PRESSED_ARROW_WIDTH;

// An arrow head in the middle of a cell of the row's end.
void arrow_in(BitmapCanvas& c, int left, Direction direction, COLORREF colour)
{
    c.arrow({ left + 17, 9, left + 32, 26 }, direction, colour);
}

// A row, on the panel's face: the two arrows at its ends and the value's well between them; the selected row is lit in
// amber, so its value is written in near-black.
void audio_row(BitmapCanvas& c, bool selected)
{
    c.fill(PICTURE_FACE);
    c.fill_round_rect(c.bounds(), 6, PICTURE_RIM);
    if (selected)
        c.fill_round_rect({ 1, 1, ROW_WIDTH - 1, ROW_HEIGHT - 1 }, 5, Palette::highlight);
    else
        c.fill_round_rect({ 1, 1, ROW_WIDTH - 1, ROW_HEIGHT - 1 }, 5, PICTURE_FACE);
    const COLORREF mark = selected ? PICTURE_FACE : Palette::white;
    arrow_in(c, 0, Direction::Left, mark);
    arrow_in(c, ROW_WIDTH - ARROW_WIDTH, Direction::Right, mark);
    // Thin rules set the arrows apart from the value.
    c.fill_rect({ ARROW_WIDTH + 2, 6, ARROW_WIDTH + 3, ROW_HEIGHT - 6 }, mark);
    c.fill_rect({ ROW_WIDTH - ARROW_WIDTH - 3, 6, ROW_WIDTH - ARROW_WIDTH - 2, ROW_HEIGHT - 6 }, mark);
}

// An arrow held down: its end of the row pressed in.
void pressed_arrow(BitmapCanvas& c, Direction direction)
{
    c.fill(PICTURE_FACE);
    c.fill_round_rect(c.bounds(), 6, Palette::highlight);
    c.fill_round_rect({ 1, 1, ARROW_WIDTH - 1, ROW_HEIGHT - 1 }, 5, PICTURE_PRESSED_FACE);
    arrow_in(c, 0, direction, Palette::white);
}

} // namespace

void AddAudioResources(HMODULE module)
{
    auto& resources = kivo::module_resources(module);
    resources.add_bitmap(IDB_AUDIO_ROW, ROW_WIDTH, ROW_HEIGHT, [](BitmapCanvas& c) { audio_row(c, false); });
    resources.add_bitmap(IDB_AUDIO_ROW_SELECTED, ROW_WIDTH, ROW_HEIGHT, [](BitmapCanvas& c) { audio_row(c, true); });
    resources.add_bitmap(IDB_AUDIO_LEFT_PRESSED, ARROW_WIDTH, ROW_HEIGHT, [](BitmapCanvas& c) { pressed_arrow(c, Direction::Left); });
    resources.add_bitmap(IDB_AUDIO_RIGHT_PRESSED, ARROW_WIDTH, ROW_HEIGHT, [](BitmapCanvas& c) { pressed_arrow(c, Direction::Right); });

    // The screen places every control itself: the template only declares them.
    constexpr DWORD label = WS_CHILD | WS_VISIBLE | SS_BITMAP;
    kivo::DialogTemplate dialog { CAudioDlg::IDD, WS_POPUP | WS_CLIPCHILDREN, 0, { 0, 0, 480, 272 }, u"", {}, true };
    for (UINT id : { CAudioDlg::IDC_TITLE, CAudioDlg::IDC_SOUND_TRACK_LABEL, CAudioDlg::IDC_CHANNEL_MODE_LABEL, CAudioDlg::IDC_ANTENNA_LABEL })
        dialog.controls.push_back({ static_cast<int>(id), u"STATIC", u"", label, { 0, 0, 10, 10 }, 0 });
    dialog.controls.push_back({ IDOK, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, { 0, 0, 10, 10 }, 0 });
    kivo::dialog_templates().add(module, std::move(dialog));
}
