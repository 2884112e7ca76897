/*
 * Builds the vertical skinned scroll bar on the shared CSkinScrollBar, handing it the timer ids,
 * arrow pictures and thumb clamping in the constructor. The press and move handlers record the
 * stylus's y in m_nLastY before passing on, so the page timer can keep paging toward it. Dragging
 * the thumb turns a pixel distance into an LVM_SCROLL amount for the served list.
 */
#include "support/CSkinVScrollBar.h"

namespace {

// The order matches SetBitmaps's first four ids, so these are indexes 0 to 3, before
// skin_scroll::track_picture.
enum VScrollPicture { up_arrow,
    up_arrow_pressed,
    down_arrow,
    down_arrow_pressed };

} // namespace

CSkinVScrollBar::CSkinVScrollBar()
    : CSkinScrollBar({ .vertical = true,
        .delay_timer = delay_timer,
        .repeat_timer = repeat_timer,
        .back_picture = up_arrow,
        .forward_picture = down_arrow,
        .keep_thumb_inside = true })
{
}

void CSkinVScrollBar::SetBitmaps(
    UINT up, UINT up_pressed, UINT down, UINT down_pressed, UINT track, UINT thumb, UINT thumb_pressed)
{
    skin_scroll::reload_pictures(m_bmp, { up, up_pressed, down, down_pressed, track, thumb, thumb_pressed });
}

void CSkinVScrollBar::OnLButtonDown(UINT flags, CPoint point)
{
    m_nLastY = point.y;
    CSkinScrollBar::OnLButtonDown(flags, point);
}

void CSkinVScrollBar::press_track(CPoint point)
{
    SetTimer(page_timer, page_ms);
    // A press below the thumb's top pages down and any other press pages up, once at once and then
    // on each page timer tick.
    scroll(point.y > m_rcThumb.top ? SB_PAGEDOWN : SB_PAGEUP);
    Default();
}

void CSkinVScrollBar::OnTimer(UINT_PTR id)
{
    // The arrow delay and repeat timers belong to the base class.
    if (id != page_timer) {
        CSkinScrollBar::OnTimer(id);
        return;
    }
    // Paging stops once the thumb has reached the stylus.
    if (m_nLastY >= m_rcThumb.bottom)
        scroll(SB_PAGEDOWN);
    else if (m_nLastY < m_rcThumb.top)
        scroll(SB_PAGEUP);
}

void CSkinVScrollBar::OnMouseMove(UINT flags, CPoint point)
{
    m_nLastY = point.y;
    CSkinScrollBar::OnMouseMove(flags, point);
}

void CSkinVScrollBar::drag_to(CPoint point)
{
    if (!m_pList)
        return;
    // A stylus within the thumb moves nothing.
    int distance = 0;
    if (point.y < m_rcThumb.top)
        distance = point.y - m_rcThumb.top;
    else if (point.y >= m_rcThumb.bottom)
        distance = point.y - m_rcThumb.bottom;
    else
        return;
    // Example: distance 30, room 150, item height 20 and limit 100 give 30 / 150 × 20 × 100 = 400
    // for LVM_SCROLL.
    int room = m_rcTrack.Height() - m_rcThumb.Height();
    // A thumb as long as its track (or longer) leaves nothing to drag along.
    if (room <= 0)
        return;
    CRect first_item(LVIR_BOUNDS, 0, 0, 0);
    // When the item rectangle cannot be had, its height of 0 makes the amount 0 and nothing
    // scrolls.
    if (!m_pList->SendMessage(LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first_item)))
        first_item.SetRectEmpty();
    double limit = m_pList->GetScrollLimit(SB_VERT);
    auto dy = skin_scroll::whole_amount(static_cast<double>(distance) / room * first_item.Height() * limit);
    if (!dy)
        return;
    m_pList->SendMessage(LVM_SCROLL, 0, *dy);
    UpdateThumb();
}

void CSkinVScrollBar::released(CPoint)
{
    KillTimer(page_timer);
    // A held arrow scrolls one more line as it is lifted.
    if (m_bBackPressed)
        scroll(SB_LINEUP);
    if (m_bForwardPressed)
        scroll(SB_LINEDOWN);
}
