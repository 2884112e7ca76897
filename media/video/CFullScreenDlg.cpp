/*
 * Shows the film over the whole 480 × 272 screen by painting it all in the video key. Two taps
 * within 401 ms send IDCANCEL and end the dialog, and DefWindowProc hands every message to
 * end_on_close_code first.
 */
#include "media/video/CFullScreenDlg.h"

#include "media/video/ChildClose.h"
#include "media/video/FlickroResources.h"

CFullScreenDlg::CFullScreenDlg(CWnd* parent)
    : CDialog(IDD_FULL_SCREEN, parent)
{
}

BOOL CFullScreenDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_rcScreen.SetRect(0, 0, 480, 272);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 480, 272, 0);
    Invalidate();
    return TRUE;
}

void CFullScreenDlg::OnPaint()
{
    CPaintDC paint(this);
    CBrush key(video_key);
    paint.FillRect(&m_rcScreen, &key);
}

void CFullScreenDlg::OnLButtonDown(UINT, CPoint)
{
    DWORD now = GetTickCount();
    if (now - m_dwLastTap < double_tap_ms) {
        SendMessage(WM_COMMAND, IDCANCEL, 0);
        return;
    }
    m_dwLastTap = now;
}

LRESULT CFullScreenDlg::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    end_on_close_code(*this, message, wparam);
    return CDialog::DefWindowProc(message, wparam, lparam);
}
