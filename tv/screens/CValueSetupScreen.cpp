/*
 * The shared screen of the value settings: it sets up the panel and arrows, paints the panel over
 * a key-coloured background so the picture plays around it, and on each arrow click has the
 * subclass step its value, then redraws only the value box. The subclass's Step and DrawValue
 * supply the value and its text.
 */
#include "tv/screens/CValueSetupScreen.h"

#include "support/CAppUtil.h"
#include "tv/core/TelvixPictures.h"
#include "tv/screens/ScreenPictures.h"
#include "tv/screens/SetupResources.h"

namespace {

// Where the panel carries the warnings' sign, in the panel's face.
constexpr RECT WARNING_SIGN { 138, 105, 166, 129 };

} // namespace

CValueSetupScreen::CValueSetupScreen(UINT templateId, TvText title, int value, CWnd* pParent)
    : CTvScreen(templateId, pParent)
    , m_nValue(value)
    , m_Title(title)
{
}

void CValueSetupScreen::DoDataExchange(CDataExchange* exchange)
{
    CTvScreen::DoDataExchange(exchange);
    // Subclassing the three buttons here lets OnInitDialog load their pictures.
    DDX_Control(exchange, IDOK, m_btnOk);
    DDX_Control(exchange, IDC_DECREASE, m_btnDecrease);
    DDX_Control(exchange, IDC_INCREASE, m_btnIncrease);
}

BOOL CValueSetupScreen::OnInitDialog()
{
    CTvScreen::OnInitDialog();
    m_bmpPanel.LoadBitmap(IDB_PANEL);
    m_bmpTitleBar.LoadBitmap(IDB_PROMPT_TITLE);
    m_bmpValueBox.LoadBitmap(IDB_SETUP_VALUE_BOX);
    SetUpCloseButton(m_btnOk, IDOK);
    m_btnDecrease.LoadBitmaps(IDB_SETUP_DECREASE_UP, IDB_SETUP_DECREASE_DOWN);
    m_btnIncrease.LoadBitmaps(IDB_SETUP_INCREASE_UP, IDB_SETUP_INCREASE_DOWN);
    PlaceControl(IDC_DECREASE, DECREASE_RECT.left, DECREASE_RECT.top, DECREASE_RECT.right - DECREASE_RECT.left,
        DECREASE_RECT.bottom - DECREASE_RECT.top);
    PlaceControl(IDC_INCREASE, INCREASE_RECT.left, INCREASE_RECT.top, INCREASE_RECT.right - INCREASE_RECT.left,
        INCREASE_RECT.bottom - INCREASE_RECT.top);
    // Placed last, once every control has its picture and place.
    PlaceFullScreen();
    return TRUE;
}

// Around the panel the picture plays on.
BOOL CValueSetupScreen::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, KEY_COLOUR);
    return TRUE;
}

void CValueSetupScreen::OnPaint()
{
    CPaintDC dc(this);
    CAppUtil util;
    util.DrawBitmap(this, 130, 71, 0, 0, 0, 0, &m_bmpPanel);
    // The panel is the warnings' too: a setting is no warning, so its sign is covered.
    CClientDC(this).FillSolidRect(&WARNING_SIGN, PICTURE_FACE);
    util.DrawBitmap(this, 132, 71, 0, 0, 0, 0, &m_bmpTitleBar);
    // The title is taken in the current language on each paint, so a language change shows on the
    // next one.
    util.DrawText(this, 205, 75, 216, 24, m_Title.Get(), 0, WHITE, 0, 16);
    DrawValueBox();
}

void CValueSetupScreen::DrawValueBox()
{
    // The box picture covers the previous value's text before DrawValue writes the new one.
    CAppUtil().DrawBitmap(this, VALUE_BOX.left, VALUE_BOX.top, 0, 0, 0, 0, &m_bmpValueBox);
    DrawValue();
}

BOOL CValueSetupScreen::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // Only clicks of the two arrows are handled here; the OK button's command goes on to the base
    // and so to OnOK.
    if (HIWORD(wParam) == BN_CLICKED && (id == IDC_DECREASE || id == IDC_INCREASE)) {
        m_Setting.Click();
        Step(id == IDC_DECREASE ? -1 : 1);
        // Only the value box is redrawn; the panel and title stay as painted.
        DrawValueBox();
        return TRUE;
    }
    return CTvScreen::OnCommand(wParam, lParam);
}

void CValueSetupScreen::OnOK()
{
    m_Setting.Click();
    // The click sounds first, then the base ends the dialog with IDOK.
    CTvScreen::OnOK();
}

void CValueSetupScreen::OnDestroy()
{
    CTvScreen::OnDestroy();
    // The three pictures loaded in OnInitDialog are released here.
    m_bmpPanel.DeleteObject();
    m_bmpTitleBar.DeleteObject();
    m_bmpValueBox.DeleteObject();
}
