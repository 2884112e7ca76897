#pragma once

#include "platform/include/platform.h"

// The cells of the setup screens' option rows: a 70 by 30 picture, plain or selected, with its
// text centred on it. It has no window; the screen hands it the window to paint on.
class COptionCell {
public:
    static constexpr int cell_width = 70;
    static constexpr int cell_height = 30;

    COptionCell();
    ~COptionCell();
    COptionCell(const COptionCell&) = delete;
    COptionCell& operator=(const COptionCell&) = delete;

    // Paints the cell with its top left at x, y; `selected` 1 takes the selected picture and
    // dark text. A text wider than the cell overhangs it on both sides, uncut.
    void Draw(CWnd* window, int x, int y, LPCWSTR text, int selected);

    CFont m_font;
    CBitmap m_bmpNormal;
    CBitmap m_bmpSelected;
};
