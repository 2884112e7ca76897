/*
 * Extends POINT with constructors, offsetting and component-wise arithmetic, so a CPoint can be
 * passed wherever a POINT is taken.
 */
#pragma once

#include "platform/include/kernel/Types.h"

class CPoint : public POINT {
public:
    CPoint()
        : POINT { 0, 0 }
    { }
    CPoint(int x_, int y_)
        : POINT { x_, y_ }
    { }
    CPoint(POINT point)
        : POINT(point)
    { }
    void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    bool operator==(const POINT& other) const { return x == other.x && y == other.y; }
    bool operator!=(const POINT& other) const { return !(*this == other); }
    /* Adds component by component: (1,2) plus (3,4) gives (4,6). */
    CPoint operator+(const POINT& other) const { return { x + other.x, y + other.y }; }
    CPoint operator-(const POINT& other) const { return { x - other.x, y - other.y }; }
};
