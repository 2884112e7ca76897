/*
 * Shared helpers of the TV screens: the language choice of texts, double-tap timing, turning the
 * home screen's close codes into MSG_EXIT, control placement, and measured, centred titles.
 */
#include "tv/screens/CTvScreen.h"

#include "shell/notify/KivoNotify.h"
#include "support/CAppUtil.h"
#include "tv/core/CTelvixApp.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/TelvixMessages.h"
#include "tv/screens/ScreenPictures.h"

const WCHAR* TvText::Get() const
{
    // Any language value other than 1 shows the Chinese text.
    return g_nDtvLanguage() == 1 ? english : chinese;
}

bool CDoubleTap::Press(DWORD tick)
{
    // DWORD subtraction stays right across tick-counter wraparound. Example: a press at 1000 is
    // remembered; at 1300 the gap 300 is under 401, so true, and 1000 stays remembered; at 1500
    // the gap is 500, so false and 1500 is remembered.
    if (m_bPressed && tick - m_dwLastPress < WINDOW_MS)
        return true;
    m_bPressed = true;
    m_dwLastPress = tick;
    return false;
}

CTvScreen::CTvScreen(UINT templateId, CWnd* pParent)
    : CDialog(templateId, pParent)
{
}

LRESULT CTvScreen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only these two notify codes are taken here; every other message goes on to the dialog.
    if (message == WM_KIVO_NOTIFY && (wParam == APP_USB_CONNECTED || wParam == APP_CLOSE)) {
        OnCloseRequest(wParam, lParam);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CTvScreen::OnCloseRequest(WPARAM, LPARAM)
{
    EndDialog(MSG_EXIT);
}

bool CTvScreen::EndIfClosing(INT_PTR childResult)
{
    if (childResult != MSG_EXIT)
        return false;
    EndDialog(MSG_EXIT);
    return true;
}

bool CTvScreen::HitInside(const RECT& area, CPoint point)
{
    // With area {138,132,178,162}, the point (138,140) is outside, as it lies on the left edge.
    return point.x > area.left && point.x < area.right && point.y > area.top && point.y < area.bottom;
}

void CTvScreen::PlaceFullScreen()
{
    SetWindowPos(&wndTopMost, 0, 0, static_cast<int>(g_nScreenWidth()), static_cast<int>(g_nScreenHeight()), SWP_SHOWWINDOW);
}

void CTvScreen::PlaceControl(UINT id, int x, int y, int width, int height)
{
    if (CWnd* control = GetDlgItem(id))
        control->MoveWindow(x, y, width, height);
}

void CTvScreen::SetUpCloseButton(CBitmapButton& button, UINT id)
{
    button.LoadBitmaps(IDB_CLOSE_UP, IDB_CLOSE_DOWN);
    PlaceControl(id, 420, 212, 52, 52);
}

void CTvScreen::SetUpPageButtons(CBitmapButton& pageUp, CBitmapButton& pageDown, CBitmapButton& exit)
{
    pageUp.LoadBitmaps(IDB_SCROLL_UP_UP, IDB_SCROLL_UP_DOWN);
    PlaceControl(IDC_PAGE_UP, 420, 8, 52, 52);
    pageDown.LoadBitmaps(IDB_SCROLL_DOWN_UP, IDB_SCROLL_DOWN_DOWN);
    PlaceControl(IDC_PAGE_DOWN, 420, 76, 52, 52);
    SetUpCloseButton(exit, IDC_EXIT);
}

int CTvScreen::TextWidth(const WCHAR* text, int height, int weight)
{
    CFont font;
    font.CreateFont(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
        DEFAULT_QUALITY, DEFAULT_PITCH, u"Arial");
    CDC* dc = GetDC();
    // The previous font goes back into the DC before release, as the CFont is deleted when it
    // leaves scope.
    CFont* previous = dc->SelectObject(&font);
    int width = dc->GetTextExtent(CString(text)).cx;
    dc->SelectObject(previous);
    ReleaseDC(dc);
    return width;
}

void CTvScreen::DrawCentredTitle(const WCHAR* text, int barLeft, int barWidth, int y, int height, COLORREF colour)
{
    int width = TextWidth(text, 16);
    // Example: a 100-pixel title on a 400-wide bar from 0 starts at 150; a title wider than its
    // bar starts left of barLeft.
    CAppUtil().DrawText(this, barLeft + (barWidth - width) / 2, y, width, height, text, DT_CENTER, colour, 0, 16);
}
