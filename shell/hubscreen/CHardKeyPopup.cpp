/*
 * Shows the keys-locked picture when an APP_HARDKEY code arrives and hides it again from its own
 * timer; all other messages and timers go to CWarningDlg.
 */
#include "shell/hubscreen/CHardKeyPopup.h"

#include "shell/hubscreen/HubscreenPaint.h"
#include "shell/hubscreen/HubscreenResources.h"
#include "shell/notify/KivoNotify.h"

CHardKeyPopup::CHardKeyPopup()
    : CWarningDlg(IDD_HARD_KEY, nullptr, false)
{
}

LRESULT CHardKeyPopup::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // The popup is placed topmost at (138, 78) with size 204x116, which centres it on the 480x272
    // screen. A repeated code restarts the 2000 ms timer under the same id.
    if (message == WM_KIVO_NOTIFY && wparam == APP_HARDKEY) {
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 138, 78, 204, 116, SWP_SHOWWINDOW);
        ShowWindow(SW_SHOW);
        m_bVisible = TRUE;
        SetTimer(hide_timer, 2000);
    }
    return CWarningDlg::WindowProc(message, wparam, lparam);
}

void CHardKeyPopup::OnTimer(UINT_PTR id)
{
    if (id != hide_timer) {
        CWarningDlg::OnTimer(id);
        return;
    }
    KillTimer(hide_timer);
    HideWarning();
}

void CHardKeyPopup::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    draw_resource_bitmap(dc, IDB_KEYS_LOCKED, 0, 0);
    EndPaint(m_hWnd, &paint);
}
