#pragma once

#include "platform/include/platform.h"
#include "shell/setting/CSettingPage.h"
#include "shell/setting/SysInfoResources.h"

#include <iterator>

// The automatic power-off times the record's [4] chooses, in seconds (0: never).
inline constexpr DWORD power_off_seconds[] = { 0, 60, 180, 300 };
inline constexpr int power_off_count = static_cast<int>(std::size(power_off_seconds));
// And their labels.
inline constexpr const char16_t* power_off_labels[] = { u"不關閉", u"1分", u"3分", u"5分" };

// The option dialog the system page opens from one of its rows, in that row's kind: the key click
// (ON or OFF, written at once), the automatic power-off time (stepped with the arrows, applied at
// once), the touch-screen calibration and the factory settings (each run on YES). "Ok" does what
// the dialog shows; "exit" leaves everything as it was.
class COptionDlg : public CSettingPage {
public:
    // `holder` is the main page's: its key click, and its record's key-click value kept in step.
    COptionDlg(int kind, CSettingHolder* holder, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    void OnDestroy() override;

    void OnYes();
    void OnNo();
    void OnOk();
    void OnExit();

    int m_nKind;
    CSettingHolder* m_pSetting;
    // 1 for YES (ON), 0 for NO (OFF); the key click starts from the record, the questions at NO.
    int m_nChoice = 0;
    // Into power_off_seconds.
    int m_nPowerOff = 0;
    CBitmap m_Background;
    CBitmapButton m_btnYes;
    CBitmapButton m_btnNo;
    CBitmapButton m_btnOk;
    CBitmapButton m_btnExit;

protected:
    CSettingHolder* Holder() override { return m_pSetting; }

private:
    UINT BackgroundPicture() const;
    // The YES and NO buttons' pictures for the choice.
    void SetUpAnswers();
    void DrawPowerOffLabel();
    // The factory settings: the other programs' files and the settings file go, the defaults are
    // written and put to the hardware.
    void RestoreFactorySettings();
};
