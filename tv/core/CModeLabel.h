#pragma once

#include "tv/core/CBitmapLabel.h"

// The label of the battery picture: the picture stands on the colour of the program's mode,
// stretched over the label with its transparent key left out.
class CModeLabel : public CBitmapLabel {
public:
    // Mode 1 is the video key colour, under the television picture; mode 2 the radio colour.
    static constexpr COLORREF tv_colour = RGB(16, 0, 16);
    static constexpr COLORREF radio_colour = RGB(0, 17, 56);
    // The pictures' pixels of this colour are left out.
    static constexpr COLORREF transparent_key = RGB(255, 102, 255);

    void SetMode(int mode) { m_nMode = mode; }
    // Replaces the picture; the old one is released.
    void SetBitmap(UINT bitmap);

    int m_nMode = 1;

protected:
    void OnPaint() override;
};
