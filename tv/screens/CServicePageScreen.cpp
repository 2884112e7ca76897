/*
 * Base of the preview and programme list: nothing is erased before painting, and going to the back
 * forces a whole-page redraw.
 */
#include "tv/screens/CServicePageScreen.h"

CServicePageScreen::CServicePageScreen(UINT templateId, cInformation* pInfo, CTelvixDlg* pMainDlg, CWnd* pParent)
    : CTvScreen(templateId, pParent)
    , m_pInfo(pInfo)
    , m_pMainDlg(pMainDlg)
{
}

BOOL CServicePageScreen::OnEraseBkgnd(CDC*)
{
    // The paint covers the whole window.
    return TRUE;
}

void CServicePageScreen::OnActivate(UINT state, CWnd* other, BOOL minimised)
{
    // Forgetting the drawn page makes the next paint draw it whole.
    if (state == WA_INACTIVE)
        m_nDrawnPage = -1;
    CTvScreen::OnActivate(state, other, minimised);
}
