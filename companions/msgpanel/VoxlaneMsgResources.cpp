#include "companions/msgpanel/VoxlaneMsgResources.h"

#include "platform/include/program_services.h"

#include <array>

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;

struct ButtonPlace {
    int id;
    const char16_t* caption;
};

// The buttons row by row, four to a row, grouped by what they ask of the phone link: its windows,
// the subscription, Bluetooth and the call, then the phone's functions and the dial-up link.
// "Show Floating " and "Hide Floating " keep the blank their captions end in.
constexpr std::array<ButtonPlace, 23> buttons { {
    { IDC_BTN_START, u"Start" },
    { IDC_BTN_SHOW, u"Show" },
    { IDC_BTN_HIDE, u"Hide" },
    { IDC_BTN_CLOSE, u"Close" },
    { IDC_BTN_SHOWDIALPAD, u"Show DialPad" },
    { IDC_BTN_HIDEDIALPAD, u"Hide DialPad" },
    { IDC_BTN_SHOWSETTING, u"Show Setting" },
    { IDC_BTN_HIDESETTING, u"Hide Setting" },
    { IDC_BTN_SHOWFLOATING, u"Show Floating " },
    { IDC_BTN_HIDEFLOATING, u"Hide Floating " },
    { IDC_BTN_REGISTERWND, u"Register Wnd" },
    { IDC_BTN_UNREGISTERWND, u"Unregister Wnd" },
    { IDC_BTN_BTPOWERON, u"BT Power On" },
    { IDC_BTN_BTPOWEROFF, u"BT Power Off" },
    { IDC_BTN_GETBTPOWER, u"GetBTPower" },
    { IDC_BTN_CHANGELANG, u"Change Lang" },
    { IDC_BTN_GETCALLSTATUS, u"Get Call Status" },
    { IDC_BTN_GETMISSCALL, u"Get Miss Call" },
    { IDC_BTN_DIALOUT, u"Dial Out" },
    { IDC_BTN_HANGUP, u"Hangup" },
    { IDC_BTN_QUERYFUNCTION, u"Query Function" },
    { IDC_BTN_GPRSCONNECT, u"GPRS Connect" },
    { IDC_BTN_GPRSDISCONNECT, u"GPRS Disconnect" },
} };

// In dialog units: 289 by 126, placed in the middle of the screen; the buttons below the title
// band.
constexpr RECT dialog_place { 16, 28, 16 + 289, 28 + 126 };
constexpr int columns = 4;
constexpr int button_width = 66;
constexpr int button_height = 14;
constexpr int column_step = 70;
constexpr int row_step = 17;
constexpr int first_left = 7;
constexpr int first_top = 19;

} // namespace

void add_voxlanemsg_resources()
{
    HINSTANCE module = AfxGetResourceHandle();
    auto& templates = kivo::dialog_templates();
    if (templates.find(module, IDD_VOXLANEMSG_DIALOG))
        return;
    kivo::DialogTemplate dialog { IDD_VOXLANEMSG_DIALOG, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, dialog_place, u"VoxlaneMsg", {}, false };
    for (size_t i = 0; i < buttons.size(); ++i) {
        int left = first_left + static_cast<int>(i % columns) * column_step;
        int top = first_top + static_cast<int>(i / columns) * row_step;
        dialog.controls.push_back({ buttons[i].id, u"BUTTON", buttons[i].caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
            { left, top, left + button_width, top + button_height }, 0 });
    }
    templates.add(module, std::move(dialog));
    // A speech bubble with lines of text in a blue tile: the phone link's messages.
    kivo::module_resources(module).add_icon(IDR_MAINFRAME, 32, 32, [](BitmapCanvas& c) {
        c.fill_round_rect({ 0, 0, 32, 32 }, 6, Palette::panel_light);
        c.fill_round_rect({ 4, 5, 28, 22 }, 4, Palette::white);
        c.arrow({ 8, 21, 14, 27 }, BitmapCanvas::Direction::Down, Palette::white);
        for (int y : { 9, 13, 17 })
            c.fill_rect({ 8, y, y == 17 ? 18 : 24, y + 2 }, Palette::panel);
    });
}
