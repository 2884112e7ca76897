/*
 * The horizontal painted scroll bar, built on CSkinScrollBar with a Setup that names its own timer
 * ids, takes the left arrow as back and the right arrow as forward, and lets the thumb pass the
 * track's end. SetBitmaps reloads the seven pictures in the order the enum and the shared picture
 * slots expect. drag_to turns the stylus's x into a scroll position and sends the list the
 * difference by LVM_SCROLL. released picks a line or page scroll from where the stylus lifts.
 */
#include "support/CSkinHScrollBar.h"

namespace {

// The order follows SetBitmaps' arguments; each arrow's pressed picture stands right after it, as
// the base's paint reads back_picture + 1.
enum HScrollPicture { right_arrow,
    right_arrow_pressed,
    left_arrow,
    left_arrow_pressed };

} // namespace

CSkinHScrollBar::CSkinHScrollBar()
    : CSkinScrollBar({ .vertical = false,
        .delay_timer = delay_timer,
        .repeat_timer = repeat_timer,
        .back_picture = left_arrow,
        .forward_picture = right_arrow,
        .keep_thumb_inside = false })
{
}

void CSkinHScrollBar::SetBitmaps(
    UINT right, UINT right_pressed, UINT left, UINT left_pressed, UINT track, UINT thumb, UINT thumb_pressed)
{
    skin_scroll::reload_pictures(m_bmp, { right, right_pressed, left, left_pressed, track, thumb, thumb_pressed });
}

void CSkinHScrollBar::drag_to(CPoint point)
{
    if (!m_pList)
        return;
    int thumb = m_rcThumb.Width();
    int room = m_rcTrack.Width() - thumb;
    // A thumb as long as its track (or longer) leaves nothing to drag along.
    if (room <= 0)
        return;
    double limit = m_pList->GetScrollLimit(SB_HORZ);
    // The thumb's centre is placed at the stylus; e.g. track left 10, width 100, thumb 20 gives
    // room 80, and with limit 160 a point at x 50 targets (50 - 10 - 10) * 160 / 80 = 60.
    double target = (point.x - thumb / 2 - m_rcTrack.left) * limit / room;
    auto dx = skin_scroll::whole_amount(target - m_pList->GetScrollPos(SB_HORZ));
    if (!dx)
        return;
    m_pList->SendMessage(LVM_SCROLL, static_cast<WPARAM>(*dx), 0);
    CClientDC dc(this);
    paint(dc);
}

void CSkinHScrollBar::released(CPoint point)
{
    // An arrow lifted over itself scrolls one line more; a lift on the track away from the thumb
    // pages toward the side of the thumb's left edge it falls on.
    if (m_rcBack.PtInRect(point) && m_bBackPressed)
        scroll(SB_LINELEFT);
    else if (m_rcForward.PtInRect(point) && m_bForwardPressed)
        scroll(SB_LINERIGHT);
    else if (!m_rcThumb.PtInRect(point))
        scroll(point.x > m_rcThumb.left ? SB_PAGERIGHT : SB_PAGELEFT);
}
