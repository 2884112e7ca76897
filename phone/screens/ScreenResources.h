#pragma once

// The dialog templates of the phone link's screens: empty pages that the skins lay out, and the
// progress dialog of the search, pairing and file listing with its cancel button and bar.

#include "platform.h"

// The pair list's page; the phonebook shares it (both are empty pages).
inline constexpr UINT IDD_PHONE_LIST = 141;
inline constexpr UINT IDD_PHONE_MANAGER = 148;
inline constexpr UINT IDD_PROGRESSDLG_PHONE = 3300;

// The controls of a progress dialog.
inline constexpr int IDC_PROGRESS_BAR = 1015;

// Adds the templates to the resources of the running program, once.
void AddPhoneScreenDialogs();
