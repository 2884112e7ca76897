#pragma once

#include "platform/include/platform.h"
#include "support/SkinScrollParts.h"

// What the horizontal and the vertical painted scroll bar share: a child window with an arrow at
// each end, a track between them and a thumb on it, mirroring one scroll state of the list it
// serves. Along the bar the back arrow is the left or upper one and the forward arrow the right or
// lower one. An arrow held scrolls a line after `delay_ms` and then every `repeat_ms`; a press on
// the thumb starts a drag. The list is told by sent WM_HSCROLL or WM_VSCROLL codes, so it has
// moved when the call returns. What a press on the track, a drag and a release do is each bar's
// own.
class CSkinScrollBar : public CWnd {
public:
    static constexpr UINT delay_ms = 250;
    static constexpr UINT repeat_ms = 50;

    ~CSkinScrollBar() override;

    // Places the arrows at the ends of the client area, as long along the bar as the platform's
    // arrows and as thick as its bars, and the track (and the thumb until the next update) between
    // them.
    void Layout();
    // Places the thumb from the list's scroll state and paints the bar.
    void UpdateThumb();

    BYTE m_bBackPressed = 0;
    BYTE m_bForwardPressed = 0;
    BYTE m_bDragging = 0;
    BYTE m_bThumbPressed = 0;
    // The list served, set by its owner after creation.
    CWnd* m_pList = nullptr;
    CBitmap m_bmp[skin_scroll::picture_count];
    CRect m_rcBack;
    CRect m_rcForward;
    CRect m_rcTrack;
    CRect m_rcThumb;

protected:
    struct Setup {
        bool vertical = false;
        UINT_PTR delay_timer = 0;
        UINT_PTR repeat_timer = 0;
        // Where each arrow's picture stands among the seven; its pressed picture follows it.
        int back_picture = 0;
        int forward_picture = 0;
        // Whether a thumb that would pass the track's end is moved back to end there.
        bool keep_thumb_inside = false;
    };
    explicit CSkinScrollBar(const Setup& setup);

    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;

    // A press on the bar outside the thumb and the arrows.
    virtual void press_track(CPoint) { }
    // The stylus moved while the thumb is dragged.
    virtual void drag_to(CPoint point) = 0;
    // The stylus lifted: the bar's timers are stopped and the capture released; the pressed and
    // dragging flags are cleared afterwards.
    virtual void released(CPoint point) = 0;

    // The scroll bar of the list this bar mirrors (SB_HORZ or SB_VERT).
    int bar() const { return m_setup.vertical ? SB_VERT : SB_HORZ; }
    // A point's and a rectangle's places along the bar.
    int along(POINT point) const { return m_setup.vertical ? point.y : point.x; }
    int start_of(const RECT& rect) const { return m_setup.vertical ? rect.top : rect.left; }
    int end_of(const RECT& rect) const { return m_setup.vertical ? rect.bottom : rect.right; }
    // Sends the list a scroll code and shows the thumb where the list then stands.
    void scroll(UINT code);
    void paint(CDC&);

private:
    // The rectangle from `start` to `end` along the bar and from `side_start` to `side_end` across it.
    CRect span_rect(int start, int end, int side_start, int side_end) const;
    CRect track_part(int start, int end) const;
    void place_thumb();
    UINT line_code(bool forward) const;

    Setup m_setup;
};
