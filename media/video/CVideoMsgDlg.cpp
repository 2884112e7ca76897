/*
 * Shows the picture message as a topmost popup at (55, 40) with its own X button. A tap on the X
 * ends it through OnOK, and a close code arriving as a notify message ends it with APP_CLOSE.
 */
#include "media/video/CVideoMsgDlg.h"

#include "media/video/ChildClose.h"
#include "media/video/FlickroResources.h"
#include "support/BitmapSource.h"

CVideoMsgDlg::CVideoMsgDlg(CWnd* parent)
    : CDialog(IDD_VIDEO_MESSAGE, parent)
{
}

BOOL CVideoMsgDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_Message.LoadBitmap(IDB_VIDEO_MESSAGE);
    m_Close.SubclassDlgItem(IDC_MESSAGE_X, this);
    m_Close.LoadBitmaps(IDB_MESSAGE_X, IDB_MESSAGE_X + 1);
    // The X goes to (260, 155), the place the message picture leaves free and the place the dialog
    // template gives the button.
    m_Close.SetWindowPos(nullptr, 260, 155, message_x_size.cx, message_x_size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // wndTopMost keeps the message above the windows already open.
    SetWindowPos(&wndTopMost, 55, 40, message_size.cx, message_size.cy, 0);
    return TRUE;
}

void CVideoMsgDlg::OnPaint()
{
    CPaintDC paint(this);
    support_painting::draw_picture(paint, m_Message, 0, 0);
}

void CVideoMsgDlg::OnDestroy()
{
    // Frees the bitmap that OnInitDialog loaded.
    m_Message.DeleteObject();
    CDialog::OnDestroy();
}

void CVideoMsgDlg::OnOK()
{
    m_Setting.ClickWithBacklight();
    CDialog::OnOK();
}

BOOL CVideoMsgDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    // Only a click on the X closes the message; every other command goes to the base class.
    if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) == IDC_MESSAGE_X) {
        OnOK();
        return TRUE;
    }
    return CDialog::OnCommand(wparam, lparam);
}

LRESULT CVideoMsgDlg::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // The message still reaches the base window procedure after a close code has ended the dialog.
    end_on_close_code(*this, message, wparam);
    return CDialog::DefWindowProc(message, wparam, lparam);
}
