/*
 * Draws the warning panel that prompts show over the video. The base class loads the panel and
 * title bitmaps at init, derived screens paint them through DrawPromptFrame, and destroy releases
 * them. The question prompt adds Cancel and OK buttons that play the key click before closing.
 */
#include "tv/screens/CPromptScreen.h"

#include "support/CAppUtil.h"
#include "tv/core/TelvixPictures.h"
#include "tv/screens/ScreenPictures.h"

namespace {

const TvText WARNING_TITLE { u"警告", u"Warning" };

} // namespace

BOOL CPromptScreen::OnInitDialog()
{
    CTvScreen::OnInitDialog();
    m_bmpPanel.LoadBitmap(IDB_PANEL);
    m_bmpTitle.LoadBitmap(IDB_PANEL_TITLE);
    return TRUE;
}

// Around the panel the screen shows the video plane, as the main dialog does.
BOOL CPromptScreen::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, KEY_COLOUR);
    return TRUE;
}

void CPromptScreen::DrawPromptFrame()
{
    CAppUtil util;
    util.DrawBitmap(this, PANEL_LEFT, PANEL_TOP, 0, 0, 0, 0, &m_bmpPanel);
    util.DrawBitmap(this, 132, 73, 0, 0, 0, 0, &m_bmpTitle);
    // The title text is centred in a box 216 wide and 25 high starting at (132, 76), just inside
    // the title bar drawn at (132, 73).
    DrawCentredTitle(WARNING_TITLE.Get(), 132, 216, 76, 25);
}

void CPromptScreen::OnDestroy()
{
    CTvScreen::OnDestroy();
    m_bmpPanel.DeleteObject();
    m_bmpTitle.DeleteObject();
}

void CQuestionPrompt::DoDataExchange(CDataExchange* exchange)
{
    CPromptScreen::DoDataExchange(exchange);
    DDX_Control(exchange, IDOK, m_btnOk);
    DDX_Control(exchange, IDCANCEL, m_btnCancel);
}

BOOL CQuestionPrompt::OnInitDialog()
{
    CPromptScreen::OnInitDialog();
    m_btnOk.LoadBitmaps(IDB_OK_UP, IDB_OK_DOWN);
    m_btnCancel.LoadBitmaps(IDB_CANCEL_UP, IDB_CANCEL_DOWN);
    // Cancel sits at the left (x 142) and OK at the right (x 242), 100 pixels apart on the same
    // row at y 165.
    PlaceControl(IDCANCEL, 142, 165, 94, 28);
    PlaceControl(IDOK, 242, 165, 94, 28);
    PlaceFullScreen();
    return TRUE;
}

void CQuestionPrompt::OnOK()
{
    m_Setting.Click();
    CPromptScreen::OnOK();
}

void CQuestionPrompt::OnCancel()
{
    m_Setting.Click();
    CPromptScreen::OnCancel();
}
