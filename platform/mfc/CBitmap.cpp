/*
 * Loads a bitmap from the application's resource handle, or creates one compatible with a DC, and
 * takes it into this object through Attach.
 */
#include "platform/include/mfc/CBitmap.h"

#include "platform/include/mfc/CDC.h"
#include "platform/include/mfc/CWinApp.h"

BOOL CBitmap::LoadBitmap(UINT id)
{
    // The id is cut to 16 bits for MAKEINTRESOURCE.
    return LoadBitmap(MAKEINTRESOURCE(static_cast<WORD>(id)));
}

BOOL CBitmap::LoadBitmap(LPCWSTR name)
{
    return Attach(::LoadBitmap(AfxGetResourceHandle(), name));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    // A null CDC passes a null handle to the GDI call.
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}
