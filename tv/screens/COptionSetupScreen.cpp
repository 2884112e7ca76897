/*
 * Runs the option screen that language and location share. OnInitDialog binds and styles the two
 * labels with the subclass's texts. OnPaint lays the background, the panel and then every cell,
 * and a touch goes through CellAt to the subclass's Choose. The subclass supplies the cells, their
 * texts and the chosen option, and calls Relabel when its texts change.
 */
#include "tv/screens/COptionSetupScreen.h"

#include "support/CAppUtil.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/screens/ScreenPictures.h"

namespace {

// The panel's top-left corner, just below the second label, which is placed at y 42 and is 35
// high.
constexpr int PANEL_LEFT = 8;
constexpr int PANEL_TOP = 78;

} // namespace

COptionSetupScreen::COptionSetupScreen(UINT templateId, CTelvixDlg* pMainDlg, CWnd* pParent)
    : CTvScreen(templateId, pParent)
    , m_pMainDlg(pMainDlg)
{
}

void COptionSetupScreen::DoDataExchange(CDataExchange* exchange)
{
    CTvScreen::DoDataExchange(exchange);
    DDX_Control(exchange, IDOK, m_btnOk);
    DDX_Control(exchange, IDC_TITLE, m_lblTitle);
    DDX_Control(exchange, IDC_CURRENT, m_lblCurrent);
}

BOOL COptionSetupScreen::OnInitDialog()
{
    CTvScreen::OnInitDialog();
    SetUpCloseButton(m_btnOk, IDOK);
    m_bmpBackground.LoadBitmap(IDB_SCREEN_BACKGROUND);
    m_bmpPanel.LoadBitmap(IDB_OPTION_PANEL);
    // Both labels share the title strip and the same text layout.
    for (CBitmapLabel* label : { &m_lblTitle, &m_lblCurrent }) {
        label->SetBackground(IDB_TITLE_STRIP);
        label->SetTextLayout(24, 4, 4, 0, 0);
    }
    // Read once here; later changes reach the labels only through Relabel.
    m_lblTitle.SetText(TitleText());
    m_lblCurrent.SetText(CurrentText());
    PlaceControl(IDC_TITLE, 8, 8, 384, 35);
    PlaceControl(IDC_CURRENT, 8, 42, 384, 35);
    PlaceFullScreen();
    return TRUE;
}

BOOL COptionSetupScreen::OnEraseBkgnd(CDC*)
{
    // The paint covers the whole window.
    return TRUE;
}

void COptionSetupScreen::OnPaint()
{
    CPaintDC dc(this);
    CAppUtil util;
    util.DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_bmpBackground);
    util.DrawBitmap(this, PANEL_LEFT, PANEL_TOP, 0, 0, 0, 0, &m_bmpPanel);
    // Cells are drawn after the panel so they lie over it.
    for (int cell = 0; cell < static_cast<int>(Cells().size()); ++cell)
        DrawCell(cell);
}

void COptionSetupScreen::DrawCell(int cell)
{
    const POINT& corner = Cells()[static_cast<size_t>(cell)];
    // m_pMainDlg is dereferenced without a check, so it must be set; state 1 draws the chosen
    // cell, 0 the others.
    m_pMainDlg->m_OptionCell.Draw(this, corner.x, corner.y, CellText(cell), cell == Chosen() ? 1 : 0);
}

void COptionSetupScreen::Relabel()
{
    m_lblTitle.SetText(TitleText());
    m_lblCurrent.SetText(CurrentText());
    m_lblTitle.Invalidate();
    m_lblCurrent.Invalidate();
}

int COptionSetupScreen::CellAt(CPoint point) const
{
    const auto& cells = Cells();
    for (size_t cell = 0; cell < cells.size(); ++cell) {
        const RECT area { cells[cell].x, cells[cell].y, cells[cell].x + COptionCell::cell_width, cells[cell].y + COptionCell::cell_height };
        // The first cell in Cells order that holds the point wins.
        if (HitInside(area, point))
            return static_cast<int>(cell);
    }
    return -1;
}

void COptionSetupScreen::OnLButtonDown(UINT, CPoint point)
{
    const int cell = CellAt(point);
    if (cell < 0 || cell == Chosen())
        return;
    m_Setting.Click();
    Choose(cell);
}

void COptionSetupScreen::OnOK()
{
    m_Setting.Click();
    CTvScreen::OnOK();
}

void COptionSetupScreen::OnDestroy()
{
    CTvScreen::OnDestroy();
    m_bmpBackground.DeleteObject();
    m_bmpPanel.DeleteObject();
}
