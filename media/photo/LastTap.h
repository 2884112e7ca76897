#pragma once

#include "platform/include/platform.h"
#include "platform/include/program_services.h"

// Two taps on the photo viewer's screens within this many milliseconds are a double tap.
constexpr DWORD double_tap_ms = 400;

// The tick count of the last tap the program remembered: one for all its screens.
extern kivo::ProcessLocal<DWORD> g_dwLastTapTick;

// When the tap being handled was made: its message's time, so that a screen busy redrawing after
// the first tap cannot hold the second past the double-tap time.
inline DWORD tap_time()
{
    return static_cast<DWORD>(GetMessageTime());
}

// Whether a tap now comes within the double-tap time of the last remembered one.
inline bool is_double_tap(DWORD now)
{
    return now - *g_dwLastTapTick < double_tap_ms;
}

// After a double tap has opened something, the next tap starts afresh.
inline void forget_last_tap()
{
    *g_dwLastTapTick = GetTickCount() - double_tap_ms;
}
