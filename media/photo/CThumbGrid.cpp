/*
 * Keeps the browser's cell rectangles and draws an entry's thumbnail into a cell on the context
 * that BeginPaint set; without that context DrawCell draws nothing.
 */
#include "media/photo/CThumbGrid.h"

void CThumbGrid::SetCells(const RECT* cells, int count)
{
    m_Cells.assign(cells, cells + count);
}

void CThumbGrid::DrawCell(int cell, const ThumbEntry& entry)
{
    if (!m_pDC || cell < 0 || cell >= static_cast<int>(m_Cells.size()) || entry.IsFolder())
        return;
    const RECT& rect = m_Cells[static_cast<size_t>(cell)];
    Rectangle(m_pDC->GetSafeHdc(), rect.left, rect.top, rect.right, rect.bottom);
    if (entry.m_pThumb)
        entry.m_pThumb->Draw(m_pDC->GetSafeHdc(), &rect, nullptr);
}
