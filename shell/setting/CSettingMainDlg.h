#pragma once

#include "platform/include/platform.h"
#include "shell/setting/CSettingPage.h"
#include "shell/setting/MainPageResources.h"
#include "support/CSettingHolder.h"

// The settings program's main page: the four setting areas (date and time, screen, card format,
// system), the exit and the hidden display-mode control. It tells the home screen once that the
// program is ready (at its first paint) and once that it closed (when it is destroyed, after the
// settings record has been written, so the home screen's reload finds the new file).
class CSettingMainDlg : public CSettingPage {
public:
    CSettingMainDlg();
    ~CSettingMainDlg() override;

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM, LPARAM) override;

    // The buttons' commands.
    void OnTime();
    void OnScreen();
    void OnFormat();
    void OnSystem();
    void OnExit();
    void OnDisplayMode();

    // The main page's holder; the system page gives its key clicks with it too.
    CSettingHolder m_Setting;
    CBitmap m_Background;
    CBitmapButton m_Buttons[main_button_count];
    HICON m_hIcon = nullptr;
    BOOL m_bFirstPaint = TRUE;

protected:
    CSettingHolder* Holder() override { return &m_Setting; }
};
