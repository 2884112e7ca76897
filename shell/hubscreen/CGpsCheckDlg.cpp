/*
 * Draws the no-GPS warning, first the shared warning background and then the no-GPS picture at
 * (80, 60), with showing and hiding left to CWarningDlg.
 */
#include "shell/hubscreen/CGpsCheckDlg.h"

#include "shell/hubscreen/HubscreenPaint.h"
#include "shell/hubscreen/HubscreenResources.h"

CGpsCheckDlg::CGpsCheckDlg()
    : CWarningDlg(IDD_GPS_CHECK, u"no gps warning", true)
{
}

void CGpsCheckDlg::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    draw_resource_bitmap(dc, IDB_WARNING_BACKGROUND, 0, 0);
    draw_resource_bitmap(dc, IDB_NO_GPS, 80, 60);
    EndPaint(m_hWnd, &paint);
}
