#pragma once

#include "platform/include/platform.h"
#include "support/CSkinScrollBar.h"

// The painted horizontal scroll bar under a list whose own bars are hidden, mirroring the list's
// horizontal scroll state (left arrow back, right arrow forward). An arrow held scrolls a line
// after 250 ms and then every 50 ms, and once more when it is lifted over it; a tap on the track
// pages toward the tapped side when it is lifted; dragging the thumb scrolls the list to follow,
// by LVM_SCROLL.
class CSkinHScrollBar : public CSkinScrollBar {
public:
    static constexpr UINT_PTR delay_timer = 5;
    static constexpr UINT_PTR repeat_timer = 4;

    CSkinHScrollBar();

    // Right arrow, right pressed, left arrow, left pressed, track, thumb, thumb pressed.
    void SetBitmaps(UINT right, UINT right_pressed, UINT left, UINT left_pressed, UINT track, UINT thumb,
        UINT thumb_pressed);

protected:
    void drag_to(CPoint point) override;
    void released(CPoint point) override;
};
