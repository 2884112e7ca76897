/*
 * Paints a skinned seek bar and turns stylus presses into positions for the parent window. A press
 * captures the stylus and sets the pressed flag. Each press, drag and release maps the x
 * coordinate to a position through track, which stores it with SetPos, and then posts that
 * position to the parent through notify. Painting draws the filled picture left of the thumb's
 * centre, the empty track right of it, and the thumb over both, chosen by the pressed flag.
 */
#include "support/CSkinSlider.h"

#include "support/BitmapSource.h"
#include "support/CAppUtil.h"

#include <algorithm>

CSkinSlider::~CSkinSlider()
{
    m_bmpTrack.DeleteObject();
    m_bmpFilled.DeleteObject();
    m_bmpThumb.DeleteObject();
    m_bmpThumbPressed.DeleteObject();
}

void CSkinSlider::SetBitmaps(UINT track, UINT filled_track, UINT thumb, UINT pressed_thumb)
{
    // Each object is released before loading, so calling this again replaces the pictures instead
    // of failing on an attached bitmap.
    m_bmpTrack.DeleteObject();
    m_bmpFilled.DeleteObject();
    m_bmpThumb.DeleteObject();
    m_bmpThumbPressed.DeleteObject();
    m_bmpTrack.LoadBitmap(track);
    m_bmpFilled.LoadBitmap(filled_track);
    m_bmpThumb.LoadBitmap(thumb);
    m_bmpThumbPressed.LoadBitmap(pressed_thumb);
}

void CSkinSlider::SetPos(int position, BOOL repaint)
{
    m_nPos = position;
    if (repaint)
        InvalidateRect(nullptr, FALSE);
}

void CSkinSlider::OnLButtonDown(UINT, CPoint point)
{
    // Capture keeps moves and the release coming here even when the stylus leaves the window.
    SetCapture();
    m_bPressed = 1;
    track(point.x);
    notify(code_track);
    Default();
}

void CSkinSlider::OnMouseMove(UINT, CPoint point)
{
    if (!m_bPressed)
        return;
    track(point.x);
    {
        // Painting at once through a client DC puts the thumb under the stylus without waiting for
        // the WM_PAINT that SetPos's invalidation queues.
        CClientDC dc(this);
        paint(dc);
    }
    notify(code_track);
    Default();
}

void CSkinSlider::OnLButtonUp(UINT, CPoint point)
{
    m_bPressed = 0;
    ReleaseCapture();
    track(point.x);
    notify(code_release);
    Default();
}

void CSkinSlider::OnPaint()
{
    CPaintDC dc(this);
    paint(dc);
}

void CSkinSlider::track(int x)
{
    CRect client;
    GetClientRect(&client);
    int width = client.Width();
    // A slider without width has no point to take a position from.
    if (width <= 0)
        return;
    // Example: range 0..99, width 200, x = 100 gives offset 100, count 100 and position 0 + 100 ×
    // 100 / 200 = 50; x at the right edge gives 100, one past high.
    m_nOffset = x <= client.left ? 0 : std::min<int>(x, client.right) - client.left;
    int low = 0;
    int high = 0;
    GetRange(low, high);
    // 64 bits keep both count and offset × count from overflowing for wide ranges.
    int64_t count = int64_t { high } - low + 1;
    SetPos(static_cast<int>(low + m_nOffset * count / width));
}

void CSkinSlider::notify(UINT code)
{
    ::PostMessage(::GetParent(m_hWnd), WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(m_nPos)),
        reinterpret_cast<LPARAM>(m_hWnd));
}

void CSkinSlider::paint(CDC& dc)
{
    CRect client;
    GetClientRect(&client);
    CBitmap& thumb = m_bPressed ? m_bmpThumbPressed : m_bmpThumb;
    // The size always comes from the normal thumb, so both thumb pictures are placed alike.
    SIZE thumb_size = support_painting::has_picture(&m_bmpThumb) ? support_painting::size_of(m_bmpThumb) : SIZE {};
    int low = 0;
    int high = 0;
    GetRange(low, high);
    int64_t count = int64_t { high } - low + 1;
    // Example: width 200, thumb 20 wide, position 50, count 100 gives thumb_x = 180 × 50 / 100 =
    // 90 and centre 100.
    int thumb_x = count > 0 ? static_cast<int>((client.Width() - thumb_size.cx) * int64_t { m_nPos } / count) : 0;
    int centre = thumb_size.cx / 2 + thumb_x;
    if (support_painting::has_picture(&m_bmpTrack)) {
        support_painting::BitmapSource source(&dc, &m_bmpTrack);
        dc.BitBlt(centre, 0, client.right - centre, client.Height(), source.get(), centre, 0, SRCCOPY);
    }
    if (support_painting::has_picture(&m_bmpFilled)) {
        support_painting::BitmapSource source(&dc, &m_bmpFilled);
        dc.BitBlt(0, 0, centre, client.Height(), source.get(), 0, 0, SRCCOPY);
    }
    if (support_painting::has_picture(&thumb)) {
        SIZE size = support_painting::size_of(thumb);
        dc.TransparentImage(thumb_x, 0, size.cx, size.cy, &thumb, 0, 0, size.cx, size.cy, CAppUtil::transparent_key);
    }
}
