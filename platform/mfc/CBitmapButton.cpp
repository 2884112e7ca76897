/*
 * Draws an owner-drawn button from up to four bitmaps loaded by resource id. LoadBitmaps loads
 * them, and SizeToContent sizes the window to the up bitmap. DrawItem picks a face from the item
 * state and copies it to the button through a memory DC.
 */
#include "platform/include/mfc/CBitmapButton.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/mfc/CDC.h"

BOOL CBitmapButton::LoadBitmaps(UINT up, UINT down, UINT focus, UINT disabled)
{
    m_nUp = up;
    m_nDown = down;
    m_nFocus = focus;
    m_nDisabled = disabled;
    struct Face {
        CBitmap& bitmap;
        UINT id;
    };
    // Each face is emptied before loading, so a second call replaces earlier bitmaps; an id of 0
    // leaves that face empty, and a failed load is only reported.
    for (auto [bitmap, id] : { Face { m_bitmap, up }, Face { m_bitmapSel, down }, Face { m_bitmapFocus, focus }, Face { m_bitmapDisabled, disabled } }) {
        bitmap.DeleteObject();
        if (id && !bitmap.LoadBitmap(id))
            NKDbgPrintfW(u"CBitmapButton: no bitmap %u\r\n", id);
    }
    // Success rests on the up bitmap alone, which is the face every state falls back to.
    return m_bitmap.m_hObject != nullptr;
}

UINT CBitmapButton::CurrentBitmapId() const
{
    // Pushed wins over disabled, and disabled over focus; a state whose id is 0 falls back to the
    // up id.
    UINT state = GetState();
    if ((state & BST_PUSHED) && m_nDown)
        return m_nDown;
    if (!IsWindowEnabled() && m_nDisabled)
        return m_nDisabled;
    if ((state & BST_FOCUS) && m_nFocus)
        return m_nFocus;
    return m_nUp;
}

void CBitmapButton::SizeToContent()
{
    BITMAP info {};
    if (!m_bitmap.m_hObject || !m_bitmap.GetBitmap(&info)) {
        OutputDebugString(u"CBitmapButton::SizeToContent: no bitmaps loaded\r\n");
        return;
    }
    SetWindowPos(nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CBitmap& CBitmapButton::face(UINT item_state)
{
    if ((item_state & ODS_SELECTED) && m_bitmapSel.m_hObject)
        return m_bitmapSel;
    if ((item_state & ODS_DISABLED) && m_bitmapDisabled.m_hObject)
        return m_bitmapDisabled;
    if ((item_state & ODS_FOCUS) && m_bitmapFocus.m_hObject)
        return m_bitmapFocus;
    return m_bitmap;
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    CBitmap& bitmap = face(item->itemState);
    BITMAP info {};
    if (!bitmap.m_hObject || !bitmap.GetBitmap(&info))
        return;
    // This is checked before FromHandle, which makes a temporary wrapper for an unknown DC; only
    // such a temporary is released at the end.
    bool known = CDC::has_object(item->hDC);
    CDC* dc = CDC::FromHandle(item->hDC);
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* previous = memory.SelectObject(&bitmap);
    // The bitmap is copied at its own size from the item's top-left corner, not stretched to
    // rcItem.
    dc->BitBlt(item->rcItem.left, item->rcItem.top, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
    // The previous bitmap goes back before the memory CDC's destructor deletes its DC.
    memory.SelectObject(previous);
    if (!known)
        CDC::release_temporary(item->hDC);
}
