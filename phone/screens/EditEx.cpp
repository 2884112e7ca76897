/*
 * Skins a multi-line edit box, measures once how many lines a page shows by filling it with a long
 * dummy text and scrolling past its end, and scrolls by those page steps on request. SetSkin has
 * to run before SetText, since the last top line that SetText works out depends on the measured
 * page. A press followed by a release inside the box posts WM_EDITEX_TAPPED to the parent.
 */
#include "phone/screens/EditEx.h"

#include "libraries/skinkit/Skinkit.h"
#include "phone/core/SmsOrder.h"

namespace {

// Longer than any box wraps on one page, so a scroll to its end shows how many lines fit.
constexpr int MEASURE_LENGTH = 1998;
constexpr int MEASURE_SCROLL = 1000;

} // namespace

void CEditEx::SetSkin(LPCWSTR section, LPCWSTR skinFile)
{
    m_background = RGB(0, 0, 0);
    m_textColour = RGB(255, 255, 255);
    al_GetSettingColor(section, u"bg_color", skinFile, &m_background);
    al_GetSettingColor(section, u"font_color", skinFile, &m_textColour);
    m_brush.DeleteObject();
    m_brush.CreateSolidBrush(m_background);
    int left = 0;
    int right = 0;
    al_GetSettingInt(section, u"left_mg", skinFile, &left);
    al_GetSettingInt(section, u"Right_mg", skinFile, &right);
    SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(left, right));
    MeasurePage();
    // Zero lifts the length limit to the box's maximum, so long messages are not cut.
    LimitText(0);
}

void CEditEx::MeasurePage()
{
    SetWindowText(std::u16string(MEASURE_LENGTH, u'\u0101').c_str());
    int total = GetLineCount();
    LineScroll(MEASURE_SCROLL);
    int first = GetFirstVisibleLine();
    m_nLinesPerPage = first != 0 ? total - first : 1;
    SetWindowText(u"");
}

void CEditEx::SetText(const std::u16string& text)
{
    SetWindowText(ConvertLineBreaks(text).c_str());
    int lines = GetLineCount();
    m_nLastTopLine = lines > m_nLinesPerPage ? lines - m_nLinesPerPage + 1 : 1;
    LineScroll(-GetFirstVisibleLine());
}

void CEditEx::Scroll(int kind)
{
    switch (kind) {
    case LineUp:
        LineScroll(-1);
        break;
    case LineDown:
        LineScroll(1);
        break;
    case PageUp:
        LineScroll(-m_nLinesPerPage);
        break;
    case PageDown:
        LineScroll(m_nLinesPerPage);
        break;
    case Top:
        LineScroll(-GetFirstVisibleLine());
        break;
    case LastPage:
        LineScroll(m_nLastTopLine - GetFirstVisibleLine());
        break;
    default:
        break;
    }
}

HBRUSH CEditEx::CtlColor(CDC* dc, UINT)
{
    dc->SetBkColor(m_background);
    dc->SetTextColor(m_textColour);
    return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}

void CEditEx::OnLButtonDown(UINT flags, CPoint point)
{
    m_bPressed = true;
    CEdit::OnLButtonDown(flags, point);
}

void CEditEx::OnLButtonUp(UINT flags, CPoint point)
{
    // Only a press that began in this box posts the tap, so a release dragged in from elsewhere
    // does not.
    if (m_bPressed) {
        m_bPressed = false;
        if (CWnd* parent = GetParent())
            ::PostMessage(parent->m_hWnd, WM_EDITEX_TAPPED, 0, 0);
    }
    CEdit::OnLButtonUp(flags, point);
}
