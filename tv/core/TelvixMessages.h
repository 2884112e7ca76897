#pragma once

#include "platform/include/platform.h"

// The television program's own window messages.
inline constexpr UINT WM_DTV_TIME_RECEIVED = 14603;
inline constexpr UINT WM_DTV_SIGNAL_STATE = 14605;
inline constexpr UINT WM_DTV_SHOW_CARD_WARNING = 14607;
inline constexpr UINT WM_DTV_SHOW_TUNER_WARNING = 14609;

// A screen's request to close the whole program, also accepted from outside with wParam 3, and the
// pause and resume requests that come the same way.
inline constexpr UINT MSG_EXIT = 28351;
inline constexpr UINT MSG_PAUSE = 28352;
inline constexpr UINT MSG_RESUME = 28353;
inline constexpr WPARAM DTV_REQUEST_WPARAM = 3;

inline constexpr const char16_t* TELVIX_WINDOW_TITLE = u"Telvix";
inline constexpr const char16_t* CARD_WARNING_TITLE = u"dtv.sd";
inline constexpr const char16_t* TUNER_WARNING_TITLE = u"dtv.tuner";
