#pragma once

// The media players' answer to the home screen's battery notices: the adapter's picture while the
// mains is in, else the level. A reported level is drawn at once; the level read when the adapter
// goes shows at the icon's next drawing.

#include "shell/notify/KivoNotify.h"
#include "support/CBatteryIcon.h"
#include "support/DAPI.h"

// Whether the code was a battery notice (and shown).
inline bool show_battery_notice(CBatteryIcon& battery, WPARAM code, LPARAM value)
{
    switch (code) {
    case DRV_BATT_AC_CHANGE:
        if (value == 1)
            battery.SetState(7, TRUE);
        else
            battery.SetState(DAPI_GetBatteryLevel(), FALSE);
        return true;
    case DRV_BATT_LEVEL:
        battery.SetState(static_cast<int>(value), TRUE);
        return true;
    default:
        return false;
    }
}
