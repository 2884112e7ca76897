/*
 * Paints the full-screen shutdown picture; it is made without an OK button and the base ignores
 * cancel, so nothing on it closes it.
 */
#include "shell/hubscreen/CShutdownDlg.h"

#include "shell/hubscreen/HubscreenPaint.h"
#include "shell/hubscreen/HubscreenResources.h"

CShutdownDlg::CShutdownDlg()
    : CWarningDlg(IDD_SHUTDOWN, u"shutdown", false)
{
}

void CShutdownDlg::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    draw_resource_bitmap(dc, IDB_SHUTTING_DOWN, 0, 0);
    EndPaint(m_hWnd, &paint);
}
