#pragma once

#include "platform/include/platform.h"
#include "shell/setting/CPickerPage.h"
#include "support/CSettingHolder.h"

// The screen page: the brightness level (picker 0, a bar) and the backlight-off time (picker 1,
// a label). The brightness follows the arrows at once and goes back to the record's on Cancel;
// OK keeps both values, writes the settings file at once and applies the backlight-off time.
class CScreenDlg : public CPickerPage {
public:
    // The backlight-off time of each index, in seconds (0: never), and its label.
    static constexpr DWORD backlight_seconds[6] = { 0, 15, 30, 60, 120, 300 };
    static constexpr const char16_t* backlight_labels[6] = { u"不關閉背光", u"15秒", u"30秒", u"1分", u"2分", u"5分" };

    explicit CScreenDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    void OnOK() override;
    void OnCancel() override;

    // The arrows: the level down and up, stopping at 0 and 5; the index down and up, going
    // round from 0 to 5 and from 5 to 0.
    void OnBrightDown();
    void OnBrightUp();
    void OnBacklightDown();
    void OnBacklightUp();

    // The brightness level 0 to 5 and the backlight-off index 0 to 5 on the page.
    int m_nLevel = 0;
    int m_nBacklight = 0;
    CSettingHolder m_Setting;

protected:
    CSettingHolder* Holder() override { return &m_Setting; }
    void DrawValue(int picker, int left, int top) override;

private:
    void StepLevel(int step);
    void StepBacklight(int step);
    // The record's brightness level, kept within 0 to 5.
    static int RecordLevel();

    CBitmap m_Bars[6];
};
