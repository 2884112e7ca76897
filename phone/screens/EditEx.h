#pragma once

// The multi-line box that shows a message's text: colours and margins from a skin section, every
// line break made CR LF, the lines that fit measured once, and scrolling by lines or pages on the
// owner's request ("last" and "next"). It has no scroll bars and shows text only.

#include "platform/include/platform.h"

#include <string>

class CEditEx : public CEdit {
public:
    // Once the window exists and has its font: colours ("bg_color", "font_color"; white on black
    // without them), margins ("left_mg", "Right_mg") and the lines a page shows.
    void SetSkin(LPCWSTR section, LPCWSTR skinFile);
    // A new text, shown from its first line.
    void SetText(const std::u16string& text);

    enum ScrollKind {
        LineUp = 0,
        LineDown = 1,
        PageUp = 2,
        PageDown = 3,
        Top = 4,
        LastPage = 5,
    };
    void Scroll(int kind);

    // One more than the highest top line the text allows; 1 when it fits, 0 before a text.
    int LastTopLine() const { return m_nLastTopLine; }
    int LinesPerPage() const { return m_nLinesPerPage; }
    // Whether the owner's "last" and "next" may be used now.
    bool CanPageUp() const { return m_nLastTopLine != 1 && GetFirstVisibleLine() != 0; }
    bool CanPageDown() const { return m_nLastTopLine != 1 && GetFirstVisibleLine() < m_nLastTopLine - 1; }

protected:
    HBRUSH CtlColor(CDC* dc, UINT kind) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

private:
    void MeasurePage();

    int m_nLastTopLine = 0;
    COLORREF m_background = RGB(0, 0, 0);
    COLORREF m_textColour = RGB(255, 255, 255);
    CBrush m_brush;
    int m_nLinesPerPage = 0;
    bool m_bPressed = false;
};

// What the box posts to its parent when it is tapped; no screen acts on it.
inline constexpr UINT WM_EDITEX_TAPPED = WM_USER + 1001;
