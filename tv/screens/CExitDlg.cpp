#include "CExitDlg.h"

#include "CAppUtil.h"
#include "ScreenPictures.h"

namespace {

const TvText QUESTION { u"您確定要離開數位電視嗎?", u"Are you sure to exit DTV?" };

} // namespace

CExitDlg::CExitDlg(CTelvixDlg* pMainDlg, CWnd* pParent)
    : CPromptScreen(IDD, pParent)
    , m_pMainDlg(pMainDlg)
{
}

void CExitDlg::DoDataExchange(CDataExchange* exchange)
{
    CPromptScreen::DoDataExchange(exchange);
    DDX_Control(exchange, IDOK, m_btnOk);
    DDX_Control(exchange, IDCANCEL, m_btnCancel);
}

BOOL CExitDlg::OnInitDialog()
{
    CPromptScreen::OnInitDialog();
    m_btnOk.LoadBitmaps(IDB_OK_UP, IDB_OK_DOWN);
    m_btnCancel.LoadBitmaps(IDB_CANCEL_UP, IDB_CANCEL_DOWN);
    PlaceControl(IDCANCEL, 142, 165, 94, 28);
    PlaceControl(IDOK, 242, 165, 94, 28);
    PlaceFullScreen();
    return TRUE;
}

void CExitDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawPromptFrame();
    CAppUtil().DrawText(this, 142, 130, 190, 25, QUESTION.Get(), 0, WHITE, 0, 16);
}

void CExitDlg::OnOK()
{
    m_Setting.Click();
    CPromptScreen::OnOK();
}

void CExitDlg::OnCancel()
{
    m_Setting.Click();
    CPromptScreen::OnCancel();
}
