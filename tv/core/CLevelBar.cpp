/*
 * Paints the volume bar in layers over the progress control's client area. First comes the
 * background picture, then the bar picture stretched to a width that grows with the position, then
 * the mute sign while mute is set. Last, the position is written as white bold digits. The setters
 * only store pictures and rectangles; nothing is redrawn until the next paint.
 */
#include "tv/core/CLevelBar.h"

#include "support/BitmapSource.h"

#include <algorithm>

namespace {

// The level the bar's length counts out of.
constexpr int full_level = 25;

} // namespace

CLevelBar::~CLevelBar()
{
    m_bmpBackground.DeleteObject();
    m_bmpBar.DeleteObject();
    m_bmpMute.DeleteObject();
}

// The old pictures are released first, so a repeated call does not keep them. The bar's size comes
// from the loaded picture, or is zero when it did not load, and serves as the source size the bar
// is stretched from.
void CLevelBar::SetBitmaps(UINT background, UINT bar, UINT mute_sign)
{
    m_bmpBackground.DeleteObject();
    m_bmpBar.DeleteObject();
    m_bmpMute.DeleteObject();
    m_bmpBackground.LoadBitmap(background);
    m_bmpBar.LoadBitmap(bar);
    m_bmpMute.LoadBitmap(mute_sign);
    SIZE size = support_painting::has_picture(&m_bmpBar) ? support_painting::size_of(m_bmpBar) : SIZE {};
    m_nBarWidth = size.cx;
    m_nBarHeight = size.cy;
}

void CLevelBar::SetMute(int mute)
{
    m_nMute = mute;
}

void CLevelBar::SetNumberLayout(int font_height, int left, int top, int right, int bottom)
{
    m_nNumberHeight = font_height;
    m_rcNumber.SetRect(left, top, right, bottom);
}

void CLevelBar::SetMuteRect(int left, int top, int right, int bottom)
{
    m_rcMute.SetRect(left, top, right, bottom);
}

void CLevelBar::SetBarRect(int left, int top, int right, int bottom)
{
    m_rcBar.SetRect(left, top, right, bottom);
}

void CLevelBar::OnPaint()
{
    CPaintDC dc(this);
    int position = GetPos();
    CRect client;
    GetClientRect(&client);
    if (support_painting::has_picture(&m_bmpBackground)) {
        support_painting::BitmapSource source(&dc, &m_bmpBackground);
        dc.BitBlt(0, 0, client.Width(), client.Height(), source.get(), 0, 0, SRCCOPY);
    }
    // A position outside 0 to 25 (a wider range set by a caller) keeps the bar inside its place.
    int bar_width = std::clamp(m_rcBar.Width() * position / full_level, 0, std::max(0, m_rcBar.Width()));
    // A zero width skips the stretch altogether, so an empty bar shows only the background.
    if (bar_width > 0 && support_painting::has_picture(&m_bmpBar)) {
        support_painting::BitmapSource source(&dc, &m_bmpBar);
        dc.StretchBlt(m_rcBar.left, m_rcBar.top, bar_width, m_rcBar.Height(), source.get(), 0, 0, m_nBarWidth, m_nBarHeight,
            SRCCOPY);
    }
    if (m_nMute && support_painting::has_picture(&m_bmpMute)) {
        support_painting::BitmapSource source(&dc, &m_bmpMute);
        // The mute sign is drawn at the client's top left. Only the mute rectangle's width and
        // height are used, not its position.
        dc.BitBlt(0, 0, m_rcMute.Width(), m_rcMute.Height(), source.get(), 0, 0, SRCCOPY);
    }
    // Positions below 10 get a leading zero, so 7 shows as "07" and 15 as "15".
    m_strNumber.Format(position < 10 ? u"0%d" : u"%d", position);
    CFont font;
    font.CreateFont(m_nNumberHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, u"Arial");
    CFont* old_font = dc.SelectObject(&font);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    CRect number = m_rcNumber;
    // DT_WORDBREAK lets a number too wide for the number rectangle wrap inside it rather than run
    // past it.
    dc.DrawText(m_strNumber, &number, DT_WORDBREAK);
    dc.SelectObject(old_font);
}
