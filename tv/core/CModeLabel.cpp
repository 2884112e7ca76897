/*
 * Paints the battery label: a fill in the mode's colour, the picture stretched over it with its
 * key colour left out, then the inherited text.
 */
#include "tv/core/CModeLabel.h"

#include "support/BitmapSource.h"

void CModeLabel::SetBitmap(UINT bitmap)
{
    SetBackground(bitmap);
}

void CModeLabel::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Any other mode paints no fill and no picture, but the text is still drawn.
    if (m_nMode == 1 || m_nMode == 2) {
        dc.FillSolidRect(&client, m_nMode == 1 ? tv_colour : radio_colour);
        if (support_painting::has_picture(&m_bmpBackground)) {
            SIZE size = support_painting::size_of(m_bmpBackground);
            dc.TransparentImage(0, 0, client.Width(), client.Height(), &m_bmpBackground, 0, 0, size.cx, size.cy,
                transparent_key);
        }
    }
    PaintText(dc);
}
