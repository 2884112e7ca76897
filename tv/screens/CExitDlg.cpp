/*
 * Draws the exit question in the prompt frame; the answers and their results come from
 * CQuestionPrompt.
 */
#include "tv/screens/CExitDlg.h"

#include "support/CAppUtil.h"

namespace {

const TvText EXIT_QUESTION { u"您確定要離開數位電視嗎?", u"Are you sure to exit DTV?" };

} // namespace

CExitDlg::CExitDlg(CTelvixDlg* pMainDlg, CWnd* pParent)
    : CQuestionPrompt(IDD, pParent)
    , m_pMainDlg(pMainDlg)
{
}

void CExitDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawPromptFrame();
    CAppUtil().DrawText(this, 142, 130, 190, 25, EXIT_QUESTION.Get(), 0, WHITE, 0, 16);
}
