/*
 * Shared behaviour of the painted scroll bars: the vertical flag in Setup decides whether each
 * span runs along y or x, so one set of code serves both bars. Layout places the arrows and track,
 * place_thumb sizes the thumb from the list's SCROLLINFO, and paint draws all five parts. Stylus
 * presses set the pressed flags and start the delay timer. The timer then hands over to the repeat
 * timer, which scrolls a line per tick. On release the timers stop, the subclass's released acts,
 * and the flags are cleared.
 */
#include "support/CSkinScrollBar.h"

CSkinScrollBar::CSkinScrollBar(const Setup& setup)
    : m_setup(setup)
{
}

// The seven pictures belong to the bar and go with it.
CSkinScrollBar::~CSkinScrollBar()
{
    for (auto& picture : m_bmp)
        picture.DeleteObject();
}

CRect CSkinScrollBar::span_rect(int start, int end, int side_start, int side_end) const
{
    // Along the bar is y when vertical and x otherwise, so callers never swap coordinates
    // themselves.
    return m_setup.vertical ? CRect(side_start, start, side_end, end) : CRect(start, side_start, end, side_end);
}

CRect CSkinScrollBar::track_part(int start, int end) const
{
    return m_setup.vertical ? span_rect(start, end, m_rcTrack.left, m_rcTrack.right)
                            : span_rect(start, end, m_rcTrack.top, m_rcTrack.bottom);
}

UINT CSkinScrollBar::line_code(bool forward) const
{
    if (m_setup.vertical)
        return forward ? SB_LINEDOWN : SB_LINEUP;
    return forward ? SB_LINERIGHT : SB_LINELEFT;
}

void CSkinScrollBar::Layout()
{
    CRect client;
    GetClientRect(&client);
    bool vertical = m_setup.vertical;
    int arrow = GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    int thickness = GetSystemMetrics(vertical ? SM_CXVSCROLL : SM_CYHSCROLL);
    int start = start_of(client);
    int end = end_of(client);
    int side = vertical ? client.left : client.top;
    // E.g. a horizontal client 0 to 200 with 16-pixel arrows gives back 0 to 16, forward 184 to
    // 200 and track 16 to 184.
    m_rcBack = span_rect(start, start + arrow, side, side + thickness);
    m_rcForward = span_rect(end - arrow, end, side, side + thickness);
    m_rcTrack = span_rect(start + arrow, end - arrow, side, side + thickness);
    // The thumb fills the whole track until place_thumb narrows it from the list's state.
    m_rcThumb = m_rcTrack;
}

void CSkinScrollBar::UpdateThumb()
{
    place_thumb();
    CClientDC dc(this);
    paint(dc);
}

void CSkinScrollBar::OnPaint()
{
    CPaintDC dc(this);
    place_thumb();
    paint(dc);
}

void CSkinScrollBar::place_thumb()
{
    // With no list, or no scroll info from it, the thumb keeps its last place.
    if (!m_pList)
        return;
    SCROLLINFO info {};
    if (!m_pList->GetScrollInfo(bar(), &info, SIF_ALL))
        return;
    auto span = skin_scroll::thumb_span(start_of(m_rcTrack), end_of(m_rcTrack), info, m_setup.keep_thumb_inside);
    if (!span)
        return;
    if (m_setup.vertical) {
        m_rcThumb.top = span->start;
        m_rcThumb.bottom = span->end;
    } else {
        m_rcThumb.left = span->start;
        m_rcThumb.right = span->end;
    }
}

void CSkinScrollBar::paint(CDC& dc)
{
    using skin_scroll::stretch_into;
    CBitmap& track = m_bmp[skin_scroll::track_picture];
    int back = m_setup.back_picture;
    int forward = m_setup.forward_picture;
    stretch_into(dc, m_rcBack, m_bmp[m_bBackPressed ? back + 1 : back], m_bmp[back]);
    // The track is drawn only on either side of the thumb, so the thumb is never painted over.
    stretch_into(dc, track_part(start_of(m_rcTrack), start_of(m_rcThumb)), track, track);
    stretch_into(dc, track_part(end_of(m_rcThumb), end_of(m_rcTrack)), track, track);
    stretch_into(dc, m_rcForward, m_bmp[m_bForwardPressed ? forward + 1 : forward], m_bmp[forward]);
    stretch_into(dc, m_rcThumb, m_bmp[m_bThumbPressed ? skin_scroll::thumb_pressed_picture : skin_scroll::thumb_picture],
        m_bmp[skin_scroll::thumb_picture]);
}

void CSkinScrollBar::scroll(UINT code)
{
    if (m_pList)
        m_pList->SendMessage(m_setup.vertical ? WM_VSCROLL : WM_HSCROLL, code, 0);
    UpdateThumb();
}

void CSkinScrollBar::OnLButtonDown(UINT, CPoint point)
{
    // Capture makes the release reach the bar even when the stylus leaves it. An arrow press only
    // arms the delay timer; its first line scroll comes from the repeat timer or from released.
    SetCapture();
    if (m_rcThumb.PtInRect(point)) {
        m_bThumbPressed = 1;
    } else if (m_rcForward.PtInRect(point)) {
        m_bForwardPressed = 1;
        SetTimer(m_setup.delay_timer, delay_ms);
    } else if (m_rcBack.PtInRect(point)) {
        m_bBackPressed = 1;
        SetTimer(m_setup.delay_timer, delay_ms);
    } else {
        press_track(point);
    }
}

void CSkinScrollBar::OnTimer(UINT_PTR id)
{
    // Once the delay has run with an arrow still held, the one-time delay timer gives way to the
    // repeat timer.
    if (id == m_setup.delay_timer) {
        if (m_bForwardPressed || m_bBackPressed) {
            KillTimer(m_setup.delay_timer);
            SetTimer(m_setup.repeat_timer, repeat_ms);
        }
    } else if (id == m_setup.repeat_timer) {
        if (m_bForwardPressed)
            scroll(line_code(true));
        if (m_bBackPressed)
            scroll(line_code(false));
    }
}

void CSkinScrollBar::OnMouseMove(UINT, CPoint point)
{
    // Any move after a thumb press starts the drag, which lasts until the stylus lifts.
    if (m_bThumbPressed)
        m_bDragging = 1;
    if (m_bDragging)
        drag_to(point);
}

void CSkinScrollBar::OnLButtonUp(UINT, CPoint point)
{
    // released still reads the pressed flags, so they are cleared only after it.
    UpdateThumb();
    KillTimer(m_setup.delay_timer);
    KillTimer(m_setup.repeat_timer);
    ReleaseCapture();
    released(point);
    m_bForwardPressed = m_bBackPressed = m_bDragging = m_bThumbPressed = 0;
}
