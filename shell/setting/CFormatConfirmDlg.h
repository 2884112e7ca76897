#pragma once

#include "platform/include/platform.h"
#include "shell/setting/CSettingPage.h"
#include "support/CSettingHolder.h"

// The format question: it warns that everything on the memory card will be deleted and asks
// whether to format it (YES/NO, then OK). YES and OK lead to the write-protection notice or to the
// progress page; every other way out ends as Cancel. With the battery too low it shows only the
// warning and Cancel, since a power loss during a format corrupts the card.
class CFormatConfirmDlg : public CSettingPage {
public:
    CFormatConfirmDlg(BOOL low_battery, CWnd* parent);

    // Whether a battery state is too low to start a format: empty (0), critical (1) or low (2).
    static bool IsBatteryTooLow(int battery_state);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    void OnOK() override;
    void OnCancel() override;

    BOOL m_bLowBattery;
    // 1 yes, 0 no.
    int m_nChoice = 0;
    CBitmap m_Picture;
    CBitmap m_LowBattery;
    CBitmapButton m_Ok;
    CBitmapButton m_Cancel;
    CBitmapButton m_Yes;
    CBitmapButton m_No;
    CSettingHolder m_Setting;

protected:
    CSettingHolder* Holder() override { return &m_Setting; }

private:
    void Choose(int choice);
};
