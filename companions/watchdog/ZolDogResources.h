#pragma once

#include "platform/include/platform.h"

// The resource numbers of the watchdog: its dialog, which never shows anything, and its icon.
constexpr UINT IDD_ZOLDOG_DIALOG = 102;
constexpr UINT IDR_MAINFRAME = 128;

// Puts the dialog template and the icon into the running program's resources, once.
void add_zoldog_resources();
