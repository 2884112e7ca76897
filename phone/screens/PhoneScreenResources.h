#pragma once

// The dialog templates of the phone link's screens: empty pages that the skins lay out, and the
// progress dialogs: the search, pairing and file listing's with its cancel button and bar, the
// download's with its bar alone.

#include "platform/include/platform.h"

// The pair list's page; the phonebook shares it (both are empty pages).
constexpr UINT IDD_PHONE_LIST = 141;
constexpr UINT IDD_CALL_LOG = 142;
constexpr UINT IDD_PHONE_NUMBER = 143;
constexpr UINT IDD_CALL_LOG_INFO = 145;
constexpr UINT IDD_INCOMING_SMS = 139;
constexpr UINT IDD_SMS = 150;
constexpr UINT IDD_SMS_VIEW = 151;
constexpr UINT IDD_PHONE_MANAGER = 148;
// The settings screen and its option pages.
constexpr UINT IDD_SETTING = 136;
constexpr UINT IDD_SET_INFO = 137;
constexpr UINT IDD_PROGRESSDLG_PHONE = 3300;
// The download of the contacts and call lists: a bar and no button.
constexpr UINT IDD_PROGRESSDLG_PBK = 3301;
constexpr UINT IDD_PROGRESSDLG_SMS = 3302;
// The file manager's page, and the file copy's box with its cancel button and bar.
constexpr UINT IDD_FILE_MANAGER = 140;
constexpr UINT IDD_PROGRESSDLG_FILE = 3303;

// The controls of a progress dialog.
constexpr int IDC_PROGRESS_BAR = 1015;
// The message text box of the SMS view and the popup.
constexpr int IDC_SMS_TEXT = 1016;

// Adds the templates to the resources of the running program, once.
void AddPhoneScreenDialogs();
