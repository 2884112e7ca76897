/*
 * Paints a label window: the background bitmap, when one is loaded, is copied onto the client area
 * at its own size, then the text is drawn over it in bold white at the position and height given
 * by SetTextLayout. PaintText reads m_pText at each paint.
 */
#include "tv/core/CBitmapLabel.h"

#include "support/BitmapSource.h"

CBitmapLabel::~CBitmapLabel()
{
    m_bmpBackground.DeleteObject();
}

void CBitmapLabel::SetBackground(UINT bitmap)
{
    // Releases the previous bitmap before loading the new one into the same object.
    m_bmpBackground.DeleteObject();
    m_bmpBackground.LoadBitmap(bitmap);
}

void CBitmapLabel::SetTextLayout(int font_height, int x, int y, int width, int height)
{
    m_nFontHeight = font_height;
    m_nTextX = x;
    m_nTextY = y;
    m_nTextWidth = width;
    m_nTextHeight = height;
}

void CBitmapLabel::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (support_painting::has_picture(&m_bmpBackground)) {
        support_painting::BitmapSource source(&dc, &m_bmpBackground);
        dc.BitBlt(0, 0, client.Width(), client.Height(), source.get(), 0, 0, SRCCOPY);
    }
    PaintText(dc);
}

void CBitmapLabel::PaintText(CDC& dc)
{
    // A text of one character (a placeholder) is not written.
    if (!m_pText || !m_pText[0] || !m_pText[1])
        return;
    CFont font;
    font.CreateFont(m_nFontHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, u"Arial");
    CFont* old_font = dc.SelectObject(&font);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.ExtTextOut(m_nTextX, m_nTextY, ETO_OPAQUE, nullptr, m_pText, static_cast<UINT>(wcslen(m_pText)), nullptr);
    // Puts the old font back before font is destroyed on return.
    dc.SelectObject(old_font);
}
