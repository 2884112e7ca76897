/*
 * Asks which search to run before a scan. It paints the shared prompt frame with the question
 * under it, and ends with SCAN_FULL or SCAN_FAST from the two search buttons, or IDOK from the
 * close button, each after the key click.
 */
#include "tv/screens/CSearchAreaDlg.h"

#include "support/CAppUtil.h"
#include "tv/core/TelvixPictures.h"
#include "tv/screens/ScanResources.h"
#include "tv/screens/ScreenPictures.h"

namespace {

const TvText AREA_QUESTION { u"請選擇搜尋範圍?", u"Please choose search area?" };
const TvText FULL_SEARCH { u"全區搜尋", u"Full Search" };
const TvText FAST_SEARCH { u"快速搜尋", u"Fast Search" };

} // namespace

CSearchAreaDlg::CSearchAreaDlg(CTelvixDlg* pMainDlg, CWnd* pParent)
    : CPromptScreen(IDD, pParent)
    , m_pMainDlg(pMainDlg)
{
}

void CSearchAreaDlg::DoDataExchange(CDataExchange* exchange)
{
    CPromptScreen::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_FULL_SEARCH, m_btnFullSearch);
    DDX_Control(exchange, IDC_FAST_SEARCH, m_btnFastSearch);
    DDX_Control(exchange, IDC_CLOSE, m_btnClose);
}

BOOL CSearchAreaDlg::OnInitDialog()
{
    CPromptScreen::OnInitDialog();
    m_btnFullSearch.LoadBitmaps(IDB_SEARCH_BUTTON_UP, IDB_SEARCH_BUTTON_DOWN);
    m_btnFastSearch.LoadBitmaps(IDB_SEARCH_BUTTON_UP, IDB_SEARCH_BUTTON_DOWN);
    m_btnFullSearch.SetCaption(FULL_SEARCH.Get());
    m_btnFastSearch.SetCaption(FAST_SEARCH.Get());
    PlaceControl(IDC_FULL_SEARCH, 142, 165, 94, 28);
    PlaceControl(IDC_FAST_SEARCH, 242, 165, 94, 28);
    SetUpCloseButton(m_btnClose, IDC_CLOSE);
    PlaceFullScreen();
    return TRUE;
}

void CSearchAreaDlg::OnPaint()
{
    CPaintDC dc(this);
    CAppUtil util;
    // The buttons paint after the dialog: their captions follow the language of this paint.
    m_btnFullSearch.SetCaption(FULL_SEARCH.Get());
    m_btnFastSearch.SetCaption(FAST_SEARCH.Get());
    DrawPromptFrame();
    // The question in a box 30 pixels wider than itself, centred on the title bar's width.
    const WCHAR* question = AREA_QUESTION.Get();
    int width = TextWidth(question, 16);
    // For a question 150 pixels wide, the box starts at 130 + (216 - 150 - 30) / 2 = 148 and is
    // 180 wide and 30 high at y 131, with text 16 high.
    util.DrawText(this, 130 + (216 - width - 30) / 2, 131, width + 30, 30, question, 0, WHITE, 0, 16);
}

BOOL CSearchAreaDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    switch (LOWORD(wParam)) {
    case IDC_FULL_SEARCH:
        result = SCAN_FULL;
        break;
    case IDC_FAST_SEARCH:
        result = SCAN_FAST;
        break;
    case IDC_CLOSE:
        // The close button ends the prompt with IDOK rather than a scan type.
        result = IDOK;
        break;
    default:
        // Any other command id, IDOK and IDCANCEL among them, goes to the base handler, with no
        // click played here.
        return CPromptScreen::OnCommand(wParam, lParam);
    }
    // One click serves all three choices, played before the dialog ends.
    m_Setting.Click();
    EndDialog(static_cast<int>(result));
    return TRUE;
}
