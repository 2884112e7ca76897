#pragma once

#include "platform/include/gdi/GdiApi.h"

namespace kivo::test {

// The plain colours the drawing tests paint with and look for on the screen.
inline constexpr COLORREF black = RGB(0, 0, 0);
inline constexpr COLORREF white = RGB(255, 255, 255);
inline constexpr COLORREF red = RGB(255, 0, 0);
inline constexpr COLORREF green = RGB(0, 255, 0);
inline constexpr COLORREF blue = RGB(0, 0, 255);
inline constexpr COLORREF yellow = RGB(255, 255, 0);

} // namespace kivo::test
