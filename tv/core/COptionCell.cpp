/*
 * Creates the cell's font and both pictures once. It then paints a cell on request on a borrowed
 * window context, which it gives back afterwards.
 */
#include "tv/core/COptionCell.h"

#include "support/BitmapSource.h"
#include "tv/core/TelvixPictures.h"

COptionCell::COptionCell()
{
    m_font.CreateFont(21, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
        DRAFT_QUALITY, DEFAULT_PITCH | FF_SWISS, u"Arial");
    m_bmpNormal.LoadBitmap(IDB_OPTION_CELL);
    m_bmpSelected.LoadBitmap(IDB_OPTION_CELL_SELECTED);
}

COptionCell::~COptionCell()
{
    m_font.DeleteObject();
    m_bmpNormal.DeleteObject();
    m_bmpSelected.DeleteObject();
}

void COptionCell::Draw(CWnd* window, int x, int y, LPCWSTR text, int selected)
{
    // A null window, or a window that yields no context, paints nothing.
    CDC* dc = window ? window->GetDC() : nullptr;
    if (!dc)
        return;
    support_painting::draw_picture(*dc, selected == 1 ? m_bmpSelected : m_bmpNormal, x, y);
    dc->SetTextColor(selected == 1 ? RGB(1, 1, 1) : RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    CFont* old_font = dc->SelectObject(&m_font);
    // A null text is drawn as an empty one that is zero wide.
    int length = text ? static_cast<int>(wcslen(text)) : 0;
    CSize extent = dc->GetTextExtent(text ? text : u"", length);
    // To centre the text, a 40-wide text starts at x + 15. A 90-wide text starts at x - 10 and
    // overhangs the cell.
    dc->ExtTextOut(x + (cell_width - extent.cx) / 2, y + (cell_height - extent.cy) / 2, ETO_OPAQUE, nullptr, text,
        static_cast<UINT>(length), nullptr);
    dc->SelectObject(old_font);
    window->ReleaseDC(dc);
}
