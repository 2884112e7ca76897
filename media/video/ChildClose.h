#pragma once

#include "platform/include/platform.h"
#include "shell/notify/KivoNotify.h"

// The video player's screens above the main one end themselves with 34 when the card goes (codes
// 2 and 20), USB connects (32) or the program is asked to close (34); their opener then closes
// the whole program.
inline bool is_close_code(UINT message, WPARAM code)
{
    return message == WM_KIVO_NOTIFY
        && (code == APP_SD_NONE || code == DRV_SD_RMV2 || code == APP_USB_CONNECTED || code == APP_CLOSE);
}

inline void end_on_close_code(CDialog& dialog, UINT message, WPARAM code)
{
    if (is_close_code(message, code))
        dialog.EndDialog(static_cast<int>(APP_CLOSE));
}
