#pragma once

#include "platform/include/platform.h"
#include "shell/notify/KivoNotify.h"

// The photo viewer closes on these notify codes: the card gone (2) or in trouble (20), USB
// connected (32), asked to close (34). Its screens above the browser end themselves with 34, and
// the browser then closes the program.
inline bool is_glimmo_close_code(UINT message, WPARAM code)
{
    return message == WM_KIVO_NOTIFY
        && (code == APP_SD_NONE || code == DRV_SD_RMV2 || code == APP_USB_CONNECTED || code == APP_CLOSE);
}

// A screen above the browser ends with 34 on a close code.
inline void end_screen_on_close_code(CDialog& screen, UINT message, WPARAM code)
{
    if (is_glimmo_close_code(message, code))
        screen.EndDialog(static_cast<int>(APP_CLOSE));
}
