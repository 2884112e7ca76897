/*
 * Wraps a GDI device context. An owning CDC registers its handle in HandleMaps::current() on
 * Attach and deletes the DC when destroyed. FromHandle returns the registered wrapper, or else a
 * temporary one kept among the maps' temporaries, which never owns the DC and is dropped by
 * release_temporary. Drawing calls pass straight to GDI, with a null wrapper taken as a null
 * handle.
 */
#include "platform/include/mfc/CDC.h"

#include "platform/mfc/HandleMaps.h"

#include <memory>
#include <utility>

using namespace kivo;

CDC::~CDC()
{
    // A temporary wrapper never deletes the DC it points to.
    if (!m_temporary && m_hDC)
        DeleteDC();
}

BOOL CDC::Attach(HDC dc)
{
    // Fails on a null handle and on a wrapper that already holds one, so an attached DC is never
    // replaced.
    if (!dc || m_hDC)
        return FALSE;
    m_hDC = dc;
    if (!m_temporary)
        HandleMaps::current().attach_context(dc, this);
    return TRUE;
}

HDC CDC::Detach()
{
    // m_hDC is cleared before unregistering; temporaries were never registered, so nothing is
    // removed for them.
    HDC dc = std::exchange(m_hDC, nullptr);
    if (dc && !m_temporary)
        HandleMaps::current().detach_context(dc, this);
    return dc;
}

CDC* CDC::FromHandle(HDC dc)
{
    if (!dc)
        return nullptr;
    auto& maps = HandleMaps::current();
    if (auto* attached = maps.context(dc))
        return attached;
    // Repeat calls for the same unknown DC return the same temporary.
    auto& slot = maps.temporaries().contexts[dc];
    if (!slot) {
        slot = std::make_unique<CDC>();
        slot->m_temporary = true;
        slot->m_hDC = dc;
    }
    return slot.get();
}

bool CDC::has_object(HDC dc)
{
    auto& maps = HandleMaps::current();
    return maps.context(dc) || maps.temporaries().contexts.count(dc);
}

void CDC::release_temporary(HDC dc)
{
    auto& map = HandleMaps::current().temporaries().contexts;
    if (auto it = map.find(dc); it != map.end()) {
        // The handle is cleared first, so destroying the wrapper leaves the DC alone.
        it->second->m_hDC = nullptr;
        map.erase(it);
    }
}

BOOL CDC::CreateCompatibleDC(CDC* other)
{
    return Attach(::CreateCompatibleDC(other ? other->m_hDC : nullptr));
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    // Detach unregisters the wrapper before the DC is deleted; with nothing attached the result is
    // FALSE.
    return ::DeleteDC(Detach());
}

HGDIOBJ CDC::select(HGDIOBJ object)
{
    // A null object is not passed to SelectObject, so the DC keeps its selection and the result is
    // null.
    return object ? ::SelectObject(m_hDC, object) : nullptr;
}

CPen* CDC::SelectObject(CPen* pen)
{
    return CPen::FromHandle(static_cast<HPEN>(select(pen ? pen->m_hObject : nullptr)));
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return CBrush::FromHandle(static_cast<HBRUSH>(select(brush ? brush->m_hObject : nullptr)));
}

CFont* CDC::SelectObject(CFont* font)
{
    return CFont::FromHandle(static_cast<HFONT>(select(font ? font->m_hObject : nullptr)));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return CBitmap::FromHandle(static_cast<HBITMAP>(select(bitmap ? bitmap->m_hObject : nullptr)));
}

int CDC::SelectObject(CRgn* region)
{
    // A region becomes the clip region, so the result is SelectClipRgn's region kind rather than a
    // previously selected object.
    return SelectClipRgn(region);
}

CGdiObject* CDC::SelectStockObject(int index)
{
    return CGdiObject::FromHandle(select(::GetStockObject(index)));
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int source_x, int source_y, DWORD rop)
{
    return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, source_x, source_y, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int source_x, int source_y, int source_width,
    int source_height, DWORD rop)
{
    return ::StretchBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, source_x, source_y, source_width,
        source_height, rop);
}

BOOL CDC::TransparentImage(int x, int y, int width, int height, CDC* source, int source_x, int source_y, int source_width,
    int source_height, COLORREF key)
{
    return ::TransparentImage(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, source_x, source_y,
        source_width, source_height, key);
}

BOOL CDC::TransparentImage(int x, int y, int width, int height, CBitmap* source, int source_x, int source_y,
    int source_width, int source_height, COLORREF key)
{
    // This overload passes the bitmap handle itself to TransparentImage in place of a source DC.
    return ::TransparentImage(m_hDC, x, y, width, height, source ? source->m_hObject : nullptr, source_x, source_y,
        source_width, source_height, key);
}

// ExtTextOut with ETO_OPAQUE and no text fills the rectangle with the background colour, which
// stays set on the DC afterwards.
void CDC::FillSolidRect(LPCRECT rect, COLORREF colour)
{
    ::SetBkColor(m_hDC, colour);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF colour)
{
    // For example, (2, 3, 10, 5) gives the rectangle from (2, 3) to (12, 8).
    RECT rect { x, y, x + width, y + height };
    FillSolidRect(&rect, colour);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT previous {};
    ::MoveToEx(m_hDC, x, y, &previous);
    // Returns the position from before the move.
    return CPoint(previous.x, previous.y);
}

CSize CDC::GetTextExtent(LPCWSTR text, int count) const
{
    // The size stays zero if the measurement fails.
    SIZE size {};
    ::GetTextExtentPoint32(m_hDC, text, count, &size);
    return CSize(size.cx, size.cy);
}
