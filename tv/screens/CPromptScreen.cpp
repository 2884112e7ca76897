#include "CPromptScreen.h"

#include "CAppUtil.h"
#include "TelvixPictures.h"

namespace {

const TvText TITLE { u"警告", u"Warning" };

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
    DrawCentredTitle(TITLE.Get(), 132, 216, 76, 25);
}

void CPromptScreen::OnDestroy()
{
    CTvScreen::OnDestroy();
    m_bmpPanel.DeleteObject();
    m_bmpTitle.DeleteObject();
}
