#include "tv/screens/CNoProgramDlg.h"

#include "support/CAppUtil.h"

namespace {

const TvText NO_PROGRAM_NOTICE { u"目前無頻道", u"No Program" };
const TvText SEARCH_QUESTION { u"要自動搜尋頻道嗎?", u"Do you want to start auto search?" };

// The panel less its rim and two pixels of air at either side.
constexpr int PANEL_INSIDE_WIDTH = CPromptScreen::PANEL_WIDTH - 8;
constexpr RECT QUESTION_BOX { 175, 135, 355, 160 };
constexpr int QUESTION_HEIGHT = 16;
constexpr int MIN_QUESTION_HEIGHT = 12;

} // namespace

CNoProgramDlg::CNoProgramDlg(CTelvixDlg* pMainDlg, CWnd* pParent)
    : CQuestionPrompt(IDD, pParent)
    , m_pMainDlg(pMainDlg)
{
}

void CNoProgramDlg::OnPaint()
{
    CPaintDC dc(this);
    CAppUtil util;
    DrawPromptFrame();
    util.DrawText(this, 200, 110, 180, 25, NO_PROGRAM_NOTICE.Get(), 0, WHITE, 0, 16);
    DrawQuestion();
}

// The question in its box at (175, 135), 180 wide. The English one is wider than the box and the
// panel: it is centred on the panel instead, in the largest height that fits inside it.
void CNoProgramDlg::DrawQuestion()
{
    const WCHAR* question = SEARCH_QUESTION.Get();
    int height = QUESTION_HEIGHT;
    int width = TextWidth(question, height);
    if (width <= QUESTION_BOX.right - QUESTION_BOX.left) {
        CAppUtil().DrawText(this, QUESTION_BOX.left, QUESTION_BOX.top, QUESTION_BOX.right - QUESTION_BOX.left,
            QUESTION_BOX.bottom - QUESTION_BOX.top, question, 0, WHITE, 0, height);
        return;
    }
    while (height > MIN_QUESTION_HEIGHT && width > PANEL_INSIDE_WIDTH)
        width = TextWidth(question, --height);
    int left = PANEL_LEFT + (PANEL_WIDTH - width) / 2;
    CAppUtil().DrawText(this, left, QUESTION_BOX.top, width, QUESTION_BOX.bottom - QUESTION_BOX.top, question, 0, WHITE, 0, height);
}
