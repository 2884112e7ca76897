/*
 * Draws the owner-drawn picture button. It picks the picture for the item state and copies it
 * unscaled onto the item's rectangle. It then writes the caption over the picture, in a font made
 * for this one paint and dropped when the paint ends.
 */
#include "tv/core/CImageButton.h"

#include "support/BitmapSource.h"

CBitmap& CImageButton::BitmapFor(UINT item_state)
{
    // Selected is tested first, so a pressed button that also has focus shows its pressed picture.
    // A state whose picture did not load falls through to the next test.
    if ((item_state & ODS_SELECTED) && support_painting::has_picture(&m_bitmapSel))
        return m_bitmapSel;
    if ((item_state & ODS_FOCUS) && support_painting::has_picture(&m_bitmapFocus))
        return m_bitmapFocus;
    if ((item_state & ODS_DISABLED) && support_painting::has_picture(&m_bitmapDisabled))
        return m_bitmapDisabled;
    return m_bitmap;
}

void CImageButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    // Whether the handle was already known is noted before FromHandle wraps it. Only a handle that
    // was not known has its temporary wrapper released at the end.
    bool known = CDC::has_object(item->hDC);
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect rect = item->rcItem;
    CBitmap& bitmap = BitmapFor(item->itemState);
    if (support_painting::has_picture(&bitmap)) {
        support_painting::BitmapSource source(dc, &bitmap);
        dc->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), source.get(), 0, 0, SRCCOPY);
    }
    // A button whose caption was never set shows its picture alone.
    if (m_pCaption) {
        CFont font;
        font.CreateFont(m_nCaptionHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
            CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, DEFAULT_PITCH | FF_SWISS, u"Arial");
        CFont* old_font = dc->SelectObject(&font);
        dc->SetTextColor(RGB(255, 255, 255));
        dc->SetBkMode(TRANSPARENT);
        // A length of -1 has DrawText take the caption up to its terminator.
        dc->DrawText(m_pCaption, -1, &rect, DT_CENTER | DT_VCENTER);
        dc->SelectObject(old_font);
    }
    if (!known)
        CDC::release_temporary(item->hDC);
}
