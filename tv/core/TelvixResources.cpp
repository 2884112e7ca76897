#include "tv/core/TelvixResources.h"

#include "platform/include/program_services.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/screens/TvScreenResources.h"

namespace {

kivo::DialogControl Control(UINT id, const char16_t* className, DWORD style, RECT place)
{
    return { static_cast<int>(id), className, u"", style, place, 0 };
}

} // namespace

void AddTelvixResources()
{
    HINSTANCE module = AfxGetResourceHandle();
    // The module's table lasts as long as the device: a second start finds it filled.
    if (kivo::dialog_templates().find(module, CTelvixDlg::IDD))
        return;
    AddTelvixPictures(module);
    AddScreenResources(module);

    // Template 102 in dialog units: the program places every control itself, so the places here
    // only keep them apart until then.
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    // The dialog paints its whole background itself, around its children: a control it hides shows
    // the video again at the next paint.
    kivo::DialogTemplate dialog { CTelvixDlg::IDD, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, { 0, 0, 365, 207 }, u"", {}, false };
    const UINT buttons[] = { CTelvixDlg::IDC_EXIT, CTelvixDlg::IDC_MENU, CTelvixDlg::IDC_CHANNEL_UP,
        CTelvixDlg::IDC_CHANNEL_DOWN, CTelvixDlg::IDC_VOLUME_DOWN, CTelvixDlg::IDC_VOLUME_UP, CTelvixDlg::IDC_MUTE,
        CTelvixDlg::IDC_RECALL };
    LONG left = 9;
    for (UINT id : buttons) {
        DWORD style = id == CTelvixDlg::IDC_MUTE ? button : button | WS_TABSTOP;
        dialog.controls.push_back(Control(id, u"BUTTON", style, { left, 158, left + 49, 197 }));
        left += 44;
    }
    dialog.controls.push_back(Control(CTelvixDlg::IDC_VOLUME_BAR, PROGRESS_CLASS, WS_CHILD | WS_VISIBLE, { 9, 126, 199, 149 }));
    dialog.controls.push_back(Control(CTelvixDlg::IDC_CAPTION, u"STATIC", WS_CHILD | SS_BITMAP, { 6, 6, 220, 45 }));
    dialog.controls.push_back(Control(CTelvixDlg::IDC_MODE_LABEL, u"STATIC", WS_CHILD | SS_BITMAP | SS_NOTIFY, { 315, 11, 344, 28 }));
    dialog.controls.push_back(Control(CTelvixDlg::IDC_HIDDEN_BUTTON, u"BUTTON", WS_CHILD | BS_PUSHBUTTON, { 0, 0, 10, 10 }));
    kivo::dialog_templates().add(module, std::move(dialog));
}
