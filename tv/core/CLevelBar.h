#pragma once

#include "platform/include/platform.h"

// The volume bar: a progress control of the dialog, subclassed, that paints itself from three
// pictures (background, bar, mute sign) with the level written as two digits. The position and the
// range are the progress control's; the bar's length counts the position out of 25.
class CLevelBar : public CProgressCtrl {
public:
    CLevelBar() = default;
    ~CLevelBar() override;

    // Loads the three pictures and notes the bar picture's size.
    void SetBitmaps(UINT background, UINT bar, UINT mute_sign);
    void SetMute(int mute);
    void SetNumberLayout(int font_height, int left, int top, int right, int bottom);
    void SetMuteRect(int left, int top, int right, int bottom);
    void SetBarRect(int left, int top, int right, int bottom);

    CBitmap m_bmpBackground;
    CBitmap m_bmpBar;
    CBitmap m_bmpMute;
    CString m_strNumber;
    int m_nMute = 0;
    int m_nNumberHeight = 0;
    CRect m_rcNumber;
    CRect m_rcMute;
    CRect m_rcBar;
    int m_nBarWidth = 0;
    int m_nBarHeight = 0;

protected:
    void OnPaint() override;
};
