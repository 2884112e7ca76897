/*
 * The tuner warning overlay: it loads its message picture, comes up on its show message, and on OK
 * ends the television program and returns to the navigation if that is open.
 */
#include "tv/screens/CTunerWarnDlg.h"

#include "shell/notify/KivoNotify.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/TelvixMessages.h"
#include "tv/screens/PromptResources.h"

CTunerWarnDlg::CTunerWarnDlg(CWnd* pParent)
    : CWarningOverlay(IDD, pParent, TUNER_WARNING_TITLE, IDB_TUNER_WARNING_BACKGROUND, IDB_TUNER_WARNING_OK_UP, IDB_TUNER_WARNING_OK_DOWN)
    , m_nImage(IDB_TUNER_NOT_READY)
{
}

BOOL CTunerWarnDlg::OnInitDialog()
{
    CWarningOverlay::OnInitDialog();
    // m_nImage is read only here, so a different message picture must be set before the window is
    // created.
    m_bmpMessage.LoadBitmap(m_nImage);
    return TRUE;
}

LRESULT CTunerWarnDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DTV_SHOW_TUNER_WARNING) {
        ShowOnTop();
        return 0;
    }
    return CWarningOverlay::WindowProc(message, wParam, lParam);
}

void CTunerWarnDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawWarning(&m_bmpMessage);
}

// The channel list was never read without a tuner: it is not written over as the program closes.
void CTunerWarnDlg::OnOK()
{
    m_Setting.ClickWithBacklight();
    g_bWriteChannelList() = false;
    // Posting closes the television window without waiting on it; with no such window nothing is
    // closed.
    if (HWND television = ::FindWindow(nullptr, TELVIX_WINDOW_TITLE))
        ::PostMessage(television, WM_CLOSE, 0, 0);
    // Only when the navigation window exists is the home screen asked to show it.
    if (::FindWindow(nullptr, NAVI_WINDOW_TITLE)) {
        if (HWND home = ::FindWindow(nullptr, HOME_WINDOW_TITLE))
            ::PostMessage(home, WM_KIVO_NOTIFY, APP_SHOW_NAVI, 0);
    }
    HideAtBottom();
}

void CTunerWarnDlg::OnDestroy()
{
    CWarningOverlay::OnDestroy();
    m_bmpMessage.DeleteObject();
}
