#pragma once

#include "platform/include/platform.h"
#include "shell/setting/CSettingPage.h"
#include "support/CSettingHolder.h"

// Why no format can start: the memory card is write-protected, or there is no card. It has no
// battery indicator and only OK; the home screen's closing codes end it with 34.
class CSdNoticeDlg : public CSettingPage {
public:
    static constexpr int kind_write_protected = 0;
    static constexpr int kind_no_card = 1;

    CSdNoticeDlg(int kind, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnCommand(WPARAM, LPARAM) override;

    int m_nKind;
    CBitmap m_Background;
    CBitmap m_Notice;
    CBitmapButton m_Ok;
    CSettingHolder m_Setting;

protected:
    CSettingHolder* Holder() override { return &m_Setting; }
};
