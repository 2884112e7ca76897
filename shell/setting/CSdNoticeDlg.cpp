/*
 * Shows the card notice over the format-warning background; its only control, OK, ends the page
 * with IDOK.
 */
#include "shell/setting/CSdNoticeDlg.h"

#include "shell/setting/FormatResources.h"
#include "shell/setting/SettingResources.h"
#include "support/CAppUtil.h"

CSdNoticeDlg::CSdNoticeDlg(int kind, CWnd* parent)
    : CSettingPage(IDD_SD_NOTICE, parent, NotifyRule::close_only)
    , m_nKind(kind)
{
}

BOOL CSdNoticeDlg::OnInitDialog()
{
    CSettingPage::OnInitDialog();
    m_Background.LoadBitmap(IDB_FORMAT_WARNING);
    // Any kind other than kind_no_card shows the write-protected notice.
    m_Notice.LoadBitmap(m_nKind == kind_no_card ? IDB_NOTICE_NO_CARD : IDB_NOTICE_WRITE_PROTECTED);
    SetUpButton(m_Ok, IDC_NOTICE_OK, IDB_CONFIRM_UP, IDB_CONFIRM_DOWN, notice_ok_x, notice_ok_y, page_button_width, page_button_height);
    PlacePage();
    return TRUE;
}

void CSdNoticeDlg::OnPaint()
{
    PAINTSTRUCT paint;
    BeginPaint(m_hWnd, &paint);
    CAppUtil util;
    util.DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Background);
    util.DrawBitmap(this, notice_x, notice_y, 0, 0, 0, 0, &m_Notice);
    EndPaint(m_hWnd, &paint);
}

BOOL CSdNoticeDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    // Everything else, including clicks on other controls, goes to the base page.
    if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) == IDC_NOTICE_OK) {
        Click();
        EndDialog(IDOK);
        return TRUE;
    }
    return CSettingPage::OnCommand(wparam, lparam);
}
