/*
 * Wraps one image-list handle: Create makes a list only when none is held, Add and Draw pass
 * through after null checks, and DeleteImageList clears the member before destroying it, so a
 * repeat call returns FALSE.
 */
#include "platform/include/mfc/CImageList.h"

#include "platform/include/mfc/CDC.h"

#include <utility>

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    if (m_hImageList)
        return FALSE;
    m_hImageList = ::ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList != nullptr;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    if (!m_hImageList || !bitmap)
        return -1;
    // Returns the new image's index, or -1 when there is no list or no bitmap.
    return ::ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(bitmap->m_hObject), mask);
}

BOOL CImageList::Draw(CDC* dc, int image, POINT at, UINT style)
{
    return dc ? ::ImageList_Draw(m_hImageList, image, dc->m_hDC, at.x, at.y, style) : FALSE;
}

BOOL CImageList::DeleteImageList()
{
    HIMAGELIST list = std::exchange(m_hImageList, nullptr);
    return list ? ::ImageList_Destroy(list) : FALSE;
}
