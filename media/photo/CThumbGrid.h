#pragma once

#include "media/photo/CThumbList.h"
#include "platform/include/platform.h"

#include <vector>

// Draws thumbnails into the browser's cells: the inner rectangles of the cells, and the context of
// the paint under way.
class CThumbGrid {
public:
    void SetCells(const RECT* cells, int count);
    void BeginPaint(CDC* dc) { m_pDC = dc; }
    // Frames the cell's inner rectangle with the context's pen and brush and stretches the
    // entry's thumbnail into it; nothing for a cell outside the table or a folder entry.
    void DrawCell(int cell, const ThumbEntry& entry);

private:
    std::vector<RECT> m_Cells;
    CDC* m_pDC = nullptr;
};
