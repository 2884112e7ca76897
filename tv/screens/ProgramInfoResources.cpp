/*
 * Registers the programme information screen's name-field picture and its dialog template, whose
 * static labels and OK button the screen places itself.
 */
#include "tv/screens/ProgramInfoResources.h"

#include "platform/include/program_services.h"
#include "tv/core/TelvixPictures.h"
#include "tv/screens/CProgramInfoDlg.h"

namespace {

using kivo::BitmapCanvas;

} // namespace

void AddProgramInfoResources(HMODULE module)
{
    auto& resources = kivo::module_resources(module);
    // 266 by 35: the well colour inside a 1-pixel rim.
    resources.add_bitmap(IDB_INFO_NAME_FIELD, 266, 35, [](BitmapCanvas& c) {
        c.fill(PICTURE_WELL);
        c.frame_rect(c.bounds(), PICTURE_RIM, 1);
    });

    // The screen places every control itself: the template only declares them. It clips its
    // children, so the bars drawn on the dialog never cover the values beside them.
    constexpr DWORD label = WS_CHILD | WS_VISIBLE | SS_BITMAP;
    // No WS_VISIBLE here, so the dialog is created hidden.
    kivo::DialogTemplate dialog { CProgramInfoDlg::IDD, WS_POPUP | WS_CLIPCHILDREN, 0, { 0, 0, 480, 272 }, u"", {}, true };
    // Every label gets the same placeholder 10 by 10 rectangle and an empty caption; only its ID
    // tells it apart.
    for (UINT id : { CProgramInfoDlg::IDC_TITLE, CProgramInfoDlg::IDC_NAME_CAPTION, CProgramInfoDlg::IDC_NAME,
             CProgramInfoDlg::IDC_NUMBER_CAPTION, CProgramInfoDlg::IDC_NUMBER, CProgramInfoDlg::IDC_FREQUENCY_CAPTION,
             CProgramInfoDlg::IDC_FREQUENCY, CProgramInfoDlg::IDC_STRENGTH1_CAPTION, CProgramInfoDlg::IDC_STRENGTH1,
             CProgramInfoDlg::IDC_STRENGTH2_CAPTION, CProgramInfoDlg::IDC_STRENGTH2, CProgramInfoDlg::IDC_QUALITY_CAPTION,
             CProgramInfoDlg::IDC_QUALITY })
        dialog.controls.push_back({ static_cast<int>(id), u"STATIC", u"", label, { 0, 0, 10, 10 }, 0 });
    // The OK button is owner-drawn, so the screen paints it.
    dialog.controls.push_back({ IDOK, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, { 0, 0, 10, 10 }, 0 });
    kivo::dialog_templates().add(module, std::move(dialog));
}
