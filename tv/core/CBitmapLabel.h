#pragma once

#include "platform/include/platform.h"

// A label painted from a background picture with a line of bold white text over it. The text is
// not copied: the label shows whatever its text holds at each paint.
class CBitmapLabel : public CStatic {
public:
    CBitmapLabel() = default;
    ~CBitmapLabel() override;

    void SetBackground(UINT bitmap);
    // The font height and where the text starts; the two further values are kept for the
    // callers' layout and not used in painting.
    void SetTextLayout(int font_height, int x, int y, int width, int height);
    void SetText(LPCWSTR text) { m_pText = text; }

    CBitmap m_bmpBackground;
    LPCWSTR m_pText = nullptr;
    int m_nFontHeight = 24;
    int m_nTextX = 0;
    int m_nTextY = 0;
    int m_nTextWidth = 0;
    int m_nTextHeight = 0;

protected:
    void OnPaint() override;
    // Writes the text when it has at least two characters.
    void PaintText(CDC&);
};
