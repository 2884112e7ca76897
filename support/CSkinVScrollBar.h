#pragma once

#include "platform/include/platform.h"
#include "support/CSkinScrollBar.h"

// The painted vertical scroll bar beside a list whose own bars are hidden, mirroring the list's
// vertical scroll state (up arrow back, down arrow forward). An arrow held scrolls a line after
// 250 ms and then every 50 ms, and once more when it is lifted; a press on the track pages toward
// the stylus at once and every 250 ms until the thumb reaches it; dragging the thumb scrolls the
// list by the stylus's distance from the thumb, by LVM_SCROLL.
class CSkinVScrollBar : public CSkinScrollBar {
public:
    static constexpr UINT_PTR delay_timer = 7;
    static constexpr UINT_PTR repeat_timer = 6;
    static constexpr UINT_PTR page_timer = 8;
    static constexpr UINT page_ms = 250;

    CSkinVScrollBar();

    // Up arrow, up pressed, down arrow, down pressed, track, thumb, thumb pressed.
    void SetBitmaps(UINT up, UINT up_pressed, UINT down, UINT down_pressed, UINT track, UINT thumb, UINT thumb_pressed);

    // Where the stylus was last pressed or moved to, in client coordinates.
    int m_nLastY = 0;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    void press_track(CPoint point) override;
    void drag_to(CPoint point) override;
    void released(CPoint point) override;
};
