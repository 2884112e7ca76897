/*
 * Shared behaviour of the warning overlays: created hidden at the bottom of the window order,
 * brought top-most by ShowOnTop and put back by HideAtBottom, with m_bShown telling which.
 */
#include "tv/screens/CWarningOverlay.h"

#include "support/CAppUtil.h"

CWarningOverlay::CWarningOverlay(UINT templateId, CWnd* pParent, const WCHAR* title, UINT background, UINT okUp, UINT okDown)
    : CDialog(templateId, pParent)
    , m_title(title)
    , m_nBackground(background)
    , m_nOkUp(okUp)
    , m_nOkDown(okDown)
{
}

CWarningOverlay::~CWarningOverlay()
{
    if (m_hWnd)
        DestroyWindow();
}

void CWarningOverlay::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDOK, m_btnOk);
}

BOOL CWarningOverlay::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_title);
    m_bmpBackground.LoadBitmap(m_nBackground);
    m_btnOk.LoadBitmaps(m_nOkUp, m_nOkDown);
    m_btnOk.MoveWindow(&OK_PLACE);
    // A new overlay starts hidden until its show message comes.
    HideAtBottom();
    return TRUE;
}

// The background covers the whole overlay.
BOOL CWarningOverlay::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CWarningOverlay::ShowOnTop()
{
    // Always the fixed 480 by 272 area; the invalidate has it paint as soon as it shows.
    SetWindowPos(&wndTopMost, 0, 0, 480, 272, SWP_SHOWWINDOW);
    m_bShown = 1;
    Invalidate();
}

void CWarningOverlay::HideAtBottom()
{
    m_bShown = 0;
    // No activation, so putting the overlay away leaves the active window as it was.
    SetWindowPos(&wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

void CWarningOverlay::OnCancel()
{
    HideAtBottom();
}

void CWarningOverlay::DrawWarning(CBitmap* image)
{
    CAppUtil util;
    util.DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_bmpBackground);
    if (image)
        util.DrawBitmap(this, IMAGE_LEFT, IMAGE_TOP, 0, 0, 0, 0, image);
}

void CWarningOverlay::OnDestroy()
{
    CDialog::OnDestroy();
    m_bmpBackground.DeleteObject();
}
