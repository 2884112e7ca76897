/*
 * The card warning overlay keeps the latest reason sent with the show message. At paint it draws
 * the matching image from its five loaded messages, and shows the OK button only for reasons that
 * can be dismissed; OK hides the overlay again.
 */
#include "tv/screens/CCardWarnDlg.h"

#include "tv/core/TelvixMessages.h"
#include "tv/screens/PromptResources.h"

namespace {

// These are in the same order as m_bmpMessages: the image for REASONS[i] is loaded into slot i.
constexpr std::array<UINT, 5> REASONS = { CARD_NO_CARD, CARD_ERROR, CARD_NO_NAVIGATION, CARD_WRITE_PROTECTED, CARD_FULL };

} // namespace

CCardWarnDlg::CCardWarnDlg(CWnd* pParent)
    : CWarningOverlay(IDD, pParent, CARD_WARNING_TITLE, IDB_CARD_WARNING_BACKGROUND, IDB_CARD_WARNING_OK_UP, IDB_CARD_WARNING_OK_DOWN)
    , m_nWarning(CARD_WRITE_PROTECTED)
{
}

BOOL CCardWarnDlg::OnInitDialog()
{
    CWarningOverlay::OnInitDialog();
    for (size_t i = 0; i < REASONS.size(); ++i)
        m_bmpMessages[i].LoadBitmap(REASONS[i]);
    return TRUE;
}

LRESULT CCardWarnDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DTV_SHOW_CARD_WARNING) {
        if (wParam == SHOW_WPARAM) {
            m_nWarning = lParam;
            if (lParam == CARD_WRITE_PROTECTED)
                ShowOnTop();
        }
        return 0;
    }
    return CWarningOverlay::WindowProc(message, wParam, lParam);
}

void CCardWarnDlg::OnPaint()
{
    CPaintDC dc(this);
    CBitmap* image = nullptr;
    // A reason outside REASONS leaves image null for DrawWarning.
    for (size_t i = 0; i < REASONS.size(); ++i) {
        if (static_cast<LPARAM>(REASONS[i]) == m_nWarning)
            image = &m_bmpMessages[i];
    }
    DrawWarning(image);
    // Nothing can be done about a missing card or navigation program from here: no button.
    bool dismissable = m_nWarning != CARD_NO_CARD && m_nWarning != CARD_NO_NAVIGATION;
    // The button is placed at each paint, before it is shown or hidden.
    m_btnOk.MoveWindow(&OK_PLACE);
    m_btnOk.ShowWindow(dismissable ? SW_SHOW : SW_HIDE);
}

void CCardWarnDlg::OnOK()
{
    m_Setting.ClickWithBacklight();
    HideAtBottom();
}

void CCardWarnDlg::OnDestroy()
{
    CWarningOverlay::OnDestroy();
    for (auto& bitmap : m_bmpMessages)
        bitmap.DeleteObject();
}
