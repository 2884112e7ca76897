/*
 * Asks whether to format the memory card. The constructor's flag picks one of two layouts: the
 * warning picture with only a back button, or the question with YES, NO and OK. OnOK ends as
 * Cancel unless YES is chosen. With YES it runs one child page: the write-protection notice when
 * IsStoreReadOnly returns 0, otherwise the progress page. It then ends itself unless the child
 * returned result_closed_by_system.
 */
#include "shell/setting/CFormatConfirmDlg.h"

#include "shell/setting/CFormatProgressDlg.h"
#include "shell/setting/CSdNoticeDlg.h"
#include "shell/setting/ChoicePictures.h"
#include "shell/setting/FormatResources.h"
#include "support/CAppUtil.h"

CFormatConfirmDlg::CFormatConfirmDlg(BOOL low_battery, CWnd* parent)
    : CSettingPage(IDD_FORMAT_CONFIRM, parent)
    , m_bLowBattery(low_battery)
{
}

bool CFormatConfirmDlg::IsBatteryTooLow(int battery_state)
{
    // States 0, 1 and 2 count as too low. A negative state, or 3 and above, does not: -1 gives
    // false.
    return battery_state >= 0 && battery_state <= 2;
}

BOOL CFormatConfirmDlg::OnInitDialog()
{
    CSettingPage::OnInitDialog();
    PlacePage();
    // The same picture id is passed to CreateBattery at the end of OnInitDialog.
    UINT picture = m_bLowBattery ? IDB_FORMAT_WARNING : IDB_FORMAT_QUESTION;
    m_Picture.LoadBitmap(picture);
    SetUpBackButton(m_Cancel, IDCANCEL);
    // On a low battery only the extra warning picture is loaded. No OK, YES or NO button is set
    // up.
    if (m_bLowBattery) {
        m_LowBattery.LoadBitmap(IDB_FORMAT_LOW_BATTERY);
    } else {
        SetUpConfirmButton(m_Ok, IDOK);
        // The page starts on NO. This matches the buttons' pictures: m_No gets its chosen picture
        // and m_Yes its not-chosen one.
        m_nChoice = 0;
        SetUpButton(m_Yes, IDC_FORMAT_YES, IDB_YES_NOT_CHOSEN, IDB_YES_DOWN, format_yes_x, format_answer_y, answer_button_width,
            answer_button_height);
        SetUpButton(m_No, IDC_FORMAT_NO, IDB_NO_CHOSEN, IDB_NO_DOWN, format_no_x, format_answer_y, answer_button_width, answer_button_height);
    }
    CreateBattery(battery_timer_format_question, picture);
    return TRUE;
}

void CFormatConfirmDlg::OnPaint()
{
    PAINTSTRUCT paint;
    BeginPaint(m_hWnd, &paint);
    CAppUtil util;
    util.DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Picture);
    if (m_bLowBattery)
        util.DrawBitmap(this, low_battery_x, low_battery_y, 0, 0, 0, 0, &m_LowBattery);
    DrawBattery();
    EndPaint(m_hWnd, &paint);
}

BOOL CFormatConfirmDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(wparam) == BN_CLICKED) {
        switch (LOWORD(wparam)) {
        case IDC_FORMAT_YES:
            Choose(1);
            return TRUE;
        case IDC_FORMAT_NO:
            Choose(0);
            return TRUE;
        default:
            break;
        }
    }
    return CSettingPage::OnCommand(wparam, lparam);
}

void CFormatConfirmDlg::Choose(int choice)
{
    // The click sounds even when the choice is already held. A repeated press changes nothing
    // else.
    Click();
    if (m_nChoice == choice)
        return;
    m_nChoice = choice;
    // Both buttons are redrawn for the new choice.
    show_format_choice(m_Yes, m_No, choice);
}

void CFormatConfirmDlg::OnOK()
{
    Click();
    // Only Cancel is offered on a low battery.
    if (m_bLowBattery || m_nChoice != 1) {
        EndDialog(IDCANCEL);
        return;
    }
    // The child decides when it ends: a closing code under way does not end this page before it.
    ChildRun run { .click = false, .gate = true };
    INT_PTR result;
    // A return of 0 leads to the write-protection notice. Any other value leads to the progress
    // page, which asks again and formats.
    if (CAppUtil().IsStoreReadOnly(format_store_name) == 0) {
        CSdNoticeDlg notice(CSdNoticeDlg::kind_write_protected, this);
        result = RunChild(notice, run);
    } else {
        CFormatProgressDlg progress(this);
        result = RunChild(progress, run);
    }
    // A format, a notice read or a second "no" leaves the main page open.
    if (result != result_closed_by_system)
        EndDialog(IDCANCEL);
}

void CFormatConfirmDlg::OnCancel()
{
    Click();
    EndDialog(IDCANCEL);
}
