#pragma once

#include "platform/include/platform.h"

// The updater's dialog, its controls and its icon.
constexpr UINT IDD_UPVANE = 102;
constexpr UINT IDI_UPVANE = 128;
constexpr int IDC_UPVANE_DETAIL = 1002;
constexpr int IDC_UPVANE_TITLE = 1003;
constexpr int IDC_UPVANE_PROGRESS = 1004;

// Puts the dialog and the icon into the running program's resources.
void add_upvane_resources();
